/*
 * Backs a module's diagnostics, its paths and identity, and its language mode. An added diagnostic
 * is hashed and looked up among the kept ones through an index that is rebuilt when the list
 * length no longer matches it; a match takes over missing notes, and a new one is appended while
 * there is room. Paths are plain string work on `path` and `filename`, and only the display form
 * asks the file system for the working directory.
 */
#include "ast/module.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>

#include "util/name_hash.h"

namespace zk::ast {

namespace {
constexpr uint32_t kLangFlagManaged = 1;
constexpr uint32_t kLangFlagSafe = 2;
bool same_diagnostic(const Error& a, const Error& b) {
    return a.pos.offset == b.pos.offset && a.range == b.range && a.message == b.message;
}

// Must mix exactly the fields that `same_diagnostic` compares: equal diagnostics with different
// hashes would both be kept.
uint64_t diagnostic_hash(const Error& error) {
    uint64_t hash = name_hash(error.message);
    hash ^= static_cast<uint64_t>(error.pos.offset) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    hash ^= static_cast<uint64_t>(error.range) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

// The kept diagnostic equal to `error`, or null.
Error* find_kept(Module& module, const Error& error, uint64_t hash) {
    if (module.errors_indexed != module.errors.size()) {
        module.error_index.clear();
        for (size_t i = 0; i < module.errors.size(); ++i) {
            module.error_index.insert(diagnostic_hash(module.errors[i]), static_cast<uint32_t>(i));
        }
        module.errors_indexed = module.errors.size();
    }
    // Set once the index offers a candidate. If it stays false, no entry has this hash and the
    // linear search is skipped.
    bool filed = false;
    const int64_t at = module.error_index.find(hash, [&](uint32_t position) {
        filed = true;
        return position < module.errors.size() && same_diagnostic(module.errors[position], error);
    });
    if (at >= 0) return &module.errors[static_cast<size_t>(at)];
    if (!filed) return nullptr;
    // Other diagnostics of the same hash only (or a list changed behind the
    // index to the same length): only then is the list searched.
    for (Error& kept : module.errors) {
        if (same_diagnostic(kept, error)) return &kept;
    }
    return nullptr;
}

}  // namespace

void Module::add_error(Error error, size_t limit) {
    const uint64_t hash = diagnostic_hash(error);
    if (Error* kept = find_kept(*this, error, hash)) {
        // Notes already moved over are compared too, so a note repeated within `error` is added
        // once.
        for (Note& note : error.notes) {
            bool known = false;
            for (const Note& had : kept->notes) {
                if (had.pos.offset == note.pos.offset && had.message == note.message) {
                    known = true;
                    break;
                }
            }
            if (!known) kept->notes.add(std::move(note));
        }
        return;
    }
    // Checked after the lookup, so a full list still takes notes for what it keeps.
    if (errors.size() >= limit) return;
    // The size before the append is the new entry's position, so this comes before `add`.
    error_index.insert(hash, static_cast<uint32_t>(errors.size()));
    errors.add(std::move(error));
    errors_indexed = errors.size();
}

std::string Module::full_path() const {
    if (!filename.empty() && filename.front() == '/') return filename;
    if (path.empty()) return filename;
    if (path.back() == '/') return path + filename;
    return path + "/" + filename;
}

std::string Module::display_path() const {
    std::string full = full_path();
    std::error_code error;
    std::string cwd = std::filesystem::current_path(error).string();
    if (error) return full;
    // The separator test keeps "/work/app" from matching "/work/app2/a.z", while
    // "/work/app/src/a.z" becomes "src/a.z".
    if (full.size() > cwd.size() + 1 && full.compare(0, cwd.size(), cwd) == 0 && full[cwd.size()] == '/') {
        return full.substr(cwd.size() + 1);
    }
    return full;
}

std::string Module::global_id() const {
    const std::string empty;
    const std::string& package_id = package ? package->id_path : empty;
    if (package_id.empty()) return id_path;
    // Avoids a doubled dot: package "." and module "a" give ".a", not "..a".
    if (package_id == ".") return "." + id_path;
    return package_id + "." + id_path;
}

uint32_t Module::get_lang_flags() const { return kind == ModuleKind::ZM ? kLangFlagManaged : kLangFlagSafe; }

ModuleKind Module::kind_from_extension(const std::string& extension) {
    if (extension == ".zs") return ModuleKind::ZS;
    if (extension == ".z") return ModuleKind::ZM;
    throw std::runtime_error(fmt::format("unknown module extension: {}", extension));
}

Module* Package::add_module() {
    // Each module has its own allocation, so the returned pointer survives growth of `modules`.
    modules.add(std::make_unique<Module>());
    return modules.last().get();
}

}  // namespace zk::ast
