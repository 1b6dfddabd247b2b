// The cursor scan: what lies under one byte offset of a processed module.
//
// Every walker here recurses over expression and statement trees. The parser
// bounds the depth of every tree it builds, so the recursion is bounded too.
// Nodes are compared with the cursor through the byte offsets of their first
// and last tokens only; the scan never reads the source text.
#include "analyzer/cursor_scan.h"

#include <algorithm>
#include <array>
#include <limits>

#include "analyzer/analyzer.h"
#include "analyzer/symbol_info.h"
#include "ast/children.h"
#include "resolver/resolver.h"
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

// Where a node's last token stands. A node the parser left at the end of
// the input (`{ let a = 1; a` with nothing after it), whose last token is
// the end of input, holds every cursor after its start: the text there is
// still being typed.
int64_t last_offset(const Token* end) {
    return end->type == TokenType::END ? std::numeric_limits<int64_t>::max() : end->pos.offset;
}

// The node's first token begins at or before the cursor and its last token
// at or after it. Loosely, a cursor just after a last token of one character
// (a closing brace) counts too.
bool spans(const Node* node, int64_t c, bool loosely) {
    if (!node || !node->start_token || !node->end_token) return false;
    const int64_t s = node->start_token->pos.offset;
    const int64_t e = last_offset(node->end_token);
    if (s <= c && c <= e) return true;
    return loosely && s <= c - 1 && c - 1 <= e;
}

bool spans_loosely(const Node* node, int64_t c) { return spans(node, c, true); }

const Token* last_token(const Node* node) { return node->end_token ? node->end_token : node->token; }
const Token* first_token(const Node* node) { return node->start_token ? node->start_token : node->token; }

// ---- Children -------------------------------------------------------------------

// Calls `visit` on each expression and statement child of `node` as written,
// in source order, until it answers true; answers whether one did. Types and
// what resolution added to the tree are not visited: the walkers follow what
// the user typed. A function definition among them is a lambda, whose body
// is a child like any other.
template <typename Visit>
bool any_child(Node* node, Visit&& visit) {
    return ast::visit_children(node, [&](Node* child, ast::ChildRole role) {
        return role == ast::ChildRole::Written && visit(child);
    });
}

}  // namespace

// Expressions carry no first and last token of their own, only their main
// token (an operator, a dot, a parenthesis); their extent is found through
// their operands. Each step goes one level down, so the walks end within the
// tree's depth.
const Token* expr_first_token(const Node* node) {
    if (!node) return nullptr;
    if (node->start_token) return node->start_token;
    const Token* first = node->token;
    const Node* child_found = nullptr;
    any_child(const_cast<Node*>(node), [&](Node* child) {
        child_found = child;
        return true;
    });
    const Token* inner = expr_first_token(child_found);
    if (inner && (!first || inner->pos.offset < first->pos.offset)) first = inner;
    return first;
}

const Token* expr_last_token(const Node* node) {
    if (!node) return nullptr;
    if (node->end_token) return node->end_token;
    const Token* last = node->token;
    if (node->type == NodeType::DotExpr && node->data.dot_expr->field) last = node->data.dot_expr->field;
    const Node* child_found = nullptr;
    any_child(const_cast<Node*>(node), [&](Node* child) {
        child_found = child;
        return false;
    });
    const Token* inner = expr_last_token(child_found);
    if (inner && (!last || inner->pos.offset > last->pos.offset)) last = inner;
    return last;
}

ZelType* chained(ZelType* type, const Token* dot) {
    if (type && dot && dot->type == TokenType::QUES_DOT && type->kind == TypeKind::Optional && type->get_elem()) {
        return type->get_elem();
    }
    return type;
}

ZelType* constructed_type(const ScanResult& result) {
    const Node* construct = result.construct_expr;
    if (!construct) return result.construct_type;
    if (construct->resolved_type) return construct->resolved_type;
    const Node* written = construct->data.construct_expr->type;
    return written && written->resolved_type ? Resolver::to_value_type(written->resolved_type) : nullptr;
}

Node* dot_operand(const Node* access) {
    if (access->type == NodeType::DotExpr) return access->data.dot_expr->expr;
    if (access->type == NodeType::TypeInfoExpr) return access->data.type_info_expr->expr;
    return nullptr;
}

namespace {

// Whether something inside `node` can stand at the cursor: a node that
// begins after it holds nothing the walkers look for. Children come in
// source order, so this also ends a walk over siblings early. Only a first
// token tells where a node begins: the main token of an operator stands
// after its left operand.
bool begins_after(const Node* node, int64_t c) {
    return node->start_token && node->start_token->pos.offset > c;
}

// ---- Member access -----------------------------------------------------------

// A member access matches from just after its dot through the end of a
// member name that follows the dot directly; in a chain the innermost match
// wins, so the access being typed is the one whose dot the cursor follows.
Node* find_dot_expr(Node* node, const Cursor& cursor) {
    if (!node) return nullptr;
    const int64_t c = cursor.offset;
    if (node->type == NodeType::DotExpr || node->type == NodeType::TypeInfoExpr) {
        const bool dot = node->type == NodeType::DotExpr;
        Node* operand = dot ? node->data.dot_expr->expr : node->data.type_info_expr->expr;
        if (!node->token) return nullptr;
        const int64_t d = node->token->pos.offset;
        bool match = false;
        if (dot) {
            // After "." or "?." (an optional chain).
            const int64_t after = d + scan_token_width(node->token);
            const Token* field = node->data.dot_expr->field;
            const int64_t w = field ? scan_token_width(field) : 0;
            match = c == after || (d < c && c <= after + w);
        } else {
            // ".(type)" is seven characters.
            match = !cursor.later && d <= c && c <= d + 7;
        }
        Node* inner = find_dot_expr(operand, cursor);
        return inner ? inner : match ? node : nullptr;
    }
    Node* found = nullptr;
    any_child(node, [&](Node* child) {
        if (begins_after(child, c)) return true;
        found = find_dot_expr(child, cursor);
        return found != nullptr;
    });
    return found;
}

// ---- Calls -----------------------------------------------------------------------

bool find_fn_call(Node* node, const Cursor& cursor, ScanResult* result);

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
    const Token* callee_last = expr_last_token(callee);
    const Token* call_last = node->end_token;
    // A call closed by its parenthesis ends there, or at the semicolon that
    // follows it when it makes a statement; any other last token is where
    // the parser gave up inside the argument list.
    // (The parenthesis before that semicolon may be the last argument's own:
    // `f(g(1);` typed above the next statement.)
    bool unclosed = !call_last || call_last->type != TokenType::RPAREN;
    if (unclosed && call_last && call_last->type == TokenType::SEMICOLON) {
        const Token* before = token_before(cursor.module, call_last);
        unclosed = !before || before->type != TokenType::RPAREN ||
                   (!data->args.empty() && expr_last_token(data->args.back()) == before);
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
                const Token* first = expr_first_token(data->args[count - 1]);
                if (first && first->pos.offset <= c) break;
                --count;
            }
        }
        for (size_t i = 0; i < count; ++i) {
            const Token* first = expr_first_token(data->args[i]);
            if (first && first->pos.offset <= c) result->active_param = static_cast<int>(i);
        }
        if (count > 0) {
            // After the last argument (past a trailing comma or a blank) the
            // next argument is being typed.
            const Token* last = expr_last_token(data->args[count - 1]);
            if (last && c > token_end(last)) result->active_param = static_cast<int>(count);
        }
        return true;
    }
    if (find_fn_call(callee, cursor, result)) return true;
    return first_fn_call(data->args, cursor, result);
}

bool find_fn_call(Node* node, const Cursor& cursor, ScanResult* result) {
    if (!node) return false;
    if (node->type == NodeType::FnCallExpr) return find_call_rule(node, cursor, result);
    return any_child(node, [&](Node* child) {
        return !begins_after(child, cursor.offset) && find_fn_call(child, cursor, result);
    });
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
    // Without a last token the parser stopped inside the braces: the
    // construct runs on to wherever the statement around it is bounded.
    if (body_start < 0 || body_start >= c || (node->end_token && c > last_offset(node->end_token))) return nullptr;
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
    if (node->type == NodeType::ConstructExpr) return find_construct_rule(node, cursor);
    Node* found = nullptr;
    any_child(node, [&](Node* child) {
        if (begins_after(child, cursor.offset)) return true;
        found = find_construct_expr(child, cursor);
        return found != nullptr;
    });
    return found;
}

// ---- Scopes ----------------------------------------------------------------------

// Whether a cursor is past a node that ends with `end`. A node that ends on
// a token other than "}" or ";" was left unfinished (`{ let x = 1; na` with
// the next statement behind it): a cursor right at the end of that token,
// where the name is being typed, is still in it.
bool past_end(const Token* end, int64_t c) {
    if (c - 1 <= end->pos.offset || end->type == TokenType::END) return false;
    return end->type == TokenType::RBRACE || end->type == TokenType::SEMICOLON || c > token_end(end);
}

// The last token of a node's extent: an arrow body without braces ends
// where its value ends.
const Token* extent_end(const Node* node) {
    if (node->end_token) return node->end_token;
    if (node->type == NodeType::Block && node->data.block->return_expr) return node->data.block->return_expr->end_token;
    return nullptr;
}

// The scope of the innermost block inside `node` that holds the cursor, or
// null when none does. Only statements and blocks know their extent; an
// expression is looked through, so a block of a lambda or of a loop that
// holds the cursor is found whatever statement or expression holds it. A
// node whose last token is missing (the parser stopped inside it) holds
// every cursor after its start.
Scope* innermost_scope(Node* node, int64_t c) {
    if (node->start_token) {
        if (node->start_token->pos.offset > c) return nullptr;
        const Token* end = extent_end(node);
        if (end && past_end(end, c)) return nullptr;
    }
    if (node->type == NodeType::IfExpr) {
        const ast::IfExpr* data = node->data.if_expr;
        // The name an if-let binds is visible from its own declaration.
        if (spans_loosely(data->binding_decl, c) && data->then_block &&
            data->then_block->type == NodeType::Block && data->then_block->data.block->scope) {
            return data->then_block->data.block->scope;
        }
    }
    if (node->type == NodeType::ForStmt) {
        // The variable of a counting loop is visible in its condition and
        // step, which are no blocks: they see the loop's scope, which its
        // body carries.
        const ast::ForStmt* data = node->data.for_stmt;
        const Node* body = data->body;
        const Token* init_end = data->init ? last_token(data->init) : nullptr;
        if (data->kind == ast::ForLoopKind::Ternary && init_end && init_end->pos.offset < c && body &&
            body->type == NodeType::Block && body->data.block->scope &&
            (!body->start_token || c <= body->start_token->pos.offset)) {
            return body->data.block->scope;
        }
    }
    Scope* found = nullptr;
    any_child(node, [&](Node* child) {
        found = innermost_scope(child, c);
        return found != nullptr;
    });
    if (found) return found;
    return node->type == NodeType::Block ? node->data.block->scope : nullptr;
}

Scope* find_stmt_scope(Node* node, int64_t c, Scope* scope) {
    Scope* found = node ? innermost_scope(node, c) : nullptr;
    return found ? found : scope;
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
        case NodeType::VarDecl: {
            // `...Base;` declares no name the user wrote: its token is the
            // embedded type's, and the cursor on it asks about that type.
            const ast::VarDecl* var = node->data.var_decl;
            if (!var->is_embed || var->is_field || !var->type) return node;
            Node* type = var->type;
            if (type->type == NodeType::SubtypeExpr) type = type->data.subtype_expr->type;
            return type && type->type != NodeType::VarDecl ? declaration_of(type, resolver) : nullptr;
        }
        case NodeType::DotExpr: {
            const ast::DotExpr* data = node->data.dot_expr;
            if (data->resolved_decl) return data->resolved_decl;
            return data->resolved_struct_member ? data->resolved_struct_member->node : nullptr;
        }
        default: return node;
    }
}

// ---- Half-typed text ------------------------------------------------------------

bool is_member_dot(const Token* token) { return token->type == TokenType::DOT || token->type == TokenType::QUES_DOT; }

// A name chain `a.b.c` of tokens, looked up from a scope: the first name's
// declaration (or the node the parser made of it, when typed), then each
// member by name. The declaration and type of the last name; nulls when a
// link is missing.
struct ChainEnd {
    Node* decl = nullptr;
    ZelType* type = nullptr;
};

ChainEnd resolve_chain(const array<Token*>& tokens, size_t first, size_t last, Scope* scope, ZelType* receiver,
                       Resolver& resolver, ScopeResolver& scopes) {
    ChainEnd end;
    const Token* head = tokens[first];
    Node* made = head->node;
    if (made && made->resolved_type && (made->type == NodeType::Identifier || head->type == TokenType::KW_THIS)) {
        end.decl = made->type == NodeType::Identifier ? made->data.identifier->decl : made;
        end.type = made->resolved_type;
    } else if (head->type == TokenType::IDEN) {
        end.decl = imported_declaration(scopes.find_symbol(head->str, scope));
        end.type = end.decl ? end.decl->resolved_type : nullptr;
    } else if (head->type == TokenType::KW_THIS) {
        // Left unresolved (in the arguments of a call whose count is still
        // wrong): the receiver of the method around the cursor.
        end.type = receiver;
    }
    for (size_t k = first + 2; k <= last && end.type; k += 2) {
        ChainEnd next;
        // An enum's name is followed by one of its variants.
        const ZelType* named = end.type->kind == TypeKind::TypeSymbol ? end.type->data.type_symbol.underlying_type
                                                                       : nullptr;
        if (named && named->kind == TypeKind::Enum && named->data.enum_) {
            for (const ZelEnumVariant* variant : named->data.enum_->variants) {
                if (variant && variant->node && variant->name == tokens[k]->str) {
                    next = {variant->node, variant->resolved_type};
                    break;
                }
            }
            end = next;
            continue;
        }
        ZelTypeStruct* record = resolver.resolve_struct_type(chained(end.type, tokens[k - 1]));
        if (record) {
            for (ZelStructMember* member : record->members) {
                if (member && member->node && member->get_name() == tokens[k]->str) {
                    next = {member->node, member->resolved_type};
                    break;
                }
            }
        }
        end = next;
    }
    return end;
}

// The first token of the name chain that ends at `last` (a name or `this`).
size_t chain_start(const array<Token*>& tokens, size_t last, size_t floor) {
    size_t k = last;
    while (k >= floor + 2 && is_member_dot(tokens[k - 1]) &&
           (tokens[k - 2]->type == TokenType::IDEN || tokens[k - 2]->type == TokenType::KW_THIS)) {
        k -= 2;
    }
    return k;
}

bool is_name(const Token* token) { return token->type == TokenType::IDEN || token->type == TokenType::KW_THIS; }

// The struct whose method (or a lambda in it) is `fn`; null outside one.
ZelType* receiver_type(const Node* fn) {
    while (fn && fn->type == NodeType::FnDef && fn->data.fn_def->fn_kind == ast::FnKind::Lambda) fn = fn->parent_fn;
    const Node* owner = fn ? fn->parent : nullptr;
    if (!owner || owner->type != NodeType::StructDecl || !owner->resolved_type) return nullptr;
    ZelType* type = owner->resolved_type;
    return type->kind == TypeKind::TypeSymbol ? type->data.type_symbol.underlying_type : type;
}

// Reads the text before the cursor back to the start of the statement being
// typed: a member-access dot right before the cursor (or before the name
// being typed), else the innermost open call or construct, with the number
// of commas at its level before the cursor. Runs only where the tree gave
// none of these; one step per token back to the statement's start.
void scan_typed_tokens(ast::Module* module, int64_t c, ScanResult* result, Resolver& resolver, ScopeResolver& scopes) {
    const array<Token*>& tokens = module->tokens;
    ZelType* const receiver = receiver_type(result->fn);
    const int64_t floor_offset = result->block->start_token ? result->block->start_token->pos.offset : 0;
    auto at = std::lower_bound(tokens.begin(), tokens.end(), c,
                               [](const Token* t, int64_t off) { return t && t->pos.offset < off; });
    if (at == tokens.begin()) return;
    size_t i = static_cast<size_t>(at - tokens.begin()) - 1;
    size_t floor = i;
    while (floor > 0 && tokens[floor]->pos.offset > floor_offset) --floor;

    // A member access: `a.b.` or `a.b.pa` with the cursor in `pa` (a name
    // right after its dot, as the tree's accesses match).
    size_t dot = i;
    if (tokens[dot]->type == TokenType::IDEN && token_end(tokens[dot]) >= c && dot > floor &&
        token_end(tokens[dot - 1]) == tokens[dot]->pos.offset) {
        --dot;
    }
    if (is_member_dot(tokens[dot]) && dot > floor && is_name(tokens[dot - 1])) {
        const size_t last = dot - 1;
        const size_t start = chain_start(tokens, last, floor);
        const ChainEnd end = resolve_chain(tokens, start, last, result->scope, receiver, resolver, scopes);
        if (end.type) {
            result->dot_type = chained(end.type, tokens[dot]);
            result->is_dot = true;
        }
        // The call around the access is read on from before it.
        if (start <= floor) return;
        i = start - 1;
    }

    int parens = 0, brackets = 0, braces = 0, commas = 0;
    for (size_t k = i + 1; k-- > floor + 1;) {
        const Token* t = tokens[k];
        const bool level = parens == 0 && brackets == 0 && braces == 0;
        switch (t->type) {
            case TokenType::RPAREN: ++parens; break;
            case TokenType::RBRACK: ++brackets; break;
            case TokenType::RBRACE: ++braces; break;
            case TokenType::LBRACK:
                // Inside an array literal its commas are not the call's.
                if (brackets > 0) --brackets; else commas = 0;
                break;
            case TokenType::COMMA:
                if (level) ++commas;
                break;
            case TokenType::SEMICOLON:
                if (level) return;
                break;
            case TokenType::LPAREN: {
                if (parens > 0) {
                    --parens;
                    break;
                }
                if (!is_name(tokens[k - 1])) {
                    commas = 0;  // a parenthesised expression
                    break;
                }
                const ChainEnd end =
                    resolve_chain(tokens, chain_start(tokens, k - 1, floor), k - 1, result->scope, receiver, resolver,
                                  scopes);
                if (end.decl && end.decl->type == NodeType::FnDef) {
                    result->callee = end.decl;
                    result->active_param = commas;
                }
                return;
            }
            case TokenType::LBRACE: {
                if (braces > 0) {
                    --braces;
                    break;
                }
                // `T{`, but not a block after a return type, a catch or a
                // loop's range (`-> T {`, `catch E {`, `in n {`).
                const Token* name = tokens[k - 1];
                const Token* before = k >= 2 ? tokens[k - 2] : nullptr;
                if (name->type != TokenType::IDEN || (before && (before->type == TokenType::RPAREN ||
                                                                 before->type == TokenType::KW_CATCH ||
                                                                 before->type == TokenType::KW_AS))) {
                    return;
                }
                const ChainEnd end =
                    resolve_chain(tokens, chain_start(tokens, k - 1, floor), k - 1, result->scope, receiver, resolver,
                                  scopes);
                const bool buildable = end.decl && (end.decl->type == NodeType::StructDecl ||
                                                    end.decl->type == NodeType::EnumVariant);
                if (buildable && end.type) {
                    result->construct_type = end.type;
                    result->construct_open = t;
                    result->active_param = commas;
                }
                return;
            }
            default: break;
        }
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
    const bool unclosed = (!body->end_token || body->end_token->type == TokenType::END) && body->start_token &&
                          body->start_token->pos.offset <= c && c < limit;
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
        const bool holds =
            (after_start && (!stmt->end_token || !past_end(stmt->end_token, c))) || spans_loosely(stmt, c);
        if (Node* dot = find_dot_expr(stmt, cursor)) {
            result->dot_expr = dot;
            result->is_dot = true;
            // An access typed as an argument keeps its call in view for
            // signature help. (One without a type is read from the tokens
            // before the cursor, callee and all.)
            const Node* operand = dot_operand(dot);
            if (operand && operand->resolved_type) find_fn_call(stmt, cursor, result);
            // Inside the statement's extent the access keeps the body's
            // scope; found from outside it, the scope at the cursor.
            if (!holds) result->scope = find_stmt_scope(stmt, c, result->scope);
            return true;
        }
        if (!holds) {
            if (!after_start || !find_fn_call(stmt, cursor, result)) return false;
            // A construct being typed as an argument (`f(P{x: 1, `).
            if (Node* construct = find_construct_expr(stmt, cursor)) result->construct_expr = construct;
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
    // Text being typed that the parser could not build, or built without
    // types (the statement after the cursor taken into it), is read from
    // the tokens before the cursor.
    const Node* operand = result.dot_expr ? dot_operand(result.dot_expr) : nullptr;
    const bool untyped_dot = result.dot_expr && !(operand && operand->resolved_type);
    const bool untyped_construct = result.construct_expr && !result.construct_expr->resolved_type;
    if (result.block && (!result.fn_call || untyped_construct) && (!result.dot_expr || untyped_dot) &&
        (!result.construct_expr || untyped_construct)) {
        scan_typed_tokens(module, c, &result, resolver, scopes);
        if (result.construct_type) result.construct_expr = nullptr;
    }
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
