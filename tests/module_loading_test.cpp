// Module loading: imports of sibling and std modules, missing symbols,
// import cycles, and the folding of compile-time constants.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>

#include "analyzer/analyzer.h"
#include "temp_tree.h"

namespace zk {
namespace {

const std::string kRoot = std::string(ZK_SOURCE_DIR) + "/zel-root";

class ModuleLoadingTest : public ::testing::Test {
protected:
    ModuleLoadingTest() {
        ctx = analyzer.get_context();
        ctx->root_path = kRoot;
        analyzer.build_runtime();
        package = ctx->add_package("app");
        package->src_path = tree.str();
    }

    ast::Module* process_file(const std::string& relative) {
        const std::string path = tree.str(relative);
        io::Buffer src = io::Buffer::from_file(path);
        return analyzer.process_source(package, &src, path);
    }

    // How many modules of any package were made for `relative`.
    int modules_for(const std::string& relative) { return count_modules(*ctx, tree.str(relative)); }

public:
    static int count_modules(CompilationContext& cc, const std::string& path) {
        int count = 0;
        for (auto& entry : cc.package_map) {
            for (auto& module : entry.second->modules) count += module->full_path() == path;
        }
        return count;
    }

protected:

    static ast::Node* first_symbol(ast::Module* module) {
        for (ast::Node* decl : module->root->data.root->top_level_decls) {
            if (decl->type == ast::NodeType::ImportDecl && !decl->data.import_decl->symbols.empty()) {
                return decl->data.import_decl->symbols[0];
            }
        }
        return nullptr;
    }

    zk_test::TempTree tree;
    Analyzer analyzer;
    CompilationContext* ctx = nullptr;
    ast::Package* package = nullptr;
};

TEST_F(ModuleLoadingTest, SiblingAndStdImportsResolveTheirSymbols) {
    tree.file("util.zs", "export func helper() {}\n");
    tree.file("main.zs",
              "import { helper } from \"./util\";\n"
              "import { Copy } from \"std/ops\";\n");
    ast::Module* main = process_file("main.zs");
    ASSERT_TRUE(main->errors.empty()) << main->errors[0].message;
    ASSERT_EQ(main->imports.size(), 2u);
    EXPECT_EQ(main->imports[0]->full_path(), tree.str("util.zs"));
    EXPECT_EQ(main->imports[1]->global_id(), "std.ops");

    int found = 0;
    for (ast::Node* decl : main->root->data.root->top_level_decls) {
        for (ast::Node* symbol : decl->data.import_decl->symbols) {
            ASSERT_NE(symbol->data.import_symbol->resolved_decl, nullptr);
            EXPECT_EQ(symbol->data.import_symbol->resolved_decl->name, symbol->data.import_symbol->name->get_name());
            ++found;
        }
    }
    EXPECT_EQ(found, 2);
    // The std module was already loaded by the runtime: one module, shared.
    EXPECT_EQ(main->imports[1], *ctx->source_modules.get(ctx->get_stdlib_path("std/ops.zs")));
}

TEST_F(ModuleLoadingTest, MissingSymbolAndMissingModuleAreReportedAtTheirNodes) {
    tree.file("util.zs", "export func helper() {}\n");
    tree.file("main.zs",
              "import { nothing } from \"./util\";\n"
              "import { x } from \"./absent\";\n");
    ast::Module* main = process_file("main.zs");
    ASSERT_EQ(main->errors.size(), 2u);
    EXPECT_EQ(main->errors[0].message, fmt::format("symbol 'nothing' not found in module '{}'", tree.str()));
    EXPECT_EQ(main->errors[0].pos.line, 0);
    EXPECT_EQ(main->errors[1].message, "module './absent' not found");
    EXPECT_EQ(main->errors[1].pos.line, 1);
    EXPECT_EQ(first_symbol(main)->data.import_symbol->resolved_decl, nullptr);
}

TEST_F(ModuleLoadingTest, ImportCyclesProcessEachFileOnce) {
    struct Case {
        const char* name;
        const char* main_text;
        const char* other_text;  // b.zs, or null
    };
    const Case cases[] = {
        {"a imports b imports a", "import { fb } from \"./b\";\nexport func fa() {}\n",
         "import { fa } from \"./a\";\nexport func fb() {}\n"},
        {"a imports itself", "import { fa as g } from \"./a\";\nexport func fa() {}\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zk_test::TempTree cycle_tree;
        Analyzer cycle_analyzer;
        CompilationContext* cc = cycle_analyzer.get_context();
        cc->root_path = kRoot;
        cycle_analyzer.build_runtime();
        ast::Package* app = cc->add_package("app");
        app->src_path = cycle_tree.str();
        const std::string a = cycle_tree.file("a.zs", c.main_text);
        if (c.other_text) cycle_tree.file("b.zs", c.other_text);

        io::Buffer src = io::Buffer::from_file(a);
        ast::Module* doc = cycle_analyzer.process_source(app, &src, a);
        EXPECT_TRUE(doc->errors.empty()) << doc->errors[0].message;
        // The document is the one module of its file, also for the imports
        // that lead back to it.
        EXPECT_EQ(count_modules(*cc, a), 1);
        if (c.other_text) {
            EXPECT_EQ(count_modules(*cc, cycle_tree.str("b.zs")), 1);
        }
        ast::Node* symbol = first_symbol(doc);
        ASSERT_NE(symbol->data.import_symbol->resolved_decl, nullptr);
    }
}

TEST_F(ModuleLoadingTest, LoadingTheSamePathTwiceProcessesOnce) {
    tree.file("util.zs", "export func helper() {}\n");
    tree.file("sub/x.zs", "import { helper } from \"../util\";\n");
    tree.file("main.zs", "import { helper } from \"./util\";\nimport { helper as h } from \"./util\";\n");
    ast::Module* main = process_file("main.zs");
    EXPECT_TRUE(main->errors.empty());
    EXPECT_EQ(modules_for("util.zs"), 1);

    ResolveScope scope;
    scope.module = main;
    Resolver resolver = analyzer.get_resolver();
    const size_t imports = main->imports.size();
    ast::Module* util = resolver.load_and_import_module("./util", scope);
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(resolver.load_and_import_module("./util", scope), util);
    EXPECT_EQ(main->imports.size(), imports);
    EXPECT_EQ(resolver.load_module("./nothing", scope), nullptr);
    EXPECT_EQ(modules_for("util.zs"), 1);
}

TEST_F(ModuleLoadingTest, UnreadableModuleFileThrows) {
    tree.file("main.zs", "import { f } from \"./locked\";\n");
    const std::string locked = tree.dir("locked.zs");  // a directory named like a module file
    (void)locked;
    ResolveScope scope;
    Resolver resolver = analyzer.get_resolver();
    try {
        resolver.load_module_file(tree.str("locked.zs"), "app", nullptr);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), fmt::format("unable to open file '{}'", tree.str("locked.zs")));
    }
}

TEST(MatchesPattern, Globs) {
    struct Case {
        const char* name;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"getX", "get*", true}, {"get", "get*", true}, {"set", "?et", true}, {"reset", "?et", false},
        {"ab c", "a*b", false}, {"", "*", true},       {"anything", "*", true}, {"aXbYb", "a*b", true},
    };
    for (const Case& c : cases) EXPECT_EQ(matches_pattern(c.name, c.pattern), c.expected) << c.name << " " << c.pattern;
}

class ConstantValueTest : public ModuleLoadingTest {
protected:
    // The constant of `name` in a module of the given text, after resolution.
    std::optional<ast::ConstValue> constant_of(const std::string& text, const std::string& expr_text) {
        tree.file("c.zs", text + "func probe() { let v = " + expr_text + "; }\n");
        ast::Module* module = process_file("c.zs");
        for (ast::Node* decl : module->root->data.root->top_level_decls) {
            if (decl->type != ast::NodeType::FnDef) continue;
            ast::Node* body = decl->data.fn_def->body;
            ast::Node* var = body->data.block->statements[0];
            return analyzer.get_resolver().resolve_constant_value(var->data.var_decl->expr);
        }
        return std::nullopt;
    }
};

TEST_F(ConstantValueTest, FoldsIntegersWithoutUndefinedBehaviour) {
    struct Case {
        const char* expr;
        std::optional<int64_t> expected;
    } cases[] = {
        {"1 << 3", 8},
        {"1 << 65", 2},
        {"1 << -1", std::numeric_limits<int64_t>::min()},
        {"5 - 7", -2},
        {"(2 + 3)", 5},
        {"9223372036854775807 + 1", std::numeric_limits<int64_t>::min()},
        {"-(0 - 9223372036854775807 - 1)", std::numeric_limits<int64_t>::min()},
        {"+4", 4},
        {"true", 1},
        {"2 * 3", std::nullopt},
        {"probe()", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        std::optional<ast::ConstValue> value = constant_of("", c.expr);
        if (!c.expected) {
            EXPECT_FALSE(value.has_value());
            continue;
        }
        ASSERT_TRUE(value.has_value());
        ASSERT_TRUE(std::holds_alternative<int64_t>(*value));
        EXPECT_EQ(std::get<int64_t>(*value), *c.expected);
    }
}

TEST_F(ConstantValueTest, LiteralsOfOtherKinds) {
    std::optional<ast::ConstValue> text = constant_of("", "\"hi\"");
    ASSERT_TRUE(text && std::holds_alternative<std::string>(*text));
    EXPECT_EQ(std::get<std::string>(*text), "hi");
    std::optional<ast::ConstValue> real = constant_of("", "-1.5");
    ASSERT_TRUE(real && std::holds_alternative<double>(*real));
    EXPECT_EQ(std::get<double>(*real), -1.5);
    EXPECT_FALSE(constant_of("", "\"a\" + 1").has_value());
}

TEST(KindMappings, SystemTypesAndSigils) {
    Analyzer analyzer;
    Resolver resolver = analyzer.get_resolver();
    resolver.context_init_primitives();
    const SystemTypes& types = analyzer.get_context()->resolve_ctx.system_types;
    EXPECT_EQ(resolver.get_system_type(TypeKind::Int), types.int64);
    EXPECT_EQ(resolver.get_system_type(TypeKind::Float), types.float64);
    EXPECT_EQ(resolver.get_system_type(TypeKind::String), types.string);
    EXPECT_EQ(resolver.get_sigil_type_kind(ast::SigilKind::Move), TypeKind::MoveRef);
    EXPECT_EQ(resolver.get_sigil_type_kind(ast::SigilKind::MutRef), TypeKind::MutRef);
}

}  // namespace
}  // namespace zk
