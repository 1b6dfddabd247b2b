// Places (expressions that name storage) and the paths under which a
// narrowed variable stands for one.

#include "resolver/resolver.h"

namespace zk {

bool Resolver::is_addressable(ast::Node* node) {
    // Unwraps and parentheses are walked in a loop: a chain of them is as
    // long as the source makes it.
    while (node) {
        switch (node->type) {
            case ast::NodeType::Identifier:
            case ast::NodeType::DotExpr:
            case ast::NodeType::IndexExpr:
            case ast::NodeType::LiteralExpr:
                return true;
            case ast::NodeType::ParenExpr:
                node = node->data.child_expr;
                continue;
            case ast::NodeType::UnaryOpExpr: {
                const ast::UnaryOpExpr* unary = node->data.unary_op_expr;
                if (unary->is_suffix && unary->op_type == TokenType::LNOT) {
                    node = unary->op1;
                    continue;
                }
                return !unary->is_suffix && (unary->op_type == TokenType::MUL || unary->op_type == TokenType::KW_MOVE);
            }
            default:
                return false;
        }
    }
    return false;
}

std::string build_narrowing_path(ast::Node* expr) {
    // Collect the member names from the outside in, then join them from the
    // root: a long chain is walked once, without recursion.
    array<const Token*> fields;
    while (expr && expr->type == ast::NodeType::DotExpr) {
        const ast::DotExpr* dot = expr->data.dot_expr;
        fields.push_back(dot->field);
        expr = dot->expr;
    }
    if (!expr || expr->type != ast::NodeType::Identifier || expr->name.empty()) return {};
    std::string path = expr->name;
    for (size_t i = fields.size(); i-- > 0;) {
        path += '.';
        if (fields[i]) path += fields[i]->get_name();
    }
    return path;
}

}  // namespace zk
