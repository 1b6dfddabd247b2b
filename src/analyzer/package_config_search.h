#pragma once

#include <string>

#include "ast/module.h"
#include "context/compilation_context.h"

namespace zk {

// Attaches to `package` the nearest "package.jsonc" found from the directory
// of `file_path` upward (the path as written: a relative path stays
// relative). A candidate that cannot be opened (absent, a link loop, no
// permission, a name too long) is passed over; the first other entry of that
// name ends the search. When that entry is no regular file, is larger than
// 64 MB or is not valid JSON with comments, the package keeps no
// configuration and nothing is reported. Otherwise the configuration, read as
// the context's revision does, is owned by the context and becomes the
// package's `config`. A value of the wrong JSON type throws
// PackageConfigError (a std::runtime_error). Without a package nothing
// happens.
void load_package_config(CompilationContext* ctx, ast::Package* package, const std::string& file_path);

}  // namespace zk
