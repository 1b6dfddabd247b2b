#pragma once

#include <cstddef>

namespace zk {

// Memory blocks for the record pools. Every request builds a whole
// compilation context and destroys it; handing its blocks back to the system
// would make the next request (the next keystroke) fault the same pages in
// again, which costs more than the analysis itself. Released blocks are kept
// per thread, up to a bound, and reused by the next request on that thread.
// Blocks are aligned to `BLOCK_ALIGN`.
namespace block_cache {

constexpr size_t BLOCK_ALIGN = 64;

void* acquire(size_t bytes);
void release(void* block, size_t bytes);

}  // namespace block_cache
}  // namespace zk
