#include <gtest/gtest.h>

#include <algorithm>

#include "ast/flow.h"
#include "ast/node.h"
#include "ast/node_pool.h"

namespace {

using namespace zk;
using namespace zk::ast;

class AstFlow : public ::testing::Test {
protected:
    Node* make() { return pool.create(NodeType::VarDecl, nullptr); }

    NodePool pool;
    FlowState flow;
    Node* a = make();
    Node* b = make();
    Node* c = make();
    Node* d = make();
};

TEST_F(AstFlow, TerminalsAreUniqueAndNeverNull) {
    flow.add_terminal(a);
    flow.add_terminal(nullptr);
    flow.add_terminal(b);
    flow.add_terminal(a);
    EXPECT_EQ(flow.terminals, (array<Node*>{a, b}));
}

TEST_F(AstFlow, RefEdgesKeepDuplicatesAndSkipNullOrSelf) {
    flow.add_ref_edge(a, b, 3);
    flow.add_ref_edge(a, b, 5);
    flow.add_ref_edge(a, a, 1);
    flow.add_ref_edge(nullptr, b, 1);
    flow.add_ref_edge(a, nullptr, 1);
    EXPECT_EQ(flow.ref_edges[a], (array<Node*>{b, b}));
    EXPECT_EQ(flow.ref_edge_offsets[a], (array<int64_t>{3, 5}));
    EXPECT_EQ(flow.ref_edges.size(), 1u);
    EXPECT_EQ(flow.ref_edge_offsets.size(), 1u);
}

TEST_F(AstFlow, SinkEdgesStayMaybeOnceMaybe) {
    struct Case {
        const char* what;
        SinkKind first, second, expected;
    };
    const Case cases[] = {
        {"definite then definite", SinkKind::Definite, SinkKind::Definite, SinkKind::Definite},
        {"definite then maybe", SinkKind::Definite, SinkKind::Maybe, SinkKind::Maybe},
        {"maybe then definite", SinkKind::Maybe, SinkKind::Definite, SinkKind::Maybe},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FlowState f;
        f.add_sink_edge(a, b, k.first);
        EXPECT_TRUE(f.is_sunk(a));
        EXPECT_EQ(f.sink_target(a), b);
        f.add_sink_edge(a, c, k.second);
        EXPECT_EQ(f.sink_target(a), c);
        EXPECT_EQ(f.is_maybe_sunk(a), k.expected == SinkKind::Maybe);
    }
    flow.add_sink_edge(nullptr, b, SinkKind::Definite);
    flow.add_sink_edge(a, nullptr, SinkKind::Definite);
    EXPECT_TRUE(flow.sink_edges.empty());
    EXPECT_FALSE(flow.is_sunk(a));
    EXPECT_FALSE(flow.is_maybe_sunk(a));
    EXPECT_EQ(flow.sink_target(a), nullptr);
}

TEST_F(AstFlow, EdgeOffsetsMoveToTheCurrentEdgeCount) {
    EXPECT_EQ(flow.current_edge_offset(a), 0u);
    flow.bump_edge_offset(a);
    EXPECT_EQ(flow.current_edge_offset(a), 0u);
    flow.add_ref_edge(a, b, 0);
    flow.add_ref_edge(a, c, 1);
    flow.bump_edge_offset(a);
    EXPECT_EQ(flow.current_edge_offset(a), 2u);
    // Older edges stay recorded.
    EXPECT_EQ(flow.ref_edges[a].size(), 2u);
}

TEST_F(AstFlow, CopyRefEdgesReachesLeavesThroughChains) {
    // a borrows b, b borrows c and d: copying a into the holder gives it c and d.
    flow.add_ref_edge(a, b, 0);
    flow.add_ref_edge(b, c, 0);
    flow.add_ref_edge(b, d, 0);
    Node* holder = make();
    flow.copy_ref_edges(holder, a, false, 9);
    flow.copy_ref_edges(holder, a, false, 9);
    EXPECT_EQ(flow.copy_edges[holder], (array<Node*>{a}));
    array<Node*> leaves = flow.ref_edges[holder];
    std::sort(leaves.begin(), leaves.end());
    array<Node*> expected{c, d, c, d};  // no de-duplication between calls
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(leaves, expected);
    for (int64_t offset : flow.ref_edge_offsets[holder]) EXPECT_EQ(offset, 9);
}

TEST_F(AstFlow, CopyWithoutBorrowsUsesTheFallback) {
    flow.copy_ref_edges(b, a, false, 1);
    EXPECT_EQ(flow.copy_edges[b], (array<Node*>{a}));
    EXPECT_FALSE(flow.ref_edges.has_key(b));

    flow.copy_ref_edges(c, a, true, 4);
    EXPECT_EQ(flow.ref_edges[c], (array<Node*>{a}));
    EXPECT_EQ(flow.ref_edge_offsets[c], (array<int64_t>{4}));

    flow.copy_ref_edges(a, a, true, 1);
    flow.copy_ref_edges(nullptr, a, true, 1);
    flow.copy_ref_edges(a, nullptr, true, 1);
    EXPECT_FALSE(flow.copy_edges.has_key(a));
    EXPECT_FALSE(flow.ref_edges.has_key(a));
}

TEST_F(AstFlow, CopyNeverGivesANodeAnEdgeToItself) {
    // b borrows a and a borrows b's source: copying b into a must not make a borrow a.
    flow.add_ref_edge(b, a, 0);
    flow.add_ref_edge(b, c, 0);
    flow.copy_existing_ref_edges(a, b, false, 2);
    EXPECT_EQ(flow.ref_edges[a], (array<Node*>{c}));
}

TEST_F(AstFlow, CyclesTerminate) {
    flow.add_ref_edge(a, b, 0);
    flow.add_ref_edge(b, a, 0);
    flow.copy_existing_ref_edges(c, a, false, 0);
    EXPECT_FALSE(flow.ref_edges.has_key(c));
}

TEST_F(AstFlow, CopyAssignmentIsDeepAndSelfSafe) {
    flow.add_ref_edge(a, b, 1);
    flow.add_sink_edge(c, d, SinkKind::Maybe);
    flow.add_terminal(a);
    flow.edge_offsets[a] = 1;
    flow.terminal_last_use[a] = 40;
    flow.terminal_last_use_node[a] = b;
    flow.invalidate_edges[a] = {c, SinkKind::Definite};
    flow.invalidate_exempt_terminals[a] = {d};
    flow.copy_edges[d] = {a};
    flow.terminal_lifetimes[a] = nullptr;

    FlowState copy;
    copy.add_terminal(d);
    copy = flow;
    EXPECT_EQ(copy.terminals, (array<Node*>{a}));
    EXPECT_EQ(copy.ref_edges[a], (array<Node*>{b}));
    EXPECT_TRUE(copy.is_maybe_sunk(c));
    EXPECT_EQ(copy.invalidate_exempt_terminals[a], (array<Node*>{d}));
    EXPECT_EQ(copy.terminal_lifetimes.size(), 1u);

    flow.add_ref_edge(a, c, 2);
    flow.add_terminal(b);
    EXPECT_EQ(copy.ref_edges[a].size(), 1u);
    EXPECT_EQ(copy.terminals.size(), 1u);

    FlowState& alias = copy;
    copy = alias;
    EXPECT_EQ(copy.terminals, (array<Node*>{a}));
    EXPECT_EQ(copy.ref_edge_offsets[a], (array<int64_t>{1}));
    EXPECT_EQ(*copy.terminal_last_use_node.get(a), b);
}

// Whether any map of the state has storage behind it.
bool any_map_allocated(const FlowState& f) {
    return f.ref_edges.allocated() || f.ref_edge_offsets.allocated() || f.copy_edges.allocated() ||
           f.sink_edges.allocated() || f.invalidate_edges.allocated() || f.invalidate_exempt_terminals.allocated() ||
           f.edge_offsets.allocated() || f.terminal_last_use.allocated() || f.terminal_last_use_node.allocated() ||
           f.terminal_lifetimes.allocated();
}

TEST_F(AstFlow, AnEmptyStateIsReadAndCopiedWithoutStorage) {
    // Every function and block carries a state that usually stays empty:
    // the questions the checks ask of it, the copies they take and the
    // ignored writes must not bring its maps into being.
    EXPECT_FALSE(flow.is_sunk(a));
    EXPECT_FALSE(flow.is_maybe_sunk(a));
    EXPECT_EQ(flow.sink_target(a), nullptr);
    EXPECT_EQ(flow.current_edge_offset(a), 0u);
    flow.add_ref_edge(a, a, 1);
    flow.add_sink_edge(nullptr, a, SinkKind::Maybe);
    flow.copy_ref_edges(a, a, true, 1);
    flow.copy_existing_ref_edges(b, a, false, 1);  // a borrows nothing
    EXPECT_FALSE(flow.ref_edges.has_key(b));
    EXPECT_FALSE(any_map_allocated(flow));

    FlowState copy = flow;
    FlowState assigned;
    assigned.add_ref_edge(a, b, 0);
    assigned = flow;
    EXPECT_FALSE(any_map_allocated(copy));
    EXPECT_FALSE(any_map_allocated(assigned));
    EXPECT_TRUE(assigned.ref_edges.empty());

    Node* fn_node = pool.create(NodeType::FnDef, nullptr);
    Node* block_node = pool.create(NodeType::Block, nullptr);
    EXPECT_FALSE(any_map_allocated(fn_node->data.fn_def->flow));
    EXPECT_FALSE(fn_node->data.fn_def->capture_map.allocated());
    EXPECT_FALSE(any_map_allocated(block_node->data.block->exit_flow));
}

TEST_F(AstFlow, AWriteAllocatesOnlyTheMapItWritesAndCopiesKeepIt) {
    flow.add_sink_edge(a, b, SinkKind::Definite);
    EXPECT_TRUE(flow.sink_edges.allocated());
    EXPECT_FALSE(flow.ref_edges.allocated());

    // The kept copy of a block's exit (a block record, freed with the pool).
    Node* block_node = pool.create(NodeType::Block, nullptr);
    FlowState& exit_flow = block_node->data.block->exit_flow;
    exit_flow = flow;
    EXPECT_TRUE(exit_flow.is_sunk(a));
    EXPECT_FALSE(exit_flow.ref_edges.allocated());
    flow.add_sink_edge(c, d, SinkKind::Maybe);
    EXPECT_FALSE(exit_flow.is_sunk(c));
}

TEST_F(AstFlow, FunctionForwardsToItsFlow) {
    Node* fn_node = pool.create(NodeType::FnDef, nullptr);
    FnDef* fn = fn_node->data.fn_def;
    fn->add_terminal(a);
    fn->add_ref_edge(a, b, 1);
    fn->add_sink_edge(b, c, SinkKind::Definite);
    fn->bump_edge_offset(a);
    fn->copy_ref_edges(d, a, false, 3);
    EXPECT_EQ(fn->flow.terminals, (array<Node*>{a}));
    EXPECT_TRUE(fn->is_sunk(b));
    EXPECT_FALSE(fn->is_maybe_sunk(b));
    EXPECT_EQ(fn->sink_target(b), c);
    EXPECT_EQ(fn->current_edge_offset(a), 1u);
    EXPECT_EQ(fn->flow.ref_edges[d], (array<Node*>{b}));
}

}  // namespace
