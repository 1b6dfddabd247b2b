// The prefix operators `sizeof` and `delete`. `delete` ends the life of
// what its operand owns: it is refused in managed mode, needs an unsafe
// block, and sinks the operand's root and everything that root borrows
// from in the function's flow.

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

ZelType* Resolver::case_prefix_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::PrefixExpr* prefix = node->data.prefix_expr;
    if (!prefix->prefix) return nullptr;
    switch (prefix->prefix->type) {
        case TokenType::KW_SIZEOF: {
            ZelType* type = nullptr;
            if (m_ctx->revision == Revision::Later) {
                ResolveScope operand_scope = scope.set_is_sizeof_operand(true);
                type = resolve_value(prefix->expr, operand_scope);
            } else {
                type = resolve_value(prefix->expr, scope);
            }
            if (prefix->expr && type) prefix->expr->resolved_type = type;
            return uint32_type();
        }
        case TokenType::KW_DELETE:
            return resolve_delete(node, scope);
        default:
            // The parser makes prefix nodes of `sizeof` and `delete` only.
            return nullptr;
    }
}

// A struct with a field whose type failed, or a base that failed (each
// reported where it is written), may hold what needs destroying.
bool Resolver::may_need_destruction(ZelType* type) {
    const ZelTypeStruct* record = resolve_struct_type(type);
    if (!record) return false;
    if (record->lost_base) return true;
    for (const ZelStructMember* field : record->fields) {
        if (holds_unknown(field->resolved_type)) return true;
    }
    return false;
}

[[gnu::noinline]] ZelType* Resolver::resolve_delete(ast::Node* node, ResolveScope& scope) {
    ast::Node* operand = node->data.prefix_expr->expr;
    if (m_module && m_module->kind == ast::ModuleKind::ZM) {
        report_plain(node, errors::DELETE_IN_MANAGED_MODE);
        return create_type(TypeKind::Unknown);
    }
    ZelType* type = nullptr;
    {
        ResolveScope operand_scope = scope.set_value_type(nullptr);
        type = resolve(operand, operand_scope, 0);
    }
    if (type && type->kind != TypeKind::Unknown && type->kind != TypeKind::MoveRef &&
        type->kind != TypeKind::Pointer && !type_needs_destruction(type) && !may_need_destruction(type)) {
        report_invalid_operator(node, "delete", type);
    }
    if (!scope.is_unsafe_block) {
        report_plain(node, type && type->kind == TypeKind::Pointer ? errors::DELETE_RAW_POINTER_UNSAFE
                                                                   : errors::DELETE_UNSAFE);
        return create_type(TypeKind::Unknown);
    }
    ast::FnDef* fn = scope.parent_fn_def();
    ast::Node* root = fn ? find_operand_root(operand) : nullptr;
    if (root) {
        fn->add_sink_edge(root, node, ast::SinkKind::Definite);
        // What the root points to goes with it: every borrow it holds from
        // its latest assignment on.
        if (const array<ast::Node*>* targets = fn->flow.ref_edges.get(root)) {
            const size_t from = static_cast<size_t>(fn->current_edge_offset(root));
            array<ast::Node*> sunk;
            for (size_t i = from; i < targets->size(); ++i) sunk.add((*targets)[i]);
            for (ast::Node* target : sunk) fn->add_sink_edge(target, node, ast::SinkKind::Definite);
        }
    }
    return m_ctx->system_types.void_;
}

}  // namespace zk
