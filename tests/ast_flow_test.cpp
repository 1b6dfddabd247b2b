#include <gtest/gtest.h>

#include <algorithm>

#include "ast/flow.h"
#include "ast/flow_leaves.h"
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

TEST_F(AstFlow, CopiedLeavesComeLastFirstAndOnce) {
    // The walk pops the last target first; the order of the copied edges
    // reaches the order of the findings, so it must not depend on how many
    // targets there are or whether they borrow anything themselves.
    Node* to = make();
    array<Node*> many;
    for (int i = 0; i < 20; ++i) many.add(make());
    array<Node*> many_reversed(many.rbegin(), many.rend());
    array<Node*> many_repeated = many;
    many_repeated.add(many[3]);
    array<Node*> repeated_expected{many[3]};
    for (Node* node : many_reversed) {
        if (node != many[3]) repeated_expected.add(node);
    }
    struct Case {
        const char* name;
        array<Node*> targets;
        array<Node*> expected;
        Node* borrowed_by_c = nullptr;
    };
    const Case cases[] = {
        {"two leaves", {b, c}, {c, b}},
        {"a repeated leaf", {b, c, b}, {b, c}},
        {"the holder itself", {b, to, c}, {c, b}},
        {"a target that borrows", {b, c}, {d, b}, d},
        {"many leaves", many, many_reversed},
        {"many leaves, one repeated", many_repeated, repeated_expected},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FlowState graph;
        for (Node* target : test.targets) graph.add_ref_edge(a, target, 0);
        if (test.borrowed_by_c) graph.add_ref_edge(c, test.borrowed_by_c, 0);
        graph.copy_existing_ref_edges(to, a, false, 7);
        EXPECT_EQ(graph.ref_edges[to], test.expected);
        EXPECT_EQ(graph.ref_edge_offsets[to], array<int64_t>(test.expected.size(), 7));
    }
}

TEST_F(AstFlow, NewTerminalsAreUndoneWithTheirBranch) {
    flow.add_terminal(a);
    const FlowMark mark = flow.open_branch();
    const array<Node*> locals{b, c};
    flow.add_new_terminals(locals);
    EXPECT_EQ(flow.terminals, (array<Node*>{a, b, c}));
    flow.reset_to(mark);
    flow.close_branch(mark);
    EXPECT_EQ(flow.terminals, (array<Node*>{a}));
    flow.add_terminal(b);
    flow.add_terminal(a);
    EXPECT_EQ(flow.terminals, (array<Node*>{a, b}));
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
    flow.terminal_last_use[a] = LastUse{40, b};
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
    EXPECT_EQ(copy.terminal_last_use.get(a)->node, b);
}

// Whether any map of the state has storage behind it.
bool any_map_allocated(const FlowState& f) {
    return f.ref_edges.allocated() || f.ref_edge_offsets.allocated() || f.copy_edges.allocated() ||
           f.sink_edges.allocated() || f.invalidate_edges.allocated() || f.invalidate_exempt_terminals.allocated() ||
           f.edge_offsets.allocated() || f.terminal_last_use.allocated() ||
           f.terminal_lifetimes.allocated();
}

TEST_F(AstFlow, AnEmptyStateIsReadAndCopiedWithoutStorage) {
    // Every function carries a state that usually stays empty:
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
    EXPECT_FALSE(any_map_allocated(fn_node->data.fn_def->flow));
    EXPECT_FALSE(fn_node->data.fn_def->capture_map.allocated());
}

TEST_F(AstFlow, AWriteAllocatesOnlyTheMapItWritesAndCopiesKeepIt) {
    flow.add_sink_edge(a, b, SinkKind::Definite);
    EXPECT_TRUE(flow.sink_edges.allocated());
    EXPECT_FALSE(flow.ref_edges.allocated());

    // A kept copy of the state at some point (assigned into an empty state).
    FlowState exit_flow;
    exit_flow = flow;
    EXPECT_TRUE(exit_flow.is_sunk(a));
    EXPECT_FALSE(exit_flow.ref_edges.allocated());
    flow.add_sink_edge(c, d, SinkKind::Maybe);
    EXPECT_FALSE(exit_flow.is_sunk(c));
}

TEST_F(AstFlow, InvalidationsReplaceAndExemptionsAreUnique) {
    flow.add_invalidate_edge(a, b);
    flow.add_invalidate_edge(a, c);
    flow.add_invalidate_edge(nullptr, c);
    flow.add_invalidate_edge(a, nullptr);
    ASSERT_EQ(flow.invalidate_edges.size(), 1u);
    EXPECT_EQ(flow.invalidate_edges.at(a).target, c);
    EXPECT_EQ(flow.invalidate_edges.at(a).kind, SinkKind::Definite);

    flow.add_invalidate_exempt_terminal(a, b);
    flow.add_invalidate_exempt_terminal(a, c);
    flow.add_invalidate_exempt_terminal(a, b);
    flow.add_invalidate_exempt_terminal(a, nullptr);
    EXPECT_EQ(flow.invalidate_exempt_terminals.at(a), (array<Node*>{b, c}));
}

// Moves through the joins of a branch: the kept flow is the one the second
// branch left, the other is merged into it.
TEST_F(AstFlow, MergedSinksAreMaybeUnlessOnBothPaths) {
    struct Case {
        const char* what;
        bool in_kept, kept_maybe, in_other, other_maybe;
        Node* expected_target;
        SinkKind expected_kind;
    };
    // a moved into c on the kept path, into d on the other.
    const Case cases[] = {
        {"kept path only", true, false, false, false, c, SinkKind::Maybe},
        {"other path only", false, false, true, false, d, SinkKind::Maybe},
        {"both paths, definite", true, false, true, false, c, SinkKind::Definite},
        {"both paths, other maybe", true, false, true, true, c, SinkKind::Maybe},
        {"both paths, kept maybe", true, true, true, false, c, SinkKind::Maybe},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FlowState kept;
        FlowState other;
        if (k.in_kept) kept.add_sink_edge(a, c, k.kept_maybe ? SinkKind::Maybe : SinkKind::Definite);
        if (k.in_other) other.add_sink_edge(a, d, k.other_maybe ? SinkKind::Maybe : SinkKind::Definite);
        // Invalidations join by the same rules.
        if (k.in_kept) kept.invalidate_edges[b] = SinkEdge{c, k.kept_maybe ? SinkKind::Maybe : SinkKind::Definite};
        if (k.in_other) other.invalidate_edges[b] = SinkEdge{d, k.other_maybe ? SinkKind::Maybe : SinkKind::Definite};
        kept.merge(other);
        EXPECT_EQ(kept.sink_target(a), k.expected_target);
        EXPECT_EQ(kept.sink_edges.at(a).kind, k.expected_kind);
        EXPECT_EQ(kept.invalidate_edges.at(b).target, k.expected_target);
        EXPECT_EQ(kept.invalidate_edges.at(b).kind, k.expected_kind);
        // The merged-in flow is left as it was.
        EXPECT_EQ(other.sink_target(a), k.in_other ? d : nullptr);
        EXPECT_EQ(other.is_maybe_sunk(a), k.in_other && k.other_maybe);
    }
}

TEST_F(AstFlow, MergedEdgesAreTheUnionWithTheirOwnOffsets) {
    FlowState kept;
    kept.add_ref_edge(a, b, 10);
    kept.add_ref_edge(d, b, 1);
    kept.copy_edges[a] = array<Node*>{b};
    kept.add_invalidate_exempt_terminal(b, a);
    FlowState other;
    other.add_ref_edge(a, c, 20);
    other.add_ref_edge(a, b, 30);
    other.add_ref_edge(c, d, 40);
    other.copy_edges[a] = array<Node*>{c, b};
    other.add_invalidate_exempt_terminal(b, c);
    other.add_invalidate_exempt_terminal(b, a);
    other.add_invalidate_exempt_terminal(c, d);

    kept.merge(other);
    // A target both paths have keeps the kept path's offset.
    EXPECT_EQ(kept.ref_edges.at(a), (array<Node*>{b, c}));
    EXPECT_EQ(kept.ref_edge_offsets.at(a), (array<int64_t>{10, 20}));
    // A node only the other path gave edges takes them as they are.
    EXPECT_EQ(kept.ref_edges.at(c), (array<Node*>{d}));
    EXPECT_EQ(kept.ref_edge_offsets.at(c), (array<int64_t>{40}));
    EXPECT_EQ(kept.ref_edges.at(d), (array<Node*>{b}));
    EXPECT_EQ(kept.copy_edges.at(a), (array<Node*>{b, c}));
    EXPECT_EQ(kept.invalidate_exempt_terminals.at(b), (array<Node*>{a, c}));
    EXPECT_EQ(kept.invalidate_exempt_terminals.at(c), (array<Node*>{d}));
}

TEST_F(AstFlow, MergedOffsetsAndLastUsesTakeTheLater) {
    FlowState kept;
    kept.edge_offsets[a] = 2;
    kept.edge_offsets[b] = 5;
    kept.terminal_last_use[a] = LastUse{100, c};
    kept.terminal_last_use[b] = LastUse{50, c};
    kept.terminal_last_use[c] = LastUse{70, a};
    kept.add_terminal(b);
    kept.terminal_lifetimes[a] = nullptr;
    FlowState other;
    other.edge_offsets[a] = 4;
    other.edge_offsets[b] = 1;
    other.edge_offsets[c] = 0;
    other.terminal_last_use[a] = LastUse{80, d};
    other.terminal_last_use[b] = LastUse{90, d};
    other.terminal_last_use[c] = LastUse{70, b};
    other.terminal_last_use[d] = LastUse{5, a};
    other.add_terminal(a);
    other.add_terminal(b);
    other.add_terminal(c);

    kept.merge(other);
    EXPECT_EQ(kept.edge_offsets.at(a), 4u);
    EXPECT_EQ(kept.edge_offsets.at(b), 5u);
    EXPECT_EQ(kept.edge_offsets.at(c), 0u);
    struct Use {
        Node* node;
        int64_t offset;
        Node* last;
    };
    const Use uses[] = {
        {a, 100, c},  // the kept path's use is later
        {b, 90, d},   // the other path's use is later
        {c, 70, b},   // equal offsets: the other path's node
        {d, 5, a},    // only the other path used it
    };
    for (const Use& use : uses) {
        EXPECT_EQ(kept.terminal_last_use.at(use.node).offset, use.offset);
        EXPECT_EQ(kept.terminal_last_use.at(use.node).node, use.last);
    }
    EXPECT_EQ(kept.terminals, (array<Node*>{b, a, c}));
    EXPECT_EQ(kept.terminal_lifetimes.size(), 1u);
}

TEST_F(AstFlow, ForkIsIndependentOfTheFlowItCameFrom) {
    flow.add_ref_edge(a, b, 1);
    FlowState branch = flow.fork();
    branch.add_ref_edge(a, c, 2);
    branch.add_sink_edge(b, d, SinkKind::Definite);
    EXPECT_EQ(flow.ref_edges.at(a), (array<Node*>{b}));
    EXPECT_FALSE(flow.is_sunk(b));
    flow.merge(flow);
    EXPECT_EQ(flow.ref_edges.at(a), (array<Node*>{b}));
}

TEST_F(AstFlow, BorrowLeavesFollowCopiesOnlyFromNodesThatBorrowNothing) {
    Node* e = make();
    Node* f = make();
    // a borrows b, which borrows c; a holds a copy of d, which borrows e;
    // e holds a copy of f (ignored: e borrows nothing, reached by a borrow).
    flow.add_ref_edge(a, b, 1);
    flow.add_ref_edge(b, c, 1);
    flow.copy_edges[a] = array<Node*>{d};
    flow.add_ref_edge(d, e, 1);
    flow.copy_edges[e] = array<Node*>{f};
    // A node with ref edges stands for its borrows, not its copies.
    flow.copy_edges[b] = array<Node*>{f};
    array<Node*> leaves{c};
    flow.collect_borrow_leaves(a, leaves);
    std::sort(leaves.begin() + 1, leaves.end());
    array<Node*> expected{c, e};
    EXPECT_EQ(leaves, expected);

    // Copies chained through nodes that borrow nothing are followed.
    FlowState chain;
    chain.copy_edges[a] = array<Node*>{b};
    chain.copy_edges[b] = array<Node*>{c};
    chain.add_ref_edge(c, d, 1);
    // Back to the start: a borrows nothing, so reached by a borrow it is
    // the leaf, and the walk ends.
    chain.add_ref_edge(d, a, 1);
    array<Node*> found;
    chain.collect_borrow_leaves(a, found);
    EXPECT_EQ(found, (array<Node*>{a}));
    // A leaf already in the list is not added again.
    chain.add_ref_edge(c, e, 1);
    chain.collect_borrow_leaves(b, found);
    EXPECT_EQ(found, (array<Node*>{a, e}));
    chain.collect_borrow_leaves(nullptr, found);
    EXPECT_EQ(found, (array<Node*>{a, e}));
}

// One walker answers many starts, reusing what earlier walks found: it
// must give what a fresh walk gives, order included, whatever the graph
// (shared parts, repeated edges, cycles of borrows or of copies).
TEST_F(AstFlow, LeafWalkerGivesWhatAFreshWalkGives) {
    struct Shape {
        const char* what;
        int nodes;
        int ref_percent;   // chance of a ref edge between two nodes
        int copy_percent;  // and of a copy edge
        bool cycles;       // edges may also point to later nodes
    };
    const Shape shapes[] = {
        {"sparse, no cycles", 40, 6, 6, false},
        {"dense, no cycles", 25, 30, 20, false},
        {"copies only, no cycles", 30, 0, 15, false},
        {"sparse with cycles", 40, 4, 4, true},
        {"dense with cycles", 20, 20, 20, true},
    };
    uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((seed >> 33) % 100);
    };
    for (const Shape& shape : shapes) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(::testing::Message() << shape.what << ", round " << round);
            array<Node*> nodes;
            for (int i = 0; i < shape.nodes; ++i) nodes.add(make());
            FlowState graph;
            for (int i = 0; i < shape.nodes; ++i) {
                for (int j = 0; j < shape.nodes; ++j) {
                    if (i == j || (!shape.cycles && j > i)) continue;
                    if (next() < shape.ref_percent) graph.add_ref_edge(nodes[i], nodes[j], -1);
                    // A repeated edge, as two borrows of one place give.
                    if (next() < shape.ref_percent / 3) graph.add_ref_edge(nodes[i], nodes[j], -1);
                    if (next() < shape.copy_percent) graph.copy_edges[nodes[i]].add(nodes[j]);
                }
            }
            BorrowLeafWalker walker(graph);
            // Starts in an order of their own: later walks meet parts
            // that earlier ones kept.
            for (int k = 0; k < shape.nodes; ++k) {
                Node* start = nodes[static_cast<size_t>((k * 7 + round) % shape.nodes)];
                array<Node*> fresh;
                graph.collect_borrow_leaves(start, fresh);
                array<Node*> reused;
                walker.collect(start, reused);
                ASSERT_EQ(reused, fresh) << "start " << k;
                // Leaves already listed are not listed again.
                array<Node*> seeded{nodes[0]};
                array<Node*> seeded_fresh{nodes[0]};
                walker.collect(start, seeded);
                graph.collect_borrow_leaves(start, seeded_fresh);
                ASSERT_EQ(seeded, seeded_fresh) << "start " << k;
            }
        }
    }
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
