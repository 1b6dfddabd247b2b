// Lexing plus parsing throughput over generated sources (one chunk, 64 KB and
// 1 MB) whose functions use expressions of every kind, and the same request
// with the teardown of its context.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "ast/module.h"
#include "context/compilation_context.h"
#include "lexer/lexer.h"
#include "parser/parser.h"
#include "resolver/resolve_context.h"
#include "resolver/resolver.h"
#include "sema/scope_resolver.h"

namespace {

// "{}" in the chunk is replaced by the chunk's number so that every
// top-level name is declared once.
const char* const CHUNK = R"ZEL(struct Point_{}<T> {
    x: T;
    y: T;
}

enum Shape_{} { Circle(float), Rect(float, float), Empty }

func area_{}(s: &Shape_{}, k: int) float {
    let scale = k as float * 0.5 + 1.0;
    let total = (a + b * c - d / e % f) << 2 | g & h ^ i;
    let check = a < b && c >= d || !e && f != g;
    let shifted = x >> 2 + (y >> 1);
    let pick = flag ? first : second;
    let value = maybe ?? fallback ?? 0;
    let p = Point<int>{x: 1, y: 2};
    let q = Point{...p, x: 3};
    let arr = [1, 2, 3, 4];
    let fixed = [3]int{7, 8, 9};
    let tup = (a, b, c);
    let unit = ();
    let slice = arr[1..3];
    let head = arr[..2];
    let item = arr[i + 1];
    let chained = obj?.inner.field?.leaf;
    let called = obj.method(a, b + 1, Point{x: 0, y: 0}).next().value;
    let typed = convert<int, float>(k, 2);
    let built = List<int>.new();
    let lam = (x: int, y: int) => x * y + k;
    let fn2 = func(v: int) int { return v + 1; };
    let ptr = &mut counter;
    let moved = move buffer;
    let size = sizeof Point<int>;
    let neg = -value * ~mask;
    let t0 = tup.0;
    counter += 1;
    counter++;
    total = total * 2 - -1;
    return scale * 3.14159 * (k as float);
}

)ZEL";

std::string generate_source(size_t target_bytes, size_t* lines) {
    const std::string chunk = CHUNK;
    size_t chunk_lines = 0;
    for (char c : chunk) chunk_lines += c == '\n';
    std::string out;
    out.reserve(target_bytes + 2 * chunk.size());
    *lines = 0;
    for (size_t n = 0; out.size() < target_bytes; ++n) {
        const std::string id = std::to_string(n);
        for (size_t i = 0; i < chunk.size(); ++i) {
            if (chunk[i] == '{' && i + 1 < chunk.size() && chunk[i + 1] == '}') {
                out += id;
                ++i;
            } else {
                out += chunk[i];
            }
        }
        *lines += chunk_lines;
    }
    return out;
}

struct ParseCounts {
    size_t decls = 0;
    size_t tokens = 0;
    size_t nodes = 0;
};

// One module as source processing handles it: a fresh compilation context
// with its scope stack, then (`lex_and_parse`) the lexer, the context taking
// the tokens over and both parser passes. Destroying the request frees the
// whole context.
struct Request {
    zk::CompilationContext cc;
    zk::ResolveContext rctx{&cc, zk::Revision::Earlier};
    zk::Resolver resolver{&rctx};
    zk::ScopeResolver scopes{resolver.context()->allocator, resolver.context()->builtins};
    zk::ParseContext pctx;
    size_t errors = 0;

    ParseCounts lex_and_parse(const std::string& source) {
        zk::ast::Package* package = cc.packages.create();
        zk::ast::Module* module = package->add_module();
        module->package = package;
        module->scope = scopes.get_scope();

        auto buffer = zk::io::Buffer::from_string(source);
        zk::Tokenization tokens;
        zk::Lexer lexer(&buffer, &tokens);
        lexer.tokenize();

        pctx.module = module;
        pctx.allocator = &cc;
        pctx.resolver = &scopes;
        pctx.error_handler = [this](zk::Error) { ++errors; };
        pctx.use_tokens(cc.adopt_tokens(std::move(tokens.tokens)), std::move(tokens.braces));
        zk::Parser parser(&pctx);
        zk::ast::Node* root = parser.parse();
        benchmark::DoNotOptimize(root);
        return {root->data.root->top_level_decls.size(), pctx.tokens.size(), cc.ast_nodes.size()};
    }
};

using Clock = std::chrono::steady_clock;

void report(benchmark::State& state, const std::string& source, size_t lines, const ParseCounts& counts) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["decls"] = static_cast<double>(counts.decls);
    state.counters["tokens"] = static_cast<double>(counts.tokens);
    state.counters["nodes"] = static_cast<double>(counts.nodes);
}

// Lex + parse alone: the time from the source text to the finished tree
// (context creation included). Tearing the context down is not part of
// lexing or parsing; it is timed by BM_ParseRequest.
// state.range(0): the size of the generated source in bytes; 1 gives a
// single chunk (45 lines), small enough to stay in the caches.
void BM_LexParse(benchmark::State& state) {
    size_t lines = 0;
    const std::string source = generate_source(static_cast<size_t>(state.range(0)), &lines);
    ParseCounts counts;
    {
        Request probe;
        counts = probe.lex_and_parse(source);
        if (probe.errors != 0) {
            state.SkipWithError("the generated source does not parse cleanly");
            return;
        }
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        auto request = std::make_unique<Request>();
        benchmark::DoNotOptimize(request->lex_and_parse(source).decls);
        const auto parsed = Clock::now();
        request.reset();
        state.SetIterationTime(std::chrono::duration<double>(parsed - start).count());
    }
    report(state, source, lines, counts);
}
BENCHMARK(BM_LexParse)->Arg(1)->Arg(64 << 10)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole request: context, lex, parse and the teardown of everything.
void BM_ParseRequest(benchmark::State& state) {
    size_t lines = 0;
    const std::string source = generate_source(static_cast<size_t>(state.range(0)), &lines);
    ParseCounts counts;
    for (auto _ : state) {
        Request request;
        counts = request.lex_and_parse(source);
    }
    report(state, source, lines, counts);
}
BENCHMARK(BM_ParseRequest)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
