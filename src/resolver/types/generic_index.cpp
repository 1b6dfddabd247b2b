// Hashing type-argument lists so that instance lookup does not compare a
// request with every instance of a generic.
//
// The hash must agree with Resolver::is_same_type: whatever that function
// calls equal must hash alike. It decides, after looking through a type
// symbol, a bound inference variable and (once the runtime has one) the
// `string` primitive to the runtime string struct:
//   - the same object is equal;
//   - two raw pointers whose elements are both void are equal;
//   - two types that both carry a global id are equal when the ids are;
//   - otherwise only strings, lambdas, function types, the pointer kinds,
//     fixed arrays and tuples compare by structure, anything else is unequal.
// So a type of a structural kind is hashed by its structure (and is left
// unhashed when it also carries a global id, since it may then equal
// either way), a fixed array by its global id, and every other type by its
// global id, or by its address when it has none.
//
// An inference variable is hashed as what it is bound to when the instance
// is filed. An instance filed while its variable was unbound stays where it
// was filed once the variable is bound: it is a placeholder instance, which
// a concrete lookup never returns, and a lookup with placeholder arguments
// then finds or makes the instance over the bound type itself.

#include "resolver/types/generic_index.h"

#include <functional>

#include "util/name_hash.h"

namespace zk {

namespace {

// Deeper types are compared one by one rather than hashed, and so are
// types whose structure has more parts than MAX_HASH_VISITS: a type that
// shares its parts (Tuple<T, T> nested twenty deep) has few objects but
// exponentially many paths.
constexpr int MAX_HASH_DEPTH = 64;
constexpr int MAX_HASH_VISITS = 4096;

uint64_t mix(uint64_t h, uint64_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

uint64_t finish(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

uint64_t kind_tag(TypeKind kind) { return 0x1000 + static_cast<uint64_t>(kind); }

constexpr uint64_t NULL_TAG = 0x51;
constexpr uint64_t VOID_POINTER_TAG = 0x52;
constexpr uint64_t GLOBAL_ID_TAG = 0x53;
constexpr uint64_t ADDRESS_TAG = 0x54;

uint64_t global_id_hash(const std::string& global_id) {
    return mix(GLOBAL_ID_TAG, name_hash(global_id));
}

// The type is_same_type compares in place of `type`.
const ZelType* unwrap(const ZelType* type, const ZelType* runtime_string) {
    if (type && type->kind == TypeKind::TypeSymbol) type = type->data.type_symbol.giving_type;
    if (type && type->kind == TypeKind::Infer && type->data.infer.inferred_type) type = type->data.infer.inferred_type;
    if (type && type->kind == TypeKind::String && runtime_string) type = runtime_string;
    return type;
}

bool hash_type(const ZelType* raw, const ZelType* runtime_string, int depth, int& visits, uint64_t& out) {
    if (depth > MAX_HASH_DEPTH || ++visits > MAX_HASH_VISITS) return false;
    const ZelType* type = unwrap(raw, runtime_string);
    if (!type) {
        out = NULL_TAG;
        return true;
    }
    auto element = [&](const ZelType* elem, uint64_t tag) {
        uint64_t inner = 0;
        if (!hash_type(elem, runtime_string, depth + 1, visits, inner)) return false;
        out = mix(tag, inner);
        return true;
    };
    auto list = [&](const TypeList& types, uint64_t h) {
        h = mix(h, types.size());
        for (const ZelType* item : types) {
            uint64_t inner = 0;
            if (!hash_type(item, runtime_string, depth + 1, visits, inner)) return false;
            h = mix(h, inner);
        }
        out = h;
        return true;
    };
    const bool has_global_id = !type->global_id.empty();

    switch (type->kind) {
        // Only the primitive itself carries the global id "string", and every
        // string equals every other while the runtime has no string struct.
        case TypeKind::String: out = kind_tag(TypeKind::String); return true;

        case TypeKind::Pointer: {
            if (has_global_id) return false;
            const ZelType* elem = type->data.pointer->elem;
            const ZelType* value = unwrap(elem, runtime_string);
            if ((elem && elem->kind == TypeKind::Void) || (value && value->kind == TypeKind::Void)) {
                out = VOID_POINTER_TAG;
                return true;
            }
            return element(elem, kind_tag(TypeKind::Pointer));
        }
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional:
            if (has_global_id) return false;
            return element(type->data.pointer->elem, kind_tag(type->kind));

        case TypeKind::FnLambda:
            if (has_global_id) return false;
            return element(type->data.fn_lambda->fn, kind_tag(TypeKind::FnLambda));

        case TypeKind::Fn: {
            if (has_global_id) return false;
            uint64_t ret = 0;
            if (!hash_type(type->data.fn->return_type, runtime_string, depth + 1, visits, ret)) return false;
            return list(type->data.fn->params, mix(kind_tag(TypeKind::Fn), ret));
        }

        case TypeKind::Tuple:
            if (has_global_id) return false;
            return list(type->data.tuple->elements, kind_tag(TypeKind::Tuple));

        // Interned fixed arrays carry their key as global id; one without
        // could equal another by structure alone.
        case TypeKind::FixedArray:
            if (!has_global_id) return false;
            out = global_id_hash(type->global_id);
            return true;

        default:
            out = has_global_id ? global_id_hash(type->global_id)
                                : mix(ADDRESS_TAG, std::hash<const void*>{}(static_cast<const void*>(type)));
            return true;
    }
}

}  // namespace

bool hash_type_list(const TypeList& args, const ZelType* runtime_string, uint64_t& out) {
    uint64_t h = mix(0x7a6b, args.size());
    int visits = 0;
    for (const ZelType* arg : args) {
        uint64_t inner = 0;
        if (!hash_type(arg, runtime_string, 0, visits, inner)) return false;
        h = mix(h, inner);
    }
    out = finish(h);
    return true;
}

InstanceFamily& InstanceIndex::family(const void* list, const ZelType* runtime_string) {
    if (runtime_string != m_runtime_string) {
        for (auto& entry : m_families) entry.second.clear();
        m_runtime_string = runtime_string;
    }
    return m_families[list];
}

}  // namespace zk
