// Which nodes an expression borrows from or copies, and the projection
// nodes that track tuple elements and struct fields one by one.

#include "flow/ownership.h"
#include "resolver/resolver.h"

namespace zk {

ast::Node* Resolver::find_root_decl(ast::Node* node) {
    // Walks down to the storage: through unary operators, member accesses
    // (their resolved form first), parentheses and indexing.
    while (node) {
        switch (node->type) {
            case ast::NodeType::ParamDecl:
            case ast::NodeType::VarDecl:
                return node;
            case ast::NodeType::UnaryOpExpr:
                node = node->data.unary_op_expr->op1;
                break;
            case ast::NodeType::Identifier:
                return node->data.identifier->kind == ast::IdentifierKind::Value ? node->data.identifier->decl : node;
            case ast::NodeType::DotExpr: {
                const ast::DotExpr* dot = node->data.dot_expr;
                node = dot->resolved_expr ? dot->resolved_expr : dot->expr;
                break;
            }
            case ast::NodeType::ParenExpr:
                node = node->data.child_expr;
                break;
            case ast::NodeType::IndexExpr:
                node = node->data.index_expr->expr;
                break;
            default:
                return nullptr;
        }
    }
    return nullptr;
}
ast::Node* Resolver::find_projection_owner(ast::Node*) { return nullptr; }
ast::Node* Resolver::get_tuple_projection_node(ast::Node*, int, bool) { return nullptr; }
ast::Node* Resolver::get_field_projection_node(ast::Node*, ZelStructMember*, bool) { return nullptr; }
void Resolver::add_borrow_source_edges(ast::Node*, ast::Node*, ast::Node*, bool, int64_t) {}
bool Resolver::is_borrowing_type(ZelType*) { return false; }

bool type_may_propagate_borrow_deps(Resolver&, ZelType*) { return false; }
void append_leaf_borrow_roots(const ast::FlowState&, ast::Node*, array<ast::Node*>&, bool) {}
void collect_expr_borrow_roots(Resolver&, const ast::FlowState&, ast::Node*, array<ast::Node*>&) {}

}  // namespace zk
