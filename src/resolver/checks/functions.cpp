// Functions: the types of definitions, prototypes, parameters and type
// parameters, when a body is checked, lambdas with their captures, and the
// lifetimes a signature's references get when none is written.

#include <charconv>
#include <memory>
#include <string>
#include <string_view>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/ownership/ownership.h"
#include "resolver/resolver.h"
#include "sema/lifetime.h"

namespace zk {

namespace {

// The function type a lambda's prototype takes its unwritten types from.
ZelTypeFn* expected_fn_of(ZelType* expected) {
    if (!expected) return nullptr;
    if (expected->kind == TypeKind::Fn) return expected->data.fn;
    if (expected->kind == TypeKind::FnLambda && expected->data.fn_lambda->fn &&
        expected->data.fn_lambda->fn->kind == TypeKind::Fn) {
        return expected->data.fn_lambda->fn->data.fn;
    }
    return nullptr;
}

// `prefix`, the decimal digits of `number`, then `suffix`: built by hand,
// since every lambda names its record and two fields per capture, and a
// format call costs several times as much.
std::string numbered_name(std::string_view prefix, uint64_t number, std::string_view suffix = {}) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    std::string name;
    name.reserve(prefix.size() + static_cast<size_t>(end - digits) + suffix.size());
    name.append(prefix).append(digits, end).append(suffix);
    return name;
}

// The record a lambda value carries: each captured value (a reference to it
// for a by-reference capture), then a flag pointer per capture; and the
// function called through it, the record first.
void build_closure_record(Resolver& resolver, Context* allocator, const SystemTypes& types, ZelType* lambda,
                          const ast::FnDef* fn, ZelType* fn_type) {
    ZelType* bind = resolver.create_type(TypeKind::Struct);
    ZelTypeStruct* record = bind->data.struct_;
    record->kind = ContainerKind::Struct;
    record->type = bind;
    bind->display_name = numbered_name("__lambda_", lambda->id, "::Bind");
    record->display_name = bind->display_name;
    bool placeholder = false;
    for (size_t i = 0; i < fn->captures.size(); ++i) {
        const ast::FnCapture& capture = fn->captures[i];
        ZelType* captured = Resolver::node_get_type(capture.decl);
        if (!captured) captured = resolver.create_type(TypeKind::Unknown);
        ZelType* field = capture.mode == ast::CaptureMode::ByValue
                             ? captured
                             : resolver.get_pointer_type(captured, TypeKind::Reference);
        placeholder = placeholder || field->is_placeholder;
        record->add_member(allocator, capture.decl->name,
                           resolver.get_dummy_var(numbered_name("capture_", i), nullptr), field, true);
    }
    ZelType* flag = resolver.get_pointer_type(types.bool_, TypeKind::Pointer);
    for (size_t i = 0; i < fn->captures.size(); ++i) {
        const std::string name = numbered_name("capture_flag_", i);
        record->add_member(allocator, name, resolver.get_dummy_var(name, nullptr), flag, true);
    }
    bind->is_placeholder = placeholder;
    lambda->data.fn_lambda->bind_struct = bind;

    if (!fn_type || fn_type->kind != TypeKind::Fn) return;
    const ZelTypeFn* source = fn_type->data.fn;
    ZelType* bound = resolver.create_type(TypeKind::Fn);
    ZelTypeFn* bound_fn = bound->data.fn;
    bound_fn->params.reserve(source->params.size() + 1);
    bound_fn->params.add(resolver.get_pointer_type(bind, TypeKind::Reference));
    for (ZelType* param : source->params) bound_fn->params.add(param);
    bound_fn->return_type = source->return_type;
    bound_fn->is_variadic = source->is_variadic;
    bound_fn->container_ref = source->container_ref;
    lambda->data.fn_lambda->bound_fn = bound;
}

// The lifetime of a result that borrows from one of `candidates`: the one
// there is, or a new one that each of them outlives; null for none.
ZelLifetime* result_lifetime(Context* allocator, const array<ZelLifetime*>& candidates) {
    if (candidates.empty()) return nullptr;
    if (candidates.size() == 1) return candidates[0];
    ZelLifetime* result = allocator->create_lifetime("fn", LifetimeKind::Return, nullptr, nullptr);
    // The one static lifetime is shared by every signature: it takes no
    // bound of one.
    for (ZelLifetime* candidate : candidates) {
        if (candidate->kind != LifetimeKind::Static) candidate->outlives.add(result);
    }
    return result;
}

// The "this" lifetime of a method's struct, made on its first use; null for
// a function without a struct.
ZelLifetime* this_lifetime_of(Context* allocator, ZelType* container) {
    if (!container || container->kind != TypeKind::Struct) return nullptr;
    ZelTypeStruct* record = container->data.struct_;
    if (!record->this_lifetime) {
        record->this_lifetime = allocator->create_lifetime("this", LifetimeKind::This, nullptr, container);
    }
    return record->this_lifetime;
}

bool is_arrow_body(const ast::Node* fn_def_node) {
    if (!fn_def_node || fn_def_node->type != ast::NodeType::FnDef) return false;
    const ast::Node* body = fn_def_node->data.fn_def->body;
    return body && body->type == ast::NodeType::Block && body->data.block->is_arrow;
}

}  // namespace

bool Resolver::should_resolve_fn_body(const ResolveScope& scope) const {
    if (ZelType* container = scope.parent_struct) {
        if (container->kind != TypeKind::Struct) return false;
        const ZelTypeStruct* record = container->data.struct_;
        return !record->is_interface() && record->resolve_status != ResolveStatus::None;
    }
    return !scope.skip_fn_bodies;
}

void Resolver::check_fn_decl_spec(ast::Node* node) {
    const ast::FnDef* fn = node->data.fn_def;
    const ast::DeclSpec* spec = fn->decl_spec;
    if (!spec) return;
    if (fn->fn_kind == ast::FnKind::Constructor && spec->is_static()) error(node, errors::STATIC_CONSTRUCTOR);
    // (A header still being typed has its body to come.)
    if (spec->is_mutable() && !fn->body && !body_still_to_type(node)) error(node, errors::ONLY_WITH_BODY, "mut");
    if (spec->is_mutable() && !fn->is_instance_method()) error(node, errors::MUT_ON_NON_METHOD);
}

ZelType* Resolver::case_fn_def(ast::Node* node, ResolveScope& scope, uint32_t flags) {
    resolve_intrinsic_symbol(node);
    // The body pass enters a function a second time; its modifiers were
    // checked on the first entry, and a fault is reported once.
    if (!node->resolved_type) check_fn_decl_spec(node);
    ast::FnDef* fn = node->data.fn_def;
    if (fn->fn_kind == ast::FnKind::Lambda) return resolve_lambda(node, scope, flags);

    ResolveScope fn_scope = scope.set_parent_fn_node(node);
    ZelType* type = resolve(fn->fn_proto, fn_scope, flags | IS_FN_DECL_PROTO);
    if (!fn->body || !should_resolve_fn_body(scope)) return type;
    // The body is checked once, on the pass that is allowed to.
    if (fn->body->resolved_type) return type;

    ResolveScope body_scope = fn_scope.set_parent_fn(type);
    if (fn->decl_spec && fn->decl_spec->is_unsafe()) body_scope = body_scope.set_is_unsafe_block(true);
    resolve(fn->body, body_scope, 0);
    add_fn_body_param_cleanups(node, fn->body);
    compute_receiver_copy_edge_summary(node);
    return type;
}

ZelType* Resolver::resolve_lambda(ast::Node* node, ResolveScope& scope, uint32_t flags) {
    ast::FnDef* fn = node->data.fn_def;
    ResolveScope fn_scope = scope.set_parent_fn_node(node);
    ZelType* type = resolve(fn->fn_proto, fn_scope, flags | IS_FN_DECL_PROTO | IS_FN_LAMBDA);
    if (!type) return nullptr;
    ZelType* fn_type = type->kind == TypeKind::FnLambda ? type->data.fn_lambda->fn : type;

    // The body is a function of its own: what its statements borrow is not
    // stored in the place the lambda value goes to, and the type expected of
    // the lambda (an argument's, a declared variable's) is not what its
    // statements are expected to give.
    ResolveScope body_scope = fn_scope.set_parent_fn(fn_type).set_move_outlet(nullptr).set_value_type(nullptr);
    if (fn->body) {
        resolve(fn->body, body_scope, 0);
        add_fn_body_param_cleanups(node, fn->body);
        compute_receiver_copy_edge_summary(node);
        compute_lambda_capture_move_summary(node);
    }
    if (type->kind != TypeKind::FnLambda) return type;
    if (fn_type && !fn_type->is_placeholder) type->is_placeholder = false;
    for (const ast::FnCapture& capture : fn->captures) {
        if (ZelType* captured = resolve(capture.decl, scope, 0)) type->data.fn_lambda->captures.add(captured);
    }
    record_capture_borrows(node, scope);
    build_closure_record(*this, m_ctx->allocator, m_ctx->system_types, type, fn, fn_type);
    return type;
}

ZelType* Resolver::case_fn_proto(ast::Node* node, ResolveScope& scope, uint32_t flags) {
    resolve_intrinsic_symbol(node);
    ast::FnProto* proto = node->data.fn_proto;
    const bool is_lambda = (flags & IS_FN_LAMBDA) != 0;
    ResolveScope proto_scope = scope;

    // Lifetime parameters, then their bounds among each other. The table
    // exists only for signatures that declare lifetimes: this frame is on the
    // stack once per level of a nested function type, so it stays small.
    array<ZelLifetime*> declared_lifetimes;
    std::unique_ptr<map<std::string, ZelLifetime*>> lifetime_storage;  // only for the signature
    map<std::string, ZelLifetime*>* lifetime_table = nullptr;
    if (!proto->lifetime_params.empty()) {
        lifetime_storage = std::make_unique<map<std::string, ZelLifetime*>>();
        lifetime_table = lifetime_storage.get();
        for (ast::Node* param : proto->lifetime_params) {
            ZelLifetime* lifetime = param->name == "static" ? m_ctx->static_lifetime
                                                             : m_ctx->allocator->create_lifetime(
                                                                   param->name, LifetimeKind::Param, nullptr, nullptr);
            (*lifetime_table)[param->name] = lifetime;
            declared_lifetimes.add(lifetime);
        }
        proto_scope.fn_lifetime_params = lifetime_table;
        for (size_t i = 0; i < proto->lifetime_params.size(); ++i) {
            ast::Node* param = proto->lifetime_params[i];
            const std::string& bound = param->data.lifetime_param->bound;
            if (bound.empty()) continue;
            ZelLifetime* target = resolve_named_lifetime(param, proto_scope, bound);
            // The one static lifetime is shared by every signature: it never
            // takes a bound.
            ZelLifetime* declared = declared_lifetimes[i];
            if (target && target != declared && declared->kind != LifetimeKind::Static) declared->outlives.add(target);
        }
    }

    TypeList type_params;
    for (ast::Node* param : proto->type_params) {
        if (ZelType* type = resolve(param, proto_scope, 0)) type_params.add(type);
    }

    ZelTypeFn* expected_fn = is_lambda ? expected_fn_of(scope.value_type) : nullptr;
    // A lambda passed where the type that would give its result failed (a
    // parameter's function type still being typed): what it returns is no
    // second fault.
    const bool expected_failed = is_lambda && !expected_fn && scope.value_type && holds_unknown(scope.value_type);
    ZelType* return_type = nullptr;
    if (proto->return_type) {
        return_type = resolve_declared_type(proto->return_type, proto_scope, proto->return_still_to_type);
    } else if (expected_failed) {
        return_type = create_type(TypeKind::Unknown);
    } else if (is_lambda && is_arrow_body(proto->fn_def_node)) {
        if (!expected_fn) {
            return_type = m_ctx->system_types.void_;
        } else if (ZelType* wanted = expected_fn->return_type; wanted && wanted->kind == TypeKind::Placeholder) {
            return_type = create_type(TypeKind::Infer);
            return_type->data.infer.placeholder = wanted;
            return_type->data.infer.inferred_type = nullptr;
            return_type->is_placeholder = true;
        } else {
            return_type = wanted;
        }
    } else if (expected_fn && expected_fn->return_type && !expected_fn->return_type->is_placeholder) {
        return_type = expected_fn->return_type;
    } else {
        return_type = m_ctx->system_types.void_;
    }

    // A type that failed to resolve was reported where it failed; the
    // function keeps a type, one that fits everything.
    if (!return_type) return_type = create_type(TypeKind::Unknown);

    bool is_async = false, is_static = false, is_extern = false;
    {
        const ast::DeclSpec spec = node->declspec();
        is_async = spec.is_async();
        is_static = spec.is_static();
        is_extern = spec.is_extern();
    }
    if (is_async && return_type->kind != TypeKind::Unknown && !is_promise_type(return_type)) {
        error(node, errors::ASYNC_NEEDS_PROMISE);
    }

    ZelType* container = !is_static && !is_lambda ? scope.parent_struct : nullptr;
    bool is_variadic = proto->is_vararg;
    TypeList param_types;
    array<ZelLifetime*> candidates;
    for (size_t i = 0; i < proto->params.size(); ++i) {
        ast::Node* param = proto->params[i];
        ast::ParamDecl* data = param->data.param_decl;
        if (data->is_variadic && i + 1 != proto->params.size()) {
            error(param, errors::VARIADIC_NOT_LAST, param->name);
            return create_type(TypeKind::Fn);
        }
        ZelType* wanted = expected_fn && i < expected_fn->params.size() ? expected_fn->params[i] : nullptr;
        // The expected type is set in place and put back (no second scope
        // record in this frame).
        ZelType* const outer_value_type = proto_scope.value_type;
        if (wanted) proto_scope.value_type = wanted;
        ZelType* type = resolve_value(param, proto_scope);
        proto_scope.value_type = outer_value_type;
        if (type && data->is_variadic) {
            type = get_span_type(type, false, nullptr);
            param->resolved_type = type;
            is_variadic = true;
        }
        if (type && type_needs_first_ref_lifetime(type)) {
            ZelLifetime* lifetime =
                m_ctx->allocator->create_lifetime(param->name, LifetimeKind::Param, param, nullptr);
            candidates.add(lifetime);
            type = with_first_ref_lifetime(type, lifetime);
            param->resolved_type = type;
        } else if (ZelLifetime* lifetime = value_borrow_lifetime(param, type)) {
            data->borrow_lifetime = lifetime;
            candidates.add(lifetime);
        }
        param_types.add(type ? type : create_type(TypeKind::Unknown));
    }
    // A function type whose parameter list is still being typed: its
    // parameters were checked, and the type fits every use meanwhile.
    if (proto->is_type_expr && proto->params_still_to_type) return create_type(TypeKind::Unknown);
    if (expected_fn) {
        for (size_t i = proto->params.size(); i < expected_fn->params.size(); ++i) {
            ZelType* type = expected_fn->params[i];
            param_types.add(type ? type : create_type(TypeKind::Unknown));
        }
    }

    // Trailing optional parameters may be left out of a call: they default to null.
    for (size_t i = proto->params.size(); i-- > 0;) {
        ast::Node* param = proto->params[i];
        ast::ParamDecl* data = param->data.param_decl;
        if (data->default_value || data->is_variadic) continue;
        if (!param->resolved_type || param->resolved_type->kind != TypeKind::Optional) break;
        if (!data->resolved_default_value) {
            ast::Node* null_literal = create_node(ast::NodeType::LiteralExpr);
            null_literal->token = m_ctx->allocator->create_token();
            null_literal->token->type = TokenType::NULLP;
            null_literal->module = param->module;
            null_literal->resolved_type = m_ctx->system_types.null_;
            data->resolved_default_value = null_literal;
        }
    }

    if (return_type && type_needs_first_ref_lifetime(return_type)) {
        if (ZelLifetime* lifetime = this_lifetime_of(m_ctx->allocator, container)) candidates.add(lifetime);
        return_type = with_first_ref_lifetime(return_type, result_lifetime(m_ctx->allocator, candidates));
    }

    ZelType* fn_container = (flags & IS_FN_DECL_PROTO) ? container : nullptr;
    ZelType* fn_type = get_fn_type(return_type, param_types, is_variadic, fn_container, is_extern, &type_params,
                                   declared_lifetimes.empty() ? nullptr : &declared_lifetimes);
    if (!(flags & IS_FN_DECL_PROTO) || is_lambda) return get_lambda_for_fn(fn_type);
    return fn_type;
}

ZelLifetime* Resolver::value_borrow_lifetime(ast::Node* param, ZelType* type) {
    if (!type) return nullptr;
    switch (type->kind) {
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Span: return nullptr;
        default: break;
    }
    if (!is_borrowing_type(type)) return nullptr;
    // A function that must live for ever says so with a static lifetime
    // parameter; a type parameter with a lifetime bound lives that long.
    ZelType* fn = type->kind == TypeKind::FnLambda ? type->data.fn_lambda->fn : type;
    if (fn && fn->kind == TypeKind::Fn) {
        for (ZelLifetime* lifetime : fn->data.fn->lifetime_params) {
            if (lifetime && lifetime->kind == LifetimeKind::Static) return lifetime;
        }
    }
    if (type->kind == TypeKind::Placeholder && type->data.placeholder->lifetime_bound) {
        return type->data.placeholder->lifetime_bound;
    }
    return m_ctx->allocator->create_lifetime(param->name, LifetimeKind::Param, param, nullptr);
}

void Resolver::settle_param_borrow_lifetimes(ast::Node* fn_node, ZelType* parent) {
    if (!fn_node || fn_node->type != ast::NodeType::FnDef) return;
    ast::Node* proto_node = fn_node->data.fn_def->fn_proto;
    ZelType* type = fn_node->resolved_type;
    if (!proto_node || proto_node->type != ast::NodeType::FnProto || !type || type->kind != TypeKind::Fn) return;
    const ZelTypeFn* fn = type->data.fn;
    ast::FnProto* proto = proto_node->data.fn_proto;
    if (proto->params.size() > fn->params.size()) return;
    ZelType* container = fn->container_ref ? fn->container_ref->data.pointer->elem : nullptr;
    bool found = false;
    array<ZelLifetime*> candidates;
    for (size_t i = 0; i < proto->params.size(); ++i) {
        ast::Node* param = proto->params[i];
        ast::ParamDecl* data = param->data.param_decl;
        // The lifetime a reference parameter was given in the signature.
        ZelLifetime* own = get_first_ref_lifetime(param->resolved_type);
        if (own && own->owner == param && own->kind == LifetimeKind::Param) {
            candidates.add(own);
            continue;
        }
        if (!own && !data->borrow_lifetime) {
            data->borrow_lifetime = value_borrow_lifetime(param, fn->params[i]);
            found = found || data->borrow_lifetime;
        }
        if (data->borrow_lifetime) candidates.add(data->borrow_lifetime);
    }
    // The result takes the new candidates only when it was written without
    // a lifetime of its own.
    ZelType* written = proto->return_type ? to_value_type(proto->return_type->resolved_type) : nullptr;
    if (!found || !written || !type_needs_first_ref_lifetime(written)) return;
    if (ZelLifetime* lifetime = this_lifetime_of(m_ctx->allocator, container)) candidates.add(lifetime);
    ZelLifetime* result = result_lifetime(m_ctx->allocator, candidates);
    ZelType* settled = get_fn_type(with_first_ref_lifetime(written, result), fn->params, fn->is_variadic, container,
                                   fn->is_extern, &fn->type_params,
                                   fn->lifetime_params.empty() ? nullptr : &fn->lifetime_params);
    fn_node->resolved_type = settled;
    proto_node->resolved_type = settled;
    // A method is called through its struct's member, which holds the type
    // the layout gave it.
    ZelTypeStruct* record = parent && parent->kind == TypeKind::Struct ? parent->data.struct_ : nullptr;
    if (!record) return;
    ZelStructMember* member = record->find_member(fn_node->name);
    if (!member || member->node != fn_node) member = record->find_static_member(fn_node->name);
    if (member && member->node == fn_node) member->resolved_type = settled;
}

ZelType* Resolver::case_param_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::ParamDecl* param = node->data.param_decl;
    ZelType* type = param->type ? resolve_declared_type(param->type, scope, param->end_still_to_type) : scope.value_type;
    if (!type) {
        // A parameter without a name is what is left of one the parser
        // could not read; it was reported there.
        if (!param->type && !node->name.empty()) error(node, errors::MISSING_PARAM_TYPE, node->name);
        // A written type that failed was reported where it failed; a
        // missing one makes the parameter's type unknown, which fits every
        // use of it (the one fault is the missing type).
        return param->type ? nullptr : create_type(TypeKind::Unknown);
    }
    if (ast::Node* value = param->default_value) {
        ResolveScope value_scope = scope.set_value_type(type);
        check_assignment(value, resolve(value, value_scope, 0), type, &scope, false);
    }
    return type;
}

ZelType* Resolver::case_type_param(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::TypeParam* param = node->data.type_param;
    ZelType* placeholder = create_type(TypeKind::Placeholder);
    ZelTypePlaceholder* record = placeholder->data.placeholder;
    for (ast::Node* bound : param->type_bounds) {
        if (ZelType* trait = to_value_type(resolve(bound, scope, 0))) record->traits.add(trait);
    }
    if (ZelType* sized = m_ctx->rt_sized_interface) {
        auto has_symbol = [&](ZelType* trait, IntrinsicSymbol symbol) {
            return trait->kind == TypeKind::Struct && trait->data.struct_->node &&
                   resolve_intrinsic_symbol(trait->data.struct_->node) == symbol;
        };
        bool has_unsized = false;
        bool has_sized = false;
        for (ZelType* trait : record->traits) {
            has_unsized = has_unsized || has_symbol(trait, IntrinsicSymbol::Unsized);
            has_sized = has_sized || has_symbol(trait, IntrinsicSymbol::Sized);
        }
        if (record->traits.empty()) {
            record->traits.add(sized);
        } else if (has_unsized) {
            TypeList kept;
            for (ZelType* trait : record->traits) {
                if (!has_symbol(trait, IntrinsicSymbol::Unsized)) kept.add(trait);
            }
            record->traits = std::move(kept);
        } else if (!has_sized) {
            record->traits.add(sized);
        }
    }
    if (!param->lifetime_bound.empty()) {
        record->lifetime_bound = resolve_named_lifetime(node, scope, param->lifetime_bound);
    }
    record->index = param->index;
    record->name = node->name;
    record->is_variadic = param->is_variadic;
    record->source_decl = param->source_decl;
    placeholder->name = node->name;
    placeholder->is_placeholder = true;
    placeholder->display_name = node->name;
    placeholder->global_id = (param->source_decl ? resolve_global_id(param->source_decl) : std::string()) + "." +
                             node->name;
    return create_type_symbol(node->name, placeholder);
}

}  // namespace zk
