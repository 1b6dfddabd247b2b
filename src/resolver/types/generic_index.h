#pragma once

#include <cstdint>

#include "sema/type.h"
#include "util/array.h"
#include "util/map.h"

namespace zk {

// The instances of one generic (its `subtypes`) or the variants of one
// generic function, by position in that list, in an open-addressing table
// keyed by a hash of their type arguments. Entries are never removed, so
// the entries of one hash lie along its probe sequence in creation order.
struct InstanceFamily {
    struct Slot {
        uint64_t hash = 0;
        uint32_t position = EMPTY;
    };
    static constexpr uint32_t EMPTY = UINT32_MAX;

    array<Slot> slots;  // a power of two in size, at most half full
    uint32_t used = 0;
    // Instances with an argument that has no hash agreeing with type
    // equality; every lookup looks at them.
    array<uint32_t> unhashed;
    // The list's first `filed` positions are in `slots` or `unhashed`.
    uint32_t filed = 0;

    void clear() {
        slots.clear();
        used = 0;
        unhashed.clear();
        filed = 0;
    }
    void insert(uint64_t hash, uint32_t position);
    // Calls `visit(position)` for each entry filed under `hash`, in creation
    // order, until it returns true; the position it stopped at, or -1.
    template <typename Visit>
    int64_t find(uint64_t hash, Visit&& visit) const {
        if (slots.empty()) return -1;
        const size_t mask = slots.size() - 1;
        for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (slot.position == EMPTY) return -1;
            if (slot.hash == hash && visit(slot.position)) return slot.position;
        }
    }
};

// Every family of one compilation context, keyed by the address of the
// instance list it indexes (lists live in pooled records and never move).
class InstanceIndex {
public:
    // The family of `list`. All families are emptied first when the
    // runtime string type differs from the one they were filed with:
    // `string` compares equal to it once it is known, which moves hashes.
    InstanceFamily& family(const void* list, const ZelType* runtime_string);

private:
    map<const void*, InstanceFamily> m_families;
    const ZelType* m_runtime_string = nullptr;
};

// A hash of `args` such that two lists whose arguments are pairwise equal
// by Resolver::is_same_type get the same hash. False when an argument has
// no such hash (kinds compared structurally that also carry a global id,
// too deep a type); such lists are compared one by one instead.
// `runtime_string` is the runtime's string struct (as a value type), or null.
bool hash_type_list(const TypeList& args, const ZelType* runtime_string, uint64_t& out);

}  // namespace zk
