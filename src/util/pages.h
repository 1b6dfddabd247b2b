#pragma once

#include <cstddef>
#include <span>

namespace zk {

// Whole pages for the engine's pools (the block cache's larger blocks, the
// slabs of small lists), mapped apart from the C heap.
//
// Taken from the C heap, those blocks lie between the many small tables a
// request also allocates there, and the aligned allocations leave a small
// free fragment before each block: once a large document has been analysed,
// the heap is a long stretch of such fragments and blocks, and every small
// allocation of the next requests (a keystroke in a small file) searches and
// splits fragments scattered over it, twice as slow as in a fresh process.
// Pages keep the pools out of the heap: the heap stays small and dense, and
// the pools' memory is carved in address order from large mappings.
//
// Spans given back return their memory to the system at once and keep their
// addresses for the next span of the same size and alignment, so the address
// space in use is bounded by the largest request's need of each size.
// Mappings are never unmapped. Safe to use from any thread.
namespace pages {

constexpr size_t kPageBytes = 4096;

// A span of `bytes` (a multiple of kPageBytes) aligned to `align` (a power of
// two, at least kPageBytes); reads as zeros the first time. Throws
// std::bad_alloc when no memory can be mapped.
void* take(size_t bytes, size_t align = kPageBytes);

struct Span {
    void* data;
    size_t bytes;
    size_t align;
};

// Gives spans taken above back (sorted here by address, so that neighbours
// go back to the system in one call).
void give_back(std::span<Span> spans) noexcept;

// Spans queued and given back a batch at a time, neighbours in a batch in
// one call; allocates nothing, so a teardown can use it.
class Batch {
public:
    Batch() = default;
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() { flush(); }

    void add(const Span& span) noexcept {
        if (m_count == kSpans) flush();
        m_spans[m_count++] = span;
    }
    void flush() noexcept {
        give_back(std::span<Span>(m_spans, m_count));
        m_count = 0;
    }

private:
    static constexpr size_t kSpans = 64;
    Span m_spans[kSpans];
    size_t m_count = 0;
};

// `bytes` rounded up to whole pages.
constexpr size_t round_up(size_t bytes) { return (bytes + kPageBytes - 1) & ~(kPageBytes - 1); }

}  // namespace pages
}  // namespace zk
