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
            // A literal is a place too: `&1` and `&move 2` refer to storage
            // made for the value.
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
    // Member access is checked for narrowing on every read, so the path is
    // built without a list of its parts: one walk finds the root and the
    // length, a second writes the names from the end of the text backwards.
    size_t length = 0;
    ast::Node* root = expr;
    while (root && root->type == ast::NodeType::DotExpr) {
        const ast::DotExpr* dot = root->data.dot_expr;
        length += 1 + (dot->field ? dot->field->name_view().size() : 0);
        root = dot->expr;
    }
    if (!root || root->type != ast::NodeType::Identifier || root->name.empty()) return {};
    std::string path(root->name.size() + length, '.');
    size_t end = path.size();
    for (ast::Node* node = expr; node != root; node = node->data.dot_expr->expr) {
        const ast::DotExpr* dot = node->data.dot_expr;
        const std::string_view name = dot->field ? dot->field->name_view() : std::string_view();
        end -= name.size();
        name.copy(path.data() + end, name.size());
        --end;  // the '.' before the name
    }
    root->name.copy(path.data(), root->name.size());
    return path;
}

}  // namespace zk
