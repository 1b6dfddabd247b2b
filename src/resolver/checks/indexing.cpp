// Indexing and slicing. Raw pointers and fixed arrays are indexed by the
// checker itself; every other value through the `index` / `index_mut`
// method of its `std.ops.Index` / `IndexMut` implementation (the runtime
// implements them for arrays, spans and strings), and slices through the
// `slice` method of its `std.ops.Slice` implementation.

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

// The method type of an index or slice member, or null when the member is
// missing or is not a method of `min_params` parameters or more.
ZelTypeFn* accessor_type(const ZelStructMember* member, size_t min_params) {
    if (!member || !member->resolved_type || member->resolved_type->kind != TypeKind::Fn) return nullptr;
    ZelTypeFn* fn = member->resolved_type->data.fn;
    return fn->params.size() >= min_params ? fn : nullptr;
}

}  // namespace

namespace {

// The indexed or sliced value is checked without the type expected of the
// whole expression: in `let first: int = [1, 2][0]` the literal is no `int`.
[[gnu::noinline]] ZelType* resolve_indexed(Resolver& resolver, ast::Node* expr, ResolveScope& scope) {
    if (!scope.value_type) return resolver.resolve(expr, scope, 0);
    ResolveScope inner = scope.set_value_type(nullptr);
    return resolver.resolve(expr, inner, 0);
}

}  // namespace

ZelType* Resolver::case_index_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ZelType* type = resolve_indexed(*this, node->data.index_expr->expr, scope);
    if (!type) return nullptr;
    return resolve_index(node, scope, type);
}

[[gnu::noinline]] ZelType* Resolver::resolve_index(ast::Node* node, ResolveScope& scope, ZelType* type) {
    ast::IndexExpr* index = node->data.index_expr;
    ensure_temp_owner(index->expr, type, scope, false);
    if (type->kind == TypeKind::Unknown) return type;

    const bool written = scope.is_lhs;
    ZelType* expected = nullptr;
    ZelTypeFn* method_type = nullptr;
    switch (type->kind) {
        case TypeKind::Struct:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Array:
        case TypeKind::Span:
        case TypeKind::Subtype:
        case TypeKind::This: {
            ZelType* elem = type->is_reference() ? type->data.pointer->elem : type;
            if (!elem) return nullptr;
            if (written && elem->kind == TypeKind::Span && !elem->data.span->is_mut) {
                report_types(node, errors::IMMUTABLE_SPAN_WRITE, elem, elem->data.span->elem);
                return create_type(TypeKind::Unknown);
            }
            ZelType* struct_type = eval_struct_type(elem, node);
            ZelTypeStruct* record = struct_type ? struct_type->data.struct_ : nullptr;
            const char* name = nullptr;
            if (record && written) {
                if (has_interface_impl(record, "std.ops.IndexMut")) name = "index_mut";
            } else if (record) {
                if (has_interface_impl(record, "std.ops.Index")) {
                    name = "index";
                } else if (has_interface_impl(record, "std.ops.IndexMut")) {
                    name = "index_mut";
                }
            }
            // An implementation without its method was reported where the
            // struct declares it; here it is only not indexable.
            ZelStructMember* method = name ? record->find_member(name) : nullptr;
            method_type = accessor_type(method, 1);
            if (!method_type) {
                // Through a reference to a type that failed, or on a struct
                // whose implemented interface failed: reported there.
                if (!holds_unknown(type) && !(record && record->lost_base)) report_types(node, errors::CANNOT_SUBSCRIPT, type);
                return create_type(TypeKind::Unknown);
            }
            index->resolved_method = method;
            expected = method_type->params[0];
            break;
        }
        case TypeKind::Pointer:
        case TypeKind::FixedArray:
            expected = uint32_type();
            break;
        default:
            report_types(node, errors::CANNOT_SUBSCRIPT, type);
            return create_type(TypeKind::Unknown);
    }

    // A subscript the parser could not read was said there.
    if (index->subscript && index->subscript->type == ast::NodeType::Error) return create_type(TypeKind::Unknown);
    ZelType* subscript_type = nullptr;
    {
        ResolveScope subscript_scope = scope.set_value_type(expected).set_is_lhs(false);
        subscript_type = resolve(index->subscript, subscript_scope, 0);
    }
    if (!subscript_type) return nullptr;
    // Its "]" still to be typed (said there): the subscript may still grow,
    // and what the expression goes on to is not known yet.
    if (index->left_open) return create_type(TypeKind::Unknown);
    check_assignment(index->subscript, subscript_type, expected, &scope, false);

    if (type->kind == TypeKind::Pointer) {
        // Indexing a raw pointer reads memory it may not point into, as a
        // dereference does.
        if (!scope.is_unsafe_block && m_module && m_module->kind == ast::ModuleKind::ZS) {
            report_plain(node, errors::POINTER_INDEX_UNSAFE);
            return create_type(TypeKind::Unknown);
        }
        return type->data.pointer->elem;
    }
    if (type->kind == TypeKind::FixedArray) return type->data.fixed_array.elem;
    ZelType* result = method_type->return_type;
    return result && result->is_reference() && result->data.pointer->elem ? result->data.pointer->elem : result;
}

ZelType* Resolver::case_slice_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::SliceExpr* slice = node->data.slice_expr;
    ZelType* type = resolve_indexed(*this, slice->expr, scope);
    if (!type) return nullptr;
    if (type->kind == TypeKind::Unknown) return type;

    ZelType* struct_type = nullptr;
    switch (type->kind) {
        case TypeKind::String:
        case TypeKind::Struct:
        case TypeKind::Array:
        case TypeKind::Span:
        case TypeKind::Subtype:
            struct_type = eval_struct_type(type, node);
            break;
        default:
            break;
    }
    if (!struct_type) {
        report_types(node, errors::CANNOT_SLICE, type);
        return create_type(TypeKind::Unknown);
    }
    ZelTypeStruct* record = struct_type->data.struct_;
    if (!has_interface_impl(record, "std.ops.Slice")) {
        if (!record->lost_base) report_types(node, errors::NO_SLICE_IMPL, type);
        return create_type(TypeKind::Unknown);
    }
    ZelStructMember* method = record->find_member("slice");
    ZelTypeFn* method_type = accessor_type(method, 0);
    if (!method_type) {
        report_types(node, errors::CANNOT_SLICE, type);
        return create_type(TypeKind::Unknown);
    }
    slice->resolved_method = method;

    return resolve_slice_bounds(slice, scope) ? method_type->return_type : nullptr;
}

bool Resolver::resolve_slice_bounds(ast::SliceExpr* slice, ResolveScope& scope) {
    ZelType* bound_type = uint32_type();
    bool typed = true;
    for (ast::Node* bound : {slice->start, slice->end}) {
        if (!bound) continue;
        ResolveScope bound_scope = scope.set_value_type(bound_type).set_is_lhs(false);
        ZelType* given = resolve(bound, bound_scope, 0);
        if (!given) {
            typed = false;
            continue;
        }
        check_assignment(bound, given, bound_type, &scope, false);
    }
    return typed;
}

}  // namespace zk
