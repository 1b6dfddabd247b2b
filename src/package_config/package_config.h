#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include <boost/json/fwd.hpp>
#include <boost/json/value_from.hpp>
#include <boost/json/value_to.hpp>

#include "util/array.h"
#include "util/revision.h"

namespace zk {

// A value of the wrong JSON type in a package configuration. It is a runtime
// error so that whoever guards a request against runtime errors also answers
// a malformed configuration; the message is the conversion's own text ("not a
// string", "array required", "bool required", "not an object").
class PackageConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One member of "native_modules": a module built from C headers.
struct NativeModuleConfig {
    std::string name;  // the member's key
    array<std::string> includes;  // header names
    array<std::string> symbols;  // symbol name patterns
    array<std::string> include_paths;
    array<std::string> link;
    std::string pkg_config;
};

// The "c_interop" object.
struct CInteropConfig {
    bool enabled = false;
    array<std::string> include_directories;
    array<std::string> source_files;
    array<std::string> link_libraries;
    array<std::string> library_paths;
    std::map<std::string, NativeModuleConfig> native_modules;  // by module name, byte-wise order
};

// The contents of a "package.jsonc" file. The two language revisions read and
// write it differently: the earlier one always has a `name` (empty by default)
// and knows no `version` or `description`; the later one has all three only
// when their keys are present.
struct PackageConfig {
    PackageConfig() : PackageConfig(Revision::Earlier) {}
    explicit PackageConfig(Revision revision_)
        : name(revision_ == Revision::Earlier ? std::optional<std::string>(std::string()) : std::nullopt),
          revision(revision_) {}

    std::optional<std::string> name;
    std::optional<std::string> version;  // later revision only
    std::optional<std::string> description;  // later revision only
    array<std::string> include;
    std::string entry_file;
    std::optional<CInteropConfig> c_interop;

    Revision revision;  // which revision's keys were read and are written
    // The directory the file was found in, as the search reached it; no part
    // of the JSON. Relative paths of the configuration are taken from here.
    std::string directory;

    // Validates `json` against the JSON Schema (draft 7) `schema_json`. When
    // it is invalid, `error_message` becomes "Schema validation failed:\n" and
    // one numbered line per error, and the result is false; when valid it is
    // left as it was. A schema that cannot be parsed throws std::runtime_error.
    static bool validate_with_schema(const boost::json::value& json, const boost::json::value& schema_json,
                                     std::string& error_message);
};

// Reads a configuration as `revision` does. A value that is not an object
// gives the defaults; a key whose value has the wrong JSON type throws
// PackageConfigError.
PackageConfig package_config_from_json(const boost::json::value& value, Revision revision);

// Conversion hooks of Boost.JSON. Reading a PackageConfig through `value_to`
// reads it as the earlier revision (the hook has no way to receive the
// setting); `package_config_from_json` reads either. Writing follows the
// record's own `revision`.
PackageConfig tag_invoke(boost::json::value_to_tag<PackageConfig>, const boost::json::value& value);
CInteropConfig tag_invoke(boost::json::value_to_tag<CInteropConfig>, const boost::json::value& value);
NativeModuleConfig tag_invoke(boost::json::value_to_tag<NativeModuleConfig>, const boost::json::value& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const PackageConfig& config);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const CInteropConfig& config);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const NativeModuleConfig& config);

// The deleter under which the compilation context owns a configuration.
void delete_package_config(PackageConfig* config);

}  // namespace zk
