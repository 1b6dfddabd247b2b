#pragma once

#include <cstdint>
#include <type_traits>

#include "util/open_table.h"

namespace zk {

// A map keyed by a small id (an unsigned number or an enum of at most 32
// bits) on the engine's open-addressing table: one slot array, nothing
// allocated per entry, and nothing at all until the first write. Every key,
// 0 included, may be filed. There is no iteration: a caller that needs an
// order keeps its own list.
template <typename K, typename V>
class flat_id_map {
    static_assert(std::is_enum_v<K> || std::is_unsigned_v<K>, "flat_id_map is keyed by ids");
    static_assert(sizeof(K) <= sizeof(uint32_t), "flat_id_map keys fit 32 bits");

public:
    size_t size() const { return m_table.size(); }
    bool empty() const { return m_table.empty(); }

    // Pointer to the value under `key`, or null when absent.
    V* get(K key) {
        Slot* slot = find_slot(key);
        return slot ? &slot->value : nullptr;
    }
    const V* get(K key) const { return const_cast<flat_id_map*>(this)->get(key); }
    bool has_key(K key) const { return get(key) != nullptr; }

    // The value under `key`, inserted default-constructed when absent.
    V& operator[](K key) {
        if (Slot* slot = find_slot(key)) return slot->value;
        return m_table.add(Slot{word_of(key), V{}}).value;
    }

private:
    struct Slot {
        uint64_t word = 0;
        V value{};
        uint64_t key_word() const { return word; }
    };
    // 0 marks a free slot, so every key is filed one above its value.
    static uint64_t word_of(K key) { return static_cast<uint64_t>(key) + 1; }
    Slot* find_slot(K key) {
        return m_table.find(word_of(key), [](const Slot&) { return true; });
    }

    open_table<Slot> m_table;
};

}  // namespace zk
