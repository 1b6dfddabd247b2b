#pragma once

#include "ast/module.h"
#include "ast/node.h"
#include "lexer/token.h"
#include "sema/scope.h"

namespace zk {

struct ZelType;

// What lies under one cursor of a processed module: the input of every
// question the editor asks about a position. The pointers point into the
// analyzer's compilation context and live as long as it does.
struct ScanResult {
    ast::Module* module = nullptr;
    // Only the offset (bytes into the module's text) is read.
    Pos pos;
    // The function definition whose body holds the cursor, and that body.
    ast::Node* fn = nullptr;
    ast::Node* block = nullptr;
    // The innermost scope at the cursor: the module's scope outside every
    // function body.
    Scope* scope = nullptr;
    // The body statement that holds the cursor.
    ast::Node* stmt = nullptr;
    // The member access being typed (a DotExpr or a TypeInfoExpr).
    ast::Node* dot_expr = nullptr;
    bool is_dot = false;
    // The token under the cursor and the declaration it names.
    Token* token = nullptr;
    ast::Node* decl = nullptr;
    // The innermost call whose argument list holds the cursor, and the index
    // of the argument being typed.
    ast::Node* fn_call = nullptr;
    int active_param = 0;
    // The innermost construct expression whose braces hold the cursor.
    ast::Node* construct_expr = nullptr;
    bool is_construct_colon = false;
    // What the tokens before the cursor tell where the parser could not
    // build the tree of text being typed (`f(a, b.` followed by the next
    // statement): the type before a member-access dot, the declaration of
    // the called function (with `active_param`), or the type of a construct
    // and its opening brace. Set only when the tree gave no access, call or
    // construct.
    ZelType* dot_type = nullptr;
    ast::Node* callee = nullptr;
    ZelType* construct_type = nullptr;
    const Token* construct_open = nullptr;
};

// The width of a token in bytes of its canonical spelling. Names, keywords
// and punctuation are measured without spelling them out.
int64_t scan_token_width(const Token* token);

// The first and the last token of a statement or an expression as written
// (an expression knows only its main token; its operands give the rest), or
// null for a node without tokens.
const Token* expr_first_token(const ast::Node* node);
const Token* expr_last_token(const ast::Node* node);

// The operand of a member access (`a.b` or `a.(type)`); null for any other
// node.
ast::Node* dot_operand(const ast::Node* access);

// What a member access reaches through `dot` from a value of `type`: an
// optional chain `a?.b` reaches the members of what the optional holds.
ZelType* chained(ZelType* type, const Token* dot);

// The type the construct at the cursor builds: the construct's own, or,
// where its check stopped at a field still being typed, the type its text
// names; else the type read from the tokens.
ZelType* constructed_type(const ScanResult& result);

}  // namespace zk
