// The expression grammar: precedence climbing over binary operators, prefix
// and suffix operators, postfix chains and operands. Names are bound
// provisionally to what the scope stack shows while parsing.
#include <array>
#include <utility>

#include "errors/messages.h"
#include "parser/parser.h"
#include "parser/read_line.h"
#include "sema/scope_resolver.h"
#include "sema/scope.h"

namespace zk {

using ast::Node;
using ast::NodeType;
namespace msg = errors;

// The items of a list up to `close`, each parsed by `parse_item`; with
// `allow_pack`, an item may be a "..." pack expansion. False when the input
// ended inside the list (reported once).
template <typename ParseItem>
bool Parser::parse_list_items(TokenType close, array<ast::Node*>& out, bool allow_pack, ParseItem parse_item) {
    ListLevel in_list(m_open_lists);
    for (Progress progress(this); progress.turn() && !next_is(close);) {
        Token* item = get();
        if (item->type == TokenType::END) {
            if (!quiet_at_end()) report_eof(item);
            return false;
        }
        if (ends_open_list(item)) break;
        const size_t item_at = m_toki;
        if (allow_pack && item->type == TokenType::ELLIPSIS) {
            next();
            ast::Node* pack = create_node(ast::NodeType::PackExpansion, item);
            // The expanded item sits one level under the expansion.
            DepthGuard pack_level(this, item);
            pack->data.pack_expansion->expr = pack_level ? parse_item() : skip_overflowed_nesting();
            out.add(pack);
        } else {
            out.add(parse_item());
        }
        if (!next_list_item(close, item_at)) break;
    }
    return true;
}

namespace {

constexpr std::array<int8_t, TOKEN_TYPE_COUNT> make_precedence_table() {
    std::array<int8_t, TOKEN_TYPE_COUNT> table{};
    for (auto& p : table) p = -1;
    auto set = [&](TokenType t, int8_t p) { table[static_cast<size_t>(t)] = p; };
    set(TokenType::KW_AS, 7);
    for (TokenType t : {TokenType::MUL, TokenType::DIV, TokenType::MOD, TokenType::LSHIFT, TokenType::RSHIFT,
                        TokenType::AND}) {
        set(t, 6);
    }
    for (TokenType t : {TokenType::ADD, TokenType::SUB, TokenType::OR, TokenType::XOR}) set(t, 5);
    for (TokenType t : {TokenType::LT, TokenType::LE, TokenType::GT, TokenType::GE, TokenType::EQ, TokenType::NE}) {
        set(t, 4);
    }
    set(TokenType::LAND, 3);
    set(TokenType::LOR, 2);
    set(TokenType::COMMA, 0);
    return table;
}

constexpr std::array<int8_t, TOKEN_TYPE_COUNT> PRECEDENCE = make_precedence_table();

// Precedence of prefix operands: above every binary operator.
constexpr int UNARY_OPERAND_PREC = 8;

bool is_assignment(TokenType t) {
    return static_cast<int>(t) >= static_cast<int>(TokenType::ASS) &&
           static_cast<int>(t) <= static_cast<int>(TokenType::XOR_ASS);
}

bool starts_with_capital(const std::string& name) { return !name.empty() && name[0] >= 'A' && name[0] <= 'Z'; }

// Keywords that only start a top-level declaration: error recovery inside an
// expression leaves them (and "}") for the enclosing parser.
bool is_top_level_keyword(TokenType t) {
    switch (t) {
        case TokenType::KW_STRUCT:
        case TokenType::KW_ENUM:
        case TokenType::KW_INTERFACE:
        case TokenType::KW_UNION:
        case TokenType::KW_IMPORT:
        case TokenType::KW_EXPORT:
        case TokenType::KW_TYPEDEF:
        case TokenType::KW_EXTERN:
            return true;
        default:
            return false;
    }
}

// Recovery must leave a token that belongs to the enclosing code: the
// closing brace of a block, the end of input, or a declaration start.
bool belongs_to_enclosing_code(TokenType t) {
    return t == TokenType::RBRACE || t == TokenType::END || Parser::is_declaration_start(t);
}

}  // namespace

int Parser::get_op_precedence(TokenType op_type) { return PRECEDENCE[static_cast<size_t>(op_type)]; }

// ---- Recovery helpers ------------------------------------------------------------

Node* Parser::skip_overflowed_nesting() {
    // The limit was hit at the current token. Skip the rest of the nested
    // construct: everything up to the closer that matches a bracket opened
    // outside it, so the enclosing levels close normally and report nothing.
    // A top-level declaration that starts a line ends the skip as well.
    Token* at = get();
    int depth = 0;
    for (Progress progress(this); progress.turn();) {
        Token* token = get();
        TokenType t = token->type;
        if (t == TokenType::END) {
            m_overflow_hit_end = true;
            break;
        }
        if (t == TokenType::LPAREN || t == TokenType::LBRACK || t == TokenType::LBRACE) {
            ++depth;
        } else if (t == TokenType::RPAREN || t == TokenType::RBRACK || t == TokenType::RBRACE) {
            if (depth == 0) break;
            --depth;
        } else if (opens_top_level_declaration(token)) {
            break;
        }
        next();
    }
    return create_node(NodeType::Error, at);
}

bool Parser::opens_top_level_declaration(const Token* token) {
    // `async func` and `const` declare only there too.
    return token->pos.col == 1 && (is_top_level_keyword(token->type) || token->type == TokenType::KW_FUNC ||
                                   token->type == TokenType::KW_ASYNC || token->type == TokenType::KW_CONST);
}

bool Parser::quiet_at_end() { return m_overflow_hit_end && get()->type == TokenType::END; }

Token* Parser::expect_unless_unwinding(TokenType t) {
    if (quiet_at_end()) return m_eof_token;
    return expect(t);
}

bool Parser::begins_next_statement(const Token* token) {
    // A list left open while typing (`f(a.b` with the statements after it
    // still there) would take the rest of the body into itself. A keyword
    // that can only start a statement, first on its line, starts the next
    // one: the list ends before it, and the statement stays whole.
    if (token->type == TokenType::KW_IF || token->type == TokenType::KW_SWITCH) {
        // `if` and `switch` also give values, which a list may hold on a
        // line of its own; one first on its line no deeper than the
        // statement the list stands in, on a line that closes no bracket
        // it did not open, starts the next statement (`items.push(Task{`
        // typed above `if full {`). In a header's condition the lines below
        // are its body: there one deeper does too when its line ends with
        // the "{" of its block (`while ready(` above the body's `if`).
        if (token != get() || closes_outer_bracket(token)) return false;
        if (token->pos.col > m_statement_column && !(m_in_condition && line_ends_with_brace(m_toki))) return false;
    } else if (!only_begins_statement(token->type)) {
        return false;
    }
    if (!opens_line(token)) return false;
    cut_statement_at(token);
    return true;
}

bool Parser::closes_enclosing_block(const Token* token) {
    // Only in a body whose braces do not pair: valid text keeps its pairs,
    // whatever column an inner "}" stands at.
    return !m_body_balanced && token->type == TokenType::RBRACE && token->pos.col < m_statement_column &&
           opens_line(token);
}

bool Parser::closes_outer_bracket(const Token* token) {
    int depth = 0;
    for (int k = 0;; ++k) {
        const Token* t = lookahead(k);
        if (t->type == TokenType::END || t->pos.line != token->pos.line) return false;
        if (t->type == TokenType::LPAREN || t->type == TokenType::LBRACK || t->type == TokenType::LBRACE) {
            ++depth;
        } else if (t->type == TokenType::RPAREN || t->type == TokenType::RBRACK || t->type == TokenType::RBRACE) {
            if (depth-- == 0) return true;
        }
    }
}

bool Parser::opens_line(const Token* token) {
    const Token* before = lookahead(-1);
    return before != m_eof_token && before->pos.line < token->pos.line;
}

bool Parser::condition_operand_missing() {
    if (!m_in_condition) return false;
    return value_missing_before_body() || next_header_below();
}

bool Parser::next_header_below() {
    // A header at the statement's column or left of it (`if n >` typed
    // above `if found {`) is the next statement.
    const Token* token = get();
    return opens_line(token) && token->pos.col <= m_statement_column && opens_header_of_its_own(token->type);
}

bool Parser::value_missing_before_body() {
    if (!opens_line(get())) return false;
    // A line opening a header of its own is the body's first statement.
    if (opens_own_header()) return header_cut_before_body();
    // Only the line is read first (a condition written over many lines
    // costs each line once); the body's extent only for a statement line.
    return asks_statement_line(get()) && header_cut_before_body();
}

Node* Parser::parse_condition() {
    const bool outer = std::exchange(m_in_condition, true);
    Node* condition = parse_expr();
    m_in_condition = outer;
    return condition;
}

bool Parser::ends_open_list(const Token* token) {
    if (token == m_statement_cut || begins_next_statement(token)) return true;
    // A "]" or ")" first on its line closes a list this one was left open
    // in (`Task{name: "a", r` above the array's "]"): this list ends there
    // and the enclosing one takes it; the statement goes on. (A list's own
    // closer is checked before this.)
    if ((token->type == TokenType::RBRACK || token->type == TokenType::RPAREN) && opens_line(token)) return true;
    if (token->type == TokenType::SEMICOLON) {
        // `f(` typed above `g(1);` took `g(1)` in as its first item; the `;`
        // ending that line belongs to no list: it ends the statement the
        // list was left open in. (Followed on its own line, `f(a; b)`, it is
        // a stray separator.)
        const Token* after = lookahead(1);
        if (after->type != TokenType::END && after->pos.line <= token->pos.line) return false;
    } else if (token == m_line_checked || !opens_statement_line(token)) {
        return false;
    }
    cut_statement_at(token);
    return true;
}

// `f(` typed above `g(1);`: a line that holds a `;` outside any bracket it
// opens is a statement of its own, never an item of a list left open above
// it. A line that closes a bracket first (`b);` ending a call written over
// two lines) or ends inside one is part of the list.
bool Parser::opens_statement_line(const Token* token) {
    m_line_checked = token;
    if (!opens_line(token)) return false;
    if (opens_switch_arm(token)) return true;
    return read_line(this, token, [](const Token* t, int depth) -> std::optional<bool> {
        if (t->type == TokenType::SEMICOLON && depth == 0) return true;
        return std::nullopt;
    });
}

bool Parser::asks_statement_line(const Token* token) {
    const Token* checked = m_line_checked;
    const bool statement = opens_statement_line(token);
    m_line_checked = checked;
    return statement;
}

bool Parser::only_begins_statement(TokenType t) {
    switch (t) {
        case TokenType::KW_LET:
        case TokenType::KW_VAR:
        case TokenType::KW_CONST:
        case TokenType::KW_RETURN:
        case TokenType::KW_FOR:
        case TokenType::KW_WHILE:
        case TokenType::KW_BREAK:
        case TokenType::KW_CONTINUE:
        case TokenType::KW_UNSAFE:
        case TokenType::KW_THROW:
            return true;
        default:
            return false;
    }
}

bool Parser::line_begins_statement() {
    const Token* token = get();
    if (token->type == TokenType::END || !opens_line(token)) return false;
    const TokenType t = token->type;
    if (t == TokenType::RBRACE || t == TokenType::AT || opens_header_of_its_own(t) || only_begins_statement(t)) {
        return true;
    }
    return asks_statement_line(token);
}

bool Parser::skip_word_typed_after_value() {
    const Token* word = get();
    if (word->type != TokenType::IDEN || opens_line(word)) return false;
    // (Last in the text, it is being typed too: nothing below to keep.)
    if (const Token* below = lookahead(1); below->type != TokenType::END) {
        if (below->pos.line == word->pos.line) return false;
        next();
        const bool statement = line_begins_statement();
        jump_to(m_toki - 1);
        if (!statement) return false;
    }
    expected_got(TokenType::SEMICOLON, next());
    return true;
}

// A switch arm on a line of its own (`Hangup(reason) => ...`, `else =>`):
// a pattern of names and dots, with at most bracketed parts, then "=>".
// No expression has that shape (a lambda begins with "(" or `func`), so a
// list left open in the arm above ends before it.
bool Parser::opens_switch_arm(const Token* token) {
    if (is_literal_clause_token(token->type)) {
        // Literal clauses (`'*' =>`, `1, 2 =>`, `-1 =>`): no value or
        // statement begins with a literal and reaches "=>" through only
        // more literals and ",".
        return read_line(this, token, [](const Token* t, int) -> std::optional<bool> {
            if (t->type == TokenType::ARROW) return true;
            if (is_literal_clause_token(t->type) || t->type == TokenType::COMMA) return std::nullopt;
            return false;
        });
    }
    if (token->type != TokenType::IDEN && token->type != TokenType::KW_ELSE) return false;
    return read_line(this, token, [](const Token* t, int depth) -> std::optional<bool> {
        if (depth > 0) return std::nullopt;
        switch (t->type) {
            case TokenType::ARROW: return true;
            case TokenType::IDEN:
            case TokenType::DOT:
            case TokenType::KW_ELSE:
            case TokenType::LPAREN:
            case TokenType::LBRACK:
            case TokenType::LBRACE:
            case TokenType::RPAREN:
            case TokenType::RBRACK:
            case TokenType::RBRACE:
                return std::nullopt;
            default: return false;
        }
    });
}

bool Parser::is_literal_clause_token(TokenType t) {
    switch (t) {
        case TokenType::CHAR:
        case TokenType::INT:
        case TokenType::FLOAT:
        case TokenType::STRING:
        case TokenType::BOOL:
        case TokenType::SUB: return true;
        default: return false;
    }
}

void Parser::cut_statement_said(const Token* token) {
    cut_statement_at(token);
    m_statement_cut_reported = true;
    // Also for the body's own pass, where the cut is another token's: what
    // fails at this one is the fault said before it.
    m_reported[report_key(token)] = true;
}

void Parser::cut_statement_at(const Token* token) {
    if (m_statement_cut == token) return;
    m_statement_cut = token;
    // What failed at the token already (`a.` before it: "expected an
    // identifier") says all there is to say.
    m_statement_cut_reported = m_reported.get(report_key(token)) != nullptr;
}

bool Parser::next_list_item(TokenType end, size_t item_at) {
    if (quiet_at_end()) return false;
    // A "}" that does not close this list closes the enclosing block: the
    // list ends there rather than consuming it as a stray separator.
    if (end != TokenType::RBRACE && next_is(TokenType::RBRACE)) return false;
    // A list left open inside this item ended above the next one, its fault
    // said there: that line is this list's next item.
    if (get() == m_statement_cut && m_statement_cut_reported && next_line_is_item(get(), item_at)) {
        m_statement_cut = nullptr;
        return true;
    }
    if (ends_open_list(get())) return false;
    // Where a "," or the closer should follow an item, a token opening a
    // later line belongs to the next statement: the list was left open
    // above it (`this.slot(this` above `if full {`).
    if (const Token* t = get(); t->type != TokenType::COMMA && t->type != end && opens_line(t)) {
        // Unless that line is an item too, its "," at its end (`R` typed
        // above `Reading{...},` in an array written one item per line): the
        // "," above it is the one thing missing.
        if (next_line_is_item(t, item_at)) {
            expected_got(TokenType::COMMA, get());
            return true;
        }
        cut_statement_at(t);
        return false;
    }
    if (!at_comma(end)) return false;
    next();
    return true;
}

bool Parser::next_line_is_item(const Token* token, size_t item_at) {
    const array<Token*>& tokens = m_ctx->tokens;
    if (item_at >= tokens.size()) return false;
    const int64_t column = tokens[item_at]->pos.col;
    if (token->pos.col != column || header_column(item_at) != column || closes_outer_bracket(token)) return false;
    bool comma_last = false;
    read_line(this, token, [&comma_last](const Token* t, int depth) -> std::optional<bool> {
        comma_last = t->type == TokenType::COMMA && depth == 0;
        return std::nullopt;
    });
    return comma_last;
}

bool Parser::try_block_being_typed() {
    // `try` ending its line above the lines indented below it, its "}" back
    // at its column with a `catch` after it: a block whose "{" is still to
    // come, not a `try` of the expression on the next line.
    const std::optional<BracelessBody> body = braceless_body();
    if (!body || !body->closed) return false;
    const array<Token*>& tokens = m_ctx->tokens;
    const size_t after = body->after();
    return after < tokens.size() && tokens[after]->type == TokenType::KW_CATCH &&
           tokens[after]->pos.line == tokens[body->end]->pos.line;
}

// ---- Entry points --------------------------------------------------------------

Node* Parser::parse_expr() {
    Node* lhs = parse_expr_clause(true);
    Token* op = get();
    if (!is_assignment(op->type)) return lhs;
    next();
    Node* node = create_node(NodeType::BinOpExpr, op);
    ast::BinOpExpr* data = node->data.bin_op_expr;
    data->op1 = lhs;
    data->op_type = op->type;
    // In a header's condition (`if n =` on the way to `==`), the body's
    // lines below are no value either.
    const bool missing = value_missing_before_assignment() || (m_in_condition && value_missing_before_body());
    data->op2 = missing ? missing_value() : parse_child_expr_construct(false, node);
    return node;
}

bool Parser::value_missing_before_assignment() {
    // The next line assigns on its own (`x.y =` typed above `a.b = c;`):
    // no value reads on into another assignment.
    const Token* token = get();
    if (token->type == TokenType::END || !opens_line(token)) return false;
    // Nor into a header or a line with a ";" of its own at the statement's
    // column (`let n =` above `if n > 0 {` or `ran++;`): that is the next
    // statement. A value is written deeper.
    if (next_header_below()) return true;
    if (token->pos.col <= m_statement_column && asks_statement_line(token)) return true;
    // Nor into a switch arm (`Insert(at) => "insert " +` above the next
    // arm): no value has an arm's shape.
    if (opens_switch_arm(token)) return true;
    return read_line(this, token, [](const Token* t, int depth) -> std::optional<bool> {
        if (depth > 0) return std::nullopt;
        if (is_assignment(t->type)) return true;
        if (t->type == TokenType::SEMICOLON) return false;
        return std::nullopt;
    });
}

bool Parser::operand_missing_before_assignment() {
    // The "=" of `if let` binds: below an operator or a lambda's `=>`, such
    // a line is the value, unless it is a header at the statement's column
    // or left of it (`let rest = cents %` above `if rest < 10 {`): that is
    // the next statement, as for any other header.
    if (next_is(TokenType::KW_IF)) return next_header_below();
    return value_missing_before_assignment();
}

Node* Parser::missing_value() {
    // The statement that the current token begins stays whole, and what
    // fails at it has been said here.
    Token* token = get();
    error(token, msg::UNEXPECTED, token->message_text());
    cut_statement_said(token);
    return create_node(NodeType::Error, token);
}

Node* Parser::parse_expr_clause(bool lhs) { return parse_binary_expr(lhs, nullptr, 1); }

Node* Parser::parse_child_expr(bool lhs, Node* parent) { return parse_binary_expr(lhs, parent, 1); }

Node* Parser::parse_child_expr_construct(bool lhs, Node* parent) {
    if (!lhs && is_construct_expr_with_type()) {
        ChainScope chain(this);
        return parse_postfix_expr(parse_construct_expr(), false, parent);
    }
    return parse_child_expr(lhs, parent);
}

Node* Parser::parse_binary_expr(bool lhs, Node* parent, int prec) {
    DepthGuard guard(this, get());
    if (!guard) return skip_overflowed_nesting();
    // The operand and every operator applied to it form one chain: each
    // operator node sits above everything it takes.
    ChainScope chain(this);

    Node* left = (!lhs && is_construct_expr_with_type()) ? parse_postfix_expr(parse_construct_expr(), false, parent)
                                                         : parse_unary_expr(lhs, parent);
    for (Progress progress(this); progress.turn();) {
        Token* token = get();
        TokenType op = token->type;
        if (op == TokenType::END) {
            if (!quiet_at_end()) report_eof(token);
            return left;
        }
        if (op == TokenType::GT && lookahead(1)->type == TokenType::GT) {
            // The lexer keeps ">>" as two tokens so that nested type-argument
            // lists close; here they are a shift.
            op = TokenType::RSHIFT;
        } else if (op == TokenType::QUES) {
            TokenType after = lookahead(1)->type;
            if (after == TokenType::QUES) {
                // `??` takes the operand right before it, whatever the
                // minimum precedence.
                if (!add_chain_link(token)) {
                    skip_overflowed_nesting();
                    return left;
                }
                next();
                next();
                Node* right = parse_binary_expr(lhs, parent, 3);
                Node* node = create_node(NodeType::BinOpExpr, token);
                ast::BinOpExpr* data = node->data.bin_op_expr;
                data->op_type = TokenType::QUES;
                data->op1 = left;
                data->op2 = right;
                left = node;
                continue;
            }
            if (after != TokenType::DOT) {
                // The conditional operator forms only at the outermost level.
                if (prec > 1) return left;
                if (!add_chain_link(token)) {
                    skip_overflowed_nesting();
                    return left;
                }
                // Each value sits in a block of its own: one level more.
                DepthGuard values_level(this, token);
                if (!values_level) {
                    skip_overflowed_nesting();
                    return left;
                }
                next();
                Node* if_node = create_node(NodeType::IfExpr, token);
                m_ctx->resolver->push_scope(if_node);
                Node* then_value = parse_child_expr_construct(false, if_node);
                // Without its ":" before the next arm or statement (the
                // value above was left open), the other value is still to
                // come: nothing below is read as it.
                Node* else_value =
                    expect_unless_unwinding(TokenType::COLON)->type != TokenType::COLON && ends_open_list(get())
                        ? create_node(NodeType::Error, get())
                        : parse_child_expr_construct(false, if_node);
                auto wrap = [&](Node* value) {
                    Node* block = create_node(NodeType::Block, value->token);
                    ast::Block* data = block->data.block;
                    data->return_expr = value;
                    data->is_arrow = true;
                    data->scope = m_ctx->resolver->push_scope(block);
                    m_ctx->resolver->pop_scope();
                    return block;
                };
                ast::IfExpr* data = if_node->data.if_expr;
                data->condition = left;
                data->then_block = wrap(then_value);
                data->else_node = wrap(else_value);
                data->is_ternary = true;
                m_ctx->resolver->pop_scope();
                left = if_node;
                continue;
            }
        }

        int op_prec = get_op_precedence(op);
        if (op_prec < prec) return left;
        if (!add_chain_link(token)) {
            skip_overflowed_nesting();
            return left;
        }
        next();
        if (op == TokenType::RSHIFT) next();

        if (op == TokenType::KW_AS) {
            Node* node = create_node(NodeType::CastExpr, token);
            node->data.cast_expr->expr = left;
            node->data.cast_expr->dest_type = parse_type_expr(true);
            left = node;
            continue;
        }
        // A condition's operand still to be typed (`if n ==` above the
        // body's statements): the body's first line is not it. Nor is a
        // line below that assigns on its own (`limit +` above
        // `this.items = [];`).
        Node* right = condition_operand_missing()       ? create_node(NodeType::Error, get())
                      : operand_missing_before_assignment() ? missing_value()
                                                            : parse_binary_expr(lhs, parent, op_prec + 1);
        Node* node = create_node(NodeType::BinOpExpr, token);
        ast::BinOpExpr* data = node->data.bin_op_expr;
        data->op_type = op;
        data->op1 = left;
        data->op2 = right;
        left = node;
    }
    return left;
}

Node* Parser::parse_unary_expr(bool lhs, Node* parent) {
    Token* token = get();
    switch (token->type) {
        case TokenType::KW_NEW:
            return parse_construct_expr();
        case TokenType::KW_DELETE:
        case TokenType::KW_SIZEOF:
            return parse_prefix_expr();
        case TokenType::KW_TRY: {
            next();
            Node* node = create_node(NodeType::TryExpr, token);
            ast::TryExpr* data = node->data.try_expr;
            data->expr = next_is(TokenType::LBRACE) || try_block_being_typed()
                             ? parse_block(nullptr, nullptr)
                             : parse_binary_expr(lhs, parent, UNARY_OPERAND_PREC);
            if (!next_is(TokenType::KW_CATCH)) return node;
            next();
            if (next_is(TokenType::LBRACE)) {
                data->catch_block = parse_block(nullptr, nullptr);
                return node;
            }
            {
                DepthGuard catch_level(this, get());
                if (!catch_level) {
                    data->catch_expr = skip_overflowed_nesting();
                    return node;
                }
                ChainScope chain(this);
                data->catch_expr = parse_primary_expr(false, node);
            }
            if (next_is(TokenType::KW_AS)) {
                next();
                Token* name = expect_unless_unwinding(TokenType::IDEN);
                Node* var = create_node(NodeType::VarDecl, name);
                var->name = name->str;
                var->data.var_decl->identifier = name;
                data->catch_err_var = var;
                m_ctx->resolver->push_scope(node);
                if (name->type == TokenType::IDEN) m_ctx->resolver->declare_symbol(name->str, var);
                data->catch_block = parse_block(nullptr, nullptr);
                m_ctx->resolver->pop_scope();
            } else if (next_is(TokenType::LBRACE)) {
                data->catch_block = parse_block(nullptr, nullptr);
            }
            return node;
        }
        case TokenType::KW_MOVE: {
            next();
            Node* node = create_node(NodeType::UnaryOpExpr, token);
            node->data.unary_op_expr->op_type = TokenType::KW_MOVE;
            node->data.unary_op_expr->op1 = parse_binary_expr(lhs, parent, UNARY_OPERAND_PREC);
            return node;
        }
        case TokenType::KW_AWAIT: {
            next();
            Node* node = create_node(NodeType::AwaitExpr, token);
            node->data.await_expr->expr = parse_binary_expr(lhs, parent, UNARY_OPERAND_PREC);
            return node;
        }
        case TokenType::ADD:
        case TokenType::SUB:
        case TokenType::MUL:
        case TokenType::AND:
        case TokenType::NOT:
        case TokenType::LNOT:
        case TokenType::INC:
        case TokenType::DEC: {
            // Whether the operator begins an item of a list.
            const TokenType before = lookahead(-1)->type;
            const bool begins_item =
                before == TokenType::COMMA || before == TokenType::LPAREN || before == TokenType::LBRACK;
            next();
            Node* node = create_unary_expr_node(token);
            if (token->type == TokenType::AND) {
                if (next_is(TokenType::KW_MUT)) {
                    next();
                    node->data.unary_op_expr->op_type = TokenType::MUTREF;
                } else if (next_is(TokenType::KW_MOVE)) {
                    next();
                    node->data.unary_op_expr->op_type = TokenType::MOVEREF;
                }
            }
            // The operand still to be typed in a condition, above the body's
            // lines (`if keep(&` above `n++;`): the body is not it.
            if (condition_operand_missing()) return create_node(NodeType::Error, get());
            // So is one that begins a list's item, above a line that holds a
            // ";" of its own (`reserve(stock, &` above `totals.add(o);`):
            // no item reaches past that ";", and the list ends there.
            if (begins_item && opens_line(get()) && asks_statement_line(get())) {
                cut_statement_at(get());
                return create_node(NodeType::Error, get());
            }
            Node* operand = parse_binary_expr(lhs, parent, UNARY_OPERAND_PREC);
            if (operand->type == NodeType::Error) return operand;
            node->data.unary_op_expr->op1 = operand;
            return node;
        }
        default:
            return parse_primary_expr(lhs, parent);
    }
}

Node* Parser::parse_primary_expr(bool lhs, Node* parent) {
    return parse_postfix_expr(parse_operand(lhs, parent), lhs, parent);
}

Node* Parser::parse_prefix_expr() {
    Token* keyword = next();
    Node* node = create_node(NodeType::PrefixExpr, keyword);
    ast::PrefixExpr* data = node->data.prefix_expr;
    data->prefix = keyword;
    if (keyword->type == TokenType::KW_DELETE) {
        data->expr = parse_child_expr_construct(false, node);
    } else if (next_is(TokenType::MUL)) {
        // `sizeof` reads its operand with the type grammar.
        Token* star = next();
        Node* deref = create_node(NodeType::UnaryOpExpr, star);
        deref->data.unary_op_expr->op_type = TokenType::MUL;
        deref->data.unary_op_expr->op1 = parse_type_expr(true);
        data->expr = deref;
    } else {
        data->expr = parse_type_expr(true);
    }
    return node;
}

// ---- Operands --------------------------------------------------------------------

Node* Parser::parse_operand(bool lhs, Node* parent) {
    Token* token = get();
    switch (token->type) {
        case TokenType::IDEN:
            // A word where `switch` goes in a value (`return swich e {` above
            // its arms): said once, and the switch is read.
            if (word_before_header_value() == true) return parse_switch_expr(true, unexpected(token));
            return parse_identifier();
        case TokenType::KW_NEW:
        case TokenType::KW_DELETE:
        case TokenType::KW_THIS_TYPE:
            return parse_identifier();
        case TokenType::KW_THIS: {
            next();
            Node* node = create_node(NodeType::Identifier, token);
            node->name = "this";
            node->data.identifier->kind = ast::IdentifierKind::This;
            return node;
        }
        case TokenType::KW_IF:
            return parse_if_expr(true);
        case TokenType::KW_SWITCH:
            return parse_switch_expr(true);
        case TokenType::KW_UNDEFINED:
        case TokenType::KW_ZEROINIT:
        case TokenType::BOOL:
        case TokenType::INT:
        case TokenType::FLOAT:
        case TokenType::CHAR:
        case TokenType::STRING:
        case TokenType::C_STRING:
        case TokenType::NULLP:
            next();
            return create_node(NodeType::LiteralExpr, token);
        case TokenType::LPAREN: {
            if (is_arrow_lambda_ahead() || is_lambda_param_ahead()) return parse_fn_lambda();
            next();
            if (next_is(TokenType::RPAREN)) {
                next();
                return create_node(NodeType::UnitExpr, token);
            }
            // Left open above the next statement (`before: (` typed above
            // `queue.push(job);`): that statement stays whole.
            if (opens_line(get()) && ends_open_list(get())) {
                expected_got(TokenType::RPAREN, get());
                return create_node(NodeType::Error, token);
            }
            Node* first = parse_child_expr(lhs, parent);
            if (!next_is(TokenType::COMMA)) {
                Node* node = create_node(NodeType::ParenExpr, token);
                node->data.child_expr = first;
                expect_unless_unwinding(TokenType::RPAREN);
                return node;
            }
            Node* node = create_node(NodeType::TupleExpr, token);
            array<Node*>& items = node->data.tuple_expr->items;
            items.add(first);
            while (next_is(TokenType::COMMA)) {
                next();
                if (!next_is(TokenType::RPAREN)) items.add(parse_child_expr(lhs, parent));
            }
            expect_unless_unwinding(TokenType::RPAREN);
            return node;
        }
        case TokenType::KW_FUNC:
            // A named function first on its line is the next declaration
            // (`const limit =` typed above `func f() {`): the value is
            // still to come.
            if (opens_line(token) && lookahead(1)->type == TokenType::IDEN) return missing_value();
            return parse_fn_lambda();
        case TokenType::LBRACK: {
            TokenType closer = TokenType::RBRACK;
            Node* node;
            if (lookahead(1)->type == TokenType::INT && lookahead(2)->type == TokenType::RBRACK) {
                // A typed fixed array: `[N]T{...}`.
                Node* type = parse_type_expr(true);
                node = create_node(NodeType::ConstructExpr, token);
                node->data.construct_expr->type = type;
                expect_unless_unwinding(TokenType::LBRACE);
                closer = TokenType::RBRACE;
            } else {
                next();
                node = create_node(NodeType::ConstructExpr, token);
                node->data.construct_expr->is_array_literal = true;
            }
            ListLevel in_list(m_open_lists);
            for (Progress progress(this); progress.turn() && !next_is(closer);) {
                Token* item = get();
                if (item->type == TokenType::END) {
                    if (!quiet_at_end()) report_eof(item);
                    return node;
                }
                const size_t item_at = m_toki;
                node->data.construct_expr->items.add(parse_child_expr_construct(false, node));
                if (!next_list_item(closer, item_at)) break;
            }
            expect_unless_unwinding(closer);
            return node;
        }
        case TokenType::LBRACE:
            // Where "{" after an expression starts a block (a condition), a
            // "{" ending its line where the operand should be is that block:
            // the operand is still to be typed (`if t < {`), and the block
            // stays the statement's.
            if (lhs && lookahead(1)->type != TokenType::END && lookahead(1)->pos.line > token->pos.line) {
                error(token, msg::UNEXPECTED, token->message_text());
                return create_node(NodeType::Error, token);
            }
            return parse_construct_expr();
        case TokenType::RBRACE:
        case TokenType::SEMICOLON:
            // Most likely the end of the enclosing block, or of the statement
            // (`let n: int = ;`), while the expression is still being typed:
            // report it but leave it to the block or the statement. The
            // constructs around the operand fail at it too (`let v =` wants
            // its ";"): this message says all there is to say.
            error(token, msg::UNEXPECTED, token->message_text());
            cut_statement_at(token);
            return create_node(NodeType::Error, token);
        default: {
            if (quiet_at_end()) return create_node(NodeType::Error, token);
            if (begins_next_statement(token)) {
                // The value is still to be typed: the statement below it
                // stays whole, and what fails at it has been said here.
                error(token, msg::UNEXPECTED, token->message_text());
                m_statement_cut_reported = true;
                return create_node(NodeType::Error, token);
            }
            if (token->pos.col == 1 && is_top_level_keyword(token->type)) {
                // The next top-level declaration: the expression was left
                // unfinished at the end of the previous one.
                error(token, msg::UNEXPECTED, token->message_text());
                return create_node(NodeType::Error, token);
            }
            Token* bad = unexpected(token);
            // The Error node takes the token after the offending one, unless
            // that token belongs to the code around the expression.
            if (belongs_to_enclosing_code(get()->type)) return create_node(NodeType::Error, bad);
            // A keyword as the last word of its line (`in` on the way to
            // `index`) is the value still being typed: the next statement
            // stays whole, and what fails at it has been said here.
            if (begins_next_statement(get()) || (get() != m_line_checked && opens_statement_line(get()))) {
                cut_statement_said(get());
                return create_node(NodeType::Error, bad);
            }
            return create_error_node();
        }
    }
}

Node* Parser::parse_identifier() {
    Token* token = expect_identifier();
    Node* decl = m_ctx->resolver->find_symbol(token->str);
    Node* node = create_identifier_node(token, decl);
    ast::Identifier* data = node->data.identifier;
    if (!decl) {
        if (token->type == TokenType::KW_THIS_TYPE) {
            data->kind = ast::IdentifierKind::ThisType;
            return node;
        }
        if (m_ctx->format_mode) {
            if (token->type == TokenType::KW_THIS) data->kind = ast::IdentifierKind::This;
            return node;
        }
        if (token->str == "char") error(token, msg::USE_BYTE_NOT_CHAR);
    }
    if (token->type == TokenType::KW_THIS) {
        data->kind = ast::IdentifierKind::This;
    } else if (token->type == TokenType::KW_THIS_TYPE) {
        data->kind = ast::IdentifierKind::ThisType;
    }
    return node;
}

// ---- Postfix chains ----------------------------------------------------------------

Node* Parser::parse_postfix_expr(Node* node, bool lhs, Node* parent) {
    const bool later = m_ctx->revision == Revision::Later;
    // Each suffix wraps the chain built so far. Past the depth limit the
    // chain stops where it is and the rest of the expression is skipped.
    auto link = [&](Token* at) {
        if (add_chain_link(at)) return true;
        skip_overflowed_nesting();
        return false;
    };
    for (Progress progress(this); progress.turn();) {
        Token* token = get();
        switch (token->type) {
            case TokenType::LNOT:
            case TokenType::INC:
            case TokenType::DEC: {
                if (!link(token)) return node;
                next();
                Node* suffix = create_node(NodeType::UnaryOpExpr, token);
                ast::UnaryOpExpr* data = suffix->data.unary_op_expr;
                data->op_type = token->type;
                data->op1 = node;
                data->is_suffix = true;
                node = suffix;
                break;
            }
            case TokenType::LT: {
                if (is_function_call_with_type_params()) {
                    if (!link(token)) return node;
                    node = parse_fn_call_with_type_params(node, lhs, parent);
                    break;
                }
                if (!is_type_access_with_type_params()) return node;  // a comparison
                if (!link(token)) return node;
                Node* subtype = create_node(NodeType::SubtypeExpr, node->token);
                ast::SubtypeExpr* data = subtype->data.subtype_expr;
                data->type = node;
                expect_unless_unwinding(TokenType::LT);
                if (!parse_list_items(TokenType::GT, data->args, true, [&] { return parse_type_expr(true); })) {
                    return subtype;
                }
                expect_unless_unwinding(TokenType::GT);
                node = subtype;
                break;
            }
            case TokenType::LPAREN:
                if (!link(token)) return node;
                if (later && is_tuple_enum_construct_callee(node)) {
                    node = parse_tuple_enum_construct_expr(node, false, parent);
                } else {
                    node = parse_fn_call_expr(node, lhs, parent);
                }
                break;
            case TokenType::LBRACK:
                if (!link(token)) return node;
                node = parse_index_expr(node);
                break;
            case TokenType::DOT:
                if (!later && lookahead(1)->type == TokenType::LPAREN) {
                    if (!link(token)) return node;
                    node = parse_type_info_expr(node);
                } else {
                    node = parse_dot_expr(node, false);
                }
                break;
            case TokenType::QUES_DOT:
                node = parse_dot_expr(node, true);
                break;
            default:
                return node;
        }
    }
    return node;
}

Node* Parser::parse_dot_expr(Node* expr, bool is_optional_chain) {
    for (Progress progress(this); progress.turn();) {
        // Each member access wraps the chain built so far.
        if (!add_chain_link(get())) {
            skip_overflowed_nesting();
            return expr;
        }
        Token* dot = expect(is_optional_chain ? TokenType::QUES_DOT : TokenType::DOT);
        Node* node = create_node(NodeType::DotExpr, dot);
        ast::DotExpr* data = node->data.dot_expr;
        data->expr = expr;
        data->is_optional_chain = is_optional_chain;
        Token* member;
        if (next_is(TokenType::INT)) {
            // Tuple members: `t.0`, `t.1`; the text is the decimal value,
            // unsigned as the literal is (a value above the signed range must
            // not come back as a negative member the source never held).
            member = next();
            member->str = std::to_string(static_cast<uint64_t>(member->val.i));
            member->int_base = 10;
        } else if (opens_line(get()) &&
                   (opens_switch_arm(get()) || condition_operand_missing() ||
                    ((m_open_lists > 0 || get()->pos.col <= m_statement_column) && asks_statement_line(get())))) {
            // The member still to be typed above the next arm (`=> State.`
            // above `Hangup(reason) => ...`), above the body of the header
            // whose condition it ends (`if a || item.` above `best = x;`) or
            // in a list above a line that holds a `;` of its own
            // (`find(slot.` above `this.slots = [];`, which no list reaches
            // into), or above such a line at the statement's column (`a =
            // other.` above `b = 1;`, no continuation): that arm, body or
            // statement stays whole. The access stands at its ".", nameless.
            expected_got(TokenType::IDEN, get());
            data->field = dot;
            return node;
        } else if (const Token* word = get(); is_keyword(word->type) && !reads_as_identifier(word->type) &&
                                              lookahead(1)->pos.line > word->pos.line) {
            // A keyword as the last word of its line (`b.move` on the way to
            // `b.move_to(at);`, `t.in` to `t.index(i)`) is the member still
            // being typed: it goes with its message, the access stands at
            // its ".", nameless, and the next line stays whole.
            expected_got(TokenType::IDEN, next());
            data->field = dot;
            cut_statement_said(get());
            return node;
        } else {
            member = expect_identifier();
        }
        member->semantic_node = node;
        data->field = member;
        expr = node;
        // Cut off by the end of input: no member, and nothing follows.
        if (member->type == TokenType::END) return node;
        if (next_is(TokenType::DOT)) {
            is_optional_chain = false;
        } else if (next_is(TokenType::QUES_DOT)) {
            is_optional_chain = true;
        } else {
            return node;
        }
    }
    return expr;
}

Node* Parser::parse_index_expr(Node* expr) {
    Token* lb = expect_unless_unwinding(TokenType::LBRACK);
    Node* slice;
    if (next_is(TokenType::DOT_DOT)) {
        next();
        slice = create_node(NodeType::SliceExpr, lb);
        slice->data.slice_expr->expr = expr;
    } else {
        // The subscript still to be typed above the next statement or the
        // body's lines (`for p in this.entries[` above `if p.doc == d {`):
        // the missing "]" is the one message, and they stay whole.
        const bool missing = opens_line(get()) && (ends_open_list(get()) || condition_operand_missing() ||
                                                   value_missing_before_assignment());
        Node* first = missing ? create_node(NodeType::Error, get()) : parse_child_expr_construct(false, nullptr);
        if (!next_is(TokenType::DOT_DOT)) {
            Node* node = create_node(NodeType::IndexExpr, lb);
            node->data.index_expr->expr = expr;
            node->data.index_expr->subscript = first;
            node->data.index_expr->left_open = expect_unless_unwinding(TokenType::RBRACK)->type != TokenType::RBRACK;
            return node;
        }
        next();
        slice = create_node(NodeType::SliceExpr, lb);
        slice->data.slice_expr->expr = expr;
        slice->data.slice_expr->start = first;
    }
    if (!next_is(TokenType::RBRACK)) slice->data.slice_expr->end = parse_child_expr_construct(false, slice);
    expect_unless_unwinding(TokenType::RBRACK);
    return slice;
}

Node* Parser::parse_fn_call_expr(Node* fn_expr, bool /*lhs*/, Node* parent) {
    Node* node = create_node(NodeType::FnCallExpr, fn_expr->token);
    ast::FnCallExpr* data = node->data.fn_call_expr;
    data->fn_ref_expr = fn_expr;
    expect_unless_unwinding(TokenType::LPAREN);
    if (!parse_list_items(TokenType::RPAREN, data->args, true,
                          [&] { return parse_child_expr_construct(false, parent); })) {
        data->args_left_open = true;
        return node;
    }
    node->end_token = expect_unless_unwinding(TokenType::RPAREN);
    data->args_left_open = node->end_token->type != TokenType::RPAREN;
    return node;
}

Node* Parser::parse_fn_call_with_type_params(Node* fn_expr, bool lhs, Node* parent) {
    Node* node = create_node(NodeType::FnCallExpr, fn_expr->token);
    ast::FnCallExpr* data = node->data.fn_call_expr;
    data->fn_ref_expr = fn_expr;
    expect_unless_unwinding(TokenType::LT);
    if (!parse_list_items(TokenType::GT, data->type_args, false, [&] { return parse_type_expr(true); })) return node;
    expect_unless_unwinding(TokenType::GT);
    expect_unless_unwinding(TokenType::LPAREN);
    // The arguments keep the caller's brace sensitivity.
    if (!parse_list_items(TokenType::RPAREN, data->args, false, [&] { return parse_child_expr(lhs, parent); })) {
        data->args_left_open = true;
        return node;
    }
    node->end_token = expect_unless_unwinding(TokenType::RPAREN);
    data->args_left_open = node->end_token->type != TokenType::RPAREN;
    return node;
}

Node* Parser::parse_type_info_expr(Node* expr) {
    Token* dot = expect_unless_unwinding(TokenType::DOT);
    expect_unless_unwinding(TokenType::LPAREN);
    Token* word = get();
    if (word->type == TokenType::IDEN && word->str == "type") {
        next();
    } else {
        error(word, msg::EXPECTED_TYPE_AFTER_DOT_PAREN);
    }
    expect_unless_unwinding(TokenType::RPAREN);
    Node* node = create_node(NodeType::TypeInfoExpr, dot);
    node->data.type_info_expr->expr = expr;
    return node;
}

// ---- Construction --------------------------------------------------------------

Node* Parser::parse_construct_expr() {
    Token* start = get();
    DepthGuard guard(this, start);
    if (!guard) return skip_overflowed_nesting();

    Node* node = create_node(NodeType::ConstructExpr, start);
    ast::ConstructExpr* data = node->data.construct_expr;
    if (next_is(TokenType::KW_NEW)) {
        next();
        data->is_new = true;
    }
    if (!next_is(TokenType::LBRACE)) data->type = parse_type_expr(true);
    // Without its "{" (`throw new Fetch` being typed) no item is written
    // yet: reading items up to some "}" would take the enclosing block's.
    if (expect_unless_unwinding(TokenType::LBRACE)->type != TokenType::LBRACE) {
        data->values_left_open = true;
        return node;
    }

    ListLevel in_list(m_open_lists);
    for (Progress progress(this); progress.turn() && !next_is(TokenType::RBRACE);) {
        Token* token = get();
        const size_t item_at = m_toki;
        TokenType t = token->type;
        TokenType after = lookahead(1)->type;
        if (t == TokenType::END) {
            if (!quiet_at_end()) report_eof(token);
            data->values_left_open = true;
            return node;
        }
        if (ends_open_list(token)) break;
        if (t == TokenType::ELLIPSIS) {
            next();
            if (data->spread_expr) error(token, msg::ONE_SPREAD_ONLY);
            data->spread_expr = parse_child_expr_construct(false, node);
        } else if ((t == TokenType::INT || t == TokenType::FLOAT || t == TokenType::CHAR || t == TokenType::STRING) &&
                   after == TokenType::COLON) {
            // A keyed entry: `"key": value`.
            next();
            next();
            Node* value = parse_child_expr_construct(false, node);
            Node* init = create_node(NodeType::FieldInitExpr, token);
            ast::FieldInitExpr* fi = init->data.field_init_expr;
            fi->token = token;
            fi->field = token;
            fi->key_expr = create_node(NodeType::LiteralExpr, token);
            fi->value = value;
            data->field_inits.add(init);
        } else if (t == TokenType::COLON) {
            next();
            if (after == TokenType::IDEN) {
                // Shorthand `{:name}`: the field takes the variable of that name.
                Token* name = get();
                Node* value = parse_identifier();
                Node* init = create_node(NodeType::FieldInitExpr, name);
                ast::FieldInitExpr* fi = init->data.field_init_expr;
                fi->token = name;
                fi->field = name;
                fi->value = value;
                data->field_inits.add(init);
            }
            // A bare ":" is the empty keyed form `{:}`.
        } else if (t == TokenType::IDEN && after == TokenType::COLON) {
            next();
            next();
            // The value still to be typed above the next arm or statement
            // (`{attempt: ` above `else => state`): the construct ends with
            // the field, whose value is unknown.
            const bool value_missing = ends_open_list(get()) || closes_enclosing_block(get());
            Node* value = value_missing ? create_node(NodeType::Error, get()) : parse_child_expr_construct(false, node);
            Node* init = create_node(NodeType::FieldInitExpr, token);
            ast::FieldInitExpr* fi = init->data.field_init_expr;
            fi->token = token;
            fi->field = token;
            fi->value = value;
            data->field_inits.add(init);
            if (value_missing) break;
        } else {
            // A positional value; none may follow a field initializer.
            if (!data->field_inits.empty()) {
                // A field's name being typed (`{at: 1, dea` above the next
                // switch arm or statement): the construct ends with it, and
                // its "}" still to come is the one message.
                next();
                const bool open = ends_open_list(get()) || closes_enclosing_block(get());
                if (!open || t != TokenType::IDEN) error(token, msg::UNEXPECTED, token->message_text());
                if (open) break;
            }
            if (next_is(TokenType::LBRACK)) {
                unexpected(get());
                break;
            }
            Node* value = parse_child_expr_construct(false, node);
            if (value->type != NodeType::Error) {
                data->items.add(value);
            } else if (!next_is(TokenType::RBRACE) && !next_is(TokenType::END)) {
                next();
            }
        }
        if (!next_list_item(TokenType::RBRACE, item_at)) break;
    }
    if (closes_enclosing_block(get())) {
        // Left open above the block's "}" (`take(P{x: 1, y` typed above
        // it): that "}" stays the block's; one message, at it. The
        // statement ends at the block's end, not cut short: the construct
        // may be the block's value.
        expected_got(TokenType::RBRACE, get());
        if (m_statement_cut == get()) m_statement_cut = nullptr;
        data->values_left_open = true;
        return node;
    }
    node->end_token = expect_unless_unwinding(TokenType::RBRACE);
    data->values_left_open = node->end_token->type != TokenType::RBRACE;
    return node;
}

bool Parser::is_tuple_enum_construct_callee(Node* callee) {
    if (!callee) return false;
    // The provisional binding of a name is its declaration here: the parser
    // has nothing resolved to follow further. An imported name means what
    // it names in its module, which only the resolver knows: it counts as
    // undeclared (a function called that way is resolved as a call there).
    auto declaration = [](Node* identifier) -> Node* {
        Node* decl = identifier->data.identifier->decl;
        return decl && decl->type != NodeType::ImportSymbol ? decl : nullptr;
    };
    if (callee->type == NodeType::Identifier) {
        if (Node* decl = declaration(callee)) return decl->type == NodeType::EnumVariant;
        return starts_with_capital(callee->name);
    }
    if (callee->type != NodeType::DotExpr) return false;
    Node* left = callee->data.dot_expr->expr;
    while (left && left->type == NodeType::SubtypeExpr) left = left->data.subtype_expr->type;
    if (left && left->type == NodeType::Identifier) {
        if (Node* decl = declaration(left)) return decl->type == NodeType::EnumDecl;
    }
    Token* field = callee->data.dot_expr->field;
    return field && starts_with_capital(field->str);
}

Node* Parser::parse_tuple_enum_construct_expr(Node* callee, bool /*lhs*/, Node* parent) {
    Node* node = create_node(NodeType::ConstructExpr, callee->token);
    ast::ConstructExpr* data = node->data.construct_expr;
    data->type = callee;
    data->is_tuple_enum_construct = true;
    expect_unless_unwinding(TokenType::LPAREN);
    ListLevel in_list(m_open_lists);
    for (Progress progress(this); progress.turn() && !next_is(TokenType::RPAREN);) {
        Token* token = get();
        if (token->type == TokenType::END) {
            if (!quiet_at_end()) report_eof(token);
            data->values_left_open = true;
            return node;
        }
        if (ends_open_list(token)) break;
        Node* value = nullptr;
        if (is_construct_expr_with_type()) {
            ChainScope chain(this);
            value = parse_postfix_expr(parse_construct_expr(), false, parent);
        } else {
            value = parse_binary_expr(false, parent, 1);
        }
        data->items.add(value);
        Token* after = get();
        if (after->type == TokenType::COMMA) {
            next();
        } else if (after->type == TokenType::RPAREN || quiet_at_end()) {
            break;
        } else {
            // A closing brace or a declaration belongs to the enclosing code
            // (and was reported already when the value could not start there).
            if (belongs_to_enclosing_code(after->type)) {
                if (value->type != NodeType::Error || value->token != after) {
                    error(after, msg::UNEXPECTED, after->message_text());
                }
                break;
            }
            // A later line: the list was left open above it, as a call's.
            if (opens_line(after)) {
                cut_statement_at(after);
                break;
            }
            // Only the stray token goes: the one after it may start the
            // next value.
            unexpected(after);
        }
    }
    node->end_token = expect_unless_unwinding(TokenType::RPAREN);
    data->values_left_open = node->end_token->type != TokenType::RPAREN;
    return node;
}

// ---- Lookaheads ----------------------------------------------------------------------

bool Parser::is_construct_expr_with_type() {
    // Asked before nearly every operand: a plain name not followed by "{",
    // "<" or ".", and a token that cannot start a type, are answered from
    // the next two tokens (the lookahead would say no to both).
    const TokenType first = get()->type;
    if (first == TokenType::IDEN) {
        const TokenType second = lookahead(1)->type;
        if (second != TokenType::LBRACE && second != TokenType::LT && second != TokenType::DOT) return false;
    } else if (first != TokenType::LBRACK && first != TokenType::MUL && first != TokenType::AND &&
               first != TokenType::KW_FUNC) {
        return false;
    }
    int pos = 0;
    return try_parse_type_expr_lookahead(pos, true) && lookahead(pos)->type == TokenType::LBRACE;
}

// Type arguments from the "<" at the current token; `pos` ends after ">".
bool Parser::type_args_lookahead(int& pos) {
    pos = 1;
    for (;;) {
        TokenType t = lookahead(pos)->type;
        if (t == TokenType::END) return false;
        if (t == TokenType::GT) {
            ++pos;
            return true;
        }
        if (!try_parse_type_expr_lookahead(pos, false)) return false;
        t = lookahead(pos)->type;
        if (t == TokenType::COMMA) {
            ++pos;
            continue;
        }
        if (t != TokenType::GT) return false;
        ++pos;
        return true;
    }
}

bool Parser::is_function_call_with_type_params() {
    int pos = 0;
    return type_args_lookahead(pos) && lookahead(pos)->type == TokenType::LPAREN;
}

bool Parser::is_type_access_with_type_params() {
    int pos = 0;
    return type_args_lookahead(pos) && lookahead(pos)->type == TokenType::DOT;
}

// `(item: T` or `(...rest`: a parameter, which only a lambda's parenthesis
// holds, even before its `)` and `=>` are typed.
bool Parser::is_lambda_param_ahead() {
    const TokenType first = lookahead(1)->type;
    if (first == TokenType::ELLIPSIS) return lookahead(2)->type == TokenType::IDEN;
    return first == TokenType::IDEN && lookahead(2)->type == TokenType::COLON;
}

bool Parser::is_arrow_lambda_ahead() {
    int pos = 1;
    if (lookahead(pos)->type == TokenType::RPAREN) {
        ++pos;
    } else {
        for (;;) {
            if (lookahead(pos)->type == TokenType::ELLIPSIS) ++pos;
            if (lookahead(pos)->type != TokenType::IDEN) return false;
            ++pos;
            if (lookahead(pos)->type == TokenType::COLON) {
                ++pos;
                if (!try_parse_type_expr_lookahead(pos, false)) return false;
            }
            TokenType t = lookahead(pos)->type;
            if (t == TokenType::COMMA) {
                ++pos;
                if (lookahead(pos)->type == TokenType::RPAREN) {
                    ++pos;
                    break;
                }
                continue;
            }
            if (t != TokenType::RPAREN) return false;
            ++pos;
            break;
        }
    }
    if (lookahead(pos)->type == TokenType::ARROW) return true;
    if (!try_parse_type_expr_lookahead(pos, false)) return false;
    return lookahead(pos)->type == TokenType::ARROW;
}

}  // namespace zk
