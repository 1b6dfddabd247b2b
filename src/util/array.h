#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "util/sanitizers.h"

namespace zk {

// Storage for the engine's small lists. A request builds and drops hundreds
// of thousands of lists of a few elements (arguments, statements, type
// lists, the lists of every node record); the general allocator spends more
// on each of those than the list does on its work. Lists up to
// `kMaxBytes` take their storage from per-thread slabs of one size class
// each instead: taking and giving back a chunk is a few instructions, the
// chunks of one request lie together, and a slab whose chunks all came back
// (after a request's teardown) is carved again from its start, so the next
// request walks memory in address order.
//
// A chunk given back on another thread than the one that carved it is not
// reused (its slab simply stays), so the slabs need no locking. Slabs are
// pages mapped apart from the C heap (util/pages.h); those whose chunks are
// all free go back to the system in `trim`, which the block cache calls
// where it hands memory back.
namespace small_lists {

constexpr size_t kMaxBytes = 256;
constexpr size_t kAlign = 16;

void* allocate(size_t bytes);
void deallocate(void* chunk, size_t bytes) noexcept;
// Frees the slabs of this thread none of whose chunks is in use; whether
// there was one.
bool trim() noexcept;

// Whether lists take their storage from here: not under AddressSanitizer,
// which must see every list's storage as a block of its own.
constexpr bool kEnabled = !kAddressSanitizer;

}  // namespace small_lists

template <typename T>
struct array_allocator {
    using value_type = T;

    array_allocator() noexcept = default;
    template <typename U>
    array_allocator(const array_allocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if constexpr (small_lists::kEnabled && alignof(T) <= small_lists::kAlign) {
            if (bytes <= small_lists::kMaxBytes) return static_cast<T*>(small_lists::allocate(bytes));
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept {
        if constexpr (small_lists::kEnabled && alignof(T) <= small_lists::kAlign) {
            if (n * sizeof(T) <= small_lists::kMaxBytes) return small_lists::deallocate(p, n * sizeof(T));
        }
        std::allocator<T>().deallocate(p, n);
    }

    friend bool operator==(const array_allocator&, const array_allocator&) { return true; }
};

// The growable array every list in the engine uses. A thin layer over
// std::vector so that records keep plain value semantics.
template <typename T>
struct array : std::vector<T, array_allocator<T>> {
    using base = std::vector<T, array_allocator<T>>;
    using base::base;

    void add(const T& value) {
        reserve_first();
        this->push_back(value);
    }
    void add(T&& value) {
        reserve_first();
        this->push_back(std::move(value));
    }

    T& last() { return this->back(); }
    const T& last() const { return this->back(); }

    T pop() {
        T value = std::move(this->back());
        this->pop_back();
        return value;
    }

    // Elements [start, end) as a new array; `end` is clamped to the size.
    array slice(size_t start, size_t end) const {
        if (end > this->size()) end = this->size();
        if (start >= end) return {};
        return array(this->begin() + static_cast<std::ptrdiff_t>(start),
                     this->begin() + static_cast<std::ptrdiff_t>(end));
    }
    array slice(size_t start) const { return slice(start, this->size()); }

private:
    // A list of small elements that gets one usually gets a few (arguments,
    // fields, statements): room for four at once instead of growing through
    // one, two and four, which costs three allocations. The allocator rounds
    // a one-pointer request up to about that size anyway.
    void reserve_first() {
        if constexpr (sizeof(T) <= sizeof(void*) * 2) {
            if (this->capacity() == 0) this->reserve(4);
        }
    }
};

}  // namespace zk
