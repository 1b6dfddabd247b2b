#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "param_names.h"
#include "parser_harness.h"
#include "sema/scope.h"

namespace zk::test {
namespace {

using ast::Node;
using ast::NodeType;
using zk::test::Errors;
using zk::test::TreeCase;
using zk::test::RecoveryCase;
using zk::test::expect_recovery;
using zk::test::ErrorCase;

// One statement parsed inside a function body; no errors expected.
class StatementTreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(StatementTreeTest, Parses) {
    ParseHarness h(GetParam().source);
    EXPECT_EQ(sexpr(h.parse_stmt()), GetParam().tree);
    EXPECT_TRUE(h.errors().empty()) << testing::PrintToString(h.errors());
    EXPECT_TRUE(h.at_end()) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, StatementTreeTest,
    testing::Values(
        TreeCase{"{ a; b }", "(block a :ret b)"},
        TreeCase{"{ a; b; }", "(block a b)"},
        TreeCase{"{ if c { 1 } else { 2 } }", "(block :ret (if c (block :ret 1) :else (block :ret 2)))"},
        TreeCase{"{ if c { 1 } else { 2 } f(); }",
                 "(block (if c (block :ret 1) :else (block :ret 2)) (call f))"},
        TreeCase{"{ switch x { 1 => a, else => b } }", "(block :ret (switch x (case 1 (block :arrow :nobraces :ret a)) "
                                                   "(else (block :arrow :nobraces :ret b))))"},
        TreeCase{"{ switch x { 1 => { f(); } } }", "(block (switch x (case 1 (block :arrow (call f)))))"},
        TreeCase{"unsafe { f(); }", "(block :unsafe (call f))"},
        TreeCase{";", "(empty)"},
        TreeCase{"{ ; }", "(block (empty))"}),
    zk::test::SourceName());

INSTANTIATE_TEST_SUITE_P(
    Statements, StatementTreeTest,
    testing::Values(
        TreeCase{"var x: int;", "(var x :type int)"},
        TreeCase{"let y = 1;", "(let y :init 1)"},
        TreeCase{"var z: int = 2;", "(var z :type int :init 2)"},
        TreeCase{"return;", "(return)"},
        TreeCase{"return a + 1;", "(return (+ a 1))"},
        TreeCase{"break;", "(break)"},
        TreeCase{"continue;", "(continue)"},
        TreeCase{"throw e;", "(throw e)"},
        TreeCase{"x = 1;", "(= x 1)"},
        TreeCase{"while c { f(); }", "(while c (block (call f)))"},
        TreeCase{"while { }", "(while (block))"},
        TreeCase{"@[unroll] for { }", "(for (block))"}),
    zk::test::SourceName());

INSTANTIATE_TEST_SUITE_P(
    Loops, StatementTreeTest,
    testing::Values(
        TreeCase{"for { }", "(for (block))"},
        TreeCase{"for var i = 0; i < n; i++ { }",
                 "(for :ternary :init (var i :init 0) :cond (< i n) :post (post++ i) (block))"},
        TreeCase{"for i = 0; i < n; i += 1 { }",
                 "(for :ternary :init (= i 0) :cond (< i n) :post (+= i 1) (block))"},
        TreeCase{"for var i = 0; ; { }", "(for :ternary :init (var i :init 0) (block))"},
        TreeCase{"for x in items { }", "(for :in :bind (bind x) :expr items (block))"},
        TreeCase{"for x, i in items { }", "(for :in :bind (bind x) :index (bind i) :expr items (block))"},
        TreeCase{"for &x in items { }", "(for :in :& :bind (bind x) :expr items (block))"},
        TreeCase{"for &mut x in items { }", "(for :in :&mut :bind (bind x) :expr items (block))"},
        TreeCase{"for i in 0..n { }", "(for :in :bind (bind i) :expr (.. 0 n) (block))"},
        TreeCase{"for _ in 0..3 { }", "(for :in :bind (bind _) :expr (.. 0 3) (block))"}),
    zk::test::SourceName());

INSTANTIATE_TEST_SUITE_P(
    Destructuring, StatementTreeTest,
    testing::Values(
        TreeCase{"let {x, y} = p;", "({} let x y :init p)"},
        TreeCase{"let {x: px, &mut y} = p;", "({} let x:px &mut y :init p)"},
        TreeCase{"var {&a} = p;", "({} var &a :init p)"},
        TreeCase{"let {pos: {x, y}} = e;", "({} let pos:({} let x y) :init e)"},
        TreeCase{"let {a: [x, y]} = s;", "({} let a:([] let x y) :init s)"},
        TreeCase{"let [a, b, ...rest] = arr;", "([] let a b ...rest :init arr)"},
        TreeCase{"var (a, b) = pair;", "(() var a b :init pair)"},
        TreeCase{"let (first, ...others) = t;", "(() let first ...others :init t)"},
        TreeCase{"let (&a, &mut b) = t;", "(() let &a &mut b :init t)"}),
    zk::test::SourceName());

TEST(ParserStatementsTest, BlockRecordsParentIndexAndTokens) {
    ParseHarness h("{ a; { b; } c }");
    Node* block = h.parse_stmt();
    ASSERT_EQ(block->type, NodeType::Block);
    auto* data = block->data.block;
    ASSERT_EQ(data->statements.size(), 2u);
    EXPECT_EQ(block->start_token->str, "");
    EXPECT_EQ(block->start_token->type, TokenType::LBRACE);
    EXPECT_EQ(block->end_token->type, TokenType::RBRACE);
    EXPECT_TRUE(data->has_braces);
    EXPECT_NE(data->scope, nullptr);
    EXPECT_EQ(data->scope->owner, block);
    for (size_t i = 0; i < data->statements.size(); ++i) {
        Node* s = data->statements[i];
        EXPECT_EQ(s->parent, block);
        EXPECT_EQ(s->index, static_cast<int32_t>(i));
    }
    // `a;`: from `a` to the `;`.
    EXPECT_EQ(data->statements[0]->start_token->str, "a");
    EXPECT_EQ(data->statements[0]->end_token->type, TokenType::SEMICOLON);
    Node* inner = data->statements[1];
    EXPECT_EQ(inner->start_token->type, TokenType::LBRACE);
    EXPECT_EQ(inner->end_token->type, TokenType::RBRACE);
    Node* ret = data->return_expr;
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(ret->parent, block);
    EXPECT_EQ(ret->start_token->str, "c");
    EXPECT_EQ(ret->end_token->str, "c");
    // The block's scope was popped.
    EXPECT_EQ(h.scopes().get_scope()->owner, h.enclosing_fn());
}

TEST(ParserStatementsTest, ArrowBlocks) {
    {
        ParseHarness h("=> x + 1");
        Node* block = h.run([](Parser& p) { return p.parse_block(nullptr, p.next()); });
        EXPECT_EQ(sexpr(block), "(block :arrow :nobraces :ret (+ x 1))");
        EXPECT_TRUE(block->data.block->statements.empty());
        EXPECT_EQ(block->end_token, nullptr);
        EXPECT_EQ(block->data.block->return_expr->start_token->type, TokenType::ARROW);
        EXPECT_EQ(block->data.block->return_expr->end_token->to_string(), "1");
    }
    {
        ParseHarness h("=> { f(); }");
        Node* block = h.run([](Parser& p) { return p.parse_block(nullptr, p.next()); });
        EXPECT_EQ(sexpr(block), "(block :arrow (call f))");
        EXPECT_EQ(block->token->type, TokenType::ARROW);
        EXPECT_TRUE(h.errors().empty());
    }
}

TEST(ParserStatementsTest, AttributesKeptOnlyOffDeclarationsAndExpressions) {
    {
        ParseHarness h("@[unroll] for { }");
        Node* stmt = h.parse_stmt();
        EXPECT_EQ(stmt->attributes.size(), 1u);
    }
    {
        ParseHarness h("@[unused] let x = 1;");
        Node* stmt = h.parse_stmt();
        EXPECT_EQ(stmt->type, NodeType::VarDecl);
        EXPECT_TRUE(stmt->attributes.empty());
    }
}

TEST(ParserStatementsTest, VarDeclFields) {
    ParseHarness h("let x: int = 1;");
    Node* var = h.parse_stmt();
    ASSERT_EQ(var->type, NodeType::VarDecl);
    auto* v = var->data.var_decl;
    EXPECT_EQ(v->identifier->str, "x");
    EXPECT_EQ(var->token, v->identifier);
    EXPECT_EQ(v->kind, ast::VarKind::Immutable);
    EXPECT_EQ(v->initialized_at, var);
    EXPECT_NE(v->decl_spec, nullptr);
    EXPECT_EQ(var->parent_fn, h.enclosing_fn());
    EXPECT_EQ(h.scopes().find_symbol("x"), var);
}

TEST(ParserStatementsTest, FieldsAndEmbeds) {
    struct Case {
        const char* source;
        const char* tree;
        bool is_field;
        bool is_embed;
    };
    const Case cases[] = {
        {"x: int;", "(field x :type int)", true, false},
        {"x: int = 3;", "(field x :type int :init 3)", true, false},
        {"...Base;", "(embed __embed :type Base)", false, true},
        {"...base: Base;", "(field base :embed :type Base)", true, true},
    };
    for (const Case& c : cases) {
        ParseHarness h(c.source);
        Node* field = h.run([](Parser& p) { return p.parse_var_decl(true, nullptr); }, false);
        EXPECT_EQ(sexpr(field), c.tree) << c.source;
        EXPECT_EQ(field->data.var_decl->is_field, c.is_field) << c.source;
        EXPECT_EQ(field->data.var_decl->is_embed, c.is_embed) << c.source;
        EXPECT_TRUE(h.errors().empty()) << c.source;
        EXPECT_TRUE(h.at_end()) << c.source;
    }
}

TEST(ParserStatementsTest, ForBindingsAreDeclaredInTheLoopScope) {
    ParseHarness h("for x, i in items { }");
    Node* loop = h.parse_stmt();
    Scope* scope = loop->data.for_stmt->body->data.block->scope;
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->owner, loop);
    EXPECT_EQ(scope->find_one("x", false), loop->data.for_stmt->bind);
    EXPECT_EQ(scope->find_one("i", false), loop->data.for_stmt->index_bind);
    EXPECT_EQ(loop->data.for_stmt->bind->parent_fn, h.enclosing_fn());
    EXPECT_EQ(h.scopes().find_symbol("x"), nullptr);

    ParseHarness wild("for _ in 0..3 { }");
    Node* w = wild.parse_stmt();
    EXPECT_TRUE(w->data.for_stmt->body->data.block->scope->symbols.empty());
}

TEST(ParserStatementsTest, DestructuringDeclaresBindings) {
    struct Case {
        const char* source;
        std::vector<std::string> names;
        ast::VarKind kind;
    };
    const Case cases[] = {
        {"let {x, y} = p;", {"x", "y"}, ast::VarKind::Immutable},
        {"let {x: px, &mut y} = p;", {"px", "y"}, ast::VarKind::Immutable},
        {"var {pos: {x, y}, z} = e;", {"x", "y", "z"}, ast::VarKind::Mutable},
        {"let [a, b, ...rest] = arr;", {"a", "b", "rest"}, ast::VarKind::Immutable},
        {"var (a, b) = pair;", {"a", "b"}, ast::VarKind::Mutable},
    };
    for (const Case& c : cases) {
        ParseHarness h(c.source);
        Node* pattern = h.parse_stmt();
        EXPECT_EQ(pattern->parent_fn, h.enclosing_fn());
        for (const std::string& name : c.names) {
            Node* decl = h.scopes().find_symbol(name);
            ASSERT_NE(decl, nullptr) << c.source << " " << name;
            EXPECT_EQ(decl->type, NodeType::VarDecl);
            EXPECT_EQ(decl->name, name);
            EXPECT_EQ(decl->data.var_decl->kind, c.kind);
        }
        EXPECT_EQ(h.scopes().get_scope()->symbols.size(), c.names.size()) << c.source;
        // A renamed field is bound under its new name only.
        if (std::string(c.source).find("px") != std::string::npos) {
            EXPECT_EQ(h.scopes().find_symbol("x"), nullptr);
        }
    }
}

TEST(ParserStatementsTest, DestructureFieldRecords) {
    ParseHarness h("let {a: [x, y], &b} = s;");
    Node* pattern = h.parse_stmt();
    auto* d = pattern->data.destructure_decl;
    ASSERT_EQ(d->fields.size(), 2u);
    auto* a = d->fields[0]->data.destructure_field;
    EXPECT_EQ(a->binding_name, nullptr);
    ASSERT_NE(a->nested, nullptr);
    EXPECT_TRUE(a->nested->data.destructure_decl->is_array);
    EXPECT_EQ(d->fields[0]->parent, pattern);
    auto* b = d->fields[1]->data.destructure_field;
    EXPECT_EQ(b->sigil, ast::SigilKind::Reference);
    EXPECT_EQ(b->binding_name, b->field_name);
}

// Statements inside a function body and their messages.
class StatementErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(StatementErrorTest, Reports) {
    std::string source = std::string("func f() {\n") + GetParam().source + "\n}";
    EXPECT_EQ(module_errors(source), GetParam().errors) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, StatementErrorTest,
    testing::Values(
        ErrorCase{"var x;", {"2:6: missing type declaration for variable 'x'"}},
        ErrorCase{"var x: int; let y = 1;", {}},
        ErrorCase{"const x = 1;", {"2:2: unexpected 'const'"}},
        ErrorCase{"func", {"2:2: unexpected 'func'"}},
        ErrorCase{"{ a b }", {"2:6: expected '}', got 'b'"}},
        ErrorCase{"for x < n { }", {"2:12: unexpected '{'", "2:14: expected '{', got '}'"}},
        ErrorCase{"for a, a in items { }", {"2:9: 'a' redeclared"}},
        ErrorCase{"let [a, ...rest, b] = items;",
                  {"2:17: expected ']', got ','", "2:20: expected ';', got ']'"}},
        ErrorCase{"let x = 1; let x = 2;", {"2:17: 'x' redeclared"}},
        ErrorCase{"let = 1;", {"2:6: expected an identifier, got '='"}},
        ErrorCase{"let ^x = 1;", {"2:6: expected an identifier, got '^'"}},
        ErrorCase{"for x in items { ", {"3:2: unexpected end-of-file"}},
        ErrorCase{"Point{x: 1}.show();", {"2:13: expected '}', got '.'"}},
        // The last statement of a body still being typed: the body's "}"
        // where an operand should be is the one message, and stays the
        // body's.
        ErrorCase{"let v =", {"3:2: unexpected '}'"}},
        ErrorCase{"for", {"3:2: unexpected '}'"}},
        ErrorCase{"if a ==", {"3:2: unexpected '}'"}},
        ErrorCase{"g(1,", {"3:2: unexpected '}'"}},
        // A value deleted to be typed again: the ";" where it should be is
        // the one message, and still ends the statement.
        ErrorCase{"let v = ; let w = 1;", {"2:10: unexpected ';'"}},
        ErrorCase{"for let i = ; i < n; ++i { }", {"2:14: unexpected ';'"}},
        ErrorCase{"return a + ;", {"2:13: unexpected ';'"}},
        // A value still to be typed above a line that assigns on its own;
        // a value written on the next line is read.
        ErrorCase{"p.x =\n    a.b = c;", {"3:6: unexpected 'a'"}},
        ErrorCase{"let v =\n    total += 1;", {"3:6: unexpected 'total'"}},
        ErrorCase{"return\n    p.x = 1;", {"3:6: unexpected 'p'"}},
        ErrorCase{"p.x =\n    compute(1, f == g);", {}},
        // A name alone at the end of its line, the next statement below it:
        // the declaration still being typed is the one message.
        ErrorCase{"let c\n    let d = 1;", {"2:6: missing type declaration for variable 'c'"}},
        ErrorCase{"let t\n    g(d);", {"2:6: missing type declaration for variable 't'"}},
        // The keyword alone: the statement below keeps its first token.
        ErrorCase{"var\n    for x in items { g(x); }", {"3:6: expected an identifier, got 'for'"}},
        ErrorCase{"let\n    if c { g(1); }", {"3:6: expected an identifier, got 'if'"}},
        ErrorCase{"let\n    items.push(x);", {"3:6: expected an identifier, got 'items'"}},
        ErrorCase{"var\n    g(1);", {"3:6: expected an identifier, got 'g'"}},
        ErrorCase{"let\n    n += 1;", {"3:6: expected an identifier, got 'n'"}},
        ErrorCase{"let\n    n: int = 1;", {}},
        ErrorCase{"let\n    n = 1;", {}},
        // A condition's operand still to be typed before the block's "{";
        // a construction written in a condition is still one.
        ErrorCase{"if a < {\n    g(1);\n}", {"2:9: unexpected '{'"}},
        ErrorCase{"while a >\n{\n    g(1);\n}", {"3:2: unexpected '{'"}},
        ErrorCase{"if p == {x: 1} { g(1); }", {}},
        // A type still to be typed leaves the ";" and the block's "}".
        ErrorCase{"var list: ;\n    g(1);", {"2:12: expected type identifier, got ';'"}},
        ErrorCase{"var list: Array<", {"3:2: expected type identifier, got '}'"}},
        // A result type still to be typed leaves the body's "{".
        ErrorCase{"let f = func(x: int) & {\n        return x;\n    };", {"2:25: expected type identifier, got '{'"}},
        // ... and the statement that the next line begins.
        ErrorCase{"let a: \n    let b = 2;", {"3:6: expected type identifier, got 'let'"}},
        ErrorCase{"var list:\n    for x in items { g(x); }", {"3:6: expected type identifier, got 'for'"}},
        // A lambda's parameter type still to be typed above a statement that
        // calls, indexes, assigns or steps a name.
        ErrorCase{"let f = (x:\n    g(1);", {"3:6: expected type identifier, got 'g'"}},
        ErrorCase{"let f = (x: int, y:\n    total += 1;", {"3:6: expected type identifier, got 'total'"}},
        ErrorCase{"let f = (x:\n    items[0] = 1;", {"3:6: expected type identifier, got 'items'"}},
        ErrorCase{"let f = (x:\n    n++;", {"3:6: expected type identifier, got 'n'"}},
        ErrorCase{"let f = (x:\n    state = step(state, 1);", {"3:6: expected type identifier, got 'state'"}}),
    zk::test::SourceName());

TEST(ParserStatementsTest, ModuleLevelVariables) {
    EXPECT_EQ(module_errors("var x = 1;"),
              Errors{"1:6: global variables are not supported; use 'let' or 'const' for module-level declarations"});
    EXPECT_TRUE(module_errors("let x = 1;\nconst y: int = 2;").empty());
    EXPECT_EQ(dump_module("const y: int = 2;"), "(root (const y :type int :init 2))");
}

TEST(ParserStatementsTest, MissingTypeLeavesTerminatorInPlace) {
    ParseHarness h("var x;");
    Node* var = h.parse_stmt();
    EXPECT_EQ(sexpr(var), "(var x :type (error ';'))");
    EXPECT_TRUE(h.at_end());
    EXPECT_EQ(h.errors(), Errors{"1:6: missing type declaration for variable 'x'"});
}

TEST(ParserStatementsTest, FieldNameBeingTypedLeavesTheNextField) {
    ParseHarness h("struct P<T> {\n    x\n    y: T;\n}");
    Node* root = h.parse_module();
    EXPECT_EQ(h.errors(), Errors{"2:6: missing type declaration for variable 'x'"});
    EXPECT_EQ(sexpr(root), "(root (struct P :tparams ((tparam T)) (field x :type (error 'y')) (field y :type T)))");
}

TEST(ParserStatementsTest, FieldTypeBeingTypedLeavesTheNextMember) {
    // The next line's field, method or implementation is read whole; a
    // type written on the next line is still the field's.
    const RecoveryCase cases[] = {
        {"struct P {\n    x:\n    y: int;\n}", {"3:6: expected type identifier, got 'y'"},
         "(root (struct P (field x :type (error 'y')) (field y :type int)))"},
        {"struct P {\n    x: \n    func get() int { return 1; }\n}", {"3:6: expected type identifier, got 'func'"},
         "(root (struct P (field x :type (error 'func')) (method get () :ret int :body (block (return 1)))))"},
        {"struct P {\n    x:\n        int;\n}", {}, "(root (struct P (field x :type int)))"},
    };
    for (const RecoveryCase& c : cases) expect_recovery(c);
}

// Recovery inside a body stops at the block's "}" and at the next top-level
// declaration, so neither is taken by the broken statement.
TEST(ParserStatementsTest, RecoveryKeepsEnclosingBlockAndNextDeclaration) {
    {
        ParseHarness h("func f() { ) x }\nfunc g() { return; }");
        Node* root = h.parse_module();
        EXPECT_EQ(h.errors(), Errors{"1:13: unexpected ')'"});
        EXPECT_EQ(sexpr(root), "(root (fn f () :body (block (error '}'))) (fn g () :body (block (return))))");
    }
    {
        // A body whose "}" is missing ends before the declaration that
        // opens the next line at its header's column.
        ParseHarness h("func f() { )\nstruct S {}");
        Node* root = h.parse_module();
        EXPECT_EQ(h.errors(), (Errors{"1:13: unexpected ')'", "2:2: expected '}', got 'struct'"}));
        EXPECT_EQ(root->data.root->top_level_decls.size(), 2u);
    }
}

TEST(ParserStatementsTest, MissingBlockBraceDoesNotReadOn) {
    ParseHarness h("while c x = 1; }");
    Node* loop = h.parse_stmt();
    EXPECT_EQ(sexpr(loop), "(while c (block :nobraces))");
    EXPECT_EQ(h.errors(), Errors{"1:10: expected '{', got 'x'"});
    EXPECT_EQ(h.parser().get()->str, "x");
}

TEST(ParserStatementsTest, DeeplyNestedBlocksAndIfs) {
    for (const char* unit : {"{", "if c {", "while c {", "for {"}) {
        std::string source = "{";
        for (int i = 0; i < 100000; ++i) source += unit;
        ParseHarness h(source);
        h.parse_block();
        int nested = 0;
        for (const Error& e : h.error_records()) {
            if (e.message == "expression nested too deeply") ++nested;
        }
        EXPECT_EQ(nested, 1) << unit;
    }
}

std::string in_f(const char* body) { return std::string("func f() {\n") + body + "}\n"; }

// A list left open while typing (`f(a.b`, the statements after it still
// there) ends before the next statement: a keyword that can only start one,
// opening a later line, or a later line that holds a `;` of its own; that
// statement stays whole in the block, and the one message is the list's. A
// keyword on the list's own line is still an error inside it.
TEST(ParserStatementsTest, ListLeftOpenEndsBeforeTheNextStatement) {
    const RecoveryCase cases[] = {
        {in_f("    g(a.b\n    let z = 1;\n"), {"3:6: expected ')', got 'let'"},
         "(root (fn f () :body (block (call g (. a b)) (let z :init 1))))"},
        {in_f("    let v = g(1, [a\n    return;\n"), {"3:6: expected ']', got 'return'"},
         "(root (fn f () :body (block (let v :init (call g 1 (construct _ :array a))) (return))))"},
        {in_f("    g(a.\n    for {}\n"), {"3:6: expected an identifier, got 'for'"},
         "(root (fn f () :body (block (call g (. a for)) (for (block)))))"},
        {in_f("    if !g(&\n        throw e;\n    }\n"), {"3:10: expected ')', got 'throw'"},
         "(root (fn f () :body (block (if (! (call g (error 'throw'))) (block :nobraces (throw e))))))"},
        {in_f("    let v = g(1,\n        2);\n"), {}, "(root (fn f () :body (block (let v :init (call g 1 2)))))"},
        // A prefix operator beginning an item, its operand still to be
        // typed above a line that holds a ";" of its own: the list ends
        // there. (`[a, &` above `b];` closes the list first: the operand.)
        {in_f("    g(a, &\n    h(b);\n"), {"3:6: expected ')', got 'h'"},
         "(root (fn f () :body (block (call g a (error 'h')) (call h b))))"},
        {in_f("    let v = [a, &\n        b];\n"), {}, "(root (fn f () :body (block (let v :init (construct _ :array a (& b))))))"},
        // So does a member name still to be typed in a list; written on the
        // line below, inside the list or in a lambda's body, it is the name.
        {in_f("    g(a.\n    h(b);\n"), {"3:6: expected an identifier, got 'h'"},
         "(root (fn f () :body (block (call g (. a .)) (call h b))))"},
        {in_f("    g(a.\n        b);\n"), {}, "(root (fn f () :body (block (call g (. a b)))))"},
        // Outside a list, above a statement at its own column: likewise;
        // deeper, the line below continues the access.
        {in_f("    x = a.\n    b = 1;\n"), {"3:6: expected an identifier, got 'b'"},
         "(root (fn f () :body (block (= x (. a .)) (= b 1))))"},
        {in_f("    x = a.\n        b;\n"), {}, "(root (fn f () :body (block (= x (. a b)))))"},
        {in_f("    g(func() {\n        a.\n            b();\n    });\n"), {},
         "(root (fn f () :body (block (call g (lambda () :body (block (call (. a b))))))))"},
        // A "(" or a lambda parameter's type left at the end of the line
        // above a statement that calls a member: that statement stays whole.
        {in_f("    let v = P{f: (\n    q.push(1);\n"), {"3:6: expected ')', got 'q'"},
         "(root (fn f () :body (block (let v :init (construct P :fields ((init f (error '('))))) (call (. q push) 1))))"},
        {in_f("    let v = P{f: (a:\n    q.push(1);\n"), {"3:6: expected type identifier, got 'q'"},
         "(root (fn f () :body (block (let v :init (construct P :fields ((init f (lambda ((param a :type (error 'q'))) :ret (error 'q')))))) (call (. q push) 1))))"},
        // An item being typed above the next item of a list written one
        // item per line: only the "," between them is missing.
        {in_f("    let v = [\n        R\n        P{x: 1}, P{x: 2},\n    ];\n"), {"4:10: expected ',', got 'P'"},
         "(root (fn f () :body (block (let v :init (construct _ :array R (construct P :fields ((init x 1))) (construct P :fields ((init x 2))))))))"},
        // A list left open inside such an item ends above the next item,
        // which the outer list goes on with.
        {in_f("    let v = [\n        P{a: [x, y\n        P{a: [x]},\n    ];\n"), {"4:10: expected ']', got 'P'"},
         "(root (fn f () :body (block (let v :init (construct _ :array (construct P :fields ((init a (construct _ :array x y)))) (construct P :fields ((init a (construct _ :array x)))))))))"},
        {in_f("    g(\n        a\n        b,\n        c);\n"), {"4:10: expected ',', got 'b'"},
         "(root (fn f () :body (block (call g a b c))))"},
        // The construct's "{" has no "}" of its own: the body still ends at
        // the "}" at its header's column.
        {in_f("    g(P{x: 1,\n    let z = 1;\n"), {"3:6: expected '}', got 'let'"},
         "(root (fn f () :body (block (call g (construct P :fields ((init x 1)))) (let z :init 1))))"},
        {in_f("    g(P{x: \n    let z = 1;\n"), {"3:6: expected '}', got 'let'"},
         "(root (fn f () :body (block (call g (construct P :fields ((init x (error 'let'))))) (let z :init 1))))"},
        // A field's name being typed is no stray value: the "}" still to
        // come is the one message.
        {in_f("    g(P{x: 1, y\n    let z = 1;\n"), {"3:6: expected '}', got 'let'"},
         "(root (fn f () :body (block (call g (construct P :fields ((init x 1)))) (let z :init 1))))"},
        {in_f("    g(P{x: 1, y:\n    let z = 1;\n"), {"3:6: expected '}', got 'let'"},
         "(root (fn f () :body (block (call g (construct P :fields ((init x 1) (init y (error 'let'))))) (let z :init 1))))"},
        // A "]" or ")" first on its line closes the list the open one
        // stands in: the open one ends, the enclosing one takes it.
        {in_f("    let v = [\n        P{x: 1, y\n    ];\n    g();\n"), {"4:6: expected '}', got ']'"},
         "(root (fn f () :body (block (let v :init (construct _ :array (construct P :fields ((init x 1))))) (call g))))"},
        {in_f("    let v = [\n        P{x: \n    ];\n    g();\n"), {"4:6: expected '}', got ']'"},
         "(root (fn f () :body (block (let v :init (construct _ :array (construct P :fields ((init x (error ']')))))) (call g))))"},
        {in_f("    let v = [\n        P{\n    ];\n    g();\n"), {"4:6: expected '}', got ']'"},
         "(root (fn f () :body (block (let v :init (construct _ :array (construct P))) (call g))))"},
        // `if` and `switch` first on a line no deeper than the statement,
        // closing no bracket they did not open, start the next statement;
        // as a list's value they stay in it.
        {in_f("    g(P{x: 1,\n    if c {\n        h();\n    }\n"), {"3:6: expected '}', got 'if'"},
         "(root (fn f () :body (block (call g (construct P :fields ((init x 1)))) (if c (block (call h))))))"},
        {in_f("    g(1,\n    switch c {\n        else => {}\n    }\n"), {"3:6: expected ')', got 'switch'"},
         "(root (fn f () :body (block (call g 1) (switch c (else (block :arrow))))))"},
        {in_f("    let v = g(1,\n        if c { 1 } else { 2 });\n"), {},
         "(root (fn f () :body (block (let v :init (call g 1 (if c (block :ret 1) :else (block :ret 2)))))))"},
        {in_f("    let v = g(1,\n    if c { 1 } else { 2 });\n"), {},
         "(root (fn f () :body (block (let v :init (call g 1 (if c (block :ret 1) :else (block :ret 2)))))))"},
        // In a header's condition the lines below are its body: an `if`
        // deeper than the header whose line ends with its block's "{"
        // begins the body; one written whole on its line is an item.
        {in_f("    while g(\n        if c {\n            break;\n        }\n    }\n"), {"3:10: expected ')', got 'if'"},
         "(root (fn f () :body (block (while (call g) (block :nobraces (if c (block (break))))))))"},
        {in_f("    for i in 0..g(1,\n        if c {\n        }\n    }\n"), {"3:10: expected ')', got 'if'"},
         "(root (fn f () :body (block (for :in :bind (bind i) :expr (.. 0 (call g 1)) (block :nobraces (if c (block)))))))"},
        {in_f("    while g(\n        if c { 1 } else { 2 }\n    ) {\n    }\n"), {},
         "(root (fn f () :body (block (while (call g (if c (block :ret 1) :else (block :ret 2))) (block)))))"},
        // In a body whose braces do not pair, a construct left open above a
        // "}" left of its statement leaves that "}" to the block, and stays
        // the block's value (what failed at the "}" is the one message).
        {in_f("    return if c {\n        1\n    } else if d {\n        P{x: 1 +\n    } else {\n        2\n    };\n"),
         {"6:6: unexpected '}'"},
         "(root (fn f () :body (block (return (if c (block :ret 1) :else (if d (block :ret (construct P :fields ((init x (+ 1 (error '}')))))) :else (block :ret 2)))))))"},
        {in_f("    return if c {\n        1\n    } else if d {\n        P{x:\n    } else {\n        2\n    };\n"),
         {"6:6: expected '}', got '}'"},
         "(root (fn f () :body (block (return (if c (block :ret 1) :else (if d (block :ret (construct P :fields ((init x (error '}'))))) :else (block :ret 2)))))))"},
        // A closer of the same kind is the inner list's own.
        {in_f("    h(\n        k(1,\n    );\n    g();\n"), {"4:7: expected ')', got ';'"},
         "(root (fn f () :body (block (call h (call k 1)) (call g))))"},
        {in_f("    let v = in\n    return;\n"), {"2:14: unexpected 'in'"},
         "(root (fn f () :body (block (let v :init (error 'in')) (return))))"},
        {in_f("    let v = in\n    g(1);\n"), {"2:14: unexpected 'in'"},
         "(root (fn f () :body (block (let v :init (error 'in')) (call g 1))))"},
        // A lambda's arrow value or an operator's right operand still to
        // be typed above a line that assigns on its own: that line stays
        // whole.
        {in_f("    let f = (x: int) =>\n    this.n = 1;\n"), {"3:6: unexpected 'this'"},
         "(root (fn f () :body (block (let f :init (lambda ((param x :type int)) :body (block :arrow :nobraces (return (error 'this'))))) (= (. this n) 1))))"},
        {in_f("    let v = a +\n    b.c = 1;\n"), {"3:6: unexpected 'b'"},
         "(root (fn f () :body (block (let v :init (+ a (error 'b'))) (= (. b c) 1))))"},
        {in_f("    let v = a +\n        b;\n"), {}, "(root (fn f () :body (block (let v :init (+ a b)))))"},
        // So is an `if` header at the statement's column below an operator;
        // one written deeper is the operand.
        {in_f("    let v = a %\n    if v < 10 {\n        g(v);\n    }\n"), {"3:6: unexpected 'if'"},
         "(root (fn f () :body (block (let v :init (% a (error 'if'))) (if (< v 10) (block (call g v))))))"},
        {in_f("    let v = a +\n        if c { 1 } else { 2 };\n"), {},
         "(root (fn f () :body (block (let v :init (+ a (if c (block :ret 1) :else (block :ret 2)))))))"},
        {in_f("    let v =\n    if let x = t {\n        g(x);\n    }\n"), {"3:6: unexpected 'if'"},
         "(root (fn f () :body (block (let v :init (error 'if')) (if t (block (call g x)) :bind (let x)))))"},
        // (Below `=>` or an operator, the "=" of `if let` binds: that line
        // is the value.)
        {in_f("    let f = (t: int) =>\n        if let x = t { x } else { 2 };\n"), {},
         "(root (fn f () :body (block (let f :init (lambda ((param t :type int)) :body (block :arrow :nobraces (return (if t (block :ret x) :else (block :ret 2) :bind (let x)))))))))"},
        {in_f("    let v =\n    let z = 1;\n"), {"3:6: unexpected 'let'"},
         "(root (fn f () :body (block (let v :init (error 'let')) (let z :init 1))))"},
        {in_f("    let v =\n    unsafe {\n        g();\n    }\n"), {"3:6: unexpected 'unsafe'"},
         "(root (fn f () :body (block (let v :init (error 'unsafe')) (block :unsafe (call g)))))"},
        {in_f("    g(1 let z = 1;\n"),
         {"2:10: unexpected 'let'", "2:16: unexpected '='", "2:19: expected ')', got ';'"},
         "(root (fn f () :body (block (call g 1 (error '1')))))"},
        // A later line holding a `;` outside the brackets it opens is a
        // statement of its own (once for every list open above it); a `;`
        // ending a line the list took in ends the statement the list was
        // left open in; followed on its own line, it is a stray separator.
        {in_f("    g(\n    h(1);\n    z = 2;\n"), {"3:6: expected ')', got 'h'"},
         "(root (fn f () :body (block (call g) (call h 1) (= z 2))))"},
        {in_f("    g(h(1,\n    z;\n    y = 2;\n"), {"3:6: expected ')', got 'z'"},
         "(root (fn f () :body (block (call g (call h 1)) z (= y 2))))"},
        {in_f("    g(\n    h(\n    1);\n    z = 2;\n"), {"4:8: expected ')', got ';'"},
         "(root (fn f () :body (block (call g (call h 1)) (= z 2))))"},
        // An item followed by a later line that starts with neither "," nor
        // the closer: the list was left open above that line.
        {in_f("    let t = g(h\n    if c {\n    }\n"), {"3:6: expected ')', got 'if'"},
         "(root (fn f () :body (block (let t :init (call g h)) (if c (block)))))"},
        {in_f("    g(1,\n      2);\n    h(x,\n      [y]);\n"), {},
         "(root (fn f () :body (block (call g 1 2) (call h x (construct _ :array y)))))"},
        {in_f("    g(a; b);\n"), {"2:9: unexpected ';'"}, "(root (fn f () :body (block (call g a))))"},
        // A subscript still to be typed above the next statement or a loop's
        // body: the missing "]" is the one message. One written on the
        // lines below stays the subscript.
        {in_f("    let m = a[\n    n = 2;\n"), {"3:6: expected ']', got 'n'"},
         "(root (fn f () :body (block (let m :init (index a (error 'n'))) (= n 2))))"},
        {in_f("    for p in a[\n        if p {\n            g(p);\n        }\n    }\n"), {"3:10: expected ']', got 'if'"},
         "(root (fn f () :body (block (for :in :bind (bind p) :expr (index a (error 'if')) (block :nobraces (if p (block (call g p))))))))"},
        {in_f("    return a[\n        n\n    ];\n"), {}, "(root (fn f () :body (block (return (index a n)))))"},
    };
    for (const RecoveryCase& c : cases) expect_recovery(c);
}

// A value typed on a line of its own in the middle of a body (`this.n` above
// `let y = 2;`, its ";" not typed yet) reports the missing "}" as any
// trailing value does, but the statements below stay in the body: the body
// is checked whole and nothing spills into the struct around it. So does a
// name alone with a name or a value after it on its line (a keyword
// misspelt: `retur this.n;`); `{ a b }` still says its "}" is missing at `b`.
TEST(ParserStatementsTest, ValueTypedAboveTheNextStatementKeepsTheBody) {
    const RecoveryCase cases[] = {
        {"struct S {\n    n: int;\n    func f() int {\n        retur this.n;\n    }\n    func g() {}\n}\n",
         {"4:16: expected '}', got 'this'"},
         "(root (struct S (field n :type int) (method f () :ret int :body (block retur (. this n))) "
         "(method g () :body (block))))"},
        {"func f() {\n    { a b }\n}\n", {"2:10: expected '}', got 'b'"}, "(root (fn f () :body (block (block :ret a) :ret b)))"},
        // A declaration's keyword misspelt (`le`, `va`): one message, and the
        // variable is declared.
        {"func f() {\n    le n = 1;\n    va m: int = n;\n}\n", {"2:6: unexpected 'le'", "3:6: unexpected 'va'"},
         "(root (fn f () :body (block (let n :init 1) (var m :type int :init n))))"},
        // So before a pattern of names (`le (a, b) = t;`); a call assigned
        // to stays a call.
        {"func f() {\n    le (a, b) = t;\n    va {x, y} = p;\n    g(a, 1) = 2;\n}\n",
         {"2:6: unexpected 'le'", "3:6: unexpected 'va'"},
         "(root (fn f () :body (block (() let a b :init t) ({} var x y :init p) (= (call g a 1) 2))))"},
        // So for `for` misspelt before a header that ends with "{".
        {"func f() {\n    fo x in a {\n        g(x);\n    }\n    fo var i = 0; i < n; i++ {\n    }\n}\n",
         {"2:6: unexpected 'fo'", "5:6: unexpected 'fo'"},
         "(root (fn f () :body (block (for :in :bind (bind x) :expr a (block (call g x))) "
         "(for :ternary :init (var i :init 0) :cond (< i n) :post (post++ i) (block)))))"},
        // So for `while`, `if` and `switch` misspelt before a value on a
        // line ending with "{": a body whose first line is an arm is a
        // switch's, else the word's first letter tells a loop from an `if`.
        {in_f("    whil a > 0 {\n        g(a);\n    }\n    i a < b {\n    }\n    swich e {\n        A => g(1),\n    }\n"),
         {"2:6: unexpected 'whil'", "5:6: unexpected 'i'", "7:6: unexpected 'swich'"},
         "(root (fn f () :body (block (while (> a 0) (block (call g a))) (if (< a b) (block)) "
         ":ret (switch e (case A (block :arrow :nobraces :ret (call g 1)))))))"},
        {in_f("    whil !done {\n    }\n    swich e {\n        A(x, y) => g(x),\n    }\n"),
         {"2:6: unexpected 'whil'", "4:6: unexpected 'swich'"},
         "(root (fn f () :body (block (while (! done) (block)) "
         ":ret (switch e (case A :pattern (() var x y) (block :arrow :nobraces :ret (call g x)))))))"},
        // `unsafe` misspelt before its block's "{"; a construction of a
        // type named so stays one.
        {in_f("    unsaf {\n        g(p);\n    }\n    h(1);\n"), {"2:6: unexpected 'unsaf'"},
         "(root (fn f () :body (block (block :unsafe (call g p)) (call h 1))))"},
        {in_f("    U {\n        x: 1,\n    }\n"), {}, "(root (fn f () :body (block :ret (construct U :fields ((init x 1))))))"},
        {in_f("    thro new E{};\n    g(1);\n"), {"2:11: expected '}', got 'new'"},
         "(root (fn f () :body (block thro (new E) (call g 1))))"},
        // A declaration's keyword misspelt before a construction is still a
        // declaration.
        {in_f("    le p = P {\n        x: 1,\n    };\n"), {"2:6: unexpected 'le'"},
         "(root (fn f () :body (block (let p :init (construct P :fields ((init x 1)))))))"},
        {"func f() {\n    a.b\n    let z = 1;\n}\n", {"3:6: expected '}', got 'let'"},
         "(root (fn f () :body (block (. a b) (let z :init 1))))"},
        {"struct S {\n    n: int;\n    func f() {\n        this.n\n        let y = 2;\n    }\n    func g() {}\n}\n",
         {"5:10: expected '}', got 'let'"},
         "(root (struct S (field n :type int) (method f () :body (block (. this n) (let y :init 2))) "
         "(method g () :body (block))))"},
        {"func f() {\n    a\n}\nfunc g() {}\n", {}, "(root (fn f () :body (block :ret a)) (fn g () :body (block)))"},
    };
    for (const RecoveryCase& c : cases) expect_recovery(c);
}

// A word last on its line right after a whole value (`p a` on the way to
// `p as T`), above a line that begins a statement or the block's "}": one
// message at the word, which goes; the line below stays whole. In a list the
// list ends there. Mid-line, a stray word is still read as before.
TEST(ParserStatementsTest, WordTypedAfterValueKeepsTheNextStatement) {
    const RecoveryCase cases[] = {
        {in_f("    g(p a\n    let z = 1;\n"), {"2:10: unexpected 'a'"},
         "(root (fn f () :body (block (call g p) (let z :init 1))))"},
        {in_f("    unsafe {\n        g(p a\n    }\n"), {"3:14: unexpected 'a'"},
         "(root (fn f () :body (block (block :unsafe (call g p)))))"},
        {in_f("    let q = p a\n    let z = 1;\n"), {"2:16: expected ';', got 'a'"},
         "(root (fn f () :body (block (let q :init p) (let z :init 1))))"},
        {in_f("    return p a\n    g(1);\n"), {"2:15: expected ';', got 'a'"},
         "(root (fn f () :body (block (return p) (call g 1))))"},
        {in_f("    q = p a\n    if q {\n    }\n"), {"2:12: expected ';', got 'a'"},
         "(root (fn f () :body (block (= q p) (if q (block)))))"},
        {in_f("    g(p) a\n    h(q);\n"), {"2:11: expected ';', got 'a'"},
         "(root (fn f () :body (block (call g p) (call h q))))"},
        {in_f("    g(a b, c);\n"), {"2:10: unexpected 'b'"}, "(root (fn f () :body (block (call g a c))))"},
        // Last in the text, the word is being typed too.
        {"func f() {\n    let q = p a", {"2:16: unexpected end-of-file", "2:16: expected ';', got 'a'"},
         "(root (fn f () :body (block (let q :init p))))"},
        // The type after `as` still to be typed above a statement that calls
        // a name; written on the line below, the name is the type.
        {in_f("    let v = p as\n    h(1);\n"), {"3:6: expected type identifier, got 'h'"},
         "(root (fn f () :body (block (let v :init (cast (error 'h') p)) (call h 1))))"},
        {in_f("    let v = p as\n        T;\n"), {}, "(root (fn f () :body (block (let v :init (cast T p)))))"},
        // A keyword last on its line where a member's name goes (`b.move` on
        // the way to `b.move_to(at);`, `t.in` to `t.index(i)`): likewise.
        {in_f("    b.move\n    for x in a {\n    }\n"), {"2:8: expected an identifier, got 'move'"},
         "(root (fn f () :body (block (. b .) (for :in :bind (bind x) :expr a (block)))))"},
        {in_f("    g(t.in\n    let z = 1;\n"), {"2:10: expected an identifier, got 'in'"},
         "(root (fn f () :body (block (call g (. t .)) (let z :init 1))))"},
    };
    for (const RecoveryCase& c : cases) expect_recovery(c);
}

// A loop's or an `if`'s header still to be typed above the next statement
// at its column: the statement stays whole, said unexpected once. Below it,
// deeper, the line still continues the header.
TEST(ParserStatementsTest, HeaderTypedAboveTheNextStatementKeepsIt) {
    const RecoveryCase cases[] = {
        {in_f("    for\n    for x in items {\n        g(x);\n    }\n"), {"3:6: unexpected 'for'"},
         "(root (fn f () :body (block (for (block :nobraces)) (for :in :bind (bind x) :expr items (block (call g x))))))"},
        {in_f("    for\n    let y = 2;\n"), {"3:6: unexpected 'let'"},
         "(root (fn f () :body (block (for (block :nobraces)) (let y :init 2))))"},
        {in_f("    if\n    g(1);\n"), {"3:6: unexpected 'g'"},
         "(root (fn f () :body (block (if (error 'g') (block :nobraces)) (call g 1))))"},
        {in_f("    if\n    let y = 2;\n"), {"3:6: unexpected 'let'"},
         "(root (fn f () :body (block (if (error 'let') (block :nobraces)) (let y :init 2))))"},
        // A condition's `=` on the way to `==`, above the body: the body's
        // first line is no value.
        {in_f("    if a =\n        g(1);\n    }\n"), {"3:10: unexpected 'g'"},
         "(root (fn f () :body (block (if (= a (error 'g')) (block :nobraces (call g 1))))))"},
        // Deeper, a declaration whose line ends with ";" is the body's
        // first statement; one ending with "{" is the `if let` binding.
        {in_f("    if\n        let y = 2;\n        g(y);\n    }\n"), {"3:10: expected '{', got 'let'"},
         "(root (fn f () :body (block (if (error 'let') (block :nobraces (let y :init 2) (call g y))))))"},
        // `if let` ending its line above the body: its name and value are
        // still to be typed, and the body's lines are not them.
        {in_f("    if let\n        g(y);\n    }\n"), {"3:10: expected an identifier, got 'g'"},
         "(root (fn f () :body (block (if (error 'g') (block :nobraces (call g y))))))"},
        {in_f("    if\n        let y = a {\n        g(y);\n    }\n"), {},
         "(root (fn f () :body (block (if a (block (call g y)) :bind (let y)))))"},
        // A loop's `in` being typed (`for x i`): the iterable is still to
        // come, above the body's lines or the next statement.
        {in_f("    for x i\n        g(x);\n    }\n"), {"2:12: expected 'KW_IN', got 'i'"},
         "(root (fn f () :body (block (for :in :bind (bind x) :expr (error 'g') (block :nobraces (call g x))))))"},
        {in_f("    for x, n i\n    g(1);\n"), {"2:15: expected 'KW_IN', got 'i'"},
         "(root (fn f () :body (block (for :in :bind (bind x) :index (bind n) :expr (error 'g') (block :nobraces)) (call g 1))))"},
        // The variable's name being typed through `in` (`for in` on the way
        // to `for input in`), or the iterable (`for x in in`): the word is
        // the one fault, the iterable still to come; `for in items {` lacks
        // only the name.
        {in_f("    for in\n        g(input);\n    }\n"), {"2:10: expected an identifier, got 'in'"},
         "(root (fn f () :body (block (for :in :bind (bind) :expr (error 'g') (block :nobraces (call g input))))))"},
        {in_f("    for x in in\n        try {\n            g(x);\n        } catch E as e {\n        }\n    }\n"),
         {"2:15: unexpected 'in'"},
         "(root (fn f () :body (block (for :in :bind (bind x) :expr (error 'try') "
         "(block :nobraces :ret (try (block (call g x)) :catch E :err (var e) :block (block)))))))"},
        {in_f("    for in items {\n        g(1);\n    }\n"), {"2:10: expected an identifier, got 'in'"},
         "(root (fn f () :body (block (for :in :bind (bind) :expr items (block (call g 1))))))"},
        // The header ending its line before its `in`: nothing below is the
        // iterable.
        {in_f("    for x\n    this.items.push(1);\n"), {"3:6: expected 'KW_IN', got 'this'"},
         "(root (fn f () :body (block (for :in :bind (bind x) :expr (error 'this') (block :nobraces)) (call (. (. this items) push) 1))))"},
        {in_f("    for x\n        g(x);\n    }\n"), {"3:10: expected 'KW_IN', got 'g'"},
         "(root (fn f () :body (block (for :in :bind (bind x) :expr (error 'g') (block :nobraces (call g x))))))"},
        // The iterable (or a range's end) still to be typed above the next
        // header at the loop's column: that header is the next statement.
        {in_f("    for x in\n    switch e {\n        A => g(1),\n    }\n"), {"3:6: expected '{', got 'switch'"},
         "(root (fn f () :body (block (for :in :bind (bind x) :expr (error 'switch') (block :nobraces)) :ret (switch e (case A (block :arrow :nobraces :ret (call g 1)))))))"},
        {in_f("    for x in 0..\n    if a {\n        g(x);\n    }\n"), {"3:6: expected '{', got 'if'"},
         "(root (fn f () :body (block (for :in :bind (bind x) :expr (.. 0 (error 'if')) (block :nobraces)) (if a (block (call g x))))))"},
        {in_f("    if n >\n    switch e {\n        A => g(1),\n    }\n"), {"3:6: expected '{', got 'switch'"},
         "(root (fn f () :body (block (if (> n (error 'switch')) (block :nobraces)) :ret (switch e (case A (block :arrow :nobraces :ret (call g 1)))))))"},
        // A `try {` block below an iterable or an operand still to be typed
        // is the body's first statement, as a header below it is.
        {in_f("    for x in\n        try {\n            g(x);\n        } catch E as e {\n        }\n    }\n"),
         {"3:10: expected '{', got 'try'"},
         "(root (fn f () :body (block (for :in :bind (bind x) :expr (error 'try') "
         "(block :nobraces :ret (try (block (call g x)) :catch E :err (var e) :block (block)))))))"},
        {in_f("    if a ==\n        try {\n            g(a);\n        } catch E as e {\n        }\n    }\n"),
         {"3:10: expected '{', got 'try'"},
         "(root (fn f () :body (block (if (== a (error 'try')) "
         "(block :nobraces :ret (try (block (call g a)) :catch E :err (var e) :block (block)))))))"},
        // A value still to be typed above a header at the statement's
        // column: the header is the next statement. Deeper, it is the value.
        {in_f("    let n =\n    if a {\n        g(1);\n    }\n"), {"3:6: unexpected 'if'"},
         "(root (fn f () :body (block (let n :init (error 'if')) (if a (block (call g 1))))))"},
        {in_f("    n =\n    while a {\n        g(1);\n    }\n"), {"3:6: unexpected 'while'"},
         "(root (fn f () :body (block (= n (error 'while')) (while a (block (call g 1))))))"},
        {in_f("    let n =\n        if a { 1 } else { 2 };\n"), {},
         "(root (fn f () :body (block (let n :init (if a (block :ret 1) :else (block :ret 2))))))"},
        // So does a line with a ";" of its own at the statement's column.
        {in_f("    let n =\n    g(1);\n    return\n    h(n);\n"), {"3:6: unexpected 'g'", "5:6: unexpected 'h'"},
         "(root (fn f () :body (block (let n :init (error 'g')) (call g 1) (return (error 'h')) (call h n))))"},
        {in_f("    let n =\n        g(1);\n"), {}, "(root (fn f () :body (block (let n :init (call g 1)))))"},
        // A type's arguments left open above the next statement.
        {in_f("    var v: Array<\n    n = 1;\n"), {"3:6: expected '>', got 'n'"},
         "(root (fn f () :body (block (var v :type (error 'n')) (= n 1))))"},
        // `try` typed above its block's lines, its "}" and `catch` after
        // them: the block's "{" is the one thing missing. A `try` of the
        // expression on the next line stays that.
        {in_f("    try\n        g(1);\n    } catch E as e {\n        h(e);\n    }\n"), {"3:10: expected '{', got 'g'"},
         "(root (fn f () :body (block :ret (try (block :nobraces (call g 1)) :catch E :err (var e) :block (block (call h e))))))"},
        {in_f("    let v = try\n        g(1);\n"), {}, "(root (fn f () :body (block (let v :init (try (call g 1))))))"},
        // The first clause's value still to be typed above the body's lines:
        // they stay the body's.
        {in_f("    for var i =\n        if g(i) {\n            h(i);\n        }\n    }\n"), {"3:10: unexpected 'if'"},
         "(root (fn f () :body (block (for :ternary :init (var i :init (error 'if')) (block :nobraces (if (call g i) (block (call h i))))))))"},
        {in_f("    for var i = n +\n        if g(i) {\n            h(i);\n        }\n    }\n"), {"3:10: expected ';', got 'if'"},
         "(root (fn f () :body (block (for :ternary :init (var i :init (+ n (error 'if'))) (block :nobraces (if (call g i) (block (call h i))))))))"},
    };
    for (const RecoveryCase& c : cases) expect_recovery(c);
}

}  // namespace
}  // namespace zk::test
