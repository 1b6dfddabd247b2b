// Import declarations and re-exports.
#include "errors/messages.h"
#include "parser/parser.h"
#include "sema/scope_resolver.h"

namespace zk {

using ast::Node;
using ast::NodeType;
namespace msg = errors;

// Turns import and export statements into ImportDecl and ExportDecl nodes, with an ImportSymbol
// child for each listed item or prefix pattern. The two statement parsers choose a form from the
// token after the keyword and share the brace-list parser, which reaches either node through
// data.import_decl. Names bound on the way go into the current scope during parsing. Malformed
// input still yields a node, and format mode silences the errors raised directly here. This helper
// only links symbol and declaration both ways; registering a name is left to the caller.
Node* Parser::add_import_symbol(Node* decl, Token* token) {
    Node* symbol = create_node(NodeType::ImportSymbol, token);
    symbol->data.import_symbol->name = token;
    symbol->data.import_symbol->import = decl;
    decl->data.import_decl->symbols.add(symbol);
    return symbol;
}

// The caller has already consumed the opening brace; the closing one is consumed here. With
// patterns false, a "*" gets no special meaning and is skipped like other unexpected tokens.
void Parser::parse_import_items(Node* decl, bool patterns) {
    for (Progress progress(this); progress.turn();) {
        Token* token = get();
        if (token->type == TokenType::RBRACE || token->type == TokenType::END || token->type == TokenType::SEMICOLON) {
            break;
        }
        // The list still being typed ("}" to come) ends before the next
        // declaration, which stays whole.
        if (opens_top_level_declaration(token)) break;
        // Wildcards are folded into the text of their first token, so one token carries the whole
        // pattern: "*" followed by "foo" becomes "*foo", and "foo" followed by "*" becomes "foo*".
        if (patterns && token->type == TokenType::MUL) {
            next();
            token->str.assign(1, '*');
            if (next_is(TokenType::IDEN)) token->str += next()->str;
        } else if (token->type != TokenType::IDEN) {
            // Consuming the unexpected token moves the loop on, and no symbol is created for it.
            next();
            continue;
        } else {
            next();
            if (patterns && next_is(TokenType::MUL)) {
                next();
                token->str += "*";
            }
        }
        Node* symbol = create_node(NodeType::ImportSymbol, token);
        ast::ImportSymbol* data = symbol->data.import_symbol;
        data->name = token;
        if (next_is(TokenType::KW_AS)) {
            next();
            data->alias = expect(TokenType::IDEN);
        }
        // The comma is optional, so "a b" gives two symbols just as "a, b" does, and a trailing
        // comma is accepted.
        if (next_is(TokenType::COMMA)) next();
        decl->data.import_decl->symbols.add(symbol);
        data->import = decl;
        // A wildcard item without alias ("*" or "*name") binds no name of
        // its own: the empty name is never registered.
        std::string name = data->alias ? data->alias->get_name() : token->get_name();
        if (!name.empty()) add_to_scope(symbol, name);
    }
    expect(TokenType::RBRACE);
}

// Each form fills path, and alias, match_all or symbols as it applies. The closing semicolon is
// handled once, after the switch.
Node* Parser::parse_import_decl() {
    Token* keyword = expect(TokenType::KW_IMPORT);
    Node* node = create_node(NodeType::ImportDecl, keyword);
    ast::ImportDecl* data = node->data.import_decl;
    const bool report = !m_ctx->format_mode;

    Token* token = get();
    switch (token->type) {
        case TokenType::IDEN:
            // The identifier is consumed before its role is known: a following "*" makes it a
            // prefix pattern, otherwise it is the alias of the whole module.
            next();
            if (next_is(TokenType::MUL)) {
                next();
                token->str += "*";
                // The scope key is the pattern text itself, such as "foo*", not the result of
                // get_name().
                add_to_scope(add_import_symbol(node, token), token->str);
            } else {
                data->alias = token;
                add_to_scope(node, token->get_name());
            }
            expect(TokenType::KW_FROM);
            data->path = expect(TokenType::STRING);
            break;
        case TokenType::MUL:
            data->match_all = expect(TokenType::MUL);
            if (next_is(TokenType::KW_FROM)) {
                next();
                data->path = expect(TokenType::STRING);
            } else if (next_is(TokenType::STRING)) {
                // After reporting import * "m", parsing carries on, so the path and an optional
                // alias are still recorded.
                if (report) error(get(), msg::INVALID_IMPORT_STAR);
                data->path = expect(TokenType::STRING);
                if (next_is(TokenType::KW_AS)) {
                    next();
                    data->alias = expect(TokenType::IDEN);
                    std::string alias = data->alias->get_name();
                    if (!alias.empty()) add_to_scope(node, alias);
                }
            } else {
                expect(TokenType::KW_AS);
                data->alias = expect(TokenType::IDEN);
                std::string alias = data->alias->get_name();
                if (!alias.empty()) add_to_scope(node, alias);
                expect(TokenType::KW_FROM);
                data->path = expect(TokenType::STRING);
            }
            break;
        case TokenType::LBRACE:
            next();
            parse_import_items(node, true);
            expect(TokenType::KW_FROM);
            data->path = expect(TokenType::STRING);
            break;
        case TokenType::STRING:
            data->path = expect(TokenType::STRING);
            if (next_is(TokenType::KW_AS)) {
                next();
                data->alias = expect(TokenType::IDEN);
                std::string alias = data->alias->get_name();
                if (!alias.empty()) add_to_scope(node, alias);
            } else if (next_is(TokenType::LBRACE)) {
                next();
                // Items after the path, as in import "m" { a, b as c }, are plain names with
                // optional aliases.
                parse_import_items(node, false);
            }
            break;
        default:
            if (report) error(token, msg::EXPECTED_IMPORT_FORM);
            // The unexpected token is not consumed here; the keyword stands in so that path is
            // set.
            data->path = keyword;
            break;
    }
    // Covers the branches where expect() produced no string token, keeping path non-null for later
    // readers.
    if (!data->path) data->path = keyword;
    // The alias is the name the import declares (`import "m" as m`).
    if (data->alias) data->alias->semantic_node = node;
    expect(TokenType::SEMICOLON);
    return node;
}

// Accepts "*", a prefix pattern or a brace list, each followed by "from" and a path. Unlike an
// import, a lone identifier is an error here.
Node* Parser::parse_export_decl() {
    Token* keyword = expect(TokenType::KW_EXPORT);
    Node* node = create_node(NodeType::ExportDecl, keyword);
    ast::ImportDecl* data = node->data.export_decl;
    data->decl_spec = m_ctx->allocator->create_decl_spec();
    const bool report = !m_ctx->format_mode;

    Token* token = get();
    if (token->type == TokenType::MUL) {
        data->match_all = next();
        expect(TokenType::KW_FROM);
        data->path = expect(TokenType::STRING);
    } else if (token->type == TokenType::IDEN) {
        next();
        if (next_is(TokenType::MUL)) {
            next();
            token->str += "*";
            // The prefix symbol is attached to the node but not added to the scope, unlike the
            // same form in an import.
            add_import_symbol(node, token);
            expect(TokenType::KW_FROM);
            data->path = expect(TokenType::STRING);
        } else {
            if (report) error(token, msg::EXPECTED_EXPORT_AFTER_IDEN);
            // The stray identifier serves as path, so the fallback below leaves it alone.
            data->path = token;
        }
    } else if (token->type != TokenType::LBRACE) {
        if (report) error(token, msg::EXPECTED_EXPORT_FORM);
        data->path = keyword;
        // This branch returns early, so it has to expect the semicolon itself.
        expect(TokenType::SEMICOLON);
        return node;
    } else {
        next();
        parse_import_items(node, true);
        expect(TokenType::KW_FROM);
        data->path = expect(TokenType::STRING);
    }
    if (!data->path) data->path = keyword;
    expect(TokenType::SEMICOLON);
    return node;
}

}  // namespace zk
