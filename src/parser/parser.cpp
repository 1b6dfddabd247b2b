#include <algorithm>
#include <stdexcept>

#include "parser/parser.h"
#include "errors/embedded_host.h"

#include <cstdio>
#include <cstdlib>

#include "errors/messages.h"
#include "sema/scope_resolver.h"
#include "sema/scope.h"
#include "util/panic.h"

namespace zk {

using ast::Node;
using ast::NodeType;
namespace msg = errors;

namespace {

// Width of a token's text in code points (UTF-8 continuation bytes are not
// counted).
int64_t code_point_count(const std::string& text) {
    int64_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

Parser::Parser(ParseContext* ctx) : m_ctx(ctx) {
    m_eof_token = m_ctx->allocator->create_token();
    m_eof_token->type = TokenType::END;
    // What fails at the end of input is shown where the input ends, not at
    // an unset position (which an editor would put at the top of the file).
    m_eof_token->pos = m_ctx->end_of_input;
}

Node* Parser::parse() {
    Node* root = parse_root();
    m_ctx->module->root = root;
    return root;
}

Node* Parser::parse_root() {
    // The root is the tree's first level and each top-level declaration its
    // second (see MAX_NESTING_DEPTH).
    DepthGuard root_level(this, get());
    Node* root = create_node(NodeType::Root, get());
    m_ctx->module->root = root;
    parse_top_level_decls(&root->data.root->top_level_decls);
    return root;
}

void Parser::parse_top_level_decls(array<Node*>* decls) {
    m_top_level_column = get()->pos.col;
    for (Progress progress(this); progress.turn() && !next_is(TokenType::END);) {
        TokenType t = get()->type;
        // A word where a declaration begins, at the declarations' column,
        // before the rest of one (`fun h(`, `expor func main(`).
        const bool word_typed = t == TokenType::IDEN && get()->pos.col <= m_top_level_column &&
                                (m_toki == 0 || opens_line(get())) &&
                                (word_for_func() || word_before_declaration());
        if (!is_declaration_start(t) && t != TokenType::KW_INLINE && !word_typed) {
            recover_to_declaration_boundary(unexpected(get()));
            continue;
        }
        // The column of the declarations, for the lines indented deeper
        // than it: taken from each declaration that begins its line.
        const Token* first = get();
        const bool opens = m_toki == 0 || opens_line(first);
        // Neither `inline` nor a leading `static` changes a top-level
        // declaration.
        if (t == TokenType::KW_INLINE || t == TokenType::KW_STATIC) next();
        Node* decl = nullptr;
        {
            DepthGuard decl_level(this, get());
            decl = parse_top_level_decl(nullptr);
        }
        decls->add(decl);
        if (opens && decl->type != NodeType::Error) m_top_level_column = first->pos.col;

        bool exported = false;
        switch (decl->type) {
            case NodeType::FnDef:
                exported = decl->data.fn_def->decl_spec && decl->data.fn_def->decl_spec->is_exported();
                break;
            case NodeType::VarDecl:
                exported = decl->data.var_decl->decl_spec && decl->data.var_decl->decl_spec->is_exported();
                break;
            case NodeType::StructDecl:
                exported = decl->data.struct_decl->decl_spec && decl->data.struct_decl->decl_spec->is_exported();
                break;
            case NodeType::EnumDecl:
                exported = decl->data.enum_decl->decl_spec && decl->data.enum_decl->decl_spec->is_exported();
                break;
            case NodeType::TypedefDecl:
                exported = true;
                break;
            default:
                break;
        }
        if (exported) m_ctx->module->exports.add(decl);
    }

    for (Node* decl : *decls) {
        if (decl->type != NodeType::FnDef && decl->type != NodeType::StructDecl && decl->type != NodeType::EnumDecl) {
            continue;
        }
        // A head that ran into the end of input (or lost its body to an
        // error) recorded no body position; its error is already reported,
        // and jumping anywhere would re-parse unrelated tokens as its body.
        // Likewise when the body's "{" was missing: skip_block has reported
        // it, and parsing from there would read the following declarations
        // as statements.
        // A function, struct or enum whose header is being typed recorded where
        // the lines of its body begin.
        const BodyExtent* body = m_block_pos.get(decl);
        if (!body || body->begin >= m_ctx->tokens.size()) continue;
        jump_to(body->begin);
        m_body_end = body->end;
        m_body_balanced = body->balanced;
        DepthGuard decl_level(this, get());
        if (decl->type == NodeType::FnDef) {
            parse_fn_block(decl);
        } else if (decl->type == NodeType::StructDecl) {
            parse_struct_block(decl, body->cut);
        } else {
            parse_enum_block(decl);
        }
        m_body_end = UINT64_MAX;
        m_body_balanced = true;
    }
}

Node* Parser::parse_top_level_decl(ast::DeclSpec* spec) {
    for (Progress progress(this); progress.turn();) {
        Token* token = get();
        switch (token->type) {
            case TokenType::KW_VAR:
            case TokenType::KW_LET:
            case TokenType::KW_CONST:
                // Locals of a function whose header line is gone (or only
                // its modifiers are left): indented deeper than the
                // declarations before them, up to the "}" that ended the
                // body (declarations merely indented have no such "}").
                if (opens_line(token) && token->pos.col > m_top_level_column &&
                    orphaned_body_closes(m_toki, m_top_level_column)) {
                    unexpected(token);
                    recover_to_declaration_boundary(token);
                    return create_recovery_error_node();
                }
                return parse_var_decl(false, spec);
            case TokenType::KW_ENUM:
                return parse_enum_decl(spec);
            case TokenType::KW_STRUCT:
            case TokenType::KW_INTERFACE:
            case TokenType::KW_UNION:
                return parse_struct_decl(token->type, spec);
            case TokenType::KW_FUNC:
                return parse_fn_decl(ast::FN_BODY_REQUIRED, spec);
            case TokenType::KW_EXTERN:
                return parse_extern_decl(spec);
            case TokenType::KW_TYPEDEF:
                return parse_typedef();
            case TokenType::KW_IMPORT:
                return parse_import_decl();
            case TokenType::KW_PRIVATE:
            case TokenType::KW_PROTECTED:
            case TokenType::KW_STATIC:
            case TokenType::KW_ASYNC:
            case TokenType::KW_UNSAFE:
            case TokenType::AT:
                spec = parse_decl_spec(nullptr);
                continue;
            case TokenType::KW_EXPORT: {
                TokenType after = lookahead(1)->type;
                if (after == TokenType::MUL || after == TokenType::LBRACE ||
                    (after == TokenType::IDEN && lookahead(2)->type == TokenType::MUL)) {
                    return parse_export_decl();
                }
                next();
                if (!spec) spec = m_ctx->allocator->create_decl_spec();
                spec->flags |= ast::DECL_EXPORTED;
                spec = parse_decl_spec(spec);
                continue;
            }
            case TokenType::IDEN: {
                // `fun h(` (`func` misspelt) or a word before a modifier or
                // a named `func` (`expor func main(`): the declaration after
                // the word is read, the word said once.
                if (word_for_func()) return parse_fn_decl(ast::FN_BODY_REQUIRED, spec);
                if (word_before_declaration()) {
                    unexpected(token);
                    continue;
                }
                [[fallthrough]];
            }
            default:
                unexpected(token);
                recover_to_declaration_boundary(token);
                return create_recovery_error_node();
        }
    }
    return create_recovery_error_node();
}

// ---- Cursor ----------------------------------------------------------------

Scope* Parser::get_scope() { return m_ctx->resolver->get_scope(); }

// ---- Nodes -----------------------------------------------------------------

Node* Parser::create_node(NodeType kind, Token* token) {
    Node* node = m_ctx->allocator->create_node(kind);
    if (kind == NodeType::FnDef) ++m_fn_defs_made;
    node->token = token;
    node->module = m_ctx->module;
    if (token && (token->type == TokenType::IDEN || token->type == TokenType::KW_THIS ||
                  token->type == TokenType::KW_THIS_TYPE)) {
        node->name = token->str;
        if (!token->node) token->node = node;
    }
    return node;
}

Node* Parser::create_unary_expr_node(Token* op) {
    Node* node = create_node(NodeType::UnaryOpExpr, op);
    node->data.unary_op_expr->op_type = op->type;
    return node;
}

Node* Parser::create_error_node() { return create_node(NodeType::Error, next()); }

Node* Parser::create_identifier_node(Token* iden, Node* decl) {
    Node* node = create_node(NodeType::Identifier, iden);
    ast::Identifier* id = node->data.identifier;
    id->decl = decl;
    if (decl) {
        id->decl_is_provisional = true;
        id->kind = get_identifier_kind(decl);
    }
    return node;
}

ast::IdentifierKind Parser::get_identifier_kind(Node* decl) {
    switch (decl->type) {
        case NodeType::Primitive:
        case NodeType::StructDecl:
        case NodeType::TypedefDecl:
        case NodeType::TypeParam:
            return ast::IdentifierKind::TypeName;
        default:
            return ast::IdentifierKind::Value;
    }
}

// ---- Token classes ---------------------------------------------------------

bool Parser::is_statement_start(TokenType t) {
    switch (t) {
        case TokenType::KW_BREAK:
        case TokenType::KW_VAR:
        case TokenType::KW_LET:
        case TokenType::KW_CONTINUE:
        case TokenType::KW_FOR:
        case TokenType::KW_WHILE:
        case TokenType::KW_IF:
        case TokenType::KW_RETURN:
        case TokenType::KW_UNSAFE:
        case TokenType::LBRACE:
        case TokenType::SEMICOLON:
        case TokenType::AT:
            return true;
        default:
            return false;
    }
}

bool Parser::is_declaration_start(TokenType t) {
    switch (t) {
        case TokenType::KW_VAR:
        case TokenType::KW_LET:
        case TokenType::KW_CONST:
        case TokenType::KW_ENUM:
        case TokenType::KW_FUNC:
        case TokenType::KW_PRIVATE:
        case TokenType::KW_PROTECTED:
        case TokenType::KW_STATIC:
        case TokenType::KW_STRUCT:
        case TokenType::KW_INTERFACE:
        case TokenType::KW_TYPEDEF:
        case TokenType::KW_EXTERN:
        case TokenType::KW_UNION:
        case TokenType::KW_IMPORT:
        case TokenType::KW_EXPORT:
        case TokenType::KW_MUT:
        case TokenType::KW_ASYNC:
        case TokenType::KW_UNSAFE:
        case TokenType::AT:
            return true;
        default:
            return false;
    }
}

int64_t Parser::header_column(size_t at) const {
    const array<Token*>& tokens = m_ctx->tokens;
    while (at > 0 && tokens[at - 1]->pos.line == tokens[at]->pos.line) --at;
    return tokens[at]->pos.col;
}

std::optional<Parser::BracelessBody> Parser::braceless_body() {
    const array<Token*>& tokens = m_ctx->tokens;
    if (m_toki == 0 || m_toki >= tokens.size()) return std::nullopt;
    const Token* first = tokens[m_toki];
    if (first->type == TokenType::END || first->type == TokenType::RBRACE || !opens_line(first)) return std::nullopt;
    const int64_t column = header_column(m_toki - 1);
    if (first->pos.col <= column) return std::nullopt;
    // Nested headers each look as far as their own body goes; nesting is
    // bounded, so the looks stay linear in the text.
    for (size_t k = m_toki + 1; k < tokens.size(); ++k) {
        const Token* t = tokens[k];
        if (t->type == TokenType::END) return BracelessBody{k, false};
        if (t->pos.line == tokens[k - 1]->pos.line || t->pos.col > column) continue;
        return BracelessBody{k, t->type == TokenType::RBRACE && t->pos.col == column};
    }
    return BracelessBody{tokens.size(), false};
}

void Parser::skip_braceless_body() {
    if (const std::optional<BracelessBody> body = braceless_body()) jump_to(body->after());
}

bool Parser::is_synchronization_point(TokenType t) {
    return is_statement_start(t) || is_declaration_start(t) || t == TokenType::RBRACE || t == TokenType::END;
}

// ---- Errors ----------------------------------------------------------------

void Parser::report(Token* at, std::string message) {
    // A token already reported is one fault: what else fails at it (the
    // list that wanted a comma there, the statement that wanted a ";", the
    // loop that skips it) is the same fault seen again, and a cascade of
    // them at one token would only crowd out later messages. Every construct
    // still open at the end of input fails there, whichever END token it
    // reads (the lexer's or the parser's own after it): one message.
    bool& reported = m_reported[report_key(at)];
    if (reported) return;
    reported = true;
    Error error;
    error.message = std::move(message);
    error.pos = at->pos;
    error.range = code_point_count(at->to_string());
    if (m_ctx->error_handler) {
        m_ctx->error_handler(std::move(error));
        return;
    }
    // Only a command-line host runs without a handler.
    ++m_error_count;
    fail_without_handler(m_ctx->module->display_path(), error, m_ctx->debug_mode ? "parser error" : nullptr);
}

void Parser::expected_got(TokenType expected, Token* got) {
    if (got == m_statement_cut) {
        if (m_statement_cut_reported) return;
        m_statement_cut_reported = true;
    }
    const char* description = nullptr;
    switch (expected) {
        case TokenType::IDEN: description = "an identifier"; break;
        case TokenType::BOOL: description = "bool literal"; break;
        case TokenType::INT: description = "int literal"; break;
        case TokenType::FLOAT: description = "float literal"; break;
        case TokenType::CHAR: description = "character"; break;
        case TokenType::STRING: description = "string literal"; break;
        case TokenType::C_STRING: description = "c-string literal"; break;
        case TokenType::NULLP: description = "null literal"; break;
        default: break;
    }
    if (description) {
        error(got, msg::EXPECTED_GOT, description, got->message_text());
    } else {
        error(got, msg::EXPECTED_GOT, fmt::format("'{}'", get_token_symbol(expected)), got->message_text());
    }
}

// A token that is not the one expected stays in place. Only a match moves
// the cursor: at the end of input next() stays on the END token, and
// stepping back after it would put the cursor on the last real token again,
// where a caller's loop would read the same declaration forever.
Token* Parser::unexpected(Token* token) {
    error(token, msg::UNEXPECTED, token->message_text());
    return next();
}

bool Parser::at_comma(TokenType end) {
    TokenType t = get()->type;
    if (t == TokenType::COMMA) return true;
    if (t == end) return false;
    unexpected(get());
    // The stray token last on its line (`free(p a` on the way to `p as T`)
    // above the next statement or the block's "}": the list was left open
    // there, and what fails at that line is the fault said here.
    if (line_begins_statement()) {
        cut_statement_said(get());
        return false;
    }
    // The stray token is gone; a closer right after it still closes the
    // list (`f(a b)`) instead of being read as the separator, which would
    // leave the list open over what follows.
    return !next_is(end);
}

bool Parser::reads_as_identifier(TokenType t) {
    switch (t) {
        case TokenType::IDEN:
        case TokenType::KW_NEW:
        case TokenType::KW_DELETE:
        case TokenType::KW_THIS:
        case TokenType::KW_THIS_TYPE:
        case TokenType::KW_CATCH:
        case TokenType::KW_MUT:
        case TokenType::KW_ASYNC:
            return true;
        default:
            return false;
    }
}

Token* Parser::expect_identifier() {
    Token* token = get();
    if (!reads_as_identifier(token->type)) {
        expected_got(TokenType::IDEN, token);
        return token;
    }
    if (token->type == TokenType::KW_MUT || token->type == TokenType::KW_ASYNC) token->type = TokenType::IDEN;
    next();
    return token;
}

const BracePair* Parser::find_brace_pair(uint64_t open) {
    const array<BracePair>& braces = m_ctx->braces;
    if (braces.empty() || open >= m_ctx->tokens.size()) return nullptr;
    size_t at = m_brace_hint < braces.size() && braces[m_brace_hint].open <= open ? m_brace_hint : 0;
    // Forward from the hint for a few entries, then by halves.
    for (size_t steps = 0; at < braces.size() && braces[at].open < open && steps < 64; ++steps) ++at;
    if (at < braces.size() && braces[at].open < open) {
        at = static_cast<size_t>(std::lower_bound(braces.begin() + static_cast<std::ptrdiff_t>(at), braces.end(), open,
                                                  [](const BracePair& pair, uint64_t index) { return pair.open < index; }) -
                                 braces.begin());
    }
    if (at >= braces.size() || braces[at].open != open) return nullptr;
    m_brace_hint = at + 1;
    return &braces[at];
}

size_t Parser::line_last(size_t first) const {
    const array<Token*>& tokens = m_ctx->tokens;
    size_t last = first;
    while (last + 1 < tokens.size() && tokens[last + 1]->pos.line == tokens[first]->pos.line) ++last;
    return last;
}

bool Parser::line_ends_with(size_t first, TokenType type) const {
    return first < m_ctx->tokens.size() && m_ctx->tokens[line_last(first)]->type == type;
}

size_t Parser::aligned_close(size_t open, size_t close) const {
    const array<Token*>& tokens = m_ctx->tokens;
    const bool paired = close < tokens.size();
    if (paired && tokens[close]->pos.line == tokens[open]->pos.line) return close;
    const int64_t column = header_column(open);
    if (paired && tokens[close - 1]->pos.line < tokens[close]->pos.line && tokens[close]->pos.col == column) {
        return close;
    }
    // Only a "}" past the pair says the pair closed too early; one before it
    // is some inner brace written at the header's column.
    const size_t outdented = outdented_close(open);
    return outdented < tokens.size() && !(paired && outdented < close) ? outdented : close;
}

size_t Parser::first_outdented(size_t open) const {
    const array<Token*>& tokens = m_ctx->tokens;
    const int64_t column = header_column(open);
    for (size_t k = open + 1; k < tokens.size(); ++k) {
        const Token* t = tokens[k];
        if (t->type == TokenType::END) break;
        if (t->pos.line == tokens[k - 1]->pos.line || t->pos.col > column) continue;
        return k;
    }
    return tokens.size();
}

size_t Parser::outdented_close(size_t open) const {
    const array<Token*>& tokens = m_ctx->tokens;
    const size_t k = first_outdented(open);
    if (k < tokens.size() && tokens[k]->type == TokenType::RBRACE && tokens[k]->pos.col == header_column(open)) {
        return k;
    }
    return tokens.size();
}

size_t Parser::unclosed_body_end(size_t open) const {
    const array<Token*>& tokens = m_ctx->tokens;
    const size_t k = first_outdented(open);
    if (k >= tokens.size()) return k;
    if (tokens[k]->type == TokenType::RBRACE && tokens[k]->pos.col == header_column(open)) return k + 1;
    return opens_top_level_declaration(tokens[k]) ? k : tokens.size();
}

uint64_t Parser::method_body_end(size_t open) const {
    // A body whose braces pair as written has every method's own "}".
    if (m_body_balanced) return UINT64_MAX;
    const array<Token*>& tokens = m_ctx->tokens;
    if (closed_by_container(open)) {
        const size_t close = outdented_close(open);
        if (close < tokens.size()) return close + 1;
    }
    // The method's own "}" is missing (deleted, not typed yet): its body
    // ends before the next method's header back at its column, which the
    // count of braces would otherwise take into the body.
    const size_t k = first_outdented(open);
    if (k >= tokens.size() || tokens[k]->pos.col != header_column(open)) return UINT64_MAX;
    switch (tokens[k]->type) {
        case TokenType::KW_FUNC:
        case TokenType::KW_MUT:
        case TokenType::KW_STATIC:
        case TokenType::KW_PRIVATE:
        case TokenType::KW_PROTECTED:
        case TokenType::KW_ASYNC:
        case TokenType::KW_IMPL:
            return k;
        default:
            return UINT64_MAX;
    }
}

bool Parser::skip_block() {
    // A closed body is stepped over with the lexer's brace table (the same
    // "}" that counting nesting would find); the scan below remains for an
    // unclosed body and for tokens that came without a table.
    if (next_is(TokenType::LBRACE)) {
        const BracePair* pair = find_brace_pair(m_toki);
        if (pair && pair->close != BracePair::UNCLOSED && pair->close < m_ctx->tokens.size()) {
            const size_t close = aligned_close(m_toki, pair->close);
            jump_to(close + 1);
            return close == pair->close;
        }
        // Left unclosed by a "{" inside that was never closed (a construct
        // being typed): the "}" at the header's column still ends it, and
        // so does the next declaration at that column (the body's own "}"
        // is missing).
        if (pair) {
            const size_t end = unclosed_body_end(m_toki);
            if (end < m_ctx->tokens.size()) {
                jump_to(end);
                return false;
            }
        }
    }
    const size_t open = m_toki;
    bool has_brace = expect(TokenType::LBRACE)->type == TokenType::LBRACE;
    int depth = 1;
    for (Progress progress(this); progress.turn();) {
        // Without its "{" the body is not really there: stop before the
        // next declaration or the enclosing "}" rather than swallow them.
        if (!has_brace && depth == 1 && (next_is(TokenType::RBRACE) || is_declaration_start(get()->type))) {
            return false;
        }
        Token* token = next();
        switch (token->type) {
            case TokenType::END:
                // As with the brace table: an unclosed body still ends at
                // the "}" at its header's column or the next declaration.
                if (has_brace) {
                    const size_t end = unclosed_body_end(open);
                    if (end < m_ctx->tokens.size()) {
                        jump_to(end);
                        return false;
                    }
                }
                report_eof(token);
                return false;
            case TokenType::LBRACE:
                ++depth;
                break;
            case TokenType::RBRACE:
                if (depth == 1) {
                    if (!has_brace) return false;
                    const size_t pair = m_toki - 1;
                    const size_t close = aligned_close(open, pair);
                    jump_to(close + 1);
                    return close == pair;
                }
                --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

bool Parser::nesting_too_deep(Token* at) {
    if (!m_depth_reported) {
        m_depth_reported = true;
        error(at, msg::NESTED_TOO_DEEPLY);
    }
    return false;
}

void Parser::report_eof(Token* at) {
    if (at->type == TokenType::END) {
        if (m_eof_reported) return;
        m_eof_reported = true;
    }
    error(at, msg::UNEXPECTED_EOF);
}

void Parser::skip_nested_group() {
    int depth = 0;
    for (Progress progress(this); progress.turn();) {
        TokenType t = get()->type;
        if (t == TokenType::END) return;
        if (depth == 0 && (t == TokenType::SEMICOLON || t == TokenType::RBRACE)) return;
        next();
        if (t == TokenType::LBRACE) {
            ++depth;
        } else if (t == TokenType::RBRACE && --depth == 0) {
            return;
        }
    }
}

// ---- Recovery --------------------------------------------------------------

bool Parser::Progress::stalled() const {
#ifndef NDEBUG
    const Token* at = m_parser->get();
    panic("parser loop made no progress at token {} ({}:{})", m_parser->m_toki, at->pos.line_number(),
          at->pos.col_number());
#else
    ++m_parser->m_stalled_loops;
    return false;
#endif
}

// Also stops at "}" and at declaration starts: an editor sees half-typed
// code, and swallowing the enclosing block's end or the next declaration
// would turn one error into many.
void Parser::recover_to_statement_boundary() {
    for (Progress progress(this); progress.turn();) {
        TokenType t = get()->type;
        if (t == TokenType::END || t == TokenType::RBRACE || is_statement_start(t) || is_declaration_start(t)) return;
        next();
    }
}

void Parser::recover_to_declaration_boundary(const Token* stray) {
    if (skip_orphaned_body(stray, m_top_level_column)) return;
    skip_body_of_stray_line(stray);
    for (Progress progress(this); progress.turn() && !next_is(TokenType::END) && !is_declaration_start(get()->type);) {
        next();
    }
}

// A declaration being typed at the top level (`export stru` above its
// body's lines, its "{" still to come) or one whose keyword is misspelt
// (`strct Item {`): its body is not a run of declarations of its own, which
// would bring a message for each member and each stray "}". The body the
// line opens with a "{", or the lines indented deeper than the line up to
// the "}" at its column, go with the stray token's one message.
void Parser::skip_body_of_stray_line(const Token* stray) {
    const array<Token*>& tokens = m_ctx->tokens;
    while (m_toki < tokens.size() && tokens[m_toki]->type != TokenType::END &&
           tokens[m_toki]->pos.line == stray->pos.line) {
        if (is_declaration_start(tokens[m_toki]->type)) return;
        ++m_toki;
    }
    if (m_toki >= tokens.size() || m_toki == 0 || tokens[m_toki - 1]->pos.line != stray->pos.line) return;
    const Token* last = tokens[m_toki - 1];
    if (last->type == TokenType::LBRACE) {
        jump_to(m_toki - 1);
        skip_block();
        return;
    }
    if (last->type == TokenType::SEMICOLON || last->type == TokenType::RBRACE) return;
    // Declarations indented below the line (`ex` above an extern block's
    // functions) are still read as declarations: they stay declared.
    // Locals (`let`, `var`) below it are a function body's.
    if (!begins_member(get()->type)) skip_braceless_body();
}

size_t Parser::orphaned_body_end(size_t from, int64_t level, uint64_t end) {
    const array<Token*>& tokens = m_ctx->tokens;
    const size_t last = std::min<uint64_t>(end, tokens.size());
    // A run of indented declarations asks once for each of them: the
    // answer for the run is kept.
    if (m_orphan_scan.level == level && m_orphan_scan.end == end && from >= m_orphan_scan.from &&
        from < m_orphan_scan.stop) {
        return m_orphan_scan.stop;
    }
    size_t k = from;
    for (; k < last && tokens[k]->type != TokenType::END; ++k) {
        if (k == 0 || tokens[k]->pos.line == tokens[k - 1]->pos.line || tokens[k]->pos.col > level) continue;
        break;
    }
    m_orphan_scan = OrphanScan{from, k, level, end};
    return k;
}

bool Parser::orphaned_body_closes(size_t from, int64_t level) {
    const array<Token*>& tokens = m_ctx->tokens;
    const size_t stop = orphaned_body_end(from, level, UINT64_MAX);
    return stop < tokens.size() && tokens[stop]->type == TokenType::RBRACE && tokens[stop]->pos.col == level;
}

bool Parser::skip_orphaned_body(const Token* stray, int64_t level, uint64_t end) {
    // `stray` is the token just stepped over; modifiers before it on its
    // line (`private items: *T;`) are part of the line it stands on.
    const array<Token*>& tokens = m_ctx->tokens;
    if (m_toki < 2 || m_toki > tokens.size() || tokens[m_toki - 1] != stray) return false;
    size_t first = m_toki - 1;
    while (first > 0 && tokens[first - 1]->pos.line == stray->pos.line) --first;
    if (first == 0 || tokens[first]->pos.col <= level) return false;
    size_t k = orphaned_body_end(m_toki, level, end);
    if (k < std::min<uint64_t>(end, tokens.size()) && tokens[k]->type == TokenType::RBRACE &&
        tokens[k]->pos.col == level) {
        ++k;
    }
    jump_to(k);
    return true;
}

bool Parser::opens_header_of_its_own(TokenType t) {
    // (A `switch` too: one first on its line is a statement, never the
    // operand a header's condition still waits for.)
    return t == TokenType::KW_IF || t == TokenType::KW_FOR || t == TokenType::KW_WHILE || t == TokenType::KW_SWITCH;
}

bool Parser::opens_own_header() {
    const TokenType t = get()->type;
    return opens_header_of_its_own(t) || (t == TokenType::KW_TRY && lookahead(1)->type == TokenType::LBRACE);
}

bool Parser::header_cut_before_body() {
    const Token* token = get();
    // A line that opens a header of its own (`if item.sku == sku {`) is the
    // body's first statement, not the rest of this header.
    return token->type != TokenType::LBRACE && opens_line(token) &&
           (opens_own_header() || !line_ends_with_brace(m_toki)) && braceless_body().has_value();
}

bool Parser::header_cut_before_statement(const Token* keyword) {
    Token* token = get();
    if (!opens_line(token) || token->pos.col > keyword->pos.col) return false;
    if (!begins_next_statement(token) && !opens_statement_line(token)) return false;
    cut_statement_at(token);
    // Said once, here; the block that should follow fails at it too.
    error(token, msg::UNEXPECTED, token->message_text());
    m_statement_cut_reported = true;
    return true;
}

bool Parser::begins_member(TokenType t) {
    return is_declaration_start(t) && t != TokenType::KW_LET && t != TokenType::KW_VAR && t != TokenType::KW_CONST;
}

Node* Parser::create_recovery_error_node() {
    Token* token = get();
    if (token->type == TokenType::END || token->type == TokenType::RBRACE || is_declaration_start(token->type)) {
        return create_node(NodeType::Error, token);
    }
    return create_error_node();
}

void Parser::recover_to_synchronization_point() {
    for (Progress progress(this); progress.turn() && !is_synchronization_point(get()->type);) next();
}

// ---- Scopes ----------------------------------------------------------------

bool Parser::should_reject_decl_name(Node* node, const std::string& name) {
    if (name.size() < 2 || name[0] != '_' || name[1] != '_') return false;
    if (node->type == NodeType::FnDef && node->data.fn_def->decl_spec &&
        node->data.fn_def->decl_spec->is_extern()) {
        return false;
    }
    ast::Module* module = m_ctx->module;
    if (module && module->package) return module->package->kind == ast::PackageKind::DEFAULT;
    return true;
}

void Parser::add_to_scope(Node* node, const std::string& name) {
    if (m_ctx->revision == Revision::Later && should_reject_decl_name(node, name)) {
        if (!m_ctx->format_mode) error(node->token, msg::RESERVED_NAME);
        return;
    }
    if (!m_ctx->resolver->declare_symbol(name, node) && !m_ctx->format_mode) {
        error(node->token, msg::REDECLARED, excerpt_for_message(name));
    }
}

void Parser::add_to_scope(Node* node) {
    if (node->name.empty()) return;
    add_to_scope(node, node->name);
}

}  // namespace zk
