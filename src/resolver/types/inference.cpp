// Type-argument inference: a generic function's parameter types are matched
// against the argument types (or its return type against the expected type)
// and each type parameter met is bound to the type at its place. Also the
// late completion of lambda types made before the runtime Lambda struct was
// known.

#include <cstdint>
#include <functional>
#include <utility>

#include "resolver/resolver.h"

namespace zk {

namespace {

// Nested matches deeper than this fail, which also ends the walk on a type
// that contains itself.
constexpr int32_t MAX_MATCH_DEPTH = 32;

ZelType* ready_lambda_struct(ResolveContext* ctx) {
    ZelType* lambda = Resolver::to_value_type(ctx->rt_lambda_type);
    if (!lambda || lambda->kind != TypeKind::Struct) return nullptr;
    return lambda->data.struct_->resolve_status != ResolveStatus::None ? lambda : nullptr;
}

// The type parameter of `fn` that a placeholder stands for, or null when
// its index is out of range.
ZelType* type_param_key(ZelTypeFn* fn, ZelType* placeholder) {
    if (placeholder->kind != TypeKind::Placeholder) return nullptr;
    int64_t index = placeholder->data.placeholder->index;
    if (index < 0 || static_cast<uint64_t>(index) >= fn->type_params.size()) return nullptr;
    return fn->type_params[static_cast<size_t>(index)];
}

// Binding for a call's arguments.
struct ArgumentBinding {
    ZelTypeFn* fn;
    map<ZelType*, ZelType*>* inferred;
    ResolveContext* ctx;
    // Bindings made from a Void argument; a pair whose match made one
    // cannot be taken as matching again (a second Void fails).
    uint32_t void_bindings = 0;

    bool operator()(ZelType* placeholder, ZelType* arg) {
        if (arg->kind == TypeKind::Placeholder && arg == placeholder) return true;
        ZelType* key = type_param_key(fn, placeholder);
        if (!key) return false;
        if (ZelType** bound = inferred->get(key)) return *bound == arg;
        if (arg->kind == TypeKind::Void) {
            // Without the runtime's Unit type there is nothing to bind.
            if (!ctx->rt_unit_type) return false;
            arg = ctx->rt_unit_type;
            void_bindings++;
        }
        (*inferred)[key] = arg;
        return true;
    }
};

// Binding for the expected result type.
struct ResultBinding {
    ZelTypeFn* fn;
    map<ZelType*, ZelType*>* inferred;
    uint32_t void_bindings = 0;  // never counts: no Void mapping here

    bool operator()(ZelType* placeholder, ZelType* arg) {
        ZelType* key = type_param_key(fn, placeholder);
        if (!key) return false;
        if (ZelType** bound = inferred->get(key)) return *bound == arg;
        (*inferred)[key] = arg;
        return true;
    }
};

struct TypePairHash {
    size_t operator()(const std::pair<ZelType*, ZelType*>& pair) const {
        size_t a = std::hash<ZelType*>()(pair.first);
        return a ^ (std::hash<ZelType*>()(pair.second) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};

// The nested match of one driving operation. It keeps the nesting depth and
// remembers pairs of function types and instances that matched, with the
// deepest level they matched at: bindings only grow and stay consistent, so
// such a pair matches again at that level or above, and a subtree shared by
// many parts of a type is walked once rather than once per path. Pairs
// whose match bound a Void argument are not remembered (see ArgumentBinding).
template <typename Binding>
struct NestedMatch {
    Resolver* resolver;
    Binding* binding;
    int32_t depth = 0;
    map<std::pair<ZelType*, ZelType*>, int32_t, TypePairHash> matched;

    bool operator()(ZelType* param_type, ZelType* arg_type) {
        if (++depth > MAX_MATCH_DEPTH) {
            depth--;
            return false;
        }
        bool remember = param_type && arg_type &&
                        (param_type->kind == TypeKind::Subtype || param_type->kind == TypeKind::Fn ||
                         param_type->kind == TypeKind::FnLambda);
        std::pair<ZelType*, ZelType*> key{param_type, arg_type};
        if (remember) {
            if (int32_t* level = matched.get(key); level && depth <= *level) {
                depth--;
                return true;
            }
        }
        uint32_t void_before = binding->void_bindings;
        bool result = resolver->visit_type_recursive(param_type, arg_type, *binding, *this);
        if (result && remember && binding->void_bindings == void_before) {
            int32_t& level = matched[key];
            level = std::max(level, depth);
        }
        depth--;
        return result;
    }
};

}  // namespace

template <typename PlaceholderHandler, typename RecursiveCallHandler>
bool Resolver::visit_type_recursive(ZelType* param_type, ZelType* arg_type, PlaceholderHandler& handle_placeholder,
                                    RecursiveCallHandler& make_recursive_call) {
    // Missing types (a fn type without return type, a lambda without fn
    // type) match only each other.
    if (!param_type || !arg_type) return param_type == arg_type;

    switch (param_type->kind) {
        case TypeKind::Placeholder:
            if (arg_type->kind == TypeKind::Infer && arg_type->data.infer.inferred_type) {
                arg_type = arg_type->data.infer.inferred_type;
            }
            return handle_placeholder(param_type, arg_type);

        case TypeKind::Infer: {
            const ZelTypeInfer& infer = param_type->data.infer;
            if (!infer.placeholder) return false;
            if (infer.inferred_type) return handle_placeholder(infer.placeholder, infer.inferred_type);
            if (arg_type->kind == TypeKind::Infer && arg_type->data.infer.inferred_type) {
                return handle_placeholder(infer.placeholder, arg_type->data.infer.inferred_type);
            }
            return handle_placeholder(infer.placeholder, arg_type);
        }

        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Array:
        case TypeKind::Span:
        case TypeKind::Optional:
            if (arg_type->kind != param_type->kind) return false;
            return make_recursive_call(param_type->get_elem(), arg_type->get_elem());

        case TypeKind::Subtype: {
            if (arg_type->kind != TypeKind::Subtype) return false;
            const ZelTypeSubtype* param = param_type->data.subtype;
            const ZelTypeSubtype* arg = arg_type->data.subtype;
            if (param->generic != arg->generic || param->args.size() != arg->args.size()) return false;
            for (size_t i = 0; i < param->args.size(); i++) {
                if (!make_recursive_call(param->args[i], arg->args[i])) return false;
            }
            return true;
        }

        case TypeKind::Fn: {
            ZelType* arg_fn = arg_type;
            if (arg_fn->kind == TypeKind::FnLambda) arg_fn = arg_fn->data.fn_lambda->fn;
            if (!arg_fn || arg_fn->kind != TypeKind::Fn) return false;
            const ZelTypeFn* param = param_type->data.fn;
            const ZelTypeFn* arg = arg_fn->data.fn;
            if (!make_recursive_call(param->return_type, arg->return_type)) return false;
            if (param->params.size() != arg->params.size()) return false;
            for (size_t i = 0; i < param->params.size(); i++) {
                if (!make_recursive_call(param->params[i], arg->params[i])) return false;
            }
            return true;
        }

        case TypeKind::FnLambda:
            if (arg_type->kind != TypeKind::FnLambda) return false;
            return make_recursive_call(param_type->data.fn_lambda->fn, arg_type->data.fn_lambda->fn);

        default:
            // Compared whole: components are not looked into.
            if (param_type == arg_type) return true;
            if (param_type->kind != arg_type->kind) return false;
            return param_type->global_id == arg_type->global_id;
    }
}

bool Resolver::infer_type_arguments(ZelTypeFn* fn, TypeList* arg_types, map<ZelType*, ZelType*>* inferred_types) {
    inferred_types->clear();
    if (!fn) return false;
    size_t arg_count = arg_types ? arg_types->size() : 0;
    if (arg_count > fn->params.size()) return false;

    ArgumentBinding binding{fn, inferred_types, m_ctx, 0};
    NestedMatch<ArgumentBinding> nested{this, &binding, 0, {}};
    for (size_t i = 0; i < arg_count; i++) {
        ZelType* arg = (*arg_types)[i];
        if (!arg) continue;
        if (!visit_type_recursive(fn->params[i], arg, binding, nested)) return false;
    }
    for (ZelType* param : fn->type_params) {
        if (!inferred_types->has_key(param)) return false;
    }
    return true;
}

bool Resolver::infer_from_return_type(ZelTypeFn* fn, ZelType* expected_type,
                                      map<ZelType*, ZelType*>* inferred_types) {
    if (!fn || !expected_type || !fn->return_type) return false;
    ResultBinding binding{fn, inferred_types, 0};
    NestedMatch<ResultBinding> nested{this, &binding, 0, {}};
    return visit_type_recursive(fn->return_type, expected_type, binding, nested);
}

// ---------------------------------------------------------------------------
// Lambda finalisation.

namespace {

// Finalises the lambdas under `type`. Fn and lambda types already visited in
// this run are skipped: everything under them that could change has changed
// on the first visit, so a shared subtree is walked once.
bool finalize_lambdas(ResolveContext* ctx, ZelType* type, map<ZelType*, bool>& visited) {
    if (!type || (type->kind != TypeKind::FnLambda && type->kind != TypeKind::Fn)) return false;
    if (!visited.try_emplace(type, true).second) return false;
    bool changed = false;
    if (type->kind == TypeKind::FnLambda) {
        ZelTypeFnLambda* lambda = type->data.fn_lambda;
        if (type->is_placeholder && !lambda->internal) {
            if (ZelType* internal = ready_lambda_struct(ctx)) {
                lambda->internal = internal;
                type->is_placeholder = false;
                changed = true;
            }
        }
        if (lambda->fn) changed |= finalize_lambdas(ctx, lambda->fn, visited);
        return changed;
    }
    ZelTypeFn* fn = type->data.fn;
    for (ZelType* param : fn->params) changed |= finalize_lambdas(ctx, param, visited);
    if (fn->return_type) changed |= finalize_lambdas(ctx, fn->return_type, visited);
    return changed;
}

}  // namespace

bool Resolver::finalize_lambda_type_recursive(ZelType* type) {
    map<ZelType*, bool> visited;
    return finalize_lambdas(m_ctx, type, visited);
}

void Resolver::finalize_placeholder_lambda_params(ZelType* fn_type) {
    if (!fn_type || fn_type->kind != TypeKind::Fn) return;
    map<ZelType*, bool> visited;
    bool changed = false;
    ZelTypeFn* fn = fn_type->data.fn;
    for (ZelType* param : fn->params) changed |= finalize_lambdas(m_ctx, param, visited);
    if (fn->return_type) changed |= finalize_lambdas(m_ctx, fn->return_type, visited);
    if (changed) fn_type->is_placeholder = fn_type_has_placeholder(fn_type);
}

}  // namespace zk
