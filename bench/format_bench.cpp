// Formatting deeply nested expressions: the printer measures a sub-tree to
// decide whether it fits on a line, and nesting must not make that
// exponential. Each iteration formats one module (parse excluded).
#include <benchmark/benchmark.h>

#include <string>

#include "ast/module.h"
#include "ast_printer/printer.h"
#include "context/compilation_context.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "resolver/resolve_context.h"
#include "resolver/resolver.h"
#include "sema/scope_resolver.h"

namespace {

// `f(f(...f(x)...))` and `Node{next: Node{next: ...}}` `depth` levels deep,
// plus calls whose every argument is a nested call and construction.
std::string nested_source(int depth) {
    std::string call = "x";
    std::string construct = "null";
    std::string mixed = "leaf";
    for (int i = 0; i < depth; ++i) {
        call = "f(" + call + ")";
        construct = "Node{value: " + std::to_string(i) + ", next: " + construct + "}";
        mixed = "g(" + std::to_string(i) + ", Pair{left: " + mixed + ", right: [" + std::to_string(i) + ", 0]})";
    }
    return "func nested() {\n    let a = " + call + ";\n    let b = " + construct + ";\n    let c = " + mixed +
           ";\n}\n";
}

// Keeps the parse alive for the formatter.
struct Parsed {
    zk::CompilationContext cc;
    zk::ResolveContext rctx{&cc, zk::Revision::Earlier};
    zk::Resolver resolver{&rctx};
    zk::ScopeResolver scopes{resolver.context()->allocator, resolver.context()->builtins};
    zk::Tokenization tokens;
    zk::ParseContext pctx;
    zk::ast::Node* root = nullptr;
    size_t errors = 0;
    std::string first_error;

    explicit Parsed(const std::string& source) {
        resolver.context_init_primitives();
        zk::ast::Package* package = cc.packages.create();
        zk::ast::Module* module = package->add_module();
        module->package = package;
        module->filename = "nested.zs";
        module->scope = scopes.get_scope();

        auto buffer = zk::io::Buffer::from_string(source);
        zk::Lexer lexer(&buffer, &tokens);
        lexer.tokenize();
        module->comments = tokens.comments;

        pctx.module = module;
        pctx.allocator = &cc;
        pctx.resolver = &scopes;
        pctx.format_mode = true;
        pctx.error_handler = [this](zk::Error error) {
            if (errors++ == 0) first_error = error.message;
        };
        pctx.add_token_results(tokens.tokens);
        zk::Parser parser(&pctx);
        root = parser.parse();
    }
};

// state.range(0): the nesting depth.
void BM_FormatNested(benchmark::State& state) {
    Parsed parsed(nested_source(static_cast<int>(state.range(0))));
    if (parsed.errors != 0 || !parsed.root) {
        state.SkipWithError(("the nested source does not parse cleanly: " + parsed.first_error).c_str());
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        zk::AstPrinter printer(parsed.root);
        printer.m_comments = &parsed.pctx.module->comments;
        std::string text = printer.format_to_string();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["out_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FormatNested)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
