// Unary operators, as far as whole bodies need them to be checked: the sign
// of a number and `move`. The other operators give no type yet, which every
// check takes as "already reported" and accepts.

#include "resolver/resolver.h"

namespace zk {

ZelType* Resolver::case_unary_op_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::UnaryOpExpr* unary = node->data.unary_op_expr;
    switch (unary->op_type) {
        case TokenType::SUB:
        case TokenType::ADD: {
            // The operand does not take the expected type: `-1` is an int.
            ResolveScope operand_scope = scope.set_value_type(nullptr);
            ZelType* type = resolve(unary->op1, operand_scope, 0);
            if (!type) return nullptr;
            const bool numeric = type->kind == TypeKind::Int || type->kind == TypeKind::Float ||
                                 type->kind == TypeKind::Byte || type->kind == TypeKind::Rune;
            return numeric ? type : nullptr;
        }
        case TokenType::KW_MOVE: {
            ResolveScope operand_scope = scope;
            ZelType* type = resolve(unary->op1, operand_scope, 0);
            if (!type) return nullptr;
            ast::Node* operand = unary->op1;
            ast::Node* root = operand && operand->type == ast::NodeType::Identifier ? operand->data.identifier->decl
                                                                                    : nullptr;
            ast::FnDef* fn = scope.parent_fn_def();
            if (fn && root && (root->type == ast::NodeType::VarDecl || root->type == ast::NodeType::ParamDecl)) {
                fn->add_sink_edge(root, node, ast::SinkKind::Definite);
            }
            node->analysis.moved = true;
            return type;
        }
        default: return nullptr;
    }
}

}  // namespace zk
