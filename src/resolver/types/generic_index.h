#pragma once

#include <cstdint>
#include <utility>

#include "sema/type.h"
#include "util/array.h"
#include "util/map.h"
#include "util/open_table.h"

namespace zk {

// The instances of one generic (its `subtypes`) or the variants of one
// generic function, by position in that list, filed under a hash of their
// type arguments. Entries are never removed, and a lookup meets the entries
// of one hash in creation order.
struct InstanceFamily {
    position_index hashed;
    // Instances with an argument that has no hash agreeing with type
    // equality; every lookup looks at them.
    array<uint32_t> unhashed;
    // The list's first `filed` positions are in `hashed` or `unhashed`.
    uint32_t filed = 0;

    void clear() {
        hashed.clear();
        unhashed.clear();
        filed = 0;
    }
    void insert(uint64_t hash, uint32_t position) { hashed.insert(hash, position); }
    // Calls `visit(position)` for each entry filed under `hash`, in creation
    // order, until it returns true; the position it stopped at, or -1.
    template <typename Visit>
    int64_t find(uint64_t hash, Visit&& visit) const {
        return hashed.find(hash, std::forward<Visit>(visit));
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
