#include "util/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include "errors/messages.h"

#include <cerrno>
#include <stdexcept>

namespace zk::io {

namespace {

// Closes the descriptor however reading ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

ReadStatus failed(int* error_number) {
    if (error_number) *error_number = errno;
    return ReadStatus::cannot_open;
}

}  // namespace

ReadStatus read_regular_file(const std::string& path, std::string& out, int* error_number) {
    out.clear();
    // Asked before opening, so that no device is ever opened (opening some
    // has effects of its own); asked again of the open descriptor, since the
    // entry may have been replaced in between.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return failed(error_number);
    if (!S_ISREG(info.st_mode)) return ReadStatus::not_regular;
    if (static_cast<unsigned long long>(info.st_size) > kMaxFileSize) return ReadStatus::too_large;

    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return failed(error_number);
    Descriptor file(fd);
    if (::fstat(fd, &info) != 0) return failed(error_number);
    if (!S_ISREG(info.st_mode)) return ReadStatus::not_regular;
    if (static_cast<unsigned long long>(info.st_size) > kMaxFileSize) return ReadStatus::too_large;

    // The size is a hint: the file may change while it is read, so the bound
    // is kept on what is actually read.
    out.reserve(static_cast<size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(error_number);
        }
        if (n == 0) break;
        if (out.size() + static_cast<size_t>(n) > kMaxFileSize) return ReadStatus::too_large;
        out.append(chunk, static_cast<size_t>(n));
    }
    return ReadStatus::ok;
}

Buffer Buffer::from_file(const std::string& path) {
    auto stream = std::make_unique<MemoryStream>();
    switch (read_regular_file(path, stream->data)) {
        case ReadStatus::ok:
            return Buffer(std::move(stream));
        case ReadStatus::not_regular:
            throw std::runtime_error(fmt::format(errors::FILE_NOT_REGULAR, path));
        case ReadStatus::too_large:
            throw std::runtime_error(fmt::format(errors::FILE_TOO_LARGE, path));
        case ReadStatus::cannot_open:
            break;
    }
    throw std::runtime_error(fmt::format(errors::FILE_CANNOT_OPEN, path));
}

Buffer Buffer::from_string(std::string text) {
    auto stream = std::make_unique<MemoryStream>();
    stream->data = std::move(text);
    return Buffer(std::move(stream));
}

}  // namespace zk::io
