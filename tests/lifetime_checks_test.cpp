// The lifetime and terminal-flow checks on flows built by hand: which
// borrowed storage lives long enough for the terminal holding the borrow,
// and which borrows are used after their storage was moved, deleted or
// made unusable by an exclusive-access call. Also the lifetime order and the
// first lifetime of a type these checks read.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ast/flow.h"
#include "ast/module.h"
#include "checked_document.h"
#include "resolver/ownership/ownership.h"
#include "resolver_fixture.h"
#include "sema/lifetime.h"

namespace zk {
namespace {

class LifetimeChecks : public ::testing::Test, public testing::ResolverFixture {
protected:
    LifetimeChecks() {
        mod = module("app", "doc");
        rctx.error_handler = [this](Error error) { errors.push_back(std::move(error)); };
        function = node(ast::NodeType::FnDef, "f", 0);
    }

    // A node whose token sits at `offset` (line `offset`, so that a
    // diagnostic's position tells which node it is at).
    ast::Node* node(ast::NodeType kind, const std::string& name, int64_t offset) {
        ast::Node* n = decl(kind, name, mod);
        n->token = ctx.create_token();
        n->token->type = TokenType::IDEN;
        n->token->str = name.empty() ? "x" : name;
        n->token->pos = Pos{offset, 0, offset};
        return n;
    }
    ast::Node* local(const std::string& name, int32_t order, int64_t offset) {
        ast::Node* n = node(ast::NodeType::VarDecl, name, offset);
        n->decl_order = order;
        return n;
    }
    ast::Node* param(const std::string& name, ZelLifetime* lifetime, int64_t offset) {
        ast::Node* n = node(ast::NodeType::ParamDecl, name, offset);
        n->data.param_decl->borrow_lifetime = lifetime;
        return n;
    }
    ast::Node* return_stmt(int64_t offset) { return node(ast::NodeType::ReturnStmt, "", offset); }
    // A use of a declaration, recorded as its last use.
    ast::Node* use(ast::Node* decl, int64_t offset) {
        ast::Node* n = node(ast::NodeType::Identifier, decl->name, offset);
        flow().note_last_use(decl, offset, n);
        return n;
    }
    ast::Node* move_at(ast::Node* source, int64_t offset) {
        ast::Node* n = node(ast::NodeType::UnaryOpExpr, "", offset);
        flow().add_sink_edge(source, n, ast::SinkKind::Definite);
        return n;
    }
    ast::Node* delete_at(ast::Node* source, int64_t offset) {
        ast::Node* n = node(ast::NodeType::PrefixExpr, "", offset);
        Token* keyword = ctx.create_token();
        keyword->type = TokenType::KW_DELETE;
        n->data.prefix_expr->prefix = keyword;
        flow().add_sink_edge(source, n, ast::SinkKind::Definite);
        return n;
    }
    ZelLifetime* lifetime(const std::string& name, LifetimeKind kind = LifetimeKind::Param) {
        return ctx.create_lifetime(name, kind, nullptr, nullptr);
    }
    ZelType* ref_to(ZelLifetime* lt, TypeKind kind = TypeKind::Reference) {
        ZelType* type = ctx.create_type(kind);
        if (kind == TypeKind::Span) {
            if (lt) type->data.span->lifetimes.add(lt);
        } else if (lt) {
            type->data.pointer->lifetimes.add(lt);
        }
        return type;
    }
    // The function returns a reference of lifetime `lt`.
    void returns(ZelLifetime* lt) {
        ZelType* fn = ctx.create_type(TypeKind::Fn);
        fn->data.fn->return_type = ref_to(lt);
        function->resolved_type = fn;
    }

    ast::FlowState& flow() { return function->data.fn_def->flow; }
    void check() { resolver.check_lifetime_constraints(function, flow()); }

    // "message @line" of each diagnostic, then " | note @line" per note.
    std::vector<std::string> reported() const {
        std::vector<std::string> out;
        for (const Error& error : errors) {
            std::string text = error.message + " @" + std::to_string(error.pos.offset);
            for (const Note& note : error.notes) text += " | " + note.message + " @" + std::to_string(note.pos.offset);
            out.push_back(text);
        }
        return out;
    }

    ast::Module* mod = nullptr;
    ast::Node* function = nullptr;
    std::vector<Error> errors;
};

using Lines = std::vector<std::string>;

// ---- Does the borrowed storage live long enough -----------------------------

TEST_F(LifetimeChecks, LocalsBorrowStorageDeclaredBeforeThem) {
    ast::Node* early = local("early", 0, 10);
    ast::Node* holder = local("holder", 1, 20);
    ast::Node* late = local("late", 2, 30);
    flow().add_ref_edge(holder, early, -1);
    flow().add_ref_edge(holder, late, -1);
    // Never registered: a local that holds a borrow is a terminal of its own.
    check();
    EXPECT_EQ(reported(), Lines{"'late' does not live long enough @30 | referenced here @20"});
}

TEST_F(LifetimeChecks, ReturnedBorrowsOfLocalsAndParameters) {
    ZelLifetime* ret = lifetime("r");
    ZelLifetime* longer = lifetime("long");
    longer->outlives.add(ret);
    ZelLifetime* unrelated = lifetime("other");
    returns(ret);
    struct Case {
        const char* name;
        bool is_param;
        ZelLifetime* lifetime;
        bool fails;
    };
    const Case cases[] = {
        {"local", false, nullptr, true},        // a return outlives every local
        {"same", true, ret, false},             // the return's own lifetime
        {"outliving", true, longer, false},     // one bound to outlive it
        {"unrelated", true, unrelated, true},   // nothing says it lives long enough
        {"unsummarised", true, nullptr, true},  // no lifetime, no summary saying it flows out
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int64_t offset = 100 * static_cast<int64_t>(i + 1);
        ast::Node* leaf = c.is_param ? param(c.name, c.lifetime, offset) : local(c.name, 0, offset);
        ast::Node* ret_stmt = return_stmt(offset + 50);
        flow().add_terminal(ret_stmt);
        flow().add_ref_edge(ret_stmt, leaf, -1);
    }
    check();
    EXPECT_EQ(reported(), (Lines{"'local' does not live long enough @100 | referenced here @150",
                                 "'unrelated' does not live long enough @400 | referenced here @450",
                                 "'unsummarised' does not live long enough @500 | referenced here @550"}));
}

TEST_F(LifetimeChecks, ReturnedParameterWithoutLifetimeNeedsTheSummary) {
    ast::Node* proto_node = node(ast::NodeType::FnProto, "", 0);
    function->data.fn_def->fn_proto = proto_node;
    ast::FnProto* proto = proto_node->data.fn_proto;
    ast::Node* kept = param("kept", nullptr, 10);
    ast::Node* other = param("other", nullptr, 20);
    proto->params.add(kept);
    proto->params.add(other);
    proto->return_copy_edge_param_indices.add(0);
    proto->copy_edge_summary_valid = true;
    for (ast::Node* leaf : {kept, other}) {
        ast::Node* ret_stmt = return_stmt(leaf->token->pos.offset + 5);
        flow().add_terminal(ret_stmt);
        flow().add_ref_edge(ret_stmt, leaf, -1);
    }
    // A local borrowing a parameter without lifetime is fine either way.
    ast::Node* holder = local("holder", 0, 30);
    flow().add_ref_edge(holder, other, -1);
    check();
    EXPECT_EQ(reported(), Lines{"'other' does not live long enough @20 | referenced here @25"});
}

TEST_F(LifetimeChecks, StaticTerminalsAcceptOnlyStaticParameters) {
    ZelLifetime* forever = lifetime("static", LifetimeKind::Static);
    // A capturing lambda passed where a static lifetime is required.
    ast::Node* arg = node(ast::NodeType::FnDef, "", 90);
    flow().add_terminal(arg);
    flow().set_terminal_lifetime(arg, forever);
    flow().add_ref_edge(arg, param("eternal", forever, 10), -1);
    flow().add_ref_edge(arg, param("scoped", lifetime("a"), 20), -1);
    flow().add_ref_edge(arg, local("captured", 0, 30), -1);
    check();
    EXPECT_EQ(reported(), (Lines{"'captured' does not live long enough @30 | referenced here @90",
                                 "'scoped' does not live long enough @20 | referenced here @90"}));
}

TEST_F(LifetimeChecks, MovedLeafIsLeftToTheUseCheck) {
    ast::Node* ret_stmt = return_stmt(50);
    ast::Node* x = local("x", 0, 10);
    flow().add_terminal(ret_stmt);
    flow().add_ref_edge(ret_stmt, x, -1);
    move_at(x, 40);
    check();
    EXPECT_EQ(reported(), Lines{"'x' used after move @50 | moved here @40 | referenced here @50"});
}

TEST_F(LifetimeChecks, ManagedModulesKeepTheStorageAliveInstead) {
    mod->kind = ast::ModuleKind::ZM;
    ast::Node* x = local("x", 0, 10);
    ast::Node* ret_stmt = return_stmt(50);
    flow().add_terminal(ret_stmt);
    flow().add_ref_edge(ret_stmt, x, -1);
    // Sinks are not checked in managed mode either.
    ast::Node* r = local("r", 1, 20);
    flow().add_ref_edge(r, x, -1);
    move_at(x, 30);
    use(r, 40);
    ast::Node* y = local("y", 2, 60);
    ast::Node* early = local("early", 1, 55);
    flow().add_ref_edge(early, y, -1);
    check();
    EXPECT_TRUE(errors.empty()) << reported()[0];
    EXPECT_TRUE(y->analysis.escaped);
    EXPECT_FALSE(x->analysis.escaped);  // moved away: not this check's storage
    EXPECT_FALSE(r->analysis.escaped);
}

TEST_F(LifetimeChecks, BorrowGraphsWithCyclesEnd) {
    ast::Node* a = local("a", 1, 10);
    ast::Node* b = local("b", 2, 20);
    ast::Node* c = local("c", 3, 30);
    ast::Node* leaf = local("leaf", 4, 40);
    flow().add_ref_edge(a, b, -1);
    flow().add_ref_edge(b, c, -1);
    flow().add_ref_edge(c, a, -1);
    flow().copy_ref_edges(leaf, a, false, -1);
    ast::Node* loop = local("loop", 5, 50);
    flow().copy_ref_edges(loop, loop, true, -1);  // ignored
    check();
    EXPECT_TRUE(errors.empty()) << reported()[0];
}

// Each check reports what it finds; the module it is collected on keeps it
// once.
TEST_F(LifetimeChecks, AFaultFoundAgainIsKeptOnce) {
    rctx.error_handler = [this](Error error) { mod->add_error(std::move(error)); };
    ast::Node* ret_stmt = return_stmt(50);
    flow().add_terminal(ret_stmt);
    flow().add_ref_edge(ret_stmt, local("x", 0, 10), -1);
    check();
    check();
    ASSERT_EQ(mod->errors.size(), 1u);
    EXPECT_EQ(mod->errors[0].message, "'x' does not live long enough");
    EXPECT_EQ(mod->errors[0].notes.size(), 1u);
}

// ---- Borrows used after their storage went away -----------------------------

TEST_F(LifetimeChecks, UseOfABorrowAfterItsSourceMoved) {
    struct Case {
        const char* name;
        int64_t sink_at;  // where the source is moved or deleted
        bool deleted;
        bool used;        // the borrow is used at 60
        const char* expected;
    };
    const Case cases[] = {
        {"moved", 40, false, true, "'s' used after move @60 | moved here @40 | referenced here @60"},
        {"deleted", 40, true, true, "'s' used after delete @60 | deleted here @40 | referenced here @60"},
        {"after last use", 70, false, true, nullptr},
        {"never used", 40, false, false, nullptr},
    };
    for (const Case& c : cases) {
        errors.clear();
        function = node(ast::NodeType::FnDef, "f", 0);
        ast::Node* s = local("s", 0, 10);
        ast::Node* r = local("r", 1, 20);
        flow().add_ref_edge(r, s, 20);
        if (c.deleted) {
            delete_at(s, c.sink_at);
        } else {
            move_at(s, c.sink_at);
        }
        if (c.used) use(r, 60);
        check();
        EXPECT_EQ(reported(), c.expected ? Lines{c.expected} : Lines{}) << c.name;
    }
}

TEST_F(LifetimeChecks, OnlyLiveBorrowsAreCheckedForUse) {
    ast::Node* s = local("s", 0, 10);
    ast::Node* t = local("t", 1, 15);
    ast::Node* r = local("r", 2, 20);
    flow().add_ref_edge(r, s, 20);
    flow().bump_edge_offset(r);  // `r` was given another borrow since
    flow().add_ref_edge(r, t, 30);
    move_at(s, 40);
    use(r, 60);
    check();
    EXPECT_TRUE(errors.empty()) << reported()[0];
}

TEST_F(LifetimeChecks, UseOfABorrowAfterAnExclusiveAccessCall) {
    struct Case {
        const char* name;
        int64_t created;  // the borrow's creation offset (-1: the terminal's)
        int64_t call_at;
        bool exempt;
        bool expected;
    };
    const Case cases[] = {
        {"between creation and use", 20, 40, false, true},
        {"at the terminal's own position", -1, 40, false, true},
        {"through the holder itself", 20, 40, true, false},
        {"before the borrow", 30, 25, false, false},
        {"after the last use", 20, 70, false, false},
    };
    for (const Case& c : cases) {
        errors.clear();
        function = node(ast::NodeType::FnDef, "f", 0);
        ast::Node* v = local("v", 0, 10);
        ast::Node* w = local("w", 1, 12);
        ast::Node* r = local("r", 2, 20);
        flow().add_ref_edge(r, v, c.created);
        flow().add_ref_edge(r, w, c.created);
        ast::Node* call = node(ast::NodeType::FnCallExpr, "push", c.call_at);
        flow().add_invalidate_edge(v, call);
        flow().add_invalidate_edge(w, call);
        if (c.exempt) {
            flow().add_invalidate_exempt_terminal(v, r);
            flow().add_invalidate_exempt_terminal(w, r);
        }
        use(r, 60);
        check();
        // One report per terminal, naming the first invalidated root.
        const std::string text = "borrow used after exclusive access call on 'v (variable)' @60 | invalidated here: " +
                                 describe_exclusive_access_source(call) + " @" + std::to_string(c.call_at) +
                                 " | borrow referenced here @60";
        EXPECT_EQ(reported(), c.expected ? Lines{text} : Lines{}) << c.name;
    }
}

// ---- Lifetime order and the first lifetime of a type ------------------------

TEST_F(LifetimeChecks, OutlivesFollowsBoundsAndEndsOnCycles) {
    ZelLifetime* a = lifetime("a");
    ZelLifetime* b = lifetime("b");
    ZelLifetime* c = lifetime("c");
    ZelLifetime* d = lifetime("d");
    a->outlives.add(b);
    b->outlives.add(c);
    c->outlives.add(a);  // a cycle of bounds
    struct Case {
        ZelLifetime* from;
        ZelLifetime* to;
        bool outlives;
    };
    const Case cases[] = {
        {a, a, true}, {a, b, true}, {a, c, true}, {c, b, true},
        {a, d, false}, {d, a, false}, {nullptr, a, false}, {a, nullptr, false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(lifetime_outlives(test.from, test.to), test.outlives)
            << (test.from ? test.from->name : "null") << " " << (test.to ? test.to->name : "null");
    }
}

TEST_F(LifetimeChecks, FirstReferenceLifetimeOfATypeLooksThroughOptionals) {
    ZelLifetime* a = lifetime("a");
    auto optional_of = [&](ZelType* elem) {
        ZelType* type = ctx.create_type(TypeKind::Optional);
        type->data.pointer->elem = elem;
        return type;
    };
    struct Case {
        const char* text;
        ZelType* type;
        ZelLifetime* first;
        bool needs_one;
    };
    const Case cases[] = {
        {"&'a T", ref_to(a), a, false},
        {"&T", ref_to(nullptr), nullptr, true},
        {"&mut T", ref_to(nullptr, TypeKind::MutRef), nullptr, true},
        {"&'a [T]", ref_to(a, TypeKind::Span), a, false},
        {"?&'a T", optional_of(ref_to(a)), a, false},
        {"?&T", optional_of(ref_to(nullptr)), nullptr, true},
        {"&move T", ref_to(a, TypeKind::MoveRef), nullptr, false},
        {"*T", ref_to(a, TypeKind::Pointer), nullptr, false},
        {"null", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_first_ref_lifetime(c.type), c.first) << c.text;
        EXPECT_EQ(resolver.type_needs_first_ref_lifetime(c.type), c.needs_one) << c.text;
    }
}

// ---- Faults found again at the enclosing block ends ------------------------------

class FlowFaultsFoundAgain : public test_support::CheckedDocument {};

// Every block end around a dangling borrow and the function's own check find
// it again: the module keeps it once, with the note of each place that
// references it, and a later fault is not crowded out by the copies.
TEST_F(FlowFaultsFoundAgain, AreKeptOnceWithEveryReference) {
    std::string text = "func deep(c: bool) &int {\n    let x = 1;\n";
    constexpr int kLevels = 100;
    for (int i = 0; i < kLevels; ++i) text += "{\n";
    text += "if c { return &x; }\nreturn &x;\n";
    for (int i = 0; i < kLevels; ++i) text += "}\n";
    text += "}\nfunc later() int { return missing; }\n";
    check_document(text);
    ASSERT_EQ(module->errors.size(), 2u);
    const Error& dangling = module->errors[0];
    EXPECT_EQ(dangling.message, "'x' does not live long enough");
    EXPECT_EQ(dangling.pos.offset, static_cast<int64_t>(text.find("x = 1")));
    ASSERT_EQ(dangling.notes.size(), 2u);
    EXPECT_EQ(dangling.notes[0].pos.offset, static_cast<int64_t>(text.find("return &x; }")));
    EXPECT_EQ(dangling.notes[1].pos.offset, static_cast<int64_t>(text.find("return &x;\n}")));
    EXPECT_EQ(module->errors[1].message, "undeclared identifier 'missing'");
}

}  // namespace
}  // namespace zk
