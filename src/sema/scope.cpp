/*
 * Stores the names bound in a scope and answers questions about a chain of scopes. Bindings sit in
 * one array in binding order, at first inside the object and from the fifth name on in a cached
 * block with a hash index beside it. `Scope` reads that array for listings and follows `parent`
 * outward for the recursive queries.
 */
#include "sema/scope.h"

#include <new>
#include <utility>

#include "ast/node.h"
#include "util/block_cache.h"

namespace zk {

// ---- ScopeSymbols ------------------------------------------------------------

ScopeSymbols::~ScopeSymbols() {
    // The bindings were built by placement new in raw storage, so their strings must be destroyed
    // by hand before the block goes back.
    for (uint32_t i = 0; i < m_size; ++i) m_bindings[i].~ScopeBinding();
    if (!inline_bindings()) block_cache::release(m_bindings, block_bytes(m_capacity));
}

void ScopeSymbols::set(const ScopeKey& key, ast::Node* node) {
    if (ScopeBinding* binding = slot_of(key)) {
        binding->second = node;
        return;
    }
    append(key, node);
}

bool ScopeSymbols::insert(const ScopeKey& key, ast::Node* node) {
    // A name bound to null is bound too, and is refused.
    if (slot_of(key)) return false;
    append(key, node);
    return true;
}

// Does not look for duplicates; both callers have done so.
void ScopeSymbols::append(const ScopeKey& key, ast::Node* node) {
    if (m_size == m_capacity) grow();
    new (m_bindings + m_size) ScopeBinding{std::string(key.name), node, key.hash};
    // The fifth name triggers `grow`, which indexes positions 0 to 3; this line then adds position
    // 4.
    if (!inline_bindings()) m_index.add(IndexSlot{key.hash, m_size});
    ++m_size;
}

// Capacities are powers of two, so the block sizes stay few and the block
// cache hands the same blocks to the next request.
void ScopeSymbols::grow() {
    // Read first, because the answer depends on `m_capacity`, which changes below.
    const bool was_inline = inline_bindings();
    const uint32_t capacity = was_inline ? FIRST_BLOCK_CAPACITY : 2 * m_capacity;
    void* block = block_cache::acquire(block_bytes(capacity));
    auto* bindings = static_cast<ScopeBinding*>(block);
    for (uint32_t i = 0; i < m_size; ++i) {
        new (bindings + i) ScopeBinding(std::move(m_bindings[i]));
        m_bindings[i].~ScopeBinding();
    }
    if (!was_inline) block_cache::release(m_bindings, block_bytes(m_capacity));
    m_bindings = bindings;
    m_capacity = capacity;
    // Later growth keeps every position, so the index stays valid and is filled from the array
    // only once.
    if (was_inline) {
        m_index.reserve(capacity);
        for (uint32_t i = 0; i < m_size; ++i) m_index.add(IndexSlot{m_bindings[i].hash, i});
    }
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
        // A scope without an owner ends the search, even if it has a parent.
        if (!scope->owner) return nullptr;
        if (scope->owner->type == node_type) return scope->owner;
    }
    return nullptr;
}

}  // namespace zk
