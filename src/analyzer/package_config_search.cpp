#include "analyzer/package_config_search.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <boost/json/parse.hpp>
#include <boost/json/parse_options.hpp>

#include "package_config/package_config.h"
#include "util/io.h"

namespace zk {

namespace fs = std::filesystem;

namespace {

// The text of the nearest "package.jsonc" from `directory` upward. A
// candidate that cannot be opened, for whatever reason (absent, a link loop,
// a directory that cannot be searched, no permission, a name too long), is
// passed over. Any other entry of that name ends the search: with its text
// when it is a regular file within the size bound, with nothing otherwise (a
// directory holds no text, and a pipe or a device could block the request or
// never end).
std::optional<std::string> find_config_text(fs::path directory, fs::path& found_in) {
    std::string text;
    while (!directory.empty()) {
        switch (io::read_regular_file((directory / "package.jsonc").string(), text)) {
            case io::ReadStatus::ok:
                found_in = directory;
                return text;
            case io::ReadStatus::not_regular:
            case io::ReadStatus::too_large:
                return std::nullopt;
            case io::ReadStatus::cannot_open:
                break;
        }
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
    fs::path directory;
    const std::optional<std::string> text = find_config_text(fs::path(file_path).parent_path(), directory);
    if (!text) return;

    boost::json::parse_options options;
    options.max_depth = 32;
    options.allow_comments = true;
    options.allow_trailing_commas = true;
    options.allow_invalid_utf8 = false;
    std::error_code error;
    boost::json::value value = boost::json::parse(*text, error, {}, options);
    if (error) return;

    auto config = PackageConfigOwner(new PackageConfig(package_config_from_json(value, ctx->revision)),
                                     &delete_package_config);
    config->directory = directory.string();
    package->config = config.get();
    ctx->package_configs.add(std::move(config));
}

}  // namespace zk
