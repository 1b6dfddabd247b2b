// The type grammar: written types become TypeSigil / SubtypeExpr / FnProto
// nodes, and the lookaheads that tell, without consuming anything, whether a
// type starts at a given offset.
#include <cstdint>

#include "errors/messages.h"
#include "parser/parser.h"

namespace zk {

using ast::Node;
using ast::NodeType;
using ast::SigilKind;
namespace msg = errors;

std::optional<SigilKind> Parser::get_sigil_kind(TokenType token_type) {
    switch (token_type) {
        case TokenType::MUL:
            return SigilKind::Pointer;
        case TokenType::AND:
            return SigilKind::Reference;
        case TokenType::QUES:
            return SigilKind::Optional;
        default:
            return std::nullopt;
    }
}

Node* Parser::parse_type_expr(bool type_only) {
    if (!type_only) expect_unless_unwinding(TokenType::COLON);
    DepthGuard guard(this, get());
    if (!guard) return skip_overflowed_nesting();

    // Prefixes are linked as they are read: the first written is the
    // outermost node, the last one receives the base type. Each puts what
    // follows it one level deeper (see MAX_NESTING_DEPTH); the guard
    // restores the level on return.
    Node* outer = nullptr;
    Node* inner = nullptr;
    auto add_sigil = [&](Node* sigil) {
        if (inner) {
            inner->data.sigil_type->type = sigil;
        } else {
            outer = sigil;
        }
        inner = sigil;
    };
    auto wrap = [&](Node* base) -> Node* {
        if (!inner) return base;
        inner->data.sigil_type->type = base;
        return outer;
    };

    for (;;) {
        Token* token = get();
        if (token->type == TokenType::LBRACK && lookahead(1)->type == TokenType::INT) {
            if (inner && !enter_nesting(token)) return wrap(skip_overflowed_nesting());
            next();
            Token* size = next();
            expect_unless_unwinding(TokenType::RBRACK);
            Node* sigil = create_node(NodeType::TypeSigil, token);
            sigil->data.sigil_type->sigil = SigilKind::FixedArray;
            // The literal's bits are its unsigned value; a length the field
            // cannot hold is refused rather than cut to its low bits.
            const uint64_t length = static_cast<uint64_t>(size->val.i);
            if (length > UINT32_MAX) {
                error(size, msg::ARRAY_LENGTH_TOO_LARGE, length);
            } else {
                sigil->data.sigil_type->fixed_size = static_cast<uint32_t>(length);
            }
            add_sigil(sigil);
            continue;
        }
        std::optional<SigilKind> kind = get_sigil_kind(token->type);
        if (!kind) break;
        if (inner && !enter_nesting(token)) return wrap(skip_overflowed_nesting());
        next();
        std::string lifetime;
        if (token->type == TokenType::AND) parse_reference_type_prefix(*kind, lifetime);
        if ((*kind == SigilKind::Reference || *kind == SigilKind::MutRef) && next_is(TokenType::LBRACK) &&
            lookahead(1)->type != TokenType::INT) {
            // A span is the innermost prefix and ends the type.
            next();
            Node* span = create_node(NodeType::TypeSigil, token);
            ast::TypeSigil* data = span->data.sigil_type;
            data->sigil = SigilKind::Span;
            data->lifetime = std::move(lifetime);
            data->is_mut = *kind == SigilKind::MutRef;
            data->type = parse_type_expr(true);
            expect_unless_unwinding(TokenType::RBRACK);
            return wrap(span);
        }
        Node* sigil = create_node(NodeType::TypeSigil, token);
        sigil->data.sigil_type->sigil = *kind;
        sigil->data.sigil_type->lifetime = std::move(lifetime);
        add_sigil(sigil);
    }
    // The base type sits under the innermost prefix.
    if (inner && !enter_nesting(get())) return wrap(skip_overflowed_nesting());

    Token* token = get();
    // The type still to be typed at the end of its line (`status: ` above
    // the next field or method): what the next line begins is left whole.
    if (type_missing_before_line(token)) {
        if (!quiet_at_end()) error(token, msg::EXPECTED_TYPE_IDENTIFIER, token->message_text());
        return create_node(NodeType::Error, token);
    }
    switch (token->type) {
        case TokenType::IDEN:
        case TokenType::KW_NEW:
        case TokenType::KW_DELETE:
        case TokenType::KW_THIS:
        case TokenType::KW_THIS_TYPE: {
            // A qualified name and its type arguments form one chain.
            ChainScope chain(this);
            Node* name = parse_identifier();
            if (next_is(TokenType::DOT)) name = parse_dot_expr(name, false);
            if (!next_is(TokenType::LT)) return wrap(name);
            if (!add_chain_link(token)) {
                skip_overflowed_nesting();
                return wrap(name);
            }
            next();
            Node* subtype = create_node(NodeType::SubtypeExpr, token);
            ast::SubtypeExpr* data = subtype->data.subtype_expr;
            data->type = name;
            for (Progress progress(this); progress.turn() && !next_is(TokenType::GT);) {
                Token* arg = get();
                if (arg->type == TokenType::END) {
                    if (!quiet_at_end()) report_eof(arg);
                    return subtype;
                }
                // Left open above the next statement (`var list: Array<`
                // typed above `most = n;`): that statement stays whole.
                if (ends_open_list(arg)) break;
                if (arg->type == TokenType::LIFETIME) {
                    data->lifetime_args.add(parse_lifetime_param(arg));
                } else if (arg->type == TokenType::ELLIPSIS) {
                    next();
                    Node* pack = create_node(NodeType::PackExpansion, arg);
                    DepthGuard pack_level(this, arg);
                    pack->data.pack_expansion->expr = pack_level ? parse_type_expr(true) : skip_overflowed_nesting();
                    data->args.add(pack);
                } else {
                    data->args.add(parse_type_expr(true));
                }
                if (!next_list_item(TokenType::GT)) break;
            }
            // Cut short above the next statement, the type is still being
            // typed: which arguments it will have is not known yet.
            const bool cut = get() == m_statement_cut;
            expect_unless_unwinding(TokenType::GT);
            if (cut) return wrap(create_node(NodeType::Error, get()));
            if (next_is(TokenType::DOT)) return wrap(parse_dot_expr(subtype, false));
            return wrap(subtype);
        }
        case TokenType::KW_FUNC:
            next();
            return wrap(parse_fn_type(token));
        case TokenType::LPAREN: {
            // Parentheses only group; there are no tuple types.
            next();
            Node* type = parse_type_expr(true);
            expect_unless_unwinding(TokenType::RPAREN);
            return wrap(type);
        }
        default:
            if (!quiet_at_end()) error(token, msg::EXPECTED_TYPE_IDENTIFIER, token->message_text());
            // The type still to be typed before the declaration's ";" or the
            // block's "}" (`var list: }`), or before the "{" that ends the
            // line, a body's (`func at() & {`): those stay where they are,
            // for the declaration and the block to end at.
            if (token->type == TokenType::SEMICOLON || token->type == TokenType::RBRACE ||
                (token->type == TokenType::LBRACE &&
                 (lookahead(1)->type == TokenType::END || lookahead(1)->pos.line > token->pos.line))) {
                return create_node(NodeType::Error, token);
            }
            // A keyword as the last word of its line (`&in` on the way to
            // `&int`) is the type still being typed: the next line stays
            // whole, and what fails at it has been said here.
            if (is_keyword(token->type) && lookahead(1)->type != TokenType::END &&
                lookahead(1)->pos.line > token->pos.line) {
                next();
                cut_statement_said(get());
                return create_node(NodeType::Error, token);
            }
            return create_error_node();
    }
}

bool Parser::declares_field_or_method() {
    const TokenType after = lookahead(1)->type;
    if (get()->type == TokenType::IDEN) return after == TokenType::COLON;
    return get()->type == TokenType::KW_FUNC &&
           (after == TokenType::IDEN || after == TokenType::KW_NEW || after == TokenType::KW_DELETE);
}

bool Parser::type_missing_before_line(const Token* token) {
    if (token->type == TokenType::END || !opens_line(token)) return false;
    // `status: int;` and `func name(` are the next declaration's; only
    // `func(` starts a function type. After a ":", an `as` or a prefix
    // ending the line above, a name called, indexed, assigned or stepped
    // begins a statement (`(event: &` above a lambda's body).
    if (token->type == TokenType::IDEN || token->type == TokenType::KW_FUNC) {
        if (declares_field_or_method()) return true;
        const TokenType before = lookahead(-1)->type;
        return (before == TokenType::COLON || before == TokenType::KW_AS || get_sigil_kind(before)) &&
               name_opens_statement(0) &&
               !opens_switch_arm(token);
    }
    switch (token->type) {
        // A keyword that begins a declaration or a statement, and `this`,
        // which names a value (`This` names the type).
        case TokenType::KW_THIS:
        case TokenType::KW_IMPL:
        case TokenType::KW_RETURN:
        case TokenType::KW_IF:
        case TokenType::KW_FOR:
        case TokenType::KW_WHILE:
        case TokenType::KW_SWITCH:
        case TokenType::KW_BREAK:
        case TokenType::KW_CONTINUE:
        case TokenType::KW_TRY:
        case TokenType::KW_THROW:
            return true;
        default: return is_declaration_start(token->type);
    }
}

void Parser::parse_reference_type_prefix(SigilKind& sigil_kind, std::string& lifetime) {
    Token* token = get();
    if (token->type == TokenType::LPAREN) {
        do {
            next();  // the "(" or a ","
            token = get();
            if (token->type == TokenType::KW_MUT) {
                next();
                sigil_kind = SigilKind::MutRef;
            } else if (token->type == TokenType::KW_MOVE) {
                next();
                sigil_kind = SigilKind::Move;
            } else if (token->type == TokenType::LIFETIME) {
                lifetime = token->str;
                next();
            } else {
                break;
            }
        } while (next_is(TokenType::COMMA));
        expect_unless_unwinding(TokenType::RPAREN);
        return;
    }
    switch (token->type) {
        case TokenType::KW_MUT:
            next();
            sigil_kind = SigilKind::MutRef;
            break;
        case TokenType::KW_MOVE:
            next();
            sigil_kind = SigilKind::Move;
            break;
        case TokenType::LIFETIME:
            lifetime = token->str;
            next();
            break;
        default:
            break;
    }
}

Node* Parser::parse_fn_type(Token* func) {
    Node* node = create_node(NodeType::FnProto, func);
    ast::FnProto* proto = node->data.fn_proto;
    proto->is_type_expr = true;

    if (next_is(TokenType::LT)) {
        for (Progress progress(this); progress.turn();) {
            next();  // the "<" or a separator
            Token* token = get();
            if (token->type == TokenType::END || token->type == TokenType::GT) {
                expect_unless_unwinding(TokenType::GT);
                break;
            }
            if (token->type == TokenType::LIFETIME) {
                proto->lifetime_params.add(parse_lifetime_param(token));
                if (at_comma(TokenType::GT)) continue;
                expect_unless_unwinding(TokenType::GT);
                break;
            }
            error(token, msg::EXPECTED_LIFETIME_PARAM, token->message_text());
            expect_unless_unwinding(TokenType::GT);
            break;
        }
    }

    // `func` the last word of its line: its list is still to be typed.
    if (!next_is(TokenType::LPAREN) && opens_line(get())) proto->params_still_to_type = true;
    if (next_is(TokenType::LPAREN)) {
        expect_unless_unwinding(TokenType::LPAREN);
        {
            DepthGuard params_level(this, func);  // the parameters sit under the prototype
            proto->is_vararg = parse_fn_params(&proto->params);
        }
        if (expect_unless_unwinding(TokenType::RPAREN)->type != TokenType::RPAREN) {
            // The list is still being typed (`keep: func(` above the body):
            // no result is read after it, and the type fits everything
            // meanwhile (the list's end is the one message).
            proto->params_still_to_type = true;
            return node;
        }
        switch (get()->type) {
            case TokenType::RPAREN:
            case TokenType::SEMICOLON:
            case TokenType::COMMA:
            case TokenType::GT:
            case TokenType::ASS:
                break;
            default:
                proto->return_type = parse_type_expr(true);
                break;
        }
    }
    return node;
}

Node* Parser::parse_lifetime_param(Token* token) {
    next();
    if (token->str == "this") error(token, msg::RESERVED_THIS_LIFETIME);
    Node* node = create_node(NodeType::LifetimeParam, token);
    node->name = token->str;
    if (next_is(TokenType::COLON)) {
        next();
        node->data.lifetime_param->bound = expect_unless_unwinding(TokenType::LIFETIME)->str;
    }
    return node;
}

// ---- Lookaheads --------------------------------------------------------------

bool Parser::try_parse_type_expr_lookahead(int& pos, bool struct_only) {
    // Deep type-argument nesting must not exhaust the stack; past the parser's
    // nesting limit the answer is simply "no type here".
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_lookahead_depth);
    if (m_lookahead_depth > MAX_NESTING_DEPTH) return false;

    for (;;) {
        Token* token = lookahead(pos);
        switch (token->type) {
            case TokenType::END:
                return false;
            case TokenType::LBRACK:
                if (lookahead(pos + 1)->type != TokenType::INT || lookahead(pos + 2)->type != TokenType::RBRACK) {
                    return false;
                }
                pos += 3;
                continue;
            case TokenType::MUL:
                // One pointer prefix only: `**T`, `*[4]T` and `*?T` are not
                // recognised.
                ++pos;
                return try_parse_type_tail_lookahead(pos, struct_only, true);
            default:
                return try_parse_type_tail_lookahead(pos, struct_only, true);
        }
    }
}

// The end of a type after its array and pointer prefixes: a reference (when
// `allow_reference`), a function type, or a possibly qualified and
// instantiated name.
bool Parser::try_parse_type_tail_lookahead(int& pos, bool struct_only, bool allow_reference) {
    Token* token = lookahead(pos);
    if (allow_reference && token->type == TokenType::AND) {
        ++pos;
        SigilKind kind = SigilKind::Reference;
        if (!try_parse_reference_type_prefix_lookahead(pos, kind)) return false;
        if ((kind == SigilKind::Reference || kind == SigilKind::MutRef) &&
            lookahead(pos)->type == TokenType::LBRACK && lookahead(pos + 1)->type != TokenType::INT) {
            ++pos;
            if (!try_parse_type_expr_lookahead(pos, struct_only)) return false;
            if (lookahead(pos)->type != TokenType::RBRACK) return false;
            ++pos;
            return true;
        }
        return try_parse_type_tail_lookahead(pos, struct_only, false);
    }
    if (token->type == TokenType::KW_FUNC) {
        if (struct_only) return false;
        ++pos;
        return try_parse_fn_type_lookahead(pos);
    }
    if (token->type != TokenType::IDEN) return false;

    ++pos;
    while (lookahead(pos)->type == TokenType::DOT) {
        if (lookahead(pos + 1)->type != TokenType::IDEN) return false;
        pos += 2;
    }
    if (lookahead(pos)->type != TokenType::LT) return true;
    ++pos;
    for (;;) {
        Token* arg = lookahead(pos);
        if (arg->type == TokenType::GT) {
            ++pos;
            break;
        }
        if (arg->type == TokenType::LIFETIME) {
            ++pos;
            if (lookahead(pos)->type == TokenType::COLON) {
                if (lookahead(pos + 1)->type != TokenType::LIFETIME) return false;
                pos += 2;
            }
        } else if (!try_parse_type_expr_lookahead(pos, false)) {
            return false;
        }
        Token* after = lookahead(pos);
        if (after->type == TokenType::COMMA) {
            ++pos;
            continue;
        }
        if (after->type != TokenType::GT) return false;
        ++pos;
        break;
    }
    while (lookahead(pos)->type == TokenType::DOT && lookahead(pos + 1)->type == TokenType::IDEN) pos += 2;
    return true;
}

bool Parser::try_parse_fn_type_lookahead(int& pos) {
    if (lookahead(pos)->type == TokenType::LT) {
        while (lookahead(pos)->type != TokenType::GT && lookahead(pos)->type != TokenType::END) ++pos;
        if (lookahead(pos)->type == TokenType::GT) ++pos;
    }
    if (lookahead(pos)->type != TokenType::LPAREN) return true;
    ++pos;
    if (lookahead(pos)->type == TokenType::RPAREN) {
        ++pos;
    } else {
        for (;;) {
            if (lookahead(pos)->type == TokenType::ELLIPSIS) ++pos;
            if (lookahead(pos)->type != TokenType::IDEN) return false;
            ++pos;
            if (lookahead(pos)->type != TokenType::COLON) return false;
            ++pos;
            if (!try_parse_type_expr_lookahead(pos, false)) return false;
            Token* after = lookahead(pos);
            if (after->type == TokenType::COMMA) {
                ++pos;
                if (lookahead(pos)->type == TokenType::RPAREN) {
                    ++pos;
                    break;
                }
                continue;
            }
            if (after->type != TokenType::RPAREN) return false;
            ++pos;
            break;
        }
    }
    switch (lookahead(pos)->type) {
        case TokenType::GT:
        case TokenType::RPAREN:
        case TokenType::COMMA:
        case TokenType::SEMICOLON:
            return true;
        default:
            return try_parse_type_expr_lookahead(pos, false);
    }
}

bool Parser::try_parse_reference_type_prefix_lookahead(int& pos, SigilKind& sigil_kind) {
    Token* token = lookahead(pos);
    if (token->type == TokenType::LPAREN) {
        ++pos;
        for (;;) {
            TokenType t = lookahead(pos)->type;
            if (t == TokenType::RPAREN) break;
            if (t == TokenType::KW_MUT) {
                sigil_kind = SigilKind::MutRef;
            } else if (t == TokenType::KW_MOVE) {
                sigil_kind = SigilKind::Move;
            } else if (t != TokenType::LIFETIME) {
                return false;
            }
            ++pos;
            t = lookahead(pos)->type;
            if (t == TokenType::COMMA) {
                ++pos;
                continue;
            }
            if (t != TokenType::RPAREN) return false;
            break;
        }
        ++pos;  // the ")"
    } else if (token->type == TokenType::KW_MUT) {
        sigil_kind = SigilKind::MutRef;
        ++pos;
    } else if (token->type == TokenType::KW_MOVE) {
        sigil_kind = SigilKind::Move;
        ++pos;
    } else if (token->type == TokenType::LIFETIME) {
        ++pos;
    }
    return lookahead(pos)->type != TokenType::END;
}

}  // namespace zk
