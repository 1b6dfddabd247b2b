// Type expressions with type arguments (`Box<int>`, `Tuple<int, ...T>`,
// `Pair<string>` through a generic typedef) and typedef declarations.
//
// Nested arguments (`A<B<C<...>>>`) recurse through `resolve` once per level,
// so the functions on that path keep their frames small: the argument list is
// the only sizeable local, and the checks that build messages live apart.

#include <algorithm>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "util/scope_guard.h"

namespace zk {

namespace {

// The declared type parameters of a generic struct, enum or typedef.
const array<ast::Node*>* declared_type_params(ast::Node* decl) {
    if (!decl) return nullptr;
    switch (decl->type) {
        case ast::NodeType::StructDecl: return &decl->data.struct_decl->type_params;
        case ast::NodeType::EnumDecl: return &decl->data.enum_decl->type_params;
        case ast::NodeType::TypedefDecl: return &decl->data.typedef_decl->type_params;
        default: return nullptr;
    }
}

ast::Node* default_of(ast::Node* param) {
    return param && param->type == ast::NodeType::TypeParam ? param->data.type_param->default_type : nullptr;
}

bool is_variadic_param(ast::Node* param) {
    return param && param->type == ast::NodeType::TypeParam && param->data.type_param->is_variadic;
}

// The generic typedef an identifier names, directly or through an import.
ast::Node* generic_typedef_of(ast::Node* expr) {
    if (!expr || expr->type != ast::NodeType::Identifier) return nullptr;
    ast::Node* decl = expr->data.identifier->decl;
    if (decl && decl->type == ast::NodeType::ImportSymbol) decl = decl->data.import_symbol->resolved_decl;
    if (!decl || decl->type != ast::NodeType::TypedefDecl || decl->data.typedef_decl->type_params.empty()) {
        return nullptr;
    }
    return decl;
}

// Whether a type stands for a fault reported already.
bool is_unknown(const ZelType* type) { return !type || type->kind == TypeKind::Unknown; }

}  // namespace

ZelType* Resolver::case_subtype_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::SubtypeExpr* expr = node->data.subtype_expr;
    // The instances this type makes, and those that building them makes in
    // turn, name the outermost written type as the use that caused them: a
    // runaway instantiation is reported there.
    ast::Node* const saved_origin = m_subtype_origin;
    ScopeExit keep_origin([&] { m_subtype_origin = saved_origin; });
    if (!m_subtype_origin) m_subtype_origin = node;
    for (ast::Node* lifetime : expr->lifetime_args) resolve_named_lifetime(lifetime, scope, lifetime->name);
    ZelType* written = resolve(expr->type, scope, 0);
    if (ast::Node* typedef_decl = generic_typedef_of(expr->type)) {
        return instantiate_typedef(node, typedef_decl, scope);
    }
    // No type: an import symbol of a module that was not found, whose import
    // has been reported, or a fault reported where it was found.
    if (!written) return nullptr;
    if (written->kind == TypeKind::Unknown) return written;

    ZelType* base = to_value_type(written);
    if (written->kind == TypeKind::TypeSymbol && base && base->kind == TypeKind::EnumValue) {
        // An enum named as a type: its base value type stands in the symbol,
        // the enum itself beneath it.
        base = written->data.type_symbol.underlying_type;
    } else if (written->kind == TypeKind::EnumValue) {
        report_type_expr(node, errors::NOT_GENERIC_TYPE, written);
        return create_type(TypeKind::Unknown);
    }
    if (!base) return nullptr;

    // A typedef without type parameters has stood for its type since it was
    // resolved: it is instantiated as that type.
    if (base == m_ctx->system_types.tuple) return instantiate_tuple(node, scope);
    // The runtime's `struct Array<T>` is only the struct form of the array
    // kind: written with an element it is the array of that element, the
    // same type an array literal and a variadic parameter have.
    if (base == to_value_type(m_ctx->rt_array_type)) base = m_ctx->system_types.array;
    if (base == m_ctx->system_types.array || base == m_ctx->system_types.optional) {
        return instantiate_system_generic(node, base, scope);
    }
    if (base->kind == TypeKind::Struct && expr->args.empty() && !expr->lifetime_args.empty() &&
        !base->data.struct_->is_generic()) {
        // Lifetime arguments alone on a struct without type parameters.
        return create_type_symbol(std::nullopt, base);
    }
    return instantiate_generic(node, base, scope);
}

[[gnu::noinline]] ZelType* Resolver::instantiate_typedef(ast::Node* node, ast::Node* typedef_decl,
                                                         ResolveScope& scope) {
    const array<ast::Node*>& args = node->data.subtype_expr->args;
    const array<ast::Node*>& params = typedef_decl->data.typedef_decl->type_params;
    if (!check_type_argument_count(node, typedef_decl->name, params, args.size())) {
        return create_type(TypeKind::Unknown);
    }
    ZelType* aliased = to_value_type(resolve(typedef_decl, scope, 0));
    if (!aliased) return nullptr;

    ZelType* holder = create_type(TypeKind::Subtype);
    ZelTypeSubtype* subs = holder->data.subtype;
    subs->args.reserve(params.size());
    for (size_t i = 0; i < params.size(); i++) {
        ast::Node* arg = i < args.size() ? args[i] : default_of(params[i]);
        ZelType* value = resolve_value(arg, scope);
        if (is_unknown(value)) return value;
        subs->args.add(value);
    }
    return create_type_symbol(std::nullopt, type_placeholders_sub_selective(aliased, subs, typedef_decl));
}

[[gnu::noinline]] ZelType* Resolver::instantiate_tuple(ast::Node* node, ResolveScope& scope) {
    const array<ast::Node*>& args = node->data.subtype_expr->args;
    if (args.empty()) return create_type_symbol(std::nullopt, m_ctx->system_types.unit);
    TypeList elements;
    elements.reserve(args.size());
    for (ast::Node* arg : args) {
        if (!arg || arg->type != ast::NodeType::PackExpansion) {
            ZelType* value = resolve_value(arg, scope);
            if (is_unknown(value)) return value;
            elements.add(value);
            continue;
        }
        ZelType* spread = resolve_value(arg->data.pack_expansion->expr, scope);
        if (is_unknown(spread)) return spread;
        if (spread->kind == TypeKind::Tuple) {
            for (ZelType* element : spread->data.tuple->elements) elements.add(element);
        } else if (spread->kind == TypeKind::Placeholder && spread->data.placeholder->is_variadic &&
                   args.size() == 1) {
            // The pack itself: `Tuple<...T>` is T.
            return create_type_symbol(std::nullopt, spread);
        } else {
            report_type_expr(arg, errors::SPREAD_NON_TUPLE_TYPE_ARGUMENT, spread);
            return create_type(TypeKind::Unknown);
        }
    }
    return create_type_symbol(std::nullopt, get_tuple_type(elements));
}

[[gnu::noinline]] ZelType* Resolver::instantiate_system_generic(ast::Node* node, ZelType* base,
                                                                ResolveScope& scope) {
    const array<ast::Node*>& args = node->data.subtype_expr->args;
    if (args.size() != 1) {
        // The array kind has no element here: it is named as its struct
        // form is written, `Array<T>`.
        ZelType* runtime = base == m_ctx->system_types.array ? to_value_type(m_ctx->rt_array_type) : nullptr;
        if (runtime && runtime->kind == TypeKind::Struct) {
            report_type_argument_count(node, runtime, 1, args.size());
        } else {
            error(node, errors::WRONG_TYPE_ARGUMENT_COUNT, format_type_display(base), 1, args.size());
        }
        // Without an argument there is no element to make the type of.
        if (args.empty()) return create_type(TypeKind::Unknown);
    }
    ZelType* elem = resolve_value(args[0], scope);
    if (is_unknown(elem)) return elem;
    return get_wrapped_type(elem, base->kind);
}

[[gnu::noinline]] ZelType* Resolver::instantiate_generic(ast::Node* node, ZelType* base, ResolveScope& scope) {
    const ast::StructDecl* base_decl = base->kind == TypeKind::Struct ? struct_decl_of(base->data.struct_) : nullptr;
    if (base_decl && base_decl->type_params_still_to_type) {
        // Its parameters still being typed (`struct Pair<A` above the
        // fields): the arguments may fit them once written.
        for (ast::Node* arg : node->data.subtype_expr->args) resolve_value(arg, scope);
        return create_type(TypeKind::Unknown);
    }
    const bool is_struct = base->kind == TypeKind::Struct && base->data.struct_->is_generic();
    const bool is_enum = base->kind == TypeKind::Enum && !base->data.enum_->type_params.empty();
    if (!is_struct && !is_enum) {
        report_type_expr(node, errors::NOT_GENERIC_TYPE, base);
        return create_type(TypeKind::Unknown);
    }
    const TypeList& placeholders = is_struct ? base->data.struct_->type_params : base->data.enum_->type_params;
    const array<ast::Node*>* declared =
        declared_type_params(is_struct ? base->data.struct_->node : base->data.enum_->node);
    static const array<ast::Node*> kNone;
    const array<ast::Node*>& params = declared ? *declared : kNone;
    const array<ast::Node*>& args = node->data.subtype_expr->args;

    TypeList values;
    if (!params.empty() && is_variadic_param(params.back())) {
        const size_t fixed = params.size() - 1;
        if (args.size() < fixed) {
            report_type_argument_count(node, base, fixed, args.size());
            return create_type(TypeKind::Unknown);
        }
        values.reserve(params.size());
        TypeList rest;
        for (size_t i = 0; i < args.size(); i++) {
            ZelType* value = resolve_value(args[i], scope);
            if (is_unknown(value)) return value;
            (i < fixed ? values : rest).add(value);
        }
        values.add(get_tuple_type(rest));
    } else {
        if (!check_type_argument_count(node, std::string(), params, args.size(), base)) {
            return create_type(TypeKind::Unknown);
        }
        values.reserve(params.size());
        for (size_t i = 0; i < params.size(); i++) {
            ZelType* value = resolve_value(i < args.size() ? args[i] : default_of(params[i]), scope);
            if (is_unknown(value)) return value;
            values.add(value);
        }
    }
    if (!check_type_arguments(node, placeholders, values)) return create_type(TypeKind::Unknown);
    ZelType* instance = is_enum ? get_enum_subtype(base, values) : get_subtype(base, values);
    if (!instance) return nullptr;
    return create_type_symbol(std::nullopt, instance);
}

bool Resolver::check_type_argument_count(ast::Node* node, const std::string& name, const array<ast::Node*>& params,
                                         size_t given, ZelType* generic) {
    bool fits = given <= params.size();
    for (size_t i = given; fits && i < params.size(); i++) fits = default_of(params[i]) != nullptr;
    if (fits) return true;
    if (generic) {
        report_type_argument_count(node, generic, params.size(), given);
    } else {
        error(node, errors::WRONG_TYPE_ARGUMENT_COUNT, name, params.size(), given);
    }
    return false;
}

void Resolver::report_type_argument_count(ast::Node* node, ZelType* generic, size_t expected, size_t given) {
    // The generic is named with its parameters ("Pair<T,U>"), which the
    // counts refer to.
    std::string text = format_type_display(generic);
    const TypeList& params =
        generic->kind == TypeKind::Struct ? generic->data.struct_->type_params : generic->data.enum_->type_params;
    if (!params.empty() && text.find('<') == std::string::npos) {
        text += '<';
        for (size_t i = 0; i < params.size(); i++) {
            if (i > 0) text += ',';
            ZelType* param = to_value_type(params[i]);
            if (param && param->kind == TypeKind::Placeholder) {
                if (param->data.placeholder->is_variadic) text += "...";
                text += param->data.placeholder->name;
            }
        }
        text += '>';
    }
    error(node, errors::WRONG_TYPE_ARGUMENT_COUNT, text, expected, given);
}

void Resolver::report_type_expr(ast::Node* node, const char* message, ZelType* type) {
    error(node, fmt::runtime(message), format_type_display(type));
}

bool Resolver::check_type_arguments(ast::Node* node, const TypeList& placeholders, const TypeList& values) {
    const size_t count = std::min(placeholders.size(), values.size());
    for (size_t i = 0; i < count; i++) {
        ZelType* param = to_value_type(placeholders[i]);
        ZelType* value = values[i];
        if (!param || param->kind != TypeKind::Placeholder || !value) continue;
        if (is_non_copyable(value) && !is_non_copyable(param)) {
            error(node, errors::CANNOT_COPY, format_type_display(value));
            return false;
        }
        if (holds_unknown(value)) continue;
        for (ZelType* trait : get_placeholder_traits(param)) {
            // A bound that names no type was reported where it is written.
            if (holds_unknown(trait) || check_trait_bound(value, trait)) continue;
            error(node, errors::TRAIT_BOUND_NOT_MET, format_type_display(value), format_type_display(trait));
            return false;
        }
    }
    return true;
}

// ---- Typedefs --------------------------------------------------------------------

ZelType* Resolver::case_typedef_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    if (node->resolved_type) return node->resolved_type;
    ast::TypedefDecl* decl = node->data.typedef_decl;
    for (ast::Node* param : decl->type_params) resolve(param, scope, 0);
    // A typedef that leads back to itself (`typedef A = ?A;`) meets a type
    // that fits everything there instead of resolving itself forever.
    node->resolved_type = create_type(TypeKind::Unknown);
    ZelType* aliased = resolve_value(decl->type, scope);
    node->resolved_type = nullptr;
    if (!aliased) return nullptr;
    return create_type_symbol(node->name, aliased);
}

}  // namespace zk
