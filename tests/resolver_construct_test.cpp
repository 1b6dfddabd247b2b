// What the construction check records on the tree for the later stages:
// where a construction's type came from, which initialiser builds it, the
// unit value it may turn into, the constructor of `x.(type)`; and that
// constructions nested as deep as the parser allows are checked on a
// worker thread's stack.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checked_document.h"
#include "context/compilation_context.h"
#include "resolver/resolver.h"
#include "sema/type.h"
#include "small_stack.h"
#include "temp_tree.h"

namespace zk {
namespace {

class ConstructCheck : public test_support::CheckedDocument {
protected:
    // Checks `body` as the body of `f`, after `decls`; nothing may be reported.
    ast::Node* check_body(const std::string& decls, const std::string& body, const char* path = "/virtual/app/doc.zs") {
        io::Buffer src = io::Buffer::from_string(decls + "\nfunc f() {\n" + body + "\n}\n");
        module = analyzer.process_source(package, &src, path);
        EXPECT_TRUE(module->errors.empty()) << body << ": " << module->errors[0].message;
        return top("f");
    }

    // The initialiser of the `index`th statement of `fn`, a `let`.
    static ast::Node* initialiser(ast::Node* fn, size_t index) {
        ast::Node* stmt = statement(fn, index);
        EXPECT_EQ(stmt->type, ast::NodeType::VarDecl);
        return stmt->data.var_decl->expr;
    }
};

const char* const kPoint = "struct P { a: int; }";

TEST_F(ConstructCheck, TypeSourceTellsWhetherTheWrittenTypeCouldBeLeftOut) {
    using Source = ast::ResolvedTypeSourceKind;
    struct Case {
        const char* statement;
        Source source;
    };
    const Case cases[] = {
        {"let p = P{a: 1};", Source::Explicit},
        {"let p: P = P{a: 1};", Source::Contextual},
        {"let p: P = {a: 1};", Source::Contextual},
        {"let p: ?P = P{a: 1};", Source::Explicit},
        {"let a = [1, 2];", Source::Inferred},
        {"let a: [2]int = [1, 2];", Source::None},
        {"let a: [2]int = [2]int{1, 2};", Source::Contextual},
        {"let a: Array<int> = Array<int>{1, 2};", Source::Contextual},
    };
    for (const Case& c : cases) {
        ast::Node* fn = check_body(kPoint, c.statement);
        ast::Node* init = initialiser(fn, 0);
        ASSERT_EQ(init->type, ast::NodeType::ConstructExpr) << c.statement;
        EXPECT_EQ(init->data.construct_expr->resolved_type_source, c.source) << c.statement;
    }
}

TEST_F(ConstructCheck, ArrayLiteralIsTheArrayOfItsFirstItem) {
    ast::Node* fn = check_body("", "let a = [1, 2];\nlet s = [\"x\"];\nlet w: Array<int> = [3, 4];");
    for (size_t i = 0; i < 2; ++i) {
        ast::Node* init = initialiser(fn, i);
        EXPECT_TRUE(init->data.construct_expr->use_list_init);
        ZelType* type = init->resolved_type;
        ASSERT_TRUE(type && type->kind == TypeKind::Array);
        ASSERT_NE(type->data.array.elem, nullptr);
        EXPECT_EQ(type->data.array.elem->kind, i == 0 ? TypeKind::Int : TypeKind::String);
    }
    // A written array type is the type the literal infers.
    EXPECT_EQ(initialiser(fn, 2)->resolved_type, initialiser(fn, 0)->resolved_type);
    // Built the same way, both literals of one element type are one type.
    ast::Node* again = check_body("", "let a = [1, 2];\nlet b = [3, 4, 5];");
    EXPECT_EQ(initialiser(again, 0)->resolved_type, initialiser(again, 1)->resolved_type);
}

TEST_F(ConstructCheck, EmptyBracesWhereUnitIsExpectedAreTheUnitValue) {
    ast::Node* fn = check_body("func unit() Unit { return {}; }", "let u: Unit = {};");
    ast::Node* init = initialiser(fn, 0);
    EXPECT_EQ(init->type, ast::NodeType::UnitExpr);
    EXPECT_EQ(init->resolved_type->kind, TypeKind::Unit);
}

TEST_F(ConstructCheck, AllocationHookIsUsedInManagedModulesOnly) {
    const std::string decls =
        "import { AllocInit } from \"std/mem\";\n"
        "struct Pooled { n: int = 0; impl AllocInit { func alloc_init() {} } }\n"
        "struct Plain { n: int = 0; }";
    const std::string body = "let a = Pooled{};\nlet b = Plain{};\nlet c = Pooled{n: 1};";
    for (const char* path : {"/virtual/app/doc.z", "/virtual/app/doc.zs"}) {
        const bool managed = std::string(path).ends_with(".z");
        ast::Node* fn = check_body(decls, body, path);
        EXPECT_EQ(initialiser(fn, 0)->data.construct_expr->use_alloc_init, managed) << path;
        EXPECT_FALSE(initialiser(fn, 1)->data.construct_expr->use_alloc_init) << path;
        EXPECT_EQ(initialiser(fn, 2)->data.construct_expr->use_alloc_init, managed) << path;
    }
}

TEST_F(ConstructCheck, FieldInitialisersNameTheirMembers) {
    ast::Node* fn = check_body("struct Q { a: int; b: string = \"\"; }", "let q = Q{b: \"x\", a: 1};");
    const ast::ConstructExpr* data = initialiser(fn, 0)->data.construct_expr;
    ASSERT_EQ(data->field_inits.size(), 2u);
    for (ast::Node* init_node : data->field_inits) {
        const ast::FieldInitExpr* init = init_node->data.field_init_expr;
        ASSERT_NE(init->resolved_field, nullptr);
        EXPECT_EQ(init->resolved_field->get_name(), init->field->get_name());
    }
}

TEST_F(ConstructCheck, TypeInformationCallsTheReflectTypeConstructor) {
    ast::Node* fn = check_body("", "let n = 1;\nlet t = n.(type);");
    ast::Node* info = initialiser(fn, 1);
    ASSERT_EQ(info->type, ast::NodeType::TypeInfoExpr);
    ast::Node* ctor = info->data.type_info_expr->resolved_ctor;
    ASSERT_NE(ctor, nullptr);
    EXPECT_EQ(ctor->name, "new");
    ZelType* type = info->resolved_type;
    ASSERT_TRUE(type && type->kind == TypeKind::Struct);
    EXPECT_EQ(type->name, "Type");
}

// `x.(type)` needs the struct "Type" of std/reflect with a constructor; a
// root whose std/reflect lacks it gets one diagnostic at the expression.
TEST(TypeInformation, BrokenReflectModuleIsReported) {
    const std::filesystem::path source_root = std::filesystem::path(ZK_SOURCE_DIR) / "zel-root";
    struct Case {
        const char* reflect_text;  // null: no std/reflect module at all
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "failed to load std/reflect.Type"},
        {"export union Type { raw: *void; }\n", "std/reflect.Type is not a struct type"},
        {"export struct Type { raw: *void; }\n", "std/reflect.Type.new(raw: *void) not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        zk_test::TempTree root;
        std::filesystem::copy(source_root, root.root(), std::filesystem::copy_options::recursive);
        std::filesystem::remove(root.root() / "src" / "stdlib" / "std" / "reflect.zs");
        if (c.reflect_text) root.file("src/stdlib/std/reflect.zs", c.reflect_text);

        Analyzer analyzer(Revision::Earlier);
        analyzer.get_context()->root_path = root.str();
        analyzer.build_runtime();
        ast::Package* package = analyzer.add_package("app");
        package->src_path = "/virtual/app";
        io::Buffer src = io::Buffer::from_string("func f(n: int) {\n    let t = n.(type);\n}\n");
        ast::Module* module = analyzer.process_source(package, &src, "/virtual/app/doc.zs");
        std::vector<std::string> messages;
        for (const Error& e : module->errors) messages.push_back(e.message);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }
}

// `open` and `close` repeated `depth` times around `middle`.
std::string nest(const std::string& open, const std::string& middle, const std::string& close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += middle;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// Each level nests one construction in an item or a field value of the one
// around it. Nested array literals are nested runtime array instances,
// which stop at the instance depth limit.
TEST_F(ConstructCheck, DeeplyNestedConstructionsFitASmallStack) {
    constexpr int kDepth = 200;
    constexpr int kInstanceDepth = 90;
    struct Case {
        std::string decls;
        std::string body;
    };
    const Case cases[] = {
        {"", "let x = " + nest("[", "1, 2", "]", kInstanceDepth) + ";"},
        {"struct N { next: ?N = null; }", "let x = " + nest("N{next: ", "N{}", "}", kDepth) + ";"},
        // `[1 + 0]` is no fixed array type `[1]`.
        {"", "let x: " + nest("[1]", "int", "", kDepth) + " = " + nest("[", "1 + 0", "]", kDepth) + ";"},
    };
    for (const Case& c : cases) {
        test_support::on_small_stack([&] { check_body(c.decls, c.body); });
    }
}

}  // namespace
}  // namespace zk
