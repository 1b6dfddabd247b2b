// Moves, temporary owners and destruction, read from a checked document:
// which types need destroying, which values get a "__tmp" owner, and the
// order in which the functions of a declaration are found.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checked_document.h"
#include "resolver/resolver.h"

namespace zk {
namespace {

using test_support::CheckedDocument;

class Moves : public CheckedDocument {
protected:
    // The parameter of function `fn` named `name`.
    ast::Node* param(ast::Node* fn, const std::string& name) {
        for (ast::Node* p : fn->data.fn_def->fn_proto->data.fn_proto->params) {
            if (p->name == name) return p;
        }
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }
};

TEST_F(Moves, TypeNeedsDestruction) {
    check_document(R"(
struct Plain { x: int; y: float; }
struct Owning { name: string; }
struct Closing { id: int; func delete() {} }
struct Nested { inner: Owning; }
struct Tree { kids: Array<Tree>; }
struct Ring { s: ?Sink; t: string; }
struct Sink { r: ?Ring; }
struct Left { right: ?Right; }
struct Right { left: ?Left; n: int; }
enum Flag { On, Off }
enum Shape { Circle(radius: float), Named(label: string) }
interface Shown { func show() string; }

func probe(ring: Ring, sink: Sink, left: Left, right: Right, num: int, text: string, maybe_text: ?string,
           maybe_num: ?int, texts: [4]string, nums: [4]int, pair: Tuple<int, string>, flat: Tuple<int, bool>,
           ref_text: &string, ptr_text: *string, moved_text: &move string, plain: Plain, owning: Owning,
           closing: Closing, nested: Nested, tree: Tree, list: Array<int>, flag: Flag, shape: Shape,
           shown: &Shown, any: any) {}
)");
    ast::Node* fn = top("probe");
    Resolver resolver = analyzer.get_resolver();
    struct Case {
        const char* param;
        bool needs;
    };
    // In order: a self-containing struct is asked before the struct it
    // reaches through, so a "no" assumed while it was in progress must not
    // be kept for the other one.
    const std::vector<Case> cases = {
        {"ring", true},       {"sink", true},        {"left", false},     {"right", false},
        {"num", false},       {"text", true},        {"maybe_text", true}, {"maybe_num", false},
        {"texts", true},      {"nums", false},       {"pair", true},      {"flat", false},
        {"ref_text", false},  {"ptr_text", false},   {"moved_text", true}, {"plain", false},
        {"owning", true},     {"closing", true},     {"nested", true},    {"tree", true},
        {"list", true},       {"flag", false},       {"shape", true},     {"shown", false},
        {"any", true},
    };
    for (const Case& c : cases) {
        ast::Node* p = param(fn, c.param);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(resolver.type_needs_destruction(Resolver::node_get_type(p)), c.needs) << c.param;
    }
    // Asked again, the kept answers agree.
    EXPECT_TRUE(resolver.type_needs_destruction(Resolver::node_get_type(param(fn, "sink"))));
    EXPECT_FALSE(resolver.type_needs_destruction(Resolver::node_get_type(param(fn, "left"))));
    EXPECT_FALSE(resolver.type_needs_destruction(nullptr));
}

TEST_F(Moves, EscapedManagedValuesAreNotDestroyed) {
    check_document("func f(text: string) {}\n");
    Resolver resolver = analyzer.get_resolver();
    ast::Node* text = param(top("f"), "text");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(resolver.should_destroy(text, nullptr));
    text->analysis.escaped = true;
    EXPECT_TRUE(resolver.should_destroy(text, nullptr)) << "systems mode destroys escaped values";
    const ast::ModuleKind kind = text->module->kind;
    text->module->kind = ast::ModuleKind::ZM;
    EXPECT_FALSE(resolver.should_destroy(text, nullptr));
    text->module->kind = kind;
}

TEST_F(Moves, TemporaryOwners) {
    check_document(R"(
struct Buffer { text: string; }
func make() Buffer { return Buffer{ text: "x" }; }
func count() int { return 1; }
func take(b: Buffer) {}
func look(b: &Buffer) {}
func take_int(n: int) {}

func f(named: Buffer) {
    take(make());
    look(&named);
    take(move named);
    take_int(count());
    take(Buffer{ text: "y" });
}
)");
    ast::Node* fn = top("f");
    ASSERT_NE(fn, nullptr);
    ast::Block* body = fn->data.fn_def->body->data.block;
    auto arg = [&](size_t stmt) { return statement(fn, stmt)->data.fn_call_expr->args[0]; };

    // A call result and a construction that need destroying get an owner,
    // moved into the call that takes them by value.
    for (size_t stmt : {size_t{0}, size_t{4}}) {
        ast::Node* value = arg(stmt);
        ast::Node* owner = value->resolved_outlet;
        ASSERT_NE(owner, nullptr) << "statement " << stmt;
        EXPECT_EQ(owner->name, "__tmp");
        EXPECT_GE(owner->decl_order, 0);
        EXPECT_EQ(owner->data.var_decl->stmt_owner_index, static_cast<int32_t>(stmt));
        EXPECT_TRUE(value->analysis.moved);
        EXPECT_EQ(fn->data.fn_def->sink_target(owner), statement(fn, stmt));
        EXPECT_NE(std::find(body->stmt_temp_vars.begin(), body->stmt_temp_vars.end(), owner),
                  body->stmt_temp_vars.end());
        EXPECT_NE(std::find(body->cleanup_vars.begin(), body->cleanup_vars.end(), owner), body->cleanup_vars.end());
    }
    EXPECT_EQ(body->stmt_temp_vars.size(), 2u);
    EXPECT_TRUE(fn->data.fn_def->has_cleanup);
    // Names, references, moves and values that need no destroying get none.
    for (size_t stmt : {size_t{1}, size_t{2}, size_t{3}}) {
        EXPECT_EQ(arg(stmt)->resolved_outlet, nullptr) << "statement " << stmt;
    }
    // The moved parameter is sunk at the call; the body destroys it no more
    // than it destroys any owning parameter: it is listed for cleanup.
    ast::Node* named = param(fn, "named");
    EXPECT_EQ(fn->data.fn_def->sink_target(named), statement(fn, 2));
    EXPECT_NE(std::find(body->cleanup_vars.begin(), body->cleanup_vars.end(), named), body->cleanup_vars.end());

    // Asked directly, a name or a literal gets no owner even when forced
    // only to be addressable.
    Resolver resolver = analyzer.get_resolver();
    ResolveScope scope = ResolveScope{}.set_parent_fn_node(fn).set_block(body);
    ast::Node* name = statement(fn, 1)->data.fn_call_expr->args[0]->data.unary_op_expr->op1;
    EXPECT_EQ(resolver.ensure_temp_owner(name, Resolver::node_get_type(name), scope, false), nullptr);
    ast::Node* literal = arg(4)->data.construct_expr->field_inits[0]->data.field_init_expr->value;
    EXPECT_EQ(resolver.ensure_temp_owner(literal, Resolver::node_get_type(literal), scope, true), nullptr);
    EXPECT_EQ(body->stmt_temp_vars.size(), 2u);
}

TEST_F(Moves, ReturnedValuesMove) {
    check_document(R"(
func text() string {
    let s = "x";
    return s;
}
func number() int {
    let n = 1;
    return n;
}
)");
    auto returned = [&](const char* fn) { return statement(top(fn), 1)->data.return_stmt->expr; };
    EXPECT_TRUE(returned("text")->analysis.moved);
    EXPECT_FALSE(returned("number")->analysis.moved);
}

TEST_F(Moves, DeleteSinksTheOperandAndWhatItPointsTo) {
    check_document(R"(
func f(n: int) {
    var m = n;
    var other = n;
    let p: *int = &mut m;
    unsafe {
        delete p;
    }
}
)");
    ast::Node* fn = top("f");
    ASSERT_NE(fn, nullptr);
    ast::Node* block = statement(fn, 3);
    ASSERT_EQ(block->type, ast::NodeType::Block);
    ast::Node* p = statement(fn, 2);
    ast::Node* deletion = block->data.block->statements[0];
    ASSERT_EQ(deletion->type, ast::NodeType::PrefixExpr);
    const ast::FnDef* def = fn->data.fn_def;
    EXPECT_EQ(def->sink_target(p), deletion);
    // What it points to goes with it; nothing else does.
    EXPECT_EQ(def->sink_target(statement(fn, 0)), deletion);
    EXPECT_EQ(def->sink_target(statement(fn, 1)), nullptr);
}

TEST_F(Moves, FunctionsOfADeclarationInPreOrder) {
    check_document(R"(
struct Holder {
    count: int;

    func first() int {
        let outer = func() int {
            let inner = func() int { return 1; };
            return inner();
        };
        return outer();
    }

    func second() int {
        let again = func() int { return 2; };
        return again();
    }
}
)");
    ast::Node* holder = top("Holder");
    ASSERT_NE(holder, nullptr);
    array<ast::Node*> found;
    collect_fn_nodes_from_decl(holder, found);
    std::vector<std::string> seen;
    for (ast::Node* fn : found) {
        ASSERT_EQ(fn->type, ast::NodeType::FnDef);
        seen.push_back(fn->data.fn_def->fn_kind == ast::FnKind::Lambda
                           ? "lambda@" + std::to_string(fn->token->pos.line_number())
                           : fn->name);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "lambda@6", "lambda@7", "second", "lambda@14"}));
}

}  // namespace
}  // namespace zk
