// The later revision's reading of call syntax (which callees make a
// tuple-enum construction, how a broken value list recovers) and what its
// checks leave on the tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checked_document.h"
#include "context/compilation_context.h"
#include "parser_harness.h"
#include "resolver/resolver.h"
#include "sema/type.h"

namespace zk::test {
namespace {

ParseOptions later_options() {
    ParseOptions options;
    options.revision = Revision::Later;
    return options;
}

// Names the parser sees declared decide by their declaration; an imported
// name is known only to the resolver, so it is read by its spelling like an
// undeclared one, and a parameter is never a variant.
TEST(LaterCalleeTest, DeclarationsDecideTheReading) {
    ParseHarness h("Made(1); Shape.Circle(2); Shape.lower(3); made(4); F(5); Param.Go(6);", later_options());
    ast::Node* import = h.context().create_node(ast::NodeType::ImportDecl);
    auto imported = [&](const char* name) {
        ast::Node* symbol = h.context().create_node(ast::NodeType::ImportSymbol);
        symbol->data.import_symbol->import = import;
        h.scopes().declare_symbol(name, symbol);
    };
    h.run([](Parser&) { return nullptr; });
    imported("Made");
    imported("Shape");
    imported("made");
    h.scopes().declare_symbol("F", h.context().create_node(ast::NodeType::ParamDecl));
    h.scopes().declare_symbol("Param", h.context().create_node(ast::NodeType::ParamDecl));
    const char* expected[] = {
        "(construct Made :tuple-enum 1)",
        "(construct (. Shape Circle) :tuple-enum 2)",
        "(call (. Shape lower) 3)",
        "(call made 4)",
        "(call F 5)",
        "(call (. Param Go) 6)",
    };
    for (const char* tree : expected) {
        EXPECT_EQ(sexpr(h.parse_expr()), tree);
        h.parser().next();  // ";"
    }
    EXPECT_TRUE(h.errors().empty());
}

// A stray token in the value list is reported and skipped alone: the token
// after it is the next value.
TEST(LaterCalleeTest, StrayTokenInValuesIsSkippedAlone) {
    struct Case {
        const char* source;
        const char* tree;
        Errors errors;
    };
    const Case cases[] = {
        {"Circle(1 2 3);", "(construct Circle :tuple-enum 1 3)", {"1:11: unexpected '2'"}},
        {"Circle(1 ; 2);", "(construct Circle :tuple-enum 1 2)", {"1:11: unexpected ';'"}},
        {"Circle(1, 2);", "(construct Circle :tuple-enum 1 2)", {}},
        {"Circle();", "(construct Circle :tuple-enum)", {}},
    };
    for (const Case& c : cases) {
        ParseHarness h(c.source, later_options());
        EXPECT_EQ(sexpr(h.parse_expr()), c.tree) << c.source;
        EXPECT_EQ(h.errors(), c.errors) << c.source;
    }
}

TEST(LaterCalleeTest, EndOfInputInsideValues) {
    std::vector<std::string> errors = module_errors("func f() { let s = Circle(1,", later_options());
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "1:29: unexpected end-of-file");
}

// Values left open above the next line, as a call's arguments: the list
// ends there, with one message, and the lines below stay statements.
TEST(LaterCalleeTest, ValuesLeftOpenEndBeforeTheNextLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"func f() {\n    g(Circle(\n    g(Circle(2));\n    let z = ;\n}\n", "3:6: expected ')', got 'g'"},
        {"func f() {\n    g(Circle(1\n    g(Circle(2));\n    let z = ;\n}\n", "3:6: expected ')', got 'g'"},
        {"func f() {\n    let s = Circle(1,\n    return;\n    let z = ;\n}\n", "3:6: expected ')', got 'return'"},
    };
    for (const auto& [source, first] : cases) {
        const std::vector<std::string> errors = module_errors(source, later_options());
        EXPECT_EQ(errors, (std::vector<std::string>{first, "4:14: unexpected ';'"})) << source;
    }
}

class LaterTreeTest : public test_support::CheckedDocument {
protected:
    LaterTreeTest() : CheckedDocument(Revision::Later) {}
};

class EarlierTreeTest : public test_support::CheckedDocument {};

// `x! = v` keeps the unwrap as written; the assignment writes x and has
// x's optional type.
TEST_F(LaterTreeTest, UnwrapAssignmentRecordsItsTarget) {
    check_document("func f() {\n    var x: ?int = null;\n    x! = 3;\n}\n");
    ASSERT_TRUE(module->errors.empty()) << module->errors[0].message;
    ast::Node* assignment = statement(top("f"), 1);
    ASSERT_EQ(assignment->type, ast::NodeType::BinOpExpr);
    const ast::BinOpExpr* bin = assignment->data.bin_op_expr;
    ASSERT_EQ(bin->op1->type, ast::NodeType::UnaryOpExpr);
    ASSERT_NE(bin->assign_target, nullptr);
    EXPECT_EQ(bin->assign_target, bin->op1->data.unary_op_expr->op1);
    ZelType* type = Resolver::node_get_type(assignment);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->kind, TypeKind::Optional);
}

TEST_F(EarlierTreeTest, UnwrapAssignmentIsRewrittenToItsTarget) {
    check_document("func f() {\n    var x: ?int = null;\n    x! = 3;\n}\n");
    ASSERT_TRUE(module->errors.empty()) << module->errors[0].message;
    const ast::BinOpExpr* bin = statement(top("f"), 1)->data.bin_op_expr;
    EXPECT_EQ(bin->op1->type, ast::NodeType::Identifier);
    EXPECT_EQ(bin->assign_target, nullptr);
}

// Call syntax carries positional values only; a construction flagged as
// call syntax that holds a spread (the parser never builds one) is refused
// all the same.
TEST_F(LaterTreeTest, CallSyntaxWithSpreadIsRefused) {
    check_document("enum E { A(int) }\nfunc f() {\n    let e = E.A(1);\n}\n");
    ASSERT_TRUE(module->errors.empty()) << module->errors[0].message;
    ast::Node* construct = statement(top("f"), 0)->data.var_decl->expr;
    ASSERT_EQ(construct->type, ast::NodeType::ConstructExpr);
    ASSERT_TRUE(construct->data.construct_expr->is_tuple_enum_construct);
    std::vector<std::string> reported;
    analyzer.get_context()->resolve_ctx.error_handler = [&](Error error) { reported.push_back(error.message); };
    Resolver resolver = analyzer.get_resolver();
    ZelType* built = Resolver::node_get_type(construct);
    EXPECT_TRUE(resolver.check_tuple_enum_construct(construct, built));
    construct->data.construct_expr->spread_expr = construct->data.construct_expr->items[0];
    EXPECT_FALSE(resolver.check_tuple_enum_construct(construct, built));
    EXPECT_EQ(reported, std::vector<std::string>{"tuple enum construction only accepts positional values"});
}

}  // namespace
}  // namespace zk::test
