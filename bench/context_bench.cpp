/*
 * Times building and tearing down a compilation context, once filled with records and once left
 * empty. The context is a local of the timed loop body, so its constructor and its destructor both
 * count in every iteration. The gap between the two results is the cost of creating the nodes,
 * tokens and types and of releasing them with the context.
 */
#include <benchmark/benchmark.h>

#include "ast/node.h"
#include "context/compilation_context.h"

namespace {

using zk::TypeKind;
using zk::ast::NodeType;

// One request's worth of records: a context is built, filled with 100,000
// nodes and 20,000 types of mixed kinds, and destroyed.
void BM_ContextCreateDestroy(benchmark::State& state) {
    constexpr int kNodes = 100000;
    constexpr int kTypes = 20000;
    const NodeType node_kinds[] = {NodeType::Identifier, NodeType::BinOpExpr, NodeType::LiteralExpr,
                                   NodeType::FnCallExpr, NodeType::VarDecl,   NodeType::Block,
                                   NodeType::DotExpr,    NodeType::FnDef};
    const TypeKind type_kinds[] = {TypeKind::Int,     TypeKind::Pointer, TypeKind::Reference, TypeKind::Fn,
                                   TypeKind::Struct,  TypeKind::Subtype, TypeKind::Optional,  TypeKind::Span,
                                   TypeKind::Array,   TypeKind::Enum};
    for (auto _ : state) {
        zk::CompilationContext ctx;
        for (int i = 0; i < kNodes; ++i) {
            // The index cycles through the eight kinds, 12,500 nodes of each; the divisor must
            // match the array's length.
            zk::ast::Node* node = ctx.create_node(node_kinds[i % 8]);
            node->token = ctx.create_token();
            benchmark::DoNotOptimize(node);
        }
        for (int i = 0; i < kTypes; ++i) {
            benchmark::DoNotOptimize(ctx.create_type(type_kinds[i % 10]));
        }
    }
    // The inverted rate is seconds per node: an iteration of 10 ms gives 100 ns, with tokens,
    // types and teardown included.
    state.counters["ns_per_node"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kNodes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ContextCreateDestroy)->Unit(benchmark::kMillisecond);

// The empty context alone: what every request pays before it parses anything.
void BM_EmptyContext(benchmark::State& state) {
    for (auto _ : state) {
        zk::CompilationContext ctx;
        benchmark::DoNotOptimize(&ctx);
    }
}
BENCHMARK(BM_EmptyContext);

}  // namespace
