#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zk {

// A table from names to small values (pointers), stored flat with open
// addressing and linear probing. The member tables of struct types are
// built for every generic instance on every request: a node-based hash map
// costs an allocation per name and a pointer chase per lookup, this one a
// single slot array per table. Names are looked up by view, so a caller
// holding a token's text needs no string of its own.
//
// Iteration runs over the slots, in no meaningful order; callers that need
// an order keep a list beside the table (as struct records do).
template <typename V>
class name_table {
public:
    using value_type = std::pair<std::string, V>;

private:
    struct Slot {
        value_type entry{};
        uint32_t hash = 0;  // 0: empty
    };

public:

    template <bool Const>
    class basic_iterator {
        using slot_iterator = std::conditional_t<Const, typename std::vector<Slot>::const_iterator,
                                                 typename std::vector<Slot>::iterator>;
        using entry = std::conditional_t<Const, const value_type, value_type>;

    public:
        basic_iterator(slot_iterator at, slot_iterator end) : m_at(at), m_end(end) { skip(); }
        entry& operator*() const { return m_at->entry; }
        entry* operator->() const { return &m_at->entry; }
        basic_iterator& operator++() {
            ++m_at;
            skip();
            return *this;
        }
        bool operator==(const basic_iterator& other) const { return m_at == other.m_at; }

    private:
        void skip() {
            while (m_at != m_end && m_at->hash == 0) ++m_at;
        }
        slot_iterator m_at, m_end;
    };
    using iterator = basic_iterator<false>;
    using const_iterator = basic_iterator<true>;

    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }

    iterator begin() { return iterator(m_slots.begin(), m_slots.end()); }
    iterator end() { return iterator(m_slots.end(), m_slots.end()); }
    const_iterator begin() const { return const_iterator(m_slots.begin(), m_slots.end()); }
    const_iterator end() const { return const_iterator(m_slots.end(), m_slots.end()); }

    // Pointer to the value under `name`, or null when absent.
    V* get(std::string_view name) {
        const size_t at = find(name, hash_of(name));
        return at == npos ? nullptr : &m_slots[at].entry.second;
    }
    const V* get(std::string_view name) const { return const_cast<name_table*>(this)->get(name); }
    bool has_key(std::string_view name) const { return get(name) != nullptr; }

    // The value under `name`, inserted value-initialised when absent.
    V& operator[](std::string_view name) {
        const uint32_t hash = hash_of(name);
        if (const size_t at = find(name, hash); at != npos) return m_slots[at].entry.second;
        if ((m_size + 1) * 4 > m_slots.size() * 3) rehash(m_slots.empty() ? 8 : m_slots.size() * 2);
        size_t i = hash & m_mask;
        while (m_slots[i].hash != 0) i = (i + 1) & m_mask;
        Slot& slot = m_slots[i];
        slot.hash = hash;
        slot.entry.first.assign(name);
        slot.entry.second = V{};
        ++m_size;
        return slot.entry.second;
    }

    // Removes `name`; the entries after it in its probe run move back so
    // that every lookup still meets its entry before an empty slot.
    void unset(std::string_view name) {
        size_t hole = find(name, hash_of(name));
        if (hole == npos) return;
        for (size_t i = (hole + 1) & m_mask; m_slots[i].hash != 0; i = (i + 1) & m_mask) {
            const size_t home = m_slots[i].hash & m_mask;
            // The entry at `i` may fill the hole when its home is not in
            // the cyclic range (hole, i].
            const bool home_after_hole = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
            if (home_after_hole) continue;
            m_slots[hole].entry = std::move(m_slots[i].entry);
            m_slots[hole].hash = m_slots[i].hash;
            hole = i;
        }
        m_slots[hole].hash = 0;
        m_slots[hole].entry.first.clear();
        --m_size;
    }

    void clear() {
        m_slots.clear();
        m_mask = 0;
        m_size = 0;
    }

    // Room for `count` names without growing.
    void reserve(size_t count) {
        size_t capacity = 8;
        while (capacity * 3 < count * 4) capacity *= 2;
        if (capacity > m_slots.size()) rehash(capacity);
    }

private:
    static constexpr size_t npos = static_cast<size_t>(-1);

    // Never 0, which marks an empty slot.
    static uint32_t hash_of(std::string_view name) {
        const auto full = static_cast<uint64_t>(std::hash<std::string_view>{}(name));
        const auto folded = static_cast<uint32_t>(full ^ (full >> 32));
        return folded ? folded : 1;
    }

    size_t find(std::string_view name, uint32_t hash) const {
        if (m_size == 0) return npos;
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.hash == 0) return npos;
            if (slot.hash == hash && slot.entry.first == name) return i;
        }
    }

    void rehash(size_t capacity) {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(capacity));
        m_mask = capacity - 1;
        for (Slot& slot : old) {
            if (slot.hash == 0) continue;
            size_t i = slot.hash & m_mask;
            while (m_slots[i].hash != 0) i = (i + 1) & m_mask;
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_size = 0;
};

}  // namespace zk
