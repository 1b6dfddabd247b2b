#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "util/block_cache.h"

namespace zk {

// Owning storage for records that live as long as their compilation context.
// Records are constructed in place inside fixed-size blocks, so creating one
// costs no allocation of its own and a record never moves: callers keep plain
// pointers to it. Records are destroyed together, in creation order, when the
// pool is destroyed; there is no way to free one record.
template <typename T>
class Pool {
public:
    // About 16 KiB per block, and never fewer than 8 records.
    static constexpr size_t kPerBlock = sizeof(T) * 8 >= 16384 ? 8 : 16384 / sizeof(T);

    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() { release(); }

    template <typename... Args>
    T* create(Args&&... args) {
        if (m_blocks.empty() || m_used == kPerBlock) {
            m_blocks.push_back(allocate_block());
            m_used = 0;
        }
        T* record = new (m_blocks.back() + m_used) T(std::forward<Args>(args)...);
        ++m_used;
        ++m_size;
        return record;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // The record created `index`-th (from 0).
    T& operator[](size_t index) { return m_blocks[index / kPerBlock][index % kPerBlock]; }
    const T& operator[](size_t index) const { return m_blocks[index / kPerBlock][index % kPerBlock]; }

    // Calls `fn(T&)` on every record in creation order.
    template <typename Fn>
    void for_each(Fn&& fn) {
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            size_t count = b + 1 == m_blocks.size() ? m_used : kPerBlock;
            for (size_t i = 0; i < count; ++i) fn(m_blocks[b][i]);
        }
    }

private:
    static T* allocate_block() {
        static_assert(alignof(T) <= block_cache::BLOCK_ALIGN);
        return static_cast<T*>(block_cache::acquire(kPerBlock * sizeof(T)));
    }

    void release() {
        for_each([](T& record) { record.~T(); });
        for (T* block : m_blocks) block_cache::release(block, kPerBlock * sizeof(T));
        m_blocks.clear();
        m_used = 0;
        m_size = 0;
    }

    std::vector<T*> m_blocks;
    size_t m_used = 0;  // records in the last block
    size_t m_size = 0;
};

}  // namespace zk
