#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace zk::io {

enum class Error { unknown = 0, eof = 1 };

// The largest file read as a source text or a configuration. Larger files are
// refused before a byte is read: a request must neither fill the memory nor
// spend seconds on one file.
inline constexpr size_t kMaxFileSize = size_t{64} * 1024 * 1024;

// How reading a whole file ended.
enum class ReadStatus {
    ok,
    cannot_open,  // opening or reading failed; the system's error number says why
    not_regular,  // a directory, a pipe, a socket or a device
    too_large,    // more than kMaxFileSize bytes
};

// Reads the regular file at `path` (symbolic links followed) whole into
// `out`. Only a regular file is read: a pipe or a device could block the
// request or never end. The file is opened without blocking, so a pipe that
// appears in its place between the checks cannot block either. On
// `cannot_open`, `*error_number` (when given) is the system's error number;
// `out` is unspecified unless the answer is `ok`.
ReadStatus read_regular_file(const std::string& path, std::string& out, int* error_number = nullptr);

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
    // Reads the file with read_regular_file. Throws std::runtime_error
    // "unable to open file '{path}'" when it cannot be opened or read,
    // "file '{path}' is not a regular file" and "file '{path}' is larger
    // than 64 MB" for the other refusals.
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
