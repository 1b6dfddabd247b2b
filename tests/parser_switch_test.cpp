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
using zk::test::ErrorCase;

class IfSwitchTreeTest : public testing::TestWithParam<TreeCase> {};

TEST_P(IfSwitchTreeTest, Parses) {
    ParseHarness h(GetParam().source);
    EXPECT_EQ(sexpr(h.parse_stmt()), GetParam().tree);
    EXPECT_TRUE(h.errors().empty()) << testing::PrintToString(h.errors());
    EXPECT_TRUE(h.at_end()) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, IfSwitchTreeTest,
    testing::Values(
        TreeCase{"if c { f(); } else { g(); }", "(if c (block (call f)) :else (block (call g)))"},
        TreeCase{"{ if c => a else => b; }",
                 "(block (if c (block :arrow :nobraces :ret a) :else (block :arrow :nobraces :ret b)) (empty))"},
        TreeCase{"if c { } else if d { }", "(if c (block) :else (if d (block)))"},
        TreeCase{"if let x = opt { }", "(if opt (block) :bind (let x))"},
        TreeCase{"if var {a, b} = e { }", "(if e (block) :bind ({} var a b))"},
        TreeCase{"{ if let Some(v) = opt => v else => 0; }",
                 "(block (if opt (block :arrow :nobraces :ret v) :else (block :arrow :nobraces :ret 0) :clause Some "
                 ":bind (() let v)) (empty))"},
        TreeCase{"switch x { 1, 2 => \"small\", else => 0 }",
                 "(switch x (case 1 2 (block :arrow :nobraces :ret \"small\")) (else (block :arrow :nobraces :ret 0)))"},
        TreeCase{"switch x { 1, 2, => a }", "(switch x (case 1 2 (block :arrow :nobraces :ret a)))"},
        TreeCase{"switch v { Some(x) => x, None => 0 }",
                 "(switch v (case Some :pattern (() var x) (block :arrow :nobraces :ret x)) "
                 "(case None (block :arrow :nobraces :ret 0)))"},
        TreeCase{"switch p { Point{x, y} => x + y }",
                 "(switch p (case Point :pattern ({} var x y) (block :arrow :nobraces :ret (+ x y))))"},
        TreeCase{"switch s { Shape.Circle(r) => { r; } }",
                 "(switch s (case (. Shape Circle) :pattern (() var r) (block :arrow r)))"},
        TreeCase{"switch t.(type) { int, long => 1, else => 0 }",
                 "(switch :type t (case int long (block :arrow :nobraces :ret 1)) (else (block :arrow :nobraces :ret 0)))"}),
    zk::test::SourceName());

TEST(ParserSwitchTest, TypeSwitchInLaterRevision) {
    ParseOptions options;
    options.revision = Revision::Later;
    ParseHarness h("switch typeof t { int => 1, else => 0 }", options);
    EXPECT_EQ(sexpr(h.parse_stmt()),
              "(switch :type t (case int (block :arrow :nobraces :ret 1)) (else (block :arrow :nobraces :ret 0)))");
    EXPECT_TRUE(h.errors().empty()) << testing::PrintToString(h.errors());

    // Without `typeof` the later revision reads a value switch.
    ParseHarness plain("switch t { 1 => 1 }", options);
    EXPECT_FALSE(plain.parse_stmt()->data.switch_expr->is_type_switch);
}

class IfSwitchErrorTest : public testing::TestWithParam<ErrorCase> {};

// Each source is a statement in a function body (line 2).
TEST_P(IfSwitchErrorTest, Reports) {
    std::string source = std::string("func f() {\n") + GetParam().source + "\n}";
    EXPECT_EQ(module_errors(source), GetParam().errors) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    ValueRules, IfSwitchErrorTest,
    testing::Values(
        ErrorCase{"let v = if c { 1 } else { 2 };", {}},
        ErrorCase{"let v = if c { 1 };",
                  {"2:10: if used as an expression must have an else and every branch must produce a value"}},
        ErrorCase{"let v = if a { 1 } else if b { 2 };",
                  {"2:26: if used as an expression must have an else and every branch must produce a value",
                   "2:10: if used as an expression must have an else and every branch must produce a value"}},
        ErrorCase{"let v = if c { f(); } else { 2 };",
                  {"2:10: if used as an expression must have an else and every branch must produce a value"}},
        ErrorCase{"let v = if a { 1 } else if b { 2 } else { 3 };", {}},
        ErrorCase{"let v = c ? a : b;", {}},
        ErrorCase{"if c { 1 }", {}},
        ErrorCase{"let v = switch x { 1 => a, 2 => b, else => c };", {}},
        ErrorCase{"let v = switch x { };", {"2:10: switch used as an expression must have every case produce a value"}},
        ErrorCase{"let v = switch x { 1 => { f(); } };",
                  {"2:10: switch used as an expression must have every case produce a value"}},
        ErrorCase{"switch x { 1 => { f(); } }", {}},
        ErrorCase{"if c { } else x", {"2:16: expecting if statement or block"}},
        ErrorCase{"switch v { Some(x), Other(y) => 0 }",
                  {"2:20: switch destructure patterns cannot be combined with multiple clauses",
                   "2:31: unexpected '=>'"}},
        // The last arm cut short by the switch's "}" (still being typed):
        // its missing "=>" is its one message.
        ErrorCase{"switch x { 1 => a 2 => b }", {"2:20: unexpected '2'", "2:27: expected '=>', got '}'"}},
        ErrorCase{"switch x { 1 => a, b }", {"2:23: expected '=>', got '}'"}},
        // An arm typed above the next one (its "=>" and "," still to come):
        // one message, and the arm below stays whole; nor does a switch
        // used as a value count the arm being typed as one without a value.
        ErrorCase{"let v = switch x {\n    a\n    2 => b,\n    else => c\n};", {"4:6: expected '=>', got '2'"}}),
    zk::test::SourceName());

// A switch's header gone (deleted, or typed again above its arms): the
// arms go with one message, up to the switch's "}", and the statements
// after it stay the body's (`let z = ;` reports its own fault). A subject
// or a member still to be typed above an arm leaves the arm whole.
INSTANTIATE_TEST_SUITE_P(
    HeaderGone, IfSwitchErrorTest,
    testing::Values(
        ErrorCase{"        A => 1,\n        else => 2\n    };\n    let z = ;", {"2:10: unexpected 'A'", "5:14: unexpected ';'"}},
        ErrorCase{"    return\n        A => 1,\n        B(n) => n\n    };\n    let z = ;",
                  {"3:10: expected ';', got 'A'", "6:14: unexpected ';'"}},
        ErrorCase{"    return s\n        A => 1,\n    };\n    let z = ;", {"3:10: expected ';', got 'A'", "5:14: unexpected ';'"}},
        ErrorCase{"    return\n        '+' => 1,\n        -1, 2 => 2,\n    };\n    let z = ;",
                  {"3:10: expected ';', got ''+''", "6:14: unexpected ';'"}},
        ErrorCase{"    return switch\n        A => 1,\n        else => 2\n    };\n    let z = ;",
                  {"3:10: unexpected 'A'", "6:14: unexpected ';'"}},
        ErrorCase{"    let v = switch x {\n        A => k.\n        B(n) => n,\n    };\n    let z = ;",
                  {"4:10: expected an identifier, got 'B'", "6:14: unexpected ';'"}},
        // An arm's pattern line gone: its body's lines go with one message,
        // up to its "}", and the arms after it stay the switch's.
        ErrorCase{"    switch x {\n            g();\n            h();\n        },\n        B => {}\n    }\n    let z = ;",
                  {"3:14: unexpected 'g'", "8:14: unexpected ';'"}},
        ErrorCase{"    switch x {\n        A => {\n        }\n            g();\n        },\n        B => {}\n    }\n    let z = ;",
                  {"5:14: expected ',', got 'g'", "9:14: unexpected ';'"}},
        // An arm's "{" still to be typed above its statements.
        ErrorCase{"    switch x {\n        A(n) =>\n            g(n);\n        },\n        B => {}\n    }\n    let z = ;",
                  {"4:14: expected '{', got 'g'", "8:14: unexpected ';'"}},
        // Also when the first statement is a header or a declaration; an
        // `if` value on the line below an arm, the next arm after it, stays
        // the value.
        ErrorCase{"    let v = switch x {\n        A =>\n            if c {\n                g();\n            }\n            n\n"
                  "        },\n        B => 1,\n    };\n    let z = ;",
                  {"4:14: expected '{', got 'if'", "11:14: unexpected ';'"}},
        ErrorCase{"    switch x {\n        A =>\n            let n = 1;\n            g(n);\n        },\n    }\n    let z = ;",
                  {"4:14: expected '{', got 'let'", "8:14: unexpected ';'"}},
        ErrorCase{"    let v = switch x {\n        A =>\n            if c { 1 } else { 2 },\n        B => 3,\n    };\n    let z = ;",
                  {"7:14: unexpected ';'"}},
        // The header alone above the next statement at its column.
        ErrorCase{"    switch\n    if c {\n        g();\n    }", {"3:6: unexpected 'if'"}},
        ErrorCase{"    let v = switch\n    return;", {"3:6: unexpected 'return'"}},
        // `else` being typed (`} el`) or its "{" still to come: the lines
        // below are its branch.
        ErrorCase{"    if d {\n        g();\n    } el\n        h();\n    }\n    let z = ;", {"4:8: unexpected 'el'", "7:14: unexpected ';'"}},
        ErrorCase{"    let v = if c {\n        1\n    } else\n        2\n    };\n    let z = ;",
                  {"5:10: expecting if statement or block", "7:14: unexpected ';'"}},
        // Lines closed by `} else`: an `else if` whose condition is still to
        // come, and the chain goes on after them.
        ErrorCase{"    let v = if c {\n        1\n    } else\n        2\n    } else {\n        3\n    };\n    let z = ;",
                  {"5:10: expecting if statement or block", "9:14: unexpected ';'"}},
        ErrorCase{"    let v = if c {\n        1\n    } els\n        2\n    } else {\n        3\n    };\n    let z = ;",
                  {"4:8: unexpected 'els'", "9:14: unexpected ';'"}},
        // An arm's `=>` ending its line above lines closed by `} else` at
        // the arm's column: its value is an `if` whose header is still to
        // be typed, and the chain and the arms after it go on.
        ErrorCase{"    let v = switch x {\n        A(t) =>\n            0\n        } else if t > 1 {\n            1\n        } else {\n"
                  "            2\n        },\n        B => 3,\n    };\n    let z = ;",
                  {"4:14: expecting if statement or block", "12:14: unexpected ';'"}},
        // So with a word after `else` ending its line: `if` being typed.
        ErrorCase{"    let v = if c {\n        1\n    } else i\n        2\n    } else {\n        3\n    };\n    let z = ;",
                  {"4:13: expecting if statement or block", "9:14: unexpected ';'"}},
        ErrorCase{"    if c {\n        g();\n    } else i\n        h();\n    }\n    let z = ;",
                  {"4:13: expecting if statement or block", "7:14: unexpected ';'"}},
        // An arm back at the column of the arm whose block is open: that
        // block's "}" is missing, the arm is the switch's.
        ErrorCase{"    switch x {\n        A => {\n            g();\n        else => {}\n    }\n    let z = ;",
                  {"5:10: expected '}', got 'else'", "7:14: unexpected ';'"}},
        // A conditional's value left open above the next arm: the other
        // value is still to come, and the arm stays whole.
        ErrorCase{"    let v = switch x {\n        A => c ? g(1\n        else => 2\n    };\n    let z = ;",
                  {"4:10: expected ')', got 'else'", "6:14: unexpected ';'"}},
        // The block's own "}" is not the switch's.
        ErrorCase{"        A => 1,\n}\nfunc g() {\n    let z = ;", {"2:10: unexpected 'A'", "5:14: unexpected ';'"}}),
    zk::test::SourceName());

TEST(ParserSwitchTest, IfValueRule) {
    struct Case {
        const char* source;
        bool value;
    };
    const Case cases[] = {
        {"if c { 1 } else { 2 }", true},
        {"if c { 1 }", false},
        {"if c { 1; } else { 2 }", false},
        {"if c { 1 } else { 2; }", false},
        {"if a { 1 } else if b { 2 } else { 3 }", true},
        {"if a { 1 } else if b { 2 }", false},
        {"if c => 1 else => 2", true},
    };
    for (const Case& c : cases) {
        ParseHarness h(c.source);
        EXPECT_EQ(Parser::if_expr_returns_value(h.parse_stmt()), c.value) << c.source;
    }
    EXPECT_FALSE(Parser::if_expr_returns_value(nullptr));
}

TEST(ParserSwitchTest, CasePatternLookahead) {
    struct Case {
        const char* source;
        bool pattern;
    };
    const Case cases[] = {
        {"Some(x)", true},          {"Shape.Circle(r)", true}, {"Point{x, y}", true},
        {"List<T>[a, b]", true},    {"m.Pair<A, B>(a, b)", true}, {"f(1)", true},
        {"Map<K, List<V>>{}", true}, {"x", false},              {"a.b", false},
        {"1", false},               {"List<T", false},         {"a.1(", false},
    };
    for (const Case& c : cases) {
        ParseHarness h(c.source);
        EXPECT_EQ(h.parser().looks_like_case_pattern_clause(), c.pattern) << c.source;
        // A lookahead: nothing consumed, nothing reported.
        EXPECT_EQ(h.parser().lookahead(-1)->type, TokenType::END) << c.source;
        EXPECT_TRUE(h.errors().empty()) << c.source;
    }
}

TEST(ParserSwitchTest, IfLetBindingScope) {
    ParseHarness h("if let x = g() { x } else { x }");
    Node* node = h.parse_stmt();
    ASSERT_EQ(node->type, NodeType::IfExpr);
    auto* data = node->data.if_expr;
    Node* binding = data->binding_decl;
    ASSERT_EQ(binding->type, NodeType::VarDecl);
    EXPECT_EQ(binding->data.var_decl->kind, ast::VarKind::Immutable);
    Scope* then_scope = data->then_block->data.block->scope;
    EXPECT_EQ(then_scope->owner, node);
    EXPECT_EQ(then_scope->find_one("x", false), binding);
    // The else block's scope is nested in the if's scope and sees the binding.
    Scope* else_scope = data->else_node->data.block->scope;
    EXPECT_EQ(else_scope->parent, then_scope);
    EXPECT_EQ(h.scopes().find_symbol("x", else_scope), binding);
    // Not visible after the if.
    EXPECT_EQ(h.scopes().find_symbol("x"), nullptr);
    EXPECT_EQ(data->then_block->data.block->return_expr->data.identifier->decl, binding);
    EXPECT_EQ(data->else_node->data.block->return_expr->data.identifier->decl, binding);
}

TEST(ParserSwitchTest, IfLetConditionCannotSeeItsBinding) {
    ParseHarness h("let x = 1; if let x = x { x }");
    Node* outer = h.parse_stmt();
    Node* node = h.parse_stmt();
    auto* data = node->data.if_expr;
    EXPECT_EQ(data->condition->data.identifier->decl, outer);
    EXPECT_EQ(data->then_block->data.block->return_expr->data.identifier->decl, data->binding_decl);
}

TEST(ParserSwitchTest, PatternBindingsAreMutableAndScopedToTheCase) {
    ParseHarness h("switch v { Pair(a, b) => a, else => 0 }");
    Node* node = h.parse_stmt();
    Node* c = node->data.switch_expr->cases[0];
    Scope* scope = c->data.case_expr->body->data.block->scope;
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->owner, c);
    Node* a = scope->find_one("a", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->data.var_decl->kind, ast::VarKind::Mutable);
    EXPECT_NE(scope->find_one("b", false), nullptr);
    EXPECT_EQ(h.scopes().find_symbol("a"), nullptr);

    ParseHarness bound("if var (a, b) = pair { a }");
    Node* ifn = bound.parse_stmt();
    Node* av = ifn->data.if_expr->then_block->data.block->scope->find_one("a", false);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(av->data.var_decl->kind, ast::VarKind::Mutable);
}

TEST(ParserSwitchTest, DeepElseIfChain) {
    std::string source = "{";
    for (int i = 0; i < 100000; ++i) source += "if c { } else ";
    source += "{ } }";
    ParseHarness h(source);
    h.parse_block();
    int nested = 0;
    for (const Error& e : h.error_records()) {
        if (e.message == "expression nested too deeply") ++nested;
    }
    EXPECT_EQ(nested, 1);
}

}  // namespace
}  // namespace zk::test
