#include <iterator>

#include <fmt/format.h>

#include "resolver/resolver.h"
#include "util/panic.h"

// Interning constructors: composite types are made once per compilation
// context and shared, so that they can be compared by identity or global id.
//
// The pointer, array, span, promise and shared tables are keyed by the
// element object. Fixed arrays, tuples and function types are keyed by text;
// that text is built into one reused buffer and looked up without a copy,
// so a hit allocates nothing. Only a miss copies the key into the table.

namespace zk {

namespace {

// The key buffer. Copied out before anything that could intern again runs:
// making a type may instantiate a runtime generic, which interns in turn.
std::string& key_buffer() {
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

// Element id text inside keys and global ids.
FormatOptions element_key_options() { return FormatOptions{false, false}; }

void append_pointer(std::string& out, const void* pointer) {
    fmt::format_to(std::back_inserter(out), "{}", pointer);
}

}  // namespace

void Resolver::compact_global_id(std::string& id) {
    if (id.size() <= MAX_GLOBAL_ID_LENGTH) return;
    const auto next = static_cast<uint32_t>(m_ctx->long_global_ids.size());
    const uint32_t number = m_ctx->long_global_ids.try_emplace(id, next).first.second;
    size_t open = id.find('<');
    id.resize(open == std::string::npos || open > MAX_GLOBAL_ID_LENGTH / 2 ? 0 : open + 1);
    // '#' never occurs in a declared name, so the short form is no other id.
    id += '#';
    fmt::format_to(std::back_inserter(id), "{}", number);
    id += '>';
}

ZelType* Resolver::get_array_type(ZelType* elem) {
    auto [it, inserted] = m_ctx->array_of.try_emplace(elem, nullptr);
    if (!inserted) return it->second;
    ZelType* type = create_type(TypeKind::Array);
    type->data.array.elem = elem;
    // Stored before the runtime instance is made, which may ask for it.
    it->second = type;
    type->is_placeholder = elem && elem->is_placeholder;
    type->global_id = "runtime.Array<";
    TypeFormatter(this, element_key_options()).write(type->global_id, elem);
    type->global_id += '>';
    compact_global_id(type->global_id);
    if (m_ctx->rt_array_type && !type->is_placeholder) {
        type->data.array.internal = get_subtype(to_value_type(m_ctx->rt_array_type), TypeList{elem});
    }
    return type;
}

namespace {

void fill_span(Resolver* resolver, ZelType* type, ZelType* elem, bool is_mut) {
    type->data.span->elem = elem;
    type->data.span->is_mut = is_mut;
    type->is_placeholder = elem && elem->is_placeholder;
    type->global_id = "runtime.__ZkSpan<";
    TypeFormatter(resolver, element_key_options()).write(type->global_id, elem);
    type->global_id += '>';
    resolver->compact_global_id(type->global_id);
}

}  // namespace

ZelType* Resolver::get_span_type(ZelType* elem, bool is_mut, ZelLifetime* lifetime) {
    ZelType* type = nullptr;
    if (lifetime) {
        type = create_type(TypeKind::Span);
        type->data.span->lifetimes.add(lifetime);
        fill_span(this, type, elem, is_mut);
    } else {
        map<ZelType*, ZelType*>& table = is_mut ? m_ctx->mut_span_of : m_ctx->span_of;
        auto [it, inserted] = table.try_emplace(elem, nullptr);
        if (!inserted) return it->second;
        type = create_type(TypeKind::Span);
        it->second = type;
        fill_span(this, type, elem, is_mut);
    }
    if (m_ctx->rt_span_type && !type->is_placeholder) {
        type->data.span->internal = get_subtype(to_value_type(m_ctx->rt_span_type), TypeList{elem});
    }
    return type;
}

ZelType* Resolver::get_fixed_array_type(ZelType* elem, uint32_t size) {
    std::string& key = key_buffer();
    key += '[';
    fmt::format_to(std::back_inserter(key), "{}", size);
    key += ']';
    TypeFormatter(this, element_key_options()).write(key, elem);
    if (ZelType** hit = m_ctx->fixed_array_of.get(key)) return *hit;
    ZelType* type = create_type(TypeKind::FixedArray);
    type->data.fixed_array.elem = elem;
    type->data.fixed_array.size = size;
    type->global_id = key;
    type->is_placeholder = elem && elem->is_placeholder;
    m_ctx->fixed_array_of.try_emplace(type->global_id, type);
    compact_global_id(type->global_id);
    return type;
}

ZelType* Resolver::get_tuple_type(const TypeList& elements) {
    std::string& key = key_buffer();
    key += "Tuple<";
    TypeFormatter(this, element_key_options()).write_list(key, elements);
    key += '>';
    if (ZelType** hit = m_ctx->tuple_types.get(key)) return *hit;
    std::string stored = key;
    ZelType* type = create_type(TypeKind::Tuple);
    type->data.tuple->elements = elements;
    m_ctx->tuple_types.try_emplace(std::move(stored), type);
    return type;
}

ZelType* Resolver::get_fn_type(ZelType* ret, const TypeList& params, bool is_variadic, ZelType* container,
                               bool is_extern, const TypeList* type_params,
                               const array<ZelLifetime*>* lifetime_params) {
    ZelTypeFn record;
    record.return_type = ret;
    record.params = params;
    record.is_variadic = is_variadic;
    record.container_ref = container ? get_pointer_type(container, TypeKind::Reference) : nullptr;
    record.is_extern = is_extern;
    if (type_params) record.type_params = *type_params;
    if (lifetime_params) record.lifetime_params = *lifetime_params;

    // The key of a plain function type is its function text in key form; the
    // later revision adds the lifetimes of its references. Type and lifetime
    // parameters are appended by identity when present: otherwise a
    // non-generic function would share the object of a generic one with the
    // same signature and become generic too.
    std::string& key = key_buffer();
    ZelType::Data data;
    data.fn = &record;
    TypeFormatter(this, FormatOptions{false, true}).write_data(key, TypeKind::Fn, &data);
    if (!record.type_params.empty()) {
        key += " type_params:";
        for (ZelType* param : record.type_params) {
            key += ' ';
            append_pointer(key, param);
        }
    }
    if (!record.lifetime_params.empty()) {
        key += " lifetime_params:";
        for (ZelLifetime* param : record.lifetime_params) {
            key += ' ';
            append_pointer(key, param);
        }
    }

    bool interned = !ret->is_placeholder;
    if (interned) {
        if (ZelType** hit = m_ctx->composite_types.get(key)) return *hit;
    }
    std::string stored = interned ? key : std::string();
    ZelType* type = create_type(TypeKind::Fn);
    *type->data.fn = std::move(record);
    type->is_placeholder = fn_type_has_placeholder(type);
    if (interned) m_ctx->composite_types.try_emplace(std::move(stored), type);
    return type;
}

ZelType* Resolver::get_promise_type(ZelType* value) {
    if (!m_ctx->rt_promise_type) return nullptr;
    if (ZelType** hit = m_ctx->promise_of.get(value)) return *hit;
    ZelType* instance = get_subtype(m_ctx->rt_promise_type, TypeList{value});
    m_ctx->promise_of.emplace(value, instance);
    return instance;
}

ZelType* Resolver::get_shared_type(ZelType* value) {
    if (!m_ctx->rt_shared_type) return nullptr;
    if (ZelType** hit = m_ctx->shared_of.get(value)) return *hit;
    ZelType* instance = get_subtype(m_ctx->rt_shared_type, TypeList{value});
    m_ctx->shared_of.emplace(value, instance);
    return instance;
}

ZelType* Resolver::get_result_type(ZelType* value, ZelType* err) {
    if (!m_ctx->rt_result_type) return nullptr;
    if (value->kind == TypeKind::Void) {
        if (!m_ctx->rt_unit_type) return nullptr;
        value = m_ctx->rt_unit_type;
    }
    return get_subtype(m_ctx->rt_result_type, TypeList{value, err});
}

ZelType* Resolver::get_wrapped_type(ZelType* elem, TypeKind kind) {
    switch (kind) {
        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional: return get_pointer_type(elem, kind);
        case TypeKind::Array: return get_array_type(elem);
        case TypeKind::Span: return get_span_type(elem, false, nullptr);
        case TypeKind::Promise: return get_promise_type(elem);
        default: panic("unreachable");
    }
}

}  // namespace zk
