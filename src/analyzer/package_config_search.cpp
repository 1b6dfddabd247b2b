#include "analyzer/package_config_search.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>

#include "context/file_status.h"
#include "package_config/package_config.h"

namespace zk {

namespace fs = std::filesystem;

namespace {

// The nearest existing "package.jsonc" from `directory` upward, with its status.
std::optional<std::pair<fs::path, fs::file_status>> find_config_file(fs::path directory) {
    while (!directory.empty()) {
        fs::path candidate = directory / "package.jsonc";
        fs::file_status status = query_status(candidate);
        if (fs::exists(status)) return std::make_pair(std::move(candidate), status);
        fs::path parent = directory.parent_path();
        // The root is its own parent. A parent is never longer than its child,
        // so the walk ends on every path, however odd.
        if (parent == directory || parent.native().size() >= directory.native().size()) break;
        directory = std::move(parent);
    }
    return std::nullopt;
}

}  // namespace

void load_package_config(CompilationContext* ctx, ast::Package* package, const std::string& file_path) {
    if (!ctx || !package) return;
    auto found = find_config_file(fs::path(file_path).parent_path());
    if (!found) return;
    // Only a regular file (or a link to one) is read: a directory holds no
    // text, and a pipe or a device could block the request or never end.
    if (!fs::is_regular_file(found->second)) return;

    std::ifstream file(found->first, std::ios::binary);
    if (!file) return;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();

    boost::json::parse_options options;
    options.max_depth = 32;
    options.allow_comments = true;
    options.allow_trailing_commas = true;
    options.allow_invalid_utf8 = false;
    std::error_code error;
    boost::json::value value = boost::json::parse(text, error, {}, options);
    if (error) return;

    auto config = PackageConfigOwner(new PackageConfig(package_config_from_json(value, ctx->revision)),
                                     &delete_package_config);
    package->config = config.get();
    ctx->package_configs.add(std::move(config));
}

}  // namespace zk
