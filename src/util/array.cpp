#include "util/array.h"

#include "util/pages.h"

#include <cstdint>
#include <new>

namespace zk::small_lists {

namespace {

constexpr size_t kSlabBytes = 64 * 1024;
constexpr size_t kClasses = kMaxBytes / kAlign;

struct State;

struct FreeChunk {
    FreeChunk* next;
};

// A slab serves one size class. Its chunks are carved in address order; a
// chunk given back goes on the slab's own free list and is taken again
// first, while it is still in the caches. When the last chunk in use comes
// back, the slab starts over from its first chunk: the next request (the
// next keystroke, after the teardown gave everything back) carves memory in
// address order again instead of following a free list threaded through the
// whole heap in teardown order, which costs a cache miss per list once the
// heap outgrows the caches.
struct alignas(64) Slab {
    State* owner;          // the thread that carves it; null once that thread ended
    FreeChunk* free;       // chunks given back
    std::byte* cursor;     // the first chunk never handed out since the slab started over
    std::byte* end;
    Slab* next_listed;     // the owner's slabs of this class with room
    Slab* next_slab;       // all the owner's slabs
    uint32_t live;         // chunks handed out and not given back
    uint16_t size;         // of a chunk
    uint8_t size_class;
    bool listed;           // the class's current slab, or on its list of slabs with room

    std::byte* first_chunk() { return reinterpret_cast<std::byte*>(this + 1); }
    bool has_room() const { return free || static_cast<size_t>(end - cursor) >= size; }
};
static_assert(sizeof(Slab) == 64 && sizeof(Slab) % kAlign == 0);

// Where a slab's head lies inside it. Slabs are aligned to their size, so
// heads at their start would all fall into the same few cache sets and
// evict each other (every allocation and every release touches one); the
// offset spreads them over 64 lines.
size_t head_offset(uintptr_t base) { return ((base / kSlabBytes) % 64) * 64; }

Slab* slab_of(void* chunk) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(chunk) & ~(uintptr_t{kSlabBytes} - 1);
    return reinterpret_cast<Slab*>(base + head_offset(base));
}

// Plain data, so that it stays readable through the thread's exit (lists
// owned by thread-local and static objects are given back after `Reaper`
// ran).
struct State {
    Slab* current[kClasses] = {};  // where each class carves
    Slab* listed[kClasses] = {};   // each class's other slabs with room
    Slab* slabs = nullptr;
    bool reaper_armed = false;
    bool ended = false;
};

thread_local State state;

size_t class_of(size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kAlign; }

// Frees the slabs with no chunk in use and lists the others that have room
// again; the classes pick their current slab from those lists.
bool drop_unused(State& st) {
    for (size_t c = 0; c < kClasses; ++c) st.current[c] = st.listed[c] = nullptr;
    bool any = false;
    pages::Batch freed;
    Slab** link = &st.slabs;
    while (Slab* slab = *link) {
        if (slab->live == 0) {
            *link = slab->next_slab;
            const uintptr_t base = reinterpret_cast<uintptr_t>(slab) & ~(uintptr_t{kSlabBytes} - 1);
            freed.add(pages::Span{reinterpret_cast<void*>(base), kSlabBytes, kSlabBytes});
            any = true;
            continue;
        }
        link = &slab->next_slab;
        slab->listed = slab->has_room();
        if (slab->listed) {
            slab->next_listed = st.listed[slab->size_class];
            st.listed[slab->size_class] = slab;
        }
    }
    return any;
}

// At the thread's end: slabs without a chunk in use are freed, the others
// stay (their chunks may have moved to another thread) and are never reused.
struct Reaper {
    ~Reaper() {
        State& st = state;
        drop_unused(st);
        for (Slab* slab = st.slabs; slab; slab = slab->next_slab) slab->owner = nullptr;
        st = State{};
        st.ended = true;
    }
};

Slab* new_slab(State& st, size_t c) {
    void* memory = pages::take(kSlabBytes, kSlabBytes);
    const uintptr_t base = reinterpret_cast<uintptr_t>(memory);
    Slab* slab = new (reinterpret_cast<void*>(base + head_offset(base))) Slab{};
    slab->owner = st.ended ? nullptr : &st;
    slab->cursor = slab->first_chunk();
    slab->end = static_cast<std::byte*>(memory) + kSlabBytes;
    slab->size = static_cast<uint16_t>((c + 1) * kAlign);
    slab->size_class = static_cast<uint8_t>(c);
    slab->listed = true;
    if (!st.ended) {
        slab->next_slab = st.slabs;
        st.slabs = slab;
        if (!st.reaper_armed) {
            st.reaper_armed = true;
            thread_local Reaper reaper;
            (void)reaper;
        }
    }
    return slab;
}

void* take(Slab* slab) {
    ++slab->live;
    if (FreeChunk* chunk = slab->free) {
        slab->free = chunk->next;
        return chunk;
    }
    void* chunk = slab->cursor;
    slab->cursor += slab->size;
    return chunk;
}

// The class's current slab is full (or there is none yet): the next one is
// a listed slab of the class, else a new one.
void* take_slow(State& st, size_t c) {
    if (Slab* full = st.current[c]) full->listed = false;
    Slab* slab = st.listed[c];
    if (slab) {
        st.listed[c] = slab->next_listed;
    } else {
        slab = new_slab(st, c);
    }
    st.current[c] = slab;
    return take(slab);
}

}  // namespace

void* allocate(size_t bytes) {
    State& st = state;
    const size_t c = class_of(bytes);
    if (Slab* slab = st.current[c]) {
        if (FreeChunk* chunk = slab->free) {
            ++slab->live;
            slab->free = chunk->next;
            return chunk;
        }
        if (static_cast<size_t>(slab->end - slab->cursor) >= slab->size) {
            ++slab->live;
            void* chunk = slab->cursor;
            slab->cursor += slab->size;
            return chunk;
        }
    }
    return take_slow(st, c);
}

void deallocate(void* chunk, size_t) noexcept {
    if (!chunk) return;
    State& st = state;
    Slab* slab = slab_of(chunk);
    // Another thread's chunk (or one of a thread that ended) is left alone:
    // its slab is that thread's to hand out, without locks.
    if (slab->owner != &st) return;
    if (--slab->live == 0) {
        slab->free = nullptr;
        slab->cursor = slab->first_chunk();
    } else {
        FreeChunk* node = static_cast<FreeChunk*>(chunk);
        node->next = slab->free;
        slab->free = node;
    }
    if (!slab->listed) {
        slab->listed = true;
        slab->next_listed = st.listed[slab->size_class];
        st.listed[slab->size_class] = slab;
    }
}

bool trim() noexcept { return drop_unused(state); }

}  // namespace zk::small_lists
