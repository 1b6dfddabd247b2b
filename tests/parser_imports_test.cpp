/*
 * Checks how import and export declarations parse, both in the accepted forms and in broken ones.
 * The table tests give a source text to dump_module or module_errors and compare the resulting
 * tree or message list row by row. The tests that look at nodes, tokens or the module scope keep a
 * ParseHarness of their own, parse first, and then reach the declarations through the root's
 * top-level list in source order. The scope test and the redeclaration rows depend on each other's
 * rule: a name clashes only if its form enters it in the module scope.
 */
#include <gtest/gtest.h>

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

TEST(ParserImports, ImportTrees) {
    // A few rows are easy to misread. A missing comma, as in `{ a b }`, still gives two symbols. A
    // leading-star pattern such as `*d` dumps as `(sym *)`, while `e*` keeps its full text. In the
    // trailing form `"x" { *, a, b as c }` the star leaves neither a symbol nor `:all` in the
    // tree.
    const TreeCase cases[] = {
        {"import m from \"a/b\";", "(root (import \"a/b\" :as m))"},
        {"import m* from \"x\";", "(root (import \"x\" (sym m*)))"},
        {"import * from \"x\";", "(root (import \"x\" :all))"},
        {"import * as m from \"x\";", "(root (import \"x\" :as m :all))"},
        {"import { a, b as c, *d, e*, * as f, * } from \"x\";",
         "(root (import \"x\" (sym a) (sym b :as c) (sym *) (sym e*) (sym * :as f) (sym *)))"},
        {"import { a b } from \"x\";", "(root (import \"x\" (sym a) (sym b)))"},
        {"import { a, } from \"x\";", "(root (import \"x\" (sym a)))"},
        {"import \"x\";", "(root (import \"x\"))"},
        {"import \"x\" as m;", "(root (import \"x\" :as m))"},
        {"import \"x\" { *, a, b as c };", "(root (import \"x\" (sym a) (sym b :as c)))"},
    };
    // Streaming the source names the failing row, and EXPECT lets the remaining rows run.
    for (const auto& c : cases) EXPECT_EQ(dump_module(c.source), c.tree) << c.source;
}

TEST(ParserImports, ExportTrees) {
    const TreeCase cases[] = {
        {"export * from \"x\";", "(root (export \"x\" :all))"},
        {"export a* from \"x\";", "(root (export \"x\" (sym a*)))"},
        {"export { a, b as c, *d } from \"x\";", "(root (export \"x\" (sym a) (sym b :as c) (sym *)))"},
    };
    for (const auto& c : cases) EXPECT_EQ(dump_module(c.source), c.tree) << c.source;
}

TEST(ParserImports, NodeFields) {
    // The export on the second line is declaration 1, which the end of this test reads.
    ParseHarness h("import { a as b } from \"x\";\nexport * from \"y\";");
    h.parse_module();
    EXPECT_TRUE(h.errors().empty());
    Node* imp = h.module()->root->data.root->top_level_decls[0];
    EXPECT_EQ(imp->type, NodeType::ImportDecl);
    EXPECT_EQ(imp->token->type, zk::TokenType::KW_IMPORT);
    auto* data = imp->data.import_decl;
    EXPECT_EQ(data->decl_spec, nullptr);
    Node* sym = data->symbols[0];
    // The symbol points back to the declaration that holds it.
    EXPECT_EQ(sym->data.import_symbol->import, imp);
    // This compares token pointers, not texts: the name is the symbol's own token.
    EXPECT_EQ(sym->data.import_symbol->name, sym->token);
    // The alias wins over the imported name, so `a as b` is known as "b".
    EXPECT_EQ(sym->data.import_symbol->output_name(), "b");

    // Pattern texts are written into the symbol tokens.
    ParseHarness p("import { *d, e*, * } from \"x\";");
    p.parse_module();
    auto& syms = p.module()->root->data.root->top_level_decls[0]->data.import_decl->symbols;
    // An ASSERT, because the lines below index all three symbols.
    ASSERT_EQ(syms.size(), 3u);
    // The tree dump shows only `*` for this pattern, so its full text has to be checked on the
    // token.
    EXPECT_EQ(syms[0]->token->str, "*d");
    EXPECT_EQ(syms[1]->token->str, "e*");
    EXPECT_EQ(syms[2]->token->str, "*");

    Node* exp = h.module()->root->data.root->top_level_decls[1];
    EXPECT_EQ(exp->type, NodeType::ExportDecl);
    // An export gets a declaration spec even with no modifiers written, unlike the import above,
    // whose spec is null. The ASSERT guards the dereference that follows.
    ASSERT_NE(exp->data.export_decl->decl_spec, nullptr);
    EXPECT_EQ(exp->data.export_decl->decl_spec->flags, 0u);
    EXPECT_EQ(exp->data.export_decl->match_all->type, zk::TokenType::MUL);
    // Imports and re-exports are not module exports.
    EXPECT_TRUE(h.module()->exports.empty());
}

TEST(ParserImports, Messages) {
    // Columns print one higher than a count from 1. In `import * "x";` the string is the 10th
    // character, so the message says 1:11. A clash over a whole-module name is reported at the
    // `import` keyword (2:2), one over a listed symbol at that symbol (2:11), and for `* as a` at
    // its star (1:19), not at the alias.
    const ErrorCase cases[] = {
        {"import * \"x\";", {"1:11: invalid import syntax: expected 'as' or 'from' after '*'"}},
        {"import * \"x\" as m;", {"1:11: invalid import syntax: expected 'as' or 'from' after '*'"}},
        {"import ;", {"1:9: expected identifier, '*', '{', or module path in import declaration"}},
        {"import * m from \"x\";", {"1:11: expected 'KW_AS', got 'm'"}},
        {"import { a ;",
         {"1:13: expected '}', got ';'"}},  // one message at the token, not one per part left out
        {"import m from \"a\";\nimport m from \"b\";", {"2:2: 'm' redeclared"}},
        {"import { a } from \"x\";\nimport { a } from \"y\";", {"2:11: 'a' redeclared"}},
        // Wildcard items without alias bind no name, so they never clash.
        {"import { * } from \"x\";\nimport { *, *a } from \"y\";", {}},
        {"import { * as a, * as a } from \"x\";", {"1:19: 'a' redeclared"}},
        {"export { a } from \"x\";\nexport { a } from \"y\";", {"2:11: 'a' redeclared"}},
        // A list still being typed ends before the next declaration, which
        // stays whole; a list over several lines is read whole.
        {"import { pr\n\nexport struct R<T> {\n    items: Array<T>;\n}", {"3:2: expected '}', got 'export'"}},
        {"export { a, \nfunc f() {}", {"2:2: expected '}', got 'func'"}},
        {"import {\n    a,\n    b,\n} from \"x\";\nfunc f() {}", {}},
    };
    // The whole list is compared, so an extra message or a different order fails too, and an empty
    // list demands a parse without messages.
    for (const auto& c : cases) EXPECT_EQ(module_errors(c.source), c.errors) << c.source;
}

TEST(ParserImports, FormatModeDropsSyntaxMessagesOnly) {
    ParseOptions options;
    options.format_mode = true;
    // The three sources expected to be silent here each report a message in the Messages table,
    // where format mode is off.
    EXPECT_TRUE(module_errors("import ;", options).empty());
    EXPECT_TRUE(module_errors("import * \"x\";", options).empty());
    EXPECT_TRUE(module_errors("import m from \"a\";\nimport m from \"b\";", options).empty());
    // Missing tokens are reported by expect in format mode too.
    EXPECT_EQ(module_errors("import m \"a\";", options), Errors{"1:11: expected 'KW_FROM', got '\"a\"'"});

    ParseHarness h("import ;", options);
    h.parse_module();
    Node* imp = h.module()->root->data.root->top_level_decls[0];
    // With no path written, the path falls back to the declaration's own token instead of staying
    // null.
    EXPECT_EQ(imp->data.import_decl->path, imp->token);
}

// Forms that reach parse_export_decl only inside extern blocks.
TEST(ParserImports, ExportErrorForms) {
    // The rows need a tree and messages from a single parse function, whereas RecoveryCase is
    // compared against a whole module.
    const struct {
        const char* source;
        const char* tree;
        Errors errors;
    } cases[] = {
        {"export a;", "(export a)", {"1:9: expected '*' or 'from' after identifier in export declaration"}},
        {"export ;", "(export export)", {"1:9: expected '*' or '{' in export declaration"}},
        {"export 5 ;", "(export export)", {"1:9: expected '*' or '{' in export declaration"}},
    };
    for (const auto& c : cases) {
        ParseHarness h(c.source);
        // Passing false leaves out the function scope that run pushes by default, so the
        // declaration is not parsed as if inside a body.
        Node* node = h.run([](zk::Parser& p) { return p.parse_export_decl(); }, false);
        EXPECT_EQ(zk::test::sexpr(node), c.tree) << c.source;
        EXPECT_EQ(h.errors(), c.errors) << c.source;
    }
}

TEST(ParserImports, ScopeRegistration) {
    // Each line is one declaration, so the indexes 0 to 6 below follow the order of these lines.
    ParseHarness h(
        "import m from \"a\";\n"
        "import p* from \"b\";\n"
        "import * as q from \"c\";\n"
        "import { r, s as t, * as u, *v } from \"d\";\n"
        "import \"e\" { w };\n"
        "export { y } from \"f\";\n"
        "export z* from \"g\";\n");
    h.parse_module();
    EXPECT_TRUE(h.errors().empty());
    zk::Scope* scope = h.module()->scope;
    auto decls = h.module()->root->data.root->top_level_decls;
    // An alias for the whole module resolves to the declaration itself, while a listed name
    // resolves to its symbol node.
    EXPECT_EQ(scope->find_one("m", false), decls[0]);
    // An imported pattern without braces is registered under its text, star included. The
    // re-exported `z*` at the end is not.
    EXPECT_EQ(scope->find_one("p*", false), decls[1]->data.import_decl->symbols[0]);
    EXPECT_EQ(scope->find_one("q", false), decls[2]);
    auto& syms = decls[3]->data.import_decl->symbols;
    EXPECT_EQ(scope->find_one("r", false), syms[0]);
    EXPECT_EQ(scope->find_one("t", false), syms[1]);
    // A renamed symbol is found under its alias only, so `s` stays free for another declaration.
    EXPECT_EQ(scope->find_one("s", false), nullptr);
    EXPECT_EQ(scope->find_one("u", false), syms[2]);
    EXPECT_EQ(scope->find_one("w", false), decls[4]->data.import_decl->symbols[0]);
    // A re-exported plain name does take a place in the module scope, which is why exporting `a`
    // twice is a redeclaration in the Messages table.
    EXPECT_EQ(scope->find_one("y", false), decls[5]->data.export_decl->symbols[0]);
    // Not registered: wildcard items without alias and re-exported patterns.
    for (const char* name : {"", "*v", "z*", "z"}) EXPECT_EQ(scope->find_one(name, false), nullptr) << name;
}

}  // namespace
