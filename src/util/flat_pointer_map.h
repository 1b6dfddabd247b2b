#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "util/panic.h"

namespace zk {

// A map keyed by pointers, stored flat with open addressing and linear
// probing: one array of slots, no allocation per entry, and a lookup is one
// probe sequence through that array. The null pointer marks a free slot, so
// null is never a key (reading it finds nothing; writing it is a broken
// invariant).
//
// Nothing is allocated until the first write: an empty map is three zero
// words to build, copy and destroy, which matters for the records that
// carry a map that usually stays empty (one per function, one per block).
// Removal shifts the entries that follow back into the freed slot, so no
// probe chain is ever cut and no tombstones accumulate. A copy copies the
// slot array. Iteration runs in slot order, which follows the key hashes:
// a caller whose results must not depend on that order sorts.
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
    };

    template <bool Const>
    class basic_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = flat_pointer_map::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const value_type*, value_type*>;
        using reference = std::conditional_t<Const, const value_type&, value_type&>;

        basic_iterator() = default;
        // A mutable iterator converts to a const one.
        template <bool C = Const, typename = std::enable_if_t<C>>
        basic_iterator(const basic_iterator<false>& other) : m_slot(other.m_slot), m_end(other.m_end) {}

        reference operator*() const { return *m_slot; }
        pointer operator->() const { return m_slot; }
        basic_iterator& operator++() {
            ++m_slot;
            skip_free();
            return *this;
        }
        basic_iterator operator++(int) {
            basic_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const basic_iterator& a, const basic_iterator& b) { return a.m_slot == b.m_slot; }

    private:
        friend class flat_pointer_map;
        template <bool>
        friend class basic_iterator;
        basic_iterator(pointer slot, pointer end) : m_slot(slot), m_end(end) { skip_free(); }
        void skip_free() {
            while (m_slot != m_end && !m_slot->first) ++m_slot;
        }
        pointer m_slot = nullptr;
        pointer m_end = nullptr;
    };
    using iterator = basic_iterator<false>;
    using const_iterator = basic_iterator<true>;

    flat_pointer_map() = default;
    flat_pointer_map(const flat_pointer_map& other) { copy_from(other); }
    flat_pointer_map(flat_pointer_map&& other) noexcept
        : m_slots(std::exchange(other.m_slots, nullptr)),
          m_mask(std::exchange(other.m_mask, 0)),
          m_size(std::exchange(other.m_size, 0)) {}
    flat_pointer_map& operator=(const flat_pointer_map& other) {
        if (this != &other) {
            clear();
            copy_from(other);
        }
        return *this;
    }
    flat_pointer_map& operator=(flat_pointer_map&& other) noexcept {
        if (this != &other) {
            clear();
            m_slots = std::exchange(other.m_slots, nullptr);
            m_mask = std::exchange(other.m_mask, 0);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ~flat_pointer_map() { release(m_slots, capacity()); }

    // ---- Reading: never allocates ----
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Whether a slot array exists (from the first write until `clear`).
    bool allocated() const { return m_slots != nullptr; }
    // The number of slots.
    size_t capacity() const { return m_slots ? m_mask + 1 : 0; }

    // Pointer to the value under `key`, or null when absent.
    V* get(K key) {
        value_type* slot = find_slot(key);
        return slot ? &slot->second : nullptr;
    }
    const V* get(K key) const { return const_cast<flat_pointer_map*>(this)->get(key); }
    bool has_key(K key) const { return find_slot(key) != nullptr; }
    bool contains(K key) const { return has_key(key); }
    size_t count(K key) const { return has_key(key) ? 1 : 0; }
    V& at(K key) {
        if (V* value = get(key)) return *value;
        throw std::out_of_range("flat_pointer_map::at: no such key");
    }
    const V& at(K key) const { return const_cast<flat_pointer_map*>(this)->at(key); }

    iterator begin() { return iterator(m_slots, slots_end()); }
    iterator end() { return iterator(slots_end(), slots_end()); }
    const_iterator begin() const { return const_iterator(m_slots, slots_end()); }
    const_iterator end() const { return const_iterator(slots_end(), slots_end()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // ---- Writing ----
    // The value under `key`, inserted default-constructed when absent.
    V& operator[](K key) {
        if (!key) panic("flat_pointer_map: the null pointer is not a key");
        if (value_type* slot = find_slot(key)) return slot->second;
        if ((m_size + 1) * 4 > capacity() * 3) grow();
        value_type& slot = m_slots[free_slot_for(key)];
        slot.first = key;
        ++m_size;
        return slot.second;
    }

    // Removes the entry under `key`; the number of entries removed (0 or 1).
    // Never allocates.
    size_t erase(K key) {
        value_type* found = find_slot(key);
        if (!found) return 0;
        size_t hole = static_cast<size_t>(found - m_slots);
        // Backward shift: every entry after the hole in the same run moves
        // into it unless that would put it before its home slot.
        for (size_t next = (hole + 1) & m_mask; m_slots[next].first; next = (next + 1) & m_mask) {
            const size_t home = home_of(m_slots[next].first);
            // Distance from home to the hole and to the entry's own slot,
            // both going forward around the array.
            if (((hole - home) & m_mask) < ((next - home) & m_mask)) {
                m_slots[hole] = std::move(m_slots[next]);
                hole = next;
            }
        }
        m_slots[hole] = value_type{};
        --m_size;
        return 1;
    }
    void unset(K key) { erase(key); }
    // Removes every entry and gives the storage back.
    void clear() {
        release(m_slots, capacity());
        m_slots = nullptr;
        m_mask = 0;
        m_size = 0;
    }

    friend bool operator==(const flat_pointer_map& a, const flat_pointer_map& b) {
        if (a.m_size != b.m_size) return false;
        for (const value_type& entry : a) {
            const V* other = b.get(entry.first);
            if (!other || !(*other == entry.second)) return false;
        }
        return true;
    }

private:
    static constexpr size_t kFirstCapacity = 4;

    value_type* slots_end() const { return m_slots ? m_slots + m_mask + 1 : nullptr; }

    size_t home_of(K key) const {
        // Fibonacci hashing: records are spaced by their size, so the low
        // bits of the address alone would crowd a few slots.
        const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & m_mask;
    }

    value_type* find_slot(K key) const {
        if (m_size == 0 || !key) return nullptr;
        for (size_t i = home_of(key);; i = (i + 1) & m_mask) {
            value_type& slot = m_slots[i];
            if (slot.first == key) return &slot;
            if (!slot.first) return nullptr;
        }
    }

    // The first free slot of `key`'s probe sequence (one exists: the table
    // is never full).
    size_t free_slot_for(K key) const {
        size_t i = home_of(key);
        while (m_slots[i].first) i = (i + 1) & m_mask;
        return i;
    }

    void grow() {
        const size_t old_capacity = capacity();
        value_type* old = m_slots;
        const size_t new_capacity = old_capacity == 0 ? kFirstCapacity : old_capacity * 2;
        value_type* slots = std::allocator<value_type>().allocate(new_capacity);
        std::uninitialized_value_construct_n(slots, new_capacity);
        m_slots = slots;
        m_mask = new_capacity - 1;
        for (size_t i = 0; i < old_capacity; ++i) {
            if (old[i].first) m_slots[free_slot_for(old[i].first)] = std::move(old[i]);
        }
        release(old, old_capacity);
    }

    // A copy takes the slot array as it is: same capacity, same positions.
    void copy_from(const flat_pointer_map& other) {
        if (other.m_size == 0) return;
        const size_t capacity = other.m_mask + 1;
        value_type* slots = std::allocator<value_type>().allocate(capacity);
        try {
            std::uninitialized_copy_n(other.m_slots, capacity, slots);
        } catch (...) {
            std::allocator<value_type>().deallocate(slots, capacity);
            throw;
        }
        m_slots = slots;
        m_mask = other.m_mask;
        m_size = other.m_size;
    }

    static void release(value_type* slots, size_t capacity) {
        if (!slots) return;
        std::destroy_n(slots, capacity);
        std::allocator<value_type>().deallocate(slots, capacity);
    }

    value_type* m_slots = nullptr;
    size_t m_mask = 0;
    size_t m_size = 0;
};

}  // namespace zk
