// The lifetime and terminal-flow checks of a long function body: 2,000
// statements in about 300 blocks that borrow locals, fields and tuple
// elements, and move values. The flow is checked at every block end; the
// cost must grow with the body, not with the body times its blocks.
// Compare the times of the three sizes: 500, 2,000 and 4,000 statements.
//
// The second benchmark builds the same shape of flow by hand (locals that
// borrow, return statements, moves) and runs only the block-end and
// module-end checks on it, whatever the recording sites record today.
//
// The chain benchmarks check one body of locals each taken from the one
// before (by move, `&` or `&mut`) and one body of many lambdas; compare
// 2,000 with 8,000: about four times, not sixteen.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "process_source_timing.h"
#include "context/compilation_context.h"
#include "resolver/resolver.h"
#include "sema/scope.h"

namespace {

// About `statements` statements in groups of 20 that open four blocks
// (a plain block, two branches and a branch that returns early); every
// fourth group closes the plain blocks left open before it, so the body
// mixes nesting and sequence.
std::string borrowing_function(int statements) {
    std::string text =
        "struct Point {\n    x: int;\n    y: int;\n}\n\n"
        "func consume(value: Point) {}\n\n"
        "func read(value: &Point) int {\n    return value.x;\n}\n\n"
        "func long_body(c: bool, n: int) int {\n"
        "var total = 0;\n";
    int open = 0;
    for (int g = 0, made = 0; made < statements; ++g, made += 20) {
        const std::string i = std::to_string(g);
        text += "{\n";
        ++open;
        text += "let p" + i + " = Point{x: n, y: " + i + "};\n";
        text += "let q" + i + " = Point{x: " + i + ", y: n};\n";
        text += "let r" + i + " = &p" + i + ";\n";
        text += "let fx" + i + " = &p" + i + ".x;\n";
        text += "let pair" + i + " = (n, " + i + ");\n";
        text += "let first" + i + " = &pair" + i + ".0;\n";
        text += "total = total + read(r" + i + ") + *fx" + i + " + *first" + i + ";\n";
        text += "if c {\nlet inner" + i + " = &q" + i + ";\ntotal = total + read(inner" + i + ");\nconsume(move q" + i +
                ");\n} else {\nlet other" + i + " = &q" + i + ".y;\ntotal = total + *other" + i + ";\n}\n";
        text += "if n == " + i + " {\nreturn total + read(r" + i + ");\n}\n";
        for (int f = 0; f < 5; ++f) text += "total = total + r" + i + ".y - " + std::to_string(f) + ";\n";
        if (g % 4 == 3) {
            for (; open > 0; --open) text += "}\n";
        }
    }
    for (; open > 0; --open) text += "}\n";
    text += "return total;\n}\n";
    return text;
}

void BM_BorrowingFunctionBody(benchmark::State& state) {
    zk::bench::time_process_source(state, borrowing_function(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_BorrowingFunctionBody)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// One body of `links` statements, each taking the local before it: by
// `move`, by `&` or by `&mut`. Every local is checked at the body's end and
// at the module's end, and each reaches the first one through all the
// others: the checks must share that walk (a chain of 8,000 costs about
// four times a chain of 2,000, not sixteen).
std::string chain_function(int links, const char* first, const char* keyword, const char* take) {
    std::string text = "func chain() {\n";
    text += std::string(keyword) + " a0 = " + first + ";\n";
    for (int i = 1; i <= links; ++i) {
        text += std::string(keyword) + " a" + std::to_string(i) + " = " + take + "a" + std::to_string(i - 1) + ";\n";
    }
    return text + "}\n";
}

void BM_MoveChain(benchmark::State& state) {
    zk::bench::time_process_source(state, chain_function(static_cast<int>(state.range(0)), "\"text\"", "let", "move "));
}
BENCHMARK(BM_MoveChain)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_BorrowChain(benchmark::State& state) {
    zk::bench::time_process_source(state, chain_function(static_cast<int>(state.range(0)), "1", "let", "&"));
}
BENCHMARK(BM_BorrowChain)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_MutBorrowChain(benchmark::State& state) {
    zk::bench::time_process_source(state, chain_function(static_cast<int>(state.range(0)), "1", "var", "&mut "));
}
BENCHMARK(BM_MutBorrowChain)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// One body of `count` lambdas, each capturing the same local.
void BM_ManyLambdas(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::string text = "func lambdas() {\nlet base = 1;\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "let f" + n + " = func() int { return base + " + n + "; };\n";
    }
    text += "}\n";
    zk::bench::time_process_source(state, text);
}
BENCHMARK(BM_ManyLambdas)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// A flow of `statements` recorded steps in blocks of seven: each block
// declares a value and two locals borrowing it and the value before it,
// moves the value of the block before, and every fourth block returns a
// borrow. Every block end is checked, then the whole flow once more.
void BM_HandBuiltFlowChecks(benchmark::State& state) {
    const int statements = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        zk::CompilationContext ctx(zk::Revision::Earlier);
        zk::Resolver resolver = ctx.create_resolver();
        ctx.resolve_ctx.error_handler = [](zk::Error) {};
        zk::ast::Node* function = ctx.create_node(zk::ast::NodeType::FnDef);
        zk::ast::FnDef* fn = function->data.fn_def;
        zk::ResolveScope scope;
        scope.parent_fn_node = function;
        int32_t order = 0;
        int64_t offset = 0;
        auto make = [&](zk::ast::NodeType kind, const std::string& name) {
            zk::ast::Node* node = ctx.create_node(kind);
            node->name = name;
            node->token = ctx.create_token();
            node->token->type = zk::TokenType::IDEN;
            node->token->str = name;
            node->token->pos = zk::Pos{offset, 0, offset};
            offset += 8;
            return node;
        };
        struct Step {
            zk::ast::Block* block;
            zk::ast::Node* value;
        };
        std::vector<Step> steps;
        for (int made = 0, b = 0; made < statements; made += 7, ++b) {
            zk::ast::Node* block_node = ctx.create_node(zk::ast::NodeType::Block);
            zk::ast::Block* block = block_node->data.block;
            block->scope = ctx.create_scope(nullptr);
            const std::string i = std::to_string(b);
            zk::ast::Node* value = make(zk::ast::NodeType::VarDecl, "v" + i);
            value->decl_order = order++;
            zk::ast::Node* first = make(zk::ast::NodeType::VarDecl, "r" + i);
            first->decl_order = order++;
            zk::ast::Node* second = make(zk::ast::NodeType::VarDecl, "s" + i);
            second->decl_order = order++;
            block->scope->put(value->name, value);
            block->scope->put(first->name, first);
            block->scope->put(second->name, second);
            steps.push_back(Step{block, value});
        }
        state.ResumeTiming();

        // Recording and checking interleave as in a body: each block's
        // steps, then its end.
        zk::ast::Node* before = nullptr;
        for (size_t b = 0; b < steps.size(); ++b) {
            zk::ast::Block* block = steps[b].block;
            zk::ast::Node* value = steps[b].value;
            const zk::ScopeBinding* bindings = block->scope->symbols.begin();
            zk::ast::Node* first = bindings[1].second;
            zk::ast::Node* second = bindings[2].second;
            fn->add_ref_edge(first, value, first->token->pos.offset);
            fn->copy_ref_edges(second, first, true, second->token->pos.offset);
            if (before) {
                fn->add_ref_edge(second, before, second->token->pos.offset);
                fn->add_sink_edge(before, value, zk::ast::SinkKind::Definite);
            }
            fn->flow.note_last_use(first, offset, value);
            if (b % 4 == 3) {
                zk::ast::Node* ret = make(zk::ast::NodeType::ReturnStmt, "");
                fn->add_terminal(ret);
                fn->add_ref_edge(ret, first, -1);
            }
            resolver.snapshot_flow(block, scope, {zk::ast::FlowState::kNoLogPosition});  // no inner blocks
            before = value;
        }
        resolver.check_lifetime_constraints(function, fn->flow);
        benchmark::DoNotOptimize(fn->flow.terminals.size());
    }
    state.counters["statements"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HandBuiltFlowChecks)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
