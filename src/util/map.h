#pragma once

#include <functional>
#include <unordered_map>
#include <utility>

#include "util/array.h"

namespace zk {

// The engine's hash map. Iteration order is the hash order: callers that
// need a stable order sort or keep a separate array.
template <typename K, typename V, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
struct map : std::unordered_map<K, V, Hash, Eq, array_allocator<std::pair<const K, V>>> {
    using base = std::unordered_map<K, V, Hash, Eq, array_allocator<std::pair<const K, V>>>;
    using base::base;

    bool has_key(const K& key) const { return this->find(key) != this->end(); }

    // Pointer to the value under `key`, or null when absent.
    V* get(const K& key) {
        auto it = this->find(key);
        return it == this->end() ? nullptr : &it->second;
    }
    const V* get(const K& key) const {
        auto it = this->find(key);
        return it == this->end() ? nullptr : &it->second;
    }

    void unset(const K& key) { this->erase(key); }
};

}  // namespace zk
