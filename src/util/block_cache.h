#pragma once

#include <cstddef>

namespace zk {

// Memory blocks for the record pools. Every request builds a whole
// compilation context and destroys it; handing its blocks back to the system
// would make the next request (the next keystroke) fault the same pages in
// again, which costs more than the analysis itself. Released blocks are kept
// per thread and reused, by the same request and by the next ones on that
// thread. Blocks are aligned to `BLOCK_ALIGN`.
//
// A request ends when the last block in use on the thread is released. While
// a request runs, every released block stays on the free lists, so a request
// that frees and allocates again reuses its own blocks instead of faulting
// fresh pages in. At the end, what the thread keeps is cut back to a bound
// (128 MB unless `set_limit` changed it); the blocks above it go back to the
// allocator. When a request needed more than the bound, the allocator's free
// memory is given back to the system, so that a single large document does
// not keep the process large through the small requests after it. Only a run
// of large requests (a large file being edited) keeps that memory for the
// next one: the cache then keeps every block, until a request below the
// bound ends the run.
namespace block_cache {

constexpr size_t BLOCK_ALIGN = 64;

void* acquire(size_t bytes);
void release(void* block, size_t bytes);

// What this thread holds on its free lists and in blocks acquired and not
// yet released, and how often it gave free memory back to the system.
struct Stats {
    size_t cached_bytes = 0;
    size_t in_use_bytes = 0;
    size_t returns_to_system = 0;
};
Stats stats();

// The thread's bound on what it keeps between requests; returns the old one.
size_t set_limit(size_t bytes);

// Asks the C allocator, once per process, to keep the memory a request frees
// instead of handing it to the system at once (see block_cache.cpp). Leaves
// the allocator as it is where the process set its own thresholds.
void keep_freed_heap();

}  // namespace block_cache
}  // namespace zk
