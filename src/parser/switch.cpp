// `if` and `switch` expressions and the cases of a switch.
#include <algorithm>

#include "errors/messages.h"
#include "parser/parser.h"
#include "sema/scope_resolver.h"
#include "sema/scope.h"

namespace zk {

using ast::Node;
using ast::NodeType;
namespace msg = errors;

namespace {

bool block_has_value(Node* node) {
    return node && node->type == NodeType::Block && node->data.block->return_expr != nullptr;
}

}  // namespace

bool Parser::if_expr_returns_value(Node* node) {
    while (node && node->type == NodeType::IfExpr) {
        ast::IfExpr* data = node->data.if_expr;
        if (!data->else_node) return false;
        if (!block_has_value(data->then_block)) return false;
        if (data->else_node->type == NodeType::Block) return block_has_value(data->else_node);
        if (data->else_node->type != NodeType::IfExpr) return false;
        node = data->else_node;
    }
    return false;
}

Node* Parser::parse_if_expr(bool require_value, Token* keyword) {
    DepthGuard guard(this, get());
    if (!guard) {
        Node* error_node = create_node(NodeType::Error, get());
        skip_nested_group();
        return error_node;
    }
    Token* kw = keyword ? keyword : expect(TokenType::KW_IF);
    Node* node = create_node(NodeType::IfExpr, kw);
    ast::IfExpr* data = node->data.if_expr;
    Scope* scope = m_ctx->resolver->push_scope(node);

    const bool cut = header_cut_before_statement(kw);
    // A declaration on a line of its own that ends with ";" is the body's
    // first statement below a condition still to be typed, not a binding.
    const bool binding = (next_is(TokenType::KW_LET) || next_is(TokenType::KW_VAR)) &&
                         !(opens_line(get()) && line_ends_with(m_toki, TokenType::SEMICOLON));
    // `if let` ending its line above the body's lines: the name it binds and
    // its value are still to be typed, and the body is not them.
    bool binding_to_type = false;
    if (!cut && binding && lookahead(1)->pos.line > get()->pos.line) {
        const size_t keyword_at = m_toki;
        next();
        binding_to_type = header_cut_before_body();
        if (!binding_to_type) jump_to(keyword_at);
    }
    if (binding_to_type) {
        expected_got(TokenType::IDEN, get());
        cut_statement_said(get());
        data->binding_still_to_type = true;
    } else if (!cut && binding) {
        Token* keyword = next();
        ast::VarKind kind = keyword->type == TokenType::KW_LET ? ast::VarKind::Immutable : ast::VarKind::Mutable;
        if (starts_destructure_pattern()) {
            data->binding_decl = parse_any_destructure_pattern(kind);
        } else if (looks_like_case_pattern_clause()) {
            data->binding_clause = parse_type_expr(true);
            data->binding_decl = parse_any_destructure_pattern(kind);
        } else {
            Token* iden = expect(TokenType::IDEN);
            Node* var = create_node(NodeType::VarDecl, iden);
            var->name = iden->get_name();
            var->data.var_decl->kind = kind;
            var->data.var_decl->identifier = iden;
            data->binding_decl = var;
        }
        // From the keyword through the bound names: the editor's cursor scan
        // knows the binding's extent by these.
        if (Node* binding = data->binding_decl) {
            binding->start_token = keyword;
            binding->end_token = lookahead(-1);
        }
        expect(TokenType::ASS);
    }

    // A condition still to be typed: the body's first line (or the next
    // statement) is not it.
    if (cut || header_cut_before_body()) {
        data->condition = create_node(NodeType::Error, get());
    } else {
        data->condition = parse_condition();
    }

    // Declared after the condition: the condition cannot see the binding.
    if (Node* binding = data->binding_decl) {
        if (binding->type == NodeType::DestructureDecl) {
            register_bindings(binding);
        } else if (binding->type == NodeType::VarDecl) {
            add_to_scope(binding);
        }
    }

    Token* then_arrow = nullptr;
    if (next_is(TokenType::ARROW)) then_arrow = next();
    data->then_block = parse_block(scope, then_arrow);
    parse_else_branch(node, require_value);

    m_ctx->resolver->pop_scope();
    if (require_value && !if_expr_returns_value(node)) error(kw, msg::IF_VALUE);
    return node;
}

Node* Parser::parse_headless_if(bool require_value) {
    // Made at the branch's first token: the `if` and its condition are
    // still to come, and that token was reported already.
    Token* at = get();
    Node* node = create_node(NodeType::IfExpr, at);
    ast::IfExpr* data = node->data.if_expr;
    Scope* scope = m_ctx->resolver->push_scope(node);
    data->condition = create_node(NodeType::Error, at);
    data->then_block = parse_block(scope, nullptr);
    parse_else_branch(node, require_value);
    m_ctx->resolver->pop_scope();
    return node;
}

void Parser::parse_else_branch(Node* node, bool require_value) {
    ast::IfExpr* data = node->data.if_expr;
    if (else_being_typed()) {
        // `} el` on the way to `} else {`, the branch's lines below it: they
        // are its body, and the word is the one message.
        error(get(), msg::UNEXPECTED, get()->message_text());
        next();
        cut_statement_said(get());
        data->else_node = braceless_branch() ? parse_block(nullptr, nullptr) : parse_headless_if(require_value);
    } else if (next_is(TokenType::KW_ELSE)) {
        next();
        switch (get()->type) {
            case TokenType::KW_IF:
                data->else_node = parse_if_expr(require_value);
                break;
            case TokenType::ARROW: {
                Token* arrow = next();
                data->else_node = parse_block(nullptr, arrow);
                break;
            }
            case TokenType::LBRACE:
                data->else_node = parse_block(nullptr, nullptr);
                break;
            default:
                error(get(), msg::EXPECTED_IF_OR_BLOCK);
                // A word ending its line (`} else i` on the way to `else if`)
                // is the `if` being typed, its condition still to come: the
                // lines below are read as they are after `} else` alone.
                if (next_is(TokenType::IDEN) && lookahead(1)->type != TokenType::END &&
                    lookahead(1)->pos.line > get()->pos.line) {
                    next();
                    cut_statement_said(get());
                }
                // Its "{" still to come: the lines indented below it are
                // its body (the message above is the one for its "{"); lines
                // closed by `} else` are an `else if` whose condition is
                // still to come, and the chain goes on after them.
                if (braceless_branch()) {
                    data->else_node = parse_block(nullptr, nullptr);
                } else if (braceless_body()) {
                    data->else_node = parse_headless_if(require_value);
                }
                break;
        }
    }
}

bool Parser::else_being_typed() {
    const Token* word = get();
    if (word->type != TokenType::IDEN || opens_line(word)) return false;
    const std::string_view name = word->name_view();
    if (name.empty() || name.size() > 3 || std::string_view("else").substr(0, name.size()) != name) return false;
    const Token* after = lookahead(1);
    if (after->type == TokenType::END || after->pos.line == word->pos.line) return false;
    // Only where the branch's lines stand below it.
    next();
    const bool body = braceless_body().has_value();
    jump_to(m_toki - 1);
    return body;
}

bool Parser::braceless_branch() {
    const std::optional<BracelessBody> body = braceless_body();
    if (!body) return false;
    // Lines closed by `} else`: the chain goes on after them, so what is
    // being typed is an `else if` whose condition is still to come, not
    // the last branch.
    const array<Token*>& tokens = m_ctx->tokens;
    const size_t after = body->after();
    return !body->closed || after >= tokens.size() || tokens[after]->type != TokenType::KW_ELSE ||
           tokens[after]->pos.line != tokens[body->end]->pos.line;
}

bool Parser::looks_like_case_pattern_clause() {
    int pos = 0;
    if (lookahead(pos)->type != TokenType::IDEN) return false;
    Token* last = nullptr;
    do {
        if (lookahead(pos)->type != TokenType::IDEN) return false;
        ++pos;
        if (lookahead(pos)->type == TokenType::LT) {
            int depth = 0;
            for (;;) {
                TokenType t = lookahead(pos)->type;
                if (t == TokenType::END) return false;
                ++pos;
                if (t == TokenType::LT) {
                    ++depth;
                } else if (t == TokenType::GT && --depth == 0) {
                    break;
                }
            }
        }
        last = lookahead(pos);
        ++pos;
    } while (last->type == TokenType::DOT);
    TokenType t = last->type;
    return t == TokenType::LPAREN || t == TokenType::LBRACK || t == TokenType::LBRACE;
}

namespace {

bool every_case_has_value(Node* node) {
    if (!node || node->type != NodeType::SwitchExpr) return false;
    const array<Node*>& cases = node->data.switch_expr->cases;
    if (cases.empty()) return false;
    for (Node* c : cases) {
        if (c->type != NodeType::CaseExpr || !block_has_value(c->data.case_expr->body)) return false;
    }
    return true;
}

}  // namespace

Node* Parser::parse_switch_expr(bool require_value, Token* keyword) {
    const int64_t switch_column = header_column(keyword ? m_toki - 1 : m_toki);
    Token* kw = keyword ? keyword : expect(TokenType::KW_SWITCH);
    Node* node = create_node(NodeType::SwitchExpr, kw);
    ast::SwitchExpr* data = node->data.switch_expr;
    m_ctx->resolver->push_scope(node);

    Node* subject = nullptr;
    // The header still to be typed above the next statement at its column
    // (`switch` above `if found {`): no subject and no arms, one message.
    const bool header_cut = header_cut_before_statement(kw);
    if (header_cut) {
        subject = create_node(NodeType::Error, get());
    } else if (m_ctx->revision == Revision::Later && next_is(TokenType::KW_TYPEOF)) {
        // The later revision writes a type switch `switch typeof x {`.
        Node* info = create_node(NodeType::TypeInfoExpr, next());
        Node* expr = parse_binary_expr(true, nullptr, 1);
        TokenType t = get()->type;
        if (t >= TokenType::ASS && t <= TokenType::XOR_ASS) {
            Node* assignment = create_node(NodeType::BinOpExpr, next());
            assignment->data.bin_op_expr->op_type = t;
            assignment->data.bin_op_expr->op1 = expr;
            assignment->data.bin_op_expr->op2 = parse_child_expr_construct(false, assignment);
            expr = assignment;
        }
        info->data.type_info_expr->expr = expr;
        subject = info;
    } else if (opens_line(get()) && opens_switch_arm(get())) {
        // The subject still to be typed above the arms: they stay arms.
        error(get(), msg::UNEXPECTED, get()->message_text());
        subject = create_node(NodeType::Error, get());
    } else {
        subject = parse_expr();
    }
    if (subject && subject->type == NodeType::TypeInfoExpr) {
        data->is_type_switch = true;
        subject = subject->data.type_info_expr->expr;
    }
    data->expr = subject;

    data->subject_being_typed = !header_cut && subject && subject->type != NodeType::Error &&
                                !next_is(TokenType::LBRACE) && opens_line(get());
    // Cut off by the end of input, the switch has no cases to read.
    const bool cut_off = header_cut || expect(TokenType::LBRACE)->type == TokenType::END;
    // Whether a block in an arm ended before its "}" (see parse_block): the
    // value it held, or will hold, is not known.
    const bool outer_left_open = std::exchange(m_block_left_open, false);
    for (Progress progress(this); progress.turn() && !cut_off && !next_is(TokenType::RBRACE) &&
                                  !next_is(TokenType::END) && !next_is(TokenType::SEMICOLON);) {
        bool cut = false;
        const bool arm_opens_line = opens_line(get());
        if (skip_orphaned_arm_body(switch_column)) continue;
        if (statement_after_arms()) break;
        if (Node* c = parse_case_expr(data->is_type_switch, &cut)) data->cases.add(c);
        // An arm cut short at the end of its line (its "=>" still to be
        // typed) has no value, and the arm on the next line is whole.
        if (cut && !next_is(TokenType::COMMA)) continue;
        // An arm's value being typed above the lines it will hold (`=> s`
        // where `=> switch event {` stood): those lines, up to the "}" at
        // the arm's column, are no arms of this switch.
        if (arm_opens_line && !next_is(TokenType::COMMA) && !next_is(TokenType::RBRACE) && opens_line(get())) {
            if (const std::optional<BracelessBody> value = braceless_body()) {
                expect(TokenType::COMMA);
                jump_to(value->after());
                if (next_is(TokenType::COMMA)) next();
                continue;
            }
        }
        // An arm whose "," is still to come, the next arm on the line
        // below: that arm stays whole.
        if (!next_is(TokenType::COMMA) && opens_line(get()) && opens_switch_arm(get())) {
            expect(TokenType::COMMA);
            continue;
        }
        // An arm's "}" typed above the rest of its statements: those go
        // with one message, up to the arm's own "}".
        if (!next_is(TokenType::COMMA) && skip_orphaned_arm_body(switch_column)) continue;
        if (statement_after_arms() || !at_comma(TokenType::RBRACE)) break;
        next();
    }
    if (!header_cut) {
        data->arms_left_open = !next_is(TokenType::RBRACE);
        expect(TokenType::RBRACE);
    }
    m_ctx->resolver->pop_scope();

    const bool arm_left_open = std::exchange(m_block_left_open, outer_left_open || m_block_left_open);
    if (require_value && !header_cut && !every_case_has_value(node)) {
        // (An arm whose block was left open, or the arms left open, have
        // their one message there.)
        if (!arm_left_open && !data->arms_left_open) error(kw, msg::SWITCH_VALUE);
        data->missing_value_reported = true;
    }
    return node;
}

void Parser::skip_orphaned_arms(const Token* arm, int64_t level, size_t limit) {
    const array<Token*>& tokens = m_ctx->tokens;
    const size_t end = std::min(limit, tokens.size());
    size_t k = m_toki;
    // The lines at the arm's column or deeper: the arms and their values.
    for (; k < end && tokens[k]->type != TokenType::END; ++k) {
        const bool first = k == 0 || tokens[k - 1]->pos.line < tokens[k]->pos.line;
        if (first && tokens[k]->pos.col < arm->pos.col) break;
    }
    // The switch's own "}" (and the ";" after it) stands deeper than the
    // block's.
    if (k < end && tokens[k]->type == TokenType::RBRACE && tokens[k]->pos.col > level) {
        ++k;
        if (k < end && tokens[k]->type == TokenType::SEMICOLON && tokens[k]->pos.line == tokens[k - 1]->pos.line) ++k;
    }
    jump_to(k);
}

bool Parser::skip_orphaned_arm_body(int64_t switch_column) {
    // Statement lines where an arm should begin, closed by a "}" deeper than
    // the switch's line: the body of an arm whose pattern line is gone
    // (deleted, being typed again). They go with one message, with the
    // "}" and its ",".
    Token* token = get();
    if (!opens_line(token) || opens_switch_arm(token) || token->pos.col <= switch_column) return false;
    // (A header line, `if n > 0 {`, is no arm either.)
    if (!opens_header_of_its_own(token->type) && !asks_statement_line(token)) return false;
    const array<Token*>& tokens = m_ctx->tokens;
    size_t k = orphaned_body_end(m_toki, token->pos.col - 1, m_body_end);
    if (k >= tokens.size() || tokens[k]->type != TokenType::RBRACE || tokens[k]->pos.col <= switch_column) return false;
    error(token, msg::UNEXPECTED, token->message_text());
    ++k;
    if (k < tokens.size() && tokens[k]->type == TokenType::COMMA) ++k;
    jump_to(k);
    return true;
}

bool Parser::statement_after_arms() {
    const Token* token = get();
    if (!opens_line(token)) return false;
    if (begins_next_statement(token)) return true;
    if (opens_switch_arm(token) || !opens_statement_line(token)) return false;
    cut_statement_at(token);
    return true;
}

Node* Parser::parse_case_expr(bool is_type_switch, bool* cut) {
    const uint64_t start = m_toki;
    // Only an arm on a line of its own has lines below it.
    const bool opens_own_line = opens_line(get());
    Node* node = nullptr;
    Node* pattern = nullptr;
    if (next_is(TokenType::KW_ELSE)) {
        node = create_node(NodeType::CaseExpr, next());
        node->data.case_expr->is_else = true;
    } else {
        Node* clause = nullptr;
        if (is_type_switch) {
            clause = parse_type_expr(true);
        } else if (looks_like_case_pattern_clause()) {
            clause = parse_type_expr(true);
            if (starts_destructure_pattern()) pattern = parse_any_destructure_pattern(ast::VarKind::Mutable);
        } else {
            clause = parse_expr();
        }
        node = create_node(NodeType::CaseExpr, clause ? clause->token : get());
        ast::CaseExpr* data = node->data.case_expr;
        data->clauses.add(clause);
        data->destructure_pattern = pattern;

        if (pattern && next_is(TokenType::COMMA)) {
            error(get(), msg::SWITCH_PATTERN_CLAUSES);
        } else if (next_is(TokenType::COMMA)) {
            do {
                next();
                if (next_is(TokenType::ARROW) || next_is(TokenType::END)) break;
                data->clauses.add(is_type_switch ? parse_type_expr(true) : parse_expr());
                // Still being typed, the arm ends before the switch's "}"
                // and before the next line's arm (see the missing "=>").
                if (next_is(TokenType::RBRACE)) break;
                if (!next_is(TokenType::COMMA) && !next_is(TokenType::ARROW) && opens_line(get())) break;
            } while (at_comma(TokenType::ARROW));
        }
    }

    ast::CaseExpr* data = node->data.case_expr;
    Token* arrow = expect(TokenType::ARROW);
    // Half of the "=>" typed, or some other token where it should be, at
    // the end of a line above the lines of the arm's value: the arm ends
    // with its line, as when the "=>" is missing.
    bool stray_before_value = false;
    if (arrow->type != TokenType::ARROW && opens_own_line && m_toki > start && !opens_line(get()) &&
        !next_is(TokenType::END)) {
        const array<Token*>& tokens = m_ctx->tokens;
        size_t k = m_toki;
        while (k + 1 < tokens.size() && tokens[k + 1]->pos.line == tokens[k]->pos.line &&
               tokens[k]->type != TokenType::ARROW) {
            ++k;
        }
        stray_before_value = k < tokens.size() && tokens[k]->type != TokenType::ARROW &&
                             tokens[k]->type != TokenType::LBRACE && k + 1 < tokens.size() &&
                             tokens[k + 1]->pos.col > tokens[start]->pos.col;
        if (stray_before_value) jump_to(k + 1);
    }
    // The value still to be typed above the next arm (`Done =>` above
    // `Yield(n) => ...`): that arm is not the value; said once, at it.
    // Arms indented below are those of the value being typed (`=>` where
    // `=> switch event {` stood): they are no value either.
    const bool arm_below = arrow->type == TokenType::ARROW && opens_own_line && opens_line(get()) &&
                           opens_switch_arm(get());
    const bool value_missing = arm_below && get()->pos.col <= m_ctx->tokens[start]->pos.col;
    if (arm_below) error(get(), msg::UNEXPECTED, get()->message_text());
    if (arm_below || (arrow->type != TokenType::ARROW && (stray_before_value || next_is(TokenType::RBRACE) ||
                                                          (m_toki > start && opens_line(get()))))) {
        // An arm still being typed (`Circle` before the switch's "}" or
        // above the next arm): the missing "=>" is its one message. Its
        // value is still to come: an Error node, which nothing reports
        // again. Both stand on the arm's own last token, so the token after
        // it keeps its own node.
        Token* last = lookahead(-1);
        Node* body = create_node(NodeType::Block, last);
        body->start_token = last;
        body->data.block->is_arrow = true;
        body->data.block->scope = get_scope();
        body->data.block->return_expr = create_node(NodeType::Error, last);
        data->body = body;
        *cut = true;
        // The arm's header being typed above its value's lines (`Con` where
        // `Connecting{a} => switch event {` stood): those lines, up to the
        // "}" at the arm's column, are no arms of this switch.
        if (opens_own_line && !value_missing) skip_braceless_body();
        return node;
    }
    if (arrow->type == TokenType::ARROW && opens_line(get())) {
        // The "{" still to be typed after "=>" above the arm's statements
        // (`Done(ms) =>` above `this.total += ms;`): those lines, up to the
        // "}" at the arm's column, are its block, and the "{" is the one
        // message.
        if (asks_statement_line(get()) && braceless_body()) {
            arrow = nullptr;
        } else if (braceless_body() && !braceless_branch()) {
            // Lines closed by `} else` at the arm's column (`Tick(t) =>`
            // where `Tick(t) => if t < limit {` stood): the value is an `if`
            // whose header is still to be typed, the chain going on; its
            // missing header is the one message.
            error(get(), msg::EXPECTED_IF_OR_BLOCK);
            cut_statement_said(get());
            Scope* scope = pattern ? m_ctx->resolver->push_scope(node) : nullptr;
            if (pattern) register_bindings(pattern);
            Node* body = create_node(NodeType::Block, arrow);
            body->start_token = arrow;
            body->data.block->is_arrow = true;
            body->data.block->scope = scope ? scope : get_scope();
            body->data.block->return_expr = parse_headless_if(true);
            if (pattern) m_ctx->resolver->pop_scope();
            data->body = body;
            return node;
        }
    }
    if (pattern) {
        Scope* scope = m_ctx->resolver->push_scope(node);
        register_bindings(pattern);
        data->body = parse_block(scope, arrow);
        m_ctx->resolver->pop_scope();
    } else {
        data->body = parse_block(nullptr, arrow);
    }
    return node;
}

}  // namespace zk
