/*
 * Turns a header name and an import configuration into the input libclang is run on, or into a
 * diagnostic text. prepare_c_header drives the rest: it checks the name, settles the include
 * folders and arguments, then looks for the header itself. A header it finds is read into memory
 * and the wrapper names it by its full path; one it does not find keeps its given name and an
 * empty header_path. Problems travel back as returned text, and an empty optional means the input
 * can be used.
 */
#include "c_importer/header_source.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "context/file_status.h"
#include "errors/messages.h"
#include "util/io.h"

namespace zk {

namespace fs = std::filesystem;

namespace {

// The name of the in-memory wrapper. It is placed in the base directory, so
// that a quoted relative header name is looked for there and never in the
// host's working directory.
constexpr std::string_view kWrapperName = "virtual_wrapper.h";

// libclang looks in a directory's entry and passes over a directory of the
// header's name; the first entry of any other kind is the one it would read.
std::optional<fs::path> first_candidate(const array<std::string>& dirs, std::string_view header) {
    // Pipes, devices and entries whose status cannot be learned are returned too, not skipped:
    // read_header then refuses them or reports why they cannot be read, so a later folder's header
    // is not silently taken in place of the one libclang would meet first.
    for (const std::string& dir : dirs) {
        fs::path candidate = fs::path(dir) / fs::path(header);
        const fs::file_status status = query_status(candidate);
        if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::directory) continue;
        return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> read_header(const fs::path& path, std::string_view header, std::string& out) {
    const fs::file_status status = query_status(path);
    if (status.type() != fs::file_type::regular) {
        if (status.type() == fs::file_type::none) {
            // The status cannot be learned; reading tells why.
        } else {
            return fmt::format(fmt::runtime(errors::C_HEADER_NOT_REGULAR_FILE), printable_header_name(header));
        }
    }
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    // A failed size query is not an error here; the read that follows reports the real reason, and
    // the size is checked again on the text itself.
    if (!ec && size > kMaxCHeaderSize) {
        return fmt::format(fmt::runtime(errors::C_HEADER_TOO_LARGE), printable_header_name(header));
    }
    int error_number = 0;
    switch (io::read_regular_file(path.string(), out, &error_number)) {
        case io::ReadStatus::ok:
            break;
        case io::ReadStatus::not_regular:
            return fmt::format(fmt::runtime(errors::C_HEADER_NOT_REGULAR_FILE), printable_header_name(header));
        case io::ReadStatus::too_large:
            return fmt::format(fmt::runtime(errors::C_HEADER_TOO_LARGE), printable_header_name(header));
        case io::ReadStatus::cannot_open:
            return fmt::format(fmt::runtime(errors::C_HEADER_UNREADABLE), printable_header_name(header),
                               std::generic_category().message(error_number));
    }
    // The file may have grown since its size was asked.
    if (out.size() > kMaxCHeaderSize) {
        return fmt::format(fmt::runtime(errors::C_HEADER_TOO_LARGE), printable_header_name(header));
    }
    return std::nullopt;
}

}  // namespace

bool is_acceptable_header_name(std::string_view header) {
    for (char c : header) {
        if (c == '"' || c == '\'' || c == '<' || c == '>' || c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}

std::string printable_header_name(std::string_view header) {
    std::string text;
    text.reserve(header.size());
    for (char c : header) {
        // The unsigned copy matters where char is signed: a UTF-8 byte such as 0xc3 would be
        // negative and fall below 0x20. As it is, bytes from 0x80 up pass through unchanged, while
        // 0x1b becomes the four characters \x1b.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            case '\0': text += "\\0"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    text += fmt::format("\\x{:02x}", byte);
                } else {
                    text += c;
                }
        }
    }
    return text;
}

std::string c_wrapper_text(std::string_view header) {
    if (header.find('/') != std::string_view::npos) return fmt::format("#include \"{}\"\n", header);
    return fmt::format("#include <{}>\n", header);
}

array<std::string> resolve_include_dirs(const array<std::string>& include_paths, const std::string& base_directory) {
    array<std::string> dirs;
    for (const std::string& path : include_paths) {
        if (path.empty()) continue;
        const fs::path dir(path);
        if (dir.is_absolute()) {
            dirs.add(path);
        } else if (!base_directory.empty()) {
            // The path is tidied by its text alone, without asking the file system: "../inc" under
            // "/p/src" gives "/p/inc". Absolute entries are kept exactly as written.
            dirs.add((fs::path(base_directory) / dir).lexically_normal().string());
        }
    }
    return dirs;
}

array<std::string> c_parse_arguments(const array<std::string>& include_dirs) {
    array<std::string> arguments;
    for (const std::string& dir : include_dirs) {
        arguments.add("-I");
        arguments.add(dir);
    }
    // prepare_c_header searches the same folders in the same order, with /usr/include last; a
    // change to one must be made to the other, or the header read ahead may not be the one
    // libclang would choose.
    arguments.add("-I/usr/include");
    return arguments;
}

std::optional<std::string> prepare_c_header(std::string_view header, const CImportConfig& config,
                                            CHeaderInput& out) {
    if (!is_acceptable_header_name(header)) {
        return fmt::format(fmt::runtime(errors::C_HEADER_BAD_NAME), printable_header_name(header));
    }
    const array<std::string> include_dirs = resolve_include_dirs(config.include_paths, config.base_directory);
    out.arguments = c_parse_arguments(include_dirs);
    out.wrapper_name = config.base_directory.empty()
                           ? std::string(kWrapperName)
                           : (fs::path(config.base_directory) / kWrapperName).string();
    out.header_path.clear();
    out.header_text.clear();

    std::optional<fs::path> found;
    // Braces are needed: with parentheses this would declare a function instead of a path.
    const fs::path name{std::string(header)};
    if (name.is_absolute()) {
        const fs::file_status status = query_status(name);
        // An absolute name is not searched for. Whatever exists there counts as found, a directory
        // included, which read_header then refuses.
        if (status.type() != fs::file_type::not_found) found = name;
    } else {
        array<std::string> dirs;
        // Only a quoted #include looks beside the wrapper, and c_wrapper_text quotes only names
        // with a slash. With base "/p" and include path "inc", "sub/a.h" is tried as /p/sub/a.h,
        // /p/inc/sub/a.h, then /usr/include/sub/a.h; a bare "a.h" skips the base folder.
        if (header.find('/') != std::string_view::npos && !config.base_directory.empty()) {
            dirs.add(config.base_directory);
        }
        for (const std::string& dir : include_dirs) dirs.add(dir);
        dirs.add("/usr/include");
        found = first_candidate(dirs, header);
    }
    if (!found) {
        out.wrapper_text = c_wrapper_text(header);
        return std::nullopt;
    }
    out.header_identity = identify_file(found->string());
    if (std::optional<std::string> fault = read_header(*found, header, out.header_text)) return fault;
    out.header_path = found->lexically_normal().string();
    // The path now holds the directories too, and they come from the
    // configuration as well.
    if (!is_acceptable_header_name(out.header_path)) {
        return fmt::format(fmt::runtime(errors::C_HEADER_BAD_NAME), printable_header_name(out.header_path));
    }
    // A bare name found in a folder is now included by its path: "stdio.h" found in /usr/include
    // gives #include "/usr/include/stdio.h", which leaves libclang no search of its own for it.
    out.wrapper_text = c_wrapper_text(out.header_path);
    return std::nullopt;
}

}  // namespace zk
