// Import paths, module and package lookup on disk, the standard-library
// location and the platform tags of the compilation context.

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "context/compilation_context.h"
#include "context/file_status.h"

namespace zk {

namespace fs = std::filesystem;

namespace {

// Calls `fn(piece)` for each non-empty piece of `path` between '/' separators.
template <typename Fn>
void for_each_piece(std::string_view path, Fn&& fn) {
    // The last piece has no separator after it, so `end` falls back to the path's size; `start`
    // then passes that size and the loop stops. "a//b/" calls `fn` with "a" and "b", and an empty
    // path makes no call.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) fn(path.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

bool is_relative_path(const std::string& path) { return !path.empty() && path.front() == '.'; }

std::pair<std::string, std::string> CompilationContext::parse_import_path(const std::string& path) {
    std::string package_id;
    std::string module_path;
    size_t index = 0;
    bool is_std = false;
    for_each_piece(path, [&](std::string_view piece) {
        // `index` counts non-empty pieces only, so "std//io" reads as "std/io". A lone "a" gives
        // the id "a" and an empty module path.
        if (index == 0) {
            package_id = piece;
            is_std = piece == "std";
        } else if (is_std) {
            // Below "std" the module path keeps its directories.
            if (!module_path.empty()) module_path += '/';
            module_path += piece;
        } else if (index == 1) {
            package_id += '/';
            package_id += piece;
        } else {
            if (!module_path.empty()) module_path += '.';
            module_path += piece;
        }
        ++index;
    });
    return {std::move(package_id), std::move(module_path)};
}

std::optional<ModulePathInfo> CompilationContext::find_module_path(const std::string& path,
                                                                   const std::string& base_path) {
    if (is_relative_path(path)) return find_module_at_path((fs::path(base_path) / path).string(), ".");

    auto [package_id, module_path] = parse_import_path(path);
    ast::Package* package = nullptr;
    // A registered package is used without looking for its directory. "std" depends on this:
    // init_rt_stdlib maps it to src/stdlib/std, while the search below would look for src/std.
    if (ast::Package** found = package_map.get(package_id)) package = *found;
    if (!package) {
        if (root_path.empty()) return std::nullopt;
        fs::path directory = fs::path(root_path) / "src" / package_id;
        if (!fs::is_directory(path_cache.status(directory.string()))) return std::nullopt;
        package = add_package(package_id);
        package->src_path = directory.string();
    }
    // Of a package other than "std" only the root can be imported.
    if (package_id != "std" && !module_path.empty()) return std::nullopt;
    return find_module_at_path((fs::path(package->src_path) / module_path).string(), package->id_path);
}

std::optional<ModulePathInfo> CompilationContext::find_module_at_path(const std::string& path,
                                                                      const std::string& package_path) {
    const fs::path module_path(path);
    // A directory wins over a file of the same name, even without an index file: entry_path then
    // stays empty and no file is tried.
    if (fs::is_directory(path_cache.status(path))) {
        ModulePathInfo info{path, true, {}, package_path};
        for (const std::string& extension : file_extensions) {
            std::string candidate = (module_path / ("_index." + extension)).string();
            if (path_cache.maybe_present(candidate)) {
                info.entry_path = std::move(candidate);
                break;
            }
        }
        return info;
    }
    for (const std::string& extension : file_extensions) {
        fs::path candidate = module_path;
        // Replaces the last dot of the file name and what follows it: "x" and "x.v2" both become
        // "x.zs" on the first turn. Each turn starts from a fresh copy of the path.
        candidate.replace_extension(extension);
        std::string file = candidate.string();
        if (path_cache.maybe_present(file)) return ModulePathInfo{file, false, file, package_path};
    }
    return std::nullopt;
}

std::string CompilationContext::get_stdlib_path(std::string path) {
    // With an empty root_path the result is a relative path starting at "src".
    return (fs::path(root_path) / "src" / "stdlib" / path).string();
}

ast::Package* CompilationContext::add_package(std::string id_path) {
    ast::Package* package = packages.create();
    package->id_path = std::move(id_path);
    package->kind = ast::PackageKind::DEFAULT;
    package_map[package->id_path] = package;
    return package;
}

ast::Package* CompilationContext::get_or_create_package(const std::string& id_path) {
    if (ast::Package** found = package_map.get(id_path)) return *found;
    return add_package(id_path);
}

// Only registers the packages and computes their paths; loading the runtime file is left to the
// caller. A second call would map two new packages in place of the first ones.
std::string CompilationContext::init_rt_stdlib() {
    ast::Package* std_package = add_package("std");
    std_package->kind = ast::PackageKind::STDLIB;
    std_package->src_path = get_stdlib_path("std");
    stdlib_package = std_package;

    ast::Package* runtime = add_package("");
    runtime->kind = ast::PackageKind::BUILTIN;
    std::string runtime_file = get_stdlib_path("runtime.zs");
    // For the root "/z" this is "/z/src/stdlib", the directory above that of the "std" package.
    runtime->src_path = fs::path(runtime_file).parent_path().string();
    rt_package = runtime;
    return runtime_file;
}

ast::Module* CompilationContext::module_from_path(ast::Package* package, const std::string& path, bool) {
    if (!package) throw std::runtime_error("module_from_path: no package");
    const fs::path file(path);
    const std::string extension = file.extension().string();
    // Decided first so that a file of another kind leaves no module behind.
    const ast::ModuleKind kind = ast::Module::kind_from_extension(extension);

    // Both forms resolve symbolic links; the package's directory, the
    // directories above the file and the file's own status are asked of the
    // system once per request.
    const fs::path canonical(path_cache.weakly_canonical(path));
    // Both sides have to be resolved: a symbolic link left in only one of them could fill the
    // relative path with ".." segments.
    const fs::path source_directory(path_cache.weakly_canonical(package->src_path));
    std::string relative = canonical.lexically_relative(source_directory).string();
    // The relative path is empty when none can be formed, and the subtraction would then wrap
    // around. For the package directory "/s" and the file "/s/io/file.zs" it holds "io/file.zs",
    // is cut to "io/file" and becomes the id "io.file" below.
    if (relative.size() >= extension.size()) relative.resize(relative.size() - extension.size());

    // Resolving the paths can throw as well, so the package gains the module only after that.
    ast::Module* module = package->add_module();
    module->package = package;
    module->path = canonical.parent_path().string();
    for_each_piece(relative, [&](std::string_view piece) {
        if (!module->id_path.empty()) module->id_path += '.';
        module->id_path += piece;
    });
    module->filename = canonical.string();
    // Taken from the path as given, whereas `filename` is the resolved one: a symbolic link a.zs
    // to b.zs yields the name "a".
    module->name = file.stem().string();
    module->kind = kind;
    return module;
}

void CompilationContext::init_platform_tags() {
    static constexpr const char* kKnownTags[] = {
        "platform.windows", "platform.linux", "platform.macos", "platform.unix",
        "arch.x64",         "arch.arm64",     "arch.x86",       "arch.arm",
    };
    // Each known tag gets an entry, so a lookup can tell a known tag that is false from an unknown
    // one.
    for (const char* tag : kKnownTags) platform_tags[tag] = false;
    // The tags are those of the build target, not of the language revision.
#if defined(__APPLE__)
    platform_tags["platform.macos"] = true;
    platform_tags["platform.unix"] = true;
    platform_tags["arch.arm64"] = true;
#else
    platform_tags["platform.linux"] = true;
    platform_tags["platform.unix"] = true;
    platform_tags["arch.x64"] = true;
#endif
}

}  // namespace zk
