// Blocks and `return`: the statements of a body in order, the value of a
// value block, and the check of a returned value against the function's
// result type.

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

ZelType* Resolver::case_block(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::Block* block = node->data.block;
    ResolveScope child_scope = scope.set_block(block);
    if (block->is_unsafe) {
        if (m_module && m_module->kind == ast::ModuleKind::ZM) {
            error(node, errors::UNSAFE_IN_MANAGED_MODE);
            return m_ctx->system_types.void_;
        }
        child_scope = child_scope.set_is_unsafe_block(true);
    }
    const BlockStart start = block_start(scope);
    // By index: checking a statement may append statements.
    for (size_t i = 0; i < block->statements.size(); ++i) {
        const size_t temps = block->stmt_temp_vars.size();
        ast::Node* statement = block->statements[i];
        ZelType* type = resolve(statement, child_scope, 0);
        ensure_temp_owner(statement, type, child_scope, false);
        stamp_stmt_temps(block, temps, i);
    }

    if (ast::Node* value = block->return_expr) {
        const size_t temps = block->stmt_temp_vars.size();
        ZelType* type = resolve(value, child_scope, 0);
        if (type && type->kind != TypeKind::Void) {
            stamp_stmt_temps(block, temps, block->statements.size());
            snapshot_flow(block, scope, start);
            return type;
        }
        // A trailing expression without a value is one more statement.
        ensure_temp_owner(value, type, child_scope, false);
        value->index = static_cast<int32_t>(block->statements.size());
        block->statements.add(value);
        block->return_expr = nullptr;
        stamp_stmt_temps(block, temps, static_cast<size_t>(value->index));
    }
    snapshot_flow(block, scope, start);
    return m_ctx->system_types.void_;
}

void Resolver::stamp_stmt_temps(ast::Block* block, size_t first, size_t statement_index) {
    for (size_t i = first; i < block->stmt_temp_vars.size(); ++i) {
        ast::Node* temp = block->stmt_temp_vars[i];
        if (temp->type == ast::NodeType::VarDecl) temp->data.var_decl->stmt_owner_index = static_cast<int32_t>(statement_index);
    }
}

// A returned local or parameter that owns its value leaves the function
// instead of being destroyed in it; a returned temporary moves the same way.
void Resolver::mark_returned_value_moved(ast::Node* expr, ZelType* expr_type) {
    if (expr->type != ast::NodeType::Identifier) {
        if (expr_type) mark_temp_moved_if_needed(expr, expr_type);
        return;
    }
    const ast::Identifier* id = expr->data.identifier;
    if (id->kind != ast::IdentifierKind::Value || !id->decl) return;
    const ast::Node* decl = id->decl;
    const bool owns = decl->type == ast::NodeType::ParamDecl ||
                      (decl->type == ast::NodeType::VarDecl && decl->parent_fn && !decl->data.var_decl->is_field &&
                       !decl->data.var_decl->narrowed_from);
    if (owns && type_needs_destruction(expr_type)) expr->analysis.moved = true;
}

ZelType* Resolver::case_return_stmt(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::Node* expr = node->data.return_stmt->expr;
    ZelType* fn_type = scope.parent_fn;
    if (fn_type && fn_type->kind == TypeKind::FnLambda) fn_type = fn_type->data.fn_lambda->fn;
    ZelType* return_type = fn_type && fn_type->kind == TypeKind::Fn ? fn_type->data.fn->return_type : nullptr;
    if (return_type && return_type->kind == TypeKind::Never) {
        error(node, errors::RETURN_FROM_NEVER);
        return nullptr;
    }

    ZelType* expected = return_type;
    const ast::FnDef* fn_def = scope.parent_fn_def();
    if (fn_def && fn_def->is_async() && is_promise_type(return_type)) expected = get_promise_value_type(return_type);
    ZelType* expr_hint = expected && expected->kind != TypeKind::Infer ? expected : nullptr;
    ResolveScope expr_scope = scope.set_is_escaping(true).set_value_type(expr_hint);
    ZelType* expr_type = expr ? resolve(expr, expr_scope, 0) : m_ctx->system_types.void_;

    // A lambda whose result is inferred takes the first returned type; a
    // returned value that failed (reported there) makes it unknown, so that
    // a call inferring from the lambda reports nothing more.
    if (return_type && return_type->kind == TypeKind::Infer && expr && !expr_type &&
        !return_type->data.infer.inferred_type) {
        return_type->data.infer.inferred_type = create_type(TypeKind::Unknown);
    }
    if (return_type && return_type->kind == TypeKind::Infer && expr_type && !return_type->data.infer.inferred_type &&
        expr_type->kind != TypeKind::Placeholder && expr_type->kind != TypeKind::Infer) {
        return_type->data.infer.inferred_type = expr_type;
        if (!expr_type->is_placeholder) return_type->is_placeholder = false;
    }
    if (expected && expected->kind == TypeKind::Infer) expected = expected->data.infer.inferred_type;

    if (expected) {
        if (expr) {
            check_assignment(expr, expr_type, expected, &scope, false);
        } else if (expected != m_ctx->rt_unit_type) {
            // A bare `return` is reported at the statement: it has no value node.
            check_assignment(node, expr_type, expected, &scope, false);
        }
    }
    // The returned value leaves the function through this statement.
    if (expr && scope.parent_fn_node) track_move_sink(scope.parent_fn_node, expr, expr_type, node, return_type);
    // A result that failed, or none to take a value (the value was refused
    // above): what the value borrows goes nowhere to outlive.
    if (!expected || (!holds_unknown(expected) && expected != m_ctx->system_types.void_)) {
        record_return_borrows(node, expr, expr_type, scope);
    }
    if (expr && !expr->analysis.moved) mark_returned_value_moved(expr, expr_type);
    return return_type;
}

}  // namespace zk
