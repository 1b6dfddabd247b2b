#include "util/pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace zk::pages {

namespace {

// Address space is mapped this much at a time; only the pages written count
// against the process's memory.
constexpr size_t kMappingBytes = size_t{64} << 20;

struct Spares {
    size_t bytes;
    size_t align;
    std::vector<void*> spans;  // the next one taken at the back
};

struct State {
    std::mutex mutex;
    uintptr_t cursor = 0;  // where the newest mapping is carved next
    uintptr_t end = 0;
    std::vector<Spares> spares;

    Spares* spares_for(size_t bytes, size_t align) {
        for (Spares& s : spares) {
            if (s.bytes == bytes && s.align == align) return &s;
        }
        return nullptr;
    }

    void* carve(size_t bytes, size_t align) {
        uintptr_t at = (cursor + align - 1) & ~(uintptr_t{align} - 1);
        if (cursor == 0 || at > end || end - at < bytes) {
            const size_t length = std::max(kMappingBytes, bytes + align);
            void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (mapping == MAP_FAILED) throw std::bad_alloc();
            cursor = reinterpret_cast<uintptr_t>(mapping);
            end = cursor + length;
            at = (cursor + align - 1) & ~(uintptr_t{align} - 1);
        }
        cursor = at + bytes;
        return reinterpret_cast<void*>(at);
    }
};

// Never destroyed: spans are given back from thread-local caches as their
// threads end, and from static ones as the process ends.
State& state() {
    static State* const instance = new State;
    return *instance;
}

bool valid(size_t bytes, size_t align) {
    return bytes != 0 && bytes % kPageBytes == 0 && align >= kPageBytes && (align & (align - 1)) == 0;
}

}  // namespace

void* take(size_t bytes, size_t align) {
    if (!valid(bytes, align) || bytes > SIZE_MAX / 2) throw std::bad_alloc();
    State& st = state();
    std::lock_guard lock(st.mutex);
    if (Spares* s = st.spares_for(bytes, align); s && !s->spans.empty()) {
        void* span = s->spans.back();
        s->spans.pop_back();
        return span;
    }
    return st.carve(bytes, align);
}

void give_back(std::span<Span> spans) noexcept {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return reinterpret_cast<uintptr_t>(a.data) < reinterpret_cast<uintptr_t>(b.data);
    });
    // Neighbouring spans go back to the system in one call.
    for (size_t i = 0; i < spans.size();) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(spans[i].data);
        uintptr_t stop = start + spans[i].bytes;
        size_t j = i + 1;
        while (j < spans.size() && reinterpret_cast<uintptr_t>(spans[j].data) == stop) stop += spans[j++].bytes;
        if (start != 0) madvise(reinterpret_cast<void*>(start), stop - start, MADV_DONTNEED);
        i = j;
    }
    State& st = state();
    std::lock_guard lock(st.mutex);
    // Highest address first onto the lists, so that the lowest is taken first.
    for (size_t i = spans.size(); i-- > 0;) {
        const Span& span = spans[i];
        if (!span.data) continue;
        try {
            Spares* s = st.spares_for(span.bytes, span.align);
            if (!s) s = &st.spares.emplace_back(Spares{span.bytes, span.align, {}});
            s->spans.push_back(span.data);
        } catch (const std::bad_alloc&) {
            // No room to list it: its address range stays unused; its memory
            // went back above.
        }
    }
}

}  // namespace zk::pages
