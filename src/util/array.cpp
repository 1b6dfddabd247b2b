#include "util/array.h"

#include <cstdint>
#include <new>

namespace zk::small_lists {

namespace {

constexpr size_t kSlabBytes = 64 * 1024;
constexpr size_t kClasses = kMaxBytes / kAlign;

struct State;

// The head of every slab; chunks are carved after it. A slab is aligned to
// its size, so a chunk finds its slab by masking its address. Taking and
// giving back a chunk never reads the head: the heads of all slabs share
// the same cache sets, and touching one per chunk would evict each other.
struct Slab {
    State* owner;         // the thread that carves it; null once that thread ended
    size_t carved;        // bytes carved, once the slab is no longer carved from
    size_t free;          // while trimming: bytes on the owner's free lists
    Slab* next;           // the owner's slabs
    bool dropping;
};
constexpr size_t kHeaderBytes = (sizeof(Slab) + kAlign - 1) & ~(kAlign - 1);

struct FreeChunk {
    FreeChunk* next;
};

// Plain data, so that it stays readable through the thread's exit (lists
// owned by thread-local and static objects are given back after `Reaper`
// ran).
struct State {
    FreeChunk* free[kClasses] = {};
    std::byte* cursor = nullptr;
    std::byte* end = nullptr;
    Slab* current = nullptr;  // the slab `cursor` carves
    Slab* slabs = nullptr;
    bool reaper_armed = false;
    bool ended = false;
};

thread_local State state;

size_t class_of(size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kAlign; }

Slab* slab_of(void* chunk) {
    return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(chunk) & ~(uintptr_t{kSlabBytes} - 1));
}

void free_slab(Slab* slab) { ::operator delete(slab, std::align_val_t(kSlabBytes)); }

// Marks the slabs of this thread whose carved chunks are all on its free
// lists. A chunk given back on another thread is on that thread's lists, so
// its slab is never marked; a chunk of another thread's slab given back here
// is counted for no slab.
bool mark_empty(State& st) {
    for (Slab* slab = st.slabs; slab; slab = slab->next) slab->free = 0;
    for (size_t c = 0; c < kClasses; ++c) {
        for (FreeChunk* chunk = st.free[c]; chunk; chunk = chunk->next) {
            Slab* slab = slab_of(chunk);
            if (slab->owner == &st) slab->free += (c + 1) * kAlign;
        }
    }
    if (st.current) {
        st.current->carved = static_cast<size_t>(st.cursor - reinterpret_cast<std::byte*>(st.current)) - kHeaderBytes;
    }
    bool any = false;
    for (Slab* slab = st.slabs; slab; slab = slab->next) {
        slab->dropping = slab->free == slab->carved;
        any = any || slab->dropping;
    }
    return any;
}

// Drops from the free lists every chunk of a slab marked `dropping`, then
// frees those slabs.
void drop_marked(State& st) {
    for (FreeChunk*& head : st.free) {
        FreeChunk** link = &head;
        while (*link) {
            Slab* slab = slab_of(*link);
            if (slab->owner == &st && slab->dropping) {
                *link = (*link)->next;
            } else {
                link = &(*link)->next;
            }
        }
    }
    if (st.current && st.current->dropping) {
        st.current = nullptr;
        st.cursor = st.end = nullptr;
    }
    Slab** link = &st.slabs;
    while (*link) {
        Slab* slab = *link;
        if (slab->dropping) {
            *link = slab->next;
            free_slab(slab);
        } else {
            link = &slab->next;
        }
    }
}

// At the thread's end: slabs without a chunk in use are freed, the others
// stay (their chunks may have moved to another thread) and are never reused.
struct Reaper {
    ~Reaper() {
        State& st = state;
        if (mark_empty(st)) drop_marked(st);
        for (Slab* slab = st.slabs; slab; slab = slab->next) slab->owner = nullptr;
        st = State{};
        st.ended = true;
    }
};

void* carve_slow(State& st, size_t size) {
    void* memory = ::operator new(kSlabBytes, std::align_val_t(kSlabBytes));
    if (st.current) {
        st.current->carved = static_cast<size_t>(st.cursor - reinterpret_cast<std::byte*>(st.current)) - kHeaderBytes;
    }
    Slab* slab = new (memory) Slab{st.ended ? nullptr : &st, 0, 0, st.slabs, false};
    if (!st.ended) {
        st.slabs = slab;
        if (!st.reaper_armed) {
            st.reaper_armed = true;
            thread_local Reaper reaper;
            (void)reaper;
        }
    }
    st.current = slab;
    st.cursor = reinterpret_cast<std::byte*>(memory) + kHeaderBytes;
    st.end = reinterpret_cast<std::byte*>(memory) + kSlabBytes;
    void* chunk = st.cursor;
    st.cursor += size;
    return chunk;
}

}  // namespace

void* allocate(size_t bytes) {
    State& st = state;
    const size_t c = class_of(bytes);
    if (FreeChunk* chunk = st.free[c]) {
        st.free[c] = chunk->next;
        return chunk;
    }
    const size_t size = (c + 1) * kAlign;
    if (static_cast<size_t>(st.end - st.cursor) >= size) {
        void* chunk = st.cursor;
        st.cursor += size;
        return chunk;
    }
    return carve_slow(st, size);
}

void deallocate(void* chunk, size_t bytes) noexcept {
    if (!chunk) return;
    State& st = state;
    FreeChunk* node = static_cast<FreeChunk*>(chunk);
    const size_t c = class_of(bytes);
    node->next = st.free[c];
    st.free[c] = node;
}

bool trim() noexcept {
    State& st = state;
    const bool any = mark_empty(st);
    if (any) drop_marked(st);
    return any;
}

}  // namespace zk::small_lists
