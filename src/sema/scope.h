#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/array.h"
#include "util/name_hash.h"
#include "util/open_table.h"

namespace zk {

namespace ast {
struct Node;
enum class NodeType : uint8_t;
}

// A name with its hash, computed once. An identifier is looked up in every
// scope from the innermost outward; the key is hashed once for the whole walk.
struct ScopeKey {
    std::string_view name;
    uint32_t hash;

    explicit ScopeKey(std::string_view name_) : name(name_), hash(name_hash(name_)) {}
};

// One binding of a scope. The members read like a map entry's so that code
// walking a scope's bindings reads the same as walking a map.
struct ScopeBinding {
    std::string first;  // the name
    ast::Node* second;  // the declaration, may be null
    uint32_t hash;
};

// The bindings of one scope, in the order the names were first bound.
// Most scopes bind a handful of names: those are kept inline and searched by
// comparing hashes. A larger scope moves its bindings into a block from the
// per-thread block cache, so binding a name costs no allocation of its own
// (names longer than the string's inline capacity aside), and indexes them
// in an open-addressing table.
class ScopeSymbols {
public:
    ScopeSymbols() = default;
    ScopeSymbols(const ScopeSymbols&) = delete;
    ScopeSymbols& operator=(const ScopeSymbols&) = delete;
    ~ScopeSymbols();

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const ScopeBinding* begin() const { return m_bindings; }
    const ScopeBinding* end() const { return m_bindings + m_size; }

    // The binding of `key`, or null. Inline: every identifier asks every
    // scope on its way out.
    const ScopeBinding* find(const ScopeKey& key) const { return slot_of(key); }
    // Binds `key` to `node`; a name bound already keeps its place and takes
    // the new declaration.
    void set(const ScopeKey& key, ast::Node* node);
    // Binds `key` to `node` unless the name is bound already (false then,
    // and nothing changes).
    bool insert(const ScopeKey& key, ast::Node* node);

private:
    static constexpr uint32_t INLINE_CAPACITY = 4;
    static constexpr uint32_t FIRST_BLOCK_CAPACITY = 16;

    // An index entry carries the name's hash, so a probe passes over other
    // names without reading their bindings.
    struct IndexSlot {
        uint32_t hash = 0;
        uint32_t position = 0;
        uint64_t key_word() const { return hash; }
    };

    inline ScopeBinding* slot_of(const ScopeKey& key) const;
    void append(const ScopeKey& key, ast::Node* node);
    void grow();
    bool inline_bindings() const { return m_capacity == INLINE_CAPACITY; }
    static size_t block_bytes(uint32_t capacity) { return size_t{capacity} * sizeof(ScopeBinding); }

    ScopeBinding* m_bindings = reinterpret_cast<ScopeBinding*>(m_inline);
    uint32_t m_size = 0;
    uint32_t m_capacity = INLINE_CAPACITY;
    // Empty while the bindings are inline.
    open_table<IndexSlot> m_index;
    alignas(ScopeBinding) unsigned char m_inline[INLINE_CAPACITY * sizeof(ScopeBinding)];
};

// A lexical scope: names bound to declarations. Made only by create_scope.
struct Scope {
    Scope* parent = nullptr;
    ast::Node* owner = nullptr;  // the node that opened the scope, may be null
    ScopeSymbols symbols;

    explicit Scope(Scope* parent_) : parent(parent_) {}

    // This scope's declaration of the name, then (when `recursive`) the
    // nearest enclosing scope's.
    ast::Node* find_one(const ScopeKey& key, bool recursive) const {
        for (const Scope* scope = this; scope; scope = recursive ? scope->parent : nullptr) {
            if (const ScopeBinding* binding = scope->symbols.find(key)) return binding->second;
        }
        return nullptr;
    }
    ast::Node* find_one(std::string_view name, bool recursive) const { return find_one(ScopeKey(name), recursive); }
    // Binds the name here; a name bound already takes the new declaration.
    void put(const ScopeKey& key, ast::Node* node) { symbols.set(key, node); }
    void put(std::string_view name, ast::Node* node) { symbols.set(ScopeKey(name), node); }
    ast::Node* find_export(std::string_view name) const;
    // This scope's declarations in the order their names were bound.
    array<ast::Node*> get_all() const;
    // get_all of this scope, then of each enclosing scope outward.
    array<ast::Node*> get_all_recursive() const;
    ast::Node* find_parent(ast::NodeType node_type) const;
};

inline ScopeBinding* ScopeSymbols::slot_of(const ScopeKey& key) const {
    if (inline_bindings()) {
        for (uint32_t i = 0; i < m_size; ++i) {
            ScopeBinding& binding = m_bindings[i];
            if (binding.hash == key.hash && binding.first == key.name) return &binding;
        }
        return nullptr;
    }
    const IndexSlot* slot =
        m_index.find(key.hash, [&](const IndexSlot& s) { return m_bindings[s.position].first == key.name; });
    return slot ? &m_bindings[slot->position] : nullptr;
}

}  // namespace zk
