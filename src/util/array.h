#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace zk {

// The growable array every list in the engine uses. A thin layer over
// std::vector so that records keep plain value semantics.
template <typename T>
struct array : std::vector<T> {
    using std::vector<T>::vector;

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
