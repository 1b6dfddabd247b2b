#pragma once

// The children of a node that run as part of it, for the questions asked
// about `await`: which expressions of a function may suspend it. Nested
// functions and lambdas are never entered (their awaits suspend them, not
// the function around them); the catch block of a `try` is entered only
// when `include_try_catch` is set. Types hold nothing that runs.

#include "ast/children.h"

namespace zk {

// Calls `visit(child)` for each non-null child and returns true as soon as
// a call does, else false.
template <typename Visit>
bool visit_async_children(ast::Node* node, bool include_try_catch, Visit&& visit) {
    if (!node) return false;
    switch (node->type) {
        case ast::NodeType::FnDef: return false;
        case ast::NodeType::TryExpr: {
            const ast::TryExpr* data = node->data.try_expr;
            ast::Node* tried = data->resolved_expr ? data->resolved_expr : data->expr;
            if (tried && visit(tried)) return true;
            return include_try_catch && data->catch_block && visit(data->catch_block);
        }
        default:
            return ast::visit_children(node, [&](ast::Node* child, ast::ChildRole role) {
                return role == ast::ChildRole::Written && visit(child);
            });
    }
}

}  // namespace zk
