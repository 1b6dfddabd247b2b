#pragma once

#include <filesystem>

namespace zk {

// The status of the entry at `path`, following symbolic links. A missing entry
// (or a path through something that is not a directory) is an answer, type
// `not_found`; any other failure to learn the status (permission, name too
// long, link loop) throws std::filesystem::filesystem_error, which is a
// std::runtime_error.
std::filesystem::file_status query_status(const std::filesystem::path& path);

// Whether an entry of any type exists at `path` (failures as for query_status).
inline bool path_exists(const std::filesystem::path& path) { return std::filesystem::exists(query_status(path)); }

}  // namespace zk
