// The resolver's driver: module passes, the node memo with conditional
// compilation, the dispatcher's own cases, and the runtime start-up.

#include <gtest/gtest.h>
#include <pthread.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/analyzer.h"
#include "context/compilation_context.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "resolver/resolver.h"
#include "sema/scope_resolver.h"
#include "temp_tree.h"
#include "test_paths.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// Parses texts into modules of one context without resolving them, so a
// test can shape the tree before the resolver runs. Resolver diagnostics are
// collected in `errors`.
class DriverTest : public ::testing::Test {
protected:
    DriverTest() : resolver(&ctx.resolve_ctx) {
        resolver.context_init_primitives();
        package = ctx.add_package("app");
        package->src_path = "/virtual/app";
        ctx.platform_tags["platform.linux"] = true;
        ctx.platform_tags["platform.unix"] = true;
        ctx.platform_tags["platform.windows"] = false;
        ctx.resolve_ctx.error_handler = [this](Error error) { errors.push_back(std::move(error)); };
    }

    ast::Module* parse(const std::string& text, const std::string& name = "main.zs") {
        ast::Module* module = ctx.module_from_path(package, "/virtual/app/" + name, false);
        io::Buffer src = io::Buffer::from_string(text);
        Tokenization tokens;
        Lexer lexer(&src, &tokens);
        lexer.tokenize();
        EXPECT_FALSE(tokens.error) << *tokens.error;
        Resolver scope_owner(&ctx.resolve_ctx);
        ScopeResolver scopes(scope_owner.context()->allocator, scope_owner.context()->builtins);
        module->scope = scopes.get_scope();
        module->import_scope = ctx.create_scope(module->scope);
        ParseContext pctx;
        pctx.module = module;
        pctx.allocator = &ctx;
        pctx.resolver = &scopes;
        pctx.error_handler = [](Error error) { ADD_FAILURE() << "syntax error: " << error.message; };
        pctx.add_token_results(tokens.tokens);
        Parser parser(&pctx);
        parser.parse();
        return module;
    }

    const array<ast::Node*>& decls(ast::Module* module) { return module->root->data.root->top_level_decls; }

    // The statements of the body of the module's first function.
    const array<ast::Node*>& body_of_first_fn(ast::Module* module) {
        for (ast::Node* decl : decls(module)) {
            if (decl->type == ast::NodeType::FnDef) return decl->data.fn_def->body->data.block->statements;
        }
        throw std::logic_error("no function");
    }

    // An `@[if(platform.linux)]` attribute made by hand, for nodes that the
    // parser gives no statement attributes.
    ast::Node* if_attribute(Token* at) {
        ast::Node* callee = ctx.create_node(ast::NodeType::Identifier);
        callee->name = "if";
        callee->token = at;
        ast::Node* tag = ctx.create_node(ast::NodeType::Identifier);
        tag->name = "platform.linux";
        tag->token = at;
        ast::Node* call = ctx.create_node(ast::NodeType::FnCallExpr);
        call->token = at;
        call->data.fn_call_expr->fn_ref_expr = callee;
        call->data.fn_call_expr->args.add(tag);
        ast::Node* attribute = ctx.create_node(ast::NodeType::DeclAttribute);
        attribute->token = at;
        attribute->data.decl_attribute->term = call;
        return attribute;
    }

    // The initialiser in `func f() { let v = <expr_text>; }`.
    ast::Node* initialiser_of(const std::string& expr_text) {
        ast::Module* module = parse("func f() {\n    let v = " + expr_text + ";\n}\n");
        return body_of_first_fn(module)[0]->data.var_decl->expr;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Error& e : errors) out.push_back(e.message);
        return out;
    }

    CompilationContext ctx;
    Resolver resolver;
    ast::Package* package = nullptr;
    std::vector<Error> errors;
};

constexpr const char* kOnlyBlocks = "conditional compilation attributes are only supported on blocks";
constexpr const char* kInvalid = "invalid conditional compilation attribute";

TEST_F(DriverTest, ConditionalCompilationOnStatements) {
    struct Case {
        const char* stmt;
        bool enabled;
        const char* message;   // null: no diagnostic
        int reported_attribute;  // index of the attribute reported at (-1: the statement)
    };
    const Case cases[] = {
        {"@[if(platform.linux)] { }", true, nullptr, 0},
        {"@[if(platform.windows)] { }", false, nullptr, 0},
        {"@[if(platform.linux)] @[if(platform.windows)] { }", false, nullptr, 0},
        {"@[if(platform.linux)] @[if(platform.unix)] { }", true, nullptr, 0},
        // An unknown tag is reported even when another term is false.
        {"@[if(platform.windows)] @[if(platform.bogus)] { }", false, kInvalid, 1},
        {"@[if(platform.linux, platform.unix)] { }", false, kInvalid, 0},
        {"@[if()] { }", false, kInvalid, 0},
        // Once a block has an `if` attribute, every attribute is a term.
        {"@[if(platform.linux)] @[hot] { }", false, kInvalid, 1},
        {"@[hot] { }", true, nullptr, 0},
        {"@[if(platform.linux)] while true { }", false, kOnlyBlocks, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stmt);
        errors.clear();
        ast::Module* module = parse(std::string("func f() {\n    ") + c.stmt + "\n}\n");
        ast::Node* stmt = body_of_first_fn(module)[0];
        resolver.set_current_module(module);
        ResolveScope scope = ResolveScope{}.set_module(module);
        ZelType* type = resolver.resolve(stmt, scope, 0);

        EXPECT_EQ(stmt->analysis.is_enabled, c.enabled);
        if (c.enabled) {
            // Checked by the block case: an empty block has no value.
            EXPECT_EQ(type, ctx.resolve_ctx.system_types.void_);
        } else {
            EXPECT_EQ(type, ctx.resolve_ctx.system_types.void_);
            EXPECT_EQ(stmt->resolved_type, ctx.resolve_ctx.system_types.void_);
        }
        if (!c.message) {
            EXPECT_TRUE(errors.empty());
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].message, c.message);
        ast::Node* at = c.reported_attribute < 0 ? stmt : stmt->attributes[c.reported_attribute];
        EXPECT_EQ(errors[0].pos.offset, at->token->pos.offset);
        EXPECT_EQ(errors[0].range, static_cast<int64_t>(utf8_length(at->token->to_string())));
    }
}

TEST_F(DriverTest, DisabledBlockIsNotResolvedAgain) {
    ast::Module* module = parse("func f() {\n    @[if(platform.windows)] { }\n}\n");
    ast::Node* block = body_of_first_fn(module)[0];
    ResolveScope scope = ResolveScope{}.set_module(module);
    resolver.resolve(block, scope, 0);
    ctx.platform_tags["platform.windows"] = true;
    // The memo answers: the attribute is not evaluated a second time.
    EXPECT_EQ(resolver.resolve(block, scope, 0), ctx.resolve_ctx.system_types.void_);
    EXPECT_FALSE(block->analysis.is_enabled);
}

TEST_F(DriverTest, PlatformTermNeedsAKnownDottedTag) {
    ast::Module* module = parse(
        "func f() {\n    @[if(arch.x64)] { }\n    @[if(linux)] { }\n    @[iff(platform.linux)] { }\n}\n");
    const array<ast::Node*>& stmts = body_of_first_fn(module);
    auto term = [&](int i) { return stmts[i]->attributes[0]->data.decl_attribute->term; };
    ctx.platform_tags["arch.x64"] = false;
    EXPECT_EQ(resolver.resolve_conditional_platform_term(term(0)), std::optional<bool>(false));
    EXPECT_EQ(resolver.resolve_conditional_platform_term(term(1)), std::nullopt);
    EXPECT_EQ(resolver.resolve_conditional_platform_term(term(2)), std::nullopt);
    EXPECT_EQ(resolver.resolve_conditional_platform_term(nullptr), std::nullopt);
}

TEST_F(DriverTest, TermStringIsTheDottedTextOfAMemberChain) {
    struct Case {
        const char* expr;
        const char* text;
    };
    const Case cases[] = {
        {"platform", "platform"},
        {"platform.linux", "platform.linux"},
        {"a.b.c", "a.b.c"},
        // Only names have text: a chain on anything else starts with the dot.
        {"f().x", ".x"},
        {"(a).b", ".b"},
        {"a[0].b.c", ".b.c"},
        {"f()", ""},
        {"1", ""},
        {"\"platform.linux\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(resolver.resolve_term_string(initialiser_of(c.expr)), c.text);
    }
    EXPECT_EQ(resolver.resolve_term_string(nullptr), "");
}

TEST_F(DriverTest, TermStringReadsTheResolvedLeftSide) {
    ast::Node* dot = initialiser_of("platform.linux");
    ASSERT_EQ(dot->type, ast::NodeType::DotExpr);
    ast::Node* arch = ctx.create_node(ast::NodeType::Identifier);
    arch->name = "arch";
    dot->data.dot_expr->resolved_expr = arch;
    EXPECT_EQ(resolver.resolve_term_string(dot), "arch.linux");

    // The platform term reads the same text.
    ast::Module* module = parse("func f() {\n    @[if(platform.x64)] { }\n}\n");
    ast::Node* term = body_of_first_fn(module)[0]->attributes[0]->data.decl_attribute->term;
    term->data.fn_call_expr->args[0]->data.dot_expr->resolved_expr = arch;
    ctx.platform_tags["arch.x64"] = true;
    EXPECT_EQ(resolver.resolve_conditional_platform_term(term), std::optional<bool>(true));
}

// The text of a chain must not need stack in proportion to its length (the
// parser bounds the chains it builds, so this one is built by hand).
TEST_F(DriverTest, LongMemberChainOnASmallStack) {
    constexpr int kLinks = 20000;
    std::string chain = "platform";
    ast::Node* term = initialiser_of(chain);
    for (int i = 0; i < kLinks; ++i) {
        chain += ".linux";
        ast::Node* dot = ctx.create_node(ast::NodeType::DotExpr);
        Token* field = ctx.create_token();
        field->type = TokenType::IDEN;
        field->str = "linux";
        dot->data.dot_expr->expr = term;
        dot->data.dot_expr->field = field;
        term = dot;
    }
    struct Job {
        Resolver* resolver;
        ast::Node* term;
        std::string text;
    } job{&resolver, term, {}};

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    auto run = [](void* data) -> void* {
        auto* j = static_cast<Job*>(data);
        j->text = j->resolver->resolve_term_string(j->term);
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(job.text, chain);
}

// The order of the passes shows in the order of diagnostics: a union is
// reported on its first visit (the declaration pass), a struct's member
// types in the first layout pass, its implement list in the second and its
// method bodies with the others; a module variable is visited once, after
// the layout passes and before the bodies; declarations are visited in
// source order within a pass.
TEST_F(DriverTest, PassOrder) {
    ast::Module* module = parse(
        "let v = 1;\n"
        "struct S { a: Missing; impl S {} func g() { return y; } }\n"
        "union U { a: int; }\n"
        "func f() { }\n");
    const array<ast::Node*>& top = decls(module);
    ASSERT_EQ(top.size(), 4u);
    top[0]->attributes.add(if_attribute(top[0]->token));
    top[3]->attributes.add(if_attribute(top[3]->token));

    resolver.resolve(module);
    const char* kUnion = "'union' types are not allowed in safe mode";
    EXPECT_EQ(messages(), (std::vector<std::string>{kUnion, kOnlyBlocks, "undeclared identifier 'Missing'",
                                                    "cannot use non-interface type 'S' in struct implement list",
                                                    kOnlyBlocks, "undeclared identifier 'y'"}));
    EXPECT_TRUE(module->resolved);
    EXPECT_FALSE(module->resolving);
    EXPECT_EQ(resolver.current_module(), nullptr);
}

TEST_F(DriverTest, StructsGetTheirTypesBeforeAnyUse) {
    ast::Module* module = parse("func f() { }\nstruct Later { x: int; }\n");
    resolver.resolve(module);
    ast::Node* later = decls(module)[1];
    ZelType* symbol = later->resolved_type;
    ASSERT_NE(symbol, nullptr);
    ASSERT_EQ(symbol->kind, TypeKind::TypeSymbol);
    ZelType* type = symbol->data.type_symbol.giving_type;
    EXPECT_EQ(type->kind, TypeKind::Struct);
    EXPECT_EQ(type->data.struct_->node, later);
    EXPECT_EQ(type->global_id, "app.main.Later");
    EXPECT_EQ(later->global_id, "app.main.Later");
    EXPECT_TRUE(errors.empty());
}

TEST_F(DriverTest, ModuleIsResolvedOnceAndNotWhileResolving) {
    ast::Module* module = parse("union U { a: int; }\n");
    module->resolving = true;
    resolver.resolve(module);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(module->resolved);

    module->resolving = false;
    resolver.resolve(module);
    resolver.resolve(module);
    EXPECT_EQ(errors.size(), 1u);  // one run, which reports the union once
    resolver.resolve(static_cast<ast::Module*>(nullptr));
}

TEST_F(DriverTest, LastMainResolvedIsTheEntryFunction) {
    ast::Module* first = parse("func main() { }\n", "a.zs");
    ast::Module* second = parse("func main() { }\n", "b.zs");
    resolver.resolve(package);
    ast::Node* main_a = decls(first)[0];
    ast::Node* main_b = decls(second)[0];
    EXPECT_EQ(package->entry_fn, main_b);
    EXPECT_TRUE(main_a->declspec().has_flag(ast::DECL_IS_ENTRY));
    EXPECT_TRUE(main_b->declspec().has_flag(ast::DECL_IS_ENTRY));
    EXPECT_TRUE(first->resolved && second->resolved);
}

TEST_F(DriverTest, SmallCases) {
    ResolveScope scope;
    const SystemTypes& t = ctx.resolve_ctx.system_types;

    ast::Node* empty = ctx.create_node(ast::NodeType::EmptyStmt);
    EXPECT_EQ(resolver.resolve(empty, scope, 0), t.void_);
    ast::Node* unit = ctx.create_node(ast::NodeType::UnitExpr);
    EXPECT_EQ(resolver.resolve(unit, scope, 0), t.unit);

    // Text the parser could not read takes the type that fits everywhere.
    ast::Node* inner = ctx.create_node(ast::NodeType::Error);
    inner->analysis.moved = true;
    ast::Node* paren = ctx.create_node(ast::NodeType::ParenExpr);
    paren->data.child_expr = inner;
    EXPECT_EQ(resolver.resolve(paren, scope, 0)->kind, TypeKind::Unknown);
    EXPECT_TRUE(paren->analysis.moved);

    // A replacement node carries the type: the node's own slot stays empty.
    ast::Node* replaced = ctx.create_node(ast::NodeType::UnitExpr);
    replaced->resolved_node = ctx.create_node(ast::NodeType::EmptyStmt);
    EXPECT_EQ(resolver.resolve(replaced, scope, 0), t.unit);
    EXPECT_EQ(replaced->resolved_type, nullptr);

    EXPECT_EQ(resolver.resolve(nullptr, scope, 0), nullptr);
}

TEST_F(DriverTest, KindsReadOnlyByTheirParentAreInternalFaults) {
    ast::Node* node = ctx.create_node(ast::NodeType::FieldInitExpr);
    ResolveScope scope;
    // The fault is printed to standard output, which a death test cannot
    // read; the process must abort.
    EXPECT_DEATH(resolver._resolve(node, scope, 0), "");
}

// ---- Runtime start-up ----------------------------------------------------------------

using zk_test::kRoot;

TEST(RuntimeStartup, BuildsRuntimeFromOurStandardLibrary) {
    Analyzer analyzer;
    CompilationContext* ctx = analyzer.get_context();
    ctx->root_path = kRoot;
    analyzer.build_runtime();

    ASSERT_NE(ctx->intrinsics_module, nullptr);
    ASSERT_NE(ctx->rt_module, nullptr);
    EXPECT_TRUE(ctx->intrinsics_module->resolved);
    EXPECT_TRUE(ctx->rt_module->resolved);
    EXPECT_EQ(ctx->rt_module->package, ctx->rt_package);
    EXPECT_TRUE(ctx->rt_module->errors.empty()) << ctx->rt_module->errors[0].message;
    EXPECT_FALSE(ctx->resolve_ctx.error_handler);  // the empty handler is back

    ResolveContext& r = ctx->resolve_ctx;
    const std::pair<ZelType*, const char*> runtime_types[] = {
        {r.rt_array_type, "Array"},       {r.rt_shared_type, "Shared"},   {r.rt_promise_type, "Promise"},
        {r.rt_result_type, "Result"},     {r.rt_lambda_type, "__ZkLambda"}, {r.rt_string_type, "__ZkString"},
        {r.rt_span_type, "__ZkSpan"},     {r.rt_error_type, "Error"},
    };
    for (const auto& [type, name] : runtime_types) {
        SCOPED_TRACE(name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->kind, TypeKind::Struct);
        EXPECT_EQ(type->name, std::optional<std::string>(name));
        EXPECT_EQ(type->data.struct_->node->module, ctx->rt_module);
    }
    EXPECT_EQ(r.rt_error_type->data.struct_->kind, ContainerKind::Interface);
    ASSERT_NE(r.rt_enum_base, nullptr);
    EXPECT_EQ(r.rt_enum_base->name, "__ZkEnumBase");

    // The runtime's exports are builtins; the intrinsics are bound.
    EXPECT_NE(r.builtins.find("Array"), nullptr);
    EXPECT_NE(r.builtins.find("assert"), nullptr);
    EXPECT_EQ(r.builtins.find("__ZkSpan"), nullptr);  // not exported
    Resolver resolver = analyzer.get_resolver();
    ast::Node* copy = resolver.get_intrinsic_decl(IntrinsicSymbol::MemCopy);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->module, ctx->intrinsics_module);
}

TEST(RuntimeStartup, StandardLibraryInterfacesAndIntrinsicNames) {
    Analyzer analyzer;
    CompilationContext* ctx = analyzer.get_context();
    ctx->root_path = kRoot;
    analyzer.build_runtime();
    // Sized and Unsized live in std/ops, which the runtime imports; an std
    // module processed into the std package records them.
    EXPECT_NE(ctx->resolve_ctx.rt_sized_interface, nullptr);
    const std::string ops_path = ctx->get_stdlib_path("std/ops.zs");
    io::Buffer src = io::Buffer::from_file(ops_path);
    ast::Module* ops = analyzer.process_source(ctx->stdlib_package, &src, ops_path);
    EXPECT_EQ(ops->global_id(), "std.ops");
    EXPECT_TRUE(ops->errors.empty()) << ops->errors[0].message;
    ASSERT_NE(ctx->resolve_ctx.rt_sized_interface, nullptr);
    ASSERT_NE(ctx->resolve_ctx.rt_allow_unsized_interface, nullptr);
    EXPECT_EQ(ctx->resolve_ctx.rt_sized_interface->name, std::optional<std::string>("Sized"));
    EXPECT_EQ(ctx->resolve_ctx.rt_allow_unsized_interface->name, std::optional<std::string>("Unsized"));

    // Its declarations are bound by their module-qualified names.
    Resolver resolver = analyzer.get_resolver();
    for (ast::Node* decl : ops->root->data.root->top_level_decls) {
        if (decl->name == "IndexMut") {
            EXPECT_EQ(resolver.resolve_intrinsic_symbol(decl), IntrinsicSymbol::IndexMut);
        }
        if (decl->name == "Copy") {
            EXPECT_EQ(resolver.resolve_intrinsic_symbol(decl), IntrinsicSymbol::Copy);
        }
        EXPECT_EQ(decl->global_id, decl->name.empty() ? "" : "std.ops." + decl->name);
    }
}

TEST(RuntimeStartup, RuntimeFromTheDocumentText) {
    Analyzer analyzer;
    CompilationContext* ctx = analyzer.get_context();
    ctx->root_path = kRoot;
    io::Buffer src = io::Buffer::from_string("export struct Array<T> { size: int }\n");
    ast::Module* runtime = analyzer.build_runtime_from_source(&src);
    EXPECT_EQ(runtime, ctx->rt_module);
    EXPECT_EQ(runtime->full_path(), ctx->get_stdlib_path("runtime.zs"));
    ASSERT_NE(ctx->resolve_ctx.rt_array_type, nullptr);
    EXPECT_EQ(ctx->resolve_ctx.rt_string_type, nullptr);
    EXPECT_NE(ctx->intrinsics_module, nullptr);  // still read from disk
}

TEST(RuntimeStartup, MissingIntrinsicsFileNamesItsPath) {
    zk_test::TempTree tree;
    Analyzer analyzer;
    analyzer.get_context()->root_path = tree.str();
    const std::string expected =
        "unable to open file '" + (tree.root() / "src" / "stdlib" / "intrinsics.zs").string() + "'";
    try {
        analyzer.build_runtime();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), expected);
    }
}

}  // namespace
}  // namespace zk
