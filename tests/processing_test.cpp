// Source processing: one text becomes a module with its own diagnostics,
// and the resolver's error handler is the caller's again afterwards; the
// analyzer facade's roads from a file on disk.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "analyzer/analyzer.h"
#include "context/compilation_context.h"
#include "parser_harness.h"
#include "errors/embedded_host.h"
#include "resolver/resolver.h"
#include "temp_tree.h"
#include "util/io.h"
#include "test_paths.h"

namespace zk {
namespace {

// Works on texts held in memory: each test gets a fresh context with one package, "app", whose
// source directory is only a virtual path.
class ProcessingTest : public ::testing::Test {
protected:
    ProcessingTest() {
        // The resolver is a local, but what it registers stays in `ctx`. The primitive types must
        // be there before the first call of `process`, because resolving a text such as `x: int`
        // needs them.
        Resolver resolver = ctx.create_resolver();
        resolver.context_init_primitives();
        package = ctx.add_package("app");
        package->src_path = "/virtual/app";
    }

    // The path lies below the package's `src_path`, so the default name gives the module the
    // global id "app.doc", which the tests of refusal register beforehand. The buffer ends with
    // this call, so the tests look at the module when its source buffer is already gone.
    ast::Module* process(const std::string& text, const std::string& name = "doc.zs") {
        io::Buffer src = io::Buffer::from_string(text);
        return ctx.process_source(package, &src, "/virtual/app/" + name);
    }

    // Copies the texts in recorded order, so one comparison with a list checks number, order and
    // wording together.
    static std::vector<std::string> messages(const ast::Module* module) {
        std::vector<std::string> out;
        for (const Error& e : module->errors) out.push_back(e.message);
        return out;
    }

    CompilationContext ctx;
    ast::Package* package = nullptr;
};

TEST_F(ProcessingTest, CleanTextIsParsedAndResolved) {
    // The comment goes to `comments` and not to `tokens`, which is why the first token below is
    // "struct".
    ast::Module* module = process("// note\nstruct S { x: int; }\nfunc main() { }\n");
    EXPECT_TRUE(module->errors.empty());
    EXPECT_EQ(module->package, package);
    ASSERT_NE(module->root, nullptr);
    EXPECT_TRUE(module->resolved);
    ASSERT_NE(module->scope, nullptr);
    ASSERT_NE(module->import_scope, nullptr);
    EXPECT_EQ(module->import_scope->parent, module->scope);
    EXPECT_EQ(module->comments.size(), 1u);
    ASSERT_FALSE(module->tokens.empty());
    EXPECT_EQ(module->tokens.front()->str, "struct");
    // The struct is declaration 0 and `main` is declaration 1; processing the module also sets the
    // entry function of its package.
    EXPECT_EQ(package->entry_fn, module->root->data.root->top_level_decls[1]);
}

TEST_F(ProcessingTest, KeepsTheFirstElevenDiagnostics) {
    std::string text;
    // Each line leaves its parameter list open, so fifteen lines give at least fifteen errors,
    // more than a module keeps.
    for (int i = 0; i < 15; ++i) text += "func f" + std::to_string(i) + "( { }\n";
    // The same text parsed alone, with every error kept.
    test::ParseHarness harness(text, {.primitives = true});
    harness.parse_module();
    const std::vector<Error>& all = harness.error_records();
    ASSERT_GE(all.size(), 15u);

    ast::Module* module = process(text);
    // The limit cuts off the tail: errors 0 to 10 must agree in text and offset with those of the
    // unlimited parse.
    ASSERT_EQ(module->errors.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(module->errors[i].message, all[i].message);
        EXPECT_EQ(module->errors[i].pos.offset, all[i].pos.offset);
    }
    EXPECT_TRUE(module->resolved);  // resolved whatever the parser reported
}

TEST_F(ProcessingTest, LexicalErrorIsTheOnlyErrorAndStopsProcessing) {
    ast::Module* module = process("// kept\nlet a = 1 $\nlet b = 2 $\n");
    ASSERT_EQ(module->errors.size(), 1u);
    const Error& error = module->errors[0];
    EXPECT_EQ(error.message, "unexpected character '$'");
    EXPECT_EQ(error.pos.line, 2);
    EXPECT_EQ(error.range, 1);
    EXPECT_TRUE(error.notes.empty());
    EXPECT_EQ(module->comments.size(), 1u);
    // The tokens before the '$' are dropped, while the comment read before it is kept.
    EXPECT_TRUE(module->tokens.empty());
    EXPECT_EQ(module->root, nullptr);
    EXPECT_EQ(module->scope, nullptr);
    EXPECT_FALSE(module->resolved);
}

TEST_F(ProcessingTest, RefusesAGlobalIdThatIsRegistered) {
    ast::Package native;
    ast::Module* registered = native.add_module();
    // The id alone decides: the registered module belongs to a different package and has no
    // source, and "app" with "doc.zs" still collides with it.
    ctx.module_map["app.doc"] = registered;

    ast::Module* module = process("func main() { }\n");
    EXPECT_EQ(messages(module), std::vector<std::string>{"module app.doc already exists"});
    const Error& error = module->errors[0];
    EXPECT_EQ(error.pos.line, 1);
    EXPECT_EQ(error.pos.col, 1);
    EXPECT_EQ(error.pos.offset, -1);
    EXPECT_EQ(error.range, 1);
    // Neither tokens nor comments exist, so the refusal comes before the text is lexed.
    EXPECT_TRUE(module->tokens.empty());
    EXPECT_EQ(module->root, nullptr);
    EXPECT_TRUE(module->comments.empty());
    // The refused module must not take the place of the registered one.
    EXPECT_EQ(ctx.module_map["app.doc"], registered);
}

TEST_F(ProcessingTest, RestoresTheHandlerOnEveryPath) {
    const char* texts[] = {
        "func main() { }\n",  // resolved
        "func f( {\n",        // syntax error
        "let a = $\n",        // lexical error
    };
    int outer_calls = 0;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // Installed anew in each round, because the second half of the round leaves the handler
        // empty.
        ctx.resolve_ctx.error_handler = [&](Error) { ++outer_calls; };
        process(text);
        ASSERT_TRUE(ctx.resolve_ctx.error_handler);
        // Calling the handler by hand shows whose it is: the test's own one raises the count from
        // 0 to 1. A diagnostic that had leaked to it during `process` would make the count larger.
        ctx.resolve_ctx.error_handler(Error{});
        EXPECT_EQ(outer_calls, 1);
        outer_calls = 0;

        // No handler before: none after.
        ctx.resolve_ctx.error_handler = nullptr;
        process(text);
        EXPECT_FALSE(ctx.resolve_ctx.error_handler);
    }
    ast::Package native;
    ctx.module_map["app.doc"] = native.add_module();
    // The last round of the loop left no handler, so none may be there after the refusal either.
    process("func main() { }\n");  // refused
    EXPECT_FALSE(ctx.resolve_ctx.error_handler);
}

// Processing a module inside the processing of another (as imports do):
// the inner call hands the outer module's collecting handler back.
TEST_F(ProcessingTest, NestedProcessingGivesTheImporterItsHandlerBack) {
    ast::Module* inner = nullptr;
    int outer_calls = 0;
    // `process` replaces this handler while it is still running, and `inner` is assigned through
    // its captures after that. The closure therefore has to stay alive across the swap.
    ctx.resolve_ctx.error_handler = [&](Error error) {
        // The handler of the test stands for the importer's.
        ++outer_calls;
        inner = process("let a = $\n", "inner.zs");
        EXPECT_EQ(error.message, "x");
    };
    ctx.resolve_ctx.error_handler(Error{"x", {}, 0, {}});
    EXPECT_EQ(outer_calls, 1);
    ASSERT_NE(inner, nullptr);
    // The '$' error lands on the inner module. Had it reached the running handler, `outer_calls`
    // would have passed 1.
    EXPECT_EQ(inner->errors.size(), 1u);
    ASSERT_TRUE(ctx.resolve_ctx.error_handler);  // still the test's own
}

TEST_F(ProcessingTest, WritesNothingToStandardOutput) {
    // Set so that the silence is checked with token saving switched on as well.
    ctx.flags = FLAG_SAVE_TOKENS;
    ::testing::internal::CaptureStdout();
    process("func main() { }\n");
    process("func f( {\n");
    process("let a = $\n");
    process("union U { a: int; }\n");  // a resolver error
    // Takes the id "app.doc", which turns the next call into a refusal; the calls before it cover
    // a clean text, a syntax error, a lexical error and a resolver error.
    ctx.module_map["app.doc"] = package->add_module();
    process("func main() { }\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(ProcessingTest, ResolverErrorsLandOnTheModule) {
    // The parser accepts a union; the resolver refuses it, and its message arrives in the same
    // list as parse errors do.
    ast::Module* module = process("union U { a: int; }\n");
    EXPECT_EQ(messages(module), std::vector<std::string>{"'union' types are not allowed in safe mode"});
}

TEST_F(ProcessingTest, PrintAstPrintsAndResolvesOnlyCleanModules) {
    // This flag changes when resolution runs. Without it a module with syntax errors is resolved
    // all the same, as the test of the eleven diagnostics shows; with it such a module is neither
    // printed nor resolved.
    ctx.flags = FLAG_PRINT_AST;
    ::testing::internal::CaptureStdout();
    ast::Module* broken = process("func f( {\n", "broken.zs");
    std::string printed_broken = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed_broken, "");
    EXPECT_FALSE(broken->resolved);

    ::testing::internal::CaptureStdout();
    ast::Module* clean = process("struct S { x: int; }\n", "clean.zs");
    std::string printed_clean = ::testing::internal::GetCapturedStdout();
    // Looks for one fragment, which leaves the layout of the printed tree free to change.
    EXPECT_NE(printed_clean.find("struct S"), std::string::npos);
    EXPECT_TRUE(clean->resolved);
}

// Both modules have the id "app.doc", and the second is still not refused. Processing a source
// does not enter it in `module_map`; an entry there is what causes a refusal.
TEST_F(ProcessingTest, SameFileTwiceGivesTwoModules) {
    ast::Module* first = process("func f() { }\n");
    ast::Module* second = process("func f() { }\n");
    EXPECT_NE(first, second);
    EXPECT_EQ(package->modules.size(), 2u);
    EXPECT_TRUE(first->resolved && second->resolved);
}

// ---- The analyzer facade's file roads --------------------------------------------------

using zk_test::kRoot;
constexpr const char* kUnion = "'union' types are not allowed in safe mode";

// Gives `count` lines that parse cleanly and cause one resolver error each. The numbered names,
// U0, U1 and so on, keep the declarations from clashing.
std::string unions(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "union U" + std::to_string(i) + " { a: int; }\n";
    return text;
}

TEST(AnalyzerFacade, AnalyzeFileBuildsTheRuntimeAndAPackageOfItsOwn) {
    zk_test::TempTree tree;
    const std::string path = tree.file("doc.zs", "import { Copy } from \"std/ops\";\nfunc main( {\n");
    Analyzer analyzer;
    CompilationContext* ctx = analyzer.get_context();
    // Must be set before the call, since `analyze_file` itself loads the runtime and the imported
    // `std/ops`.
    ctx->root_path = kRoot;
    ast::Module* module = analyzer.analyze_file(path);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(ctx->rt_module, nullptr);
    // The test adds no package; `analyze_file` makes one and enters it under ".".
    EXPECT_EQ(module->package, *ctx->package_map.get("."));
    EXPECT_EQ(module->full_path(), path);
    ASSERT_FALSE(module->errors.empty());
    EXPECT_EQ(module->errors[0].pos.line, 1);
    // The import is recorded although the function after it is broken, and the path "std/ops"
    // becomes the id "std.ops".
    ASSERT_EQ(module->imports.size(), 1u);
    EXPECT_EQ(module->imports[0]->global_id(), "std.ops");
}

TEST(AnalyzerFacade, FileRoadsNameAFileThatCannotBeRead) {
    zk_test::TempTree tree;
    const std::string missing = tree.str("missing.zs");
    const std::string message = fmt::format("unable to open file '{}'", missing);
    Analyzer analyzer;
    analyzer.get_context()->root_path = kRoot;
    ast::Package* package = analyzer.add_package("app");
    // Runs one road and compares the exception's text. The failure after the call is reached when
    // nothing was thrown; an exception of a type not derived from `std::runtime_error` passes
    // through and fails the test.
    auto expect_unreadable = [&](auto&& road) {
        try {
            road();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    expect_unreadable([&] { analyzer.process_file(package, missing); });
    expect_unreadable([&] { analyzer.format_file(package, missing); });
    expect_unreadable([&] { analyzer.analyze_package_file(package, missing); });
}

// The format road keeps every parse error and resolves nothing; resolving the
// module afterwards collects every resolver diagnostic, also past eleven.
TEST(AnalyzerFacade, FormatFileThenResolveModuleCollectingItsErrors) {
    zk_test::TempTree tree;
    const std::string path = tree.file("doc.zs", unions(16));
    Analyzer analyzer;
    analyzer.get_resolver().context_init_primitives();
    ast::Package* package = analyzer.add_package("app");
    package->src_path = tree.str();
    // No errors yet, although sixteen unions are in the text: this road parses, and refusing
    // unions is the resolver's work.
    ast::Module* module = analyzer.format_file(package, path);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(module->errors.empty());
    EXPECT_FALSE(module->resolved);

    // Takes whatever reaches the caller's handler. It has to stay empty while `resolve_module`
    // collects on the module.
    std::vector<std::string> elsewhere;
    ResolveContext& rctx = analyzer.get_context()->resolve_ctx;
    rctx.error_handler = [&](Error error) { elsewhere.push_back(error.message); };
    EXPECT_EQ(analyzer.resolve_module(module, true), module);
    EXPECT_TRUE(module->resolved);
    EXPECT_EQ(module->errors.size(), 16u);  // one for each union
    EXPECT_EQ(module->errors[0].message, kUnion);
    EXPECT_TRUE(elsewhere.empty());
    // The caller's handler is back.
    ASSERT_TRUE(rctx.error_handler);
    rctx.error_handler(Error{"after", {}, 0, {}});
    EXPECT_EQ(elsewhere, std::vector<std::string>{"after"});
    // A resolved module is not resolved again.
    analyzer.resolve_module(module, true);
    // A second resolution would have reported the sixteen unions again.
    EXPECT_EQ(module->errors.size(), 16u);
}

TEST(AnalyzerFacade, ResolveModuleWithoutCollectingInstallsNoHandler) {
    // The switch lies outside the analyzer, so it outlives it and has to be turned off again. The
    // checks before that are `EXPECT_` ones, which do not leave the test early.
    set_embedded_host(true);  // a diagnostic without a handler throws
    Analyzer analyzer;
    analyzer.get_resolver().context_init_primitives();
    ast::Package* package = analyzer.add_package("app");
    package->src_path = "/virtual/app";
    io::Buffer src = io::Buffer::from_string(unions(1));
    ast::Module* module = analyzer.format_source(package, &src, "/virtual/app/doc.zs");
    ResolveContext& rctx = analyzer.get_context()->resolve_ctx;
    int seen = 0;
    rctx.error_handler = [&](Error) { ++seen; };
    // With `false` the caller's handler is set aside as well and nothing takes its place, so the
    // first diagnostic throws.
    EXPECT_THROW(analyzer.resolve_module(module, false), std::runtime_error);
    set_embedded_host(false);
    EXPECT_EQ(seen, 0);
    // The diagnostic travels in the exception alone: the caller's handler has not seen it, and the
    // module has not recorded it.
    EXPECT_TRUE(module->errors.empty());
    // The handler is the caller's again, also when resolution ended in an exception.
    ASSERT_TRUE(rctx.error_handler);
    rctx.error_handler(Error{"after", {}, 0, {}});
    EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace zk
