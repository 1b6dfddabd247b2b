// Type expressions written with a sigil: raw pointers, the three reference
// forms, optionals, fixed arrays and spans.

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/lifetime.h"

namespace zk {

// The name `static` is answered before any lookup, so a declared lifetime of that name is never
// reached. The function's own lifetime parameters come next and hide the enclosing struct's. A
// name found in neither gives null, and nothing is reported here.
ZelLifetime* Resolver::find_named_lifetime(const std::string& name, const ResolveScope& scope) {
    if (name == "static") return m_ctx->static_lifetime;
    if (scope.fn_lifetime_params) {
        if (ZelLifetime** found = scope.fn_lifetime_params->get(name)) return *found;
    }
    if (scope.parent_struct && scope.parent_struct->kind == TypeKind::Struct) {
        // A null entry in the list is skipped, not taken as the end of the search.
        for (ZelLifetime* lifetime : scope.parent_struct->data.struct_->lifetime_params) {
            if (lifetime && lifetime->name == name) return lifetime;
        }
    }
    return nullptr;
}

// The element type is resolved first, and a null one ends the case before any type is built around
// it.
ZelType* Resolver::case_type_sigil(ast::Node* node, ResolveScope& scope, uint32_t) {
    const ast::TypeSigil* sigil = node->data.sigil_type;
    ZelType* elem = resolve_value(sigil->type, scope);
    if (!elem) return nullptr;
    switch (sigil->sigil) {
        case ast::SigilKind::FixedArray: return get_fixed_array_type(elem, sigil->fixed_size);
        case ast::SigilKind::Span: {
            if (sigil->lifetime.empty()) return get_span_type(elem, sigil->is_mut, nullptr);
            ZelLifetime* lifetime = resolve_named_lifetime(node, scope, sigil->lifetime);
            // A lifetime name that does not resolve makes the whole type unknown, not a span
            // without a lifetime.
            if (!lifetime) return create_type(TypeKind::Unknown);
            return get_span_type(elem, sigil->is_mut, lifetime);
        }
        case ast::SigilKind::Pointer:
        case ast::SigilKind::Reference:
        case ast::SigilKind::Optional:
        case ast::SigilKind::MutRef:
        case ast::SigilKind::Move: {
            const TypeKind kind = get_sigil_type_kind(sigil->sigil);
            if (sigil->lifetime.empty()) return create_type_symbol(std::nullopt, get_pointer_type(elem, kind));
            ZelLifetime* lifetime = resolve_named_lifetime(node, scope, sigil->lifetime);
            if (!lifetime) return create_type(TypeKind::Unknown);
            // The lifetime is added to the type object itself, so this path builds one with
            // `create_pointer_type` instead of taking the `get_pointer_type` result that the plain
            // form uses.
            ZelType* type = create_pointer_type(elem, kind);
            type->data.pointer->lifetimes.add(lifetime);
            return create_type_symbol(std::nullopt, type);
        }
        case ast::SigilKind::None:
        case ast::SigilKind::__COUNT: break;
    }
    return nullptr;
}

}  // namespace zk
