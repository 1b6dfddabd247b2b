/*
 * Keeps one contiguous block, borrowed from the thread's block cache, and fills it from the front.
 * Callers reserve room first and then append. A reservation that has to grow swaps the block, so
 * views taken before it no longer hold. Moving hands the block over and leaves the source empty.
 */
#include "util/cached_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "util/block_cache.h"

namespace zk {

namespace {

// The smallest block worth caching; below it the pages are few anyway.
constexpr size_t MIN_BLOCK = size_t{64} << 10;

}  // namespace

CachedText::CachedText(CachedText&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

CachedText& CachedText::operator=(CachedText&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

CachedText::~CachedText() { release(); }

void CachedText::release() {
    // The cache files blocks by exact size, so the full capacity goes back, not the text's length.
    block_cache::release(m_data, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

void CachedText::reserve_more(size_t bytes) {
    if (m_capacity - m_size >= bytes) return;
    size_t capacity = m_capacity ? m_capacity : MIN_BLOCK;
    // With 60,000 bytes in a 65,536-byte block, 10,000 more do not fit in the 5,536 left, so the
    // capacity doubles to 131,072.
    while (capacity - m_size < bytes) {
        if (capacity > SIZE_MAX / 2) throw std::bad_alloc();
        capacity *= 2;
    }
    // Acquired while the old block is still held: if this throws, the text is unchanged.
    auto* data = static_cast<char*>(block_cache::acquire(capacity));
    if (m_size) std::memcpy(data, m_data, m_size);
    const size_t size = m_size;
    release();
    m_data = data;
    m_size = size;
    m_capacity = capacity;
}

void CachedText::append_unchecked(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(m_data + m_size, text.data(), text.size());
    m_size += text.size();
}

void CachedText::append_unchecked(int64_t value) {
    m_size = static_cast<size_t>(std::to_chars(m_data + m_size, m_data + m_capacity, value).ptr - m_data);
}

}  // namespace zk
