#pragma once

#include "util/flat_pointer_map.h"

namespace zk {

// The flat map keyed by pointers to records of the context (nodes, tokens,
// types), named by the record type: for hot per-request tables.
template <typename K, typename V>
using pointer_map = flat_pointer_map<const K*, V>;

}  // namespace zk
