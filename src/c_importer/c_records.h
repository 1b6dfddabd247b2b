#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "util/array.h"

namespace zk {

// Plain records of what the C importer read from headers. Type texts are
// libclang's canonical spellings, so typedef names are already replaced by
// what they stand for.

struct CFunction {
    std::string name;
    std::string return_type;
    array<std::pair<std::string, std::string>> params;  // (type, name); the name is empty when the C has none
    bool is_variadic = false;
};

struct CEnumConstant {
    std::string name;
    int64_t value = 0;
};

struct CMacro {
    std::string name;
    std::string value;  // the replacement tokens joined by single spaces
};

struct CStructField {
    std::string name;
    std::string type;
};

struct CStruct {
    std::string name;
    array<CStructField> fields;  // in declaration order; empty for a forward declaration
};

struct CTypedef {
    std::string name;
    std::string underlying_type;
};

// What one import reads and how.
struct CImportConfig {
    array<std::string> includes;       // header names (not read by the importer itself)
    array<std::string> symbols;        // name patterns; none means every name
    array<std::string> include_paths;  // directories searched for headers
    // The directory that relative include paths and relative header names
    // are taken from: the one of the package's "package.jsonc" (or of the
    // importing document). Never the host process's working directory; when
    // empty, relative include paths are dropped.
    std::string base_directory;
};

}  // namespace zk
