// Blocks, statements, variable declarations, loops and destructuring.
#include <utility>

#include "errors/messages.h"
#include "parser/parser.h"
#include "parser/read_line.h"
#include "sema/scope_resolver.h"
#include "sema/scope.h"

namespace zk {

using ast::Node;
using ast::NodeType;
using ast::VarKind;
namespace msg = errors;

namespace {

// The function whose body encloses the current scope, or null at module level.
Node* enclosing_fn(Scope* scope) { return scope ? scope->find_parent(NodeType::FnDef) : nullptr; }

// Declares the variables bound by a destructuring pattern (nested patterns
// included). The VarDecl nodes are held by the scope only.
void register_destructure_bindings(Parser* parser, Node* pattern) {
    if (!pattern || pattern->type != NodeType::DestructureDecl) return;
    ast::DestructureDecl* decl = pattern->data.destructure_decl;
    for (Node* field_node : decl->fields) {
        ast::DestructureField* field = field_node->data.destructure_field;
        if (field->nested) {
            register_destructure_bindings(parser, field->nested);
        } else if (field->binding_name) {
            Token* binding = field->binding_name;
            Node* var = parser->create_node(NodeType::VarDecl, binding);
            var->name = binding->get_name();
            var->data.var_decl->identifier = binding;
            var->data.var_decl->kind = decl->kind;
            parser->add_to_scope(var);
        }
    }
}

// A parser field set for the extent of a block: the enclosing value comes
// back when the block ends.
template <typename T>
struct BlockValue {
    T& field;
    T outer;
    ~BlockValue() { field = outer; }
};

}  // namespace

void Parser::register_bindings(Node* pattern) { register_destructure_bindings(this, pattern); }

// ---- Blocks ----------------------------------------------------------------

// Whether the block goes on after `value`, a value with no ";" after it: a
// statement on a later line follows it (the next top-level declaration
// does not count). `{ a b }` on one line ends the block at `b`.
bool Parser::continues_after_value(const Node* value) {
    const Token* next = get();
    if (next->type == TokenType::RBRACE || next->type == TokenType::END || !value->end_token) return false;
    if (next->pos.line <= value->end_token->pos.line) {
        // A name alone with a name or a value after it on its line
        // (`retur this.label;`, a keyword misspelt): the rest of the line,
        // up to its ";", is a statement of its own, not the end of the body.
        // (A header misspelt, `fo x in items {`, still ends it.)
        if (value->type != NodeType::Identifier || value->start_token != value->end_token ||
            !line_ends_with(m_toki, TokenType::SEMICOLON)) {
            return false;
        }
        return begins_value_after_word(next->type);
    }
    return !opens_top_level_declaration(next);
}

bool Parser::begins_value_after_word(TokenType t) {
    switch (t) {
        case TokenType::IDEN:
        case TokenType::KW_THIS:
        case TokenType::KW_NEW:
        case TokenType::INT:
        case TokenType::FLOAT:
        case TokenType::STRING:
        case TokenType::CHAR:
        case TokenType::BOOL:
        case TokenType::NULLP: return true;
        default: return false;
    }
}

bool Parser::in_ends_line() {
    const Token* after = lookahead(1);
    return next_is(TokenType::KW_IN) && (after->type == TokenType::END || after->pos.line > get()->pos.line);
}

bool Parser::in_being_typed(int ahead) {
    const Token* word = lookahead(ahead);
    const Token* after = lookahead(ahead + 1);
    return word->type == TokenType::IDEN && (after->type == TokenType::END || after->pos.line > word->pos.line);
}

Node* Parser::parse_block(Scope* scope, Token* arrow, std::optional<BracelessBody> braceless) {
    DepthGuard guard(this, arrow ? arrow : get());
    // A block inside a condition (a lambda's body) holds statements again.
    BlockValue<bool> condition_off{m_in_condition, std::exchange(m_in_condition, false)};
    // And its statements stand in none of the lists around it.
    BlockValue<int> lists_off{m_open_lists, std::exchange(m_open_lists, 0)};
    // The column of the statement being read, for the lists left open in it;
    // the enclosing statement's again once this block ends.
    BlockValue<int64_t> statement_column{m_statement_column, m_statement_column};
    if (!guard) {
        // Too deep: skip the block's tokens without building anything.
        Node* block = create_node(NodeType::Block, arrow ? arrow : get());
        block->start_token = block->token;
        block->data.block->is_arrow = arrow != nullptr;
        block->data.block->has_braces = next_is(TokenType::LBRACE);
        skip_nested_group();
        block->end_token = lookahead(-1);
        return block;
    }

    // An arm's "=>" ending its line above statement lines that the "}" at
    // the arm's column closes: the block's "{" is still to be typed, and the
    // lines are its statements, not a value.
    std::optional<BracelessBody> arm_body;
    if (arrow && !next_is(TokenType::LBRACE) && line_begins_statement()) {
        arm_body = braceless_body();
        if (arm_body && !arm_body->closed) arm_body.reset();
    }
    if (arrow && !next_is(TokenType::LBRACE) && !arm_body) {
        Node* block = create_node(NodeType::Block, arrow);
        ast::Block* data = block->data.block;
        block->start_token = arrow;
        data->has_braces = false;
        data->is_arrow = true;
        bool pushed = scope == nullptr;
        data->scope = pushed ? m_ctx->resolver->push_scope(block) : scope;
        Node* value = parse_child_expr_construct(false, block);
        data->return_expr = value;
        if (value) {
            value->parent = block;
            value->start_token = arrow;
            value->end_token = lookahead(-1);
        }
        if (pushed) m_ctx->resolver->pop_scope();
        return block;
    }

    Node* block = nullptr;
    // Where the statements of a body without its "{" end, and whether its
    // "}" stands there.
    size_t limit = SIZE_MAX;
    bool closed_at_limit = false;
    if (arrow) {
        if (arm_body) {
            expected_got(TokenType::LBRACE, get());
            limit = arm_body->end;
            closed_at_limit = true;
        } else {
            next();  // the "{"
        }
        block = create_node(NodeType::Block, arrow);
        block->data.block->is_arrow = true;
    } else {
        if (!braceless && !next_is(TokenType::LBRACE)) braceless = braceless_body();
        Token* open = expect(TokenType::LBRACE);
        block = create_node(NodeType::Block, open);
        if (open->type != TokenType::LBRACE && !braceless) {
            // No block here: reading statements up to some later "}" would
            // take the enclosing block's end or the following declarations.
            // The missing "{" is reported; the block stays empty.
            block->start_token = open;
            block->data.block->has_braces = false;
            block->data.block->scope = scope ? scope : get_scope();
            return block;
        }
        // A header being typed: its body is the lines indented below it,
        // closed by the "}" at its column when that is still there.
        if (braceless) {
            limit = braceless->end;
            closed_at_limit = braceless->closed;
        }
    }
    ast::Block* data = block->data.block;
    block->start_token = block->token;
    data->has_braces = limit == SIZE_MAX;
    bool pushed = scope == nullptr;
    data->scope = pushed ? m_ctx->resolver->push_scope(block) : scope;
    // The token the block opens at: the column of its line is where the
    // block's own "}" stands.
    const size_t block_open = m_toki > 0 ? m_toki - 1 : SIZE_MAX;
    // Found only when an arm line asks for it.
    const auto block_column = [&] { return block_open != SIZE_MAX ? header_column(block_open) : 0; };
    // In a body whose braces do not pair, a "}" first on its line left of
    // the block's own line closes an enclosing block: this block's "}" is
    // still to come (`if found {` typed above the last lines of a method),
    // and that "}" stays the method's.
    const auto closes_outer_block = [&](const Token* t) {
        return t->type == TokenType::RBRACE && !m_body_balanced && opens_line(t) && t->pos.col < block_column();
    };
    // And a "}" alone on its line deeper than the block's own line, above
    // the "}" at that line's column, is left from a header that went (`if
    // n > 0 {` deleted above its lines): said once and skipped, so the block
    // goes on to its own "}". That one is looked for once per block.
    size_t own_close = 0;
    const auto stray_closer = [&](const Token* t) {
        if (m_body_balanced || limit != SIZE_MAX || block_open == SIZE_MAX || !opens_line(t) ||
            t->pos.col <= block_column() || lookahead(1)->pos.line == t->pos.line) {
            return false;
        }
        if (own_close == 0) own_close = outdented_close(block_open);
        if (m_toki >= own_close || own_close >= m_ctx->tokens.size()) return false;
        // One at the column of a header line above it in the block closes
        // that header's block, whose "{" went (`catch E as e {` cut above,
        // `for` being typed).
        const array<Token*>& tokens = m_ctx->tokens;
        constexpr size_t kLookBack = 4096;  // tokens, so a body of many such lines stays linear
        const size_t stop = m_toki - block_open > kLookBack ? m_toki - kLookBack : block_open;
        for (size_t k = m_toki - 1; k > stop; --k) {
            const Token* u = tokens[k];
            if (u->pos.col == t->pos.col && tokens[k - 1]->pos.line < u->pos.line &&
                (opens_header_of_its_own(u->type) || line_ends_with_brace(k))) {
                return false;
            }
        }
        return true;
    };
    const auto opens_arm_line = [this](const Token* t) { return opens_line(t) && opens_switch_arm(t); };

    for (Progress progress(this); progress.turn() && m_toki < limit;) {
        Token* token = get();
        if (token->type == TokenType::END) {
            report_eof(token);
            break;
        }
        if (past_body_end()) {
            // Something left open inside took the body's "}": its "}" is
            // missing, and what follows belongs to what encloses the body.
            expected_got(TokenType::RBRACE, token);
            break;
        }
        if (token->type == TokenType::RBRACE) {
            if (closes_outer_block(token)) {
                expected_got(TokenType::RBRACE, token);
                m_block_left_open = true;
                break;
            }
            if (stray_closer(token)) {
                unexpected(token);
                continue;
            }
            next();
            block->end_token = token;
            break;
        }
        // The arms of a switch whose header is gone (deleted, or being
        // typed again above them: `return sw`) are no statements; an arm
        // back at the block's own column is the next arm of the switch
        // whose arm this block is, its "}" still to come.
        if (opens_arm_line(token)) {
            const int64_t column = block_column();
            if (token->pos.col <= column) {
                expected_got(TokenType::RBRACE, token);
                break;
            }
            error(token, msg::UNEXPECTED, token->message_text());
            skip_orphaned_arms(token, column, limit);
            continue;
        }
        // A field at the block's own column or left of it (`func size() {`
        // typed above the struct's next field; no statement begins with a
        // name and ":"): the block's "}" is still to come, and the field
        // stays the struct's.
        if (token->type == TokenType::IDEN && lookahead(1)->type == TokenType::COLON && opens_line(token) &&
            token->pos.col <= block_column()) {
            expected_got(TokenType::RBRACE, token);
            cut_statement_said(token);
            break;
        }
        bool as_expr = false;
        // A statement sharing its line with what came before keeps the
        // column of the line's first statement.
        if (opens_line(token)) m_statement_column = token->pos.col;
        Node* stmt = parse_stmt(&as_expr);
        if (!stmt) {
            recover_to_statement_boundary();
            continue;
        }
        stmt->parent = block;
        stmt->start_token = token;
        stmt->end_token = lookahead(-1);
        if (as_expr) {
            // The arm's value, its "}" gone before the next arm: still the
            // value (one message for the "}").
            Token* after = get();
            if (opens_arm_line(after) && after->pos.col <= block_column()) {
                data->return_expr = stmt;
                expected_got(TokenType::RBRACE, after);
                break;
            }
            if (continues_after_value(stmt)) {
                // A value typed on a line of its own in the middle of a body
                // (`this.items` above `let y = 2;`): the missing "}" is
                // reported as after any trailing value, but the statements
                // below stay in the body instead of spilling into what
                // encloses it. Lines indented below it are the body of the
                // header it is becoming (`fo` above a loop's body).
                // (Not when its "}" goes on, `} else {`: that header's
                // lines stay statements.)
                expect(TokenType::RBRACE);
                if (stmt->type == NodeType::Identifier && stmt->start_token == stmt->end_token) {
                    stmt->data.identifier->statement_being_typed = true;
                }
                if (m_toki < limit) {
                    const std::optional<BracelessBody> body = braceless_body();
                    const array<Token*>& tokens = m_ctx->tokens;
                    if (body && (!body->closed || body->after() >= tokens.size() ||
                                 tokens[body->after()]->pos.line > tokens[body->end]->pos.line)) {
                        jump_to(std::min(limit, body->after()));
                    }
                }
            } else {
                data->return_expr = stmt;
                if (closes_outer_block(get())) {
                    expected_got(TokenType::RBRACE, get());
                    m_block_left_open = true;
                } else {
                    block->end_token = expect(TokenType::RBRACE);
                }
                break;
            }
        }
        stmt->index = static_cast<int32_t>(data->statements.size());
        data->statements.add(stmt);
    }

    if (closed_at_limit && m_toki == limit) block->end_token = next();
    if (pushed) m_ctx->resolver->pop_scope();
    return block;
}

// ---- Statements ------------------------------------------------------------

namespace {

bool block_has_value(Node* node) {
    return node && node->type == NodeType::Block && node->data.block->return_expr != nullptr;
}

}  // namespace

Node* Parser::parse_stmt(bool* as_expr) {
    array<Node*> attributes;
    while (next_is(TokenType::AT)) attributes.add(parse_attribute());

    Token* token = get();
    Node* stmt = nullptr;
    bool keep_attributes = true;
    // A header whose keyword is misspelt (`whil ready {`) is said once and
    // read as the header it stands for, so its body and what follows it
    // stay checked.
    Token* misspelt = nullptr;
    TokenType kind = token->type;
    if (const std::optional<TokenType> header = header_keyword_misspelt()) {
        misspelt = unexpected(token);
        kind = *header;
    }
    switch (kind) {
        case TokenType::KW_VAR:
        case TokenType::KW_LET:
            stmt = parse_var_decl(false, nullptr);
            keep_attributes = false;
            break;
        case TokenType::IDEN:
        case TokenType::KW_NEW:
        case TokenType::KW_DELETE:
        case TokenType::KW_THIS:
        case TokenType::KW_AWAIT:
        case TokenType::BOOL:
        case TokenType::INT:
        case TokenType::FLOAT:
        case TokenType::CHAR:
        case TokenType::STRING:
        case TokenType::C_STRING:
        case TokenType::NULLP:
        case TokenType::ADD:
        case TokenType::SUB:
        case TokenType::MUL:
        case TokenType::AND:
        case TokenType::XOR:
        case TokenType::NOT:
        case TokenType::INC:
        case TokenType::DEC:
        case TokenType::LPAREN:
        case TokenType::LBRACK:
            if (keyword_misspelt()) {
                stmt = parse_var_decl(false, nullptr);
                keep_attributes = false;
                break;
            }
            if (for_keyword_misspelt()) {
                Token* word = unexpected(get());
                stmt = parse_for_stmt(word);
                keep_attributes = false;
                break;
            }
            stmt = is_construct_expr_with_type() ? parse_construct_expr() : parse_expr();
            if (next_is(TokenType::SEMICOLON)) {
                next();
            } else if (!skip_word_typed_after_value() && get() != m_statement_cut) {
                // (A list cut short before the next statement, or a word
                // being typed after the value, leaves an unfinished
                // statement, not the block's value.)
                *as_expr = true;
            }
            keep_attributes = false;
            break;
        case TokenType::KW_BREAK:
        case TokenType::KW_CONTINUE:
            stmt = parse_branch_stmt();
            break;
        case TokenType::KW_FOR:
            stmt = parse_for_stmt();
            break;
        case TokenType::KW_WHILE:
            stmt = parse_while_stmt(misspelt);
            break;
        case TokenType::KW_IF:
            stmt = parse_if_expr(false, misspelt);
            if (next_is(TokenType::RBRACE) && if_expr_returns_value(stmt)) *as_expr = true;
            break;
        case TokenType::KW_RETURN:
            stmt = parse_return_stmt();
            break;
        case TokenType::KW_SWITCH: {
            stmt = parse_switch_expr(false, misspelt);
            if (next_is(TokenType::SEMICOLON)) {
                next();
            } else if (next_is(TokenType::RBRACE) && stmt->type == NodeType::SwitchExpr) {
                const array<Node*>& cases = stmt->data.switch_expr->cases;
                bool all = !cases.empty();
                for (Node* c : cases) {
                    if (c->type != NodeType::CaseExpr || !block_has_value(c->data.case_expr->body)) all = false;
                }
                if (all) *as_expr = true;
            }
            break;
        }
        case TokenType::KW_TRY:
            stmt = parse_expr();
            if (stmt->type == NodeType::TryExpr && stmt->data.try_expr->catch_block) {
                if (next_is(TokenType::SEMICOLON)) {
                    next();
                } else if (next_is(TokenType::RBRACE)) {
                    *as_expr = true;
                }
            } else if (next_is(TokenType::SEMICOLON)) {
                next();
            } else {
                *as_expr = true;
            }
            break;
        case TokenType::KW_THROW: {
            stmt = create_node(NodeType::ThrowStmt, expect(TokenType::KW_THROW));
            DepthGuard level(this, stmt->token);  // as for `return`
            stmt->data.throw_stmt->expr = parse_child_expr_construct(false, stmt);
            expect(TokenType::SEMICOLON);
            break;
        }
        case TokenType::KW_UNSAFE:
            if (!misspelt) next();
            stmt = parse_block(nullptr, nullptr);
            stmt->data.block->is_unsafe = true;
            break;
        case TokenType::LBRACE:
            stmt = parse_block(nullptr, nullptr);
            break;
        case TokenType::SEMICOLON:
            stmt = create_node(NodeType::EmptyStmt, next());
            break;
        default:
            unexpected(token);
            recover_to_statement_boundary();
            stmt = create_recovery_error_node();
            break;
    }
    if (keep_attributes) {
        for (Node* attribute : attributes) stmt->attributes.add(attribute);
    }
    return stmt;
}

bool Parser::keyword_misspelt() {
    // A word, a name and "=" or ":" (`le total = 0;`): a declaration whose
    // keyword is misspelt.
    if (word_and_name_before({TokenType::ASS, TokenType::COLON})) return true;
    // So is a word before a tuple or field pattern (names only, apart from
    // the word as a call's or a construction's are not) and "=" on its line
    // (`le (a, b) = pair;`): no call or construction is assigned to.
    const Token* word = get();
    const Token* open = lookahead(1);
    if (word->type != TokenType::IDEN || (open->type != TokenType::LPAREN && open->type != TokenType::LBRACE) ||
        open->pos.line != word->pos.line ||
        int64_t{open->pos.offset} <= int64_t{word->pos.offset} + static_cast<int64_t>(word->str.size())) {
        return false;
    }
    bool named = false;   // (`make() = 1` names nothing)
    bool closed = false;  // the pattern's closer read
    return read_line(this, word, [&](const Token* t, int depth) -> std::optional<bool> {
        if (closed) return t->type == TokenType::ASS && named;
        if (t == word || depth == 0) {
            closed = t != word && t != open;
            return std::nullopt;
        }
        const bool opener = t->type == TokenType::LPAREN || t->type == TokenType::LBRACK || t->type == TokenType::LBRACE;
        const bool closer = t->type == TokenType::RPAREN || t->type == TokenType::RBRACK || t->type == TokenType::RBRACE;
        if (t->type == TokenType::IDEN) named = true;
        if (opener || closer || t->type == TokenType::IDEN || t->type == TokenType::COMMA || t->type == TokenType::AND ||
            t->type == TokenType::KW_MUT || t->type == TokenType::ELLIPSIS || t->type == TokenType::COLON) {
            return std::nullopt;
        }
        return false;
    });
}

std::optional<TokenType> Parser::header_keyword_misspelt() {
    // No expression begins with a word and a value after it, and one whose
    // line ends with "{" is a header. The body tells a switch (its first
    // line an arm); else the word's first letter tells `while` from `if`.
    const Token* word = get();
    if (word->type != TokenType::IDEN || !opens_line(word)) return std::nullopt;
    const Token* value = lookahead(1);
    // `unsaf {` ending its line above statements: a block marked unsafe. (A
    // construction's first line names a field or closes it.)
    if (value->type == TokenType::LBRACE && word->str.starts_with("u") && value->pos.line == word->pos.line) {
        const Token* first = lookahead(2);
        if (first->pos.line == word->pos.line || first->type == TokenType::RBRACE ||
            first->type == TokenType::END || first->type == TokenType::ELLIPSIS ||
            (first->type == TokenType::IDEN && lookahead(3)->type == TokenType::COLON)) {
            return std::nullopt;
        }
        return TokenType::KW_UNSAFE;
    }
    if (keyword_misspelt() || for_keyword_misspelt()) return std::nullopt;
    const std::optional<bool> arms = word_before_header_value();
    if (!arms) return std::nullopt;
    if (*arms) return TokenType::KW_SWITCH;
    return word->str.starts_with("w") ? TokenType::KW_WHILE : TokenType::KW_IF;
}

std::optional<bool> Parser::word_before_header_value() {
    const Token* word = get();
    const Token* value = lookahead(1);
    if (word->type != TokenType::IDEN) return std::nullopt;
    // (`whil !done {`: no value goes on with a postfix "!" and a name.)
    const bool negated = value->type == TokenType::LNOT && lookahead(2)->pos.line == word->pos.line &&
                         (lookahead(2)->type == TokenType::IDEN || lookahead(2)->type == TokenType::KW_THIS);
    if (value->pos.line != word->pos.line || !(negated || begins_value_after_word(value->type))) return std::nullopt;
    const array<Token*>& tokens = m_ctx->tokens;
    const size_t brace = line_last(m_toki);
    if (tokens[brace]->type != TokenType::LBRACE || brace + 1 >= tokens.size()) return std::nullopt;
    // (Both tests read from the current token: the body's first.)
    const size_t word_at = m_toki;
    jump_to(brace + 1);
    const Token* first = get();
    const bool arm = opens_line(first) && (opens_switch_arm(first) || lookahead(1)->type == TokenType::ARROW);
    jump_to(word_at);
    return arm;
}

bool Parser::for_keyword_misspelt() {
    // No expression begins with two words, and one that ends its line with
    // "{" and holds `in` or `var` after them is a loop's header.
    const Token* word = get();
    if (word->type != TokenType::IDEN || !opens_line(word) || !line_ends_with_brace(m_toki)) return false;
    const Token* next = lookahead(1);
    if (next->type == TokenType::KW_VAR) return next->pos.line == word->pos.line;
    return word_and_name_before({TokenType::KW_IN, TokenType::COMMA});
}

Node* Parser::parse_var_decl(bool as_field, ast::DeclSpec* decl_spec) {
    // Its type and value sit one level under the declaration (see
    // MAX_NESTING_DEPTH); past the limit, their own guards refuse them.
    DepthGuard level(this, get());
    ast::DeclSpec* spec = parse_decl_spec(decl_spec);
    Node* var = nullptr;
    Token* iden = nullptr;

    if (as_field) {
        bool embed = false;
        if (next_is(TokenType::ELLIPSIS)) {
            next();
            embed = true;
            if (next_is(TokenType::IDEN) && lookahead(1)->type != TokenType::COLON) {
                Node* node = create_node(NodeType::VarDecl, get());
                node->data.var_decl->is_embed = true;
                node->data.var_decl->type = parse_type_expr(true);
                node->name = "__embed";
                expect(TokenType::SEMICOLON);
                return node;
            }
        }
        iden = expect(TokenType::IDEN);
        if (iden->type != TokenType::IDEN) {
            // Modifiers alone on their line (`mut` above a method's body):
            // the next line is not taken by the error.
            if (opens_line(iden) || iden->type == TokenType::RBRACE) return create_node(NodeType::Error, iden);
            return create_error_node();
        }
        var = create_node(NodeType::VarDecl, iden);
        ast::VarDecl* data = var->data.var_decl;
        data->identifier = iden;
        data->kind = VarKind::Mutable;
        data->is_field = true;
        data->is_embed = embed;
        data->decl_spec = spec;
    } else {
        VarKind kind = VarKind::Mutable;
        if (keyword_misspelt()) {
            // `le total = 0;`: the word stands for `let` (`var` when it
            // begins with a "v"), said once; the declaration is read.
            const Token* word = unexpected(get());
            kind = word->str.starts_with("v") ? VarKind::Mutable : VarKind::Immutable;
        } else if (next_is(TokenType::KW_LET)) {
            next();
            kind = VarKind::Immutable;
        } else if (next_is(TokenType::KW_CONST)) {
            next();
            kind = VarKind::Constant;
        } else {
            expect(TokenType::KW_VAR);
        }
        if (starts_destructure_pattern()) return parse_any_destructure_decl(kind);
        // The keyword alone at the end of its line above a statement that
        // begins with a name (`let` typed above `items.push(x);`): that
        // statement keeps its first token.
        // (`let` above `total = 0;` is a declaration written over two lines.)
        if ((name_opens_statement(0) && lookahead(1)->type != TokenType::ASS) ||
            (next_is(TokenType::IDEN) && opens_line(get()) && lookahead(1)->type == TokenType::DOT)) {
            expected_got(TokenType::IDEN, get());
            return create_node(NodeType::Error, get());
        }
        iden = expect(TokenType::IDEN);
        if (iden->type != TokenType::IDEN) {
            // The keyword alone at the end of its line (`let` typed above the
            // next statement): that statement is not taken by the error.
            if (opens_line(iden) || iden->type == TokenType::RBRACE) return create_node(NodeType::Error, iden);
            return create_error_node();
        }
        var = create_node(NodeType::VarDecl, iden);
        ast::VarDecl* data = var->data.var_decl;
        data->identifier = iden;
        data->kind = kind;
        data->decl_spec = spec;
        var->parent_fn = enclosing_fn(get_scope());
        if (kind == VarKind::Mutable && !var->parent_fn) error(iden, msg::GLOBAL_VARIABLE);
    }

    ast::VarDecl* data = var->data.var_decl;
    if (!next_is(TokenType::ASS)) {
        TokenType t = get()->type;
        // A name alone at the end of its line (`let c` typed above the next
        // statement, a field name above the next field) is a declaration
        // still being typed: what follows on later lines is not its type,
        // and its missing ";" is part of the one fault.
        const bool line_ends = t != TokenType::COLON && opens_line(get());
        if (line_ends) {
            cut_statement_said(get());
            // A field's name still being typed may be the member the
            // struct's code names.
            if (as_field) note_member_being_typed();
        }
        if (t == TokenType::RBRACE || t == TokenType::SEMICOLON || t == TokenType::END || line_ends) {
            error(iden, msg::MISSING_VAR_TYPE, excerpt_for_message(var->name));
            data->type = create_node(NodeType::Error, get());
        } else {
            data->type = parse_type_expr(false);
        }
    }
    if (next_is(TokenType::ASS)) {
        next();
        if (as_field ? value_missing_before_member()
                     : value_missing_before_assignment() || (m_in_condition && value_missing_before_body())) {
            // The value still to be typed above the next member (`day: int =`
            // above `impl Index<int, T> {`), an assignment of its own or, in
            // a loop's header, the body's lines: that stays whole, and the
            // missing value is the one message.
            data->expr = missing_value();
        } else {
            data->expr = parse_child_expr_construct(false, var);
        }
        data->initialized_at = var;
    }
    if (skip_word_typed_after_value()) {
        // Its value is still being typed (`as` to come): as for a line
        // that ended before its ";".
        data->end_still_to_type = true;
    } else {
        // (The text's end too: the ";" and what comes before it may follow.)
        if (!next_is(TokenType::SEMICOLON) && (opens_line(get()) || next_is(TokenType::END))) {
            data->end_still_to_type = true;
        }
        expect(TokenType::SEMICOLON);
    }

    Scope* scope = get_scope();
    if (!(scope && scope->owner && scope->owner->type == NodeType::StructDecl)) add_to_scope(var);
    return var;
}

Node* Parser::parse_return_stmt() {
    Node* stmt = create_node(NodeType::ReturnStmt, expect(TokenType::KW_RETURN));
    // The value sits one level under the statement (see MAX_NESTING_DEPTH);
    // past the limit, the value's own guard refuses it.
    DepthGuard level(this, stmt->token);
    if (opens_line(get()) && opens_switch_arm(get())) {
        // The value still to be typed above the arms of a switch whose
        // header went (`return` left of `switch x {`): the missing ";" is the
        // one message, and the arms go with the block's reading.
        stmt->data.return_stmt->expr = create_node(NodeType::Error, get());
    } else if (value_missing_before_assignment()) {
        stmt->data.return_stmt->expr = missing_value();
    } else if (!next_is(TokenType::SEMICOLON)) {
        stmt->data.return_stmt->expr = parse_child_expr_construct(false, stmt);
    }
    if (!skip_word_typed_after_value()) expect(TokenType::SEMICOLON);
    return stmt;
}

Node* Parser::parse_branch_stmt() {
    Node* stmt = create_node(NodeType::BranchStmt, next());
    expect(TokenType::SEMICOLON);
    return stmt;
}

Node* Parser::parse_while_stmt(Token* keyword) {
    Node* stmt = create_node(NodeType::WhileStmt, keyword ? keyword : expect(TokenType::KW_WHILE));
    Scope* scope = m_ctx->resolver->push_scope(stmt);
    if (!next_is(TokenType::LBRACE) && !header_cut_before_body() && !header_cut_before_statement(stmt->token)) {
        stmt->data.while_stmt->condition = parse_condition();
    }
    stmt->data.while_stmt->body = parse_block(scope, nullptr);
    m_ctx->resolver->pop_scope();
    return stmt;
}

Node* Parser::parse_for_stmt(Token* keyword) {
    Node* stmt = create_node(NodeType::ForStmt, keyword ? keyword : expect(TokenType::KW_FOR));
    ast::ForStmt* data = stmt->data.for_stmt;
    Scope* scope = m_ctx->resolver->push_scope(stmt);

    const auto iterable_missing = [this] { return header_cut_before_body() || next_header_below(); };
    enum class Form { Body, Ternary, In };
    Form form = Form::Body;
    TokenType t = get()->type;
    // The header still to be typed (`for ` above the body's lines): the
    // body is not read as the header.
    if (t == TokenType::LBRACE || header_cut_before_body()) {
        form = Form::Body;
    } else if (header_cut_before_statement(stmt->token)) {
        form = Form::Body;
    } else if (t == TokenType::KW_VAR || t == TokenType::KW_LET) {
        // Part of the header: what it still lacks is not taken from the
        // body's lines.
        const bool outer = std::exchange(m_in_condition, true);
        data->init = parse_var_decl(false, nullptr);
        m_in_condition = outer;
        form = Form::Ternary;
    } else if (t == TokenType::AND) {
        next();
        data->bind_sigil = ast::SigilKind::Reference;
        if (next_is(TokenType::KW_MUT)) {
            next();
            data->bind_sigil = ast::SigilKind::MutRef;
        }
        form = Form::In;
    } else if (t != TokenType::KW_IN && lookahead(1)->type != TokenType::KW_IN && lookahead(1)->type != TokenType::COMMA &&
               !(t == TokenType::IDEN && (lookahead(1)->pos.line > get()->pos.line || in_being_typed(1)))) {
        // (A name alone on the line is a loop variable whose `in` is still
        // to come, and so is one followed by a name ending the line.)
        data->init = parse_expr();
        if (next_is(TokenType::SEMICOLON)) {
            next();
            form = Form::Ternary;
        } else {
            // A condition-only loop is written with `while`. (A "}" is the
            // enclosing block's end, reported already where the condition
            // should have been.)
            if (!next_is(TokenType::RBRACE)) unexpected(get());
            form = Form::Body;
        }
    } else {
        form = Form::In;
    }

    if (form == Form::Ternary) {
        data->kind = ast::ForLoopKind::Ternary;
        if (!next_is(TokenType::SEMICOLON) && !header_cut_before_body()) data->condition = parse_condition();
        expect(TokenType::SEMICOLON);
        if (!next_is(TokenType::LBRACE) && !header_cut_before_body()) data->post = parse_condition();
    } else if (form == Form::In) {
        // `for in` ending its line, on the way to `for input in`: the
        // variable's name is being typed, and the iterable is still to come.
        const Token* name = get();
        const bool name_typed = in_ends_line();
        Node* bind = create_node(NodeType::BindIdentifier, expect(TokenType::IDEN));
        bind->parent_fn = enclosing_fn(scope);
        data->bind = bind;
        if (next_is(TokenType::COMMA)) {
            next();
            Node* index = create_node(NodeType::BindIdentifier, expect(TokenType::IDEN));
            index->parent_fn = bind->parent_fn;
            data->index_bind = index;
        }
        data->kind = ast::ForLoopKind::Range;
        Node* a = nullptr;
        // `in` being typed (`for item i`), or the header ending its line
        // before its `in` (`for it` above the next statement): the iterable
        // is still to come, and the lines below are not it.
        const bool in_typed = name_typed || in_being_typed(0);
        if (in_typed || (!next_is(TokenType::KW_IN) && opens_line(get()))) {
            if (!name_typed) expected_got(TokenType::KW_IN, get());
            if (in_typed) next();
            cut_statement_said(get());
            a = create_node(NodeType::Error, get());
        } else {
            expect(TokenType::KW_IN);
            if (in_ends_line()) {
                // `for x in in`, on the way to `for x in inputs`: the
                // iterable is being typed through `in`.
                unexpected(get());
                cut_statement_said(get());
                a = create_node(NodeType::Error, get());
            } else {
                // Read as a condition is: what the header still lacks is not
                // taken from the body's lines, nor from the next header.
                a = iterable_missing() ? create_node(NodeType::Error, get()) : parse_condition();
            }
        }
        if (next_is(TokenType::DOT_DOT)) {
            next();
            Node* range = create_node(NodeType::RangeExpr, a ? a->token : nullptr);
            range->data.range_expr->start = a;
            range->data.range_expr->end = iterable_missing() ? create_node(NodeType::Error, get()) : parse_condition();
            data->expr = range;
        } else {
            data->expr = a;
        }
        if (name->type == TokenType::IDEN && bind->name != "_") add_to_scope(bind);
        if (data->index_bind && data->index_bind->name != "_") add_to_scope(data->index_bind);
    }

    data->body = parse_block(scope, nullptr);
    m_ctx->resolver->pop_scope();
    return stmt;
}

// ---- Destructuring ---------------------------------------------------------

bool Parser::starts_destructure_pattern() {
    TokenType t = get()->type;
    return t == TokenType::LBRACE || t == TokenType::LBRACK || t == TokenType::LPAREN;
}

Node* Parser::parse_any_destructure_pattern(VarKind kind) {
    switch (get()->type) {
        case TokenType::LBRACE:
            return parse_destructure_pattern(kind);
        case TokenType::LBRACK:
            return parse_array_destructure_pattern(kind);
        case TokenType::LPAREN:
            return parse_tuple_destructure_pattern(kind);
        default:
            error(get(), msg::EXPECTED_DESTRUCTURE_PATTERN);
            return create_error_node();
    }
}

namespace {

// An optional "&" or "&mut" before a binding.
ast::SigilKind read_binding_sigil(Parser* p) {
    if (!p->next_is(TokenType::AND)) return ast::SigilKind::None;
    p->next();
    if (p->next_is(TokenType::KW_MUT)) {
        p->next();
        return ast::SigilKind::MutRef;
    }
    return ast::SigilKind::Reference;
}

}  // namespace

// A pattern being typed (`Open{sess` above the next arm or statement): a
// line begun where a name, a "," or the closer should follow is not the
// pattern's. A pattern written over several lines ends its lines with ","
// and closes on a line of its own.
bool Parser::pattern_left_open_above(const Token* token) {
    if (token->type == TokenType::COMMA || token->type == TokenType::RBRACE || token->type == TokenType::RBRACK ||
        token->type == TokenType::RPAREN || !opens_line(token)) {
        return false;
    }
    const Token* before = lookahead(-1);
    if (before->type == TokenType::COMMA || before->type == TokenType::LBRACE || before->type == TokenType::LBRACK ||
        before->type == TokenType::LPAREN) {
        return ends_open_list(token);
    }
    // The line below begins a statement or an arm of its own: nothing the
    // pattern's own statement still expects is looked for there.
    cut_statement_at(token);
    return true;
}

Node* Parser::parse_destructure_pattern(VarKind kind) {
    DepthGuard guard(this, get());
    if (!guard) {
        Node* error_node = create_node(NodeType::Error, get());
        skip_nested_group();
        return error_node;
    }
    const size_t open = m_toki;
    Node* pattern = create_node(NodeType::DestructureDecl, expect(TokenType::LBRACE));
    ast::DestructureDecl* data = pattern->data.destructure_decl;
    data->kind = kind;
    for (Progress progress(this); progress.turn() && !next_is(TokenType::RBRACE) && !next_is(TokenType::END);) {
        if (pattern_left_open_above(get())) break;
        ast::SigilKind sigil = read_binding_sigil(this);
        Token* f = expect(TokenType::IDEN);
        if (f->type != TokenType::IDEN) break;
        Node* field = create_node(NodeType::DestructureField, f);
        ast::DestructureField* fd = field->data.destructure_field;
        fd->field_name = f;
        fd->binding_name = f;
        fd->sigil = sigil;
        if (next_is(TokenType::COLON)) {
            next();
            if (starts_destructure_pattern()) {
                fd->nested = parse_any_destructure_pattern(kind);
                fd->binding_name = nullptr;
            } else {
                fd->binding_name = expect(TokenType::IDEN);
            }
        }
        data->fields.add(field);
        field->parent = pattern;
        if (pattern_left_open_above(get())) break;
        if (!at_comma(TokenType::RBRACE)) break;
        next();
    }
    // A "}" first on its line, left of the line the pattern begins on, is
    // not the pattern's: it closes what the pattern stands in (`B{x` being
    // typed above the switch's "}"). What follows the pattern says it is
    // missing.
    const Token* close = get();
    if (close->type == TokenType::RBRACE && opens_line(close) && close->pos.col < header_column(open)) return pattern;
    expect(TokenType::RBRACE);
    return pattern;
}

Node* Parser::parse_array_destructure_pattern(VarKind kind) {
    return parse_sequence_destructure_pattern(kind, TokenType::LBRACK, TokenType::RBRACK, true);
}

Node* Parser::parse_tuple_destructure_pattern(VarKind kind) {
    return parse_sequence_destructure_pattern(kind, TokenType::LPAREN, TokenType::RPAREN, false);
}

Node* Parser::parse_sequence_destructure_pattern(VarKind kind, TokenType start, TokenType end, bool is_array) {
    const int64_t column = header_column(m_toki);
    Node* pattern = create_node(NodeType::DestructureDecl, expect(start));
    ast::DestructureDecl* data = pattern->data.destructure_decl;
    data->is_array = is_array;
    data->is_tuple = !is_array;
    data->kind = kind;
    for (Progress progress(this); progress.turn() && !next_is(end) && !next_is(TokenType::END);) {
        if (pattern_left_open_above(get())) break;
        bool rest = false;
        ast::SigilKind sigil = ast::SigilKind::None;
        if (next_is(TokenType::ELLIPSIS)) {
            next();
            rest = true;
        } else {
            sigil = read_binding_sigil(this);
        }
        Token* b = expect(TokenType::IDEN);
        if (b->type != TokenType::IDEN) break;
        Node* field = create_node(NodeType::DestructureField, b);
        ast::DestructureField* fd = field->data.destructure_field;
        fd->field_name = b;
        fd->binding_name = b;
        fd->sigil = sigil;
        fd->is_rest = rest;
        data->fields.add(field);
        field->parent = pattern;
        if (rest) break;
        if (pattern_left_open_above(get())) break;
        // A "}" left of the pattern's line closes the enclosing block, not
        // this list (`Edited(lines` above the switch's "}").
        if (end != TokenType::RBRACE && next_is(TokenType::RBRACE) && opens_line(get()) && get()->pos.col < column) {
            break;
        }
        if (!at_comma(end)) break;
        next();
    }
    expect(end);
    return pattern;
}

Node* Parser::parse_any_destructure_decl(VarKind kind) {
    Node* pattern = parse_any_destructure_pattern(kind);
    pattern->parent_fn = enclosing_fn(get_scope());
    // A pattern still being typed above the next statement: that statement
    // is not its value. The names it binds so far are declared, of no
    // known type, so the lines below do not report them.
    if (get() == m_statement_cut) {
        register_bindings(pattern);
        return pattern;
    }
    // The pattern typed and its "=" still to come (`let (a, b)` above the
    // next statement): the line below is not its value either. The
    // missing "=" is the one message.
    if (!next_is(TokenType::ASS) && (opens_line(get()) || next_is(TokenType::END))) {
        expected_got(TokenType::ASS, get());
        cut_statement_said(get());
        register_bindings(pattern);
        return pattern;
    }
    expect(TokenType::ASS);
    if (pattern->type == NodeType::DestructureDecl) {
        pattern->data.destructure_decl->expr = parse_child_expr_construct(false, pattern);
    } else {
        parse_child_expr_construct(false, pattern);
    }
    expect(TokenType::SEMICOLON);
    register_bindings(pattern);
    return pattern;
}

Node* Parser::parse_destructure_decl(VarKind kind) { return parse_any_destructure_decl(kind); }
Node* Parser::parse_array_destructure_decl(VarKind kind) { return parse_any_destructure_decl(kind); }
Node* Parser::parse_tuple_destructure_decl(VarKind kind) { return parse_any_destructure_decl(kind); }

}  // namespace zk
