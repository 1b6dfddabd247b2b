#include "util/block_cache.h"

#include <new>
#include <utility>
#include <vector>

namespace zk::block_cache {

namespace {

// Upper bound of what one thread keeps between requests.
constexpr size_t MAX_CACHED_BYTES = size_t{128} << 20;

struct Cache {
    // Free blocks by exact size; pools use a handful of fixed sizes.
    std::vector<std::pair<size_t, std::vector<void*>>> free;
    size_t cached_bytes = 0;

    std::vector<void*>* list_for(size_t bytes) {
        for (auto& [size, blocks] : free) {
            if (size == bytes) return &blocks;
        }
        return nullptr;
    }

    ~Cache() {
        for (auto& [size, blocks] : free) {
            for (void* block : blocks) ::operator delete(block, std::align_val_t(BLOCK_ALIGN));
        }
    }
};

Cache& cache() {
    thread_local Cache instance;
    return instance;
}

}  // namespace

void* acquire(size_t bytes) {
    Cache& c = cache();
    if (auto* blocks = c.list_for(bytes); blocks && !blocks->empty()) {
        void* block = blocks->back();
        blocks->pop_back();
        c.cached_bytes -= bytes;
        return block;
    }
    return ::operator new(bytes, std::align_val_t(BLOCK_ALIGN));
}

void release(void* block, size_t bytes) {
    if (!block) return;
    Cache& c = cache();
    if (c.cached_bytes + bytes > MAX_CACHED_BYTES) {
        ::operator delete(block, std::align_val_t(BLOCK_ALIGN));
        return;
    }
    auto* blocks = c.list_for(bytes);
    if (!blocks) {
        c.free.emplace_back(bytes, std::vector<void*>{});
        blocks = &c.free.back().second;
    }
    blocks->push_back(block);
    c.cached_bytes += bytes;
}

}  // namespace zk::block_cache
