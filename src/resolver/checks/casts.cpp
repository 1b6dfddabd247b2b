// Casts (`value as T`): the conversion the cast performs, the unsafe rule
// for raw pointers, and the explicit conversion check.

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

// Resolves the target type before the operand, which is resolved in the caller's scope unchanged,
// then hands both to `resolve_cast`, which records the conversion and checks moves, copies and
// pointer use.
ZelType* Resolver::case_cast_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::CastExpr* cast = node->data.cast_expr;
    ZelType* target = resolve_value(cast->dest_type, scope);
    ZelType* operand_type = resolve(cast->expr, scope, 0);
    return resolve_cast(node, scope, target, operand_type);
}

[[gnu::noinline]] ZelType* Resolver::resolve_cast(ast::Node* node, ResolveScope& scope, ZelType* target,
                                                  ZelType* operand_type) {
    ast::Node* operand = node->data.cast_expr->expr;
    node->analysis.conversion_type = resolve_conversion_type(operand_type, target, true);
    // Runs before the null check on the target, so an operand with a type goes through this even
    // when the target has none.
    if (operand_type) ensure_temp_owner(operand, operand_type, scope, false);
    if (!operand_type || !target) return target;

    // Must come before the copy check below, which reads the `moved` flag this step may set on the
    // operand.
    if (node->analysis.conversion_type == ast::ConversionType::OwningCoercion) {
        mark_temp_moved_if_needed(operand, operand_type);
        if (operand->analysis.moved) node->analysis.moved = true;
    }
    if (is_addressable(operand) && !operand->analysis.moved && is_non_copyable(operand_type)) {
        report_types(operand, errors::CANNOT_COPY, operand_type);
    }
    // A pointer on either side is enough. The Unknown result replaces the target type, and
    // `check_cast` is skipped, so a refused cast gets one report here.
    if ((operand_type->kind == TypeKind::Pointer || target->kind == TypeKind::Pointer) && !scope.is_unsafe_block) {
        report_plain(node, errors::POINTER_CAST_UNSAFE);
        return create_type(TypeKind::Unknown);
    }
    check_cast(operand, operand_type, target);
    return target;
}

}  // namespace zk
