#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zk {

// A growable text whose memory comes from the thread's block cache. A large
// answer (the colouring of a long document) is written once per keystroke;
// in memory of its own it would fault fresh pages in on every request, which
// costs more than writing it. Its blocks have power-of-two sizes, so the
// next request of a similar size gets the same pages back.
class CachedText {
public:
    CachedText() = default;
    CachedText(CachedText&& other) noexcept;
    CachedText& operator=(CachedText&& other) noexcept;
    CachedText(const CachedText&) = delete;
    CachedText& operator=(const CachedText&) = delete;
    ~CachedText();

    // Makes room for `bytes` more without growing again; throws
    // std::bad_alloc when no memory is left.
    void reserve_more(size_t bytes);
    // Appends without checking for room: call `reserve_more` first.
    void append_unchecked(char c) { m_data[m_size++] = c; }
    void append_unchecked(std::string_view text);
    // Appends the decimal text of `value`.
    void append_unchecked(int64_t value);

    std::string_view view() const { return {m_data, m_size}; }

    // The decimal text of any int64_t fits in this many bytes.
    static constexpr size_t MAX_INT64_DIGITS = 20;

private:
    void release();

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

}  // namespace zk
