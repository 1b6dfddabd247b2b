#pragma once

#include <string>

#include "ast/module.h"
#include "context/compilation_context.h"

namespace zk {

// Attaches to `package` the nearest "package.jsonc" found from the directory
// of `file_path` upward (the path as written: a relative path stays
// relative). The first existing entry of that name ends the search; when it
// cannot be read or is not valid JSON with comments, the package keeps no
// configuration and nothing is reported. Otherwise the configuration, read as
// the context's revision does, is owned by the context and becomes the
// package's `config`. A value of the wrong JSON type throws
// PackageConfigError, and a file-system query that fails for another reason
// than absence throws std::filesystem::filesystem_error: both are
// std::runtime_error. Without a package nothing happens.
void load_package_config(CompilationContext* ctx, ast::Package* package, const std::string& file_path);

}  // namespace zk
