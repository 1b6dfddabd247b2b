#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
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
using zk::test::ErrorCase;

TEST(ParserFrameworkTest, EmptyModuleHasRootOnEndToken) {
    ParseHarness h("");
    Node* root = h.parse_module();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type, NodeType::Root);
    EXPECT_EQ(h.module()->root, root);
    EXPECT_EQ(root->token->type, TokenType::END);
    EXPECT_TRUE(root->data.root->top_level_decls.empty());
    EXPECT_TRUE(h.errors().empty());
}

struct ModuleCase {
    const char* source;
    const char* tree;
};

class ModuleTreeTest : public testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleTreeTest, Parses) {
    ParseHarness h(GetParam().source);
    EXPECT_EQ(sexpr(h.parse_module()), GetParam().tree);
    EXPECT_TRUE(h.errors().empty()) << testing::PrintToString(h.errors());
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, ModuleTreeTest,
    testing::Values(
        // `inline` and a lone leading `static` change nothing at top level.
        ModuleCase{"inline func f() {}", "(root (fn f () :body (block)))"},
        ModuleCase{"static func f() {}", "(root (fn f () :body (block)))"},
        ModuleCase{"private static func f() {}", "(root (fn f :private :static () :body (block)))"},
        ModuleCase{"export func f() {}", "(root (fn f :export () :body (block)))"},
        ModuleCase{"export private func f() {}", "(root (fn f :export :private () :body (block)))"},
        // A body may refer to a later declaration: every top-level name is
        // declared before any body is read.
        ModuleCase{"func f() { let p = S{}; }\nstruct S {}",
                   "(root (fn f () :body (block (let p :init (construct S)))) (struct S))"}),
    zk::test::SourceName());

TEST(ParserFrameworkTest, LaterDeclarationIsVisibleInEarlierBody) {
    ParseHarness h("func f() { g(); }\nfunc g() {}");
    Node* root = h.parse_module();
    ASSERT_EQ(root->data.root->top_level_decls.size(), 2u);
    Node* body = root->data.root->top_level_decls[0]->data.fn_def->body;
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->data.block->statements.size(), 1u);
    Node* call = body->data.block->statements[0];
    ASSERT_EQ(call->type, NodeType::FnCallExpr);
    Node* callee = call->data.fn_call_expr->fn_ref_expr;
    EXPECT_EQ(callee->data.identifier->decl, root->data.root->top_level_decls[1]);
}

struct ExportCase {
    const char* source;
    std::vector<std::string> exported;
};

TEST(ParserFrameworkTest, ExportsList) {
    const ExportCase cases[] = {
        {"typedef T = int;", {"T"}},
        {"export typedef T = int;", {"T"}},
        {"struct S {}", {}},
        {"export struct S {}", {"S"}},
        {"export interface I {}", {"I"}},
        {"export union U {}", {"U"}},
        {"export enum E { A }", {"E"}},
        {"enum E { A }", {}},
        {"export func f() {}", {"f"}},
        {"func f() {}", {}},
        {"export let x = 1;", {"x"}},
        {"let x = 1;", {}},
        {"import a;", {}},
        {"export * from a;", {}},
        {"export func f() {}\nfunc g() {}\ntypedef T = int;", {"f", "T"}},
    };
    for (const ExportCase& c : cases) {
        ParseHarness h(c.source);
        h.parse_module();
        std::vector<std::string> names;
        for (Node* n : h.module()->exports) names.push_back(n->name);
        EXPECT_EQ(names, c.exported) << c.source;
    }
}

class ModuleErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ModuleErrorTest, Reports) {
    EXPECT_EQ(module_errors(GetParam().source), GetParam().errors) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ModuleErrorTest,
    testing::Values(
        // Recovery skips to the first declaration start; the rest parses.
        ErrorCase{"} func f() {}", {"1:2: unexpected '}'"}},
        ErrorCase{"} ) ]\nfunc f() {}", {"1:2: unexpected '}'"}},
        ErrorCase{"func f() {}\nfunc f() {}", {"2:7: 'f' redeclared"}},
        ErrorCase{"func f() {", {"1:11: unexpected end-of-file"}},
        ErrorCase{"func f() { return 1 }", {"1:22: expected ';', got '}'"}},
        // `mut` starts a declaration for the first pass but is no modifier:
        // reported, and the following function still parses.
        ErrorCase{"mut func f() {}", {"1:2: unexpected 'mut'"}},
        ErrorCase{"func f() {}\n  42\nfunc g() {}", {"2:4: unexpected '42'"}},
        // A declaration being typed or misspelt: its body goes with the one
        // message, instead of each member read as a declaration of its own.
        ErrorCase{"export stru\n    x: int;\n    func m() {}\n}\nfunc g() { return 1 }",
                  {"1:9: unexpected 'stru'", "5:22: expected ';', got '}'"}},
        ErrorCase{"strct S {\n    x: int;\n    func m() { if a {} }\n}\nfunc g() {}", {"1:2: unexpected 'strct'"}},
        ErrorCase{"stru\n    x: int;\nfunc g() { return 1 }", {"1:2: unexpected 'stru'", "3:22: expected ';', got '}'"}},
        // A stray line of its own, or a declaration after the stray token on
        // its line, is not such a body.
        ErrorCase{"x = 1;\n    func g() { return 1 }", {"1:2: unexpected 'x'", "2:26: expected ';', got '}'"}},
        ErrorCase{"x func g() { return 1 }", {"1:2: unexpected 'x'", "1:24: expected ';', got '}'"}},
        ErrorCase{"fun\n    let size = 1;\n    return size;\n}\nfunc g() { return 1 }",
                  {"1:2: unexpected 'fun'", "5:22: expected ';', got '}'"}},
        // The body of a header line that is gone (deleted, or a modifier
        // alone above it): the lines indented deeper than the declarations
        // around them and the "}" that ended the body go with one message.
        ErrorCase{"func f() {}\n    x: int;\n    func m() {\n        g();\n    }\n}\nfunc g() { return 1 }",
                  {"2:6: unexpected 'x'", "7:22: expected ';', got '}'"}},
        ErrorCase{"export\n    x: int;\n    func m() {}\n}\nfunc g() { return 1 }",
                  {"2:6: unexpected 'x'", "5:22: expected ';', got '}'"}},
        ErrorCase{"func f() {}\n    private x: int;\n    func m() {}\n}\nfunc g() { return 1 }",
                  {"2:14: unexpected 'x'", "5:22: expected ';', got '}'"}},
        ErrorCase{"func f() {}\n    a, b\n  c\nfunc g() { return 1 }", {"2:6: unexpected 'a'", "4:22: expected ';', got '}'"}},
        // Locals are such a body's when its "}" ends them; declarations
        // merely indented stay declarations.
        ErrorCase{"func f() {}\n    let a = 1;\n    return a;\n}\nfunc g() { return 1 }",
                  {"2:6: unexpected 'let'", "5:22: expected ';', got '}'"}},
        ErrorCase{"func f() {}\n    let a = 1;\n    let b = a;\nfunc g() { return 1 }", {"4:22: expected ';', got '}'"}},
        ErrorCase{"func f() {}\nunsafe\n    let a = 1;\n    return a;\n}\nfunc g() { return 1 }",
                  {"3:6: unexpected 'let'", "6:22: expected ';', got '}'"}},
        // Declarations indented below such a line are still declarations.
        ErrorCase{"ex\n    func c(a: int) int { return a }\n}", {"1:2: unexpected 'ex'", "3:2: unexpected '}'", "2:36: expected ';', got '}'"}},
        // A destructuring pattern being typed above the next statement.
        ErrorCase{"func f() {\n    var (\n    m = 3;\n}", {"3:6: expected ')', got 'm'"}},
        // A condition still to be typed above the body's lines is not read
        // from them; a condition written on the next line is.
        ErrorCase{"func f() {\n    if \n        g();\n    }\n    g();\n}", {"3:10: expected '{', got 'g'"}},
        ErrorCase{"func f() {\n    if let v\n        g();\n    }\n    g();\n}", {"3:10: expected '=', got 'g'"}},
        ErrorCase{"func f() {\n    while \n        g();\n    }\n    g();\n}", {"3:10: expected '{', got 'g'"}},
        ErrorCase{"func f(a: bool) {\n    if\n        a {\n    }\n}", {}},
        // A parameter's default value still to be typed above the body; one
        // written on the next line is read.
        ErrorCase{"func f(a: int =\n    let b = 1;\n    return a;\n}\nfunc g() {}", {"2:6: unexpected 'let'"}},
        ErrorCase{"func f(a: int =\n    if a > 0 {\n        g();\n    }\n}\nfunc g() {}", {"2:6: unexpected 'if'"}},
        ErrorCase{"func f(a: int =\n    5) int {\n    return a;\n}", {}},
        // A value line above indented lines leaves them to the header it is
        // becoming, unless their "}" goes on (`} else {`).
        ErrorCase{"func f() {\n    fo\n        g();\n    }\n    g();\n}\nfunc k() {}", {"3:10: expected '}', got 'g'"}},
        ErrorCase{"func f() {\n    i\n        g();\n    } else {\n        g();\n    }\n}\nfunc k() {}", {"3:10: expected '}', got 'g'"}},
        // Likewise an operand of the condition; a condition written over
        // several lines, and a lambda's statements inside one, are whole.
        ErrorCase{"func f(n: int) {\n    if n ==\n        g();\n    }\n    g();\n}", {"3:10: expected '{', got 'g'"}},
        ErrorCase{"func f(n: int) {\n    while n > 0 && \n        g();\n    }\n}", {"3:10: expected '{', got 'g'"}},
        ErrorCase{"func f(a: bool, b: bool) {\n    if a &&\n        b {\n        g();\n    }\n}", {}},
        // A member name still to be typed ends the condition the same way;
        // one written on the next line is read.
        ErrorCase{"func f(n: int) {\n    if n > 0 || item.\n        best = item;\n    }\n    g();\n}",
                  {"3:10: expected an identifier, got 'best'"}},
        ErrorCase{"func f(n: int) {\n    while item.\n        g();\n    }\n}", {"3:10: expected an identifier, got 'g'"}},
        ErrorCase{"func f(n: int) {\n    if item.\n        ready {\n        g();\n    }\n}", {}},
        // A prefix operator's operand likewise, in an argument too.
        ErrorCase{"func f(n: int) {\n    if keep(&\n        n++;\n    }\n    let z = ;\n}",
                  {"3:10: expected ')', got 'n'", "5:14: unexpected ';'"}},
        ErrorCase{"func f(n: int) {\n    while !\n        g();\n    }\n    let z = ;\n}",
                  {"3:10: expected '{', got 'g'", "5:14: unexpected ';'"}},
        // Above the next header at the statement's column, that header is
        // the next statement, whole.
        ErrorCase{"func f(n: int) {\n    if n >\n    if n < 2 {\n        g();\n    }\n    let z = ;\n}",
                  {"3:6: expected '{', got 'if'", "6:14: unexpected ';'"}},
        ErrorCase{"func f(n: int) {\n    while n > 0 && item.\n    for x in n {\n    }\n    let z = ;\n}",
                  {"3:6: expected an identifier, got 'for'", "5:14: unexpected ';'"}},
        ErrorCase{"func f() {\n    if check(func() bool {\n        return a ==\n            b;\n    }) {\n    }\n}", {}},
        // A block left open inside a body leaves it the "}" left of the
        // block's line (one message there), and the next declaration is
        // read once, as a declaration.
        ErrorCase{"func f(x: int) {\n    if x > 0 {\n        g();\n}\n\nfunc g() int {\n    return 1;\n}",
                  {"4:2: expected '}', got '}'"}},
        // A word where a declaration begins: `func` misspelt before the
        // name, or a word before a modifier (`export` being typed). One
        // message; the declaration after it is read.
        ErrorCase{"fun h(x: int) int {\n    return x;\n}\nfunc k() int { return h(1); }",
                  {"1:2: expected 'KW_FUNC', got 'fun'"}},
        ErrorCase{"expor func main() {\n    g();\n}", {"1:2: unexpected 'expor'"}},
        // A header broken before its end keeps its body unread (its
        // parameters are not known), whatever stands before the "{".
        ErrorCase{"func f(a: int, g: fun(x: int) int) int {\n    return y;\n}",
                  {"1:23: unexpected '('", "1:25: expected an identifier, got ':'", "1:35: expected '{', got ')'"}},
        // A function's own "}" missing: it ends before the next declaration,
        // `async` and `const` ones too.
        ErrorCase{"func f(x: int) {\n    g();\n\nasync func h() Promise<int> {\n    return 1;\n}",
                  {"4:2: expected '}', got 'async'"}},
        ErrorCase{"func f(x: int) {\n    g();\n\nconst LIMIT = 1;", {"4:2: expected '}', got 'const'"}},
        ErrorCase{"func f() {\n    let a = func() int { return 1;\n}\nfunc g() int { return 1; }",
                  {"3:2: expected '}', got '}'"}},
        // A field's value still to be typed above the next arm: the arm
        // stays whole, its pattern too (a name called after a ":" ending the
        // line above is no statement there).
        ErrorCase{"func f(e: E) P {\n    return switch e {\n        A(x) => P{x:\n        B(y) => P{x: y},\n    };\n}",
                  {"4:10: expected '}', got 'B'"}},
        // An arm's pattern left open above the switch's "}": that "}" stays
        // the switch's.
        ErrorCase{"func f(e: E) int {\n    return switch e {\n        A(x\n    };\n}\nfunc g() {}", {"4:6: expected ')', got '}'"}},
        // A construction left open leaves the "}" left of its statement to
        // the body.
        ErrorCase{"func f() {\n    return E{a: 1\n}\nfunc g() int { return 1; }", {"3:2: expected '}', got '}'"}},
        ErrorCase{"struct S {\n    func m() {\n        if a {\n    }\n}\nfunc g() int { return 1; }",
                  {"4:6: expected '}', got '}'"}},
        // A function's name still to be typed: the next line is the body's,
        // unless it reads as the name with its parameters.
        ErrorCase{"export func\n    println(label);\n    return;\n}\nfunc g() {}",
                  {"2:6: expected an identifier, got 'println'"}},
        ErrorCase{"func\ng() {}", {}},
        // A construct without its "{" holds no items and leaves the "}".
        ErrorCase{"func f() {\n    throw new E\n}\nfunc g() int { return 1; }", {"3:2: expected '{', got '}'"}}),
    zk::test::SourceName());

// A switch arm's pattern, value or "=>" being typed above the lines of its
// value: those lines are no arms of the switch.
TEST(ParserFrameworkTest, ArmBeingTypedAboveItsValueLines) {
    const struct {
        const char* arm;
        Errors errors;
    } cases[] = {
        {"Open{sess", {"4:14: expected '}', got 'Data'"}},
        {"Open{", {"4:14: expected '}', got 'Data'"}},
        {"Open{a} => s", {"4:14: expected ',', got 'Data'"}},
        {"Open{a} =", {"3:18: expected '=>', got '='"}},
        {"Open{a} => switch e {", {}},
        {"Open{a} => P{x: ", {"4:14: expected '}', got 'Data'"}},
    };
    for (const auto& c : cases) {
        const std::string source = std::string("func f(s: S, e: E) int {\n    return switch s {\n        ") + c.arm +
                                   "\n            Data(n) => 1,\n            else => 2\n        },\n    };\n}";
        EXPECT_EQ(module_errors(source), c.errors) << source;
    }
}

// An arm whose value is still to be typed above the next arm: that arm is
// not its value. A value on the lines below, deeper, is.
TEST(ParserFrameworkTest, ArmValueTypedAboveTheNextArm) {
    const struct {
        const char* arms;
        Errors errors;
    } cases[] = {
        {"        A =>\n        B(n) => 1,\n        else => 2\n", {"4:10: unexpected 'B'"}},
        {"        A => 0,\n        B(n) =>\n        else => 2\n", {"5:10: unexpected 'else'"}},
        {"        A =>\n            0,\n        B(n) => 1,\n        else => 2\n", {}},
        // The value's own header still to be typed above its arms (`=>`
        // where `=> switch t {` stood): those arms and their "}" go with one
        // message, the arms after them stay this switch's.
        {"        A =>\n            X => 1,\n            else => 0\n        },\n        else => 2\n", {"4:14: unexpected 'X'"}},
        {"        A => switch t {\n            X => 1,\n            else => 0\n        },\n        else => 2\n", {}},
    };
    for (const auto& c : cases) {
        const std::string source = std::string("func f(s: S) int {\n    return switch s {\n") + c.arms + "    };\n}";
        EXPECT_EQ(module_errors(source), c.errors) << source;
    }
}

// A switch whose "}" is missing (deleted, or still to be typed) ends
// before the statement after it, which stays whole; an arm on a line of its
// own, or a value written over several lines, is still the switch's.
TEST(ParserFrameworkTest, SwitchLeftOpenEndsBeforeTheNextStatement) {
    const struct {
        const char* after_arms;
        Errors errors;
    } cases[] = {
        {"    g(v);\n", {"5:6: expected '}', got 'g'"}},
        {"    let w = v;\n", {"5:6: expected '}', got 'let'"}},
        {"    return v;\n", {"5:6: expected '}', got 'return'"}},
        {"        B => 2\n    };\n", {"5:10: expected ',', got 'B'"}},
        {"        + 1\n    };\n", {}},
    };
    for (const auto& c : cases) {
        const std::string source = std::string("func f(s: S) {\n    let v = switch s {\n        A => 1,\n        else => 3") +
                                   "\n" + c.after_arms + "}\nfunc g(n: int) {}";
        EXPECT_EQ(module_errors(source), c.errors) << source;
    }
}

// A loop or condition header being typed above its body, whose first line
// opens a header of its own (`if n == 1 {`): that line is the body's, not
// the rest of the header, and the method's "}" stays the method's.
TEST(ParserFrameworkTest, HeaderBeingTypedAboveABodyOpeningAHeader) {
    const struct {
        const char* header;
        Errors errors;
    } cases[] = {
        {"fo", {"4:14: expected '}', got 'if'"}},
        {"for", {"4:14: expected '{', got 'if'"}},
        {"for &mut ", {"4:14: expected an identifier, got 'if'"}},
        {"for item", {"4:14: expected 'KW_IN', got 'if'"}},
        {"for item in ", {"4:14: expected '{', got 'if'"}},
        {"for i in 0..", {"4:14: expected '{', got 'if'"}},
        {"for var i = 0; ", {"4:14: expected ';', got 'if'"}},
        {"for var i = 0; i < 3; i = i +", {"4:14: expected '{', got 'if'"}},
        {"if n ==", {"4:14: expected '{', got 'if'"}},
        {"while ", {"4:14: expected '{', got 'if'"}},
        {"for item in items {", {}},
        {"while n > 0 {", {}},
    };
    for (const auto& c : cases) {
        const std::string source = std::string("struct S {\n    func f(n: int) {\n        ") + c.header +
                                   "\n            if n == 1 {\n                g();\n            }\n        }\n"
                                   "        g();\n    }\n    func h() {}\n}\nfunc k() {}";
        EXPECT_EQ(module_errors(source), c.errors) << source;
    }
}

TEST(ParserFrameworkTest, MutBeforeFunctionKeepsTheFunction) {
    ParseHarness h("mut func f() {}");
    Node* root = h.parse_module();
    EXPECT_EQ(sexpr(root), "(root (error 'func') (fn f () :body (block)))");
}

TEST(ParserFrameworkTest, RedeclarationNotReportedInFormatMode) {
    ParseOptions options;
    options.format_mode = true;
    EXPECT_TRUE(module_errors("func f() {}\nfunc f() {}", options).empty());
}

TEST(ParserFrameworkTest, BuiltinTypeNamesAreRefused) {
    ParseOptions options;
    options.primitives = true;
    EXPECT_EQ(module_errors("func int() {}", options), Errors{"1:7: 'int' redeclared"});
    EXPECT_EQ(module_errors("let bool = 1;", options), Errors{"1:6: 'bool' redeclared"});
}

TEST(ParserFrameworkTest, ReservedNamesInLaterRevision) {
    struct Case {
        Revision revision;
        ast::PackageKind package;
        const char* source;
        Errors errors;
    };
    const Case cases[] = {
        {Revision::Later, ast::PackageKind::DEFAULT, "let __x = 1;", {"1:6: identifiers starting with '__' are reserved"}},
        {Revision::Later, ast::PackageKind::DEFAULT, "func __f() {}", {"1:7: identifiers starting with '__' are reserved"}},
        {Revision::Later, ast::PackageKind::DEFAULT, "let _x = 1;", {}},
        {Revision::Later, ast::PackageKind::BUILTIN, "let __x = 1;", {}},
        {Revision::Later, ast::PackageKind::STDLIB, "func __f() {}", {}},
        {Revision::Earlier, ast::PackageKind::DEFAULT, "let __x = 1;", {}},
    };
    for (const Case& c : cases) {
        ParseOptions options;
        options.revision = c.revision;
        options.package_kind = c.package;
        EXPECT_EQ(module_errors(c.source, options), c.errors) << c.source;
    }
}

TEST(ParserFrameworkTest, ReservedNameIsNotDeclaredAndSilentInFormatMode) {
    ParseOptions options;
    options.revision = Revision::Later;
    options.format_mode = true;
    ParseHarness h("let __x = 1;", options);
    h.parse_module();
    EXPECT_TRUE(h.errors().empty());
    EXPECT_EQ(h.module()->scope->find_one("__x", false), nullptr);
}

TEST(ParserFrameworkTest, ShouldRejectDeclName) {
    ParseOptions options;
    options.revision = Revision::Later;
    ParseHarness h("", options);
    Parser& p = h.parser();
    Node* fn = h.context().create_node(NodeType::FnDef);
    EXPECT_TRUE(p.should_reject_decl_name(fn, "__f"));
    EXPECT_FALSE(p.should_reject_decl_name(fn, "_f"));
    EXPECT_FALSE(p.should_reject_decl_name(fn, "f__"));
    fn->data.fn_def->decl_spec = h.context().create_decl_spec();
    fn->data.fn_def->decl_spec->flags = ast::DECL_EXTERN;
    EXPECT_FALSE(p.should_reject_decl_name(fn, "__f"));
    // A module without a package rejects such names.
    h.module()->package = nullptr;
    Node* var = h.context().create_node(NodeType::VarDecl);
    EXPECT_TRUE(p.should_reject_decl_name(var, "__v"));
}

// A body whose "}" something left open inside took (a block, a lambda, a
// construct being typed) ends where its "}" stands: the declaration after
// it is not read into it as statements.
TEST(ParserFrameworkTest, BodyLeftOpenInsideEndsAtItsBrace) {
    const struct {
        const char* source;
        const char* tree;
    } cases[] = {
        {"func f(x: int) {\n    if x > 0 {\n        g();\n}\nfunc g() int {\n    return 1;\n}",
         "(root (fn f ((param x :type int)) :body (block (if (> x 0) (block (call g))))) (fn g () :ret int :body (block (return 1))))"},
        {"func f() {\n    return E{a: 1\n}\nfunc g() int {\n    return 1;\n}",
         "(root (fn f () :body (block (return (construct E :fields ((init a 1)))))) (fn g () :ret int :body (block (return 1))))"},
        {"func f() {\n    throw new E\n}\nfunc g() int {\n    return 1;\n}",
         "(root (fn f () :body (block (throw (new E)))) (fn g () :ret int :body (block (return 1))))"},
        // A method likewise ends at the "}" at its column; the methods after
        // it stay members.
        {"struct S {\n    func m() B {\n        return B{a: 1\n    }\n\n    func n() int {\n        return 1;\n    }\n}\nfunc g() {}",
         "(root (struct S (method m () :ret B :body (block (return (construct B :fields ((init a 1)))))) (method n () :ret int :body (block (return 1)))) (fn g () :body (block)))"},
        {"struct S {\n    func m() {\n        if a {\n            k();\n    }\n    func n() {}\n}",
         "(root (struct S (method m () :body (block (if a (block (call k))))) (method n () :body (block))))"},
    };
    for (const auto& c : cases) {
        ParseHarness h(c.source);
        EXPECT_EQ(sexpr(h.parse_module()), c.tree) << c.source;
    }
}

// A function head without "{" must not take the following declarations
// as its body, neither in the skip of the first pass nor in the second.
TEST(ParserFrameworkTest, MissingBodyBraceKeepsLaterDeclarations) {
    ParseHarness h("func f() int\nfunc g() { return; }\nstruct S {}");
    Node* root = h.parse_module();
    EXPECT_EQ(sexpr(root),
              "(root (fn f () :ret int) (fn g () :body (block (return))) (struct S))");
    EXPECT_EQ(h.errors(), Errors{"2:2: expected '{', got 'func'"});
}

// A type-parameter list that runs into the end of input records no body
// position; the second pass leaves that declaration alone.
TEST(ParserFrameworkTest, TruncatedTypeParametersSkipSecondPass) {
    for (const char* source : {"struct S<T", "enum E<T", "func f() {}\nstruct S<T, U"}) {
        ParseHarness h(source);
        Node* root = h.parse_module();
        ASSERT_NE(root, nullptr) << source;
        EXPECT_FALSE(h.errors().empty()) << source;
        for (Node* decl : root->data.root->top_level_decls) {
            if (decl->type == NodeType::StructDecl) {
                EXPECT_TRUE(decl->data.struct_decl->members.empty());
            }
        }
    }
}

TEST(ParserFrameworkTest, CursorAndExpectAtEndOfInput) {
    ParseHarness h("x");
    Parser& p = h.parser();
    Token* x = p.next();
    EXPECT_EQ(x->type, TokenType::IDEN);
    EXPECT_EQ(p.lookahead(-1), x);
    EXPECT_EQ(p.lookahead(5)->type, TokenType::END);
    EXPECT_EQ(p.lookahead(-5)->type, TokenType::END);
    // Reads past the end return the END token without advancing.
    EXPECT_EQ(p.next()->type, TokenType::END);
    Token* got = p.expect(TokenType::SEMICOLON);
    EXPECT_EQ(got->type, TokenType::END);
    // The parser's own END token stands where the input ends: at its last
    // character, like an END token the lexer makes.
    EXPECT_EQ(h.errors(), Errors{"1:2: expected ';', got 'END'"});
    EXPECT_EQ(h.error_records()[0].pos.offset, 0);
    // The failed expect leaves the cursor where it was: at the end, never
    // back on the last real token (a loop would read it again forever).
    EXPECT_EQ(p.get()->type, TokenType::END);
    EXPECT_EQ(p.lookahead(-1), x);
}

TEST(ParserFrameworkTest, ExpectedGotDescriptions) {
    struct Case {
        TokenType expected;
        const char* message;
    };
    const Case cases[] = {
        {TokenType::IDEN, "expected an identifier, got ';'"},
        {TokenType::BOOL, "expected bool literal, got ';'"},
        {TokenType::INT, "expected int literal, got ';'"},
        {TokenType::FLOAT, "expected float literal, got ';'"},
        {TokenType::CHAR, "expected character, got ';'"},
        {TokenType::STRING, "expected string literal, got ';'"},
        {TokenType::C_STRING, "expected c-string literal, got ';'"},
        {TokenType::NULLP, "expected null literal, got ';'"},
        {TokenType::RBRACE, "expected '}', got ';'"},
        {TokenType::ARROW, "expected '=>', got ';'"},
        // Keywords are named by their enumerator.
        {TokenType::KW_IN, "expected 'KW_IN', got ';'"},
    };
    for (const Case& c : cases) {
        ParseHarness h(";");
        Token* t = h.parser().expect(c.expected);
        EXPECT_EQ(t->type, TokenType::SEMICOLON);
        ASSERT_EQ(h.error_records().size(), 1u);
        EXPECT_EQ(h.error_records()[0].message, c.message);
        EXPECT_EQ(h.error_records()[0].range, 1);
        EXPECT_EQ(h.parser().get(), t);
    }
}

TEST(ParserFrameworkTest, ErrorRangeCountsCodePoints) {
    ParseHarness h("\"h\xc3\xa9\"");
    Token* t = h.parser().get();
    h.parser().unexpected(t);
    ASSERT_EQ(h.error_records().size(), 1u);
    EXPECT_EQ(h.error_records()[0].range, 4);
    EXPECT_EQ(h.parser().get()->type, TokenType::END);
}

TEST(ParserFrameworkTest, ExpectIdentifierAcceptsKeywordNames) {
    struct Case {
        const char* source;
        TokenType result;
        bool ok;
    };
    const Case cases[] = {
        {"x", TokenType::IDEN, true},        {"new", TokenType::KW_NEW, true},
        {"delete", TokenType::KW_DELETE, true}, {"this", TokenType::KW_THIS, true},
        {"This", TokenType::KW_THIS_TYPE, true}, {"catch", TokenType::KW_CATCH, true},
        {"mut", TokenType::IDEN, true},      {"async", TokenType::IDEN, true},
        {"func", TokenType::KW_FUNC, false}, {"1", TokenType::INT, false},
    };
    for (const Case& c : cases) {
        ParseHarness h(c.source);
        Token* t = h.parser().expect_identifier();
        EXPECT_EQ(t->type, c.result) << c.source;
        EXPECT_EQ(h.errors().empty(), c.ok) << c.source;
        EXPECT_EQ(h.parser().next_is(TokenType::END), c.ok) << c.source;
    }
}

TEST(ParserFrameworkTest, AtCommaAndUnexpected) {
    ParseHarness h(", ) x");
    Parser& p = h.parser();
    EXPECT_TRUE(p.at_comma(TokenType::RPAREN));
    p.next();
    EXPECT_FALSE(p.at_comma(TokenType::RPAREN));
    p.next();
    // Neither: reported and consumed.
    EXPECT_TRUE(p.at_comma(TokenType::RPAREN));
    EXPECT_EQ(h.errors(), Errors{"1:6: unexpected 'x'"});
    EXPECT_TRUE(p.next_is(TokenType::END));

    // A closer right after the stray token still ends the list.
    ParseHarness closed("x )");
    EXPECT_FALSE(closed.parser().at_comma(TokenType::RPAREN));
    EXPECT_EQ(closed.errors(), Errors{"1:2: unexpected 'x'"});
    EXPECT_TRUE(closed.parser().next_is(TokenType::RPAREN));
}

TEST(ParserFrameworkTest, TokenPredicates) {
    for (TokenType t : {TokenType::KW_BREAK, TokenType::KW_VAR, TokenType::KW_LET, TokenType::KW_CONTINUE,
                        TokenType::KW_FOR, TokenType::KW_WHILE, TokenType::KW_IF, TokenType::KW_RETURN,
                        TokenType::KW_UNSAFE, TokenType::LBRACE, TokenType::SEMICOLON, TokenType::AT}) {
        EXPECT_TRUE(Parser::is_statement_start(t)) << PRINT_ENUM(t);
        EXPECT_TRUE(Parser::is_synchronization_point(t));
    }
    for (TokenType t : {TokenType::KW_CONST, TokenType::KW_SWITCH, TokenType::IDEN, TokenType::RBRACE}) {
        EXPECT_FALSE(Parser::is_statement_start(t)) << PRINT_ENUM(t);
    }
    for (TokenType t : {TokenType::KW_VAR, TokenType::KW_LET, TokenType::KW_CONST, TokenType::KW_ENUM,
                        TokenType::KW_FUNC, TokenType::KW_PRIVATE, TokenType::KW_PROTECTED, TokenType::KW_STATIC,
                        TokenType::KW_STRUCT, TokenType::KW_INTERFACE, TokenType::KW_TYPEDEF, TokenType::KW_EXTERN,
                        TokenType::KW_UNION, TokenType::KW_IMPORT, TokenType::KW_EXPORT, TokenType::KW_MUT,
                        TokenType::KW_ASYNC, TokenType::KW_UNSAFE, TokenType::AT}) {
        EXPECT_TRUE(Parser::is_declaration_start(t)) << PRINT_ENUM(t);
    }
    for (TokenType t : {TokenType::KW_INLINE, TokenType::KW_IF, TokenType::LBRACE, TokenType::IDEN}) {
        EXPECT_FALSE(Parser::is_declaration_start(t)) << PRINT_ENUM(t);
    }
    EXPECT_TRUE(Parser::is_synchronization_point(TokenType::RBRACE));
    EXPECT_TRUE(Parser::is_synchronization_point(TokenType::END));
    EXPECT_FALSE(Parser::is_synchronization_point(TokenType::IDEN));
}

TEST(ParserFrameworkTest, NodeCreationSetsNameAndFirstNode) {
    ParseHarness h("x this This 1");
    Parser& p = h.parser();
    Token* x = p.next();
    Node* first = p.create_node(NodeType::Identifier, x);
    Node* second = p.create_node(NodeType::Identifier, x);
    EXPECT_EQ(first->name, "x");
    EXPECT_EQ(second->name, "x");
    EXPECT_EQ(x->node, first);
    EXPECT_EQ(first->module, h.module());
    Token* this_token = p.next();
    EXPECT_EQ(p.create_node(NodeType::Identifier, this_token)->name, "this");
    Token* this_type = p.next();
    EXPECT_EQ(p.create_node(NodeType::Identifier, this_type)->name, "This");
    Token* one = p.next();
    Node* literal = p.create_node(NodeType::LiteralExpr, one);
    EXPECT_TRUE(literal->name.empty());
    EXPECT_EQ(one->node, nullptr);

    Node* decl = p.create_node(NodeType::StructDecl, x);
    Node* id = p.create_identifier_node(x, decl);
    EXPECT_TRUE(id->data.identifier->decl_is_provisional);
    EXPECT_EQ(id->data.identifier->kind, ast::IdentifierKind::TypeName);
    EXPECT_FALSE(p.create_identifier_node(x, nullptr)->data.identifier->decl_is_provisional);

    struct KindCase {
        NodeType type;
        ast::IdentifierKind kind;
    };
    for (KindCase c : {KindCase{NodeType::Primitive, ast::IdentifierKind::TypeName},
                       KindCase{NodeType::StructDecl, ast::IdentifierKind::TypeName},
                       KindCase{NodeType::TypedefDecl, ast::IdentifierKind::TypeName},
                       KindCase{NodeType::TypeParam, ast::IdentifierKind::TypeName},
                       KindCase{NodeType::EnumDecl, ast::IdentifierKind::Value},
                       KindCase{NodeType::VarDecl, ast::IdentifierKind::Value}}) {
        EXPECT_EQ(Parser::get_identifier_kind(h.context().create_node(c.type)), c.kind) << PRINT_ENUM(c.type);
    }
}

TEST(ParserFrameworkTest, SkipBlock) {
    {
        ParseHarness h("{ a { b } c } d");
        h.parser().skip_block();
        EXPECT_TRUE(h.errors().empty());
        EXPECT_EQ(h.parser().get()->str, "d");
    }
    {
        // The lexer ends this text without an END token of its own: the
        // parser's END token stands at the last character.
        ParseHarness h("{ a { b } c");
        h.parser().skip_block();
        EXPECT_EQ(h.errors(), Errors{"1:12: unexpected end-of-file"});
        EXPECT_EQ(h.error_records()[0].pos.offset, 10);
    }
}

// Stepping over a body with the lexer's brace table must land where counting
// nesting token by token lands, whatever the braces around it look like.
TEST(ParserFrameworkTest, BraceTableSkipsLikeScanning) {
    const char* const sources[] = {
        "func f() { if a { b(); } else { c(); } }\nfunc g() {}",
        "struct S { x: int; }\nenum E { A, B }\nfunc f() { let s = S{x: 1}; }",
        "} } func f() { { } }\n}\nfunc g() { return; }",
        "func f() { { }\nfunc g() {}",
        "func f() {",
        "func f() \nfunc g() {}",
        "extern { func f() { } }\nfunc g() {}",
        "func f() { } } }\nstruct S { func m() { } }",
        "enum E { A { x: int }, B }\nfunc f() { switch x { case A { } } }",
    };
    for (const char* source : sources) {
        ParseHarness scanned(source);
        ParseOptions with_table;
        with_table.brace_table = true;
        ParseHarness skipped(source, with_table);
        EXPECT_FALSE(skipped.parse_context().braces.empty()) << source;
        EXPECT_EQ(sexpr(skipped.parse_module()), sexpr(scanned.parse_module())) << source;
        EXPECT_EQ(skipped.errors(), scanned.errors()) << source;
    }
}

TEST(ParserFrameworkTest, RecoveryStopsAtBoundaries) {
    {
        ParseHarness h("a b ( } c");
        h.parser().recover_to_statement_boundary();
        EXPECT_EQ(h.parser().get()->type, TokenType::RBRACE);
    }
    {
        ParseHarness h("a b func f");
        h.parser().recover_to_statement_boundary();
        EXPECT_EQ(h.parser().get()->type, TokenType::KW_FUNC);
    }
    {
        ParseHarness h("a } b struct");
        h.parser().recover_to_declaration_boundary(h.parser().next());
        EXPECT_EQ(h.parser().get()->type, TokenType::KW_STRUCT);
    }
    {
        ParseHarness h("a b ) }");
        h.parser().recover_to_synchronization_point();
        EXPECT_EQ(h.parser().get()->type, TokenType::RBRACE);
    }
}

TEST(ParserFrameworkTest, DeepBraceNestingReportsOnce) {
    std::string source = "func f() ";
    source.append(100000, '{');
    ParseHarness h(source);
    h.parse_module();
    int nested = 0;
    for (const Error& e : h.error_records()) {
        if (e.message == "expression nested too deeply") ++nested;
    }
    EXPECT_EQ(nested, 1);
    EXPECT_LE(h.error_records().size(), 3u) << testing::PrintToString(h.errors());
}

TEST(ParserFrameworkTest, DeepNestingInsideBalancedBlocks) {
    std::string source = "func f() ";
    source.append(5000, '{');
    source.append(5000, '}');
    source += "\nfunc g() { return; }";
    ParseHarness h(source);
    Node* root = h.parse_module();
    // The root and the declaration count as the first two levels.
    EXPECT_EQ(h.errors(), Errors{"1:265: expression nested too deeply"});
    ASSERT_EQ(root->data.root->top_level_decls.size(), 2u);
    EXPECT_EQ(sexpr(root->data.root->top_level_decls[1]), "(fn g () :body (block (return)))");
}

// Without a handler the parser prints one line and ends the process: only a
// command-line host runs that way, so it is checked in a child process.
TEST(ParserFrameworkDeathTest, NoHandlerPrintsAndExits) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    ParseOptions options;
    options.with_handler = false;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            ParseHarness h("func f() {}\n  }", options);
            h.parse_module();
        },
        testing::ExitedWithCode(1), "test\\.zs:2:3: error: unexpected '}'");
}

TEST(ParserFrameworkDeathTest, NoHandlerDebugModePanics) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    ParseOptions options;
    options.with_handler = false;
    options.debug_mode = true;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            ParseHarness h("}", options);
            h.parse_module();
        },
        testing::KilledBySignal(SIGABRT), "test\\.zs:1:1: error: unexpected '}'\nparser error");
}

}  // namespace
}  // namespace zk::test


namespace zk::test {
namespace {

// ---- Tokens quoted in messages ---------------------------------------------------

// A message quotes at most 32 code points of a token, cut between code
// points, then "...".
TEST(ParserMessages, ExcerptCutsLongTextBetweenCodePoints) {
    const std::string a31(31, 'a');
    const std::string a32(32, 'a');
    const std::string e31 = [] {
        std::string s;
        for (int i = 0; i < 31; ++i) s += "\xC3\xA9";  // é
        return s;
    }();
    const struct {
        std::string text;
        std::string excerpt;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {a32, a32},                                           // exactly at the bound
        {a32 + "b", a32 + "..."},                             // one over
        {a31 + "\xE2\x82\xAC", a31 + "\xE2\x82\xAC"},         // a 3-byte code point is the 32nd
        {a31 + "\xE2\x82\xAC" + "x", a31 + "\xE2\x82\xAC..."},  // ... and something follows
        {a32 + "\xF0\x9F\x98\x80", a32 + "..."},              // a 4-byte code point is the 33rd
        {e31 + "\xC3\xA9\xC3\xA9", e31 + "\xC3\xA9..."},      // two-byte code points throughout
    };
    for (const auto& c : cases) EXPECT_EQ(excerpt_for_message(c.text), c.excerpt) << c.text;
}

// A token as long as the source gives a short message; its range still spans
// the whole token.
TEST(ParserMessages, HugeTokensAreQuotedShort) {
    const std::string name(1 << 20, 'x');
    const struct {
        std::string source;
        std::string message;
        int64_t range;
    } cases[] = {
        {"let v = 1;\n" + name, "unexpected '" + std::string(32, 'x') + "...'", 1 << 20},
        {"func f() { let a = 1 " + name + "; }", "expected ';', got '" + std::string(32, 'x') + "...'", 1 << 20},
        {"func f() { let s = \"" + name + "\" \"" + name + "\"; }",
         "expected ';', got '\"" + std::string(31, 'x') + "...'", (1 << 20) + 2},
    };
    for (const auto& c : cases) {
        ParseHarness h(c.source);
        h.parse_module();
        ASSERT_FALSE(h.error_records().empty());
        const Error& e = h.error_records()[0];
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.range, c.range);
    }
}

}  // namespace
}  // namespace zk::test
