#include "util/io.h"

#include <fmt/core.h>

#include <cstdio>
#include <stdexcept>

namespace zk::io {

Buffer Buffer::from_file(const std::string& path) {
    auto stream = std::make_unique<MemoryStream>();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error(fmt::format("unable to open file '{}'", path));
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) stream->data.append(chunk, n);
    // A directory opens on some systems but fails on the first read.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw std::runtime_error(fmt::format("unable to open file '{}'", path));
    return Buffer(std::move(stream));
}

Buffer Buffer::from_string(std::string text) {
    auto stream = std::make_unique<MemoryStream>();
    stream->data = std::move(text);
    return Buffer(std::move(stream));
}

}  // namespace zk::io
