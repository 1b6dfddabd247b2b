// Structs, interfaces, unions and enums: heads in the first pass, bodies in
// the second.
#include <fmt/format.h>

#include <utility>

#include "errors/messages.h"
#include "parser/parser.h"
#include "sema/scope_resolver.h"
#include "sema/kinds.h"
#include "sema/scope.h"

namespace zk {

using ast::Node;
using ast::NodeType;
namespace msg = errors;

ContainerKind Parser::get_container_kind(TokenType keyword) {
    switch (keyword) {
        case TokenType::KW_ENUM: return ContainerKind::Enum;
        case TokenType::KW_INTERFACE: return ContainerKind::Interface;
        case TokenType::KW_UNION: return ContainerKind::Union;
        default: return ContainerKind::Struct;
    }
}

Node* Parser::create_struct_node(Token* keyword, const std::string& name) {
    Node* node = create_node(NodeType::StructDecl, keyword);
    node->data.struct_decl->kind = get_container_kind(keyword->type);
    node->name = name;
    return node;
}

// ---- Struct-like declarations ------------------------------------------------

Node* Parser::parse_struct_decl(TokenType keyword, ast::DeclSpec* spec) {
    spec = parse_decl_spec(spec);
    Token* keyword_token = expect(keyword);
    // The name still to be typed (`struct` above the members' lines): the
    // struct stands nameless at its keyword.
    const bool missing = container_name_missing_before_line();
    if (missing) expected_got(TokenType::IDEN, get());
    Token* name = missing ? keyword_token : expect(TokenType::IDEN);
    Node* node = create_struct_node(keyword_token, name->get_name());
    if (!missing) name->semantic_node = node;
    node->start_token = keyword_token;
    ast::StructDecl* data = node->data.struct_decl;
    data->decl_spec = spec;

    if (next_is(TokenType::LT)) {
        expect(TokenType::LT);
        if (!parse_type_param_list(TypeParamForm::Struct, node, &data->type_params, &data->lifetime_params)) {
            return node;
        }
    } else if (!missing && opens_line(get()) && !next_is(TokenType::LBRACE)) {
        // The header's line ended at the name (`struct Pair` above the
        // fields): its parameters may come before its "{".
        data->type_params_still_to_type = true;
    }
    skip_decl_body(node);
    if (next_is(TokenType::SEMICOLON)) next();
    node->end_token = lookahead(-1);
    add_to_scope(node);
    return node;
}

void Parser::parse_struct_block(Node* decl, bool body_cut) {
    ast::StructDecl* data = decl->data.struct_decl;
    m_ctx->resolver->push_scope(decl);
    for (Node* param : data->type_params) add_to_scope(param);
    // A header being typed: the members are the lines indented below it.
    const std::optional<BracelessBody> braceless = next_is(TokenType::LBRACE) ? std::nullopt : braceless_body();
    expect(TokenType::LBRACE);
    const size_t limit = braceless ? braceless->end : SIZE_MAX;
    // A body cut before the next declaration has no "}" of its own to
    // close a block inside it.
    const Token* const enclosing_end = std::exchange(m_container_end, body_cut ? nullptr : decl->end_token);
    int64_t member_column = -1;  // see skip_orphaned_member_body
    // The column of an `impl` line being typed above the methods it holds
    // (`im`): the "}" there is its own.
    int64_t typed_header_column = -1;
    for (Progress progress(this); progress.turn() && m_toki < limit;) {
        Token* token = get();
        if (token->type == TokenType::END) {
            report_eof(token);
            // The text ends among the members: more may come.
            note_member_being_typed();
            break;
        }
        if (past_body_end()) {
            expected_got(TokenType::RBRACE, token);
            break;
        }
        if (token->type == TokenType::RBRACE) {
            next();
            // A "}" deeper than the struct's own, before it (the `impl` line
            // above the methods it closed deleted): a stray one, and the
            // members after it are still the struct's.
            const Token* end = m_container_end;
            if (end && end != token && end->type == TokenType::RBRACE && token->pos.line < end->pos.line &&
                token->pos.col > end->pos.col && m_toki < limit) {
                if (token->pos.col != typed_header_column) error(token, msg::UNEXPECTED, token->message_text());
                typed_header_column = -1;
                continue;
            }
            break;
        }
        if (skip_orphaned_member_body(member_column, limit)) continue;
        uint64_t start = m_toki;
        Node* member = parse_struct_member(data->kind, decl);
        data->members.add(member);
        member->parent = decl;
        if (m_toki == start) {
            error(get(), msg::UNEXPECTED_IN_STRUCT, get()->message_text());
            next();
            continue;
        }
        // A method's header being typed reads as a field (`mut un` above
        // the method's body): the lines indented below it, its "}" at its
        // column, are its body and no members. A member that ended with its
        // ";" or "}" has no such lines, and one whose line ends with "{" is
        // no header without its "{" (a declaration that cannot stand here,
        // whose "}" the enclosing body may need). Methods indented below it,
        // as under an `impl` line being typed, are still members.
        // So does a line of modifiers alone (`mut` above the body).
        const TokenType last = lookahead(-1)->type;
        const bool modifiers_alone = member->type == NodeType::Error && member->token == get();
        if ((member->type == NodeType::VarDecl || modifiers_alone) && last != TokenType::SEMICOLON &&
            last != TokenType::RBRACE && last != TokenType::LBRACE && m_toki < limit && opens_line(get()) &&
            !begins_member(get()->type)) {
            if (const std::optional<BracelessBody> body = braceless_body()) {
                note_member_being_typed();
                jump_to(std::min(limit, body->after()));
            }
        } else if ((member->type == NodeType::VarDecl || modifiers_alone) && last != TokenType::SEMICOLON &&
                   last != TokenType::RBRACE && last != TokenType::LBRACE && m_toki < limit && opens_line(get()) &&
                   get()->pos.col > header_column(m_toki - 1)) {
            typed_header_column = header_column(m_toki - 1);
        }
    }
    m_container_end = enclosing_end;
    if (braceless && braceless->closed && m_toki == limit) next();
    m_ctx->resolver->pop_scope();
}

bool Parser::skip_orphaned_member_body(int64_t& member_column, size_t limit) {
    Token* token = get();
    if (!opens_line(token)) return false;
    if (member_column < 0) {
        member_column = token->pos.col;
        if (token->type == TokenType::RBRACE || opens_member_line(m_toki)) return false;
        // The first line opens no member: the header of the block's first
        // method went, its body stayed. Its "}" is the first line further
        // out, at the members' column when that is deeper than the block's
        // own line (else it is the block's "}").
        const array<Token*>& tokens = m_ctx->tokens;
        const size_t stop = orphaned_body_end(m_toki, token->pos.col - 1, std::min<uint64_t>(limit, m_body_end));
        if (stop >= tokens.size() || tokens[stop]->type != TokenType::RBRACE) return false;
        if (m_toki == 0 || tokens[stop]->pos.col <= header_column(m_toki - 1)) return false;
        member_column = tokens[stop]->pos.col;
    }
    if (token->pos.col <= member_column || opens_member_line(m_toki)) return false;
    note_member_being_typed();
    unexpected(token);
    skip_orphaned_body(token, member_column, std::min<uint64_t>(limit, m_body_end));
    return true;
}

void Parser::note_member_being_typed() {
    Scope* scope = get_scope();
    Node* owner = scope ? scope->owner : nullptr;
    // (An enum variant's payload of fields has the variant for its scope.)
    if (owner && owner->type == NodeType::EnumVariant) owner = owner->data.enum_variant->struct_body;
    if (owner && owner->type == NodeType::StructDecl) owner->data.struct_decl->member_being_typed = true;
}

bool Parser::value_missing_before_member() {
    const Token* token = get();
    if (token->type == TokenType::END || !opens_line(token)) return false;
    // A name alone may be the value, `func(` a lambda.
    if (token->type == TokenType::IDEN || token->type == TokenType::KW_FUNC) return declares_field_or_method();
    switch (token->type) {
        case TokenType::KW_IMPL: return true;
        // `async` and `unsafe` may begin a value too.
        case TokenType::KW_ASYNC:
        case TokenType::KW_UNSAFE: return false;
        default: return begins_member(token->type);
    }
}

bool Parser::opens_member_line(size_t at) const {
    const array<Token*>& tokens = m_ctx->tokens;
    const TokenType t = tokens[at]->type;
    if (t == TokenType::IDEN) {
        // A field's name is followed by its type or its end; a call or an
        // access is a statement's.
        const TokenType after = at + 1 < tokens.size() ? tokens[at + 1]->type : TokenType::END;
        return after != TokenType::DOT && after != TokenType::LPAREN && after != TokenType::LBRACK;
    }
    // `let` and `var` begin a body's statement: no member is declared with them.
    if (t == TokenType::KW_LET || t == TokenType::KW_VAR) return false;
    return is_declaration_start(t) || t == TokenType::ELLIPSIS || t == TokenType::KW_IMPL ||
           t == TokenType::KW_NEW || t == TokenType::KW_DELETE;
}

Node* Parser::parse_struct_member(ContainerKind kind, Node* parent) {
    (void)parent;
    if (kind == ContainerKind::Interface) {
        if (next_is(TokenType::ELLIPSIS)) {
            next();
            Node* embed = create_node(NodeType::VarDecl, get());
            ast::VarDecl* data = embed->data.var_decl;
            data->type = parse_type_expr(true);
            embed->name = "__embed";
            data->is_embed = true;
            data->is_field = false;
            expect(TokenType::SEMICOLON);
            return embed;
        }
        // A word alone on its line (`f` on the way to `func`): the method it
        // begins is still to be typed, and the next line is not its header.
        if (next_is(TokenType::IDEN) && lookahead(1)->pos.line > get()->pos.line) {
            Token* word = get();
            expected_got(TokenType::KW_FUNC, word);
            next();
            return create_node(NodeType::Error, word);
        }
        return parse_fn_decl(0, nullptr);
    }
    if (next_is(TokenType::KW_IMPL)) return parse_implement_block();
    // A word before an interface's name on a line ending with "{" (`imp
    // Error {`, `impl` misspelt): said once; the block is read.
    if (word_and_name_before({TokenType::LBRACE, TokenType::COMMA}) && line_ends_with_brace(m_toki)) {
        return parse_implement_block(unexpected(get()));
    }
    ast::DeclSpec* spec = parse_decl_spec(nullptr);
    if (next_is(TokenType::KW_FUNC) || word_for_func()) return parse_fn_decl(ast::FN_BODY_REQUIRED, spec);
    // A word before a field's name and ":" (`privat count: int;`, a
    // modifier misspelt): said once; the field is read.
    if (word_and_name_before({TokenType::COLON})) unexpected(get());
    return parse_var_decl(true, spec);
}

Node* Parser::parse_implement_block(Token* keyword) {
    if (!keyword) keyword = expect(TokenType::KW_IMPL);
    Node* block = create_node(NodeType::ImplementBlock, keyword);
    block->start_token = keyword;
    ast::ImplementBlockData* data = block->data.implement_block;

    if (!next_is(TokenType::KW_WHERE)) {
        for (;;) {
            data->interface_types.add(parse_type_expr(true));
            if (!next_is(TokenType::COMMA)) break;
            next();
        }
    }
    if (next_is(TokenType::KW_WHERE)) {
        next();
        for (;;) {
            Token* param_name = expect(TokenType::IDEN);
            expect(TokenType::COLON);
            for (;;) {
                data->where_clauses.add(ast::WhereClause{param_name, parse_type_expr(true)});
                if (!next_is(TokenType::ADD)) break;
                next();
            }
            if (!next_is(TokenType::COMMA)) break;
            next();
        }
    }

    // A line being typed: without its "{" the block holds the lines
    // indented below it, and with a "{" whose "}" is still to come (the
    // struct's "}" closes it) the lines indented below it too; the members
    // after those lines stay the struct's.
    size_t limit = SIZE_MAX;
    size_t open = 0;
    const bool has_brace = next_is(TokenType::LBRACE);
    std::optional<BracelessBody> braceless;
    if (!has_brace) {
        braceless = braceless_body();
        expect(TokenType::LBRACE);
        limit = braceless ? braceless->end : m_toki;
    } else {
        open = m_toki;
        next();
        if (closed_by_container(open)) {
            // The count can also pair it with the struct's "}" because a
            // "{" inside is left open (`items.push(Task{` being typed): a
            // "}" at the line's column that ends the lines below is then
            // the block's own.
            braceless = braceless_body();
            limit = braceless ? braceless->end : m_toki;
        }
    }
    const size_t reported_before = m_reported.size();
    int64_t member_column = -1;
    for (Progress progress(this); progress.turn();) {
        if (m_toki >= limit) {
            // One message: the "{" reported missing above, or the "}" here
            // (at the "{" when the struct's "}" is what comes next), unless
            // a method's "}" was what went missing, reported inside.
            const bool closed_here = braceless && braceless->closed && m_toki == limit;
            if (has_brace && !closed_here && m_reported.size() == reported_before) {
                if (next_is(TokenType::RBRACE)) {
                    Token* brace = m_ctx->tokens[open];
                    error(brace, msg::UNEXPECTED, brace->message_text());
                } else {
                    expected_got(TokenType::RBRACE, get());
                }
            }
            if (closed_here) next();
            block->end_token = lookahead(-1);
            return block;
        }
        if (next_is(TokenType::RBRACE)) break;
        if (next_is(TokenType::END)) {
            report_eof(get());
            break;
        }
        if (skip_orphaned_member_body(member_column, limit)) continue;
        // A stray token that begins no method and opens nothing (the `/` of
        // a comment being typed after a method's "}", a statement left
        // behind by a deleted header) is said once and skipped with the
        // rest of its line, unless a brace there pairs with lines below:
        // the next method's header is read whole.
        const TokenType t = get()->type;
        const bool bracket = t == TokenType::LBRACE || t == TokenType::LPAREN || t == TokenType::LBRACK ||
                             t == TokenType::RPAREN || t == TokenType::RBRACK;
        if (!is_declaration_start(t) && t != TokenType::IDEN && t != TokenType::KW_IMPL && !bracket) {
            const Token* stray = get();
            unexpected(get());
            size_t end = m_toki;
            const array<Token*>& tokens = m_ctx->tokens;
            while (end < tokens.size() && tokens[end]->pos.line == stray->pos.line &&
                   tokens[end]->type != TokenType::LBRACE && tokens[end]->type != TokenType::RBRACE &&
                   tokens[end]->type != TokenType::END) {
                ++end;
            }
            const bool line_ends = end >= tokens.size() || tokens[end]->pos.line != stray->pos.line;
            if (line_ends && end <= limit) jump_to(end);
            continue;
        }
        uint64_t start = m_toki;
        Node* fn = parse_fn_decl(ast::FN_BODY_REQUIRED, nullptr);
        data->members.add(fn);
        fn->parent = block;
        // A member that is no function and consumed nothing (the prototype
        // gives up at "{", "}" and ";") must not stall the loop.
        if (m_toki == start) unexpected(get());
    }
    block->end_token = get();
    expect(TokenType::RBRACE);
    return block;
}

bool Parser::closed_by_container(size_t open) const {
    if (!m_container_end) return false;
    // Counted rather than looked up in the brace table, so that a parse
    // without the table reads the same; the scan ends with the block.
    const array<Token*>& tokens = m_ctx->tokens;
    int depth = 0;
    for (size_t k = open; k < tokens.size(); ++k) {
        const Token* t = tokens[k];
        if (t->type == TokenType::LBRACE) {
            ++depth;
        } else if (t->type == TokenType::RBRACE && --depth == 0) {
            return t == m_container_end;
        } else if (t->type == TokenType::END || t == m_container_end) {
            return false;
        }
    }
    return false;
}

// ---- Enums -------------------------------------------------------------------

Node* Parser::parse_enum_decl(ast::DeclSpec* spec) {
    spec = parse_decl_spec(spec);
    Token* keyword = expect(TokenType::KW_ENUM);
    // As for a struct: `enum` above the variants' lines stands nameless.
    const bool missing = container_name_missing_before_line();
    if (missing) expected_got(TokenType::IDEN, get());
    Node* node = create_node(NodeType::EnumDecl, missing ? keyword : expect(TokenType::IDEN));
    node->start_token = keyword;
    ast::EnumDecl* data = node->data.enum_decl;
    data->decl_spec = spec;

    if (next_is(TokenType::LT)) {
        expect(TokenType::LT);
        if (!parse_type_param_list(TypeParamForm::Enum, node, &data->type_params, nullptr)) return node;
    }
    if (next_is(TokenType::COLON)) {
        next();
        data->discriminator_type = parse_type_expr(true);
        if (next_is(TokenType::KW_AS)) {
            next();
            data->discriminator_field = expect(TokenType::IDEN);
        }
    }
    skip_decl_body(node);
    if (next_is(TokenType::SEMICOLON)) next();
    node->end_token = lookahead(-1);
    add_to_scope(node);
    return node;
}

bool Parser::container_name_missing_before_line() {
    // The next line's first word is a member's or a variant's, not the
    // name, unless a "{" or "<" follows it on its line.
    if (!header_line_ended() || !next_is(TokenType::IDEN)) return false;
    const Token* after = lookahead(1);
    return after->pos.line == get()->pos.line && after->type != TokenType::LBRACE && after->type != TokenType::LT;
}

void Parser::parse_enum_block(Node* decl) {
    ast::EnumDecl* data = decl->data.enum_decl;
    m_ctx->resolver->push_scope(decl);
    for (Node* param : data->type_params) add_to_scope(param);
    // A header being typed: the variants are the lines indented below it.
    const std::optional<BracelessBody> braceless = next_is(TokenType::LBRACE) ? std::nullopt : braceless_body();
    expect(TokenType::LBRACE);
    const size_t limit = braceless ? braceless->end : SIZE_MAX;
    bool variants_ended = false;
    for (Progress progress(this); progress.turn() && m_toki < limit;) {
        Token* token = get();
        if (token->type == TokenType::RBRACE) {
            expect(TokenType::RBRACE);
            break;
        }
        if (token->type == TokenType::END) {
            report_eof(token);
            break;
        }
        if (past_body_end()) {
            expected_got(TokenType::RBRACE, token);
            break;
        }
        if (token->type == TokenType::SEMICOLON) {
            next();
        } else if (!variants_ended) {
            // Fields indented below the variant above, on lines of their own
            // (`attempt: int;` under `Idle,`): the name of the variant they
            // belong to is being typed. Said once; the payload up to its "}"
            // at the variants' column goes with it, and the variants after
            // it stay.
            if (token->type == TokenType::IDEN && lookahead(1)->type == TokenType::COLON && opens_line(token) &&
                !data->variants.empty() && token->pos.col > data->variants.last()->token->pos.col) {
                const int64_t column = data->variants.last()->token->pos.col;
                if (skip_orphaned_body(unexpected(token), column, limit)) {
                    if (next_is(TokenType::COMMA)) next();
                    continue;
                }
            }
            uint64_t start = m_toki;
            data->variants.add(parse_enum_member(decl));
            if (m_toki == start) {
                error(get(), msg::UNEXPECTED_IN_ENUM, get()->message_text());
                next();
            }
            continue;
        }

        // The base struct: members shared by every variant.
        Token* keyword = get();
        if (keyword->type != TokenType::KW_STRUCT) {
            error(keyword, msg::EXPECTED_STRUCT, keyword->message_text());
            next();
            break;
        }
        next();
        // Without its "{" the base struct would read past the enum's end.
        if (!next_is(TokenType::LBRACE)) {
            expect(TokenType::LBRACE);
            break;
        }
        Node* base = create_struct_node(get(), fmt::format("{}.BaseStruct", decl->name));
        data->base_struct = base;
        parse_struct_block(base);
        variants_ended = true;
    }
    if (braceless && braceless->closed && m_toki == limit) next();
    m_ctx->resolver->pop_scope();
}

// Fields (a name and ":") on the lines indented below a variant's name,
// without the "{" that would open them.
bool Parser::payload_being_typed(std::optional<BracelessBody>& body) {
    if (get()->type != TokenType::IDEN || lookahead(1)->type != TokenType::COLON) return false;
    body = braceless_body();
    return body.has_value();
}

Node* Parser::parse_enum_member(Node* enum_decl) {
    Token* name = expect(TokenType::IDEN);
    Node* variant = create_node(NodeType::EnumVariant, name);
    ast::EnumVariant* data = variant->data.enum_variant;
    data->name = name;
    data->parent = enum_decl;

    // While a payload is typed (`Dialing(st` or `Failed { code: int;`
    // above `Open { ... }`), the next variant is not one of its types or
    // fields: a line that begins at the variant's column with a name and its
    // payload, value, "," or the enum's "}" ends it, as does (in a tuple
    // list) a line begun where a "," should follow a type. A payload written
    // over several lines has its types and fields deeper.
    auto next_variant_line = [&](const Token* token) {
        if (token->type != TokenType::IDEN || !opens_line(token) || token->pos.col > name->pos.col) return false;
        TokenType after = lookahead(1)->type;
        return after == TokenType::LPAREN || after == TokenType::LBRACE || after == TokenType::ASS ||
               after == TokenType::RBRACE || after == TokenType::COMMA;
    };
    std::optional<BracelessBody> braceless;
    if (next_is(TokenType::LPAREN)) {
        next();
        Node* body = create_struct_node(name, name->get_name());
        body->parent = variant;
        data->struct_body = body;
        data->is_tuple_form = true;
        ast::StructDecl* body_data = body->data.struct_decl;
        int position = 0;
        for (Progress progress(this); progress.turn();) {
            Token* token = get();
            if (token->type == TokenType::RPAREN) break;
            if (token->type == TokenType::END) {
                report_eof(token);
                break;
            }
            // An unclosed list stops at the enum's "}".
            if (token->type == TokenType::RBRACE || next_variant_line(token)) break;
            Node* type = parse_type_expr(true);
            data->tuple_types.add(type);
            Token* field_token = token;
            Node* field = create_node(NodeType::VarDecl, field_token);
            field->name = fmt::format("{}", position);
            ast::VarDecl* field_data = field->data.var_decl;
            field_data->is_field = true;
            field_data->identifier = field_token;
            field_data->type = type;
            field->parent = body;
            body_data->members.add(field);
            ++position;

            Token* after = get();
            if (after->type == TokenType::COMMA) {
                next();
            } else if (after->type == TokenType::RPAREN || after->type == TokenType::RBRACE || opens_line(after)) {
                break;
            } else {
                error(after, msg::EXPECTED_COMMA_AFTER_TUPLE_TYPE, after->message_text());
                next();
            }
        }
        expect(TokenType::RPAREN);
    } else if (next_is(TokenType::LBRACE) || payload_being_typed(braceless)) {
        // A payload whose "{" is still to come (the variant's name being
        // typed above its fields): its fields are the lines indented below
        // the name, up to the "}" at its column.
        const size_t limit = braceless ? braceless->end : SIZE_MAX;
        expect(TokenType::LBRACE);
        Node* body = create_struct_node(name, name->get_name());
        body->parent = variant;
        data->struct_body = body;
        ast::StructDecl* body_data = body->data.struct_decl;
        // Each payload body is a scope of its own, so that two variants may
        // both have a field `x`. The variant owns it (not the payload
        // struct): fields are still entered in it and a function written
        // here stays a top-level one, as without the scope.
        m_ctx->resolver->push_scope(variant);
        bool cut = false;
        for (Progress progress(this); progress.turn() && m_toki < limit && !next_is(TokenType::RBRACE);) {
            if (next_is(TokenType::END)) {
                report_eof(get());
                break;
            }
            if (!braceless && next_variant_line(get())) {
                expected_got(TokenType::RBRACE, get());
                cut = true;
                break;
            }
            uint64_t start = m_toki;
            body_data->members.add(parse_struct_member(ContainerKind::Struct, body));
            if (m_toki == start) {
                error(get(), msg::UNEXPECTED_IN_STRUCT, get()->message_text());
                next();
            }
        }
        m_ctx->resolver->pop_scope();
        // Cut by the next variant: the "}" reported missing is the one message.
        if (cut) return variant;
        if (!braceless) {
            expect(TokenType::RBRACE);
        } else if (braceless->closed && m_toki == limit) {
            next();
        }
    }

    if (next_is(TokenType::ASS)) {
        next();
        data->value = parse_expr_clause(false);
    }
    Token* token = get();
    if (token->type == TokenType::RBRACE || token->type == TokenType::SEMICOLON || token->type == TokenType::END) {
        return variant;
    }
    if (token->type != TokenType::COMMA) {
        error(token, msg::EXPECTED_COMMA_AFTER_ENUM_MEMBER, token->message_text());
        // A variant typed above the next one (its "," still to come): the
        // variant on the next line is read whole, not taken by the error.
        if (opens_line(token)) return variant;
    }
    next();
    return variant;
}

}  // namespace zk
