// Narrowing: the optional places a condition proves non-null, and the
// generated variables that stand for them in the code the condition guards.
// A later use of the place's name (or dotted path) finds the variable in the
// block's scope and gets its narrower type.

#include "context/context.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

bool is_null_literal(const ast::Node* node) {
    while (node && node->type == ast::NodeType::ParenExpr) node = node->data.child_expr;
    return node && node->type == ast::NodeType::LiteralExpr && node->token && node->token->type == TokenType::NULLP;
}

// The type of a place. A name whose own node is not resolved yet (the
// operator around it gave no type) has its declaration's type.
ZelType* place_type(ast::Node* place) {
    if (ZelType* type = Resolver::node_get_type(place)) return type;
    if (place->type != ast::NodeType::Identifier) return nullptr;
    ast::Node* decl = place->data.identifier->decl;
    return decl ? Resolver::node_get_type(decl) : nullptr;
}

}  // namespace

void Resolver::collect_narrowables(ast::Node* expr, bool when_truthy, array<ast::Node*>& out) {
    // Negations, parentheses, null tests and the right operands of `&&` /
    // `||` are followed in this loop; only a left operand of `&&` / `||`
    // recurses, as deep as the source nests them.
    while (expr) {
        switch (expr->type) {
            case ast::NodeType::ParenExpr:
                expr = expr->data.child_expr;
                continue;
            case ast::NodeType::UnaryOpExpr: {
                const ast::UnaryOpExpr* unary = expr->data.unary_op_expr;
                if (unary->is_suffix || unary->op_type != TokenType::LNOT) return;
                expr = unary->op1;
                when_truthy = !when_truthy;
                continue;
            }
            case ast::NodeType::BinOpExpr: {
                const ast::BinOpExpr* bin = expr->data.bin_op_expr;
                const bool tests_non_null = bin->op_type == (when_truthy ? TokenType::NE : TokenType::EQ);
                if (tests_non_null) {
                    if (is_null_literal(bin->op2)) {
                        expr = bin->op1;
                    } else if (is_null_literal(bin->op1)) {
                        expr = bin->op2;
                    } else {
                        return;
                    }
                    when_truthy = true;
                    continue;
                }
                if (bin->op_type == (when_truthy ? TokenType::LAND : TokenType::LOR)) {
                    collect_narrowables(bin->op1, when_truthy, out);
                    expr = bin->op2;
                    continue;
                }
                return;
            }
            case ast::NodeType::Identifier:
            case ast::NodeType::DotExpr: {
                ZelType* type = place_type(expr);
                if (when_truthy && type && type->kind == TypeKind::Optional) out.add(expr);
                return;
            }
            default:
                return;
        }
    }
}

ast::Node* Resolver::create_narrowed_var(ast::Node* expr, ast::Node* parent_stmt, ResolveScope& scope,
                                         ZelType* narrowed_type) {
    if (!expr) return nullptr;
    std::string name = build_narrowing_path(expr);
    if (name.empty() && expr->token) name = expr->token->get_name();
    if (name.empty() && expr->type == ast::NodeType::Identifier &&
        expr->data.identifier->kind == ast::IdentifierKind::This) {
        name = "this";
    }

    ZelType* type = narrowed_type;
    ast::Node* init = expr;
    if (!type) {
        ZelType* optional = place_type(expr);
        if (!optional || optional->kind != TypeKind::Optional) return nullptr;
        type = optional->data.pointer->elem;
        init = create_node(ast::NodeType::UnaryOpExpr);
        ast::UnaryOpExpr* unwrap = init->data.unary_op_expr;
        unwrap->op_type = TokenType::LNOT;
        unwrap->is_suffix = true;
        unwrap->op1 = expr;
        init->token = expr->token;
        init->module = expr->module;
        init->parent_fn = scope.parent_fn_node;
        init->resolved_type = type;
    }

    ast::Node* var = get_dummy_var(name, init);
    ast::VarDecl* data = var->data.var_decl;
    var->token = expr->token;
    var->module = expr->module;
    var->parent_fn = scope.parent_fn_node;
    data->narrowed_from = expr;
    data->initialized_at = parent_stmt;
    data->kind = ast::VarKind::Immutable;
    if (expr->type == ast::NodeType::Identifier) {
        const ast::Node* decl = expr->data.identifier->decl;
        if (decl && decl->type == ast::NodeType::VarDecl) data->kind = decl->data.var_decl->kind;
    }
    // The variable's type is known here; its initialiser is not checked again.
    var->resolved_type = type;
    if (ast::FnDef* fn = scope.parent_fn_def()) {
        var->decl_order = fn->next_decl_order++;
        // The variable is an alias of the place: it borrows the place's
        // storage, or carries what the place's value borrows.
        if (!scope.is_unsafe_block) {
            if (ast::Node* root = find_root_decl(expr)) {
                fn->add_ref_edge(var, root, -1);
            } else {
                add_borrow_source_edges(scope.parent_fn_node, expr, var, false, -1);
            }
        }
    }
    return var;
}

}  // namespace zk
