// Declaration specs and attributes, functions (prototypes, parameters and
// bodies), type-parameter lists, typedefs, extern blocks and lambdas.
#include "parser/parser.h"

#include <algorithm>

#include "errors/messages.h"
#include "sema/scope_resolver.h"
#include "sema/scope.h"

namespace zk {

using ast::Node;
using ast::NodeType;
namespace msg = errors;

namespace {

uint32_t modifier_flag(TokenType t) {
    switch (t) {
        case TokenType::KW_PRIVATE: return ast::DECL_PRIVATE;
        case TokenType::KW_PROTECTED: return ast::DECL_PROTECTED;
        case TokenType::KW_STATIC: return ast::DECL_STATIC;
        case TokenType::KW_MUT: return ast::DECL_MUTABLE;
        case TokenType::KW_ASYNC: return ast::DECL_ASYNC;
        case TokenType::KW_UNSAFE: return ast::DECL_UNSAFE;
        default: return ast::DECL_NONE;
    }
}

// Tokens at which a parameter or type-parameter list gives up instead of
// reporting and swallowing them: an unclosed list must not eat the body that
// follows, the enclosing "}" or the next declaration (half-typed code).
// `mut`, `async` and "@" are left to the list's own error handling because
// they also occur inside declarations.
bool ends_decl_list(TokenType t) {
    switch (t) {
        case TokenType::LBRACE:
        case TokenType::RBRACE:
        case TokenType::SEMICOLON:
            return true;
        case TokenType::KW_MUT:
        case TokenType::KW_ASYNC:
        case TokenType::AT:
            return false;
        default:
            return Parser::is_declaration_start(t);
    }
}

}  // namespace

// ---- Specs and attributes ----------------------------------------------------

bool Parser::word_before_declaration() {
    // A word before a modifier or a named `func` on its line (`mu func add(`:
    // `mut` being typed before a method; `expor func main(`). (`f func(...)`
    // is a field of a function type.)
    const Token* word = get();
    const Token* after = lookahead(1);
    if (word->type != TokenType::IDEN || after->pos.line != word->pos.line) return false;
    return after->type == TokenType::KW_EXPORT || modifier_flag(after->type) != ast::DECL_NONE ||
           (after->type == TokenType::KW_FUNC && lookahead(2)->type == TokenType::IDEN);
}

bool Parser::word_and_name_before(std::initializer_list<TokenType> after, bool or_lifecycle_name) {
    const Token* word = get();
    const Token* name = lookahead(1);
    const Token* then = lookahead(2);
    const bool named = name->type == TokenType::IDEN ||
                       (or_lifecycle_name && (name->type == TokenType::KW_NEW || name->type == TokenType::KW_DELETE));
    return word->type == TokenType::IDEN && named && name->pos.line == word->pos.line &&
           then->pos.line == word->pos.line && std::find(after.begin(), after.end(), then->type) != after.end();
}

// `fun run(`: a word, the name and its "(" (also `fun new(`: a
// constructor's or destructor's name is a keyword).
bool Parser::word_for_func() { return word_and_name_before({TokenType::LPAREN}, true); }

ast::DeclSpec* Parser::parse_decl_spec(ast::DeclSpec* spec) {
    if (!spec) spec = m_ctx->allocator->create_decl_spec();
    parse_attributes(&spec->attributes);
    for (;;) {
        if (word_before_declaration()) {
            unexpected(get());
            continue;
        }
        uint32_t flag = modifier_flag(get()->type);
        if (flag == ast::DECL_NONE) break;
        next();
        spec->flags |= flag;
    }
    return spec;
}

void Parser::parse_attributes(array<Node*>* out) {
    while (next_is(TokenType::AT)) out->add(parse_attribute());
}

Node* Parser::parse_attribute() {
    Token* at = expect(TokenType::AT);
    expect(TokenType::LBRACK);
    Node* term = parse_attribute_term();
    m_attr_unwinding = false;
    Node* node = create_node(NodeType::DeclAttribute, at);
    node->data.decl_attribute->term = term;
    expect(TokenType::RBRACK);
    return node;
}

Node* Parser::parse_attribute_term() {
    DepthGuard guard(this, get());
    if (!guard) {
        // Too deeply nested: drop the rest of the attribute and let every
        // enclosing term return without reporting its own missing ")".
        m_attr_unwinding = true;
        recover_to_synchronization_point();
        return create_node(NodeType::Error, get());
    }
    Token* first = get();
    if (first->type != TokenType::IDEN && first->type != TokenType::KW_IF) {
        unexpected(first);
        return create_error_node();
    }
    Node* term = create_node(NodeType::Identifier, first);
    if (first->type == TokenType::KW_IF) term->name = "if";
    next();
    // The dotted name and the call on it form one chain.
    ChainScope chain(this);
    // One call reads every member; it stops on a dot only when the member
    // after it was cut off by the end of input, and reading that dot again
    // would never end.
    if (next_is(TokenType::DOT)) term = parse_dot_expr(term, false);
    if (!next_is(TokenType::LPAREN)) return term;
    if (!add_chain_link(get())) {
        m_attr_unwinding = true;
        recover_to_synchronization_point();
        return term;
    }

    Node* call = create_node(NodeType::FnCallExpr, first);
    call->data.fn_call_expr->fn_ref_expr = term;
    expect(TokenType::LPAREN);
    for (Progress progress(this); progress.turn() && !next_is(TokenType::RPAREN) && !next_is(TokenType::END);) {
        call->data.fn_call_expr->args.add(parse_attribute_term());
        if (m_attr_unwinding) return call;
        if (!next_is(TokenType::COMMA)) break;
        next();
    }
    expect(TokenType::RPAREN);
    return call;
}

// ---- Type-parameter lists ----------------------------------------------------

bool Parser::type_params_cut_before_line() {
    // A list written over several lines has lines of names, each ending
    // with "," or ">"; a line ending with ";", a declaration or a statement
    // is the body's (`struct Ring<` above the fields).
    const Token* token = get();
    if (token->type == TokenType::GT || !opens_line(token)) return false;
    return is_declaration_start(token->type) || is_statement_start(token->type) ||
           token->type == TokenType::RBRACE || line_ends_with(m_toki, TokenType::SEMICOLON);
}

bool Parser::parse_type_param_list(TypeParamForm form, Node* decl, array<Node*>* type_params,
                                   array<Node*>* lifetime_params) {
    const bool allows_lifetimes = form == TypeParamForm::Function || form == TypeParamForm::Struct;
    const bool allows_default = form != TypeParamForm::Function;
    for (Progress progress(this); progress.turn();) {
        Token* token = get();
        if (token->type == TokenType::END) {
            report_eof(token);
            return false;
        }
        if (token->type == TokenType::GT) break;
        if (ends_decl_list(token->type) || token->type == TokenType::LPAREN) break;
        if (type_params_cut_before_line()) break;

        if (token->type == TokenType::LIFETIME && allows_lifetimes) {
            Node* lifetime = parse_lifetime_param(token);
            if (form == TypeParamForm::Function) {
                lifetime->data.lifetime_param->index = static_cast<int64_t>(lifetime_params->size());
                lifetime->data.lifetime_param->source_decl = decl;
            }
            lifetime_params->add(lifetime);
        } else {
            bool variadic = false;
            if (next_is(TokenType::ELLIPSIS)) {
                next();
                variadic = true;
            }
            Token* name = expect(TokenType::IDEN);
            Node* param = create_node(NodeType::TypeParam, name);
            ast::TypeParam* data = param->data.type_param;
            data->index = static_cast<int64_t>(type_params->size());
            data->source_decl = decl;
            data->is_variadic = variadic;
            if (next_is(TokenType::COLON)) {
                next();
                if (allows_lifetimes && next_is(TokenType::LIFETIME)) {
                    data->lifetime_bound = next()->get_name();
                } else {
                    for (;;) {
                        data->type_bounds.add(parse_type_expr(true));
                        if (!next_is(TokenType::ADD)) break;
                        next();
                    }
                }
            }
            if (allows_default && next_is(TokenType::ASS)) {
                next();
                data->default_type = parse_type_expr(true);
            }
            type_params->add(param);
            if (form == TypeParamForm::Function) add_to_scope(param);
        }

        TokenType after = get()->type;
        if (ends_decl_list(after) || after == TokenType::LPAREN) break;
        if (type_params_cut_before_line()) break;
        if (!at_comma(TokenType::GT)) break;
        next();
    }
    if (!next_is(TokenType::GT) && opens_line(get()) && decl && decl->type == NodeType::StructDecl) {
        decl->data.struct_decl->type_params_still_to_type = true;
    }
    expect(TokenType::GT);
    return true;
}

// ---- Functions ---------------------------------------------------------------

void Parser::skip_decl_body(Node* decl) {
    if (next_is(TokenType::LBRACE)) {
        const uint64_t begin = m_toki;
        const bool balanced = skip_block();
        const bool cut = !balanced && first_outdented(begin) == m_toki;
        m_block_pos[decl] = BodyExtent{begin, m_toki, balanced, cut};
        return;
    }
    // A function, struct or enum whose header is being typed keeps the lines
    // indented below it as its body (read by the second pass, as a body
    // with braces is).
    if ((decl->type == NodeType::FnDef || decl->type == NodeType::StructDecl || decl->type == NodeType::EnumDecl) &&
        !next_is(TokenType::END)) {
        if (const std::optional<BracelessBody> body = braceless_body()) {
            if (decl->type == NodeType::FnDef) result_still_to_type(decl);
            expect(TokenType::LBRACE);
            m_block_pos[decl] = BodyExtent{m_toki, body->after(), true, false};
            jump_to(body->after());
            return;
        }
    }
    // No body here (half-typed code): report the missing "{" without
    // skipping anything, so the declarations that follow survive. At the end
    // of input skip_block reports exactly that and consumes nothing.
    if (next_is(TokenType::END)) {
        skip_block();
        return;
    }
    expect(TokenType::LBRACE);
}

void Parser::skip_words_before_body() {
    // Words between a header and the "{" that ends its line (`&mu Account {`,
    // `mut` misspelt in the result type): said once, and the body is read
    // from that "{" rather than the struct's or module's members from them.
    // (Only a word: a header broken before its end, `score: fun(item: &T)
    // int) {`, keeps its body unread, as its parameters are not known.)
    if (!next_is(TokenType::IDEN) || opens_line(get()) || !line_ends_with_brace(m_toki)) return;
    const size_t brace = line_last(m_toki);
    unexpected(get());
    jump_to(brace);
}

Node* Parser::parse_fn_decl(unsigned flags, ast::DeclSpec* spec) {
    spec = parse_decl_spec(spec);
    // A word where `func` goes, the name and its "(" after it on the line
    // (`fun run(`, `func` misspelt): that word stands for `func`, said once.
    if (word_for_func()) {
        expected_got(TokenType::KW_FUNC, get());
        next();
    } else {
        expect(TokenType::KW_FUNC);
    }
    Token* name = nullptr;
    ast::FnKind kind = parse_fn_identifier(&name);

    Node* fn = create_node(NodeType::FnDef, name);
    fn->start_token = name;
    fn->name = name->get_name();
    Node* proto = parse_fn_proto(name, fn);
    ast::FnDef* def = fn->data.fn_def;
    def->fn_proto = proto;
    proto->data.fn_proto->fn_def_node = fn;
    def->fn_kind = kind;
    def->decl_spec = spec;
    def->body = nullptr;
    if (kind != ast::FnKind::TopLevel && proto->data.fn_proto->params_still_to_type) note_member_being_typed();
    if (!(flags & ast::FN_BODY_NONE)) skip_words_before_body();

    if (flags & ast::FN_BODY_NONE) {
        expect(TokenType::SEMICOLON);
    } else {
        if (kind == ast::FnKind::TopLevel) {
            // Parsed by the second pass (never, inside an enum).
            skip_decl_body(fn);
        } else if (next_is(TokenType::SEMICOLON) && !(flags & ast::FN_BODY_REQUIRED)) {
            next();
        } else if ((flags & ast::FN_BODY_REQUIRED) || next_is(TokenType::LBRACE) || braceless_body()) {
            // A method whose own "}" a "{" left open inside took ends at the
            // "}" at its column, not at the struct's.
            const uint64_t enclosing_end = m_body_end;
            if (next_is(TokenType::LBRACE)) m_body_end = std::min(enclosing_end, method_body_end(m_toki));
            parse_fn_block(fn);
            m_body_end = enclosing_end;
        }
        fn->end_token = lookahead(-1);
    }
    add_to_scope(fn);
    return fn;
}

bool Parser::header_line_ended() {
    // Not when nothing of the header is written yet: the token before is
    // the end of what precedes it.
    const TokenType before = lookahead(-1)->type;
    return opens_line(get()) && before != TokenType::LBRACE && before != TokenType::RBRACE &&
           before != TokenType::SEMICOLON;
}

bool Parser::skip_keyword_typed_as_name() {
    Token* word = get();
    // The keywords that name constructors, destructors and receivers are
    // names in their places.
    switch (word->type) {
        case TokenType::KW_NEW:
        case TokenType::KW_DELETE:
        case TokenType::KW_CATCH:
        case TokenType::KW_THIS:
        case TokenType::KW_MUT:
        case TokenType::KW_ASYNC:
            return false;
        default:
            if (!is_keyword(word->type)) return false;
    }
    const Token* after = lookahead(1);
    if (after->type == TokenType::END || after->pos.line == word->pos.line) return false;
    expected_got(TokenType::IDEN, word);
    next();
    cut_statement_said(get());
    return true;
}

bool Parser::name_missing_before_line() {
    if (!header_line_ended()) return false;
    const TokenType after = lookahead(1)->type;
    return (after != TokenType::LPAREN && after != TokenType::LT) || line_ends_with(m_toki, TokenType::SEMICOLON);
}

ast::FnKind Parser::parse_fn_identifier(Token** name) {
    Scope* scope = get_scope();
    Node* owner = scope ? scope->owner : nullptr;
    // The name still to be typed (`func` above the body's lines, or `mut`
    // alone): the next line is the body's, not the name.
    // The function then stands at the header's last token, nameless.
    const bool missing = name_missing_before_line();
    if (missing) {
        expected_got(TokenType::IDEN, get());
        *name = lookahead(-1);
    }
    if (!missing && skip_keyword_typed_as_name()) {
        *name = lookahead(-1);
        return owner && owner->type == NodeType::StructDecl ? ast::FnKind::Method : ast::FnKind::TopLevel;
    }
    if (!owner || owner->type != NodeType::StructDecl) {
        if (!missing) *name = expect(TokenType::IDEN);
        return ast::FnKind::TopLevel;
    }
    if (missing) return ast::FnKind::Method;
    if (next_is(TokenType::KW_DELETE)) {
        *name = next();
        return ast::FnKind::Destructor;
    }
    if (next_is(TokenType::KW_NEW)) {
        *name = next();
        return ast::FnKind::Constructor;
    }
    *name = expect_identifier();
    return ast::FnKind::Method;
}

Node* Parser::parse_fn_proto(Token* token, Node* fn) {
    // The prototype sits under the function and its parameters under it
    // (see MAX_NESTING_DEPTH); past the limit, their own guards refuse what
    // they hold.
    DepthGuard level(this, token);
    Node* proto = create_node(NodeType::FnProto, token);
    proto->name = token->get_name();
    ast::FnProto* data = proto->data.fn_proto;
    m_ctx->resolver->push_scope(proto);

    if (next_is(TokenType::LT)) {
        expect(TokenType::LT);
        if (!parse_type_param_list(TypeParamForm::Function, fn, &data->type_params, &data->lifetime_params)) {
            m_ctx->resolver->pop_scope();
            return proto;
        }
    }
    if (expect(TokenType::LPAREN)->type != TokenType::LPAREN && header_line_ended()) {
        // The header's line ends before its parameters: the next line is
        // its body's, and the result may yet come.
        data->return_type = create_node(NodeType::Error, get());
        data->params_still_to_type = true;
        m_ctx->resolver->pop_scope();
        return proto;
    }
    data->is_vararg = parse_fn_params(&data->params);
    if (expect(TokenType::RPAREN)->type != TokenType::RPAREN) {
        // The list is still being typed: its last parameter's type and the
        // result may yet come, and fit everything meanwhile (the list's
        // end is the one message).
        Node* last = data->params.empty() ? nullptr : data->params.back();
        if (last && last->type == NodeType::ParamDecl) {
            ast::ParamDecl* param = last->data.param_decl;
            if (!param->type) param->type = create_node(NodeType::Error, get());
            param->end_still_to_type = true;
        }
        data->return_type = create_node(NodeType::Error, get());
        data->params_still_to_type = true;
        m_ctx->resolver->pop_scope();
        return proto;
    }

    TokenType t = get()->type;
    bool has_return_type = t != TokenType::LBRACE && t != TokenType::SEMICOLON && t != TokenType::ARROW &&
                           t != TokenType::END && t != TokenType::RPAREN && t != TokenType::COMMA &&
                           t != TokenType::RBRACK;
    // A declaration keyword, a closing bracket, "," or the next statement
    // (the parameter list ended before it) cannot start a return type: it
    // belongs to what follows a half-typed prototype (a lambda typed as an
    // argument) and must not be consumed as a type.
    // `func` starts a function type unless a name follows it.
    if (t == TokenType::KW_FUNC) {
        if (lookahead(1)->type == TokenType::IDEN) has_return_type = false;
    } else if (t == TokenType::RBRACE || is_declaration_start(t) || get() == m_statement_cut) {
        has_return_type = false;
    }
    // A header being typed, its "{" still to come: the next line is its
    // body's, unless it ends with the "{" (a result type written on a line
    // of its own).
    if (has_return_type && opens_line(get()) && !line_ends_with_brace(m_toki)) has_return_type = false;
    if (has_return_type) {
        data->return_type = parse_type_expr(true);
        const TokenType after = get()->type;
        if (opens_line(get()) && after != TokenType::LBRACE && after != TokenType::SEMICOLON) {
            data->return_still_to_type = true;
        }
    }
    // The text ends with the header: its result and body may still come.
    if (next_is(TokenType::END)) data->return_still_to_type = true;

    m_ctx->resolver->pop_scope();
    return proto;
}

bool Parser::parse_fn_params(array<Node*>* params) {
    for (Progress progress(this); progress.turn();) {
        Token* token = get();
        if (token->type == TokenType::END) {
            report_eof(token);
            return true;
        }
        if (token->type == TokenType::RPAREN) break;
        if (token->type == TokenType::ELLIPSIS && lookahead(1)->type == TokenType::RPAREN) {
            next();
            return true;
        }
        if (begins_next_statement(token) || ends_decl_list(token->type) || opens_body_line(token)) break;
        // A line holding a ";" outside any bracket it opens holds no
        // parameter: the list was left open above it (`run: func(ev` above
        // the struct's next field).
        if (asks_statement_line(token)) break;
        Node* param = parse_fn_param();
        params->add(param);
        if (get() == m_statement_cut) break;
        // Its type was cut by the body's first statement, which stays whole.
        const Node* type = param->data.param_decl->type;
        if (type && type->type == NodeType::Error && type->token == get() && opens_line(get())) break;
        if (begins_next_statement(get()) || ends_decl_list(get()->type) || opens_body_line(get())) break;
        if (asks_statement_line(get())) break;
        if (!at_comma(TokenType::RPAREN)) break;
        next();
    }

    bool seen_default = false;
    for (Node* param : *params) {
        ast::ParamDecl* data = param->data.param_decl;
        if (data->default_value) {
            seen_default = true;
        } else if (seen_default && !data->is_variadic) {
            error(param->token, msg::REQUIRED_AFTER_OPTIONAL);
        }
    }
    return false;
}

bool Parser::opens_body_line(const Token* token) {
    // A parameter list written over several lines holds a parameter (or the
    // list's end) on each; any other line is the body of a header still
    // being typed (`func store(url: ` above `this.entries.push(...)`).
    if (token->type == TokenType::END || !opens_line(token)) return false;
    switch (token->type) {
        case TokenType::RPAREN:
        case TokenType::ELLIPSIS:
        case TokenType::COMMA:
            return false;
        case TokenType::IDEN: {
            const TokenType after = lookahead(1)->type;
            return after != TokenType::COLON && after != TokenType::COMMA && after != TokenType::RPAREN &&
                   after != TokenType::ASS;
        }
        default:
            return true;
    }
}

Node* Parser::parse_fn_param() {
    bool variadic = false;
    if (next_is(TokenType::ELLIPSIS)) {
        next();
        variadic = true;
    }
    Token* name = get();
    if (skip_keyword_typed_as_name()) return create_node(NodeType::ParamDecl, name);
    expect(TokenType::IDEN);
    Node* param = create_node(NodeType::ParamDecl, name);
    DepthGuard level(this, name);  // the type and the default value sit under it
    ast::ParamDecl* data = param->data.param_decl;
    data->is_variadic = variadic;
    // A type written without its ":" (`p Point`, the habit of other
    // languages) on the name's line is reported at the type and read as the
    // parameter's, rather than skipped as a stray token along with the ")"
    // after it.
    const Token* next_token = get();
    const bool type_without_colon = next_token->pos.line == name->pos.line &&
                                    (next_token->type == TokenType::IDEN || get_sigil_kind(next_token->type));
    if (next_is(TokenType::COLON) && type_cut_before_statement()) {
        // The type still to be typed above the body's first statement
        // (`(x: ` above `memcpy(dst, src, n);`): the statement stays whole.
        next();
        error(get(), msg::EXPECTED_TYPE_IDENTIFIER, get()->message_text());
        data->type = create_node(NodeType::Error, get());
    } else if (next_is(TokenType::COLON) || type_without_colon) {
        data->type = parse_type_expr(false);
    }
    if (next_is(TokenType::ASS)) {
        next();
        // The value still to be typed above the body's lines: those stay
        // the body's.
        if (value_missing_before_body()) {
            error(get(), msg::UNEXPECTED, get()->message_text());
        } else {
            data->default_value = parse_child_expr_construct(false, param);
        }
    }
    return param;
}

bool Parser::type_cut_before_statement() { return name_opens_statement(1); }

bool Parser::name_opens_statement(int at) {
    // A name first on a later line that is called, indexed, assigned or
    // stepped, itself or a member of it (`queue.push(`; no type is followed
    // by those), begins a statement.
    const Token* token = lookahead(at);
    if (token->type != TokenType::IDEN || lookahead(at - 1)->pos.line >= token->pos.line) return false;
    int end = at;
    while (lookahead(end + 1)->type == TokenType::DOT && lookahead(end + 2)->type == TokenType::IDEN &&
           lookahead(end + 2)->pos.line == token->pos.line) {
        end += 2;
    }
    const TokenType after = lookahead(end + 1)->type;
    return after == TokenType::LPAREN || after == TokenType::LBRACK || after == TokenType::INC ||
           after == TokenType::DEC || is_assignment_op(after);
}

void Parser::result_still_to_type(Node* fn) {
    // A header without its "{" may not have reached its result type yet:
    // the body's values fit the result it will have.
    ast::FnProto* proto = fn->data.fn_def->fn_proto->data.fn_proto;
    if (!proto->return_type) proto->return_type = create_node(NodeType::Error, get());
}

void Parser::parse_fn_block(Node* fn) {
    // A function without "{" keeps no body; parse_block would otherwise
    // read the following members or declarations as the body. Only the
    // lines indented below a header being typed are its body.
    std::optional<BracelessBody> braceless;
    if (!next_is(TokenType::LBRACE)) {
        braceless = braceless_body();
        if (!braceless) {
            expect(TokenType::LBRACE);
            return;
        }
        result_still_to_type(fn);
    }
    Scope* scope = m_ctx->resolver->push_scope(fn);
    ast::FnProto* proto = fn->data.fn_def->fn_proto->data.fn_proto;
    for (Node* param : proto->params) {
        add_to_scope(param);
        param->parent_fn = fn;
    }
    for (Node* param : proto->type_params) {
        if (!param->name.empty()) m_ctx->resolver->declare_symbol(param->name, param);
    }
    const uint32_t fns_before = m_fn_defs_made;
    fn->data.fn_def->body = parse_block(scope, nullptr, braceless);
    fn->data.fn_def->body_may_hold_fns = m_fn_defs_made != fns_before;
    m_ctx->resolver->pop_scope();
}

// ---- Lambdas -----------------------------------------------------------------

Node* Parser::parse_fn_lambda() {
    const bool func_form = next_is(TokenType::KW_FUNC);
    Token* token = func_form ? expect(TokenType::KW_FUNC) : get();
    Node* fn = create_node(NodeType::FnDef, token);
    ast::FnDef* def = fn->data.fn_def;

    if (func_form && next_is(TokenType::LBRACK)) {
        do {
            next();
            if (next_is(TokenType::RBRACK)) break;
            def->value_captures.add(expect(TokenType::IDEN)->str);
        } while (next_is(TokenType::COMMA));
        expect(TokenType::RBRACK);
    }

    Node* proto = parse_fn_proto(token, fn);
    fn->name.clear();
    def->fn_proto = proto;
    def->fn_kind = ast::FnKind::Lambda;
    def->decl_spec = m_ctx->allocator->create_decl_spec();
    Scope* scope = get_scope();
    fn->parent_fn = scope ? scope->find_parent(NodeType::FnDef) : nullptr;
    proto->data.fn_proto->fn_def_node = fn;

    if (next_is(TokenType::ARROW)) {
        Token* arrow = next();
        if (!next_is(TokenType::LBRACE)) {
            Scope* body_scope = m_ctx->resolver->push_scope(fn);
            for (Node* param : proto->data.fn_proto->params) {
                add_to_scope(param);
                param->parent_fn = fn;
            }
            // The value sits under a block and a return statement.
            Node* value = nullptr;
            const uint32_t fns_before = m_fn_defs_made;
            {
                DepthGuard block_level(this, arrow);
                DepthGuard return_level(this, arrow);
                // The value still to be typed above a line that assigns on
                // its own (`let f = (x: int) =>` above `this.items = [];`):
                // that line stays whole.
                value = operand_missing_before_assignment() ? missing_value() : parse_child_expr_construct(false, fn);
            }
            Node* block = create_node(NodeType::Block, arrow);
            block->data.block->is_arrow = true;
            block->data.block->scope = body_scope;
            Node* ret = create_node(NodeType::ReturnStmt, arrow);
            ret->data.return_stmt->expr = value;
            block->data.block->statements.add(ret);
            m_ctx->resolver->pop_scope();
            def->body = block;
            def->body_may_hold_fns = m_fn_defs_made != fns_before;
            return fn;
        }
    } else if (!func_form) {
        // Parameters typed before the "=>": a body follows only once typed.
        expect(TokenType::ARROW);
    }
    if (func_form || next_is(TokenType::LBRACE)) parse_fn_block(fn);
    // Without a body (`func(x: int` or `(x: int` still being typed) the
    // lambda ends with the last token its prototype took.
    if (!def->body) fn->end_token = lookahead(-1);
    return fn;
}

// ---- Typedefs ----------------------------------------------------------------

Node* Parser::parse_typedef() {
    Node* node = create_node(NodeType::TypedefDecl, expect(TokenType::KW_TYPEDEF));
    ast::TypedefDecl* data = node->data.typedef_decl;
    Token* name = expect(TokenType::IDEN);
    name->semantic_node = node;
    node->name = name->get_name();
    data->identifier = name;

    if (next_is(TokenType::LT)) {
        expect(TokenType::LT);
        if (!parse_type_param_list(TypeParamForm::Typedef, node, &data->type_params, nullptr)) return node;
    }
    const bool scoped = !data->type_params.empty();
    if (scoped) {
        m_ctx->resolver->push_scope(node);
        for (Node* param : data->type_params) {
            if (!param->name.empty()) m_ctx->resolver->declare_symbol(param->name, param);
        }
    }
    expect(TokenType::ASS);
    data->type = parse_type_expr(true);
    if (scoped) m_ctx->resolver->pop_scope();

    if (!node->name.empty()) add_to_scope(node, node->name);
    expect(TokenType::SEMICOLON);
    return node;
}

// ---- Extern blocks -----------------------------------------------------------

Node* Parser::parse_extern_decl(ast::DeclSpec* spec) {
    Token* keyword = expect(TokenType::KW_EXTERN);
    Token* linkage = expect(TokenType::STRING);
    Node* node = create_node(NodeType::ExternDecl, keyword);
    ast::ExternDecl* data = node->data.extern_decl;
    data->type = linkage;
    data->decl_spec = spec;
    expect(TokenType::LBRACE);

    constexpr uint32_t inherited = ast::DECL_PRIVATE | ast::DECL_UNSAFE | ast::DECL_EXPORTED;
    for (Progress progress(this); progress.turn();) {
        Token* token = get();
        switch (token->type) {
            case TokenType::END:
                report_eof(token);
                return node;
            case TokenType::RBRACE:
                next();
                node->end_token = token;
                return node;
            case TokenType::KW_IMPORT:
                data->imports.add(parse_import_decl());
                continue;
            case TokenType::KW_EXPORT:
                data->exports.add(parse_export_decl());
                continue;
            case TokenType::KW_STRUCT:
            case TokenType::KW_INTERFACE:
            case TokenType::KW_UNION:
            case TokenType::KW_ENUM:
            case TokenType::KW_TYPEDEF:
            case TokenType::KW_EXTERN:
            case TokenType::KW_VAR:
            case TokenType::KW_LET:
            case TokenType::KW_CONST:
                // The block lost its "}": leave the declaration that follows
                // to the top level instead of reading it as functions.
                expect(TokenType::RBRACE);
                return node;
            case TokenType::LBRACE:
                // A body written for an extern function: its "}" must not
                // close the block, so the whole stray block is passed over.
                error(token, msg::UNEXPECTED, token->message_text());
                skip_block();
                continue;
            default:
                break;
        }
        // The function's spec is its own; the extern flag (and what the
        // block passes on) is in place before the name is declared, so the
        // reserved-name check sees an extern function.
        ast::DeclSpec* fn_spec = m_ctx->allocator->create_decl_spec();
        fn_spec->flags |= ast::DECL_EXTERN;
        if (spec) fn_spec->flags |= spec->flags & inherited;
        uint64_t start = m_toki;
        Node* fn = parse_fn_decl(ast::FN_BODY_NONE, fn_spec);
        data->members.add(fn);
        if (fn_spec->is_exported()) m_ctx->module->exports.add(fn);
        if (m_toki == start) unexpected(get());
    }
    return node;
}

}  // namespace zk
