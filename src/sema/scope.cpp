#include "sema/scope.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "ast/node.h"
#include "util/block_cache.h"

namespace zk {

uint32_t ScopeKey::hash_of(std::string_view name) {
    // Every identifier of every module is hashed once per lookup, and most
    // are a few bytes long: eight bytes at a time, each word folded in with
    // one wide multiplication, the length mixed in first. The tail is read
    // with whole loads (overlapping ones where the name is long enough), never
    // byte by byte. The low bits pick the index slot, so the final fold
    // brings the high bits of the product down.
    constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    auto mix = [](uint64_t a, uint64_t b) {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    };
    auto load64 = [](const char* at) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        return word;
    };
    auto load32 = [](const char* at) {
        uint32_t word;
        std::memcpy(&word, at, 4);
        return uint64_t{word};
    };
    const char* p = name.data();
    const size_t size = name.size();
    size_t n = size;
    uint64_t h = size * K;
    while (n >= 8) {
        h = mix(h ^ load64(p), K);
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        uint64_t tail;
        if (size >= 8) {
            // The last eight bytes of the name: the tail and some bytes
            // already folded in.
            tail = load64(p + n - 8);
        } else if (n >= 4) {
            tail = (load32(p) << 32) | load32(p + n - 4);
        } else {
            tail = (uint64_t{static_cast<unsigned char>(p[0])} << 16) |
                   (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) | static_cast<unsigned char>(p[n - 1]);
        }
        h = mix(h ^ tail, 0xD6E8FEB86659FD93ull);
    }
    h = mix(h, K);
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// ---- ScopeSymbols ------------------------------------------------------------

ScopeSymbols::~ScopeSymbols() {
    for (uint32_t i = 0; i < m_size; ++i) m_bindings[i].~ScopeBinding();
    if (m_index) block_cache::release(m_bindings, block_bytes(m_capacity));
}

size_t ScopeSymbols::block_bytes(uint32_t capacity) {
    return size_t{capacity} * sizeof(ScopeBinding) + 2 * size_t{capacity} * sizeof(uint64_t);
}


void ScopeSymbols::set(const ScopeKey& key, ast::Node* node) {
    if (ScopeBinding* binding = slot_of(key)) {
        binding->second = node;
        return;
    }
    append(key, node);
}

bool ScopeSymbols::insert(const ScopeKey& key, ast::Node* node) {
    if (slot_of(key)) return false;
    append(key, node);
    return true;
}

void ScopeSymbols::append(const ScopeKey& key, ast::Node* node) {
    if (m_size == m_capacity) grow();
    new (m_bindings + m_size) ScopeBinding{std::string(key.name), node, key.hash};
    if (m_index) index(m_size);
    ++m_size;
}

void ScopeSymbols::index(uint32_t position) {
    const uint32_t mask = 2 * m_capacity - 1;
    const uint32_t hash = m_bindings[position].hash;
    uint32_t slot = hash & mask;
    while (m_index[slot] != 0) slot = (slot + 1) & mask;
    m_index[slot] = (uint64_t{hash} << 32) | (position + 1);
}

// Capacities are powers of two, so the block sizes stay few and the block
// cache hands the same blocks to the next request.
void ScopeSymbols::grow() {
    const uint32_t capacity = m_index ? 2 * m_capacity : FIRST_BLOCK_CAPACITY;
    void* block = block_cache::acquire(block_bytes(capacity));
    auto* bindings = static_cast<ScopeBinding*>(block);
    for (uint32_t i = 0; i < m_size; ++i) {
        new (bindings + i) ScopeBinding(std::move(m_bindings[i]));
        m_bindings[i].~ScopeBinding();
    }
    if (m_index) block_cache::release(m_bindings, block_bytes(m_capacity));

    m_bindings = bindings;
    m_capacity = capacity;
    static_assert(sizeof(ScopeBinding) % alignof(uint64_t) == 0);
    m_index = reinterpret_cast<uint64_t*>(bindings + capacity);
    std::fill(m_index, m_index + 2 * size_t{capacity}, uint64_t{0});
    for (uint32_t i = 0; i < m_size; ++i) index(i);
}

// ---- Scope -------------------------------------------------------------------

ast::Node* Scope::find_export(std::string_view name) const {
    const ScopeBinding* binding = symbols.find(ScopeKey(name));
    if (!binding || !binding->second) return nullptr;
    ast::DeclSpec* spec = binding->second->get_declspec();
    return spec && spec->is_exported() ? binding->second : nullptr;
}

array<ast::Node*> Scope::get_all() const {
    array<ast::Node*> result;
    result.reserve(symbols.size());
    for (const ScopeBinding& binding : symbols) result.add(binding.second);
    return result;
}

array<ast::Node*> Scope::get_all_recursive() const {
    array<ast::Node*> result;
    for (const Scope* scope = this; scope; scope = scope->parent) {
        for (const ScopeBinding& binding : scope->symbols) result.add(binding.second);
    }
    return result;
}

ast::Node* Scope::find_parent(ast::NodeType node_type) const {
    for (const Scope* scope = this; scope; scope = scope->parent) {
        if (!scope->owner) return nullptr;
        if (scope->owner->type == node_type) return scope->owner;
    }
    return nullptr;
}

}  // namespace zk
