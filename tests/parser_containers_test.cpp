#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_harness.h"
#include "sema/kinds.h"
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
using zk::test::top;

TEST(ParserContainers, StructLikeTrees) {
    const TreeCase cases[] = {
        {"struct S {}", "(root (struct S))"},
        {"interface I {}", "(root (interface I))"},
        {"union U {}", "(root (union U))"},
        {"struct S {};", "(root (struct S))"},
        {"export private struct S { x: int; }", "(root (struct S :export :private (field x :type int)))"},
        {"struct S<'a, T: 'a, U: A + B = int> { x: &'a T; }",
         "(root (struct S :tparams ((tparam T :lifetime a) (tparam U :bounds (A B) :default int)) "
         ":lifetimes ((lifetime a)) (field x :type (Reference a T))))"},
        {"struct S { func new() {} func delete() {} func get() int { return 1; } static func make() {} }",
         "(root (struct S (ctor new () :body (block)) (dtor delete () :body (block)) "
         "(method get () :ret int :body (block (return 1))) (method make :static () :body (block))))"},
        {"interface I { ...J; func f(); func g() {} func h() }",
         "(root (interface I (embed __embed :type J) (method f ()) (method g () :body (block)) (method h ())))"},
        {"struct S { impl I, J { func f() {} } }",
         "(root (struct S (impl I J :members ((method f () :body (block))))))"},
        {"struct S<T> { impl where T: A + B, T: C { func f() {} } }",
         "(root (struct S :tparams ((tparam T)) (impl :where T A :where T B :where T C "
         ":members ((method f () :body (block))))))"},
        {"struct S { impl I where T: A {} }", "(root (struct S (impl I :where T A)))"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_module(c.source), c.tree) << c.source;
}

TEST(ParserContainers, EnumTrees) {
    const TreeCase cases[] = {
        {"enum E {}", "(root (enum E))"},
        {"enum E { A, B = 1 << 2, C }", "(root (enum E (variant A) (variant B :value (<< 1 2)) (variant C)))"},
        {"enum E { A(int, string, bool) }",
         "(root (enum E (variant A :struct (struct A (field 0 :type int) (field 1 :type string) "
         "(field 2 :type bool)) :tuple (int string bool))))"},
        {"enum E { A { x: int; }, B }", "(root (enum E (variant A :struct (struct A (field x :type int))) (variant B)))"},
        {"enum E<T = int> { A(T) };", "(root (enum E :tparams ((tparam T :default int)) "
                                      "(variant A :struct (struct A (field 0 :type T)) :tuple (T))))"},
        {"enum E: u8 as tag { A }", "(root (enum E :discriminator tag :dtype u8 (variant A)))"},
        {"enum E { A, B; struct { n: int; func m() {} } }",
         "(root (enum E :base (struct E.BaseStruct (field n :type int) (method m () :body (block))) "
         "(variant A) (variant B)))"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_module(c.source), c.tree) << c.source;
}

TEST(ParserContainers, NodeFields) {
    ParseHarness h("struct S<T> { x: T; impl I { func f() {} } };\nenum E { A(int, *T), B { y: int; } }");
    h.parse_module();
    EXPECT_TRUE(h.errors().empty());

    Node* s = top(h, 0);
    EXPECT_EQ(s->token->type, zk::TokenType::KW_STRUCT);
    EXPECT_EQ(s->start_token, s->token);
    EXPECT_EQ(s->end_token->type, zk::TokenType::SEMICOLON);
    Node* name_token_owner = s->data.struct_decl->type_params[0]->data.type_param->source_decl;
    EXPECT_EQ(name_token_owner, s);
    for (Node* member : s->data.struct_decl->members) EXPECT_EQ(member->parent, s);
    Node* impl = s->data.struct_decl->members[1];
    ASSERT_EQ(impl->type, NodeType::ImplementBlock);
    EXPECT_EQ(impl->start_token, impl->token);
    EXPECT_EQ(impl->end_token->type, zk::TokenType::RBRACE);
    EXPECT_EQ(impl->data.implement_block->members[0]->parent, impl);

    Node* e = top(h, 1);
    EXPECT_EQ(e->token->str, "E");
    EXPECT_EQ(e->token->node, e);
    EXPECT_EQ(e->start_token->type, zk::TokenType::KW_ENUM);
    EXPECT_EQ(e->end_token->type, zk::TokenType::RBRACE);
    Node* a = e->data.enum_decl->variants[0];
    EXPECT_EQ(a->data.enum_variant->parent, e);
    Node* body = a->data.enum_variant->struct_body;
    EXPECT_EQ(body->parent, a);
    EXPECT_EQ(body->data.struct_decl->kind, zk::ContainerKind::Struct);
    EXPECT_TRUE(a->data.enum_variant->is_tuple_form);
    Node* f1 = body->data.struct_decl->members[1];
    EXPECT_EQ(f1->name, "1");
    EXPECT_TRUE(f1->data.var_decl->is_field);
    EXPECT_EQ(f1->parent, body);
    // The field's token is the first token of its type.
    EXPECT_EQ(f1->data.var_decl->identifier->type, zk::TokenType::MUL);
    EXPECT_EQ(f1->token, f1->data.var_decl->identifier);
    EXPECT_FALSE(e->data.enum_decl->variants[1]->data.enum_variant->is_tuple_form);

    // Struct declarations are exported only with `export`.
    EXPECT_TRUE(h.module()->exports.empty());
}

TEST(ParserContainers, Messages) {
    const ErrorCase cases[] = {
        {"enum E { A; x }", {"1:14: expected 'struct', got 'x'"}},
        {"enum E { A(int string) }", {"1:17: expected ',' after tuple enum member type, got 'string'"}},
        {"enum E { A B }", {"1:13: expected ',' after enum member, got 'B'"}},
        {"struct S { 5 }", {"1:13: expected an identifier, got '5'"}},
        // A word typed before a modifier or `func` (`mut` on its way), or
        // standing for `func` before a method's name: one message, and the
        // method is read whole.
        {"struct S {\n    mu func f(x: int) {}\n    func g() {}\n}", {"2:6: unexpected 'mu'"}},
        {"struct S {\n    impl J {\n        pu static func f() {}\n    }\n}", {"3:10: unexpected 'pu'"}},
        {"interface J {\n    fun run(x: int);\n    func g();\n}", {"2:6: expected 'KW_FUNC', got 'fun'"}},
        {"struct S {\n    n: int;\n    fun new() {\n        this.n = 1;\n    }\n    fun delete() {}\n}",
         {"3:6: expected 'KW_FUNC', got 'fun'", "6:6: expected 'KW_FUNC', got 'fun'"}},
        // Words between a method's result type and the "{" ending its line
        // (`mut` misspelt in `&mut S`): one message, the body read.
        {"struct S {\n    func get(x: int) &mu S {\n        if x > 0 {\n            return this;\n        }\n        return this;\n    }\n    func g() {}\n}",
         {"2:27: unexpected 'S'"}},
        // A word standing for `impl` before the interfaces' names.
        {"struct S {\n    imp J, K {\n        func a() {}\n    }\n    func g() {}\n}", {"2:6: unexpected 'imp'"}},
        {"struct S {\n    f func(x: int) void;\n}", {"2:8: expected ':', got 'func'"}},
        // A stray token between an implement block's methods is one
        // "unexpected"; the method after it is read whole.
        {"struct S {\n    impl J {\n        func a() {}  /\n        func b(x: int) {}\n    }\n}",
         {"3:23: unexpected '/'"}},
        {"struct S {\n    impl J {\n        func a() {};\n        func b(x: int) {}\n    }\n}", {"3:21: unexpected ';'"}},
        // A statement left in an implement block (its method's header and
        // "}" deleted): one message a line.
        {"struct S {\n    impl J {\n            this.n = o.n;\n            this.n += 1;\n    }\n    func g() {}\n}",
         {"3:14: unexpected 'this'", "4:14: unexpected 'this'"}},
        // A payload of fields whose variant's name is being typed: one
        // message, and the variants after it are read.
        {"enum E {\n    A,\n    \n        x: int;\n        y: int;\n    },\n    B(int),\n    C { z: int; },\n}",
         {"4:10: unexpected 'x'"}},
        // Each variant's payload has a scope of its own.
        {"enum E { A { x: int; }, B { x: int; } }", {}},
        {"enum E { A { x: int }, B { x: int } }", {"1:22: expected ';', got '}'", "1:36: expected ';', got '}'"}},
        {"enum E { A { x: int; x: int; } }", {"1:23: 'x' redeclared"}},
        {"struct S<T, T> {}", {"1:14: 'T' redeclared"}},
        {"struct S {}\nenum S {}", {"2:7: 'S' redeclared"}},
        // Both passes meet the end of input in the body: one error.
        {"struct S {", {"1:11: unexpected end-of-file"}},
        // A body whose "}" is missing ends before the declaration that opens
        // the next line at its header's column, which stays a declaration.
        {"interface I {\n    func f();\n\nstruct S {\n    x: int;\n}", {"4:2: expected '}', got 'struct'"}},
        {"struct S {\n    x: int;\n\nfunc f() {}", {"4:2: expected '}', got 'func'"}},
        // A word alone on its line in an interface is a `func` being typed:
        // the next line's method is whole.
        {"interface I {\n    f\n    func g(x: int) int;\n}", {"2:6: expected 'KW_FUNC', got 'f'"}},
        {"enum E {\n    A,\n\nexport func f() {}", {"4:2: expected '}', got 'export'"}},
        // Only a declaration back at that column ends it: a method indented
        // below, or a body's statement written at the column, does not.
        {"struct S {\n    x: int;\n    func f() {}\n", {"4:1: unexpected end-of-file"}},
        {"struct S {}\nstruct S {}", {"2:2: 'S' redeclared"}},
        // A tuple payload being typed ends before the next variant's line;
        // one written over several lines is whole.
        {"enum E {\n    A(st\n    B { x: int; },\n}", {"3:6: expected ')', got 'B'"}},
        {"enum E {\n    A(string, \n    B(int),\n}", {"3:6: expected ')', got 'B'"}},
        {"enum E {\n    A(\n    B = 2,\n}", {"3:6: expected ')', got 'B'"}},
        // Likewise a payload of fields whose "}" is still to come.
        {"enum E {\n    A { x: int;\n    B,\n    C(int),\n}", {"3:6: expected '}', got 'B'"}},
        {"enum E {\n    A {\n    B(int),\n}", {"3:6: expected '}', got 'B'"}},
        {"enum E {\n    A {\n        x: int;\n    },\n    B,\n}", {}},
        {"enum E {\n    A(int,\n    string),\n    B(\n        int\n    ),\n}", {}},
        // A variant's name being typed above the fields of its payload, its
        // "{" still to come: the indented lines are its payload.
        {"enum E {\n    A\n        x: int;\n        y: int;\n    },\n    B,\n}", {"3:10: expected '{', got 'x'"}},
        {"enum E {\n    A\n        = 1,\n    B,\n}", {}},
        // An `impl` line being typed: without its "{", or with a "{" that the
        // struct's "}" closes, it holds the lines indented below it, and the
        // methods after them stay the struct's (the next struct too).
        {"struct S {\n    impl N\n\n    mut func f() {\n        if x {\n        }\n    }\n}\nstruct T {\n    y: int;\n}",
         {"4:6: expected '{', got 'mut'"}},
        {"struct S {\n    impl N {\n\n    mut func f() {\n        if x {\n        }\n    }\n}\nstruct T {\n    y: int;\n}",
         {"4:6: expected '}', got 'mut'"}},
        {"struct S {\n    impl N {\n        func f() {}\n}\nstruct T {}", {"2:13: unexpected '{'"}},
        {"struct S {\n    impl N {\n}\nstruct T {}", {"2:13: unexpected '{'"}},
        {"struct S {\n    impl N\n}\nstruct T {}", {"3:2: expected '{', got '}'"}},
        {"struct S {\n    impl\n\n    func new() {}\n}\nstruct T {}", {"4:6: expected type identifier, got 'func'"}},
        // A method's "}" deleted inside the block: said once, there, and
        // the method after it stays a member.
        {"struct S {\n    impl N {\n        func f() {\n            return;\n\n        func g() {\n        }\n    }\n}\nstruct T {}",
         {"6:10: expected '}', got 'func'"}},
        {"struct S {\n    func f() bool {\n        return true;\n\n    mut func g(i: int) {\n        this.x = i;\n    }\n}",
         {"5:6: expected '}', got 'mut'"}},
        // Written whole, methods at the line's column are the block's.
        {"struct S {\n    impl N {\n    func f() {}\n    }\n    func g() {}\n}", {}},
        // A method's header line deleted: its body's lines and "}" go with
        // one message, and the members after it stay the struct's. A member
        // indented deeper than the others is still a member.
        {"struct S {\n    x: int;\n        if this.x > 0 {\n            return;\n        }\n        this.x = 1;\n    }\n    func g() {}\n}\nstruct T {}",
         {"3:10: unexpected 'if'"}},
        {"struct S {\n    x: int;\n        total(1);\n    }\n    func g() {}\n}", {"3:10: unexpected 'total'"}},
        {"struct S {\n    x: int;\n        y: int;\n        func f() {}\n    func g() {}\n}", {}},
        // A struct's or enum's name, type parameters or "{" still to be
        // typed above the lines of its body: those are its members or
        // variants, and the declarations after it stay whole. A list of
        // type parameters written over several lines is read.
        {"struct\n    x: int;\n    func m() {}\n}\nstruct T {}", {"2:6: expected an identifier, got 'x'"}},
        {"struct S<\n    x: int;\n}\nstruct T {}", {"2:6: expected '>', got 'x'"}},
        {"struct S<T,\n    func m() {}\n}\nstruct T {}", {"2:6: expected '>', got 'func'"}},
        {"struct S<\n    A,\n    B\n> {\n    x: A;\n}", {}},
        {"enum\n    A,\n    B(int),\n}\nstruct T {}", {"2:6: expected an identifier, got 'A'"}},
        {"enum E\n    A,\n    B(int),\n}\nstruct T {}", {"2:6: expected '{', got 'A'"}},
        // Modifiers alone above a method's body: the body is no member.
        {"struct S {\n    x: int;\n    mut\n        if this.x > 0 {\n            return;\n        }\n    }\n    func g() {}\n}", {"4:10: expected an identifier, got 'if'"}},
        {"struct S {\n    mut unsafe\n    func g() {}\n}", {}},
        // Likewise in an `impl` block, and a method's name or parameters
        // still to be typed: the next line is the body's.
        {"struct S {\n    impl C {\n        mut\n            this.x = o.x;\n        }\n        func g() {}\n    }\n}",
         {"4:14: expected 'KW_FUNC', got 'this'"}},
        {"struct S {\n    impl C {\n        mut func\n            this.x = o.x;\n        }\n    }\n}",
         {"4:14: expected an identifier, got 'this'"}},
        {"struct S {\n    impl C {\n        mut func copy\n            this.x = o.x;\n        }\n    }\n}",
         {"4:14: expected '(', got 'this'"}},
        {"struct S {\n    func\n        return;\n    }\n}", {"3:10: expected an identifier, got 'return'"}},
        // A keyword as the last word of the header's line where a name goes
        // (`in` on the way to `index`): the name is still being typed, the
        // next line is the body's.
        {"struct S {\n    func in\n        return;\n    }\n    func g() {}\n}", {"2:11: expected an identifier, got 'in'"}},
        {"struct S {\n    func index(in\n        return this.x;\n    }\n    func g() {}\n}",
         {"2:17: expected an identifier, got 'in'"}},
        {"func for\n    return;\n}\nfunc g() {}", {"1:7: expected an identifier, got 'for'"}},
        {"func f(a: int, as\n    g(a);\n}\nfunc g(a: int) {}", {"1:17: expected an identifier, got 'as'"}},
        // Where a type goes (`&in` on the way to `&int`), in a parameter, a
        // function type's parameter and a local; the body's own pass says
        // nothing more at the line it left whole.
        {"func a(k: func(x: &in\n    var n = 0;\n}\nfunc b(m: in\n    return m;\n}\nfunc c() {\n    let x: in\n    let y = 1;\n}",
         {"1:21: expected type identifier, got 'in'", "4:12: expected type identifier, got 'in'",
          "8:13: expected type identifier, got 'in'"}},
        // A lambda's parameter type still to be typed above its body: the
        // body's statements stay whole. A type written on the next line is
        // read.
        {"func f() {\n    on(func(e: &\n        g(e);\n        n += 1;\n    });\n}", {"3:10: expected type identifier, got 'g'"}},
        {"func f() {\n    on(func(e:\n        items[0] = 1;\n    });\n}", {"3:10: expected type identifier, got 'items'"}},
        {"func f(e: &\n    Event, n: int) {}", {}},
        {"struct S {\n    func new\n    () {}\n}", {}},
        // An `impl` line deleted above the methods it held: its "}" is a
        // stray one, and the members after it stay the struct's.
        {"struct S {\n    x: int;\n\n        func f() {}\n    }\n\n    impl N {\n        func g() {}\n    }\n    func h() {}\n}\nstruct T {}",
         {"5:6: unexpected '}'"}},
        // A field's default value still to be typed above the next member:
        // that member stays whole. A value written on the next line is read.
        {"struct S {\n    x: int =\n\n    impl N {\n        func f() {}\n    }\n    y: int;\n}", {"4:6: unexpected 'impl'"}},
        {"struct S {\n    x: int =\n    y: int;\n}", {"3:6: unexpected 'y'"}},
        {"struct S {\n    x: int = \n    static func g() {}\n}", {"3:6: unexpected 'static'"}},
        {"struct S {\n    x: int =\n    func g() {}\n}", {"3:6: unexpected 'func'"}},
        {"struct S {\n    x: int =\n        limit;\n    f: F =\n        func(a: int) int { return a; };\n}", {}},
        {"struct S {\n    func at(i: int) &mut {\n        return 1;\n    }\n    func g() {}\n}",
         {"2:27: expected type identifier, got '{'"}},
        // A "}" typed above the rest of a method's body in an `impl` block,
        // deeper than the method's line and above the method's own "}": it
        // is the one message, the lines below it stay the method's and the
        // methods after them the block's.
        {"struct S {\n    impl C {\n        func f() {\n            }\n            return;\n        }\n        func g() {}\n    }\n}",
         {"4:14: unexpected '}'"}},
        {"struct S {\n    impl C {\n        func f() {\n            }\n            let a = 1;\n            var b = a;\n        }\n        func g() {}\n    }\n}",
         {"4:14: unexpected '}'"}},
        // Typed at the method's column, it ends the method: the lines below
        // it go with one message.
        {"struct S {\n    impl C {\n        func f() {\n        }\n            return;\n        }\n        func g() {}\n    }\n}",
         {"5:14: unexpected 'return'"}},
        // The header of a block's first method gone (deleted, being retyped):
        // its body up to its "}" goes with one message, the members after it
        // stay.
        {"struct S {\n    impl C {\n            this.x = o.x;\n            return;\n        }\n        func g() {}\n    }\n}",
         {"3:14: unexpected 'this'"}},
        {"struct S {\n        this.x = 1;\n    }\n    x: int;\n    func g() {}\n}", {"2:10: unexpected 'this'"}},
        // A name or parameter list written on the next line is read.
        {"struct S {\n    func\n    copy() {}\n    func f\n    (a: int) {}\n}", {}},
        // A function type's list left open above the next field: that field
        // stays whole. A list written over lines, a parameter on each, and a
        // line that closes the list before its ";", are read.
        {"struct S {\n    run: func(e: &Ev\n    calls: int = 0;\n    func f() {}\n}", {"3:6: expected ')', got 'calls'"}},
        {"struct S {\n    run: func(\n    calls: int;\n}", {"3:6: expected ')', got 'calls'"}},
        {"struct S {\n    run: func(\n        e: int,\n        f: int) int;\n    calls: int;\n}", {}},
        {"func f(a: int\n    x = 1;\n}", {"2:6: expected ')', got 'x'"}},
        // `func` itself being typed: the line's word is read as the name.
        {"struct S {\n    impl C {\n        fu\n            return;\n        }\n    }\n}", {"3:10: expected 'KW_FUNC', got 'fu'", "4:14: expected '(', got 'return'"}},
    };
    for (const auto& c : cases) EXPECT_EQ(module_errors(c.source), c.errors) << c.source;
}

// A variant typed above the next one, its "," still to come: the next
// line's variant is kept (on one line, `A B`, the error takes B).
TEST(ParserContainers, VariantBeingTypedKeepsTheNextOne) {
    ParseHarness h("enum E {\n    A\n    B,\n    C,\n}");
    h.parse_module();
    EXPECT_EQ(h.errors(), Errors{"3:6: expected ',' after enum member, got 'B'"});
    EXPECT_EQ(top(h, 0)->data.enum_decl->variants.size(), 3u);
}

TEST(ParserContainers, ScopeRegistration) {
    ParseHarness h(
        "struct S<T> { x: int; func a() {} func b() { a(); } }\n"
        "enum E<U> { A { y: int; }; struct { func m() {} } }\n"
        "interface I { func f(); }");
    h.parse_module();
    EXPECT_TRUE(h.errors().empty());
    zk::Scope* module_scope = h.module()->scope;
    for (const char* name : {"S", "E", "I"}) EXPECT_NE(module_scope->find_one(name, false), nullptr) << name;
    for (const char* name : {"T", "U", "x", "y", "a", "b", "f", "m"}) {
        EXPECT_EQ(module_scope->find_one(name, false), nullptr) << name;
    }

    // Methods and type parameters live in the struct's scope; fields do not.
    Node* s = top(h, 0);
    Node* b = s->data.struct_decl->members[2];
    zk::Scope* struct_scope = b->data.fn_def->body->data.block->scope->parent;
    EXPECT_EQ(struct_scope->owner, s);
    EXPECT_EQ(struct_scope->find_one("a", false), s->data.struct_decl->members[1]);
    EXPECT_EQ(struct_scope->find_one("b", false), b);
    EXPECT_EQ(struct_scope->find_one("T", false), s->data.struct_decl->type_params[0]);
    EXPECT_EQ(struct_scope->find_one("x", false), nullptr);

    // The base struct's scope sits inside the enum's, which holds U.
    Node* e = top(h, 1);
    Node* m = e->data.enum_decl->base_struct->data.struct_decl->members[0];
    zk::Scope* base_scope = m->data.fn_def->body->data.block->scope->parent;
    EXPECT_EQ(base_scope->owner, e->data.enum_decl->base_struct);
    EXPECT_EQ(base_scope->find_one("m", false), m);
    EXPECT_EQ(base_scope->parent->owner, e);
    EXPECT_EQ(base_scope->parent->find_one("U", false), e->data.enum_decl->type_params[0]);
    EXPECT_EQ(base_scope->parent->find_one("y", false), nullptr);
    EXPECT_EQ(base_scope->parent->parent, module_scope);
    EXPECT_EQ(h.scopes().get_scope(), module_scope);
}

TEST(ParserContainers, HeadRunningIntoEndOfInputHasNoBody) {
    // Nothing after the unfinished head may be read again as its body: the
    // function before it is parsed once, and the names stay undeclared.
    for (const auto& [source, at] : {std::pair{"func f() { let x = 1; }\nstruct S<T", "2:11"},
                                     std::pair{"func f() { let x = 1; }\nenum E<T", "2:9"}}) {
        ParseHarness h(source);
        h.parse_module();
        EXPECT_EQ(h.errors(), (Errors{std::string(at) + ": unexpected 'END'"})) << source;
        Node* decl = top(h, 1);
        EXPECT_EQ(h.module()->scope->find_one(decl->name, false), nullptr) << source;
        if (decl->type == NodeType::StructDecl) {
            EXPECT_TRUE(decl->data.struct_decl->members.empty());
        } else {
            EXPECT_TRUE(decl->data.enum_decl->variants.empty());
        }
        EXPECT_EQ(zk::test::sexpr(top(h, 0)), "(fn f () :body (block (let x :init 1)))");
    }
}

TEST(ParserContainers, UnfinishedBodiesKeepFollowingDeclarations) {
    ParseHarness h(
        "struct S<T {}\n"
        "enum E { A(int }\n"
        "struct B\n"
        "func g() {}\n");
    h.parse_module();
    EXPECT_EQ(zk::test::sexpr(h.module()->root),
              "(root (struct S :tparams ((tparam T))) (enum E (variant A :struct (struct A (field 0 :type int)) "
              ":tuple (int))) (struct B) (fn g () :body (block)))");
    EXPECT_EQ(h.errors(), (Errors{"1:13: expected '>', got '{'", "4:2: expected '{', got 'func'",
                                  "2:17: expected ')', got '}'"}));
}

// A "{" left open in a method (`g(T{` or `if x {` being typed) pairs the
// `impl` block's "{" with the struct's "}" when braces are counted: the
// block still ends at the "}" at its column (or where the method's body took
// that "}"), and the members after it stay the struct's.
TEST(ParserContainers, BraceLeftOpenInAnImplBlockKeepsTheMembersAfterIt) {
    const std::string rest = "    impl D {\n        func h() {}\n    }\n}\nstruct U {}";
    const std::string kept = "(impl D :members ((method h () :body (block))))) (struct U))";
    const struct {
        const char* method;
        const char* tree;
        Errors errors;
    } cases[] = {
        {"            g(T{\n            return;\n        }\n    }\n",
         "(root (struct S (impl C :members ((method f () :body (block (call g (construct T)) (return))))) ",
         {"5:14: expected '}', got 'return'"}},
        {"            if x {\n            return;\n        }\n    }\n",
         "(root (struct S (impl C :members ((method f () :body (block (if x (block (return))))))) ",
         {"6:10: expected '}', got '}'"}},
    };
    for (const auto& c : cases) {
        ParseHarness h("struct S {\n    impl C {\n        func f() {\n" + std::string(c.method) + rest);
        h.parse_module();
        EXPECT_EQ(zk::test::sexpr(h.module()->root), c.tree + kept) << c.method;
        EXPECT_EQ(h.errors(), c.errors) << c.method;
    }
}

TEST(ParserContainers, MethodWithoutBodyKeepsNextMember) {
    ParseHarness h("struct S { func f()\n@[x] func g() {} }\nfunc h() {}");
    h.parse_module();
    EXPECT_EQ(zk::test::sexpr(h.module()->root),
              "(root (struct S (method f ()) (method g :attrs ((@ x)) () :body (block))) (fn h () :body (block)))");
    EXPECT_EQ(h.errors(), Errors{"2:2: expected '{', got '@'"});
}

}  // namespace
