/*
 * Stores elements in equal chunks taken from the thread's block cache and finds each one by
 * dividing its index by the chunk size. Appending constructs in place at the end and takes a new
 * chunk only when the last is full. The element count alone decides which slots hold live objects;
 * indexing, iteration and clearing all rely on it. Indexing does no bounds check.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "util/block_cache.h"

namespace zk {

// An append-only sequence stored in fixed-size chunks: elements never move,
// so pointers to them stay valid, and each chunk is small enough for the
// allocator to recycle instead of mapping fresh pages for one huge block.
template <typename T, size_t ChunkSize = 512>
class chunked_array {
public:
    chunked_array() = default;
    chunked_array(const chunked_array&) = delete;
    chunked_array& operator=(const chunked_array&) = delete;
    // Only the chunk pointers change hands, so elements keep their addresses; the source's count
    // must drop to zero with them.
    chunked_array(chunked_array&& other) noexcept
        : m_chunks(std::move(other.m_chunks)), m_size(std::exchange(other.m_size, 0)) {}
    chunked_array& operator=(chunked_array&& other) noexcept {
        if (this != &other) {
            // The vector holds raw pointers, so its own assignment would neither destroy the old
            // elements nor release their chunks.
            clear();
            m_chunks = std::move(other.m_chunks);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ~chunked_array() { clear(); }

    template <typename... Args>
    T& emplace_back(Args&&... args) {
        // With 512 slots per chunk, this holds at sizes 0, 512 and 1,024.
        if (m_size == m_chunks.size() * ChunkSize) {
            m_chunks.push_back(static_cast<Storage*>(block_cache::acquire(CHUNK_BYTES)));
        }
        T* slot = slot_at(m_size);
        // The count goes up only after construction succeeds. If the constructor throws, `clear`
        // skips the slot and the next append uses it again. Arguments may refer to elements of
        // this same array, since growing moves none.
        new (slot) T(std::forward<Args>(args)...);
        ++m_size;
        return *slot;
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    void add(T value) { emplace_back(std::move(value)); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t i) { return *slot_at(i); }
    const T& operator[](size_t i) const { return *slot_at(i); }
    // Needs at least one element: on an empty array the index would wrap around.
    T& back() { return *slot_at(m_size - 1); }
    const T& back() const { return *slot_at(m_size - 1); }
    T& last() { return back(); }
    const T& last() const { return back(); }

    void clear() {
        // Destroys from last to first; testing `i` before subtracting keeps the unsigned index
        // from wrapping at zero.
        for (size_t i = m_size; i > 0; --i) slot_at(i - 1)->~T();
        m_size = 0;
        for (Storage* chunk : m_chunks) block_cache::release(chunk, CHUNK_BYTES);
        m_chunks.clear();
    }

    // Holds an index rather than an address, so appending does not invalidate it. An `end()` taken
    // earlier, however, keeps the old size. Comparisons look at the index alone, so both sides
    // must come from the same array.
    template <typename Owner, typename Ref>
    class basic_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::remove_reference_t<Ref>*;
        using reference = Ref;

        basic_iterator() = default;
        basic_iterator(Owner* owner, size_t index) : m_owner(owner), m_index(index) {}
        reference operator*() const { return (*m_owner)[m_index]; }
        pointer operator->() const { return &(*m_owner)[m_index]; }
        reference operator[](difference_type n) const { return (*m_owner)[m_index + n]; }
        basic_iterator& operator++() { ++m_index; return *this; }
        basic_iterator operator++(int) { auto copy = *this; ++m_index; return copy; }
        basic_iterator& operator--() { --m_index; return *this; }
        basic_iterator operator--(int) { auto copy = *this; --m_index; return copy; }
        // A negative `n` works through unsigned wraparound: index 5 plus -2 gives 3.
        basic_iterator& operator+=(difference_type n) { m_index += n; return *this; }
        basic_iterator& operator-=(difference_type n) { m_index -= n; return *this; }
        friend basic_iterator operator+(basic_iterator it, difference_type n) { return it += n; }
        friend basic_iterator operator+(difference_type n, basic_iterator it) { return it += n; }
        friend basic_iterator operator-(basic_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const basic_iterator& a, const basic_iterator& b) {
            return static_cast<difference_type>(a.m_index) - static_cast<difference_type>(b.m_index);
        }
        friend bool operator==(const basic_iterator& a, const basic_iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const basic_iterator& a, const basic_iterator& b) { return a.m_index <=> b.m_index; }

    private:
        Owner* m_owner = nullptr;
        size_t m_index = 0;
    };
    using iterator = basic_iterator<chunked_array, T&>;
    using const_iterator = basic_iterator<const chunked_array, const T&>;

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    // Raw, suitably aligned bytes, so a chunk can exist before its elements do and `T` needs no
    // default constructor.
    struct alignas(T) Storage {
        std::byte bytes[sizeof(T)];
    };
    static constexpr size_t CHUNK_BYTES = sizeof(Storage) * ChunkSize;
    static_assert(alignof(T) <= block_cache::BLOCK_ALIGN);
    // For index 1,000 with 512 slots per chunk, this is chunk 1, slot 488.
    T* slot_at(size_t i) const {
        return std::launder(reinterpret_cast<T*>(m_chunks[i / ChunkSize][i % ChunkSize].bytes));
    }

    std::vector<Storage*> m_chunks;
    size_t m_size = 0;
};

}  // namespace zk
