// What a checked body leaves in its function's flow: which storage each
// variable borrows (ref edges), whose borrows it holds copies of (copy
// edges), and the projection nodes that track tuple elements and struct
// fields one by one. Also the borrowing test of types, which must end on
// types that contain themselves, and the leaf walk, which must end on
// borrows that form a cycle.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "checked_document.h"
#include "context/compilation_context.h"
#include "resolver/ownership/ownership.h"
#include "resolver/resolver.h"
#include "sema/lifetime.h"

namespace zk {
namespace {

class BorrowSources : public test_support::CheckedDocument {
protected:
    void check(const std::string& text) {
        check_document(text);
        ASSERT_TRUE(module->errors.empty()) << module->errors[0].message;
    }

    // A declaration among the top-level statements of a function's body.
    ast::Node* local(const std::string& fn, const std::string& name) {
        for (ast::Node* stmt : top(fn)->data.fn_def->body->data.block->statements) {
            if (stmt->type == ast::NodeType::VarDecl && stmt->name == name) return stmt;
        }
        ADD_FAILURE() << "no local " << name << " in " << fn;
        return nullptr;
    }

    ast::Node* param(const std::string& fn, size_t index) {
        return top(fn)->data.fn_def->fn_proto->data.fn_proto->params[index];
    }

    const ast::FlowState& flow(const std::string& fn) { return top(fn)->data.fn_def->flow; }

    // The distinct targets of a node's ref edges, in recording order.
    static array<ast::Node*> borrows(const ast::FlowState& flow, ast::Node* node) {
        array<ast::Node*> out;
        if (const array<ast::Node*>* refs = flow.ref_edges.get(node)) {
            for (ast::Node* target : *refs) {
                if (std::find(out.begin(), out.end(), target) == out.end()) out.add(target);
            }
        }
        return out;
    }

    static array<ast::Node*> copies(const ast::FlowState& flow, ast::Node* node) {
        const array<ast::Node*>* list = flow.copy_edges.get(node);
        return list ? *list : array<ast::Node*>{};
    }

    ZelType* declared_type(const std::string& name) { return Resolver::to_value_type(top(name)->resolved_type); }
};

TEST_F(BorrowSources, LocalsBorrowWhatTheirInitialisersBorrow) {
    check("func f(p: &int) {\n"
          "    let x = 1;\n"
          "    let r = &x;\n"
          "    let y = r;\n"
          "    let q = p;\n"
          "    let n = x;\n"
          "    let m = *y;\n"
          "}\n");
    const ast::FlowState& fl = flow("f");
    ast::Node* x = local("f", "x");
    ast::Node* r = local("f", "r");
    ast::Node* y = local("f", "y");
    // The address of x: r borrows x itself.
    EXPECT_EQ(borrows(fl, r), array<ast::Node*>{x});
    EXPECT_TRUE(copies(fl, r).empty());
    // A copy of a reference holds the copy and borrows what it borrows.
    EXPECT_EQ(copies(fl, y), array<ast::Node*>{r});
    EXPECT_EQ(borrows(fl, y), array<ast::Node*>{x});
    // A reference parameter borrows nothing the body can see: the copy
    // borrows the parameter itself.
    EXPECT_EQ(borrows(fl, local("f", "q")), array<ast::Node*>{param("f", 0)});
    // A value whose type holds no borrow is a copy of the value alone, also
    // when it is read through a reference.
    for (const char* plain : {"n", "m"}) {
        EXPECT_TRUE(copies(fl, local("f", plain)).empty()) << plain;
        EXPECT_TRUE(borrows(fl, local("f", plain)).empty()) << plain;
    }
}

TEST_F(BorrowSources, ATupleElementCarriesOnlyItsOwnBorrows) {
    check("func t() {\n"
          "    let a = 1;\n"
          "    let b = 2;\n"
          "    let p = (&a, &b);\n"
          "    let first = p.0;\n"
          "    let again = p.0;\n"
          "    let second = p.1;\n"
          "}\n");
    const ast::FlowState& fl = flow("t");
    ast::Node* a = local("t", "a");
    ast::Node* b = local("t", "b");
    // The whole tuple borrows both.
    array<ast::Node*> whole = borrows(fl, local("t", "p"));
    EXPECT_NE(std::find(whole.begin(), whole.end(), a), whole.end());
    EXPECT_NE(std::find(whole.begin(), whole.end(), b), whole.end());

    struct Case {
        const char* name;
        ast::Node* borrowed;
        const char* projection;
    };
    const Case cases[] = {
        {"first", a, "__tuple_proj_0"},
        {"again", a, "__tuple_proj_0"},
        {"second", b, "__tuple_proj_1"},
    };
    for (const Case& c : cases) {
        ast::Node* var = local("t", c.name);
        EXPECT_EQ(borrows(fl, var), array<ast::Node*>{c.borrowed}) << c.name;
        array<ast::Node*> from = copies(fl, var);
        ASSERT_EQ(from.size(), 1u) << c.name;
        EXPECT_EQ(from[0]->name, c.projection) << c.name;
        EXPECT_EQ(from[0]->decl_order, -1) << c.name;
    }
    // One projection node per element, whichever access reads it.
    EXPECT_EQ(copies(fl, local("t", "first"))[0], copies(fl, local("t", "again"))[0]);
}

TEST_F(BorrowSources, AFieldOfAFieldIsTrackedInsideTheOuterFieldsProjection) {
    check("struct Inner { c: &int; }\n"
          "struct Outer { b: Inner; }\n"
          "func h(x: &int) {\n"
          "    let a = Outer{b: Inner{c: x}};\n"
          "    let r = a.b.c;\n"
          "}\n");
    const ast::FlowState& fl = flow("h");
    ast::Node* r = local("h", "r");
    EXPECT_EQ(borrows(fl, r), array<ast::Node*>{param("h", 0)});

    // `a.b` reads b's projection of a; `a.b.c` reads c inside it.
    ast::Node* outer_access = r->data.var_decl->expr;
    ASSERT_EQ(outer_access->type, ast::NodeType::DotExpr);
    ast::Node* inner_access = outer_access->data.dot_expr->expr;
    array<ast::Node*> b_part = copies(fl, inner_access);
    ASSERT_EQ(b_part.size(), 1u);
    EXPECT_EQ(b_part[0]->name, "__field_proj_b");
    array<ast::Node*> c_part = copies(fl, r);
    ASSERT_EQ(c_part.size(), 1u);
    EXPECT_EQ(c_part[0]->name, "__field_proj_c");
    EXPECT_EQ(borrows(fl, c_part[0]), array<ast::Node*>{param("h", 0)});
}

TEST_F(BorrowSources, StructFieldsKeepTheirBorrowsApart) {
    check("struct Pair { left: &int; right: &int; }\n"
          "func s() {\n"
          "    let a = 1;\n"
          "    let b = 2;\n"
          "    let pair = Pair{left: &a, right: &b};\n"
          "    let l = pair.left;\n"
          "    let copy = pair;\n"
          "    let r = copy.right;\n"
          "}\n");
    const ast::FlowState& fl = flow("s");
    EXPECT_EQ(borrows(fl, local("s", "l")), array<ast::Node*>{local("s", "a")});
    // A copy of the struct gets projections of its own, seeded from the
    // original's.
    EXPECT_EQ(borrows(fl, local("s", "r")), array<ast::Node*>{local("s", "b")});
}

TEST_F(BorrowSources, ReturnsAndAssignmentsBecomeTerminalsWhenTheyBorrow) {
    check("func pick(p: &int) &int {\n"
          "    var r: &int = p;\n"
          "    var v = 1;\n"
          "    v = 2;\n"
          "    return r;\n"
          "}\n");
    const ast::FlowState& fl = flow("pick");
    ast::Node* r = local("pick", "r");
    ast::Node* ret = top("pick")->data.fn_def->body->data.block->statements.last();
    ASSERT_EQ(ret->type, ast::NodeType::ReturnStmt);
    // A returned reference borrows the variable it names.
    EXPECT_EQ(borrows(fl, ret), array<ast::Node*>{r});
    EXPECT_NE(std::find(fl.terminals.begin(), fl.terminals.end(), ret), fl.terminals.end());
    // An assignment of a plain value borrows nothing and is no terminal (a
    // variable that holds a copy of another would be one: every local with
    // edges is checked at the end).
    ast::Node* v = local("pick", "v");
    EXPECT_EQ(std::find(fl.terminals.begin(), fl.terminals.end(), v), fl.terminals.end());
}

TEST_F(BorrowSources, AReassignedVariableBorrowsOnlyWhatItWasLastGiven) {
    check("func f() {\n"
          "    let a = 1;\n"
          "    let b = 2;\n"
          "    var r = &a;\n"
          "    r = &b;\n"
          "}\n");
    const ast::FlowState& fl = flow("f");
    ast::Node* r = local("f", "r");
    array<ast::Node*> live;
    append_leaf_borrow_roots(fl, r, live, false);
    EXPECT_EQ(live, array<ast::Node*>{local("f", "b")});
    EXPECT_NE(std::find(fl.terminals.begin(), fl.terminals.end(), r), fl.terminals.end());
}

TEST_F(BorrowSources, LambdasBorrowWhatTheyCaptureByReference) {
    check("func f() {\n"
          "    var n = 1;\n"
          "    let add = func() { n += 1; };\n"
          "}\n");
    const ast::FlowState& fl = flow("f");
    ast::Node* lambda = local("f", "add")->data.var_decl->expr;
    ASSERT_EQ(lambda->type, ast::NodeType::FnDef);
    ASSERT_FALSE(lambda->data.fn_def->captures.empty());
    EXPECT_EQ(borrows(fl, lambda), array<ast::Node*>{local("f", "n")});
    // The variable holding the lambda holds its borrows.
    EXPECT_EQ(borrows(fl, local("f", "add")), array<ast::Node*>{local("f", "n")});
}

TEST_F(BorrowSources, OnlyArgumentsThatBorrowBecomeStaticTerminals) {
    check("struct Holder { r: &int; }\n"
          "func keep(v: &int) {}\n"
          "func f(n: &int) {\n"
          "    let x = 1;\n"
          "    let h = Holder{r: &x};\n"
          "    keep(h.r);\n"
          "    keep(n);\n"
          "}\n");
    // The parameter is declared to need a value that lives for ever.
    ZelLifetime* forever = analyzer.get_context()->resolve_ctx.static_lifetime;
    ASSERT_TRUE(forever);
    ast::FnProto* keep = top("keep")->data.fn_def->fn_proto->data.fn_proto;
    keep->resolved_param_lifetimes.clear();
    keep->resolved_param_lifetimes.add(forever);

    ast::Node* f = top("f");
    const array<ast::Node*>& body = f->data.fn_def->body->data.block->statements;
    Resolver resolver = analyzer.get_resolver();
    for (size_t i : {size_t{2}, size_t{3}}) {
        ast::Node* call = body[i];
        ASSERT_EQ(call->type, ast::NodeType::FnCallExpr);
        resolver.add_call_borrow_edges(f, call->data.fn_call_expr, call, call);
    }
    const ast::FlowState& fl = f->data.fn_def->flow;
    ast::Node* field_arg = body[2]->data.fn_call_expr->args[0];
    ast::Node* plain_arg = body[3]->data.fn_call_expr->args[0];
    EXPECT_NE(std::find(fl.terminals.begin(), fl.terminals.end(), field_arg), fl.terminals.end());
    ASSERT_TRUE(fl.terminal_lifetimes.get(field_arg));
    EXPECT_EQ(*fl.terminal_lifetimes.get(field_arg), forever);
    // `n` carries no borrow of its own: nothing to check.
    EXPECT_EQ(std::find(fl.terminals.begin(), fl.terminals.end(), plain_arg), fl.terminals.end());
}

TEST_F(BorrowSources, AResultThatLivesAsLongAsTheReceiverBorrowsItFromTheCallOn) {
    check("struct Counter {\n"
          "    value: int;\n"
          "    func get() &int { return &this.value; }\n"
          "}\n"
          "func use_it() {\n"
          "    let c = Counter{value: 1};\n"
          "    let r = c.get();\n"
          "}\n");
    ast::Node* get = nullptr;
    for (ast::Node* member : top("Counter")->data.struct_decl->members) {
        if (member->type == ast::NodeType::FnDef && member->name == "get") get = member;
    }
    ASSERT_TRUE(get);
    // The method says its result lives as long as its receiver.
    get->data.fn_def->fn_proto->data.fn_proto->resolved_return_lifetime =
        analyzer.get_context()->create_lifetime("this", LifetimeKind::This, nullptr, nullptr);

    ast::Node* fn = top("use_it");
    ast::Node* call = local("use_it", "r")->data.var_decl->expr;
    ASSERT_EQ(call->type, ast::NodeType::FnCallExpr);
    ast::Node result(ast::NodeType::VarDecl);
    Resolver resolver = analyzer.get_resolver();
    resolver.add_call_borrow_edges(fn, call->data.fn_call_expr, call, &result);

    const ast::FlowState& fl = fn->data.fn_def->flow;
    EXPECT_EQ(borrows(fl, &result), array<ast::Node*>{local("use_it", "c")});
    // The borrow is in force from just after the call's token.
    const array<int64_t>* offsets = fl.ref_edge_offsets.get(&result);
    ASSERT_TRUE(offsets);
    ASSERT_EQ(offsets->size(), 1u);
    EXPECT_EQ((*offsets)[0], call->token->pos.offset + 1);
}

TEST_F(BorrowSources, TheBorrowingTestEndsOnTypesThatContainThemselves) {
    check("struct Node { kids: Array<Node>; }\n"
          "struct Tree { kids: Array<Tree>; label: &int; }\n"
          "struct Even { odd: Array<Odd>; }\n"
          "struct Odd { even: Array<Even>; n: int; }\n"
          "struct Ping { pong: Array<Pong>; }\n"
          "struct Pong { ping: Array<Ping>; r: &int; }\n"
          "struct Generic<T> { value: T; }\n");
    Resolver resolver = analyzer.get_resolver();
    struct Case {
        const char* name;
        bool borrowing;
    };
    // Ping is asked first: Pong's array of Ping is decided while Ping is
    // still open and must not be remembered as not borrowing.
    const Case cases[] = {{"Node", false}, {"Tree", true}, {"Even", false}, {"Odd", false},
                          {"Ping", true},  {"Pong", true}, {"Generic", false}};
    for (const Case& c : cases) {
        ZelType* type = declared_type(c.name);
        ASSERT_TRUE(type) << c.name;
        EXPECT_EQ(resolver.is_borrowing_type(type), c.borrowing) << c.name;
        // Asked again, the remembered answer is the same.
        EXPECT_EQ(resolver.is_borrowing_type(type), c.borrowing) << c.name;
    }
    ZelTypeStruct* pong = resolver.resolve_struct_type(declared_type("Pong"));
    ASSERT_TRUE(pong);
    ZelStructMember* ping_list = pong->find_member("ping");
    ASSERT_TRUE(ping_list);
    EXPECT_TRUE(resolver.is_borrowing_type(ping_list->resolved_type));

    // A type parameter may carry anything.
    ZelTypeStruct* generic = resolver.resolve_struct_type(declared_type("Generic"));
    ASSERT_TRUE(generic);
    EXPECT_TRUE(type_may_propagate_borrow_deps(resolver, generic->find_member("value")->resolved_type));
    EXPECT_FALSE(type_may_propagate_borrow_deps(resolver, nullptr));
}

TEST(BorrowLeaves, TheLeafWalkEndsOnBorrowsThatFormACycle) {
    ast::Node a(ast::NodeType::VarDecl);
    ast::Node b(ast::NodeType::VarDecl);
    ast::Node c(ast::NodeType::VarDecl);
    ast::Node x(ast::NodeType::VarDecl);
    ast::FlowState flow;
    flow.add_ref_edge(&a, &b, -1);
    flow.add_ref_edge(&b, &c, -1);
    flow.add_ref_edge(&c, &a, -1);
    flow.add_ref_edge(&c, &x, -1);

    array<ast::Node*> out;
    append_leaf_borrow_roots(flow, &a, out, true);
    EXPECT_EQ(out, array<ast::Node*>{&x});
    // Leaves already listed are not listed again.
    append_leaf_borrow_roots(flow, &b, out, true);
    EXPECT_EQ(out, array<ast::Node*>{&x});
    // A node without borrows stands for itself only when asked to.
    append_leaf_borrow_roots(flow, &x, out, false);
    EXPECT_EQ(out, array<ast::Node*>{&x});
    ast::Node y(ast::NodeType::VarDecl);
    append_leaf_borrow_roots(flow, &y, out, true);
    EXPECT_EQ(out, (array<ast::Node*>{&x, &y}));

    // Edges overwritten by a reassignment are not followed.
    flow.bump_edge_offset(&c);
    array<ast::Node*> live;
    append_leaf_borrow_roots(flow, &a, live, true);
    EXPECT_EQ(live, array<ast::Node*>{&c});
}

}  // namespace
}  // namespace zk
