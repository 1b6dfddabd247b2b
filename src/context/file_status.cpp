#include "context/file_status.h"

#include <system_error>
#include <utility>
#include <vector>

namespace zk {

namespace fs = std::filesystem;

std::filesystem::file_status query_status(const std::filesystem::path& path) noexcept {
    std::error_code error;
    // The error-code overload reports absence as type `not_found` and a status
    // it could not learn at all as type `none`.
    return std::filesystem::status(path, error);
}

fs::file_status PathCache::status(const std::string& path) {
    if (const fs::file_status* known = m_status.get(path)) return *known;
    fs::file_status answer = query_status(path);
    m_status.emplace(path, answer);
    return answer;
}

namespace {

// Whether the form of `path` can be built from the form of its parent: an
// absolute path whose last component is a name or ".". Anything else (the
// root, a trailing separator, "..", a relative path) is resolved whole.
bool resolvable_from_parent(const fs::path& path) {
    if (!path.is_absolute() || !path.has_relative_path()) return false;
    const std::string& text = path.native();
    if (text.back() == '/') return false;
    fs::path name = path.filename();
    return !name.empty() && name != "..";
}

}  // namespace

std::string PathCache::canonical_step(const fs::path& path, const std::string& parent) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && status.type() == fs::file_type::none) return fs::weakly_canonical(path).string();
    if (status.type() == fs::file_type::symlink) return fs::weakly_canonical(path).string();
    const bool dot = path.filename() == ".";
    if (fs::exists(status)) {
        // The parent exists, so its form is its canonical path, free of links;
        // an entry in it that is no link adds its own name.
        if (dot) return fs::is_directory(status) ? parent : fs::weakly_canonical(path).string();
        return (fs::path(parent) / path.filename()).string();
    }
    if (dot) return fs::weakly_canonical(path).string();
    // Absent: what follows the longest existing prefix is kept as written and
    // the whole made lexically normal, the parent's form being that already.
    return (fs::path(parent) / path.filename()).lexically_normal().string();
}

const std::string& PathCache::weakly_canonical(const std::string& path) {
    if (const std::string* known = m_canonical.get(path)) return *known;
    // The empty path has the empty form; asking the system would only say so.
    if (path.empty()) return m_canonical[path];

    // Up to the nearest ancestor that is known or must be resolved whole,
    // then down again one component at a time. A loop, not recursion: a path
    // from a request can have thousands of components.
    std::vector<fs::path> chain;
    chain.emplace_back(path);
    const std::string* base = nullptr;
    for (;;) {
        const fs::path& last = chain.back();
        if (chain.size() > 1) base = m_canonical.get(last.native());
        if (base) break;
        if (!resolvable_from_parent(last)) {
            base = &m_canonical.emplace(last.native(), fs::weakly_canonical(last).string()).first->second;
            break;
        }
        fs::path parent = last.parent_path();
        chain.push_back(std::move(parent));
    }
    for (size_t i = chain.size() - 1; i-- > 0;) {
        std::string form = canonical_step(chain[i], *base);
        base = &m_canonical.emplace(chain[i].native(), std::move(form)).first->second;
    }
    return *base;
}

}  // namespace zk
