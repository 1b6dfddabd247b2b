#pragma once

#include <filesystem>
#include <string>

#include "util/map.h"

namespace zk {

// The status of the entry at `path`, following symbolic links. A missing entry
// (or a path through something that is not a directory) has type `not_found`;
// a status that cannot be learned (permission, name too long, link loop) has
// type `none`. Never throws: one odd entry on disk must not end a request.
std::filesystem::file_status query_status(const std::filesystem::path& path) noexcept;

// Whether an entry of any type is known to exist at `path`.
inline bool path_exists(const std::filesystem::path& path) { return std::filesystem::exists(query_status(path)); }

// Whether something may be at `path`: an entry exists, or its status cannot
// be learned. A module lookup takes such a candidate, and reading it then
// tells why it cannot be used, rather than passing over it in silence.
inline bool maybe_present(std::filesystem::file_status status) {
    return status.type() != std::filesystem::file_type::not_found;
}

// The file-system answers of one request, each asked of the system once. The
// same directories come up for every module (the standard library's, the
// document's) and the same import is looked up from several modules, so
// remembering them spares most system calls of a request. A request takes the
// disk to stay as it is while it runs; the next request asks afresh.
class PathCache {
public:
    // As query_status.
    std::filesystem::file_status status(const std::string& path);
    bool exists(const std::string& path) { return std::filesystem::exists(status(path)); }
    bool maybe_present(const std::string& path) { return zk::maybe_present(status(path)); }

    // The same text as std::filesystem::weakly_canonical(path).string(), with
    // the same failures, found one path component at a time: a component that
    // is no symbolic link costs one lstat, and a directory resolved once is
    // not resolved again.
    const std::string& weakly_canonical(const std::string& path);

private:
    // The form of `path` from the form of its parent, `parent` (already known).
    std::string canonical_step(const std::filesystem::path& path, const std::string& parent);

    map<std::string, std::filesystem::file_status> m_status;
    map<std::string, std::string> m_canonical;
};

}  // namespace zk
