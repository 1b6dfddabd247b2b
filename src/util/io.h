#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace zk::io {

enum class Error { unknown = 0, eof = 1 };

// The byte stream behind a buffer. Source texts are small enough to hold in
// memory whole, which makes a byte read an index increment.
struct MemoryStream {
    std::string data;
    size_t pos = 0;
    bool failed = false;
};

// One source text, read one byte at a time by the lexer.
class Buffer {
public:
    // Throws std::runtime_error "unable to open file '{path}'" when the file
    // cannot be opened or read.
    static Buffer from_file(const std::string& path);
    static Buffer from_string(std::string text);

    Buffer(Buffer&&) noexcept = default;
    Buffer& operator=(Buffer&&) noexcept = default;

    // Reads the next byte into `out`; empty on success, `eof` at the end.
    std::optional<Error> read(char* out) {
        MemoryStream& s = *m_stream;
        if (s.failed) return Error::unknown;
        if (s.pos >= s.data.size()) return Error::eof;
        *out = s.data[s.pos++];
        return std::nullopt;
    }

    // Clears the error state; the read position stays.
    void reset() { m_stream->failed = false; }

    const std::string& text() const { return m_stream->data; }

    // Bulk access for scanners that consume runs of bytes at once; equivalent
    // to reading the same bytes one by one.
    const char* cursor() const { return m_stream->data.data() + m_stream->pos; }
    // A failed stream has nothing left to scan in bulk.
    const char* end() const {
        return m_stream->failed ? cursor() : m_stream->data.data() + m_stream->data.size();
    }
    void advance(size_t n) { m_stream->pos += n; }

private:
    explicit Buffer(std::unique_ptr<MemoryStream> stream) : m_stream(std::move(stream)) {}

    std::unique_ptr<MemoryStream> m_stream;
};

}  // namespace zk::io
