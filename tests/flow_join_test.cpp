// The branch operations of the flow state (mark, rewind, join) must give
// exactly what whole copies joined by `merge` give. Each case is a script
// of writes and branching constructs (if, switch, loop with break and
// continue), run once on whole copies and once on marks and deltas; the
// two final states must be equal entry by entry, with lists in the same
// order.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ast/flow.h"
#include "ast/node.h"
#include "ast/node_pool.h"

namespace {

using namespace zk;
using namespace zk::ast;

using Op = std::function<void(FlowState&)>;

// Declared ahead because a Script is a vector of Steps and a Step in turn holds Scripts.
struct Step;
using Script = std::vector<Step>;

// One node of a script tree, run by both runners. The kind decides which fields count: Write uses
// `op`, the three constructs use `parts` and `terminates`, and Break and Continue use neither.
struct Step {
    enum Kind { Write, If, Switch, Loop, Break, Continue } kind = Write;
    Op op;
    // If: then, else. Switch: the arms. Loop: the body, then the step.
    std::vector<Script> parts;
    // Per part: whether it cannot fall through.
    std::vector<bool> terminates;
    // False means that skipping the then part is a path of its own, which the runners must join
    // in.
    bool has_else = false;
    bool exhaustive = false;  // switch
    // True means that the loop may also end without a break, even before its first round; false
    // means that a break is the one way out.
    bool exit_test = true;    // loop
};

// The kind stays at its default, which is Write.
Step write(Op op) {
    Step s;
    s.op = std::move(op);
    return s;
}
Step if_(Script then_part, bool then_terminates) {
    Step s;
    s.kind = Step::If;
    s.parts = {std::move(then_part)};
    s.terminates = {then_terminates};
    return s;
}
// Part 0 is the then part and part 1 the else part; the runners rely on these positions.
Step if_else(Script then_part, bool then_terminates, Script else_part, bool else_terminates) {
    Step s;
    s.kind = Step::If;
    s.has_else = true;
    s.parts = {std::move(then_part), std::move(else_part)};
    s.terminates = {then_terminates, else_terminates};
    return s;
}
// Both vectors need one entry per arm, because the runners index them together.
Step switch_(std::vector<Script> arms, std::vector<bool> terminates, bool exhaustive) {
    Step s;
    s.kind = Step::Switch;
    s.parts = std::move(arms);
    s.terminates = std::move(terminates);
    s.exhaustive = exhaustive;
    return s;
}
// Part 0 is the body and part 1 the step after each round, empty unless given. There is a
// `terminates` entry for the body alone, as the runners never ask for one on the step.
Step loop(Script body, bool body_terminates, bool exit_test, Script post = {}) {
    Step s;
    s.kind = Step::Loop;
    s.parts = {std::move(body), std::move(post)};
    s.terminates = {body_terminates};
    s.exit_test = exit_test;
    return s;
}
// Takes Break or Continue. Neither runner stops at such a step: later steps of the same script
// still run, and whether the path counts as ended is decided by the `terminates` flag of the part
// around it.
Step leave(Step::Kind kind) {
    Step s;
    s.kind = kind;
    return s;
}

// ---- On whole copies: fork and merge ----

struct CopyLoop {
    // Null until the first break, then the joined state of all breaks seen so far; `continues`
    // works the same way.
    std::unique_ptr<FlowState> breaks;
    std::unique_ptr<FlowState> continues;
    bool left_by_break = false;
};

// The first path is taken over whole and later ones are merged into it. Merging the first into an
// empty state would not do, since a move present on one side only becomes a maybe.
void join_into(std::unique_ptr<FlowState>& collected, const FlowState& flow) {
    if (collected) {
        collected->merge(flow);
    } else {
        collected = std::make_unique<FlowState>(flow.fork());
    }
}

// The reference run. It walks the script recursively, changes `flow` in place and joins whole
// states at the end of each construct. `loop_frame` belongs to the innermost loop; it is null
// outside loops and in a loop's step, so Break and Continue must not occur there.
void run_copies(const Script& script, FlowState& flow, CopyLoop* loop_frame) {
    for (const Step& step : script) {
        switch (step.kind) {
            case Step::Write:
                step.op(flow);
                break;
            case Step::If: {
                // The state of the path that skips the then part, and also the state in which the
                // else part starts.
                FlowState pre = flow.fork();
                run_copies(step.parts[0], flow, loop_frame);
                if (!step.has_else) {
                    if (step.terminates[0]) {
                        // The then part does not reach the end of the if, so only the skipping
                        // path goes on and the then part's writes vanish.
                        flow = pre;
                    } else {
                        flow.merge(pre);
                    }
                    break;
                }
                // Saves the then part's result before `flow` is set back for the else part.
                FlowState then_flow = flow;
                flow = pre;
                run_copies(step.parts[1], flow, loop_frame);
                // Nothing to do when the then part leaves, since `flow` already holds the else
                // part's result. This also covers two parts that both leave: the else part's state
                // stays.
                if (step.terminates[0]) {
                } else if (step.terminates[1]) {
                    flow = then_flow;
                } else {
                    // The else state receives the then state, not the other way round. The order
                    // shows in the result, as definite moves on both sides keep the else part's
                    // target, so run_marks has to name its sources in the same order.
                    flow.merge(then_flow);
                }
                break;
            }
            case Step::Switch: {
                FlowState pre = flow.fork();
                std::vector<FlowState> kept;
                bool all_terminate = true;
                for (size_t i = 0; i < step.parts.size(); ++i) {
                    // Each arm starts from the state before the switch, not from the end of the
                    // previous arm.
                    flow = pre.fork();
                    run_copies(step.parts[i], flow, loop_frame);
                    if (!step.terminates[i]) {
                        all_terminate = false;
                        kept.push_back(flow.fork());
                    }
                }
                // No path gets past the switch, so what follows is unreachable and `flow` keeps
                // the last arm's state. run_marks must leave the same state behind.
                if (step.exhaustive && all_terminate) break;
                // All arms leave, but the value may match none of them, so the path past the
                // switch is the one that remains.
                if (kept.empty()) {
                    flow = pre;
                    break;
                }
                flow = kept.front();
                for (size_t i = 1; i < kept.size(); ++i) flow.merge(kept[i]);
                // Without an else the value may match no arm; that path is merged after the arms.
                if (!step.exhaustive) flow.merge(pre);
                break;
            }
            case Step::Loop: {
                // The state for a loop that ends before its first round.
                FlowState before = flow.fork();
                CopyLoop frame;
                run_copies(step.parts[0], flow, &frame);
                const bool falls_through = !step.terminates[0];
                // The step is reached from the end of the body or from a continue. If neither
                // happens, no round is ever completed.
                const bool goes_round = falls_through || frame.continues;
                if (goes_round) {
                    if (!falls_through) {
                        // The end of the body is unreachable, so the continues alone lead to the
                        // step.
                        flow = *frame.continues;
                    } else if (frame.continues) {
                        flow.merge(*frame.continues);
                    }
                }
                // The step runs even if no path reaches it, and run_marks does the same, so the
                // two stay comparable. It gets no loop frame because it cannot break or continue.
                run_copies(step.parts[1], flow, nullptr);
                // With neither a break nor an exit test the code after the loop is unreachable,
                // and `flow` is left as the last round made it.
                const bool endless = !frame.left_by_break && !step.exit_test;
                if (endless) {
                } else if (!step.exit_test) {
                    if (!frame.breaks) {
                    } else if (goes_round) {
                        // A break may come in a later round, so the state after a full round is
                        // kept in the join beside the breaks.
                        flow.merge(*frame.breaks);
                    } else {
                        flow = *frame.breaks;
                    }
                } else {
                    if (goes_round) {
                        // The exit test may end the loop after some rounds or before the first, so
                        // both states are joined.
                        flow.merge(before);
                    } else {
                        flow = before;
                    }
                    // The breaks come last. The order round, before, breaks has to match the order
                    // of sources in run_marks.
                    if (frame.breaks) flow.merge(*frame.breaks);
                }
                break;
            }
            case Step::Break:
                // Records the state at this point and goes on; `flow` itself is not changed.
                loop_frame->left_by_break = true;
                join_into(loop_frame->breaks, flow);
                break;
            case Step::Continue:
                join_into(loop_frame->continues, flow);
                break;
        }
    }
}

// ---- On marks and deltas ----

struct MarkLoop {
    // Set at loop entry. All deltas of this frame are measured from here, so that they can be
    // joined together at the end of the loop.
    FlowMark mark;
    // The deltas are collected one by one and joined in a single call, where CopyLoop merges each
    // path as it arrives.
    std::vector<FlowDelta> breaks;
    std::vector<FlowDelta> continues;
    bool left_by_break = false;
};

// The run under test, with the same structure as run_copies. open_branch sets a mark; capture
// returns the writes since the mark and leaves the flow alone; reset_to takes them back; rewind
// does both. join works on a flow that stands at the mark: it takes one delta per path, and a null
// source stands for the path without writes. Each mark is closed at the end of its construct.
// `nodes` serves just the sunk_before check in loops.
void run_marks(const Script& script, FlowState& flow, MarkLoop* loop_frame, const std::vector<Node*>& nodes) {
    for (const Step& step : script) {
        switch (step.kind) {
            case Step::Write:
                step.op(flow);
                break;
            case Step::If: {
                const FlowMark mark = flow.open_branch();
                run_marks(step.parts[0], flow, loop_frame, nodes);
                if (!step.has_else) {
                    if (step.terminates[0]) {
                        flow.reset_to(mark);
                    } else {
                        FlowDelta then_delta = flow.rewind(mark);
                        // The null source is the path that skips the then part. It comes second,
                        // as run_copies merges `pre` into the then state.
                        flow.join({&then_delta, nullptr});
                    }
                    flow.close_branch(mark);
                    break;
                }
                // One call saves the then part's writes and puts the flow back to where the else
                // part has to start.
                FlowDelta then_delta = flow.rewind(mark);
                run_marks(step.parts[1], flow, loop_frame, nodes);
                // The flow still holds the else part's writes, which is the wanted result, so no
                // rewind is needed.
                if (step.terminates[0]) {
                } else if (step.terminates[1]) {
                    flow.reset_to(mark);
                    // A join with a single source puts that path's writes back as they were.
                    flow.join({&then_delta});
                } else {
                    FlowDelta else_delta = flow.rewind(mark);
                    // The else part goes first, matching run_copies, where the else state receives
                    // the then state.
                    flow.join({&else_delta, &then_delta});
                }
                flow.close_branch(mark);
                break;
            }
            case Step::Switch: {
                const FlowMark mark = flow.open_branch();
                std::vector<FlowDelta> kept;
                bool all_terminate = true;
                for (size_t i = 0; i < step.parts.size(); ++i) {
                    // For the first arm there is nothing to take back; for later ones this removes
                    // the previous arm's writes.
                    flow.reset_to(mark);
                    run_marks(step.parts[i], flow, loop_frame, nodes);
                    if (!step.terminates[i]) {
                        all_terminate = false;
                        // Captures without rewinding, so that the last arm's writes are still in
                        // the flow if the switch is exhaustive and all its arms leave.
                        kept.push_back(flow.capture(mark));
                    }
                }
                if (!(step.exhaustive && all_terminate)) {
                    flow.reset_to(mark);
                    std::vector<const FlowDelta*> sources;
                    for (const FlowDelta& delta : kept) sources.push_back(&delta);
                    // With no kept arm the list stays empty and the join leaves the flow at the
                    // mark, which is the state before the switch.
                    if (!sources.empty() && !step.exhaustive) sources.push_back(nullptr);
                    flow.join(sources);
                }
                flow.close_branch(mark);
                break;
            }
            case Step::Loop: {
                const FlowState before = flow;  // only to check `sunk_before`
                MarkLoop frame;
                frame.mark = flow.open_branch();
                run_marks(step.parts[0], flow, &frame, nodes);
                std::vector<const FlowDelta*> sources;
                const bool falls_through = !step.terminates[0];
                const bool goes_round = falls_through || !frame.continues.empty();
                // A join is needed only if there are continues. Without them the flow already
                // stands at the end of the body, ready for the step.
                if (goes_round && !frame.continues.empty()) {
                    // Declared out here because `sources` keeps a pointer to it until the join
                    // below.
                    FlowDelta body_end;
                    if (falls_through) {
                        body_end = flow.rewind(frame.mark);
                        sources.push_back(&body_end);
                    } else {
                        flow.reset_to(frame.mark);
                    }
                    // The end of the body comes first, then the continues in the order in which
                    // they were met, as in run_copies.
                    for (const FlowDelta& delta : frame.continues) sources.push_back(&delta);
                    flow.join(sources);
                    // The list is used again for the join at the loop's exit, which has its own
                    // paths.
                    sources.clear();
                }
                run_marks(step.parts[1], flow, nullptr, nodes);
                if (goes_round) {
                    const FlowDelta since = flow.capture(frame.mark);
                    // sunk_before must work out from the delta and the current flow whether a node
                    // was sunk at loop entry. The full copy taken at the start of this case
                    // supplies the expected answer.
                    for (Node* node : nodes) EXPECT_EQ(since.sunk_before(flow, node), before.is_sunk(node));
                }
                const bool endless = !frame.left_by_break && !step.exit_test;
                // Skipped for an endless loop, whose flow stays as the last round left it, as in
                // run_copies.
                if (!endless && (step.exit_test || !frame.breaks.empty())) {
                    FlowDelta round;
                    if (goes_round) {
                        // Measured from loop entry, so this delta covers the body, the joined
                        // continues and the step.
                        round = flow.rewind(frame.mark);
                        sources.push_back(&round);
                    } else {
                        flow.reset_to(frame.mark);
                    }
                    // The path that leaves before the first round. It stands between the round and
                    // the breaks because run_copies merges in that order.
                    if (step.exit_test) sources.push_back(nullptr);
                    for (const FlowDelta& delta : frame.breaks) sources.push_back(&delta);
                    flow.join(sources);
                }
                flow.close_branch(frame.mark);
                break;
            }
            case Step::Break:
                loop_frame->left_by_break = true;
                // Measured from the loop's mark, not from the nearest open one, so it includes
                // writes made before the ifs and switches around the break. Those branches stay
                // open and the flow is not changed.
                loop_frame->breaks.push_back(flow.capture(loop_frame->mark));
                break;
            case Step::Continue:
                loop_frame->continues.push_back(flow.capture(loop_frame->mark));
                break;
        }
    }
}

// Compares the maps by content and the lists by order as well, so a join that finds the right
// entries in another order fails.
void expect_same(const FlowState& expected, const FlowState& actual) {
    EXPECT_EQ(expected.ref_edges, actual.ref_edges);
    EXPECT_EQ(expected.ref_edge_offsets, actual.ref_edge_offsets);
    EXPECT_EQ(expected.copy_edges, actual.copy_edges);
    EXPECT_EQ(expected.invalidate_exempt_terminals, actual.invalidate_exempt_terminals);
    EXPECT_EQ(expected.edge_offsets, actual.edge_offsets);
    EXPECT_EQ(expected.terminal_last_use, actual.terminal_last_use);
    EXPECT_EQ(expected.terminals, actual.terminals);
    EXPECT_EQ(expected.terminal_lifetimes, actual.terminal_lifetimes);
    // Sink edges are compared by target and kind. As the sizes are equal, looking up the entries
    // of one map in the other is enough to prove both the same.
    auto same_sinks = [](const FlowMap<SinkEdge>& a, const FlowMap<SinkEdge>& b) {
        if (a.size() != b.size()) return false;
        for (const auto& [node, edge] : a) {
            const SinkEdge* other = b.get(node);
            if (!other || other->target != edge.target || other->kind != edge.kind) return false;
        }
        return true;
    };
    EXPECT_TRUE(same_sinks(expected.sink_edges, actual.sink_edges));
    EXPECT_TRUE(same_sinks(expected.invalidate_edges, actual.invalidate_edges));
}

class FlowJoin : public ::testing::Test {
protected:
    // The nodes serve as keys for the flow's maps and lists.
    Node* make() { return pool.create(NodeType::VarDecl, nullptr); }

    // Runs the script both ways from the same starting writes.
    void check(const Script& script, const Script& start = {}) {
        // Starting writes are made with no branch open, so the script's branches meet entries that
        // were there before any mark was set.
        FlowState by_copies;
        run_copies(start, by_copies, nullptr);
        run_copies(script, by_copies, nullptr);
        FlowState by_marks;
        run_marks(start, by_marks, nullptr, nodes);
        run_marks(script, by_marks, nullptr, nodes);
        expect_same(by_copies, by_marks);
    }

    // The pool has to stay ahead of the nodes, and the nodes ahead of the vector: members are
    // initialized in the order of declaration, and each of these uses the ones before it.
    NodePool pool;
    Node* a = make();
    Node* b = make();
    Node* c = make();
    Node* d = make();
    Node* e = make();
    std::vector<Node*> nodes{a, b, c, d, e};
    // Supplies two different addresses to stand in as lifetimes. No ZelLifetime is ever
    // constructed here, so the pointers may be stored and compared but not read through.
    alignas(8) char lifetime_storage[2] = {};
    ZelLifetime* l1 = reinterpret_cast<ZelLifetime*>(&lifetime_storage[0]);
    ZelLifetime* l2 = reinterpret_cast<ZelLifetime*>(&lifetime_storage[1]);
};

// This and the following helpers each wrap one FlowState call. They capture their arguments by
// value, so the same step can be run on both flows after the helper has returned.
Step sink(Node* from, Node* to, SinkKind kind = SinkKind::Definite) {
    return write([=](FlowState& f) { f.add_sink_edge(from, to, kind); });
}
Step ref(Node* from, Node* to, int64_t offset) {
    return write([=](FlowState& f) { f.add_ref_edge(from, to, offset); });
}
Step terminal(Node* node) {
    return write([=](FlowState& f) { f.add_terminal(node); });
}
Step use(Node* decl, int64_t offset, Node* at) {
    return write([=](FlowState& f) { f.note_last_use(decl, offset, at); });
}
Step bump(Node* node) {
    return write([=](FlowState& f) { f.bump_edge_offset(node); });
}
// Takes the receiving node first, the other way round from `sink` and `ref`.
Step copy(Node* to, Node* from) {
    return write([=](FlowState& f) { f.copy_ref_edges(to, from, true, 7); });
}

// Each text names the situation and, in places, its outcome, but the outcome is not checked on its
// own: a case holds if both runs end in equal states.
TEST_F(FlowJoin, HandWrittenScriptsMatchCopies) {
    struct Case {
        const char* what;
        Script start;
        Script script;
    };
    const Case cases[] = {
        {"a move in the then part only is maybe", {}, {if_({sink(a, b)}, false)}},
        {"a move in a then part that returns is gone", {}, {if_({sink(a, b)}, true)}},
        {"moves in both parts stay definite with the else target",
         {},
         {if_else({sink(a, b)}, false, {sink(a, c)}, false)}},
        {"only the else part touched the key", {}, {if_else({}, false, {sink(a, c), ref(d, e, 4)}, false)}},
        {"the else part returns: the then part's flow stays",
         {},
         {if_else({sink(a, b), terminal(c)}, false, {sink(d, e)}, true)}},
        {"nested if in if",
         {ref(a, b, 1)},
         {if_else({ref(a, c, 2), if_({sink(d, e), ref(a, b, 3)}, false), terminal(e)}, false,
                  {if_else({terminal(d)}, false, {terminal(c)}, false)}, false)}},
        {"terminals keep the order of first registration",
         {terminal(a)},
         {if_else({terminal(b), terminal(c)}, false, {terminal(d), terminal(b)}, false), terminal(e)}},
        {"a maybe sink stays maybe after a definite move on both paths",
         {sink(a, b, SinkKind::Maybe)},
         {if_else({sink(a, c)}, false, {sink(a, d)}, false)}},
        {"repeated ref edges and their offsets",
         {ref(a, b, 1)},
         {if_else({ref(a, b, 2), ref(a, c, 3)}, false, {ref(a, c, 4), ref(a, c, 5), ref(a, d, 6)}, false)}},
        {"a list created on one path only is taken as it is",
         {},
         {if_else({}, false, {ref(a, b, 1), ref(a, b, 2)}, false), if_({ref(c, d, 1), ref(c, d, 2)}, false)}},
        {"edge offsets take the larger, last uses the later",
         {ref(a, b, 1), ref(a, c, 2), use(d, 10, a)},
         {if_else({bump(a), use(d, 20, b)}, false, {use(d, 20, c)}, false), if_({use(e, 5, a)}, false)}},
        {"copies are the union in order",
         {ref(b, c, 1)},
         {if_else({copy(a, b), copy(a, d)}, false, {copy(a, e), copy(a, b)}, false)}},
        {"invalidations, exemptions and lifetimes",
         {},
         {if_else({write([&](FlowState& f) {
                      // The two parts overlap on purpose: both set the lifetime of c, to different
                      // values, and both exempt c under a, while d is exempted in the else part
                      // alone. The join meets a conflict, a duplicate and a new entry at once.
                      f.add_invalidate_edge(a, b);
                      f.add_invalidate_exempt_terminal(a, c);
                      f.set_terminal_lifetime(c, l1);
                  })},
                  false,
                  {write([&](FlowState& f) {
                      f.add_invalidate_exempt_terminal(a, d);
                      f.add_invalidate_exempt_terminal(a, c);
                      f.set_terminal_lifetime(c, l2);
                      f.set_terminal_lifetime(d, l2);
                  })},
                  false)}},
        {"a switch with arms that return and no else",
         {sink(e, a)},
         {switch_({{sink(a, b)}, {sink(a, c), terminal(d)}, {sink(b, c)}, {terminal(a)}}, {false, true, false, false},
                  false)}},
        {"an exhaustive switch keeps the arms only",
         {},
         {switch_({{sink(a, b), ref(c, d, 1)}, {ref(c, e, 2)}, {sink(a, c)}}, {false, false, false}, true)}},
        {"an exhaustive switch whose arms all return keeps the last arm",
         {},
         {switch_({{sink(a, b)}, {sink(c, d), terminal(e)}}, {true, true}, true)}},
        {"a switch whose arms all return without an else keeps the flow before it",
         {},
         {switch_({{sink(a, b)}, {sink(c, d)}}, {true, true}, false)}},
        {"a loop with break and continue inside ifs",
         {sink(e, a)},
         {loop({ref(a, b, 1), if_({sink(c, d), leave(Step::Continue)}, true), if_({sink(a, b), leave(Step::Break)}, true),
                terminal(c)},
               false, true, {use(a, 30, b)})}},
        {"an endless loop left by its breaks only",
         {},
         {loop({if_({sink(a, b), leave(Step::Break)}, true), sink(c, d), if_({terminal(e), leave(Step::Break)}, true)},
               false, false)}},
        {"a loop whose body ends in a continue",
         {},
         {loop({if_({sink(a, b), leave(Step::Break)}, true), sink(c, d), leave(Step::Continue)}, true, true)}},
        {"an endless loop without a break", {}, {loop({sink(a, b)}, false, false)}},
        {"nested loops and a switch inside",
         {},
         {loop({loop({switch_({{sink(a, b), leave(Step::Break)}, {leave(Step::Continue)}, {ref(a, c, 1)}},
                              {true, true, false}, false)},
                     false, true),
                if_({leave(Step::Break)}, true)},
               false, true)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        check(k.script, k.start);
    }
}

// Random scripts, seeded so that a failure repeats: every construct nested
// in every other, writes on a handful of nodes so that branches collide.
class ScriptMaker {
public:
    ScriptMaker(uint32_t seed, const std::vector<Node*>& nodes, ZelLifetime* l1, ZelLifetime* l2)
        : m_random(seed), m_nodes(nodes), m_l1(l1), m_l2(l2) {}

    // Makes one to six steps. `depth` limits how many constructs may still be nested, and
    // `in_loop` says whether a break or continue has a loop to refer to.
    Script make(int depth, bool in_loop) {
        Script script;
        const int length = 1 + pick(6);
        for (int i = 0; i < length; ++i) script.push_back(make_step(depth, in_loop));
        return script;
    }

private:
    // Gives 0 to n - 1, so n must be above zero.
    int pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }
    Node* node() { return m_nodes[pick(static_cast<int>(m_nodes.size()))]; }
    bool coin() { return pick(2) == 0; }

    Step make_step(int depth, bool in_loop) {
        // Choices 0 to 9 are writes, 10 and 11 an if, 12 a switch, 13 a loop, and 14 and 15 a
        // break or continue. At depth 0 writes alone can be drawn, which ends the recursion.
        const int choice = pick(depth > 0 ? 16 : 10);
        if (choice < 10) return make_write(choice);
        switch (choice) {
            case 10:
            case 11:
                // The flag for leaving is drawn apart from the part's contents, so a part may be
                // marked as leaving without a break in it, or the reverse. Both runners take the
                // flag at its word, so they stay comparable.
                return coin() ? if_(make(depth - 1, in_loop), coin())
                              : if_else(make(depth - 1, in_loop), coin(), make(depth - 1, in_loop), coin());
            case 12: {
                std::vector<Script> arms;
                std::vector<bool> terminates;
                for (int i = 0, n = 1 + pick(4); i < n; ++i) {
                    arms.push_back(make(depth - 1, in_loop));
                    // One arm in three is marked as leaving.
                    terminates.push_back(pick(3) == 0);
                }
                return switch_(std::move(arms), std::move(terminates), coin());
            }
            case 13:
                // The body may break and continue even if the script around it may not. The step
                // is made with depth 0 and outside a loop, so it holds writes only; this is
                // required because the runners give it no loop frame.
                return loop(make(depth - 1, true), pick(4) == 0, pick(3) != 0, make(0, false));
            default:
                // Outside a loop there is no frame to record the path in, so another write takes
                // its place.
                if (!in_loop) return make_write(pick(10));
                return leave(coin() ? Step::Break : Step::Continue);
        }
    }

    Step make_write(int choice) {
        // The two nodes may be the same one, so edges from a node to itself occur as well.
        Node* x = node();
        Node* y = node();
        const int64_t offset = pick(50);
        ZelLifetime* lifetime = coin() ? m_l1 : m_l2;
        switch (choice) {
            case 0:
                return terminal(x);
            case 1:
            // Two of the ten choices are reference edges, so that lists with several entries build
            // up on few nodes.
            case 2:
                return ref(x, y, offset);
            case 3:
                return sink(x, y, pick(4) == 0 ? SinkKind::Maybe : SinkKind::Definite);
            case 4:
                return write([=](FlowState& f) { f.add_invalidate_edge(x, y); });
            case 5:
                return write([=](FlowState& f) { f.add_invalidate_exempt_terminal(x, y); });
            case 6:
                return use(x, offset, y);
            case 7:
                return bump(x);
            case 8:
                return write([=](FlowState& f) { f.copy_ref_edges(x, y, true, offset); });
            default:
                return write([=](FlowState& f) { f.set_terminal_lifetime(x, lifetime); });
        }
    }

    std::mt19937 m_random;
    // A reference, so the vector must outlive the maker; the fixture's own member does.
    const std::vector<Node*>& m_nodes;
    ZelLifetime* m_l1;
    ZelLifetime* m_l2;
};

TEST_F(FlowJoin, RandomScriptsMatchCopies) {
    for (uint32_t seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ScriptMaker maker(seed, nodes, l1, l2);
        // Depth 0 gives plain writes for the start, while the script itself may nest three levels
        // deep.
        const Script start = maker.make(0, false);
        const Script script = maker.make(3, false);
        check(script, start);
        // Stops at the first seed that fails, so the report shows one script and not a flood of
        // them.
        if (HasFailure()) return;
    }
}

TEST_F(FlowJoin, LongTerminalListsStayUniqueAcrossBranches) {
    // Long enough that a new terminal is looked up by index, not by a
    // search of the list; a branch taken back out must take its terminals
    // out of the index too.
    std::vector<Node*> many;
    for (int i = 0; i < 90; ++i) many.push_back(make());
    // Registers the nodes from `from` up to but not including `to`, one write for each.
    auto terminals = [&](int from, int to) {
        Script script;
        for (int i = from; i < to; ++i) script.push_back(terminal(many[i]));
        return script;
    };
    Script then_part = terminals(40, 60);
    // This node is among the starting terminals, so adding it inside the branch must not enter it
    // again.
    then_part.push_back(terminal(many[3]));
    Script else_part = terminals(50, 75);
    // many[45] was registered in the then part, which has been taken back by now. Here it has to
    // count as new, and an index that still knew it would lose it.
    else_part.push_back(terminal(many[45]));
    // The ranges overlap at every stage. The then and else parts share 50 to 59, the `if` that
    // leaves must give back 75 to 84, and the switch arms then register those numbers anew.
    Script script{if_else(then_part, false, else_part, false), if_(terminals(70, 85), true),
                  switch_({terminals(80, 90), terminals(60, 88)}, {false, false}, false)};
    // Registers all ninety once more after the branches, which must add no second entry for a node
    // already listed.
    for (Step& step : terminals(0, 90)) script.push_back(step);
    check(script, terminals(0, 40));

    FlowState flow;
    // `check` shows that the two runs agree; this run also pins the count itself, in case both
    // made the same mistake.
    run_marks(terminals(0, 40), flow, nullptr, nodes);
    run_marks(script, flow, nullptr, nodes);
    // A node entered twice would push the count above ninety, and a lost one would bring it below.
    EXPECT_EQ(flow.terminals.size(), 90u);
}

TEST_F(FlowJoin, ABranchLeavesNoTraceWhenRewound) {
    FlowState flow;
    flow.add_ref_edge(a, b, 1);
    flow.add_sink_edge(c, d, SinkKind::Definite);
    // A full copy from before the branch, to compare with after the rewind.
    const FlowState before = flow;
    const FlowMark mark = flow.open_branch();
    flow.add_ref_edge(a, c, 2);
    flow.add_ref_edge(e, a, 3);
    // c already has a definite sink to d, so this write touches an existing entry, where the next
    // lines and those above add new ones. The rewind has to undo both kinds.
    flow.add_sink_edge(c, e, SinkKind::Maybe);
    flow.add_terminal(a);
    flow.note_last_use(b, 4, a);
    const FlowDelta delta = flow.rewind(mark);
    // The writes have left the flow but live on in the delta, ready for a join.
    EXPECT_FALSE(delta.empty());
    expect_same(before, flow);
    // Sinks at the mark, as the loop check asks for them.
    EXPECT_TRUE(delta.sunk_before(flow, c));
    // a is sunk neither before nor inside the branch.
    EXPECT_FALSE(delta.sunk_before(flow, a));
    flow.close_branch(mark);
    // With no branch open, writes are not logged: a later mark sees only
    // what comes after it.
    flow.add_sink_edge(a, b, SinkKind::Definite);
    const FlowMark later = flow.open_branch();
    EXPECT_TRUE(flow.capture(later).empty());
    flow.close_branch(later);
}

// Logs and delta buffers outlive the branches that filled them and are
// handed to later ones: what a later branch captures, joins and lists as
// written is its own writes only, whichever flow the storage came from.
TEST_F(FlowJoin, ReusedBranchStorageCarriesNothingOver) {
    {
        // At the end of this scope the flow and its delta are destroyed, so their storage can be
        // reused by the time `second` opens a branch.
        FlowState first;
        const FlowMark mark = first.open_branch();
        first.add_ref_edge(a, c, 1);
        first.add_terminal(c);
        first.note_last_use(d, 5, a);
        first.add_sink_edge(e, a, SinkKind::Definite);
        const FlowDelta dropped = first.capture(mark);
        EXPECT_FALSE(dropped.empty());
        first.close_branch(mark);
    }
    FlowState second;
    second.add_ref_edge(b, d, 1);
    // No branch is open yet, so there is no log to have a position in.
    const size_t position = second.log_position();
    EXPECT_EQ(position, FlowState::kNoLogPosition);
    const FlowMark mark = second.open_branch();
    const size_t start = second.log_position();
    second.note_last_use(b, 7, e);
    // Copied while the branch still holds its write; this is the state that the join at the end
    // has to restore.
    FlowState expected = second;
    array<Node*> written;
    ASSERT_TRUE(second.keys_written_since(start, written));
    // The list holds the key that was written, not the node e given as the place of use. The
    // earlier edge from b to d was made before `start` and does not count.
    EXPECT_EQ(written, array<Node*>{b});
    FlowDelta branch = second.rewind(mark);
    // Moving a delta onto one that holds buffers gives those back too.
    FlowDelta moved = second.capture(mark);
    // `moved` was captured after the rewind, so it stands for no writes until the branch's delta
    // replaces it.
    moved = std::move(branch);
    // Joining the single delta onto the rewound flow must give exactly the state copied above.
    second.join({&moved});
    second.close_branch(mark);
    expect_same(expected, second);
}

// A path that leaves the function is dropped like a rewound branch, but
// its copies and return statements stay beside the flow for the summaries,
// also when a branch around it is rewound later.
TEST_F(FlowJoin, ADroppedExitPathKeepsItsCopiesAndReturns) {
    Node* ret = pool.create(NodeType::ReturnStmt, nullptr);
    FlowState flow;
    // The copies are made at three depths: before any branch, in the outer one and in the inner
    // one. Those of the inner one alone are on the exit path.
    flow.copy_ref_edges(a, b, false, -1);
    const FlowMark outer = flow.open_branch();
    flow.copy_ref_edges(c, d, false, -1);
    const FlowState before = flow;
    const FlowMark inner = flow.open_branch();
    flow.copy_ref_edges(c, e, false, -1);
    // The return statement is itself the key here, which records what the function gives back on
    // this path.
    flow.copy_ref_edges(ret, c, false, -1);
    flow.copy_ref_edges(a, c, false, -1);
    flow.add_ref_edge(e, b, 3);
    flow.add_terminal(d);
    flow.add_terminal(ret);
    // Stands where a rewind or reset would: the flow returns to the inner mark, but the copies and
    // returns made since then are set aside. The branch still has to be closed afterwards.
    flow.drop_exit_path(inner);
    flow.close_branch(inner);
    // Passes although something was set aside, because expect_same does not look at the exit
    // lists.
    expect_same(before, flow);
    // d was registered as a terminal on this path too, but only the return statement is kept.
    EXPECT_EQ(flow.exit_returns, array<Node*>{ret});
    // Three keys were written inside the inner branch: c, ret and a. For c the list holds e alone,
    // since d was copied in the outer branch and stays in the ordinary copy edges.
    EXPECT_EQ(flow.exit_copy_edges.size(), 3u);
    EXPECT_EQ(*flow.exit_copy_edges.get(c), array<Node*>{e});
    EXPECT_EQ(*flow.exit_copy_edges.get(ret), array<Node*>{c});
    EXPECT_EQ(*flow.exit_copy_edges.get(a), array<Node*>{c});
    // Taking the enclosing branch back out leaves them where they are.
    flow.reset_to(outer);
    flow.close_branch(outer);
    // The outer branch's copy from d is gone with its reset, while the exit path's entry for c
    // still stands in the check below.
    EXPECT_FALSE(flow.copy_edges.get(c));
    EXPECT_EQ(flow.exit_returns, array<Node*>{ret});
    EXPECT_EQ(*flow.exit_copy_edges.get(c), array<Node*>{e});
}

}  // namespace
