#pragma once

// Test harness for the parser: lexes a text, builds a compilation context
// with a module, package and scope stack, runs the parser (a whole module or
// one parse function) with a collecting error handler, and prints trees as
// compact S-expressions.
//
// Tree dump format (see sexpr()):
//   names, primitives and literals print as their text: x, int, 42, "s"
//   binary and assignment operators: (+ a b), (= a b); unary: (- a),
//   suffix: (post++ a); other kinds: (kind required... :label optional...)
//   with labels only for parts that are present, e.g.
//   (let x :type int :init 1), (block (call f) :ret x), (if c (block) :else (block)).
// Error list format (see errors()): "line:col: message" with the numbers the
// command-line host prints: line + 1 and column + 1. The lexer counts columns
// from 1, so the first character of a text shows as "1:2"; the END tokens
// stand at the last character of the text (an empty text's at "0:1").

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ast/module.h"
#include "ast/node.h"
#include "context/compilation_context.h"
#include "errors/error.h"
#include "parser/parser.h"
#include "resolver/resolve_context.h"
#include "resolver/resolver.h"
#include "sema/scope_resolver.h"
#include "util/revision.h"

namespace zk::test {

struct ParseOptions {
    Revision revision = Revision::Earlier;
    bool format_mode = false;
    bool debug_mode = false;
    // Create the primitive types first, so that `int` and friends are
    // builtin names that declarations cannot reuse.
    bool primitives = false;
    // Kind of the module's package; BUILTIN and STDLIB may use "__" names.
    ast::PackageKind package_kind = ast::PackageKind::DEFAULT;
    // Install the collecting handler; false runs the handler-less path
    // (prints and exits: only inside a death test).
    bool with_handler = true;
    std::string filename = "test.zs";
    // Hand the parser the lexer's brace table, as source processing does
    // (the first pass then steps over bodies without reading them).
    bool brace_table = false;
};

// One parse of one text. Keeps everything alive for the test's duration.
class ParseHarness {
public:
    explicit ParseHarness(const std::string& source, ParseOptions options = {});
    ~ParseHarness();
    ParseHarness(const ParseHarness&) = delete;
    ParseHarness& operator=(const ParseHarness&) = delete;

    // Parses the whole module (both passes); returns the Root node.
    ast::Node* parse_module();
    // Runs one parse function. With `in_function` a scope owned by a
    // function node is pushed first, as inside a function body.
    ast::Node* run(const std::function<ast::Node*(Parser&)>& fn, bool in_function = true);
    ast::Node* parse_stmt();
    ast::Node* parse_block();
    ast::Node* parse_expr();
    ast::Node* parse_type();

    Parser& parser() { return *m_parser; }
    ParseContext& parse_context() { return m_pctx; }
    ScopeResolver& scopes() { return *m_scopes; }
    ast::Module* module() { return m_module; }
    CompilationContext& context() { return *m_cc; }
    // The function node owning the scope pushed by run(..., true).
    ast::Node* enclosing_fn() { return m_fn; }

    const std::vector<Error>& error_records() const { return m_errors; }
    // "line:col: message" per error (line + 1, column + 1), in report order.
    std::vector<std::string> errors() const;
    // True when every token was consumed.
    bool at_end();

private:
    std::unique_ptr<CompilationContext> m_cc;
    std::unique_ptr<ResolveContext> m_rctx;
    std::unique_ptr<Resolver> m_resolver;
    std::unique_ptr<ScopeResolver> m_scopes;
    ast::Module* m_module = nullptr;
    ParseContext m_pctx;
    std::unique_ptr<Parser> m_parser;
    std::vector<Error> m_errors;
    ast::Node* m_fn = nullptr;
};

// Compact S-expression of a tree (null prints as "_").
std::string sexpr(const ast::Node* node);

// Convenience wrappers: parse and dump in one step.
std::string dump_module(const std::string& source, ParseOptions options = {});
std::string dump_stmt(const std::string& source, ParseOptions options = {});
std::string dump_expr(const std::string& source, ParseOptions options = {});
std::string dump_type(const std::string& source, ParseOptions options = {});
// The errors of a whole-module parse.
std::vector<std::string> module_errors(const std::string& source, ParseOptions options = {});
// The errors of a one-statement parse inside a function.
std::vector<std::string> stmt_errors(const std::string& source, ParseOptions options = {});

// Rows of the parser's table tests.
using Errors = std::vector<std::string>;
struct TreeCase {
    const char* source;
    const char* tree;
};
struct ErrorCase {
    const char* source;
    Errors errors;
};
// A whole module's messages and tree, for the recovery tests.
struct RecoveryCase {
    std::string source;
    Errors errors;
    const char* tree;
};
// Parses the case's module and compares both (a failure names the source).
void expect_recovery(const RecoveryCase& c);

// The i-th top-level declaration of the parsed module.
inline ast::Node* top(ParseHarness& h, size_t i) { return h.module()->root->data.root->top_level_decls.at(i); }

}  // namespace zk::test
