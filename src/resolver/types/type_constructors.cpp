/*
 * Creates the resolver's types and nodes and answers questions about types: whether two are the
 * same, whether one is a result or a promise, and which struct stands behind one. The create
 * functions give a new object on each call, while get_pointer_type keeps one per element and kind
 * in the shared context. Runtime types are read from that context and may still be null, in which
 * case the code here does without them. The struct queries go through eval_struct_type, which may
 * resolve an instance or fill in a type's internal field, so a query can change state.
 */
#include <fmt/format.h>

#include "context/context.h"
#include "resolver/resolver.h"

namespace zk {

ast::Node* Resolver::create_node(ast::NodeType type) {
    ast::Node* node = m_ctx->allocator->create_node(type);
    // The function walk must know the bodies a generated lambda sits in.
    if (type == ast::NodeType::FnDef) m_ctx->made_fns.add(node);
    return node;
}

ZelType* Resolver::create_type(TypeKind kind) { return m_ctx->allocator->create_type(kind); }

ZelType* Resolver::create_pointer_type(ZelType* elem, TypeKind kind) {
    ZelType* type = create_type(kind);
    type->data.pointer->elem = elem;
    // The flag is taken from the element once, here; a null element gives a type that is not a
    // placeholder.
    type->is_placeholder = elem && elem->is_placeholder;
    return type;
}

ZelType* Resolver::create_int_type(int32_t bit_count, bool is_unsigned) {
    ZelType* type = create_type(TypeKind::Int);
    type->data.int_.bit_count = bit_count;
    type->data.int_.is_unsigned = is_unsigned;
    return type;
}

ZelType* Resolver::create_float_type(int32_t bit_count) {
    ZelType* type = create_type(TypeKind::Float);
    type->data.float_.bit_count = bit_count;
    return type;
}

// expr may be null, as it is for the field nodes that the substitution makes for anonymous
// structs.
ast::Node* Resolver::get_dummy_var(const std::string& name, ast::Node* expr) {
    ast::Node* node = create_node(ast::NodeType::VarDecl);
    node->name = name;
    node->data.var_decl->expr = expr;
    node->data.var_decl->is_generated = true;
    return node;
}

ZelType* Resolver::get_pointer_type(ZelType* elem, TypeKind kind) {
    const auto k = static_cast<size_t>(kind);
    if (!elem) {
        ZelType*& type = m_ctx->pointer_to_nothing[k];
        if (!type) type = create_pointer_type(nullptr, kind);
        return type;
    }
    // The slot reference is held while create_pointer_type runs, so that function must not add
    // entries to this table. A lookup that misses leaves a null slot, which is filled at once, and
    // later calls with the same element and kind return the same object.
    ZelType*& type = m_ctx->pointer_of[k][elem];
    if (!type) type = create_pointer_type(elem, kind);
    return type;
}

}  // namespace zk

// ---------------------------------------------------------------------------
// Lambda types, lifetimes on references, equality, runtime queries and the
// struct form of a type.

namespace zk {

// fn_type must not be null. For a type that is not a Fn the lambda holds just that type, with no
// bound fn, bind struct or runtime struct. Each call gives a new lambda, and is_same_type compares
// two lambdas by their fn.
ZelType* Resolver::get_lambda_for_fn(ZelType* fn_type) {
    ZelType* lambda = create_type(TypeKind::FnLambda);
    ZelTypeFnLambda* record = lambda->data.fn_lambda;
    record->fn = fn_type;
    lambda->is_placeholder = fn_type->is_placeholder;
    if (fn_type->kind != TypeKind::Fn) return lambda;
    ZelTypeFn* fn = fn_type->data.fn;

    ZelType* bound = create_type(TypeKind::Fn);
    ZelTypeFn* bound_fn = bound->data.fn;
    bound_fn->params.reserve(fn->params.size() + 1);
    // The bound form takes the bind data as an extra first parameter: fn(Int, Float) becomes a
    // bound fn with the parameters void_ref, Int and Float, hence the reserve of one more than the
    // fn has.
    bound_fn->params.add(m_ctx->system_types.void_ref);
    bound_fn->params.insert(bound_fn->params.end(), fn->params.begin(), fn->params.end());
    bound_fn->return_type = fn->return_type;
    bound_fn->is_variadic = fn->is_variadic;

    ZelType* bind = nullptr;
    // A fn with a container gets a bind struct of its own on each call. All others share one empty
    // struct, which is made on first use and kept in the context.
    if (fn->container_ref) {
        bind = create_type(TypeKind::Struct);
        bind->data.struct_->kind = ContainerKind::Struct;
        bind->data.struct_->type = bind;
        bind->name = "MethodLambdaBind";
        bound_fn->container_ref = fn->container_ref;
    } else {
        if (!m_ctx->rt_empty_bind_type) {
            ZelType* empty = create_type(TypeKind::Struct);
            empty->data.struct_->kind = ContainerKind::Struct;
            empty->data.struct_->type = empty;
            // The shared struct has no members whose types could be outstanding, so it is entered
            // as already past that stage.
            empty->data.struct_->resolve_status = ResolveStatus::MemberTypesKnown;
            empty->name = "EmptyLambdaBind";
            empty->global_id = "EmptyLambdaBind";
            m_ctx->rt_empty_bind_type = empty;
        }
        bind = m_ctx->rt_empty_bind_type;
        bound->is_placeholder = fn_type->is_placeholder;
        // The id of the new type makes the global_id different for each bound fn, even for two
        // lambdas of the same fn.
        bound->global_id = fmt::format("__lambda_bound_fn_{}", bound->id);
    }
    record->bound_fn = bound;
    record->bind_struct = bind;

    // Until the runtime Lambda struct has its members (or with no runtime at
    // all) the lambda has no struct behind it and must be finished later.
    ZelType* runtime = to_value_type(m_ctx->rt_lambda_type);
    bool runtime_ready = runtime && runtime->kind == TypeKind::Struct &&
                         runtime->data.struct_->resolve_status != ResolveStatus::None;
    if (runtime_ready) {
        record->internal = runtime;
    } else {
        // This overrides the flag taken from the fn above. The FnLambda case of
        // recursive_type_replace tries again to fill in internal when the lambda is rebuilt.
        lambda->is_placeholder = true;
    }
    return lambda;
}

ZelType* Resolver::with_first_ref_lifetime(ZelType* type, ZelLifetime* lt) {
    if (!type) return nullptr;
    if (!lt) return type;
    switch (type->kind) {
        case TypeKind::Subtype: {
            ZelType* final_type = type->data.subtype->final_type;
            // The answer is given in terms of the final type, even if no lifetime could be placed
            // in it. The comparison with type stops an instance that is its own final type from
            // recursing without end.
            return final_type && final_type != type ? with_first_ref_lifetime(final_type, lt) : type;
        }
        case TypeKind::Optional: {
            ZelType* elem = type->data.pointer->elem;
            ZelType* with = with_first_ref_lifetime(elem, lt);
            // The Optional is wrapped anew only if its element changed, so an Optional of Int
            // comes back as the same object.
            return with == elem ? type : get_wrapped_type(with, TypeKind::Optional);
        }
        case TypeKind::Span: return get_span_type(type->data.span->elem, type->data.span->is_mut, lt);
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef: {
            // A new reference is made on purpose, since get_pointer_type returns an object shared
            // by all users of that element and kind, and a lifetime added there would show up in
            // all of them. The new reference carries lt alone.
            ZelType* ref = create_pointer_type(type->data.pointer->elem, type->kind);
            ref->data.pointer->lifetimes.add(lt);
            return ref;
        }
        default: return type;
    }
}

bool Resolver::is_same_type(ZelType* a, ZelType* b) {
    if (a == b) return true;
    ZelType* runtime_string = to_value_type(m_ctx->rt_string_type);
    auto unwrap = [&](ZelType* type) {
        type = to_value_type(type);
        if (type && type->kind == TypeKind::Infer && type->data.infer.inferred_type) {
            type = type->data.infer.inferred_type;
        }
        // The built-in String and the runtime's string type count as one type, so both are brought
        // to the runtime form when there is one.
        if (type && type->kind == TypeKind::String && runtime_string) type = runtime_string;
        return type;
    };
    while (true) {
        a = unwrap(a);
        b = unwrap(b);
        if (a == b) return true;
        // A missing element (a kind-only system type) equals only itself.
        if (!a || !b) return false;
        // This stands before the comparison of ids so that two pointers to Void are the same even
        // if their global ids differ.
        if (a->kind == TypeKind::Pointer) {
            if (b->kind != TypeKind::Pointer) return !a->global_id.empty() && a->global_id == b->global_id;
            ZelType* ea = a->data.pointer->elem;
            ZelType* eb = b->data.pointer->elem;
            if (ea && eb && ea->kind == TypeKind::Void && eb->kind == TypeKind::Void) return true;
        }
        // When both types have an id, the ids decide. The comparison by structure below is for
        // pairs where at least one id is missing.
        if (!a->global_id.empty() && !b->global_id.empty()) return a->global_id == b->global_id;
        if (a->kind != b->kind) return false;
        switch (a->kind) {
            // This is reached only without a runtime string type; otherwise both sides were
            // replaced by the same object above.
            case TypeKind::String: return true;
            case TypeKind::FnLambda:
                a = a->data.fn_lambda->fn;
                b = b->data.fn_lambda->fn;
                continue;
            case TypeKind::Fn: {
                const TypeList& pa = a->data.fn->params;
                const TypeList& pb = b->data.fn->params;
                if (pa.size() != pb.size()) return false;
                for (size_t i = 0; i < pa.size(); i++) {
                    if (!is_same_type(pa[i], pb[i])) return false;
                }
                // The parameters are compared by recursion, while the last component goes round
                // the loop again, so a long chain of return types or elements does not deepen the
                // stack. fn(Int) and fn(Int, Int) already differ by their count.
                a = a->data.fn->return_type;
                b = b->data.fn->return_type;
                continue;
            }
            case TypeKind::Pointer:
            case TypeKind::Reference:
            case TypeKind::MutRef:
            case TypeKind::MoveRef:
            case TypeKind::Optional:
                a = a->data.pointer->elem;
                b = b->data.pointer->elem;
                continue;
            case TypeKind::FixedArray:
                if (a->data.fixed_array.size != b->data.fixed_array.size) return false;
                a = a->data.fixed_array.elem;
                b = b->data.fixed_array.elem;
                continue;
            case TypeKind::Tuple: {
                const TypeList& ea = a->data.tuple->elements;
                const TypeList& eb = b->data.tuple->elements;
                if (ea.size() != eb.size()) return false;
                for (size_t i = 0; i < ea.size(); i++) {
                    if (!is_same_type(ea[i], eb[i])) return false;
                }
                return true;
            }
            // Kinds without a structural rule, such as Struct or Enum, are the same only as one
            // object or through equal ids.
            default: return false;
        }
    }
}

namespace {

// A runtime generic as stored or as the type it names: instances may record
// either.
bool is_runtime_generic(ZelType* generic, ZelType* runtime) {
    return runtime && generic && (generic == runtime || generic == Resolver::to_value_type(runtime));
}

}  // namespace

bool Resolver::is_result_type(ZelType* type) {
    // type must not be null. Only an instance still in Subtype form is recognised, not the struct
    // it resolves to.
    return m_ctx->rt_result_type && type->kind == TypeKind::Subtype &&
           is_runtime_generic(type->data.subtype->generic, m_ctx->rt_result_type);
}

ZelTypeSubtype* Resolver::get_promise_subtype(ZelType* type) {
    ZelType* promise = m_ctx->rt_promise_type;
    if (!type || !promise) return nullptr;
    if (type->kind == TypeKind::Subtype) {
        return is_runtime_generic(type->data.subtype->generic, promise) ? type->data.subtype : nullptr;
    }
    if (type->kind == TypeKind::Struct) {
        // A resolved promise is a plain struct that no longer names its generic, so its instance
        // is looked up by global_id in the table of struct environments.
        const TypeEnvEntry* entry = m_ctx->generics.struct_envs.get(type->global_id);
        if (entry && is_runtime_generic(entry->generic_type, promise) && entry->subtype &&
            entry->subtype->kind == TypeKind::Subtype) {
            return entry->subtype->data.subtype;
        }
    }
    return nullptr;
}

ZelType* Resolver::get_promise_value_type(ZelType* type) {
    ZelTypeSubtype* subtype = get_promise_subtype(type);
    // For a promise of Int this gives Int. Null means that type is not a promise or that its
    // instance has no arguments.
    return subtype && !subtype->args.empty() ? subtype->args[0] : nullptr;
}

ZelType* Resolver::eval_struct_type(ZelType* type, ast::Node* origin) {
    if (!type) return nullptr;
    // A This is opened before the pointer step, so a This that holds a pointer to a struct still
    // reaches the struct. Only one pointer level is followed: a pointer to a pointer gives null.
    if (type->kind == TypeKind::This) {
        type = type->data.pointer->elem;
        if (!type) return nullptr;
    }
    if (type->is_pointer_like()) {
        type = type->data.pointer->elem;
        if (!type || type->is_pointer_like()) return nullptr;
    }
    ZelType* candidate = nullptr;
    switch (type->kind) {
        case TypeKind::Array:
        case TypeKind::Span: {
            bool is_array = type->kind == TypeKind::Array;
            // internal is a reference into the type itself, so the runtime instance is built on
            // the first query and found there by later ones. With no runtime type the field stays
            // null and the next query tries again.
            ZelType*& internal = is_array ? type->data.array.internal : type->data.span->internal;
            ZelType* elem = is_array ? type->data.array.elem : type->data.span->elem;
            if (!internal) {
                ZelType* runtime = to_value_type(is_array ? m_ctx->rt_array_type : m_ctx->rt_span_type);
                if (!runtime) return nullptr;
                internal = get_subtype(runtime, TypeList{elem});
            }
            candidate = internal;
            break;
        }
        case TypeKind::String: candidate = m_ctx->rt_string_type; break;
        case TypeKind::FnLambda: candidate = type->data.fn_lambda->internal; break;
        case TypeKind::TypeSymbol: candidate = type->data.type_symbol.underlying_type; break;
        default: candidate = type; break;
    }
    // The order of these steps matters, as each can produce the input of the next: an instance of
    // a generic enum resolves to an Enum, its base_value_type is an EnumValue, and the
    // resolved_struct of that is the struct returned.
    if (candidate && candidate->kind == TypeKind::Subtype) candidate = resolve_subtype(candidate, origin);
    if (candidate && candidate->kind == TypeKind::Enum) candidate = candidate->data.enum_->base_value_type;
    if (candidate && candidate->kind == TypeKind::EnumValue) candidate = candidate->data.enum_value->resolved_struct;
    return candidate && candidate->kind == TypeKind::Struct ? candidate : nullptr;
}

ZelTypeStruct* Resolver::resolve_struct_type(ZelType* type) {
    ZelType* struct_type = eval_struct_type(type, nullptr);
    return struct_type ? struct_type->data.struct_ : nullptr;
}

bool Resolver::is_struct_type(ZelType* type) {
    // eval_struct_type looks through pointers and This, so they are ruled out first: a pointer to
    // a struct is not a struct here. type must not be null.
    if (type->is_pointer_like() || type->kind == TypeKind::This) return false;
    return resolve_struct_type(type) != nullptr;
}

ZelStructMember* Resolver::get_struct_member(ZelType* type, const std::string& name) {
    // As the lookup goes through eval_struct_type, members are also found through one pointer
    // level, and a null type or one without a struct gives null.
    ZelTypeStruct* record = resolve_struct_type(type);
    return record ? record->find_member(name) : nullptr;
}

}  // namespace zk
