// Calls: the callee and the unsafe rule, the argument count (defaults,
// variadic spans, C-variadic extern functions), the check of each argument
// against its parameter with the move or copy it makes, generic calls with
// explicit, expected or inferred type arguments, and the facts a call
// establishes for the code after it (fields a constructor call initialises,
// places an `assert` proves non-null).
//
// A call nests in its arguments as deep as the source nests it, so the frames
// on the way down (the call case and the matching of plain arguments) stay
// small; the generic path keeps its tables on the heap.

#include <algorithm>
#include <memory>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/scope.h"

namespace zk {

namespace {

// The function type a callee value calls through; null for anything else.
ZelTypeFn* callable_fn(ZelType* type) {
    if (type->kind == TypeKind::Fn) return type->data.fn;
    if (type->kind == TypeKind::FnLambda) {
        ZelType* fn = type->data.fn_lambda->fn;
        return fn && fn->kind == TypeKind::Fn ? fn->data.fn : nullptr;
    }
    return nullptr;
}

bool is_reference_kind(const ZelType* type) {
    return type->kind == TypeKind::Reference || type->kind == TypeKind::MutRef || type->kind == TypeKind::MoveRef;
}

bool is_move_expr(const ast::Node* node) {
    return node->type == ast::NodeType::UnaryOpExpr && !node->data.unary_op_expr->is_suffix &&
           node->data.unary_op_expr->op_type == TokenType::KW_MOVE;
}

bool is_unknown(const ZelType* type) { return !type || type->kind == TypeKind::Unknown; }

// Resolves an argument with `expected` as its expected type and no move
// outlet.
ZelType* resolve_argument(Resolver& resolver, ResolveScope& scope, ast::Node* arg, ZelType* expected) {
    return resolver.resolve_expecting(arg, scope, expected, nullptr);
}

// The callee, resolved as a callee (not assigned to, called) in the
// caller's scope, changed in place and put back for the reason above.
ZelType* resolve_callee(Resolver& resolver, ResolveScope& scope, ast::Node* callee) {
    ZelType* const value_type = scope.value_type;
    const bool is_lhs = scope.is_lhs;
    const bool is_fn_call = scope.is_fn_call;
    scope.is_lhs = false;
    scope.is_fn_call = true;
    ZelType* type = resolver.resolve(callee, scope, 0);
    scope.value_type = value_type;
    scope.is_lhs = is_lhs;
    scope.is_fn_call = is_fn_call;
    return type;
}

// The parameters a call must match, counted from the function type: the
// trailing variadic span is no fixed parameter, and a C-variadic function
// (variadic without such a span, as an extern function written with a bare
// "...") takes its extra arguments unchecked.
struct Arity {
    size_t fixed = 0;       // parameters matched by position
    ZelType* span = nullptr;  // the variadic span parameter, if any
    bool open = false;      // any number of further arguments is accepted
};

Arity arity_of(const ZelTypeFn* fn) {
    Arity arity;
    arity.span = fn->get_variadic_span_param();
    arity.fixed = arity.span ? fn->params.size() - 1 : fn->params.size();
    arity.open = fn->is_variadic;
    return arity;
}

// The parameter an argument at `index` is matched against: a fixed one by
// position, then the element type of the variadic span; none past the fixed
// parameters of a C-variadic function or of a function that takes no more.
ZelType* param_at(const ZelTypeFn* fn, const Arity& arity, size_t index) {
    if (index < arity.fixed) return fn->params[index];
    return arity.span ? arity.span->data.span->elem : nullptr;
}

// The parameter of an argument: the variadic span itself for a spread value.
ZelType* param_for(const ZelTypeFn* fn, const Arity& arity, ast::Node* arg, size_t index) {
    if (arg->type == ast::NodeType::PackExpansion && arity.span) return arity.span;
    return param_at(fn, arity, index);
}

// The number of arguments a call must pass at least: the parameters of the
// declaration that have no default value and are not variadic; without a
// function declaration, every fixed parameter.
size_t required_count(ast::Node* fn_decl, size_t fixed) {
    ast::Node* proto = nullptr;
    if (fn_decl && fn_decl->type == ast::NodeType::FnDef) proto = fn_decl->data.fn_def->fn_proto;
    if (fn_decl && fn_decl->type == ast::NodeType::GeneratedFn) proto = fn_decl->data.generated_fn->fn_proto;
    if (!proto || proto->type != ast::NodeType::FnProto) return fixed;
    size_t required = 0;
    for (ast::Node* param : proto->data.fn_proto->params) {
        if (!param || param->type != ast::NodeType::ParamDecl) continue;
        const ast::ParamDecl* data = param->data.param_decl;
        if (!data->default_value && !data->resolved_default_value && !data->is_variadic) required++;
    }
    return required;
}

// Reports a wrong argument count at the call; false when the count fits.
[[gnu::noinline]] bool check_argument_count(Resolver& resolver, ast::Node* node, const ZelTypeFn* fn, size_t count,
                          ast::Node* fn_decl) {
    const Arity arity = arity_of(fn);
    const size_t required = required_count(fn_decl, arity.fixed);
    if (count >= required && (arity.open || count <= arity.fixed)) return true;
    // Its parameter list is still being typed: the calls may be right; or
    // this call's arguments are (its ")" is missing): the rest may come.
    if (Resolver::params_still_to_type(fn_decl)) return false;
    if (count < required && Resolver::arguments_left_open(node)) return false;
    if (arity.open && !arity.span) {
        resolver.error(node, errors::ARGUMENT_COUNT_AT_LEAST, required, count);
    } else if (required == arity.fixed) {
        resolver.error(node, errors::ARGUMENT_COUNT, arity.fixed, count);
    } else {
        resolver.error(node, errors::ARGUMENT_COUNT_RANGE, required, arity.fixed, count);
    }
    return false;
}

// `[a, b]` written without a type.
bool is_untyped_array_literal(const ast::Node* node) {
    return node && node->type == ast::NodeType::ConstructExpr && node->data.construct_expr->is_array_literal &&
           !node->data.construct_expr->type;
}

// The array a spread argument expands, or null when it spreads something else.
ZelType* spread_array(const ast::Node* arg, ZelType* arg_type) {
    if (arg->type != ast::NodeType::PackExpansion) return nullptr;
    ZelType* value = Resolver::to_value_type(arg_type);
    return value && value->kind == TypeKind::Array && value->data.array.elem ? value : nullptr;
}

// The type a spread argument is matched against the variadic span as: an
// array is repacked into a span of its elements, anything else is passed as
// it is.
ZelType* spread_as_span(Resolver& resolver, const ast::Node* arg, ZelType* arg_type) {
    ZelType* array_type = spread_array(arg, arg_type);
    return array_type ? resolver.get_span_type(array_type->data.array.elem, false, nullptr) : arg_type;
}

// Whether a spread array fits the variadic span: each element is copied into
// the span the call gets, so each must convert to the span's element.
bool spread_array_fits(Resolver& resolver, const ast::Node* arg, ZelType* arg_type, ZelType* param) {
    ZelType* array_type = spread_array(arg, arg_type);
    if (!array_type || !param || param->kind != TypeKind::Span || !param->data.span->elem) return false;
    return resolver.can_assign(array_type->data.array.elem, param->data.span->elem, false);
}

// What passing an argument does once its type is known: the conversion to
// the parameter, the move into the call, and the copy rule of a place passed
// by value. Without a parameter (an extra argument of a C-variadic function)
// there is nothing to convert to.
[[gnu::noinline]] void bind_argument(Resolver& resolver, ast::Node* call, ResolveScope& scope, ast::Node* arg,
                                    ZelType* arg_type, ZelType* param) {
    if (param && !spread_array_fits(resolver, arg, arg_type, param)) {
        resolver.check_assignment(arg, arg_type, param, &scope, false);
    }
    resolver.track_move_sink(scope.parent_fn_node, arg, arg_type, call, param);
    resolver.ensure_temp_owner(arg, arg_type, scope, false);
    // A reference parameter borrows; only a value parameter moves or copies.
    if (!param || is_reference_kind(param)) return;
    const bool moves = is_move_expr(arg) || resolver.should_move_temp_expr(arg, arg_type);
    if (moves && resolver.should_destroy(arg, nullptr)) {
        arg->analysis.moved = true;
        ast::FnDef* fn = scope.parent_fn_def();
        if (fn && arg->resolved_outlet) fn->add_sink_edge(arg->resolved_outlet, call, ast::SinkKind::Definite);
    }
    if (!arg->analysis.moved && !is_unknown(arg_type) && Resolver::is_addressable(arg) &&
        resolver.is_non_copyable(arg_type)) {
        resolver.error(arg, errors::CANNOT_COPY, resolver.format_type_display(arg_type));
    }
}

// The callee's capture and move summary, applied where a call is made
// inside a function.
void apply_capture_effects(Resolver& resolver, ast::Node* node, ResolveScope& scope) {
    if (node->type != ast::NodeType::FnCallExpr || !scope.parent_fn_node) return;
    ast::Node* callee = node->data.fn_call_expr->fn_ref_expr;
    resolver.apply_call_capture_move_effects(scope.parent_fn_node, callee ? Resolver::node_get_type(callee) : nullptr,
                                             node);
}

// `std.reflect.value` and `value_mut` of the later revision look at their
// first argument only: it is a value of any type, not converted or moved.
[[gnu::noinline]] ZelType* resolve_reflect_value_call(Resolver& resolver, ZelTypeFn* fn, array<ast::Node*>* args,
                                                      ResolveScope& scope, bool is_mut) {
    ast::Node* arg = args->empty() ? nullptr : (*args)[0];
    if (!arg) return fn->return_type;
    ZelType* type = resolve_argument(resolver, scope, arg, nullptr);
    if (!type) return nullptr;
    if (is_mut && type->kind != TypeKind::MutRef) {
        if (type->kind != TypeKind::Unknown) resolver.error(arg, errors::REFLECT_VALUE_MUT_NEEDS_MUT_REF);
        return nullptr;
    }
    return fn->return_type;
}

// ---- Generic calls ------------------------------------------------------------

// The type arguments of one generic call, bound to the placeholders of the
// function's type parameters.
struct GenericCall {
    map<ZelType*, ZelType*> bindings;  // placeholder -> type argument
    TypeList type_args;                // in type-parameter order
    map<ZelType*, ZelType*> infer_vars;  // placeholder -> its inference variable
    TypeList arg_types;                // the arguments' types, in order
    TypeList expected;                 // the type each argument is resolved against
    bool argument_unknown = false;     // an argument failed before
};

// Made and freed out of line, so that the frame of the argument loop holds
// a pointer only.
struct GenericCallDeleter {
    [[gnu::noinline]] void operator()(GenericCall* call) const { delete call; }
};
using GenericCallPtr = std::unique_ptr<GenericCall, GenericCallDeleter>;

[[gnu::noinline]] GenericCallPtr make_generic_call() { return GenericCallPtr(new GenericCall()); }

ZelType* placeholder_of(ZelType* type_param) { return Resolver::to_value_type(type_param); }

// Takes the inferred bindings (keyed by type parameter or by placeholder) in
// type-parameter order; false when one is left open.
bool take_bindings(const ZelTypeFn* fn, map<ZelType*, ZelType*>& inferred, GenericCall& call) {
    for (ZelType* param : fn->type_params) {
        ZelType** bound = inferred.get(param);
        if (!bound) bound = inferred.get(placeholder_of(param));
        ZelType* type = bound ? *bound : nullptr;
        // An inference variable of an enclosing call stands for what that
        // call binds it to; one still open decides nothing.
        if (type && type->kind == TypeKind::Infer) type = type->data.infer.inferred_type;
        if (!type) return false;
        call.bindings[placeholder_of(param)] = type;
        call.type_args.add(type);
    }
    return true;
}

// The explicit type arguments of a call; false (reported) when they cannot
// be used.
[[gnu::noinline]] bool take_explicit_type_args(Resolver& resolver, ast::Node* node, const ZelTypeFn* fn,
                                               ResolveScope& scope, GenericCall& call) {
    const array<ast::Node*>& written = node->data.fn_call_expr->type_args;
    if (written.size() != fn->type_params.size()) {
        resolver.error(node, errors::TYPE_ARGUMENT_COUNT, fn->type_params.size(), written.size());
        return false;
    }
    for (size_t i = 0; i < written.size(); ++i) {
        ZelType* type = written[i] ? resolver.resolve_value(written[i], scope) : nullptr;
        // A type argument that does not resolve was reported where it is written.
        if (!type) return false;
        ZelType* placeholder = placeholder_of(fn->type_params[i]);
        if (!is_unknown(type) && resolver.is_non_copyable(type) && !resolver.is_non_copyable(placeholder)) {
            resolver.error(node, errors::CANNOT_COPY, resolver.format_type_display(type));
            return false;
        }
        call.bindings[placeholder] = type;
        call.type_args.add(type);
    }
    return true;
}

// Whether the code of `scope` is inside the function `fn_decl` (in its body
// or in a lambda there).
bool is_inside(const ResolveScope& scope, const ast::Node* fn_decl) {
    if (!fn_decl) return false;
    for (const ast::Node* fn = scope.parent_fn_node; fn; fn = fn->parent_fn) {
        if (fn == fn_decl) return true;
    }
    return false;
}

// Checks the arguments, resolved already, against the instance's parameters.
[[gnu::noinline]] void recheck_arguments(Resolver& resolver, ast::Node* node, ResolveScope& scope,
                                        ZelTypeFn* generic, ZelTypeFn* concrete, array<ast::Node*>* args,
                                        ast::Node* fn_decl, GenericCall& call) {
    const Arity arity = arity_of(concrete);
    ZelType* generic_span = generic->get_variadic_span_param();
    // The type parameters bound here may stand in an argument's type for
    // the callee's own (an inference variable of a lambda argument). Inside
    // the callee they are also the caller's, and a recursive call passes
    // them on as they are.
    const bool substitute = !is_inside(scope, fn_decl);
    for (size_t i = 0; i < args->size(); ++i) {
        ast::Node* arg = (*args)[i];
        if (!arg) continue;
        ZelType* param = param_for(concrete, arity, arg, i);
        ZelType* type = Resolver::node_get_type(arg);
        if (type && substitute) {
            type = resolver.type_placeholders_sub_map(type, &call.bindings);
            arg->resolved_type = type;
        }
        if (arg->type == ast::NodeType::PackExpansion) {
            arg->data.pack_expansion->can_forward_directly =
                resolver.can_forward_variadic_pack_directly(type, generic_span);
        }
        bind_argument(resolver, node, scope, arg, type, param);
    }
}

// The callee's static member of the generic struct instance its receiver
// names (`Box.make(1)` calls `Box<int>.make`); null when the callee is no
// such member access.
[[gnu::noinline]] ZelStructMember* generic_static_member(Resolver& resolver, ast::Node* node,
                                                         const GenericCall& call) {
    if (node->type != ast::NodeType::FnCallExpr) return nullptr;
    ast::Node* callee = node->data.fn_call_expr->fn_ref_expr;
    if (!callee || callee->type != ast::NodeType::DotExpr) return nullptr;
    ast::DotExpr* dot = callee->data.dot_expr;
    ast::Node* receiver = dot->effective_expr();
    ZelType* receiver_type = receiver ? Resolver::node_get_type(receiver) : nullptr;
    if (!receiver_type || receiver_type->kind != TypeKind::TypeSymbol || !dot->field) return nullptr;
    ZelType* generic = receiver_type->data.type_symbol.giving_type;
    if (!generic || generic->kind != TypeKind::Struct || !generic->data.struct_->is_generic()) return nullptr;
    ZelType* instance = resolver.get_subtype(generic, call.type_args);
    ZelType* concrete = resolver.resolve_subtype(instance, node);
    ZelTypeStruct* record = resolver.resolve_struct_type(concrete);
    if (!record) return nullptr;
    ZelStructMember** member = record->static_member_table.get(dot->field->name_view());
    if (!member || !*member || !(*member)->node) return nullptr;
    dot->resolved_decl = (*member)->node;
    dot->field->semantic_node = (*member)->node;
    return *member;
}

// The type arguments known before the arguments are checked: written, or
// from the type the caller expects. False when written ones cannot be used
// (reported); `known` tells whether there are any.
[[gnu::noinline]] bool take_type_args_before_arguments(Resolver& resolver, ast::Node* node, ZelTypeFn* fn,
                                                        ResolveScope& scope, GenericCall& call, bool& known) {
    known = false;
    if (node->type == ast::NodeType::FnCallExpr && !node->data.fn_call_expr->type_args.empty()) {
        if (!take_explicit_type_args(resolver, node, fn, scope, call)) return false;
        known = true;
        return true;
    }
    if (!scope.value_type) return true;
    map<ZelType*, ZelType*> inferred;
    if (resolver.infer_from_return_type(fn, scope.value_type, &inferred) && take_bindings(fn, inferred, call)) {
        known = true;
    } else {
        call.bindings.clear();
        call.type_args.clear();
    }
    return true;
}

// Whether a type holds an inference variable that nothing has bound yet.
bool has_open_inference_variable(const ZelType* type, int depth) {
    if (!type || depth > 32) return false;
    switch (type->kind) {
        case TypeKind::Infer:
            return !type->data.infer.inferred_type ||
                   has_open_inference_variable(type->data.infer.inferred_type, depth + 1);
        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional:
        case TypeKind::Array:
        case TypeKind::Span:
            return has_open_inference_variable(type->get_elem(), depth + 1);
        case TypeKind::FnLambda:
            return has_open_inference_variable(type->data.fn_lambda->fn, depth + 1);
        case TypeKind::Fn: {
            const ZelTypeFn* fn = type->data.fn;
            if (has_open_inference_variable(fn->return_type, depth + 1)) return true;
            for (const ZelType* param : fn->params) {
                if (has_open_inference_variable(param, depth + 1)) return true;
            }
            return false;
        }
        case TypeKind::Subtype:
            for (const ZelType* arg : type->data.subtype->args) {
                if (has_open_inference_variable(arg, depth + 1)) return true;
            }
            return false;
        default:
            return false;
    }
}

// The type arguments inferred from the argument types; false when they
// cannot be (reported, unless an argument failed before).
[[gnu::noinline]] bool infer_type_args_from_arguments(Resolver& resolver, ast::Node* node, ZelTypeFn* fn,
                                                       GenericCall& call, bool argument_unknown) {
    if (node->type != ast::NodeType::FnCallExpr) {
        resolver.error(node, errors::GENERIC_NEEDS_TYPE_ARGUMENTS);
        return false;
    }
    map<ZelType*, ZelType*> inferred;
    bool inferred_all = resolver.infer_type_arguments(fn, &call.arg_types, &inferred);
    if (!inferred_all) {
        // A lambda argument that writes no parameter types took this call's
        // inference variables for them: it tells nothing about the type
        // arguments until they are known, and the other arguments decide.
        TypeList settled;
        bool any_open = false;
        for (ZelType* type : call.arg_types) {
            const bool open = has_open_inference_variable(type, 0);
            any_open = any_open || open;
            settled.add(open ? nullptr : type);
        }
        if (any_open) inferred_all = resolver.infer_type_arguments(fn, &settled, &inferred);
    }
    // An argument without a type, or a parameter whose type failed in the
    // signature, was reported where it failed; what cannot be inferred
    // without it is no second fault.
    const bool failed_before = argument_unknown || holds_unknown(fn->return_type) ||
                               std::any_of(fn->params.begin(), fn->params.end(), holds_unknown);
    if (!inferred_all) {
        if (!failed_before) resolver.error(node, errors::TYPE_INFERENCE_FAILED);
        return false;
    }
    if (!take_bindings(fn, inferred, call)) {
        if (!failed_before) resolver.error(node, errors::TYPE_PARAMETER_NOT_INFERRED);
        return false;
    }
    return true;
}

// Whether every type argument meets the bounds of its parameter; the first
// that does not is reported.
[[gnu::noinline]] bool check_type_arg_bounds(Resolver& resolver, ast::Node* node, const ZelTypeFn* fn,
                                             const GenericCall& call) {
    for (size_t i = 0; i < fn->type_params.size() && i < call.type_args.size(); ++i) {
        ZelType* placeholder = placeholder_of(fn->type_params[i]);
        ZelType* type_arg = call.type_args[i];
        if (!placeholder || placeholder->kind != TypeKind::Placeholder || is_unknown(type_arg)) continue;
        for (ZelType* trait : resolver.get_placeholder_traits(placeholder)) {
            // A bound that names no type was reported where it is written.
            if (holds_unknown(trait) || resolver.check_trait_bound(type_arg, trait)) continue;
            resolver.error(node, errors::TRAIT_BOUND_NOT_MET, resolver.format_type_display(type_arg),
                           resolver.format_type_display(trait));
            return false;
        }
    }
    return true;
}

// The concrete function a generic call uses: a static method of the struct
// instance its receiver names, else the function's instance for the type
// arguments (kept on the call). Null when none can be had, and when the
// function type is still generic (no instance could be made): matching it
// again would never end.
[[gnu::noinline]] ZelTypeFn* concrete_function(Resolver& resolver, ast::Node* node, ast::Node* fn_decl,
                                               const GenericCall& call, ast::Node*& concrete_decl) {
    ZelType* concrete = nullptr;
    if (ZelStructMember* member = generic_static_member(resolver, node, call)) {
        concrete_decl = member->node;
        concrete = resolver.finalize_member_fn_type(member, node);
        // The instance's static member may still be written in the struct's
        // own parameters; the call's bindings make it concrete.
        if (concrete && resolver.fn_type_has_placeholder(concrete)) {
            concrete = resolver.type_placeholders_sub_map(concrete, const_cast<map<ZelType*, ZelType*>*>(&call.bindings));
        }
    } else {
        ZelType* generic_type = fn_decl ? Resolver::node_get_type(fn_decl) : nullptr;
        if (!generic_type) return nullptr;
        ast::Node* instance = resolver.get_fn_variant(generic_type, call.type_args, fn_decl);
        if (!instance) return nullptr;
        if (node->type == ast::NodeType::FnCallExpr) node->data.fn_call_expr->generated_fn = instance;
        concrete_decl = instance;
        concrete = Resolver::node_get_type(instance);
    }
    if (!concrete || concrete->kind != TypeKind::Fn || !concrete->data.fn->type_params.empty()) return nullptr;
    return concrete->data.fn;
}

// What a generic call does once its arguments are resolved: the type
// arguments settled and checked, the concrete function taken, and the
// arguments checked against it.
[[gnu::noinline]] ZelType* finish_generic_call(Resolver& resolver, ast::Node* node, ResolveScope& scope,
                                               ZelTypeFn* fn, array<ast::Node*>* args, ast::Node* fn_decl,
                                               GenericCall& call, bool known) {
    // A call whose type arguments are not settled has the declared return
    // type; where that names the function's own type parameters it would
    // only make follow-on faults, so it is a type that fits everything.
    ZelType* declared = fn->return_type;
    if (declared && declared->is_placeholder) declared = resolver.create_type(TypeKind::Unknown);
    if (!known && !infer_type_args_from_arguments(resolver, node, fn, call, call.argument_unknown)) return declared;
    if (!check_type_arg_bounds(resolver, node, fn, call)) return declared;

    ast::Node* concrete_decl = nullptr;
    ZelTypeFn* concrete = concrete_function(resolver, node, fn_decl, call, concrete_decl);
    if (!concrete) return declared;
    if (known) return resolver.resolve_fn_call(node, scope, concrete, args, concrete_decl);
    recheck_arguments(resolver, node, scope, fn, concrete, args, fn_decl, call);
    apply_capture_effects(resolver, node, scope);
    return concrete->return_type;
}

// The type each argument of a generic call is resolved against: its
// parameter with the known type arguments in place, or with inference
// variables for the type parameters.
[[gnu::noinline]] void expect_argument_types(Resolver& resolver, ZelTypeFn* fn, array<ast::Node*>* args,
                                             GenericCall& call, bool known) {
    const Arity arity = arity_of(fn);
    call.expected.reserve(args->size());
    for (size_t i = 0; i < args->size(); ++i) {
        ast::Node* arg = (*args)[i];
        ZelType* param = arg ? param_for(fn, arity, arg, i) : nullptr;
        if (param && known) {
            param = resolver.type_placeholders_sub_map(param, &call.bindings);
        } else if (param && param->is_placeholder) {
            param = resolver.wrap_placeholders_with_infer(param, call.infer_vars);
        }
        call.expected.add(param);
    }
}

[[gnu::noinline]] void note_argument_type(GenericCall& call, const ast::Node* arg, ZelType* type) {
    call.argument_unknown = call.argument_unknown || (arg && (!type || holds_unknown(type)));
    call.arg_types.add(type);
}

// A generic call whose written type arguments cannot be used.
[[gnu::noinline]] ZelType* failed_generic_call(Resolver& resolver, ZelTypeFn* fn) {
    ZelType* declared = fn->return_type;
    return declared && declared->is_placeholder ? resolver.create_type(TypeKind::Unknown) : declared;
}

[[gnu::noinline]] ZelType* resolve_generic_call(Resolver& resolver, ast::Node* node, ResolveScope& scope,
                                                ZelTypeFn* fn, array<ast::Node*>* args, ast::Node* fn_decl) {
    // The tables live on the heap: the arguments below nest calls as deep
    // as the source does.
    GenericCallPtr call = make_generic_call();
    bool known = false;
    if (!take_type_args_before_arguments(resolver, node, fn, scope, *call, known)) {
        return failed_generic_call(resolver, fn);
    }
    expect_argument_types(resolver, fn, args, *call, known);
    for (size_t i = 0; i < args->size(); ++i) {
        ast::Node* arg = (*args)[i];
        ZelType* type = arg ? resolve_argument(resolver, scope, arg, call->expected[i]) : nullptr;
        // A spread array binds the type parameters as the span it is passed as.
        note_argument_type(*call, arg, arg && type ? spread_as_span(resolver, arg, type) : type);
    }
    return finish_generic_call(resolver, node, scope, fn, args, fn_decl, *call, known);
}

// ---- Facts a call establishes ---------------------------------------------------

// A constructor (or copy method) called on a member inside `new` or `copy`
// initialises that field; a constructor called otherwise initialises every
// field of its struct.
[[gnu::noinline]] void mark_fields_initialized_by_call(Resolver& resolver, ast::Node* node, ast::Node* decl,
                                                       ResolveScope& scope) {
    if (!Resolver::mutates_this(decl)) return;
    ast::Node* callee = node->data.fn_call_expr->fn_ref_expr;
    if (!callee || callee->type != ast::NodeType::DotExpr) return;
    const ast::DotExpr* dot = callee->data.dot_expr;
    const bool is_new = decl->name == "new";
    bool is_copy = false;
    if (!is_new && decl->name == "copy" && dot->resolved_struct_member) {
        const ZelStructMember* member = dot->resolved_struct_member;
        IntrinsicSymbol symbol = member->symbol;
        if (symbol == IntrinsicSymbol::None && member->node) symbol = resolver.resolve_intrinsic_symbol(member->node);
        is_copy = symbol == IntrinsicSymbol::Copy;
    }
    if (!is_new && !is_copy) return;

    const Resolver::InitContext ctx = resolver.get_init_context(scope);
    ast::Node* receiver = dot->effective_expr();
    ast::Node* field = receiver ? receiver->get_decl() : nullptr;
    if (field && field->type == ast::NodeType::VarDecl && field->data.var_decl->is_field) {
        resolver.mark_field_initialized(field, node, ctx);
        return;
    }
    if (!is_new) return;
    ZelType* fn_type = Resolver::node_get_type(decl);
    ZelType* container = fn_type && fn_type->kind == TypeKind::Fn ? fn_type->data.fn->container_ref : nullptr;
    if (container && container->get_elem()) container = container->get_elem();
    ZelTypeStruct* record = container ? resolver.resolve_struct_type(container) : nullptr;
    if (!record) return;
    for (ZelStructMember* member : record->members) {
        if (member->node && member->node->type == ast::NodeType::VarDecl) {
            resolver.mark_field_initialized(member->node, node, ctx);
        }
    }
}

// After `assert(c)` the places that `c` proves non-null stand narrowed for
// the rest of the block.
[[gnu::noinline]] void narrow_after_assert(Resolver& resolver, ast::Node* node, ResolveScope& scope) {
    ast::FnCallExpr* call = node->data.fn_call_expr;
    if (!scope.block || !scope.block->scope || call->args.empty() || !call->args[0]) return;
    array<ast::Node*> places;
    resolver.collect_narrowables(call->args[0], true, places);
    for (ast::Node* place : places) {
        ast::Node* var = resolver.create_narrowed_var(place, node, scope, nullptr);
        if (!var) continue;
        scope.block->scope->put(var->name, var);
        call->post_narrow_vars.add(var);
    }
}

// The memory-move intrinsic takes the value out of its second argument's
// storage, which is moved from as a `move` would.
void sink_moved_memory(Resolver& resolver, ast::Node* node, ResolveScope& scope) {
    ast::FnDef* fn = scope.parent_fn_def();
    const array<ast::Node*>& args = node->data.fn_call_expr->args;
    if (!fn || args.size() < 2) return;
    if (ast::Node* root = resolver.find_root_decl(args[1])) fn->add_sink_edge(root, node, ast::SinkKind::Definite);
}

bool is_builtin_assert(const Resolver& resolver, const ast::Node* decl) {
    return decl->type == ast::NodeType::FnDef && decl->name == "assert" && resolver.get_builtin("assert") == decl;
}

[[gnu::noinline]] void report_non_function(Resolver& resolver, ast::Node* callee) {
    resolver.error(callee, errors::CALL_NON_FUNCTION);
}

// The declaration a call reaches through its callee (a function, a method,
// a variable holding a function value), with the unsafe rule applied.
[[gnu::noinline]] ast::Node* callee_decl(Resolver& resolver, ast::Node* node, ast::Node* callee,
                                         const ResolveScope& scope) {
    ast::Node* decl = callee->get_decl(std::nullopt, resolver.context()->revision);
    if (!decl) return nullptr;
    resolver.resolve_intrinsic_symbol(decl);
    const ast::Module* module = resolver.current_module();
    if (decl->type == ast::NodeType::FnDef && decl->declspec().is_unsafe() && !scope.is_unsafe_block && module &&
        module->kind == ast::ModuleKind::ZS) {
        resolver.error(node, errors::UNSAFE_CALL_IN_SAFE_MODE, decl->name);
    }
    return decl;
}

// The facts the call establishes for the code after it, and its type as the
// caller sees it: optional when the callee was reached through `?.`.
[[gnu::noinline]] ZelType* finish_call(Resolver& resolver, ast::Node* node, ast::Node* decl, ResolveScope& scope,
                                       ZelType* type) {
    if (decl) {
        mark_fields_initialized_by_call(resolver, node, decl, scope);
        resolver.record_call_borrows(node, decl, scope);
        if (is_builtin_assert(resolver, decl)) narrow_after_assert(resolver, node, scope);
        if (decl->symbol == IntrinsicSymbol::MemMove) sink_moved_memory(resolver, node, scope);
    }
    ast::Node* callee = node->data.fn_call_expr->fn_ref_expr;
    if (type && callee->type == ast::NodeType::DotExpr && callee->data.dot_expr->is_optional_chain) {
        type = resolver.get_pointer_type(type, TypeKind::Optional);
    }
    return type;
}

}  // namespace

ZelType* Resolver::resolve_expecting(ast::Node* node, ResolveScope& scope, ZelType* expected, ast::Node* outlet) {
    ZelType* const value_type = scope.value_type;
    ast::Node* const move_outlet = scope.move_outlet;
    scope.value_type = expected;
    scope.move_outlet = outlet;
    ZelType* type = resolve(node, scope, 0);
    scope.value_type = value_type;
    scope.move_outlet = move_outlet;
    return type;
}

bool Resolver::can_forward_variadic_pack_directly(ZelType* arg_type, ZelType* param_type) {
    ZelType* arg = to_value_type(arg_type);
    if (!param_type || param_type->kind != TypeKind::Span || !arg || arg->kind != TypeKind::Span) return false;
    const ZelTypeSpan* param_span = param_type->data.span;
    const ZelTypeSpan* arg_span = arg->data.span;
    if (!param_span->elem || !arg_span->elem || !is_same_type(param_span->elem, arg_span->elem)) return false;
    return !param_span->is_mut || arg_span->is_mut;
}

ZelType* Resolver::case_pack_expansion(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::Node* expr = node->data.pack_expansion->expr;
    ZelType* type = nullptr;
    if (is_untyped_array_literal(expr)) {
        // A literal cannot be built as the variadic span it is spread into:
        // it is the array of the span's element, or of its first item's
        // type while that element is still to be inferred.
        ZelType* span = to_value_type(scope.value_type);
        ZelType* elem = span && span->kind == TypeKind::Span ? span->data.span->elem : nullptr;
        const bool known = elem && !elem->is_placeholder && elem->kind != TypeKind::Infer;
        type = resolve_expecting(expr, scope, known ? get_array_type(elem) : nullptr, scope.move_outlet);
    } else {
        type = resolve(expr, scope, 0);
    }
    if (!type) return nullptr;
    ZelType* value = to_value_type(type);
    if (value->kind == TypeKind::Unknown) return nullptr;
    if (value->kind != TypeKind::Array && value->kind != TypeKind::Span) {
        error(node, errors::PACK_EXPANSION_NOT_SEQUENCE);
        return nullptr;
    }
    return type;
}

ZelType* Resolver::resolve_fn_call(ast::Node* node, ResolveScope& scope, ZelTypeFn* fn, array<ast::Node*>* args,
                                   ast::Node* fn_decl) {
    if (!fn || !args) return nullptr;
    if (!check_argument_count(*this, node, fn, args->size(), fn_decl)) return fn->return_type;

    if (fn_decl) {
        const IntrinsicSymbol symbol = resolve_intrinsic_symbol(fn_decl);
        if (symbol == IntrinsicSymbol::ReflectValue || symbol == IntrinsicSymbol::ReflectValueMut) {
            return resolve_reflect_value_call(*this, fn, args, scope, symbol == IntrinsicSymbol::ReflectValueMut);
        }
    }
    if (!fn->type_params.empty()) return resolve_generic_call(*this, node, scope, fn, args, fn_decl);

    const Arity arity = arity_of(fn);
    for (size_t i = 0; i < args->size(); ++i) {
        ast::Node* arg = (*args)[i];
        if (!arg) continue;
        ZelType* param = param_for(fn, arity, arg, i);
        ZelType* type = resolve_argument(*this, scope, arg, param);
        if (arg->type == ast::NodeType::PackExpansion) {
            arg->data.pack_expansion->can_forward_directly = can_forward_variadic_pack_directly(type, arity.span);
        }
        bind_argument(*this, node, scope, arg, type, param);
    }
    apply_capture_effects(*this, node, scope);
    // The expected type was the call's; it does not reach what the caller
    // resolves next with the same scope.
    scope.value_type = nullptr;
    return fn->return_type;
}

ZelType* Resolver::case_fn_call_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::FnCallExpr* call = node->data.fn_call_expr;
    // A call resolved again (in another instance of a generic body) may
    // reach another callee.
    call->effect_proto_known = false;
    if (ast::FnDef* enclosing = scope.parent_fn_def(); enclosing && !scope.is_unsafe_block) {
        enclosing->call_sites.add(node);
    }
    ast::Node* callee = call->fn_ref_expr;
    if (!callee) return nullptr;
    ZelType* callee_type = resolve_callee(*this, scope, callee);
    // A callee without a type, or of a type unknown after an earlier error,
    // was reported where it failed.
    if (is_unknown(callee_type)) return nullptr;
    ZelTypeFn* fn = callable_fn(callee_type);
    if (!fn) {
        report_non_function(*this, callee);
        return nullptr;
    }
    ast::Node* decl = callee_decl(*this, node, callee, scope);
    ZelType* type = resolve_fn_call(node, scope, fn, &call->args, decl);
    return finish_call(*this, node, decl, scope, type);
}

Resolver::InitContext Resolver::get_init_context(const ResolveScope& scope) {
    ast::Node* fn_node = scope.parent_fn_node;
    if (!fn_node || fn_node->type != ast::NodeType::FnDef) return InitContext::None;
    if (fn_node->name == "new") return InitContext::New;
    if (fn_node->name != "copy") return InitContext::None;
    ZelType* fn_type = scope.parent_fn;
    ZelType* container = fn_type && fn_type->kind == TypeKind::Fn ? fn_type->data.fn->container_ref : nullptr;
    if (container && container->get_elem()) container = container->get_elem();
    ZelTypeStruct* record = container ? resolve_struct_type(container) : nullptr;
    ZelStructMember** copy = record ? record->member_table.get("copy") : nullptr;
    if (!copy || !*copy) return InitContext::None;
    IntrinsicSymbol symbol = (*copy)->symbol;
    if (symbol == IntrinsicSymbol::None && (*copy)->node) symbol = resolve_intrinsic_symbol((*copy)->node);
    return symbol == IntrinsicSymbol::Copy ? InitContext::Copy : InitContext::None;
}

void Resolver::mark_field_initialized(ast::Node* field_decl, ast::Node* origin, InitContext ctx) {
    if (!field_decl || field_decl->type != ast::NodeType::VarDecl) return;
    auto slot_of = [ctx](ast::Node* decl) -> ast::Node*& {
        ast::VarDecl* var = decl->data.var_decl;
        return ctx == InitContext::Copy ? var->initialized_at_copy : var->initialized_at;
    };
    ast::Node*& slot = slot_of(field_decl);
    if (slot) return;
    slot = origin;
    ast::Node* root = field_decl->root_node;
    if (root && root != field_decl && root->type == ast::NodeType::VarDecl) {
        ast::Node*& root_slot = slot_of(root);
        if (!root_slot) root_slot = origin;
    }
}

}  // namespace zk
