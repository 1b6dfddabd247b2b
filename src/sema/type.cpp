/*
 * Creates and copies types and answers questions about their structure. A type holds its kind and
 * a union: some kinds keep their record directly in it, others point to a record taken from the
 * pools, and each switch on the kind must pick the matching union member. The structural queries
 * walk from a type into its parts. Some of them store their answer in the type, but only where the
 * kinds involved are treated as fixed, since other types can still be filled in after they are
 * made.
 */
#include "sema/type.h"

#include <algorithm>
#include <cstring>

#include "util/panic.h"

namespace zk {

ZelType::ZelType(TypeKind kind_, TypeId id_, TypeRecordPools& pools) : kind(kind_), id(id_) {
    // Has to come before the switch, since it would wipe the record pointer set there. It also
    // makes the inline records start out as zero.
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    switch (kind) {
        case TypeKind::Fn: data.fn = pools.fns.create(); break;
        case TypeKind::Struct: data.struct_ = pools.structs.create(); break;
        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional:
        case TypeKind::This: data.pointer = pools.pointers.create(); break;
        case TypeKind::Span: data.span = pools.spans.create(); break;
        case TypeKind::Subtype: data.subtype = pools.subtypes.create(); break;
        case TypeKind::Placeholder: data.placeholder = pools.placeholders.create(); break;
        case TypeKind::FnLambda: data.fn_lambda = pools.fn_lambdas.create(); break;
        case TypeKind::Enum: data.enum_ = pools.enums.create(); break;
        case TypeKind::EnumValue: data.enum_value = pools.enum_values.create(); break;
        case TypeKind::Tuple: data.tuple = pools.tuples.create(); break;
        default: break;  // the zero fill is the whole record
    }
}

// Copies the contents of this type into `dest`, which must already exist with the same kind. The
// copy is shallow: a cloned pointer type refers to the same element type as the source.
void ZelType::clone(ZelType* dest) const {
    if (dest == this) return;
    if (dest->kind != kind) {
        panic("cannot clone a {} type into a {} type", PRINT_ENUM(kind), PRINT_ENUM(dest->kind));
    }
    dest->name = name;
    dest->is_placeholder = is_placeholder;
    // The ids are copied as well, so afterwards the two objects cannot be told apart by id.
    dest->id = id;
    dest->display_name = display_name;
    dest->global_id = global_id;

    // For kinds with a pooled record the assignment goes through the pointer, so `dest` keeps its
    // own record and takes over the contents. Copying the pointer instead would make both types
    // share one record, and a later change to one would show in the other. Inline records are
    // simply assigned.
    switch (kind) {
        case TypeKind::Fn: *dest->data.fn = *data.fn; break;
        case TypeKind::Struct: *dest->data.struct_ = *data.struct_; break;
        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional:
        case TypeKind::This: *dest->data.pointer = *data.pointer; break;
        case TypeKind::Span: *dest->data.span = *data.span; break;
        case TypeKind::Subtype: *dest->data.subtype = *data.subtype; break;
        case TypeKind::Placeholder: *dest->data.placeholder = *data.placeholder; break;
        case TypeKind::FnLambda: *dest->data.fn_lambda = *data.fn_lambda; break;
        case TypeKind::Enum: *dest->data.enum_ = *data.enum_; break;
        case TypeKind::EnumValue: *dest->data.enum_value = *data.enum_value; break;
        case TypeKind::Tuple: *dest->data.tuple = *data.tuple; break;
        case TypeKind::TypeSymbol: dest->data.type_symbol = data.type_symbol; break;
        case TypeKind::Int: dest->data.int_ = data.int_; break;
        case TypeKind::Float: dest->data.float_ = data.float_; break;
        case TypeKind::Array: dest->data.array = data.array; break;
        case TypeKind::FixedArray: dest->data.fixed_array = data.fixed_array; break;
        case TypeKind::Promise: dest->data.promise = data.promise; break;
        case TypeKind::Module: dest->data.module = data.module; break;
        case TypeKind::Infer: dest->data.infer = data.infer; break;
        default: break;  // no record
    }
}

// Must list the same kinds as `get_elem`, which panics on the rest; callers such as
// `holds_unknown` test this first.
bool ZelType::has_elem() const {
    switch (kind) {
        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional:
        case TypeKind::This:
        case TypeKind::Array:
        case TypeKind::FixedArray:
        case TypeKind::Span:
        case TypeKind::Promise: return true;
        default: return false;
    }
}

ZelType* ZelType::get_elem() const {
    switch (kind) {
        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional:
        case TypeKind::This: return data.pointer->elem;
        case TypeKind::Array: return data.array.elem;
        case TypeKind::FixedArray: return data.fixed_array.elem;
        case TypeKind::Span: return data.span->elem;
        case TypeKind::Promise: return data.promise.value;
        default: panic("unreachable");
    }
}

// Reports whether a generic instance without a final type can be reached through function types,
// lambdas, tuples and most element types. `memo` may be null; when given, it saves walking shared
// parts again. Its entries are snapshots: a stored true goes stale once the instance gets its
// final type.
bool ZelType::has_unresolved_subtype(pointer_map<ZelType, bool>* memo) const {
    auto check = [memo](const ZelType* type) { return type && type->has_unresolved_subtype(memo); };
    switch (kind) {
        // Only the instance itself is judged; its arguments are not searched.
        case TypeKind::Subtype: return data.subtype->final_type == nullptr;
        case TypeKind::Fn:
        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional:
        case TypeKind::Array:
        case TypeKind::FixedArray:
        case TypeKind::Span:
        case TypeKind::FnLambda:
        case TypeKind::Tuple: break;
        // Kinds that are not walked end here without touching the memo. `This` and `Promise` are
        // among them although they have an element, and so are structs and enums, whose members
        // are not looked at.
        default: return false;
    }
    if (memo) {
        if (const bool* known = memo->get(this)) return *known;
    }
    bool result = false;
    switch (kind) {
        case TypeKind::Fn:
            result = check(data.fn->return_type) || std::any_of(data.fn->params.begin(), data.fn->params.end(), check);
            break;
        case TypeKind::FnLambda: result = check(data.fn_lambda->fn); break;
        case TypeKind::Tuple:
            result = std::any_of(data.tuple->elements.begin(), data.tuple->elements.end(), check);
            break;
        default: result = check(get_elem()); break;
    }
    if (memo) (*memo)[this] = result;
    return result;
}

namespace {

// Whether the parts of a type of this kind stay as they were made, so that
// a depth computed once holds.
bool depth_is_fixed(TypeKind kind) {
    return kind == TypeKind::Subtype || kind == TypeKind::Tuple || kind == TypeKind::Array;
}

// The generic instances nested in a type; with `kCountWrappers`, every layer
// that wraps another (pointers, references, optionals, arrays, spans, tuples,
// function types) counts as well.
template <bool kCountWrappers>
int depth_of(const ZelType* type) {
    if (!type) return 0;
    // The two depths have separate caches, and a negative value means not computed yet. With an
    // instance whose one argument is a pointer to an instance without arguments, the subtype depth
    // is 1 + 0 + 1 = 2 and the nesting depth 1 + 1 + 1 = 3.
    int32_t& cache = kCountWrappers ? type->cached_nesting_depth : type->cached_subtype_depth;
    if (cache >= 0) return cache;
    constexpr int wrap = kCountWrappers ? 1 : 0;
    auto deepest = [](const TypeList& list, int start) {
        int result = start;
        for (const ZelType* part : list) result = std::max(result, depth_of<kCountWrappers>(part));
        return result;
    };
    int result = 0;
    switch (type->kind) {
        case TypeKind::Subtype: result = 1 + deepest(type->data.subtype->args, 0); break;
        case TypeKind::Fn:
            result = wrap + deepest(type->data.fn->params, depth_of<kCountWrappers>(type->data.fn->return_type));
            break;
        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional:
        case TypeKind::Array:
        case TypeKind::FixedArray:
        case TypeKind::Span: result = wrap + depth_of<kCountWrappers>(type->get_elem()); break;
        // A lambda adds no layer of its own in either count; its function type does when wrappers
        // are counted.
        case TypeKind::FnLambda: result = depth_of<kCountWrappers>(type->data.fn_lambda->fn); break;
        case TypeKind::Tuple: result = wrap + deepest(type->data.tuple->elements, 0); break;
        default: break;
    }
    // Other kinds are computed anew on each call, because their parts may still change.
    if (depth_is_fixed(type->kind)) cache = result;
    return result;
}

}  // namespace

int ZelType::subtype_depth() const { return depth_of<false>(this); }

int ZelType::nesting_depth() const { return depth_of<true>(this); }

// ---------------------------------------------------------------------------
// Function-type queries.

bool ZelTypeFn::should_use_sret() const {
    // A result that is a primitive ABI type is returned directly, whatever the function's linkage.
    if (return_type->is_primitive_abi_type()) return false;
    // An extern function never returns through a hidden result slot.
    return !is_extern;
}

// Gives the index of the first argument that belongs to the variadic part. With three parameters,
// a variadic function of the language gives 2 and an extern or non-variadic one gives 3.
int ZelTypeFn::get_va_start() const {
    int count = static_cast<int>(params.size());
    // A variadic function of the language collects its extra arguments in its
    // last parameter, a span; an extern one takes them without a parameter.
    return is_variadic && !is_extern ? count - 1 : count;
}

ZelType* ZelTypeFn::get_variadic_span_param() const {
    if (!is_variadic || is_extern || params.empty()) return nullptr;
    ZelType* last = params.last();
    // A last parameter that is missing its type or is not a span gives null, which
    // `get_variadic_elem_type` passes on.
    return last && last->kind == TypeKind::Span ? last : nullptr;
}

ZelType* ZelTypeFn::get_variadic_elem_type() const {
    ZelType* span = get_variadic_span_param();
    return span ? span->data.span->elem : nullptr;
}

// Gives the type expected for the argument at `index`, which may lie past the parameter list. For
// a variadic function with parameters Int and a span of Float, index 0 gives Int, and index 1 or 5
// gives Float. Extra arguments of an extern variadic function have no expected type, so they give
// null, as does an index past the end of a non-variadic function.
ZelType* ZelTypeFn::get_param_at(size_t index) const {
    // Compared as signed numbers because the start is -1 for a variadic function without
    // parameters; as an unsigned value it would be huge and `params[index]` would read an empty
    // list.
    if (static_cast<int64_t>(index) < static_cast<int64_t>(get_va_start())) return params[index];
    if ((is_variadic && is_extern) || params.empty()) return nullptr;
    return get_variadic_elem_type();
}

namespace {

// Whether the parts `holds_unknown` looks at in a type of this kind are
// set when it is made and never again. Instances, function types, lambdas
// and inferred types may be filled in later, and `This` is pointed at its
// instance after it is made.
bool unknown_parts_fixed(const ZelType* type) {
    return type->kind == TypeKind::Tuple || (type->has_elem() && type->kind != TypeKind::This);
}

}  // namespace

// Types share their parts, so the walk looks at a bounded number of parts
// and keeps its pending parts in a fixed stack: a huge type costs no more
// than a small one, and past the bound it counts as known.
bool holds_unknown(const ZelType* type) {
    constexpr int kMaxParts = 256;
    constexpr size_t kStackSize = 32;
    if (!type) return false;
    // The cache has three states: negative for not known, 0 for no and 1 for yes.
    if (type->cached_holds_unknown >= 0) return type->cached_holds_unknown == 1;
    const ZelType* pending[kStackSize];
    size_t count = 0;
    // Whether the answer may be remembered: every part walked is fixed and
    // none was dropped by the stack or the bound.
    bool complete = unknown_parts_fixed(type);
    auto push = [&](const ZelType* part) {
        if (!part) return;
        if (count < kStackSize) {
            pending[count++] = part;
        } else {
            // A tuple of 40 elements fills the stack with its first 32 and drops 8. The walk goes
            // on, but a no is then not certain and must not be stored.
            complete = false;
        }
    };
    auto push_all = [&](const TypeList& parts) {
        for (const ZelType* part : parts) push(part);
    };
    auto answer = [&](bool holds) {
        // The answer is stored on the starting type only; the parts visited on the way keep their
        // caches as they were.
        if (complete) type->cached_holds_unknown = holds ? 1 : 0;
        return holds;
    };
    push(type);
    for (int visited = 0; count > 0; ++visited) {
        // Reached only if parts are still pending after 256 visits. This also ends the walk of a
        // type that contains itself.
        if (visited == kMaxParts) {
            complete = false;
            break;
        }
        // The newest part is taken first, so one branch is followed down before its siblings,
        // which keeps the stack small for deep, narrow types.
        const ZelType* part = pending[--count];
        if (part != type && part->cached_holds_unknown >= 0) {
            if (part->cached_holds_unknown == 1) return answer(true);
            // A stored no came from a complete walk, so everything below this part can be skipped
            // and the result may still be cached.
            continue;
        }
        switch (part->kind) {
            case TypeKind::Unknown: return answer(true);
            case TypeKind::Tuple: push_all(part->data.tuple->elements); break;
            case TypeKind::Subtype:
                // The arguments are searched, but the instance may be filled in later, so neither
                // this result nor one built on it may be remembered. The same holds for the other
                // cases that clear the flag.
                complete = false;
                push_all(part->data.subtype->args);
                break;
            case TypeKind::Fn:
                complete = false;
                push(part->data.fn->return_type);
                push_all(part->data.fn->params);
                break;
            case TypeKind::FnLambda:
                complete = false;
                push(part->data.fn_lambda->fn);
                break;
            case TypeKind::Infer:
                complete = false;
                push(part->data.infer.inferred_type);
                break;
            case TypeKind::This:
                complete = false;
                push(part->get_elem());
                break;
            default:
                // Kinds without an element, such as structs and integers, are leaves: they add
                // nothing to the stack and leave `complete` as it is.
                if (part->has_elem()) push(part->get_elem());
                break;
        }
    }
    return answer(false);
}

}  // namespace zk
