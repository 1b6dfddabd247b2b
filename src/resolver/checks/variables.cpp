// Variable declarations: locals, module-level variables and constants,
// struct fields and embeds. A declaration's type is written, inferred from
// its initialiser, or both, the initialiser then checked against the
// written type.

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

bool is_interface_struct(const ZelType* type) {
    return type && type->kind == TypeKind::Struct && type->data.struct_->is_interface();
}

}  // namespace

ZelType* Resolver::case_var_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::VarDecl* var = node->data.var_decl;
    ZelType* type = nullptr;
    ZelType* void_type = m_ctx->system_types.void_;

    // The parser reported a declaration it could not read a type for.
    if (var->type && var->type->type == ast::NodeType::Error) return create_type(TypeKind::Unknown);

    if (var->type) {
        type = resolve_declared_type(var->type, scope, var->end_still_to_type);
        if (is_interface_struct(type) && (!var->is_embed || var->is_field)) {
            const std::string text = format_type_display(type);
            error(node, errors::INTERFACE_BY_VALUE, text, text);
        }
        // A written type that gives none was reported by its own case; the
        // declaration takes a type that fits everything, so that the one
        // fault is reported once.
        if (!type) type = create_type(TypeKind::Unknown);
        if (var->is_field && var->expr) return type;  // a default value, checked with the struct
    } else if (var->is_field) {
        error(node, errors::FIELD_NEEDS_TYPE, node->name);
        return void_type;
    } else if (!var->expr) {
        error(node, errors::VAR_TYPE_UNRESOLVED);
        return void_type;
    }

    bool init_failed = false;
    if (ast::Node* init = var->expr) {
        ResolveScope init_scope = scope.set_value_type(type ? type : scope.value_type).set_move_outlet(node);
        ZelType* init_type = resolve(init, init_scope, 0);
        // The initialiser's value moves into the variable.
        track_move_sink(scope.parent_fn_node, init, init_type, node, type ? type : init_type);
        // An initialiser that failed (reported there) leaves a variable
        // without a declared type unknown: its uses take it as it is,
        // instead of checking the declaration again in their own context.
        if (!init_type) return type ? type : create_type(TypeKind::Unknown);
        init_failed = holds_unknown(init_type);
        record_init_borrows(node, init, init_type, type ? type : init_type, scope);
        if (!type) {
            // A value whose line ended before the ";" may still be being
            // typed (`var child = this` on the way to `this.items.len()`):
            // the variable's type is not settled, so its uses fit anything.
            type = var->end_still_to_type && !var->is_field ? create_type(TypeKind::Unknown) : init_type;
        } else {
            // Left unset on purpose: nothing is owned yet, so the variable is
            // neither numbered nor destroyed.
            if (init_type->kind == TypeKind::Undefined || init_type->kind == TypeKind::ZeroInit) return type;
            // A construction that names no type took the declared type already.
            const bool typed_by_context =
                init->type == ast::NodeType::ConstructExpr && !init->data.construct_expr->type;
            if (!typed_by_context) check_assignment(init, init_type, type, &scope, false);
        }
        // A place that stays alive is copied, which a non-copyable type forbids.
        if (is_non_copyable(type) && is_addressable(init) && !init->analysis.moved &&
            should_destroy(init, init_type)) {
            report_types(init, errors::CANNOT_COPY, type);
        }
        mark_temp_moved_if_needed(init, type);
    }

    if (type->kind == TypeKind::Void) {
        error(node, errors::VOID_VARIABLE, format_type_display(type));
        // Said once here: its uses take it as unknown rather than meet the
        // void again (a switch over it, an argument, an operand).
        type = create_type(TypeKind::Unknown);
    }
    ast::FnDef* fn = scope.parent_fn_def();
    // A line that ended before its ";" may get its "= value" yet.
    if (!var->expr && !var->is_field && !var->is_embed && !var->is_generated && !var->end_still_to_type && fn) {
        error(node, errors::VAR_NEEDS_INITIALIZER, node->name);
    }

    if (var->kind == ast::VarKind::Constant) {
        var->resolved_value = var->expr ? resolve_constant_value(var->expr) : std::nullopt;
        // An initialiser that failed was reported; it cannot be folded either.
        const bool unread = init_failed || (var->expr && var->expr->type == ast::NodeType::Error);
        if (!var->resolved_value && !fn && !unread) error(node, errors::CONST_NOT_CONSTANT, node->name);
        return type;
    }
    if (!fn) {
        // Module-level `var` is refused by the parser, which reports it once.
        return type;
    }
    if (var->is_field) return type;
    node->decl_order = fn->next_decl_order++;
    // A variable that owns its value is destroyed at its block's end; a
    // narrowed alias owns nothing, and a captured one belongs elsewhere.
    if (!var->narrowed_from && !node->analysis.is_capture() && scope.block && should_destroy(node, type)) {
        scope.block->cleanup_vars.add(node);
        fn->has_cleanup = true;
    }
    return type;
}

}  // namespace zk
