#include "util/block_cache.h"

#include "util/array.h"
#include "util/pages.h"
#include "util/sanitizers.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zk::block_cache {

namespace {

// Default upper bound of what one thread keeps between requests.
constexpr size_t DEFAULT_LIMIT = size_t{128} << 20;

// Blocks from this size on are whole pages mapped apart from the C heap
// (see util/pages.h); the waste of rounding up to a page stays under a
// third, and the pools' blocks (16 kB and more) fill their pages. Smaller
// ones, and all of them under AddressSanitizer (which must see each block),
// come from the C heap.
constexpr size_t kPagedFrom = 3 * pages::kPageBytes;

bool paged(size_t bytes) { return !kAddressSanitizer && bytes >= kPagedFrom; }

void* new_block(size_t bytes) {
    if (paged(bytes)) return pages::take(pages::round_up(bytes));
    return ::operator new(bytes, std::align_val_t(BLOCK_ALIGN));
}

// Paged blocks join `batch`, which gives them back together.
void free_block(void* block, size_t bytes, pages::Batch& batch) noexcept {
    if (paged(bytes)) {
        batch.add(pages::Span{block, pages::round_up(bytes), pages::kPageBytes});
    } else {
        ::operator delete(block, std::align_val_t(BLOCK_ALIGN));
    }
}

// Hands the free pages of the heap back to the system. Freed memory inside
// the heap is otherwise kept by the allocator for good, so a process that
// once analysed a huge document would stay that large.
void give_back_heap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

struct FreeBlock {
    void* block;
    uint64_t released;  // release order, counted per thread
};

struct Cache {
    // Free blocks by exact size; pools use a handful of fixed sizes. The
    // most recently released block of a size is at the back of its list.
    std::vector<std::pair<size_t, std::vector<FreeBlock>>> free;
    size_t cached_bytes = 0;
    size_t in_use_bytes = 0;
    size_t peak_in_use = 0;   // of the running request
    uint64_t releases = 0;
    uint64_t request_start = 0;  // `releases` when the running request began
    bool last_was_large = false;  // the previous request went above the limit
    bool return_pending = false;  // a run of large requests kept its memory
    bool trim_lists_next = false;  // the lists of the last large request may outlive its pools
    size_t returns_to_system = 0;
    size_t limit = DEFAULT_LIMIT;

    std::vector<FreeBlock>* list_for(size_t bytes) {
        for (auto& [size, blocks] : free) {
            if (size == bytes) return &blocks;
        }
        return nullptr;
    }

    // Frees cached blocks until at most `bound` bytes are kept. What the
    // request that just ended released is kept first, in the order it was
    // released: the next request (the next keystroke) most likely needs the
    // same blocks again, and keeping older ones in their place would make
    // every request take fresh memory and give it back. A teardown releases
    // each pool's blocks together, so the blocks kept (and the ones freed)
    // lie side by side. Blocks of earlier requests come after, the most
    // recently released first.
    void shrink_to(size_t bound) {
        if (cached_bytes <= bound) return;
        struct Entry {
            uint64_t released;
            size_t size;
            void* block;
        };
        std::vector<Entry> entries;
        size_t count = 0;
        for (const auto& list : free) count += list.second.size();
        entries.reserve(count);  // may throw: then nothing has changed yet
        pages::Batch freed;
        for (auto& [size, blocks] : free) {
            for (const FreeBlock& b : blocks) entries.push_back(Entry{b.released, size, b.block});
            blocks.clear();
        }
        const uint64_t first_of_request = request_start;
        std::sort(entries.begin(), entries.end(), [first_of_request](const Entry& a, const Entry& b) {
            const bool a_now = a.released > first_of_request;
            const bool b_now = b.released > first_of_request;
            if (a_now != b_now) return a_now;
            return a_now ? a.released < b.released : a.released > b.released;
        });
        size_t kept = 0;
        for (const Entry& e : entries) {
            if (kept + e.size <= bound) {
                kept += e.size;
                list_for(e.size)->push_back(FreeBlock{e.block, e.released});
            } else {
                free_block(e.block, e.size, freed);
            }
        }
        cached_bytes = kept;
    }

    // The last block in use was released: the request is over. The cache
    // keeps up to the limit; blocks above it go back to the allocator. The
    // allocator's free memory goes back to the system after a request above
    // the limit (a single large document must not keep the process large),
    // except within a run of large requests (a large file being edited):
    // there the next request needs that memory again, so the cache keeps
    // every block until a smaller request ends the run. Blocks handed to the
    // allocator would not stay: it gives the free top of its heap back to
    // the system by itself, and the next request would fault those pages in
    // again, tens of megabytes on every keystroke.
    void end_request() {
        const bool large = peak_in_use > limit;
        const bool give_back = large ? !last_was_large : return_pending;
        return_pending = large && last_was_large;
        last_was_large = large;
        peak_in_use = 0;
        try {
            if (!return_pending) shrink_to(limit);
        } catch (const std::bad_alloc&) {
            // Out of memory for the bookkeeping: keep the blocks this time.
        }
        // Slabs of small lists emptied by the teardown go back before the
        // heap is trimmed; lists dropped after the pools (the answer's, the
        // analyzer's) are caught at the end of the next request.
        const bool trimmed = (give_back || trim_lists_next) && small_lists::trim();
        trim_lists_next = give_back;
        if (give_back) {
            give_back_heap();
            ++returns_to_system;
        } else if (trimmed) {
            give_back_heap();
        }
        request_start = releases;
    }

    ~Cache() {
        pages::Batch freed;
        for (auto& [size, blocks] : free) {
            for (const FreeBlock& b : blocks) free_block(b.block, size, freed);
        }
    }
};

Cache& cache() {
    thread_local Cache instance;
    return instance;
}

// What the C allocator may keep of freed memory at the top of its heap, and
// the size from which it maps an allocation on its own. Left at their
// defaults, the allocator gives the top of the heap back as soon as more
// than a few hundred kilobytes of it are free, and maps and unmaps every
// table of more than 128 kB: the teardown of one request frees tens of
// megabytes, and the next request (the next keystroke) faults every page of
// it in again, which costs more than the work (a chain of 8,000 borrows:
// about two thirds of the request). The blocks of the pools are kept by the
// cache above; these bounds let the allocator keep the rest. What it keeps
// is still bounded, and a request above the cache's limit hands it all back
// (`give_back_heap`).
constexpr int KEPT_HEAP_TOP = 64 << 20;
constexpr int OWN_MAPPING_FROM = 32 << 20;

}  // namespace

void keep_freed_heap() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // A process that chose its own thresholds keeps them.
        for (const char* name : {"MALLOC_TRIM_THRESHOLD_", "MALLOC_MMAP_THRESHOLD_", "GLIBC_TUNABLES"}) {
            if (std::getenv(name)) return;
        }
        mallopt(M_TRIM_THRESHOLD, KEPT_HEAP_TOP);
        mallopt(M_MMAP_THRESHOLD, OWN_MAPPING_FROM);
    });
#endif
}

void* acquire(size_t bytes) {
    Cache& c = cache();
    void* block = nullptr;
    if (auto* blocks = c.list_for(bytes); blocks && !blocks->empty()) {
        block = blocks->back().block;
        blocks->pop_back();
        c.cached_bytes -= bytes;
    } else {
        block = new_block(bytes);
    }
    c.in_use_bytes += bytes;
    c.peak_in_use = std::max(c.peak_in_use, c.in_use_bytes);
    return block;
}

void release(void* block, size_t bytes) {
    if (!block) return;
    Cache& c = cache();
    c.in_use_bytes -= std::min(bytes, c.in_use_bytes);
    // Pools release from their destructors: when the free list cannot grow,
    // the block goes straight back to the allocator instead.
    try {
        auto* blocks = c.list_for(bytes);
        if (!blocks) {
            c.free.emplace_back(bytes, std::vector<FreeBlock>{});
            blocks = &c.free.back().second;
        }
        blocks->push_back(FreeBlock{block, ++c.releases});
        c.cached_bytes += bytes;
    } catch (const std::bad_alloc&) {
        pages::Batch freed;
        free_block(block, bytes, freed);
    }
    if (c.in_use_bytes == 0) c.end_request();
}

Stats stats() {
    const Cache& c = cache();
    return Stats{c.cached_bytes, c.in_use_bytes, c.returns_to_system};
}

size_t set_limit(size_t bytes) { return std::exchange(cache().limit, bytes); }

}  // namespace zk::block_cache
