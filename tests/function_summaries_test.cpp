// What a function tells its callers through its prototype (which parameters
// reach `this`, the result and each returned element; which captured
// variables a lambda moves), what its calls do to the caller's flow, and
// the exclusive access a call of a `mut` method takes on its receiver.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checked_document.h"
#include "resolver/ownership/ownership.h"
#include "resolver/resolver.h"

namespace zk {
namespace {

using Indices = std::vector<int32_t>;

Indices to_vector(const array<int32_t>& list) { return Indices(list.begin(), list.end()); }

class FunctionSummaries : public test_support::CheckedDocument {
protected:
    void check(const std::string& text) {
        check_document(text);
        ASSERT_TRUE(module);
        EXPECT_TRUE(module->errors.empty()) << module->errors[0].message;
    }

    // A method of a top-level struct.
    ast::Node* method(const std::string& type, const std::string& name) {
        ast::Node* decl = top(type);
        if (!decl) return nullptr;
        for (ast::Node* member : decl->data.struct_decl->members) {
            if (member->type == ast::NodeType::FnDef && member->name == name) return member;
        }
        ADD_FAILURE() << "no method " << type << "." << name;
        return nullptr;
    }

    static ast::FnProto* proto(ast::Node* fn) { return fn->data.fn_def->fn_proto->data.fn_proto; }
    static ast::Node* param(ast::Node* fn, size_t index) { return proto(fn)->params[index]; }
    static ast::FlowState& flow(ast::Node* fn) { return fn->data.fn_def->flow; }
    // The lambda a function's statement `let name = func ...` holds.
    static ast::Node* lambda_of(ast::Node* fn, size_t statement_index) {
        ast::Node* var = statement(fn, statement_index);
        EXPECT_EQ(var->type, ast::NodeType::VarDecl);
        return var->data.var_decl->expr;
    }
};

// ---- Copy-edge summaries, over flows whose copies are laid by hand --------------

ast::Node* this_of_assignment(ast::Node* assignment) {
    EXPECT_EQ(assignment->type, ast::NodeType::BinOpExpr);
    ast::Node* target = assignment->data.bin_op_expr->op1;
    EXPECT_EQ(target->type, ast::NodeType::DotExpr);
    return target->data.dot_expr->expr;
}

const char* kHolder =
    "struct Holder {\n"
    "    held: int;\n"
    "    mut func set(p: int, q: int) {\n"
    "        let t = p;\n"
    "        this.held = t;\n"
    "    }\n"
    "    func pick(a: int, b: int, c: int) int {\n"
    "        if c > 0 {\n"
    "            return a;\n"
    "        }\n"
    "        return b;\n"
    "    }\n"
    "    func own() int {\n"
    "        return this.held;\n"
    "    }\n"
    "}\n";

TEST_F(FunctionSummaries, ParametersStoredIntoThisAreListed) {
    check(kHolder);
    ast::Node* set = method("Holder", "set");
    ast::Node* local = statement(set, 0);
    ast::Node* self = this_of_assignment(statement(set, 1));
    ASSERT_EQ(self->type, ast::NodeType::Identifier);
    // p reaches `this` through the local; the copies form a cycle, which
    // the walk must leave.
    flow(set).copy_ref_edges(local, param(set, 0), false, -1);
    flow(set).copy_ref_edges(self, local, false, -1);
    flow(set).copy_ref_edges(param(set, 0), local, false, -1);
    Resolver resolver = analyzer.get_resolver();
    resolver.compute_receiver_copy_edge_summary(set);
    EXPECT_EQ(to_vector(proto(set)->this_copy_edge_param_indices), Indices({0}));
    EXPECT_TRUE(proto(set)->return_copy_edge_param_indices.empty());
    EXPECT_TRUE(proto(set)->copy_edge_summary_valid);
}

TEST_F(FunctionSummaries, EveryReturnedParameterIsListedOnceInOrder) {
    check(kHolder);
    ast::Node* pick = method("Holder", "pick");
    ast::Node* return_a = statement(pick, 0)->data.if_expr->then_block->data.block->statements[0];
    ast::Node* return_b = statement(pick, 1);
    ASSERT_EQ(return_a->type, ast::NodeType::ReturnStmt);
    ASSERT_EQ(return_b->type, ast::NodeType::ReturnStmt);
    // Recorded b first: the list is sorted, and a parameter reached from
    // two returns appears once.
    flow(pick).add_terminal(return_b);
    flow(pick).copy_ref_edges(return_b, param(pick, 1), false, -1);
    flow(pick).copy_ref_edges(return_b, param(pick, 0), false, -1);
    flow(pick).add_terminal(return_a);
    flow(pick).copy_ref_edges(return_a, param(pick, 0), false, -1);
    // A terminal that is no return statement says nothing of the result.
    flow(pick).add_terminal(param(pick, 2));

    ast::Node* own = method("Holder", "own");
    ast::Node* return_this = statement(own, 0);
    ast::Node* self = return_this->data.return_stmt->expr->data.dot_expr->expr;
    flow(own).add_terminal(return_this);
    flow(own).copy_ref_edges(return_this, self, false, -1);

    Resolver resolver = analyzer.get_resolver();
    resolver.compute_receiver_copy_edge_summary(pick);
    resolver.compute_receiver_copy_edge_summary(own);
    EXPECT_EQ(to_vector(proto(pick)->return_copy_edge_param_indices), Indices({0, 1}));
    EXPECT_FALSE(proto(pick)->return_copy_edge_from_this);
    EXPECT_TRUE(proto(own)->return_copy_edge_param_indices.empty());
    EXPECT_TRUE(proto(own)->return_copy_edge_from_this);

    // Summaries are rebuilt, never added to: a second computation gives
    // the same lists.
    resolver.compute_receiver_copy_edge_summary(pick);
    EXPECT_EQ(to_vector(proto(pick)->return_copy_edge_param_indices), Indices({0, 1}));
}

TEST_F(FunctionSummaries, ReachableParametersOfALongParameterList) {
    // Past a handful of parameters the positions are looked up by node;
    // the answer must not change.
    std::string params;
    for (int i = 0; i < 40; ++i) params += (i ? ", p" : "p") + std::to_string(i) + ": int";
    check("func wide(" + params + ") {}\n");
    ast::Node* wide = top("wide");
    ast::FlowState flow_state;
    ast::Node* holder = param(wide, 0);
    for (size_t i : {39u, 17u, 3u, 17u}) flow_state.copy_ref_edges(holder, param(wide, i), false, -1);
    array<int32_t> out;
    bool reaches_this = false;
    collect_copy_edge_reachable_params(flow_state, proto(wide)->params, holder, out, &reaches_this);
    EXPECT_EQ(to_vector(out), Indices({0, 3, 17, 39}));
    EXPECT_FALSE(reaches_this);
}

// The same summaries from the copies the checker records itself, and their
// effect on a caller at module end. The parameter returned inside the `if`
// counts as much as the one returned at the end.
TEST_F(FunctionSummaries, SummariesOfRecordedCopies) {
    check("struct View {\n"
          "    r: &int;\n"
          "}\n"
          "struct Keeper {\n"
          "    view: View;\n"
          "    mut func keep(v: View) {\n"
          "        this.view = v;\n"
          "    }\n"
          "}\n"
          "func pick(a: View, b: View, c: bool) View {\n"
          "    if c {\n"
          "        return a;\n"
          "    }\n"
          "    return b;\n"
          "}\n"
          "func pair(n: int, a: View) Tuple<View, int> {\n"
          "    return (a, n);\n"
          "}\n"
          "func store(k: Keeper, x: int) {\n"
          "    let v = View{r: &x};\n"
          "    k.keep(v);\n"
          "}\n");
    EXPECT_EQ(to_vector(proto(method("Keeper", "keep"))->this_copy_edge_param_indices), Indices({0}));
    EXPECT_EQ(to_vector(proto(top("pick"))->return_copy_edge_param_indices), Indices({0, 1}));
    const ast::FnProto* pair = proto(top("pair"));
    ASSERT_EQ(pair->return_projection_copy_summaries.size(), 1u);
    EXPECT_EQ(pair->return_projection_copy_summaries[0].index, 0);
    EXPECT_EQ(to_vector(pair->return_projection_copy_summaries[0].param_indices), Indices({1}));

    // The receiver holds what the argument borrows.
    ast::Node* store = top("store");
    array<ast::Node*> leaves;
    flow(store).collect_borrow_leaves(param(store, 0), leaves);
    EXPECT_NE(std::find(leaves.begin(), leaves.end(), param(store, 1)), leaves.end());
}

// A return (or a store into `this`) inside a branch that cannot fall
// through is dropped from the flow at the branch's join; it still belongs in
// the summary, whatever construct the branch is part of.
TEST_F(FunctionSummaries, ReturnsOnPathsThatLeaveEarlyAreListed) {
    check("struct View {\n"
          "    r: &int;\n"
          "}\n"
          "enum Side { Left, Right }\n"
          "func lookup() int {\n"
          "    return 1;\n"
          "}\n"
          "func in_else(a: View, b: View, c: bool) View {\n"
          "    if c {\n"
          "        let n = 1;\n"
          "    } else {\n"
          "        return a;\n"
          "    }\n"
          "    return b;\n"
          "}\n"
          "func nested(a: View, b: View, c: bool, d: bool) View {\n"
          "    if c {\n"
          "        let t = a;\n"
          "        if d {\n"
          "            return t;\n"
          "        }\n"
          "        return t;\n"
          "    }\n"
          "    return b;\n"
          "}\n"
          "func in_loop(a: View, b: View, c: bool) View {\n"
          "    while c {\n"
          "        return a;\n"
          "    }\n"
          "    return b;\n"
          "}\n"
          "func in_arms(a: View, b: View, s: Side) View {\n"
          "    switch s {\n"
          "        Left => {\n"
          "            return a;\n"
          "        },\n"
          "        Right => {\n"
          "            return b;\n"
          "        },\n"
          "    }\n"
          "}\n"
          "func in_some_arm(a: View, b: View, n: int) View {\n"
          "    switch n {\n"
          "        1 => {\n"
          "            return a;\n"
          "        },\n"
          "    }\n"
          "    return b;\n"
          "}\n"
          "func in_catch(a: View, b: View) View {\n"
          "    let v = try lookup() catch {\n"
          "        return a;\n"
          "    };\n"
          "    return b;\n"
          "}\n"
          "struct Keeper {\n"
          "    view: View;\n"
          "    mut func keep_if(c: bool, v: View) {\n"
          "        if c {\n"
          "            this.view = v;\n"
          "            return;\n"
          "        }\n"
          "    }\n"
          "}\n");
    const std::pair<const char*, Indices> returned[] = {
        {"in_else", {0, 1}}, {"nested", {0, 1}}, {"in_loop", {0, 1}},
        {"in_arms", {0, 1}}, {"in_some_arm", {0, 1}}, {"in_catch", {0, 1}},
    };
    for (const auto& [name, indices] : returned) {
        EXPECT_EQ(to_vector(proto(top(name))->return_copy_edge_param_indices), indices) << name;
    }
    EXPECT_EQ(to_vector(proto(method("Keeper", "keep_if"))->this_copy_edge_param_indices), Indices({1}));
}

// A lambda that needs exclusive access to a captured variable hands that
// need to a lambda calling it, with the innermost call as its source, also
// when the caller is declared after it rather than around it.
TEST_F(FunctionSummaries, ExclusiveAccessPassesOutwardThroughLambdas) {
    check("struct Bag {\n"
          "    n: int;\n"
          "    mut func clear() {\n"
          "        this.n = 0;\n"
          "    }\n"
          "}\n"
          "func run() {\n"
          "    var b = Bag{n: 1};\n"
          "    let inner = func() {\n"
          "        b.clear();\n"
          "    };\n"
          "    let outer = func() {\n"
          "        let before = b.n;\n"
          "        inner();\n"
          "    };\n"
          "    outer();\n"
          "}\n");
    ast::Node* run = top("run");
    ast::Node* b = statement(run, 0);
    ast::Node* inner = lambda_of(run, 1);
    ast::Node* outer = lambda_of(run, 2);
    ast::Node* clear_call = inner->data.fn_def->call_sites[0];
    for (ast::Node* lambda : {inner, outer}) {
        const ast::FnProto* summary = proto(lambda);
        ASSERT_EQ(summary->requires_exclusive_capture_roots.size(), 1u);
        EXPECT_EQ(summary->requires_exclusive_capture_roots[0], b);
        EXPECT_EQ(summary->requires_exclusive_capture_sources[0], clear_call);
    }
    const ast::SinkEdge* invalidation = flow(run).invalidate_edges.get(b);
    ASSERT_TRUE(invalidation);
    EXPECT_EQ(invalidation->target, statement(run, 3));
}

// ---- Lambdas that move what they capture ---------------------------------------------

TEST_F(FunctionSummaries, ALambdaMovingACaptureLeavesItsSinkAtEachCall) {
    check("struct Buffer { size: int; }\n"
          "func on_one_path(a: Buffer, c: bool) {\n"
          "    let g = func() {\n"
          "        if c {\n"
          "            let t = move a;\n"
          "        }\n"
          "    };\n"
          "    g();\n"
          "}\n"
          "func on_every_path(a: Buffer) {\n"
          "    let g = func() {\n"
          "        let t = move a;\n"
          "    };\n"
          "    g();\n"
          "}\n"
          "func captured_by_value(a: Buffer) {\n"
          "    let g = func[a]() {\n"
          "        let t = move a;\n"
          "    };\n"
          "    g();\n"
          "}\n");
    struct Case {
        const char* fn;
        bool moved;
        ast::SinkKind kind;
    };
    const Case cases[] = {
        {"on_one_path", true, ast::SinkKind::Maybe},
        {"on_every_path", true, ast::SinkKind::Definite},
        // The lambda moves its own copy; the caller's variable stays.
        {"captured_by_value", false, ast::SinkKind::Definite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fn);
        ast::Node* fn = top(c.fn);
        ast::Node* a = param(fn, 0);
        ast::Node* lambda = lambda_of(fn, 0);
        ASSERT_EQ(lambda->type, ast::NodeType::FnDef);
        const ast::FnProto* summary = proto(lambda);
        ast::Node* call = statement(fn, 1);
        ASSERT_EQ(call->type, ast::NodeType::FnCallExpr);
        const ast::SinkEdge* sink = flow(fn).sink_edges.get(a);
        if (!c.moved) {
            EXPECT_TRUE(summary->moved_capture_roots.empty());
            EXPECT_EQ(sink, nullptr);
            continue;
        }
        ASSERT_EQ(summary->moved_capture_roots.size(), 1u);
        EXPECT_EQ(summary->moved_capture_roots[0], a);
        EXPECT_EQ(summary->moved_capture_kinds[0], c.kind);
        ASSERT_TRUE(summary->moved_capture_sources[0]);
        // The declaration that received the moved value replaced the `move`
        // expression as the place it was sunk at.
        EXPECT_EQ(summary->moved_capture_sources[0]->type, ast::NodeType::VarDecl);
        EXPECT_EQ(summary->moved_capture_sources[0]->name, "t");
        ASSERT_TRUE(sink);
        EXPECT_EQ(sink->target, call);
        EXPECT_EQ(sink->kind, c.kind);
    }
}

// ---- Functions that call each other ------------------------------------------------

TEST_F(FunctionSummaries, MutuallyRecursiveFunctionsEachGetASummary) {
    check("struct Ring {\n"
          "    n: int;\n"
          "    mut func ping(k: int) {\n"
          "        if k > 0 {\n"
          "            this.pong(k - 1);\n"
          "        }\n"
          "    }\n"
          "    mut func pong(k: int) {\n"
          "        if k > 0 {\n"
          "            this.ping(k - 1);\n"
          "        }\n"
          "    }\n"
          "}\n"
          "func even(n: int) bool {\n"
          "    if n == 0 {\n"
          "        return true;\n"
          "    }\n"
          "    return odd(n - 1);\n"
          "}\n"
          "func odd(n: int) bool {\n"
          "    if n == 0 {\n"
          "        return false;\n"
          "    }\n"
          "    return even(n - 1);\n"
          "}\n");
    const std::vector<ast::Node*> functions = {method("Ring", "ping"), method("Ring", "pong"), top("even"),
                                               top("odd")};
    // What the module end does for each function: its call sites caught up,
    // its summary rebuilt. Each is done once, whatever its callees are.
    Resolver resolver = analyzer.get_resolver();
    for (ast::Node* fn : functions) resolver.finalize_lifetime_flow(fn);
    for (ast::Node* fn : functions) {
        SCOPED_TRACE(fn->name);
        EXPECT_TRUE(proto(fn)->copy_edge_summary_valid);
        ASSERT_EQ(fn->data.fn_def->call_sites.size(), 1u);
        EXPECT_EQ(fn->data.fn_def->applied_receiver_copy_effect_call_count, 1u);
        // Nothing is left to catch up: a second round changes nothing.
        EXPECT_FALSE(resolver.apply_receiver_copy_edge_effects(fn));
        EXPECT_EQ(fn->data.fn_def->applied_receiver_copy_effect_call_count, 1u);
    }
}

// ---- Exclusive access ------------------------------------------------------------------

const char* kBag =
    "struct Bag {\n"
    "    n: int;\n"
    "    mut func clear() {\n"
    "        this.n = 0;\n"
    "    }\n"
    "    func size() int {\n"
    "        return this.n;\n"
    "    }\n"
    "}\n"
    "func run(b: Bag) {\n"
    "    b.size();\n"
    "    b.clear();\n"
    "}\n";

TEST_F(FunctionSummaries, AMutMethodCallInvalidatesBorrowsOfItsReceiver) {
    check(kBag);
    ast::Node* run = top("run");
    Resolver resolver = analyzer.get_resolver();
    for (ast::Node* call : run->data.fn_def->call_sites) resolver.apply_call_exclusive_access_effects(run, call);
    ast::Node* b = param(run, 0);
    const ast::SinkEdge* invalidation = flow(run).invalidate_edges.get(b);
    ASSERT_TRUE(invalidation);
    // The `mut` call, not the one that only reads.
    EXPECT_EQ(invalidation->target, statement(run, 1));
    EXPECT_EQ(invalidation->kind, ast::SinkKind::Definite);
}

TEST_F(FunctionSummaries, ManagedModulesTakeNoExclusiveAccess) {
    io::Buffer src = io::Buffer::from_string(kBag);
    module = analyzer.process_source(package, &src, "/virtual/app/doc.z");
    ASSERT_TRUE(module);
    ASSERT_EQ(module->kind, ast::ModuleKind::ZM);
    EXPECT_TRUE(module->errors.empty()) << module->errors[0].message;
    EXPECT_TRUE(flow(top("run")).invalidate_edges.empty());
}

TEST_F(FunctionSummaries, ACallNeedingExclusiveAccessToWhatItBorrowsIsRejected) {
    check(kBag);
    ast::Node* run = top("run");
    ast::Node* size_call = statement(run, 0);
    ast::Node* size = method("Bag", "size");
    // As if `size` needed exclusive access to `b` (a lambda's summary would
    // say so): the receiver passes a borrow of the same storage.
    proto(size)->requires_exclusive_capture_roots.add(param(run, 0));
    proto(size)->requires_exclusive_capture_sources.add(method("Bag", "clear"));

    std::vector<Error> errors;
    ErrorHandler& slot = analyzer.get_context()->resolve_ctx.error_handler;
    slot = [&errors](Error error) { errors.push_back(std::move(error)); };
    Resolver resolver = analyzer.get_resolver();
    resolver.apply_call_exclusive_access_effects(run, size_call);
    slot = nullptr;

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message,
              "cannot call this function: it requires exclusive access to 'b (parameter)', but the same call also "
              "passes a borrow from it");
    ASSERT_EQ(errors[0].notes.size(), 3u);
    EXPECT_EQ(errors[0].notes[0].message, "this call also requires exclusive access to the same array here");
    EXPECT_EQ(errors[0].notes[1].message, "function 'clear' is declared mut here");
    EXPECT_EQ(errors[0].notes[2].message, "this borrow from the same array is also passed here");
    // The borrow note points at the receiver, on the call's line.
    EXPECT_EQ(errors[0].notes[2].pos.line, size_call->token->pos.line);
}

TEST_F(FunctionSummaries, TheSourceOfAnExclusiveAccessIsNamed) {
    check("struct Bag {\n"
          "    n: int;\n"
          "    mut func clear() {\n"
          "        this.n = 0;\n"
          "    }\n"
          "}\n"
          "func reset(b: &mut Bag) {\n"
          "    b.clear();\n"
          "}\n"
          "func make() func() int {\n"
          "    return func() int {\n"
          "        return 1;\n"
          "    };\n"
          "}\n"
          "func run(b: &mut Bag) {\n"
          "    b.clear();\n"
          "    reset(b);\n"
          "    let g = func() {\n"
          "        b.clear();\n"
          "    };\n"
          "    g();\n"
          "    make()();\n"
          "}\n");
    ast::Node* run = top("run");
    const array<ast::Node*>& calls = run->data.fn_def->call_sites;
    ASSERT_GE(calls.size(), 5u);
    struct Case {
        ast::Node* node;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, "this mut call"},
        {calls[0], "call to mut method 'clear' requires exclusive access"},
        {calls[1], "call to mut function 'reset' requires exclusive access"},
        {calls[2], "call to lambda 'g' requires exclusive access because it captures a borrowed value"},
        // The callee names no declaration.
        {statement(run, 4), "this mut call requires exclusive access"},
        {method("Bag", "clear"), "function 'clear' is declared mut here"},
        {param(run, 0), "exclusive access originates from b (parameter)"},
        {lambda_of(run, 2), "exclusive access originates from function"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(describe_exclusive_access_source(cases[i].node), cases[i].text) << i;
    }
}

}  // namespace
}  // namespace zk
