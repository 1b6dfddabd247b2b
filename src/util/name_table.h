#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "util/name_hash.h"
#include "util/open_table.h"

namespace zk {

// A table from names to small values (pointers) on the engine's
// open-addressing table. The member tables of struct types are built for
// every generic instance on every request: a node-based hash map costs an
// allocation per name and a pointer chase per lookup, this one a single slot
// array per table. Each slot keeps its name's hash, so a probe compares
// names only where the hashes agree. Names are looked up by view, so a
// caller holding a token's text needs no string of its own.
//
// Iteration runs over the slots, in no meaningful order; callers that need
// an order keep a list beside the table (as struct records do).
template <typename V>
class name_table {
public:
    using value_type = std::pair<std::string, V>;

private:
    struct Slot {
        uint32_t hash = 0;  // name_hash of the name; 0 while free
        value_type entry{};
        uint64_t key_word() const { return hash; }
    };
    using table = open_table<Slot>;

public:
    template <bool Const>
    class basic_iterator {
        using slot_iterator = std::conditional_t<Const, typename table::const_iterator, typename table::iterator>;
        using entry = std::conditional_t<Const, const value_type, value_type>;

    public:
        explicit basic_iterator(slot_iterator at) : m_at(at) {}
        entry& operator*() const { return m_at->entry; }
        entry* operator->() const { return &m_at->entry; }
        basic_iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator==(const basic_iterator& other) const { return m_at == other.m_at; }

    private:
        slot_iterator m_at;
    };
    using iterator = basic_iterator<false>;
    using const_iterator = basic_iterator<true>;

    bool empty() const { return m_table.empty(); }
    size_t size() const { return m_table.size(); }

    iterator begin() { return iterator(m_table.begin()); }
    iterator end() { return iterator(m_table.end()); }
    const_iterator begin() const { return const_iterator(m_table.begin()); }
    const_iterator end() const { return const_iterator(m_table.end()); }

    // Pointer to the value under `name`, or null when absent.
    V* get(std::string_view name) {
        Slot* slot = find(name, name_hash(name));
        return slot ? &slot->entry.second : nullptr;
    }
    const V* get(std::string_view name) const { return const_cast<name_table*>(this)->get(name); }
    bool has_key(std::string_view name) const { return get(name) != nullptr; }

    // The value under `name`, inserted value-initialised when absent.
    V& operator[](std::string_view name) {
        const uint32_t hash = name_hash(name);
        if (Slot* slot = find(name, hash)) return slot->entry.second;
        return m_table.add(Slot{hash, value_type{std::string(name), V{}}}).entry.second;
    }

    // Inserts `value` under `name` unless the name is there already; the
    // entry under `name` either way and whether it was inserted. The name's
    // string is made (or moved in) only when inserted. The reference lasts
    // until the next insertion.
    template <typename Name>
    std::pair<value_type&, bool> try_emplace(Name&& name, V value) {
        const std::string_view text(name);
        const uint32_t hash = name_hash(text);
        if (Slot* slot = find(text, hash)) return {slot->entry, false};
        return {m_table.add(Slot{hash, value_type{std::string(std::forward<Name>(name)), std::move(value)}}).entry, true};
    }

    // Removes `name` when present.
    void unset(std::string_view name) {
        if (Slot* slot = find(name, name_hash(name))) m_table.erase(*slot);
    }

    void clear() { m_table.clear(); }

    // Room for `count` names without growing.
    void reserve(size_t count) { m_table.reserve(count); }

private:
    Slot* find(std::string_view name, uint32_t hash) {
        return m_table.find(hash, [name](const Slot& slot) { return slot.entry.first == name; });
    }

    table m_table;
};

}  // namespace zk
