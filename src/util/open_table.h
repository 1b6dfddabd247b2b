#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

#include "util/array.h"

namespace zk {

// The one open-addressing table every flat map of the engine is built on:
// one array of slots, linear probing, nothing allocated per entry nor before
// the first write.
//
// A slot is a record of the caller's with a member `uint64_t key_word()
// const`: the word the table probes by (a pointer key itself, or a name's
// hash). A value-initialised slot is free, and a free slot's key word is 0,
// so 0 is never the key word of an entry. Entries with equal key words may
// coexist; the caller's match function tells them apart, and a lookup meets
// them in the order they were added.
//
// Every slot of the array holds a constructed record (a value-initialised
// one while free), so a slot that owns storage should allocate nothing when
// value-initialised.
//
// Growth: the first write allocates four slots, and the array doubles before
// it would be more than three quarters full. Removal shifts the entries that
// follow back into the freed slot, so no probe run is ever cut and no
// tombstones accumulate; it never reallocates. Iteration runs in slot order,
// which follows the key words' hashes, not the order of insertion.
//
// Slot arrays come from the allocator of the engine's lists
// (`array_allocator`): most tables stay at a few slots, and they are built
// and dropped by the thousand on every request.
template <typename Slot>
class open_table {
public:
    template <bool Const>
    class basic_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Slot;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const Slot*, Slot*>;
        using reference = std::conditional_t<Const, const Slot&, Slot&>;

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
        friend class open_table;
        template <bool>
        friend class basic_iterator;
        basic_iterator(pointer slot, pointer end) : m_slot(slot), m_end(end) { skip_free(); }
        void skip_free() {
            while (m_slot != m_end && m_slot->key_word() == 0) ++m_slot;
        }
        pointer m_slot = nullptr;
        pointer m_end = nullptr;
    };
    using iterator = basic_iterator<false>;
    using const_iterator = basic_iterator<true>;

    open_table() = default;
    open_table(const open_table& other) { copy_from(other); }
    open_table(open_table&& other) noexcept
        : m_slots(std::exchange(other.m_slots, nullptr)),
          m_mask(std::exchange(other.m_mask, 0)),
          m_size(std::exchange(other.m_size, 0)) {}
    open_table& operator=(const open_table& other) {
        if (this != &other) {
            clear();
            copy_from(other);
        }
        return *this;
    }
    open_table& operator=(open_table&& other) noexcept {
        if (this != &other) {
            clear();
            m_slots = std::exchange(other.m_slots, nullptr);
            m_mask = std::exchange(other.m_mask, 0);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ~open_table() { release(m_slots, capacity()); }

    // ---- Reading: never allocates ----
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Whether a slot array exists (from the first write until `clear`).
    bool allocated() const { return m_slots != nullptr; }
    // The number of slots.
    size_t capacity() const { return m_slots ? m_mask + 1 : 0; }

    // The first entry along `key`'s probe run whose key word is `key` and
    // that `match` accepts, or null. `key` 0 finds nothing.
    template <typename Match>
    Slot* find(uint64_t key, Match&& match) {
        if (m_size == 0 || key == 0) return nullptr;
        for (size_t i = home_of(key);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            const uint64_t word = slot.key_word();
            if (word == 0) return nullptr;
            if (word == key && match(static_cast<const Slot&>(slot))) return &slot;
        }
    }
    template <typename Match>
    const Slot* find(uint64_t key, Match&& match) const {
        return const_cast<open_table*>(this)->find(key, std::forward<Match>(match));
    }

    iterator begin() { return iterator(m_slots, slots_end()); }
    iterator end() { return iterator(slots_end(), slots_end()); }
    const_iterator begin() const { return const_iterator(m_slots, slots_end()); }
    const_iterator end() const { return const_iterator(slots_end(), slots_end()); }

    // ---- Writing ----
    // Adds `entry` (whose key word must not be 0) as a new entry, after any
    // with the same key word; the slot it now lives in.
    Slot& add(Slot&& entry) {
        if ((m_size + 1) * 4 > capacity() * 3) rehash(capacity() == 0 ? kFirstCapacity : capacity() * 2);
        Slot& slot = m_slots[free_slot_for(entry.key_word())];
        slot = std::move(entry);
        ++m_size;
        return slot;
    }

    // Removes the entry in `slot` (a slot of this table holding one).
    void erase(Slot& slot) {
        size_t hole = static_cast<size_t>(&slot - m_slots);
        // Backward shift: every entry after the hole in the same run moves
        // into it unless that would put it before its home slot.
        for (size_t next = (hole + 1) & m_mask; m_slots[next].key_word() != 0; next = (next + 1) & m_mask) {
            const size_t home = home_of(m_slots[next].key_word());
            // Distance from home to the hole and to the entry's own slot,
            // both going forward around the array.
            if (((hole - home) & m_mask) < ((next - home) & m_mask)) {
                m_slots[hole] = std::move(m_slots[next]);
                hole = next;
            }
        }
        m_slots[hole] = Slot{};
        --m_size;
    }

    // Removes every entry and gives the storage back.
    void clear() {
        release(m_slots, capacity());
        m_slots = nullptr;
        m_mask = 0;
        m_size = 0;
    }

    // Room for `count` entries without growing.
    void reserve(size_t count) {
        size_t wanted = kFirstCapacity;
        while (wanted * 3 < count * 4) wanted *= 2;
        if (wanted > capacity()) rehash(wanted);
    }

private:
    static constexpr size_t kFirstCapacity = 4;

    Slot* slots_end() const { return m_slots ? m_slots + m_mask + 1 : nullptr; }

    size_t home_of(uint64_t key) const {
        // Fibonacci hashing: pointer keys are records spaced by their size,
        // so their low bits alone would crowd a few slots.
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
    }

    // The first free slot of `key`'s probe run (one exists: the table is
    // never full).
    size_t free_slot_for(uint64_t key) const {
        size_t i = home_of(key);
        while (m_slots[i].key_word() != 0) i = (i + 1) & m_mask;
        return i;
    }

    void rehash(size_t new_capacity) {
        const size_t old_capacity = capacity();
        Slot* old = m_slots;
        Slot* slots = array_allocator<Slot>().allocate(new_capacity);
        try {
            std::uninitialized_value_construct_n(slots, new_capacity);
        } catch (...) {
            array_allocator<Slot>().deallocate(slots, new_capacity);
            throw;
        }
        m_slots = slots;
        m_mask = new_capacity - 1;
        if (old) {
            // Entries of one key word lie along their probe run in the order
            // they were added. Walking the old array from a free slot meets
            // every run from its start, so they arrive in that order again.
            size_t start = 0;
            while (old[start].key_word() != 0) ++start;
            for (size_t n = 0, i = start; n < old_capacity; ++n, i = (i + 1) & (old_capacity - 1)) {
                if (old[i].key_word() != 0) m_slots[free_slot_for(old[i].key_word())] = std::move(old[i]);
            }
        }
        release(old, old_capacity);
    }

    // A copy takes the slot array as it is: same capacity, same positions.
    // An empty table copies to no storage at all.
    void copy_from(const open_table& other) {
        if (other.m_size == 0) return;
        const size_t capacity = other.m_mask + 1;
        Slot* slots = array_allocator<Slot>().allocate(capacity);
        try {
            std::uninitialized_copy_n(other.m_slots, capacity, slots);
        } catch (...) {
            array_allocator<Slot>().deallocate(slots, capacity);
            throw;
        }
        m_slots = slots;
        m_mask = other.m_mask;
        m_size = other.m_size;
    }

    static void release(Slot* slots, size_t capacity) {
        if (!slots) return;
        std::destroy_n(slots, capacity);
        array_allocator<Slot>().deallocate(slots, capacity);
    }

    Slot* m_slots = nullptr;
    size_t m_mask = 0;
    size_t m_size = 0;
};

// Positions in a list, filed under a 64-bit hash of the entry at each: an
// index for a list whose entries are compared by more than a key, where
// several positions may share a hash. A lookup meets the positions of one
// hash in the order they were filed. Positions are never removed one by one.
class position_index {
public:
    bool empty() const { return m_table.empty(); }
    size_t size() const { return m_table.size(); }
    void clear() { m_table.clear(); }
    void insert(uint64_t hash, uint32_t position) { m_table.add(Slot{word_of(hash), position}); }
    // Calls `visit(position)` for each position filed under `hash`, in
    // filing order, until it returns true; the position it stopped at, or -1.
    template <typename Visit>
    int64_t find(uint64_t hash, Visit&& visit) const {
        const Slot* slot = m_table.find(word_of(hash), [&](const Slot& s) { return visit(s.position); });
        return slot ? int64_t{slot->position} : -1;
    }

private:
    struct Slot {
        uint64_t hash = 0;
        uint32_t position = 0;
        uint64_t key_word() const { return hash; }
    };
    // 0 marks a free slot: a hash of 0 is filed as 1 (the visit tells the
    // two apart, as it does any other two entries of one hash).
    static uint64_t word_of(uint64_t hash) { return hash ? hash : 1; }

    open_table<Slot> m_table;
};

}  // namespace zk
