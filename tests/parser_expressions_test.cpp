// Expressions: precedence, prefix and suffix operators, postfix chains,
// operands, construction forms, the lookaheads that pick a reading, the later
// revision's tuple-enum construction, error messages and deep nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "param_names.h"
#include "parser_harness.h"

namespace zk::test {
namespace {

// Both strings are compared as they stand: tree has to equal the text that sexpr gives for the
// parsed node, spaces and labels included, so a change to the dump format breaks these cases even
// when the parser is unchanged.
struct ExprCase {
    const char* source;
    const char* tree;
};

// Parses one expression statement (with an optional assignment at the top)
// as inside a function body; the ";" after it keeps the end of input away.
std::string parse_one(const std::string& source, std::vector<std::string>* errors = nullptr,
                      ParseOptions options = {}) {
    // The harness lives only as long as this call, so the tree is turned into text before
    // returning and no node leaves the function.
    ParseHarness h(source, options);
    std::string tree = sexpr(h.parse_expr());
    // Read after parse_expr, which is what produces the messages. The assignment replaces whatever
    // the caller's vector held, so one vector can serve several calls without mixing their
    // messages.
    if (errors) *errors = h.errors();
    return tree;
}

// The fixture holds no state. Four instantiations below share it, so a new case needs only a
// source and its dump in the fitting group.
class ExprTreeTest : public ::testing::TestWithParam<ExprCase> {};

// The tree and the empty error list are checked together, because the parser can recover and still
// give a plausible tree. Nothing checks how far it read: a case passes if the first expression has
// the right tree, even when tokens remain.
TEST_P(ExprTreeTest, ParsesToTree) {
    const ExprCase& c = GetParam();
    ParseHarness h(c.source);
    EXPECT_EQ(sexpr(h.parse_expr()), c.tree) << c.source;
    EXPECT_EQ(h.errors(), std::vector<std::string>{}) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, ExprTreeTest,
    ::testing::Values(
        ExprCase{"a + b * c;", "(+ a (* b c))"},
        ExprCase{"a - b - c;", "(- (- a b) c)"},
        ExprCase{"a & b == c;", "(== (& a b) c)"},
        ExprCase{"a | b ^ c;", "(^ (| a b) c)"},
        ExprCase{"a || b && c == d;", "(|| a (&& b (== c d)))"},
        ExprCase{"a < b <= c;", "(<= (< a b) c)"},
        // Two ">" tokens make a shift only where the shift binds.
        ExprCase{"x >> 2;", "(>> x 2)"},
        ExprCase{"a * b >> c;", "(>> (* a b) c)"},
        ExprCase{"-a >> 2;", "(>> (- a) 2)"},
        ExprCase{"a + b >> c;", "(+ a (>> b c))"},
        ExprCase{"a > b;", "(> a b)"},
        // `??` takes the operand right before it and reaches over
        // precedence 3 and above.
        ExprCase{"a ?? b ?? c;", "(? a (? b c))"},
        ExprCase{"a + b ?? c;", "(+ a (? b c))"},
        ExprCase{"a ?? b + c;", "(? a (+ b c))"},
        ExprCase{"a ?? b || c;", "(|| (? a b) c)"},
        ExprCase{"-a ?? b;", "(- (? a b))"},
        ExprCase{"!x ?? y;", "(! (? x y))"},
        // Casts bind tighter than every other binary operator.
        ExprCase{"x as int as long;", "(cast long (cast int x))"},
        ExprCase{"a + b as T;", "(+ a (cast T b))"},
        ExprCase{"-a as T;", "(cast T (- a))"},
        ExprCase{"p as *List<T>;", "(cast (Pointer (subtype List T)) p)"},
        // The conditional operator forms at the outermost level only.
        ExprCase{"c ? x : y;", "(?: c (block :arrow :nobraces :ret x) (block :arrow :nobraces :ret y))"},
        ExprCase{"a * c ? x : y;", "(?: (* a c) (block :arrow :nobraces :ret x) (block :arrow :nobraces :ret y))"},
        ExprCase{"f(a + c ? x : y);",
                 "(call f (?: (+ a c) (block :arrow :nobraces :ret x) (block :arrow :nobraces :ret y)))"},
        ExprCase{"a ? b : c ? d : e;",
                 "(?: a (block :arrow :nobraces :ret b) (block :arrow :nobraces :ret (?: c (block :arrow :nobraces "
                 ":ret d) (block :arrow :nobraces :ret e))))"},
        ExprCase{"a?.b;", "(?. a b)"},
        // Assignment exists only at the top.
        ExprCase{"a = b + c;", "(= a (+ b c))"},
        ExprCase{"x >>= 1;", "(>>= x 1)"},
        ExprCase{"a.b[i] += f(x);", "(+= (index (. a b) i) (call f x))"}),
    zk::test::SourceName());

// Postfix forms bind before prefix ones, so `*p.x` dereferences the member, and prefix forms bind
// before binary ones, so `-a * b` negates only a. The space in `x! = 1` matters: it keeps "!" and
// "=" apart, giving an unwrap and then an assignment. After `catch`, a name fills :catch and a
// brace fills :block; both may be present.
INSTANTIATE_TEST_SUITE_P(
    Unary, ExprTreeTest,
    ::testing::Values(
        ExprCase{"-a * b;", "(* (- a) b)"},
        ExprCase{"*p.x;", "(* (. p x))"},
        ExprCase{"&mut x;", "(MUTREF x)"},
        ExprCase{"&move x;", "(MOVEREF x)"},
        ExprCase{"&x;", "(& x)"},
        ExprCase{"move x;", "(KW_MOVE x)"},
        ExprCase{"~x;", "(~ x)"},
        ExprCase{"++i;", "(++ i)"},
        ExprCase{"i++;", "(post++ i)"},
        ExprCase{"x!.y;", "(. (post! x) y)"},
        ExprCase{"x! = 1;", "(= (post! x) 1)"},
        ExprCase{"await f();", "(await (call f))"},
        ExprCase{"sizeof int;", "(sizeof int)"},
        ExprCase{"sizeof *T;", "(sizeof (* T))"},
        ExprCase{"sizeof x.y;", "(sizeof (. x y))"},
        ExprCase{"delete p;", "(delete p)"},
        ExprCase{"try f();", "(try (call f))"},
        ExprCase{"try f() catch E;", "(try (call f) :catch E)"},
        ExprCase{"try f() catch { g(); };", "(try (call f) :block (block (call g)))"},
        ExprCase{"try f() catch E as e { log(e); };",
                 "(try (call f) :catch E :err (var e) :block (block (call log e)))"}),
    zk::test::SourceName());

// `t.0.1` has to become two member accesses, not one access with the number 0.1. Type arguments
// end up in different places by what follows ">": before "(" they are the call's :targs, before
// "." they form a subtype. `a < b > (x)` is therefore a call, but `a < 1 > (x)` stays a pair of
// comparisons, as 1 cannot be a type. An omitted slice bound prints as "_".
INSTANTIATE_TEST_SUITE_P(
    Postfix, ExprTreeTest,
    ::testing::Values(
        ExprCase{"t.0.1;", "(. (. t 0) 1)"},
        ExprCase{"t.0x1;", "(. t 1)"},
        ExprCase{"a?.b.c?.d;", "(?. (. (?. a b) c) d)"},
        ExprCase{"f(a, ...rest);", "(call f a (... rest))"},
        ExprCase{"f(a, b,);", "(call f a b)"},
        ExprCase{"a[i];", "(index a i)"},
        ExprCase{"a[..];", "(slice a _ _)"},
        ExprCase{"a[i..];", "(slice a i _)"},
        ExprCase{"a[..j];", "(slice a _ j)"},
        ExprCase{"a[i..j];", "(slice a i j)"},
        // Explicit type arguments against comparisons.
        ExprCase{"f<int>(x);", "(call f x :targs (int))"},
        ExprCase{"f<int, List<T>>(x, y);", "(call f x y :targs (int (subtype List T)))"},
        ExprCase{"a < b > (x);", "(call a x :targs (b))"},
        ExprCase{"a < b;", "(< a b)"},
        ExprCase{"a < b && c > d;", "(&& (< a b) (> c d))"},
        ExprCase{"a < 1 > (x);", "(> (< a 1) (paren x))"},
        ExprCase{"List<int>.new();", "(call (. (subtype List int) new))"},
        ExprCase{"Map<K, V>.empty;", "(. (subtype Map K V) empty)"},
        // The type-argument lookahead does not know "...": a comparison.
        ExprCase{"Map<K, ...Vs>.empty;", "(< Map K)"},
        ExprCase{"x.(type);", "(typeinfo x)"}),
    zk::test::SourceName());

// The comma alone separates `(a)`, a parenthesised value, from `(a,)`, a tuple of one. A
// construction with no written type prints "_" in the type's place. The colon in `{:}` and
// `{:name}` marks a construction; `{:name}` is short for a field initialised from the variable of
// the same name, hence `(init name name)`.
INSTANTIATE_TEST_SUITE_P(
    Operands, ExprTreeTest,
    ::testing::Values(
        ExprCase{"();", "(unit)"},
        ExprCase{"(a);", "(paren a)"},
        ExprCase{"(a, b);", "(tuple a b)"},
        ExprCase{"(a,);", "(tuple a)"},
        ExprCase{"this.x;", "(. this x)"},
        ExprCase{"[1, 2, 3];", "(construct _ :array 1 2 3)"},
        ExprCase{"[];", "(construct _ :array)"},
        ExprCase{"[3]int{1, 2, 3};", "(construct (FixedArray 3 int) 1 2 3)"},
        ExprCase{"null;", "null"},
        ExprCase{"undefined;", "undefined"},
        // In statement position a type followed by "{" is not a construction;
        // as a value (assignment, argument) it is.
        ExprCase{"v = Point{x: 1, y: 2};", "(= v (construct Point :fields ((init x 1) (init y 2))))"},
        ExprCase{"v = Point{1, 2};", "(= v (construct Point 1 2))"},
        ExprCase{"v = {:};", "(= v (construct _))"},
        ExprCase{"v = {:name};", "(= v (construct _ :fields ((init name name))))"},
        ExprCase{"v = {\"k\": 1, 2: b};", "(= v (construct _ :fields ((init \"k\" :key \"k\" 1) (init 2 :key 2 b))))"},
        ExprCase{"v = Point{...base, x: 1};", "(= v (construct Point :fields ((init x 1)) :spread base))"},
        ExprCase{"v = new Point{};", "(= v (new Point))"},
        ExprCase{"v = m.Point{};", "(= v (construct (. m Point)))"},
        ExprCase{"v = Pair<A, B>{a, b};", "(= v (construct (subtype Pair A B) a b))"},
        ExprCase{"v = *T{};", "(= v (construct (Pointer T)))"},
        ExprCase{"v = Point{}.len();", "(= v (call (. (construct Point) len)))"},
        ExprCase{"f(Point{1});", "(call f (construct Point 1))"}),
    zk::test::SourceName());

TEST(ExprTest, ArrowLambdaAgainstTuple) {
    // `(a, b)` followed by "=>" is a lambda, otherwise a tuple; the lambda
    // itself is built by the declarations parser.
    ParseHarness lambda("(a, b) => a + b;");
    ast::Node* fn = lambda.parse_expr();
    // ASSERT rather than EXPECT, because the next check reads data.fn_def, which is meaningful
    // only for a function node.
    ASSERT_EQ(fn->type, ast::NodeType::FnDef);
    EXPECT_EQ(fn->data.fn_def->fn_kind, ast::FnKind::Lambda);
    EXPECT_TRUE(lambda.errors().empty());

    EXPECT_EQ(parse_one("(a, b) + c;"), "(+ (tuple a b) c)");
}

TEST(ExprTest, ArrowLambdaLookahead) {
    struct Case {
        const char* source;
        bool lambda;
    };
    // The "=>" is needed but not enough: the parenthesis must also read as a parameter list, so
    // `(x + 1) => y` and `(1) => y` are refused. A return type may stand between the two, as in
    // `(x) int => x`, but `(x) int` without the arrow is not a lambda.
    const Case cases[] = {
        {"() => 1", true},
        {"(x) => x", true},
        {"(x: int, y: int) => x", true},
        {"(...xs) => xs", true},
        {"(x,) => x", true},
        {"(x) int => x", true},
        {"(x: List<int>) List<int> => x", true},
        {"() => {}", true},
        {"(x)", false},
        {"(x) * y", false},
        {"(x + 1) => y", false},
        {"(1) => y", false},
        {"(x) int", false},
    };
    for (const Case& c : cases) {
        ParseHarness h(c.source);
        EXPECT_EQ(h.parser().is_arrow_lambda_ahead(), c.lambda) << c.source;
        // The lookahead may scan far ahead but has to put the parser back on the first token;
        // otherwise the real parse would start in the middle of the parameter list.
        EXPECT_EQ(h.parser().get(), h.parse_context().tokens[0]) << c.source;
    }
}

TEST(ExprTest, ConstructionLookahead) {
    struct Case {
        const char* source;
        bool construct;
    };
    // The brace decides together with the type before it: `Point` and `Point(` are refused. Not
    // every type qualifies: one leading "*" is accepted, but `**T {`, `?T {`, `This {` and a
    // function type are not, and neither is the tuple member `x.0 {`.
    const Case cases[] = {
        {"Point {", true},       {"m.Point {", true}, {"Pair<A, B> {", true}, {"[4]int {", true},
        {"*T {", true},          {"&[T] {", true},    {"This {", false},      {"?T {", false},
        {"**T {", false},        {"func() {", false}, {"Point", false},       {"Point(", false},
        {"List<int>.X {", true}, {"x.0 {", false},
    };
    for (const Case& c : cases) {
        ParseHarness h(c.source);
        EXPECT_EQ(h.parser().is_construct_expr_with_type(), c.construct) << c.source;
    }
}

TEST(ExprTest, BraceSensitivePositionsKeepTheirReading) {
    // Explicit-type-argument calls keep the caller's `lhs`, plain calls do not.
    ParseHarness typed("f<T>(Point{1}) {");
    ast::Node* call = typed.parse_expr();
    ASSERT_EQ(call->type, ast::NodeType::FnCallExpr);
    ASSERT_FALSE(call->data.fn_call_expr->args.empty());
    // The argument is the bare name Point, not a construction: the restriction on braces is still
    // in force inside these parentheses. The "{" is then left where an argument list should go on,
    // which is why errors are expected below.
    EXPECT_EQ(call->data.fn_call_expr->args[0]->type, ast::NodeType::Identifier);
    EXPECT_FALSE(typed.errors().empty());

    // The same argument without type arguments is a construction, although the call is again
    // followed by a brace.
    EXPECT_EQ(parse_one("f(Point{1}) {"), "(call f (construct Point 1))");
    // Statement position: `x {` leaves the brace to the block.
    ParseHarness stmt("x {");
    EXPECT_EQ(sexpr(stmt.parse_expr()), "x");
    // The brace must still be unread, so that whoever parses the statement can open a block with
    // it.
    EXPECT_TRUE(stmt.parser().next_is(TokenType::LBRACE));
}

TEST(ExprTest, MainTokens) {
    ParseHarness h("a.b(x) * y >> 2;");
    ast::Node* shift = h.parse_expr();
    ASSERT_EQ(shift->type, ast::NodeType::BinOpExpr);
    // Two ">" tokens: the first is the main token.
    EXPECT_EQ(shift->token->type, TokenType::GT);
    // Columns of token positions count from 1: in `a.b(x) * y >> 2;` the first ">" is the twelfth
    // character.
    EXPECT_EQ(shift->token->pos.col, 12);
    // Despite the variable's name this is the product `a.b(x) * y`, the shift's left operand,
    // since "*" and ">>" group from the left.
    ast::Node* sum = shift->data.bin_op_expr->op1;
    ASSERT_EQ(sum->type, ast::NodeType::BinOpExpr);
    ast::Node* call = sum->data.bin_op_expr->op1;
    ASSERT_EQ(call->type, ast::NodeType::FnCallExpr);
    // A call's main token is its callee's main token.
    EXPECT_EQ(call->token->type, TokenType::DOT);
    ASSERT_NE(call->end_token, nullptr);
    EXPECT_EQ(call->end_token->type, TokenType::RPAREN);
    ast::Node* dot = call->data.fn_call_expr->fn_ref_expr;
    // The link runs both ways: the expression holds its member name, and the name's semantic_node
    // leads back to the expression.
    EXPECT_EQ(dot->data.dot_expr->field->semantic_node, dot);

    ParseHarness q("a ?? b;");
    ast::Node* coalesce = q.parse_expr();
    // The operator is stored as a single QUES, though the source has two question marks; the main
    // token is the first of them, at column 3.
    EXPECT_EQ(coalesce->data.bin_op_expr->op_type, TokenType::QUES);
    EXPECT_EQ(coalesce->token->pos.col, 3);
}

TEST(ExprTest, IdentifiersBindProvisionally) {
    ParseHarness h("x + T + this + This;");
    ast::Node* var = h.context().create_node(ast::NodeType::VarDecl);
    ast::Node* type_param = h.context().create_node(ast::NodeType::TypeParam);
    h.run([](Parser&) { return nullptr; });
    // The symbols have to be declared before parse_expr runs, because identifiers receive their
    // declaration while they are being parsed.
    h.scopes().declare_symbol("x", var);
    h.scopes().declare_symbol("T", type_param);
    ast::Node* sum = h.parse_expr();
    // Sums group from the left, so the tree is ((x + T) + this) + This. Two steps down op1 reach
    // `x + T`; `this` is the right operand one level higher and `This` the right operand of the
    // root.
    ast::Node* left = sum->data.bin_op_expr->op1->data.bin_op_expr->op1;
    ast::Node* x = left->data.bin_op_expr->op1;
    ast::Node* t = left->data.bin_op_expr->op2;
    ast::Node* this_node = sum->data.bin_op_expr->op1->data.bin_op_expr->op2;
    ast::Node* this_type = sum->data.bin_op_expr->op2;
    EXPECT_EQ(x->data.identifier->decl, var);
    EXPECT_TRUE(x->data.identifier->decl_is_provisional);
    EXPECT_EQ(x->data.identifier->kind, ast::IdentifierKind::Value);
    // The kind follows the declaration found: a VarDecl makes x a Value, a TypeParam makes T a
    // TypeName. `this` and `This` get their kinds with nothing declared for them here.
    EXPECT_EQ(t->data.identifier->kind, ast::IdentifierKind::TypeName);
    EXPECT_EQ(this_node->data.identifier->kind, ast::IdentifierKind::This);
    EXPECT_EQ(this_node->name, "this");
    EXPECT_EQ(this_type->data.identifier->kind, ast::IdentifierKind::ThisType);
    EXPECT_EQ(x->token->node, x);
}

TEST(ExprTest, CatchVariableIsScopedToItsBlock) {
    ParseHarness h("try f() catch E as e { e; }; e;");
    ast::Node* t = h.parse_expr();
    ast::Node* err = t->data.try_expr->catch_err_var;
    ASSERT_NE(err, nullptr);
    ast::Node* block = t->data.try_expr->catch_block;
    ASSERT_EQ(block->type, ast::NodeType::Block);
    ASSERT_FALSE(block->data.block->statements.empty());
    ast::Node* inner = block->data.block->statements[0];
    ASSERT_EQ(inner->type, ast::NodeType::Identifier);
    // Inside the block the name resolves to the very node stored as the catch variable, not to a
    // copy.
    EXPECT_EQ(inner->data.identifier->decl, err);
    h.parser().next();  // ";"
    ast::Node* outer = h.parse_expr();
    // The scope closed with the catch block, so the second e finds no declaration. The parser
    // leaves decl null for an unknown name.
    EXPECT_EQ(outer->data.identifier->decl, nullptr);
}

TEST(ExprTest, RevisionsDiffer) {
    ParseOptions later;
    later.revision = Revision::Later;
    // Tuple-enum variants use call syntax in the later revision.
    EXPECT_EQ(parse_one("Shape.Circle(1.0);", nullptr, later), "(construct (. Shape Circle) :tuple-enum 1.0)");
    EXPECT_EQ(parse_one("Some(x);", nullptr, later), "(construct Some :tuple-enum x)");
    EXPECT_EQ(parse_one("Some(Point{1}, y);", nullptr, later),
              "(construct Some :tuple-enum (construct Point 1) y)");
    EXPECT_EQ(parse_one("f(x);", nullptr, later), "(call f x)");
    EXPECT_EQ(parse_one("a.b(x);", nullptr, later), "(call (. a b) x)");
    EXPECT_EQ(parse_one("List<int>.Cons(x);", nullptr, later), "(construct (. (subtype List int) Cons) :tuple-enum x)");
    EXPECT_EQ(parse_one("F<int>(x);", nullptr, later), "(call F x :targs (int))");
    // The same text under the default options is an ordinary call, which shows that the revision
    // alone changes the reading.
    EXPECT_EQ(parse_one("Some(x);"), "(call Some x)");

    // `x.(type)` is gone: the "(" is not a member name.
    std::vector<std::string> errors;
    parse_one("x.(type);", &errors, later);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "1:4: expected an identifier, got '('");
}

TEST(ExprTest, TupleEnumCalleeFollowsDeclarations) {
    ParseOptions later;
    later.revision = Revision::Later;
    // Five statements share one harness and its scopes. A known declaration outweighs the
    // spelling: Make is capitalised, yet it is a call once declared as a function, and
    // `obj.Make(3)` is a call because obj is a variable. Shape, an enum, keeps `Shape.Make(2)` a
    // construction.
    ParseHarness h("Circle(1); Shape.Make(2); obj.Make(3); Make(4); lower(5);", later);
    ast::Node* variant = h.context().create_node(ast::NodeType::EnumVariant);
    ast::Node* shape = h.context().create_node(ast::NodeType::EnumDecl);
    ast::Node* obj = h.context().create_node(ast::NodeType::VarDecl);
    ast::Node* make = h.context().create_node(ast::NodeType::FnDef);
    h.run([](Parser&) { return nullptr; });
    h.scopes().declare_symbol("Circle", variant);
    h.scopes().declare_symbol("Shape", shape);
    h.scopes().declare_symbol("obj", obj);
    h.scopes().declare_symbol("Make", make);
    // The order must match the statements in the source, since the loop parses them one after
    // another from the same parser.
    const char* expected[] = {
        "(construct Circle :tuple-enum 1)",
        "(construct (. Shape Make) :tuple-enum 2)",
        "(call (. obj Make) 3)",
        "(call Make 4)",
        "(call lower 5)",
    };
    for (const char* tree : expected) {
        EXPECT_EQ(sexpr(h.parse_expr()), tree);
        h.parser().next();  // ";"
    }
    EXPECT_TRUE(h.errors().empty());
}

// An error case also fixes the tree, so it covers what the parser keeps after a fault as well as
// what it reports. The list may be empty, as for `a = b = c;`, where parsing simply stops after
// the first assignment.
struct ExpressionErrorCase {
    const char* source;
    const char* tree;
    std::vector<std::string> errors;
};

class ExprErrorTest : public ::testing::TestWithParam<ExpressionErrorCase> {};

TEST_P(ExprErrorTest, ReportsAtTheRightToken) {
    const ExpressionErrorCase& c = GetParam();
    ParseHarness h(c.source);
    EXPECT_EQ(sexpr(h.parse_expr()), c.tree) << c.source;
    // The whole list is compared, in order, so a follow-on message after the expected one fails
    // the case too.
    EXPECT_EQ(h.errors(), c.errors) << c.source;
}

// For a token named in a message, the printed column is one more than its position counted from 1:
// in `a + ) b;` the ")" is the fifth character and is reported at 1:6. At the end of input it is
// the column just after the last character, so `f(a` gives 1:4. Recovery keeps what it can: `c ? x
// y;` still gets both arms, and of two spreads the later one stays in the tree.
INSTANTIATE_TEST_SUITE_P(
    Errors, ExprErrorTest,
    ::testing::Values(
        ExpressionErrorCase{"v = Point{...a, ...b};",
                  "(= v (construct Point :spread b))",
                  {"1:18: only one spread expression allowed"}},
        ExpressionErrorCase{"v = Point{x: 1, 2};", "(= v (construct Point :fields ((init x 1))))",
                  {"1:18: unexpected '2'", "1:19: unexpected '}'"}},
        ExpressionErrorCase{"v = Point{[1]};", "(= v (construct Point))", {"1:12: unexpected '['", "1:13: expected '}', got '1'"}},
        // A parameter makes a lambda of its parenthesis before the "=>" is
        // typed: it is one argument, and the "=>" is the one fault.
        ExpressionErrorCase{"f(1, (x: int));", "(call f 1 (lambda ((param x :type int))))",
                            {"1:15: expected '=>', got ')'"}},
        ExpressionErrorCase{"f((x: int) { x; });", "(call f (lambda ((param x :type int)) :body (block x)))",
                            {"1:13: expected '=>', got '{'"}},
        // An operand that cannot start: it and the token after it go.
        ExpressionErrorCase{"a + ) b;", "(+ a (error 'b'))", {"1:6: unexpected ')'"}},
        // ... but never the closing brace of the enclosing block.
        ExpressionErrorCase{"a + ) }", "(+ a (error ')'))", {"1:6: unexpected ')'"}},
        ExpressionErrorCase{"a = }", "(= a (error '}'))", {"1:6: unexpected '}'"}},
        ExpressionErrorCase{"a + ; }", "(+ a (error ';'))", {"1:6: unexpected ';'"}},
        ExpressionErrorCase{"char;", "char", {"1:2: use 'byte' instead of 'char'; for a unicode character, use 'rune'"}},
        ExpressionErrorCase{"x.(kind);", "(typeinfo x)", {"1:5: expected 'type' after '.('"}},
        ExpressionErrorCase{"c ? x y;", "(?: c (block :arrow :nobraces :ret x) (block :arrow :nobraces :ret y))",
                  {"1:8: expected ':', got 'y'"}},
        ExpressionErrorCase{"a = b = c;", "(= a b)", {}},
        // The end of input: each message once, however many open levels
        // meet it there.
        ExpressionErrorCase{"f(a", "(call f a)", {"1:4: unexpected end-of-file"}},
        ExpressionErrorCase{"(a", "(paren a)", {"1:3: unexpected end-of-file"}}),
    zk::test::SourceName());

TEST(ExprTest, CharMessageIsSilentInFormatModeAndWhenDeclared) {
    ParseOptions format;
    format.format_mode = true;
    std::vector<std::string> errors;
    parse_one("char;", &errors, format);
    // Format mode accepts `char` as it is written; outside it, the same source gives the advice to
    // use 'byte'.
    EXPECT_TRUE(errors.empty());

    ParseHarness h("char;");
    ast::Node* decl = h.context().create_node(ast::NodeType::TypedefDecl);
    h.run([](Parser&) { return nullptr; });
    // A program may declare its own `char`. The name then resolves to that declaration and the
    // advice must not appear.
    h.scopes().declare_symbol("char", decl);
    h.parse_expr();
    EXPECT_TRUE(h.errors().empty());
}

// Deeply nested input must give one clean error and leave the host alive.
TEST(ExprTest, DeepNestingReportsOnce) {
    // Far more levels than the parser accepts, so every opener below reaches the limit long before
    // the input ends.
    const int n = 100000;
    for (const char* open : {"(", "[", "-", "f(", "a ?? ", "Point{", "(a, "}) {
        std::string unclosed = "v = ";
        for (int i = 0; i < n; ++i) unclosed += open;
        std::vector<std::string> errors;
        parse_one(unclosed, &errors);
        ASSERT_EQ(errors.size(), 1u) << open << ": " << errors[0] << " / " << errors[1];
        // Only the text is searched for, because the column depends on how many characters each
        // opener has.
        EXPECT_NE(errors[0].find("expression nested too deeply"), std::string::npos) << open;
    }
    // Balanced nesting: the enclosing levels close normally after the skip.
    for (const char* pair : {"()", "[]"}) {
        std::string source = "v = ";
        for (int i = 0; i < n; ++i) source += pair[0];
        source += "x";
        for (int i = 0; i < n; ++i) source += pair[1];
        // The second statement is there to show that the parser is usable again after the skip.
        source += "; y;";
        ParseHarness h(source);
        h.parse_expr();
        ASSERT_EQ(h.errors().size(), 1u) << pair;
        // "v = " fills columns 1 to 4, so bracket number k stands at column 4 + k. Printed columns
        // are one higher, so 262 means column 261, the 257th bracket: 256 levels open and the next
        // one is refused. A change to the limit, or to the levels used by the code around it,
        // moves this number.
        EXPECT_EQ(h.errors()[0], "1:262: expression nested too deeply") << pair;
        // The skip must stop at the closer that matches the refused bracket, leaving the outer
        // levels to take theirs. Skipping too little or too much would leave the parser somewhere
        // other than this semicolon.
        EXPECT_TRUE(h.parser().next_is(TokenType::SEMICOLON)) << pair;
        h.parser().next();
        EXPECT_EQ(sexpr(h.parse_expr()), "y");
    }
}

}  // namespace
}  // namespace zk::test
