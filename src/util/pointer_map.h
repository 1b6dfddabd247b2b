#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zk {

// A map keyed by pointers, stored flat with open addressing: a lookup costs
// one probe into one array instead of a walk through separately allocated
// hash nodes. For hot per-request tables whose keys are records of the
// context (nodes, tokens). Entries are never removed.
template <typename K, typename V>
class pointer_map {
public:
    // Pointer to the value under `key`, or null when absent.
    V* get(const K* key) {
        if (m_size == 0) return nullptr;
        for (size_t i = slot_of(key);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.key == key) return &slot.value;
            if (!slot.key) return nullptr;
        }
    }
    const V* get(const K* key) const { return const_cast<pointer_map*>(this)->get(key); }

    // The value under `key`, inserted default-constructed when absent.
    V& operator[](const K* key) {
        if ((m_size + 1) * 4 > m_slots.size() * 3) grow();
        for (size_t i = slot_of(key);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.key == key) return slot.value;
            if (!slot.key) {
                slot.key = key;
                ++m_size;
                return slot.value;
            }
        }
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    struct Slot {
        const K* key = nullptr;
        V value{};
    };

    size_t slot_of(const K* key) const {
        // Fibonacci hashing: records are spaced by their size, so the low
        // bits of the address alone would crowd a few slots.
        const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & m_mask;
    }

    void grow() {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        m_mask = m_slots.size() - 1;
        m_size = 0;
        for (Slot& slot : old) {
            if (slot.key) (*this)[slot.key] = std::move(slot.value);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_size = 0;
};

}  // namespace zk
