// The cursor scan: what lies under one byte offset of a processed module.
//
// Every walker here recurses over expression and statement trees. The parser
// bounds the depth of every tree it builds, so the recursion is bounded too.
// Nodes are compared with the cursor through the byte offsets of their first
// and last tokens only; the scan never reads the source text.
#include "analyzer/cursor_scan.h"

#include <algorithm>
#include <array>

#include "analyzer/analyzer.h"
#include "sema/scope_resolver.h"

namespace zk {

using ast::Node;
using ast::NodeType;

namespace {

// The width of every kind of token whose spelling does not depend on the
// token (punctuation and operators), measured once per process; -1 for the
// kinds that carry their own text.
const std::array<int64_t, TOKEN_TYPE_COUNT>& fixed_widths() {
    static const std::array<int64_t, TOKEN_TYPE_COUNT> widths = [] {
        std::array<int64_t, TOKEN_TYPE_COUNT> table{};
        for (int i = 0; i < TOKEN_TYPE_COUNT; ++i) {
            const auto type = static_cast<TokenType>(i);
            const bool own_text = i <= static_cast<int>(TokenType::KW_WHERE) || type == TokenType::BOOL ||
                                  type == TokenType::INT || type == TokenType::FLOAT || type == TokenType::CHAR ||
                                  type == TokenType::STRING || type == TokenType::C_STRING ||
                                  type == TokenType::NULLP || type == TokenType::LIFETIME;
            table[static_cast<size_t>(i)] = own_text ? -1 : static_cast<int64_t>(get_token_symbol(type).size());
        }
        return table;
    }();
    return widths;
}

}  // namespace

int64_t scan_token_width(const Token* token) {
    const auto value = static_cast<int>(token->type);
    // Names and keywords are spelled as written; literals are re-spelled.
    if (token->type == TokenType::IDEN ||
        (value >= static_cast<int>(TokenType::KW_BREAK) && value <= static_cast<int>(TokenType::KW_WHERE))) {
        return static_cast<int64_t>(token->str.size());
    }
    if (value >= 0 && value < TOKEN_TYPE_COUNT) {
        const int64_t fixed = fixed_widths()[static_cast<size_t>(value)];
        if (fixed >= 0) return fixed;
    }
    return static_cast<int64_t>(token->to_string().size());
}

namespace {

// The cursor as the walkers read it.
struct Cursor {
    int64_t offset;
    bool later;  // the later revision: a type query `.(type)` is never a member access being typed
    const ast::Module* module;  // whose tokens are in source order
};

// The token just before `token` in the module's token list, or null.
const Token* token_before(const ast::Module* module, const Token* token) {
    if (!module || !token) return nullptr;
    const array<Token*>& tokens = module->tokens;
    const int64_t offset = token->pos.offset;
    auto at = std::lower_bound(tokens.begin(), tokens.end(), offset,
                               [](const Token* t, int64_t off) { return t && t->pos.offset < off; });
    if (at == tokens.begin()) return nullptr;
    return *(at - 1);
}

int64_t token_end(const Token* token) { return token->pos.offset + scan_token_width(token); }

// The node's first token begins at or before the cursor and its last token
// at or after it. Loosely, a cursor just after a last token of one character
// (a closing brace) counts too.
bool spans(const Node* node, int64_t c, bool loosely) {
    if (!node || !node->start_token || !node->end_token) return false;
    const int64_t s = node->start_token->pos.offset;
    const int64_t e = node->end_token->pos.offset;
    if (s <= c && c <= e) return true;
    return loosely && s <= c - 1 && c - 1 <= e;
}

bool spans_loosely(const Node* node, int64_t c) { return spans(node, c, true); }

const Token* last_token(const Node* node) { return node->end_token ? node->end_token : node->token; }
const Token* first_token(const Node* node) { return node->start_token ? node->start_token : node->token; }

// ---- Member access -----------------------------------------------------------

Node* find_dot_expr(Node* node, const Cursor& cursor);

Node* first_dot_expr(std::initializer_list<Node*> nodes, const Cursor& cursor) {
    for (Node* child : nodes) {
        if (Node* found = find_dot_expr(child, cursor)) return found;
    }
    return nullptr;
}

Node* first_dot_expr(const array<Node*>& nodes, const Cursor& cursor) {
    for (Node* child : nodes) {
        if (Node* found = find_dot_expr(child, cursor)) return found;
    }
    return nullptr;
}

// A member access matches from just after its dot through the end of a
// member name that follows the dot directly; in a chain the innermost match
// wins, so the access being typed is the one whose dot the cursor follows.
Node* find_dot_expr(Node* node, const Cursor& cursor) {
    if (!node) return nullptr;
    const int64_t c = cursor.offset;
    switch (node->type) {
        case NodeType::DotExpr: {
            const ast::DotExpr* data = node->data.dot_expr;
            if (!node->token) return nullptr;
            const int64_t d = node->token->pos.offset;
            const int64_t w = data->field ? scan_token_width(data->field) : 0;
            if (c == d + 1 || (d < c && c <= d + 1 + w)) {
                Node* inner = find_dot_expr(data->expr, cursor);
                return inner ? inner : node;
            }
            return find_dot_expr(data->expr, cursor);
        }
        case NodeType::TypeInfoExpr: {
            const ast::TypeInfoExpr* data = node->data.type_info_expr;
            if (!node->token) return nullptr;
            const int64_t d = node->token->pos.offset;
            // ".(type)" is seven characters.
            if (!cursor.later && d <= c && c <= d + 7) {
                Node* inner = find_dot_expr(data->expr, cursor);
                return inner ? inner : node;
            }
            return find_dot_expr(data->expr, cursor);
        }
        case NodeType::Block: return first_dot_expr(node->data.block->statements, cursor);
        case NodeType::ReturnStmt: return find_dot_expr(node->data.return_stmt->expr, cursor);
        case NodeType::ThrowStmt: return find_dot_expr(node->data.throw_stmt->expr, cursor);
        case NodeType::VarDecl: return find_dot_expr(node->data.var_decl->expr, cursor);
        case NodeType::FieldInitExpr: return find_dot_expr(node->data.field_init_expr->value, cursor);
        case NodeType::BinOpExpr:
            return first_dot_expr({node->data.bin_op_expr->op1, node->data.bin_op_expr->op2}, cursor);
        case NodeType::UnaryOpExpr: return find_dot_expr(node->data.unary_op_expr->op1, cursor);
        case NodeType::CastExpr: return find_dot_expr(node->data.cast_expr->expr, cursor);
        case NodeType::PrefixExpr: return find_dot_expr(node->data.prefix_expr->expr, cursor);
        case NodeType::IfExpr: {
            const ast::IfExpr* data = node->data.if_expr;
            return first_dot_expr(
                {data->binding_clause, data->binding_decl, data->condition, data->then_block, data->else_node}, cursor);
        }
        case NodeType::FnCallExpr: {
            const ast::FnCallExpr* data = node->data.fn_call_expr;
            if (Node* found = find_dot_expr(data->fn_ref_expr, cursor)) return found;
            return first_dot_expr(data->args, cursor);
        }
        case NodeType::ConstructExpr: return first_dot_expr(node->data.construct_expr->field_inits, cursor);
        case NodeType::IndexExpr:
            return first_dot_expr({node->data.index_expr->expr, node->data.index_expr->subscript}, cursor);
        case NodeType::TryExpr: {
            const ast::TryExpr* data = node->data.try_expr;
            return first_dot_expr({data->expr, data->catch_expr, data->catch_block}, cursor);
        }
        case NodeType::AwaitExpr: return find_dot_expr(node->data.await_expr->expr, cursor);
        case NodeType::SwitchExpr: {
            const ast::SwitchExpr* data = node->data.switch_expr;
            if (Node* found = find_dot_expr(data->expr, cursor)) return found;
            return first_dot_expr(data->cases, cursor);
        }
        case NodeType::CaseExpr: return find_dot_expr(node->data.case_expr->body, cursor);
        default: return nullptr;
    }
}

// ---- Calls -----------------------------------------------------------------------

bool find_fn_call(Node* node, const Cursor& cursor, ScanResult* result);

bool first_fn_call(std::initializer_list<Node*> nodes, const Cursor& cursor, ScanResult* result) {
    for (Node* child : nodes) {
        if (find_fn_call(child, cursor, result)) return true;
    }
    return false;
}

bool first_fn_call(const array<Node*>& nodes, const Cursor& cursor, ScanResult* result) {
    for (Node* child : nodes) {
        if (find_fn_call(child, cursor, result)) return true;
    }
    return false;
}

// The call whose argument list (after the callee, up to the closing
// parenthesis) holds the cursor; the innermost one wins. An argument list
// that was never closed (`f(1, ` being typed) runs on to wherever the parser
// stopped, which the statement around it bounds.
bool find_call_rule(Node* node, const Cursor& cursor, ScanResult* result) {
    const ast::FnCallExpr* data = node->data.fn_call_expr;
    const int64_t c = cursor.offset;
    Node* callee = data->fn_ref_expr;
    const Token* callee_last = callee ? last_token(callee) : nullptr;
    const Token* call_last = node->end_token;
    // A call closed by its parenthesis ends there, or at the semicolon that
    // follows it when it makes a statement; any other last token is where
    // the parser gave up inside the argument list.
    bool unclosed = !call_last || call_last->type != TokenType::RPAREN;
    if (unclosed && call_last && call_last->type == TokenType::SEMICOLON) {
        const Token* before = token_before(cursor.module, call_last);
        unclosed = !before || before->type != TokenType::RPAREN;
    }
    if (callee_last && token_end(callee_last) < c && (unclosed || c <= call_last->pos.offset)) {
        if (first_fn_call(data->args, cursor, result)) return true;
        result->fn_call = node;
        result->active_param = 0;
        // In an unclosed list, what the parser made of the text after the
        // cursor (the next statement's first token) is no argument.
        size_t count = data->args.size();
        if (unclosed) {
            while (count > 0) {
                const Token* first = first_token(data->args[count - 1]);
                if (first && first->pos.offset <= c) break;
                --count;
            }
        }
        for (size_t i = 0; i < count; ++i) {
            const Token* first = first_token(data->args[i]);
            if (first && first->pos.offset <= c) result->active_param = static_cast<int>(i);
        }
        if (count > 0) {
            // After the last argument (past a trailing comma or a blank) the
            // next argument is being typed.
            const Token* last = last_token(data->args[count - 1]);
            if (last && c > token_end(last)) result->active_param = static_cast<int>(count);
        }
        return true;
    }
    if (find_fn_call(callee, cursor, result)) return true;
    return first_fn_call(data->args, cursor, result);
}

bool find_fn_call(Node* node, const Cursor& cursor, ScanResult* result) {
    if (!node) return false;
    switch (node->type) {
        case NodeType::FnCallExpr: return find_call_rule(node, cursor, result);
        case NodeType::Block: return first_fn_call(node->data.block->statements, cursor, result);
        case NodeType::ReturnStmt: return find_fn_call(node->data.return_stmt->expr, cursor, result);
        case NodeType::ThrowStmt: return find_fn_call(node->data.throw_stmt->expr, cursor, result);
        case NodeType::VarDecl: return find_fn_call(node->data.var_decl->expr, cursor, result);
        case NodeType::FieldInitExpr: return find_fn_call(node->data.field_init_expr->value, cursor, result);
        case NodeType::BinOpExpr:
            return first_fn_call({node->data.bin_op_expr->op1, node->data.bin_op_expr->op2}, cursor, result);
        case NodeType::UnaryOpExpr: return find_fn_call(node->data.unary_op_expr->op1, cursor, result);
        case NodeType::CastExpr: return find_fn_call(node->data.cast_expr->expr, cursor, result);
        case NodeType::PrefixExpr: return find_fn_call(node->data.prefix_expr->expr, cursor, result);
        case NodeType::IfExpr: {
            const ast::IfExpr* data = node->data.if_expr;
            return first_fn_call(
                {data->binding_clause, data->binding_decl, data->condition, data->then_block, data->else_node}, cursor,
                result);
        }
        case NodeType::ConstructExpr: return first_fn_call(node->data.construct_expr->field_inits, cursor, result);
        case NodeType::DotExpr: return find_fn_call(node->data.dot_expr->expr, cursor, result);
        case NodeType::TypeInfoExpr: return find_fn_call(node->data.type_info_expr->expr, cursor, result);
        case NodeType::IndexExpr:
            return first_fn_call({node->data.index_expr->expr, node->data.index_expr->subscript}, cursor, result);
        case NodeType::TryExpr: return find_fn_call(node->data.try_expr->expr, cursor, result);
        case NodeType::SwitchExpr: {
            const ast::SwitchExpr* data = node->data.switch_expr;
            if (find_fn_call(data->expr, cursor, result)) return true;
            return first_fn_call(data->cases, cursor, result);
        }
        case NodeType::CaseExpr: return find_fn_call(node->data.case_expr->body, cursor, result);
        default: return false;
    }
}

// ---- Construct expressions -------------------------------------------------------

Node* find_construct_expr(Node* node, const Cursor& cursor);

// A construct holds the cursor from after its written type (or from its
// first token) up to its closing brace; inside, a construct among its values
// is the one being typed.
Node* find_construct_rule(Node* node, const Cursor& cursor) {
    const ast::ConstructExpr* data = node->data.construct_expr;
    const int64_t c = cursor.offset;
    int64_t body_start = -1;
    const Token* type_last = data->type ? last_token(data->type) : nullptr;
    if (type_last) {
        body_start = token_end(type_last);
    } else if (node->start_token) {
        body_start = node->start_token->pos.offset;
    } else {
        return nullptr;
    }
    if (body_start < 0 || body_start >= c || !node->end_token || c > node->end_token->pos.offset) return nullptr;
    for (Node* init : data->field_inits) {
        if (init && init->type == NodeType::FieldInitExpr) {
            if (Node* found = find_construct_expr(init->data.field_init_expr->value, cursor)) return found;
        }
    }
    for (Node* item : data->items) {
        if (Node* found = find_construct_expr(item, cursor)) return found;
    }
    return node;
}

Node* find_construct_expr(Node* node, const Cursor& cursor) {
    if (!node) return nullptr;
    switch (node->type) {
        case NodeType::ConstructExpr: return find_construct_rule(node, cursor);
        case NodeType::ReturnStmt: return find_construct_expr(node->data.return_stmt->expr, cursor);
        case NodeType::VarDecl: return find_construct_expr(node->data.var_decl->expr, cursor);
        case NodeType::BinOpExpr: {
            if (Node* found = find_construct_expr(node->data.bin_op_expr->op1, cursor)) return found;
            return find_construct_expr(node->data.bin_op_expr->op2, cursor);
        }
        case NodeType::FnCallExpr: {
            for (Node* arg : node->data.fn_call_expr->args) {
                if (Node* found = find_construct_expr(arg, cursor)) return found;
            }
            return nullptr;
        }
        default: return nullptr;
    }
}

// ---- Scopes ----------------------------------------------------------------------

// The innermost scope at the cursor inside `node`: blocks, the branches of
// if, catch blocks and switch cases are followed down; loops, lambdas and
// expressions keep the scope of their enclosing block. Each step goes one
// level down the tree, so the loop ends within the tree's depth.
Scope* find_stmt_scope(Node* node, int64_t c, Scope* scope) {
    while (node) {
        Node* next = nullptr;
        switch (node->type) {
            case NodeType::Block: {
                const ast::Block* data = node->data.block;
                if (data->scope) scope = data->scope;
                for (Node* stmt : data->statements) {
                    if (spans_loosely(stmt, c)) {
                        next = stmt;
                        break;
                    }
                }
                if (!next && spans_loosely(data->return_expr, c)) next = data->return_expr;
                break;
            }
            case NodeType::IfExpr: {
                const ast::IfExpr* data = node->data.if_expr;
                // The name an if-let binds is visible from its own declaration.
                if (spans_loosely(data->binding_decl, c) && data->then_block &&
                    data->then_block->type == NodeType::Block && data->then_block->data.block->scope) {
                    return data->then_block->data.block->scope;
                }
                if (spans_loosely(data->then_block, c)) {
                    next = data->then_block;
                } else if (spans_loosely(data->else_node, c)) {
                    next = data->else_node;
                }
                break;
            }
            case NodeType::TryExpr:
                if (spans_loosely(node->data.try_expr->catch_block, c)) next = node->data.try_expr->catch_block;
                break;
            case NodeType::SwitchExpr:
                for (Node* item : node->data.switch_expr->cases) {
                    if (spans_loosely(item, c)) {
                        next = item;
                        break;
                    }
                }
                break;
            case NodeType::CaseExpr: next = node->data.case_expr->body; break;
            default: break;
        }
        node = next;
    }
    return scope;
}

// The declaration to report for `decl`: a variable whose type was never
// resolved stands for the resolved declaration of the same name that its
// scope binds, if there is one.
Node* resolve_scanned_decl(Node* decl, Scope* scope) {
    if (!decl || !scope || decl->type != NodeType::VarDecl || decl->resolved_type) return decl;
    Node* bound = scope->find_one(decl->name, false);
    if (bound && bound != decl && bound->resolved_type) return bound;
    return decl;
}

// The token whose re-spelled extent holds the offset: the first one in the
// module's order. Tokens come in source order, so none that begins after the
// cursor is looked at.
Token* token_at(const ast::Module* module, int64_t c) {
    for (Token* token : module->tokens) {
        if (!token || token->pos.offset < 0) continue;
        if (token->pos.offset > c) break;
        if (c < token_end(token)) return token;
    }
    return nullptr;
}

bool names_declaration(TokenType type) {
    return type == TokenType::IDEN || type == TokenType::KW_NEW || type == TokenType::KW_DELETE ||
           type == TokenType::KW_THIS;
}

// The declaration the node of a token stands for, before any fallback.
Node* declaration_of(Node* node, Resolver& resolver) {
    switch (node->type) {
        case NodeType::ConstructExpr: {
            if (!node->resolved_type) return nullptr;
            ZelTypeStruct* record = resolver.resolve_struct_type(node->resolved_type);
            if (!record) return nullptr;
            ZelStructMember* constructor = record->get_constructor();
            if (constructor && constructor->node) return constructor->node;
            return record->node;
        }
        case NodeType::FieldInitExpr: {
            const ZelStructMember* field = node->data.field_init_expr->resolved_field;
            return field ? field->node : nullptr;
        }
        case NodeType::Identifier: return node->data.identifier->decl;
        case NodeType::DotExpr: {
            const ast::DotExpr* data = node->data.dot_expr;
            if (data->resolved_decl) return data->resolved_decl;
            return data->resolved_struct_member ? data->resolved_struct_member->node : nullptr;
        }
        default: return node;
    }
}

}  // namespace

bool Analyzer::scan(ast::Node* node, Pos pos, ScanResult* result, int64_t limit) {
    if (!node) return false;
    switch (node->type) {
        case NodeType::StructDecl:
            for (Node* member : node->data.struct_decl->members) {
                if (!member) continue;
                if (member->type == NodeType::FnDef) {
                    if (scan(member, pos, result, limit)) return true;
                } else if (member->type == NodeType::ImplementBlock) {
                    for (Node* method : member->data.implement_block->members) {
                        if (method && method->type == NodeType::FnDef && scan(method, pos, result, limit)) return true;
                    }
                }
            }
            return false;
        case NodeType::EnumDecl: return scan(node->data.enum_decl->base_struct, pos, result, limit);
        case NodeType::FnDef: break;
        default: return false;
    }

    const Cursor cursor{pos.offset, m_ctx.revision == Revision::Later, result->module};
    const int64_t c = cursor.offset;
    Node* body = node->data.fn_def->body;
    if (!body || body->type != NodeType::Block) return false;
    const bool unclosed = !body->end_token && body->start_token && body->start_token->pos.offset <= c && c < limit;
    if (!unclosed && !spans(body, c, false)) return false;
    result->fn = node;
    result->block = body;
    result->scope = body->data.block->scope;

    // Half-typed code (`f(1, ` or `S{` at the end of a body) leaves
    // statements the parser stopped inside: one without a last token holds a
    // cursor after its start up to where the next statement begins, and so
    // does one with a call whose argument list was never closed.
    auto statement_step = [&](Node* stmt, const Node* next) {
        if (!stmt) return false;
        const bool after_start = stmt->start_token && stmt->start_token->pos.offset <= c &&
                                 !(next && next->start_token && next->start_token->pos.offset <= c);
        const bool holds = (after_start && !stmt->end_token) || spans_loosely(stmt, c);
        if (Node* dot = find_dot_expr(stmt, cursor)) {
            result->dot_expr = dot;
            result->is_dot = true;
            // Inside the statement's extent the access keeps the body's
            // scope; found from outside it, the scope at the cursor.
            if (!holds) result->scope = find_stmt_scope(stmt, c, result->scope);
            return true;
        }
        if (!holds) {
            if (!after_start || !find_fn_call(stmt, cursor, result)) return false;
            result->stmt = stmt;
            result->scope = find_stmt_scope(stmt, c, result->scope);
            return true;
        }
        find_fn_call(stmt, cursor, result);
        if (Node* construct = find_construct_expr(stmt, cursor)) result->construct_expr = construct;
        result->stmt = stmt;
        result->scope = find_stmt_scope(stmt, c, result->scope);
        return true;
    };
    const array<Node*>& statements = body->data.block->statements;
    Node* return_expr = body->data.block->return_expr;
    for (size_t i = 0; i < statements.size(); ++i) {
        if (statement_step(statements[i], i + 1 < statements.size() ? statements[i + 1] : return_expr)) return true;
    }
    return statement_step(return_expr, nullptr);
}

ScanResult Analyzer::scan(ast::Module* module, Pos pos) {
    ScanResult result;
    result.module = module;
    result.pos = pos;
    if (module) result.scope = module->scope;
    if (!module || !module->root || module->root->type != NodeType::Root) return result;

    Resolver resolver = get_resolver();
    ScopeResolver scopes(resolver.context()->allocator, resolver.context()->builtins);

    const array<Node*>& decls = module->root->data.root->top_level_decls;
    for (size_t i = 0; i < decls.size(); ++i) {
        const Node* next = i + 1 < decls.size() ? decls[i + 1] : nullptr;
        const Token* next_first = next ? first_token(next) : nullptr;
        if (scan(decls[i], pos, &result, next_first ? next_first->pos.offset : INT64_MAX)) break;
    }

    const int64_t c = pos.offset;
    Token* token = token_at(module, c);
    result.token = token;
    if (!token || !names_declaration(token->type)) return result;

    Node* node = token->node ? token->node : token->semantic_node;
    if (node) {
        if (Node* candidate = declaration_of(node, resolver)) result.decl = resolve_scanned_decl(candidate, result.scope);
    }
    if (result.decl) return result;

    Node* found = nullptr;
    if (result.construct_expr) {
        for (Node* init : result.construct_expr->data.construct_expr->field_inits) {
            if (!init || init->type != NodeType::FieldInitExpr) continue;
            const ast::FieldInitExpr* data = init->data.field_init_expr;
            if (data->field == token && data->resolved_field && data->resolved_field->node) {
                found = data->resolved_field->node;
                break;
            }
        }
    }
    if (!found && result.dot_expr && result.dot_expr->type == NodeType::DotExpr) {
        const ast::DotExpr* data = result.dot_expr->data.dot_expr;
        found = data->resolved_decl                                                ? data->resolved_decl
                : data->resolved_struct_member ? data->resolved_struct_member->node : nullptr;
    }
    if (!found && result.scope) found = scopes.find_symbol(token->str, result.scope);
    // `this` is bound in no scope: its identifier, which carries the
    // receiver's type, stands for it.
    if (!found && token->type == TokenType::KW_THIS && node && node->type == NodeType::Identifier &&
        node->data.identifier->kind == ast::IdentifierKind::This) {
        found = node;
    }
    result.decl = resolve_scanned_decl(found, result.scope);
    return result;
}

}  // namespace zk
