#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "c_importer/c_import_cache.h"
#include "c_importer/c_records.h"
#include "util/array.h"

namespace zk {

// The largest header handed to libclang. Real headers are far smaller; the
// bound keeps a device or a huge file from filling the memory.
inline constexpr size_t kMaxCHeaderSize = size_t{8} * 1024 * 1024;

// Everything libclang is given for one header: an in-memory wrapper that
// includes it, the command-line arguments and, when the header was found in
// a directory of ours, its text read ahead (libclang then never opens that
// file itself, so it cannot turn into a pipe between our check and its read).
struct CHeaderInput {
    std::string wrapper_name;
    std::string wrapper_text;
    array<std::string> arguments;
    std::string header_path;  // empty when libclang's own system search finds the header
    std::string header_text;
    // What the header path named just before it was read.
    std::optional<CFileIdentity> header_identity;
};

// Whether a header name can be pasted into an #include line: quotes, angle
// brackets, line breaks and NUL could end the line early or add lines of
// their own.
bool is_acceptable_header_name(std::string_view header);

// The header name as it is quoted in a message: control characters written
// as escapes, so that a name with a line break stays one line.
std::string printable_header_name(std::string_view header);

// The one-line wrapper text: `#include "name"` for a name with a directory
// part, `#include <name>` for a bare one.
std::string c_wrapper_text(std::string_view header);

// The include directories with relative ones taken from `base_directory`
// (dropped when it is empty); the order is kept.
array<std::string> resolve_include_dirs(const array<std::string>& include_paths, const std::string& base_directory);

// The arguments for the given directories: "-I" and the directory as two
// arguments each, in order, then "-I/usr/include".
array<std::string> c_parse_arguments(const array<std::string>& include_dirs);

// Prepares the input for `header`. The header is looked for the way the
// wrapper's #include would find it among the directories we name (for a
// name with a directory part, first below the base directory, where the
// wrapper lives), and the first entry found must be a regular file of at
// most kMaxCHeaderSize bytes; it is read without blocking. A header not
// found there is left to libclang's search of the system directories.
// Answers the diagnostic text when the header cannot be used.
std::optional<std::string> prepare_c_header(std::string_view header, const CImportConfig& config,
                                            CHeaderInput& out);

}  // namespace zk
