#pragma once

// The children of a node that run as part of it, in evaluation order, for
// the questions asked about `await`: which expressions of a function may
// suspend it. Nested functions and lambdas are never entered (their awaits
// suspend them, not the function around them); the catch block of a `try`
// is entered only when `include_try_catch` is set.

#include "ast/node.h"

namespace zk {

// Calls `visit(child)` for each non-null child and returns true as soon as
// a call does, else false.
template <typename Visit>
bool visit_async_children(ast::Node* node, bool include_try_catch, Visit&& visit) {
    auto one = [&](ast::Node* child) { return child && visit(child); };
    auto each = [&](const array<ast::Node*>& children) {
        for (ast::Node* child : children) {
            if (one(child)) return true;
        }
        return false;
    };
    if (!node) return false;
    switch (node->type) {
        case ast::NodeType::Block: {
            const ast::Block* block = node->data.block;
            return each(block->statements) || one(block->return_expr);
        }
        case ast::NodeType::ReturnStmt: return one(node->data.return_stmt->expr);
        case ast::NodeType::ThrowStmt: return one(node->data.throw_stmt->expr);
        case ast::NodeType::ParenExpr: return one(node->data.child_expr);
        case ast::NodeType::DotExpr: return one(node->data.dot_expr->expr);
        case ast::NodeType::TypeInfoExpr: return one(node->data.type_info_expr->expr);
        case ast::NodeType::PackExpansion: return one(node->data.pack_expansion->expr);
        case ast::NodeType::VarDecl: return one(node->data.var_decl->expr);
        case ast::NodeType::FieldInitExpr: return one(node->data.field_init_expr->value);
        case ast::NodeType::BinOpExpr: return one(node->data.bin_op_expr->op1) || one(node->data.bin_op_expr->op2);
        case ast::NodeType::UnaryOpExpr: return one(node->data.unary_op_expr->op1);
        case ast::NodeType::CastExpr: return one(node->data.cast_expr->expr);
        case ast::NodeType::PrefixExpr: return one(node->data.prefix_expr->expr);
        case ast::NodeType::IfExpr: {
            const ast::IfExpr* data = node->data.if_expr;
            return one(data->condition) || one(data->then_block) || one(data->else_node);
        }
        case ast::NodeType::FnCallExpr:
            return one(node->data.fn_call_expr->fn_ref_expr) || each(node->data.fn_call_expr->args);
        case ast::NodeType::ConstructExpr: {
            const ast::ConstructExpr* data = node->data.construct_expr;
            return one(data->type) || each(data->items) || each(data->field_inits) || one(data->spread_expr);
        }
        case ast::NodeType::IndexExpr: return one(node->data.index_expr->expr) || one(node->data.index_expr->subscript);
        case ast::NodeType::SliceExpr: {
            const ast::SliceExpr* data = node->data.slice_expr;
            return one(data->expr) || one(data->start) || one(data->end);
        }
        case ast::NodeType::RangeExpr: return one(node->data.range_expr->start) || one(node->data.range_expr->end);
        case ast::NodeType::WhileStmt: return one(node->data.while_stmt->condition) || one(node->data.while_stmt->body);
        case ast::NodeType::ForStmt: {
            const ast::ForStmt* data = node->data.for_stmt;
            return one(data->init) || one(data->condition) || one(data->post) || one(data->bind) ||
                   one(data->index_bind) || one(data->expr) || one(data->body);
        }
        case ast::NodeType::TryExpr: {
            const ast::TryExpr* data = node->data.try_expr;
            if (one(data->resolved_expr ? data->resolved_expr : data->expr)) return true;
            return include_try_catch && one(data->catch_block);
        }
        case ast::NodeType::SwitchExpr: return one(node->data.switch_expr->expr) || each(node->data.switch_expr->cases);
        case ast::NodeType::CaseExpr: {
            const ast::CaseExpr* data = node->data.case_expr;
            return each(data->clauses) || one(data->destructure_pattern) || one(data->body);
        }
        case ast::NodeType::DestructureDecl: return one(node->data.destructure_decl->expr);
        case ast::NodeType::TupleExpr: return each(node->data.tuple_expr->items);
        default: return false;
    }
}

}  // namespace zk
