#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "util/open_table.h"
#include "util/panic.h"

namespace zk {

// A map keyed by pointers on the engine's open-addressing table: one array
// of slots, no allocation per entry, and a lookup is one probe run through
// that array. The null pointer marks a free slot, so null is never a key
// (reading it finds nothing; writing it is a broken invariant).
//
// Nothing is allocated until the first write: an empty map is three zero
// words to build, copy and destroy, which matters for the records that
// carry a map that usually stays empty (one per function, one per block).
// A copy copies the slot array. Iteration runs in slot order, which follows
// the key hashes: a caller whose results must not depend on that order sorts.
//
// Every slot holds a constructed value (a default one while free), so the
// value type must be default-constructible, and a value that owns storage
// should allocate nothing when default-constructed.
template <typename K, typename V>
class flat_pointer_map {
    static_assert(std::is_pointer_v<K>, "flat_pointer_map is keyed by pointers");

public:
    using key_type = K;
    using mapped_type = V;
    using size_type = size_t;
    // An entry, read as `entry.first` / `entry.second` or through a
    // structured binding, like the entries of the standard maps. Code
    // outside this class never changes `first`.
    struct value_type {
        K first{};
        V second{};
        uint64_t key_word() const { return word_of(first); }
    };
    using iterator = typename open_table<value_type>::iterator;
    using const_iterator = typename open_table<value_type>::const_iterator;

    // ---- Reading: never allocates ----
    size_t size() const { return m_table.size(); }
    bool empty() const { return m_table.empty(); }
    // Whether a slot array exists (from the first write until `clear`).
    bool allocated() const { return m_table.allocated(); }
    // The number of slots.
    size_t capacity() const { return m_table.capacity(); }

    // Pointer to the value under `key`, or null when absent.
    V* get(K key) {
        value_type* slot = find_slot(key);
        return slot ? &slot->second : nullptr;
    }
    const V* get(K key) const { return const_cast<flat_pointer_map*>(this)->get(key); }
    bool has_key(K key) const { return get(key) != nullptr; }
    bool contains(K key) const { return has_key(key); }
    size_t count(K key) const { return has_key(key) ? 1 : 0; }
    V& at(K key) {
        if (V* value = get(key)) return *value;
        throw std::out_of_range("flat_pointer_map::at: no such key");
    }
    const V& at(K key) const { return const_cast<flat_pointer_map*>(this)->at(key); }

    iterator begin() { return m_table.begin(); }
    iterator end() { return m_table.end(); }
    const_iterator begin() const { return m_table.begin(); }
    const_iterator end() const { return m_table.end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // ---- Writing ----
    // The value under `key`, inserted default-constructed when absent.
    V& operator[](K key) {
        if (!key) panic("flat_pointer_map: the null pointer is not a key");
        if (value_type* slot = find_slot(key)) return slot->second;
        return m_table.add(value_type{key, V{}}).second;
    }

    // Removes the entry under `key`; the number of entries removed (0 or 1).
    // Never allocates.
    size_t erase(K key) {
        value_type* slot = find_slot(key);
        if (!slot) return 0;
        m_table.erase(*slot);
        return 1;
    }
    void unset(K key) { erase(key); }
    // Removes every entry and gives the storage back.
    void clear() { m_table.clear(); }

    friend bool operator==(const flat_pointer_map& a, const flat_pointer_map& b) {
        if (a.size() != b.size()) return false;
        for (const value_type& entry : a) {
            const V* other = b.get(entry.first);
            if (!other || !(*other == entry.second)) return false;
        }
        return true;
    }

private:
    static uint64_t word_of(K key) {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    }
    value_type* find_slot(K key) {
        return m_table.find(word_of(key), [](const value_type&) { return true; });
    }

    open_table<value_type> m_table;
};

}  // namespace zk
