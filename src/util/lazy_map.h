#pragma once

#include <initializer_list>
#include <memory>
#include <utility>

#include "util/map.h"

namespace zk {

// A `zk::map` that allocates nothing until the first write. Records that
// carry a map which usually stays empty (one per function, one per block)
// pay one null pointer for it instead of a whole hash table to build, walk
// and tear down. Readers see an empty map while nothing has been stored;
// every writer brings the map into being first. A copy owns a copy of the
// entries, and a copy of an empty map is empty again (no allocation).
template <typename K, typename V>
class lazy_map {
public:
    using map_type = map<K, V>;
    using key_type = K;
    using mapped_type = V;
    using value_type = typename map_type::value_type;
    using iterator = typename map_type::iterator;
    using const_iterator = typename map_type::const_iterator;
    using size_type = typename map_type::size_type;

    lazy_map() = default;
    lazy_map(std::initializer_list<value_type> entries) {
        if (entries.size() != 0) m_map = std::make_unique<map_type>(entries);
    }
    lazy_map(const lazy_map& other) : m_map(clone(other)) {}
    lazy_map(lazy_map&&) noexcept = default;
    lazy_map& operator=(const lazy_map& other) {
        if (this != &other) m_map = clone(other);
        return *this;
    }
    lazy_map& operator=(lazy_map&&) noexcept = default;
    ~lazy_map() = default;

    // ---- Reading: never allocates ----
    bool empty() const { return !m_map || m_map->empty(); }
    size_type size() const { return m_map ? m_map->size() : 0; }
    bool has_key(const K& key) const { return m_map && m_map->has_key(key); }
    bool contains(const K& key) const { return has_key(key); }
    size_type count(const K& key) const { return m_map ? m_map->count(key) : 0; }
    V* get(const K& key) { return m_map ? m_map->get(key) : nullptr; }
    const V* get(const K& key) const { return m_map ? m_map->get(key) : nullptr; }
    const V& at(const K& key) const { return view().at(key); }
    V& at(const K& key) { return (m_map ? *m_map : empty_map()).at(key); }

    // Iteration over an absent map runs over a shared empty one, which no
    // caller can change: there is nothing in it to change, and every insert
    // goes through the writers below.
    const_iterator begin() const { return view().begin(); }
    const_iterator end() const { return view().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator begin() { return m_map ? m_map->begin() : empty_map().begin(); }
    iterator end() { return m_map ? m_map->end() : empty_map().end(); }
    const_iterator find(const K& key) const { return m_map ? m_map->find(key) : view().end(); }
    iterator find(const K& key) { return m_map ? m_map->find(key) : empty_map().end(); }

    // Whether the map has been brought into being (by a write since the last
    // clear).
    bool allocated() const { return m_map != nullptr; }

    // The entries as a plain map (the shared empty one when nothing is stored).
    const map_type& view() const { return m_map ? *m_map : empty_map(); }

    // ---- Writing: the map exists from the first write on ----
    V& operator[](const K& key) { return storage()[key]; }
    template <typename... Args>
    std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
        return storage().try_emplace(key, std::forward<Args>(args)...);
    }
    template <typename... Args>
    std::pair<iterator, bool> emplace(Args&&... args) {
        return storage().emplace(std::forward<Args>(args)...);
    }
    std::pair<iterator, bool> insert(const value_type& entry) { return storage().insert(entry); }
    template <typename M>
    std::pair<iterator, bool> insert_or_assign(const K& key, M&& value) {
        return storage().insert_or_assign(key, std::forward<M>(value));
    }
    // The plain map, created when absent: for callers that need its whole
    // interface.
    map_type& storage() {
        if (!m_map) m_map = std::make_unique<map_type>();
        return *m_map;
    }

    // Removal never allocates; clearing gives the storage back.
    size_type erase(const K& key) { return m_map ? m_map->erase(key) : 0; }
    iterator erase(const_iterator it) { return m_map ? m_map->erase(it) : empty_map().end(); }
    void unset(const K& key) { erase(key); }
    void clear() { m_map.reset(); }

    friend bool operator==(const lazy_map& a, const lazy_map& b) { return a.view() == b.view(); }

private:
    static std::unique_ptr<map_type> clone(const lazy_map& other) {
        return other.empty() ? nullptr : std::make_unique<map_type>(*other.m_map);
    }
    // Never written: see begin().
    static map_type& empty_map() {
        static map_type instance;
        return instance;
    }

    std::unique_ptr<map_type> m_map;
};

}  // namespace zk
