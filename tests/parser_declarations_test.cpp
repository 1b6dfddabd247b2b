#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser_harness.h"
#include "sema/scope.h"

namespace {

using zk::ast::Node;
using zk::ast::NodeType;
using zk::test::dump_module;
using zk::test::module_errors;
using zk::test::ParseHarness;
using zk::test::ParseOptions;
using zk::test::Errors;
using zk::test::TreeCase;
using zk::test::ErrorCase;
using zk::test::RecoveryCase;
using zk::test::expect_recovery;
using zk::test::top;

// ---- Trees -------------------------------------------------------------------

TEST(ParserDeclarations, FunctionAndSpecTrees) {
    const TreeCase cases[] = {
        {"func f() {}", "(root (fn f () :body (block)))"},
        {"inline func f() {}", "(root (fn f () :body (block)))"},
        {"static func f() {}", "(root (fn f () :body (block)))"},
        {"private static func f() {}", "(root (fn f :private :static () :body (block)))"},
        {"export async unsafe func f() {}", "(root (fn f :export :async :unsafe () :body (block)))"},
        {"protected mut func f() {}", "(root (fn f :protected :mut () :body (block)))"},
        // An attribute after a modifier starts a new spec: only @[b] is kept.
        {"@[a] private @[b] func f() {}", "(root (fn f :attrs ((@ b)) () :body (block)))"},
        {"@[a] @[b.c] func f() {}", "(root (fn f :attrs ((@ a) (@ (. b c))) () :body (block)))"},
        {"@[if(platform.linux)] func f() {}",
         "(root (fn f :attrs ((@ (call if (. platform linux)))) () :body (block)))"},
        {"@[align(a.b, packed())] func f() {}",
         "(root (fn f :attrs ((@ (call align (. a b) (call packed)))) () :body (block)))"},
        {"func f(a: int, b: int = 1) int {}",
         "(root (fn f ((param a :type int) (param b :type int :default 1)) :ret int :body (block)))"},
        {"func f(a, ...) {}", "(root (fn f ((param a)) :vararg :body (block)))"},
        {"func f(a: int = 1, ...rest: int) {}",
         "(root (fn f ((param a :type int :default 1) (param rest :variadic :type int)) :body (block)))"},
        {"func f<T, ...U>(x: T) T {}",
         "(root (fn f :tparams ((tparam T) (tparam U :variadic)) ((param x :type T)) :ret T :body (block)))"},
        {"func f<'a, T: A + B, U: 'a>() {}",
         "(root (fn f :tparams ((tparam T :bounds (A B)) (tparam U :lifetime a)) :lifetimes ((lifetime a)) () "
         ":body (block)))"},
        {"func f() => {}", "(root (fn f ()))"},
        {"func f();", "(root (fn f ()))"},
        {"func f() func(int) int {}", "(root (fn f () :ret (fn-type ((param int)) :ret int) :body (block)))"},
        // A type without its ":" is still the parameter's (reported in Messages).
        {"func f(p Point, q &Point) {}",
         "(root (fn f ((param p :type Point) (param q :type (Reference Point))) :body (block)))"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_module(c.source), c.tree) << c.source;
}

TEST(ParserDeclarations, TypedefAndExternTrees) {
    const TreeCase cases[] = {
        {"typedef Id = int;", "(root (typedef Id int))"},
        {"typedef P<T, U = int> = *T;", "(root (typedef P :tparams ((tparam T) (tparam U :default int)) (Pointer T)))"},
        {"extern \"C\" { func a(); private func b(x: int) int; }",
         "(root (extern \"C\" (fn a :extern ()) (fn b :private :extern ((param x :type int)) :ret int)))"},
        {"export unsafe extern \"C\" { func a(); }", "(root (extern \"C\" :export :unsafe (fn a :export :unsafe :extern ())))"},
        {"extern \"C\" { import \"m\"; export * from \"n\"; func a(); }",
         "(root (extern \"C\" (fn a :extern ()) :imports ((import \"m\")) :exports ((export \"n\" :all))))"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_module(c.source), c.tree) << c.source;
}

// An extern block cut off right after `import` or `export` (someone typing
// at the end of the file): the block ends with one end-of-file error, and
// no loop turns without consuming a token (a failed expect at the end once
// stepped back onto the keyword, which the block then read again forever).
TEST(ParserDeclarations, ExternBlockCutOffInsideImportOrExport) {
    const ErrorCase cases[] = {
        {"extern \"C\" { import", {"1:20: expected identifier, '*', '{', or module path in import declaration"}},
        {"extern \"C\" { export", {"1:20: expected '*' or '{' in export declaration"}},
        {"extern \"C\" { import \"m\"", {"1:24: expected ';', got 'END'"}},
        {"extern \"C\" { export *", {"1:22: expected 'KW_FROM', got 'END'"}},
        {"extern \"C\" { import { a", {"1:24: expected '}', got 'END'"}},
    };
    for (const ErrorCase& c : cases) {
        for (bool format_mode : {false, true}) {
            ParseOptions options;
            options.format_mode = format_mode;
            ParseHarness h(c.source, options);
            Node* root = h.parse_module();
            ASSERT_NE(root, nullptr) << c.source;
            EXPECT_EQ(h.parser().stalled_loops(), 0u) << c.source;
            ASSERT_EQ(root->data.root->top_level_decls.size(), 1u) << c.source;
            Node* block = root->data.root->top_level_decls[0];
            EXPECT_EQ(block->data.extern_decl->imports.size() + block->data.extern_decl->exports.size(), 1u)
                << c.source;
            if (!format_mode) {
                EXPECT_EQ(h.errors(), c.errors) << c.source;
            }
        }
    }
}

TEST(ParserDeclarations, NodeFields) {
    ParseHarness h("func f<'a, T>(x: &'a T) {}\ntypedef Id = int;\nexport extern \"C\" { func g(); }");
    h.parse_module();
    EXPECT_TRUE(h.errors().empty());

    Node* fn = top(h, 0);
    auto* def = fn->data.fn_def;
    EXPECT_EQ(fn->start_token, fn->token);
    EXPECT_EQ(fn->token->str, "f");
    EXPECT_EQ(fn->token->node, fn);
    EXPECT_EQ(fn->end_token->type, zk::TokenType::RBRACE);
    EXPECT_EQ(def->fn_kind, zk::ast::FnKind::TopLevel);
    auto* proto = def->fn_proto->data.fn_proto;
    EXPECT_EQ(proto->fn_def_node, fn);
    EXPECT_EQ(def->fn_proto->name, "f");
    ASSERT_EQ(proto->lifetime_params.size(), 1u);
    EXPECT_EQ(proto->lifetime_params[0]->data.lifetime_param->index, 0);
    EXPECT_EQ(proto->lifetime_params[0]->data.lifetime_param->source_decl, fn);
    ASSERT_EQ(proto->type_params.size(), 1u);
    EXPECT_EQ(proto->type_params[0]->data.type_param->index, 0);  // lifetimes do not count
    EXPECT_EQ(proto->type_params[0]->data.type_param->source_decl, fn);
    EXPECT_EQ(proto->params[0]->parent_fn, fn);

    Node* td = top(h, 1);
    EXPECT_EQ(td->token->type, zk::TokenType::KW_TYPEDEF);
    EXPECT_EQ(td->data.typedef_decl->identifier->semantic_node, td);

    Node* ext = top(h, 2);
    EXPECT_EQ(ext->end_token->type, zk::TokenType::RBRACE);
    EXPECT_EQ(ext->data.extern_decl->type->str, "C");
    // Typedefs are exported always; the extern block's exported function
    // is added by the block itself, the block is not.
    ASSERT_EQ(h.module()->exports.size(), 2u);
    EXPECT_EQ(h.module()->exports[0], td);
    EXPECT_EQ(h.module()->exports[1], ext->data.extern_decl->members[0]);
}

// ---- Messages ----------------------------------------------------------------

TEST(ParserDeclarations, Messages) {
    // Columns are shown as the token's column plus one.
    const ErrorCase cases[] = {
        // The Error node of a bad term swallows "]", so "]" is missed at the next token.
        {"@[5] func f() {}", {"1:4: unexpected '5'", "1:7: expected ']', got 'func'"}},
        {"func f(a: int = 1, b: int) {}", {"1:21: required parameter cannot follow optional parameter"}},
        {"func f(a: int = 1, c: int, ...d: int) {}", {"1:21: required parameter cannot follow optional parameter"}},
        {"func f(a: int, a: int) {}", {"1:17: 'a' redeclared"}},
        {"func f() {}\nfunc f() {}", {"2:7: 'f' redeclared"}},
        // One message at a token: what else fails at it is the same fault.
        {"func delete() {}", {"1:7: expected an identifier, got 'delete'"}},
        {"func f(a: int", {"1:14: unexpected 'END'"}},
        // The prototype ends at the end of the type-parameter list.
        {"func f<T", {"1:9: unexpected 'END'"}},
        {"extern \"C\" { func a() { x; } func b(); }", {"1:24: expected ';', got '{'"}},
        {"extern \"C\" { func a();", {"1:23: unexpected end-of-file"}},
        // A parameter's type written without ":": one message, and the ")"
        // still closes the list.
        {"func f(p Point, q &Point) int {}", {"1:11: expected ':', got 'Point'", "1:20: expected ':', got '&'"}},
        {"func f(p\n    Point) {}", {"2:6: unexpected 'Point'"}},
        {"typedef T<A = int;", {"1:19: expected '>', got ';'"}},
    };
    for (const auto& c : cases) EXPECT_EQ(module_errors(c.source), c.errors) << c.source;
}

TEST(ParserDeclarations, FormatModeKeepsRedeclarationQuiet) {
    ParseOptions options;
    options.format_mode = true;
    EXPECT_TRUE(module_errors("func f() {}\nfunc f() {}", options).empty());
}

// ---- Scopes ------------------------------------------------------------------

TEST(ParserDeclarations, ScopeRegistration) {
    ParseHarness h("func f<T>(a: T, b: int) {}\ntypedef P<U> = *U;\nextern \"C\" { func g(); }");
    h.parse_module();
    EXPECT_TRUE(h.errors().empty());
    zk::Scope* module_scope = h.module()->scope;
    // Module scope: functions (extern ones too) and typedefs; never
    // parameters or type parameters.
    for (const char* name : {"f", "P", "g"}) EXPECT_NE(module_scope->find_one(name, false), nullptr) << name;
    for (const char* name : {"T", "U", "a", "b"}) EXPECT_EQ(module_scope->find_one(name, false), nullptr) << name;

    // The body's scope holds the parameters and the type parameters.
    Node* fn = top(h, 0);
    zk::Scope* body_scope = fn->data.fn_def->body->data.block->scope;
    ASSERT_NE(body_scope, nullptr);
    EXPECT_EQ(body_scope->owner, fn);
    auto* proto = fn->data.fn_def->fn_proto->data.fn_proto;
    EXPECT_EQ(body_scope->find_one("a", false), proto->params[0]);
    EXPECT_EQ(body_scope->find_one("b", false), proto->params[1]);
    EXPECT_EQ(body_scope->find_one("T", false), proto->type_params[0]);
    EXPECT_EQ(body_scope->parent, module_scope);
    EXPECT_EQ(h.scopes().get_scope(), module_scope);
}

TEST(ParserDeclarations, TypedefParamsVisibleOnlyInItsType) {
    ParseHarness h("typedef P<T> = *T;\ntypedef Q = T;");
    h.parse_module();
    Node* p = top(h, 0);
    Node* inner = p->data.typedef_decl->type->data.sigil_type->type;
    ASSERT_EQ(inner->type, NodeType::Identifier);
    EXPECT_EQ(inner->data.identifier->decl, p->data.typedef_decl->type_params[0]);
    Node* q = top(h, 1)->data.typedef_decl->type;
    ASSERT_EQ(q->type, NodeType::Identifier);
    EXPECT_EQ(q->data.identifier->decl, nullptr);
}

TEST(ParserDeclarations, ExternFunctionMayUseReservedName) {
    ParseOptions later;
    later.revision = zk::Revision::Later;
    EXPECT_TRUE(module_errors("extern \"C\" { func __rt_alloc(); }", later).empty());
    EXPECT_EQ(module_errors("func __f() {}", later), Errors{"1:7: identifiers starting with '__' are reserved"});
}

// ---- Half-typed code ---------------------------------------------------------

// A header line being typed has no "{" yet: the lines indented below it, up
// to the "}" at its column, are still its body, and what follows keeps its
// place. The result and a parameter still to be typed are unknown, not void
// or missing.
TEST(ParserDeclarations, HeaderBeingTypedKeepsItsBody) {
    const RecoveryCase cases[] = {
        {"func total(ca\n    let s = 0;\n    return s;\n}\nfunc g() {}",
         {"2:6: expected ')', got 'let'"},
         "(root (fn total ((param ca :type (error 'let'))) :ret (error 'let') :body (block :nobraces (let s :init 0) "
         "(return s))) (fn g () :body (block)))"},
        {"struct S {\n    func m()\n        return 1;\n    }\n    func k() {}\n}",
         {"3:10: expected '{', got 'return'"},
         "(root (struct S (method m () :ret (error 'return') :body (block :nobraces (return 1))) "
         "(method k () :body (block))))"},
        {"func f(n: int) {\n    if n > 1\n        g(1);\n    }\n    g(2);\n}\nfunc h() {}",
         {"3:10: expected '{', got 'g'"},
         "(root (fn f ((param n :type int)) :body (block (if (> n 1) (block :nobraces (call g 1))) (call g 2))) "
         "(fn h () :body (block)))"},
        // Its "}" deleted as well: the body ends where the indentation does.
        {"func f(n: int) {\n    while n > 1\n        g(1);\n    g(2);\n}",
         {"3:10: expected '{', got 'g'"},
         "(root (fn f ((param n :type int)) :body (block (while (> n 1) (block :nobraces (call g 1))) (call g 2))))"},
        {"struct P\n    x: int;\n    func get() int { return this.x; }\n}\nfunc g() {}",
         {"2:6: expected '{', got 'x'"},
         "(root (struct P (field x :type int) (method get () :ret int :body (block (return (. this x))))) "
         "(fn g () :body (block)))"},
        // A parameter list cut by the body's first line, which holds no
        // parameter; a list written over several lines still holds its own.
        {"struct S {\n    func new(w\n        this.n = w;\n    }\n}",
         {"3:10: expected ')', got 'this'"},
         "(root (struct S (ctor new ((param w :type (error 'this'))) :ret (error 'this') :body (block :nobraces "
         "(= (. this n) w)))))"},
        {"func f(\n    a: int,\n    b: int\n) int {\n    return a;\n}", {},
         "(root (fn f ((param a :type int) (param b :type int)) :ret int :body (block (return a))))"},
        // Valid text keeps its braces' pairs, whatever column an inner "}"
        // stands at.
        {"func f() {\n    let s = S{\n    a: 1\n};\n    g(s);\n    }\nfunc h() {}", {},
         "(root (fn f () :body (block (let s :init (construct S :fields ((init a 1)))) (call g s))) (fn h () :body (block)))"},
        // A line indented no deeper is no body.
        {"func f(n: int) {\n    if n > 1\n    g(2);\n}",
         {"3:6: expected '{', got 'g'"},
         "(root (fn f ((param n :type int)) :body (block (if (> n 1) (block :nobraces)) (call g 2))))"},
    };
    for (const RecoveryCase& c : cases) expect_recovery(c);
}

TEST(ParserDeclarations, FunctionWithoutBodyKeepsFollowingDeclarations) {
    const char* source =
        "func f()\n"
        "func g() { let x = 1; }\n"
        "struct S {}\n"
        "func h(a: int\n"
        "let y = 2;\n";
    ParseHarness h(source);
    Node* root = h.parse_module();
    EXPECT_EQ(zk::test::sexpr(root),
              "(root (fn f ()) (fn g () :body (block (let x :init 1))) (struct S) (fn h ((param a :type int)) "
              ":ret (error 'let')) (let y :init 2))");
    // The parameter list left open before `let` is one fault: the missing
    // body is not reported again at the same token.
    EXPECT_EQ(h.errors(), (Errors{"2:2: expected '{', got 'func'", "5:2: expected ')', got 'let'"}));
}

TEST(ParserDeclarations, DeepAttributeNestingIsRefused) {
    std::string source = "@[";
    for (int i = 0; i < 100000; ++i) source += "a(";
    source += "] func f() {}";
    Errors errors = module_errors(source);
    ASSERT_FALSE(errors.empty());
    // The root and the declaration count as the first two levels.
    EXPECT_EQ(errors[0], "1:511: expression nested too deeply");
    EXPECT_LE(errors.size(), 3u);
}

// An attribute cut off after a dot ends with one message at the end of input.
TEST(ParserDeclarations, AttributeCutOffAtADot) {
    for (const char* source : {"@[a.", "@[a.b.", "func f() { @[if(a."}) {
        Errors errors = module_errors(source);
        // The end of input is the position of the text's last character.
        const std::string at_end = "1:" + std::to_string(std::string_view(source).size() + 1) + ":";
        EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [&](const std::string& e) { return e.starts_with(at_end); }),
                  1)
            << source << testing::PrintToString(errors);
    }
}

// ---- Lambdas -----------------------------------------------------------------

TEST(ParserDeclarations, LambdaTrees) {
    const TreeCase cases[] = {
        {"func(x: int) int { return x; }", "(lambda ((param x :type int)) :ret int :body (block (return x)))"},
        {"(x: int, y: int) => x + y",
         "(lambda ((param x :type int) (param y :type int)) :body (block :arrow :nobraces (return (+ x y))))"},
        {"(x) int => x", "(lambda ((param x)) :ret int :body (block :arrow :nobraces (return x)))"},
        {"() => {}", "(lambda () :body (block))"},
    };
    for (const auto& c : cases) EXPECT_EQ(zk::test::dump_expr(c.source), c.tree) << c.source;
}

TEST(ParserDeclarations, LambdaFields) {
    ParseHarness h("func [a, b](x: int) { x; }");
    Node* fn = h.parse_expr();
    ASSERT_EQ(fn->type, NodeType::FnDef);
    auto* def = fn->data.fn_def;
    EXPECT_EQ(def->fn_kind, zk::ast::FnKind::Lambda);
    EXPECT_TRUE(fn->name.empty());
    ASSERT_EQ(def->value_captures.size(), 2u);
    EXPECT_EQ(def->value_captures[0], "a");
    EXPECT_EQ(def->value_captures[1], "b");
    ASSERT_NE(def->decl_spec, nullptr);
    EXPECT_EQ(def->decl_spec->flags, 0u);
    EXPECT_EQ(fn->parent_fn, h.enclosing_fn());
    EXPECT_EQ(def->fn_proto->data.fn_proto->fn_def_node, fn);
    Node* x = def->fn_proto->data.fn_proto->params[0];
    EXPECT_EQ(x->parent_fn, fn);
    EXPECT_EQ(def->body->data.block->scope->find_one("x", false), x);

    ParseHarness arrow("(x) => x");
    Node* lambda = arrow.parse_expr();
    Node* body = lambda->data.fn_def->body;
    EXPECT_EQ(body->token->type, zk::TokenType::ARROW);
    Node* ret = body->data.block->statements[0];
    EXPECT_EQ(ret->token->type, zk::TokenType::ARROW);
    Node* value = ret->data.return_stmt->expr;
    ASSERT_EQ(value->type, NodeType::Identifier);
    EXPECT_EQ(value->data.identifier->decl, lambda->data.fn_def->fn_proto->data.fn_proto->params[0]);
}

}  // namespace
