// The later revision's reading of call syntax: which callees make a
// tuple-enum construction, and how a broken value list recovers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_harness.h"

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

}  // namespace
}  // namespace zk::test
