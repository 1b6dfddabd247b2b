/*
 * Turns package configuration between JSON and its structs in both directions, and checks a JSON
 * value against a JSON Schema. Boost.JSON finds the tag_invoke overloads through value_to and
 * value_from, so a package reads or writes its nested native settings by converting the inner
 * value. Reading is tolerant of absence and strict about type: a missing key leaves the field at
 * its default, while a value of the wrong kind throws PackageConfigError. Reading does not run the
 * schema check; a caller that wants both calls both.
 */
#include "package_config/package_config.h"

#include <boost/json/value.hpp>

// valijson reports a schema it cannot parse by throwing instead of aborting.
#define VALIJSON_USE_EXCEPTIONS 1
#include <valijson/adapters/boost_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

namespace zk {

namespace json = boost::json;

namespace {

// Null means the key is absent. A key holding JSON null still gives a pointer, so the readers
// treat it as a value of the wrong type, not as missing.
const json::value* member(const json::object& object, std::string_view key) { return object.if_contains(key); }

std::string read_string(const json::value& value) {
    if (const json::string* text = value.if_string()) return std::string(text->data(), text->size());
    throw PackageConfigError("not a string");
}

// One element that is not a string throws out the whole list; no partial list is returned.
array<std::string> read_string_list(const json::value& value) {
    const json::array* items = value.if_array();
    if (!items) throw PackageConfigError("array required");
    array<std::string> list;
    list.reserve(items->size());
    for (const json::value& item : *items) list.add(read_string(item));
    return list;
}

// The assignment happens after the read succeeds, so a throw leaves the field as it was.
void read_string_into(const json::object& object, std::string_view key, std::string& field) {
    if (const json::value* value = member(object, key)) field = read_string(*value);
}

void read_optional_string_into(const json::object& object, std::string_view key, std::optional<std::string>& field) {
    if (const json::value* value = member(object, key)) field = read_string(*value);
}

// A list that is present replaces the field's contents instead of adding to them, so [] clears any
// default.
void read_list_into(const json::object& object, std::string_view key, array<std::string>& field) {
    if (const json::value* value = member(object, key)) field = read_string_list(*value);
}

json::array write_string_list(const array<std::string>& list) {
    json::array items;
    items.reserve(list.size());
    for (const std::string& item : list) items.emplace_back(item);
    return items;
}

}  // namespace

// A value that is not an object gives a default configuration carrying the revision, not an error.
PackageConfig package_config_from_json(const json::value& value, Revision revision) {
    PackageConfig config(revision);
    const json::object* object = value.if_object();
    if (!object) return config;
    read_optional_string_into(*object, "name", config.name);
    // The earlier revision does not look at these keys, so {"version": 3} is accepted there but
    // throws under the later one.
    if (revision == Revision::Later) {
        read_optional_string_into(*object, "version", config.version);
        read_optional_string_into(*object, "description", config.description);
    }
    read_list_into(*object, "include", config.include);
    read_string_into(*object, "entry_file", config.entry_file);
    // Presence alone sets the field: {} and even null produce a default CInteropConfig, which the
    // writer then writes out.
    if (const json::value* c_interop = member(*object, "c_interop")) {
        config.c_interop = json::value_to<CInteropConfig>(*c_interop);
    }
    return config;
}

// value_to passes no revision, so this route is fixed to the earlier one; reading with the later
// rules takes a direct call to package_config_from_json.
PackageConfig tag_invoke(json::value_to_tag<PackageConfig>, const json::value& value) {
    return package_config_from_json(value, Revision::Earlier);
}

CInteropConfig tag_invoke(json::value_to_tag<CInteropConfig>, const json::value& value) {
    CInteropConfig config;
    const json::object* object = value.if_object();
    if (!object) return config;
    if (const json::value* enabled = member(*object, "enabled")) {
        // No coercion: 1 or "true" throws.
        if (!enabled->is_bool()) throw PackageConfigError("bool required");
        config.enabled = enabled->get_bool();
    }
    read_list_into(*object, "include_directories", config.include_directories);
    read_list_into(*object, "source_files", config.source_files);
    read_list_into(*object, "link_libraries", config.link_libraries);
    read_list_into(*object, "library_paths", config.library_paths);
    if (const json::value* modules = member(*object, "native_modules")) {
        const json::object* entries = modules->if_object();
        // Stricter than the enclosing objects, which fall back to defaults when they are not
        // objects.
        if (!entries) throw PackageConfigError("not an object");
        for (const json::key_value_pair& entry : *entries) {
            NativeModuleConfig module = json::value_to<NativeModuleConfig>(entry.value());
            // The map key is the module's name; a "name" inside the entry is not read. The name
            // must be set before the insertion, which uses it as the key.
            module.name = std::string(entry.key());
            config.native_modules.insert_or_assign(module.name, std::move(module));
        }
    }
    return config;
}

// Leaves the name for the caller to fill in. A non-object entry such as {"m": null} therefore
// becomes a module "m" with default settings.
NativeModuleConfig tag_invoke(json::value_to_tag<NativeModuleConfig>, const json::value& value) {
    NativeModuleConfig config;
    const json::object* object = value.if_object();
    if (!object) return config;
    read_list_into(*object, "includes", config.includes);
    read_list_into(*object, "symbols", config.symbols);
    read_list_into(*object, "include_paths", config.include_paths);
    read_list_into(*object, "link", config.link);
    read_string_into(*object, "pkg_config", config.pkg_config);
    return config;
}

// Whatever the output value held is replaced.
void tag_invoke(json::value_from_tag, json::value& out, const PackageConfig& config) {
    json::object& object = out.emplace_object();
    object["entry_file"] = config.entry_file;
    // The later revision writes a name that is present even when it is empty; the earlier one
    // drops an empty name, so "" reads back as absent.
    if (config.revision == Revision::Later) {
        if (config.name) object["name"] = *config.name;
        if (config.version) object["version"] = *config.version;
        if (config.description) object["description"] = *config.description;
    } else if (config.name && !config.name->empty()) {
        object["name"] = *config.name;
    }
    if (!config.include.empty()) object["include"] = write_string_list(config.include);
    if (config.c_interop) object["c_interop"] = json::value_from(*config.c_interop);
}

void tag_invoke(json::value_from_tag, json::value& out, const CInteropConfig& config) {
    // The native modules are not written: only the flat settings round-trip.
    json::object& object = out.emplace_object();
    // Written unconditionally, so empty lists appear as [], unlike the package's own "include".
    object["enabled"] = config.enabled;
    object["include_directories"] = write_string_list(config.include_directories);
    object["source_files"] = write_string_list(config.source_files);
    object["link_libraries"] = write_string_list(config.link_libraries);
    object["library_paths"] = write_string_list(config.library_paths);
}

void tag_invoke(json::value_from_tag, json::value& out, const NativeModuleConfig& config) {
    json::object& object = out.emplace_object();
    object["name"] = config.name;
    object["includes"] = write_string_list(config.includes);
    object["symbols"] = write_string_list(config.symbols);
    if (!config.include_paths.empty()) object["include_paths"] = write_string_list(config.include_paths);
    if (!config.link.empty()) object["link"] = write_string_list(config.link);
    if (!config.pkg_config.empty()) object["pkg_config"] = config.pkg_config;
}

// Returns true and leaves error_message untouched when the value conforms; otherwise replaces it
// with a report of the violations.
bool PackageConfig::validate_with_schema(const json::value& json_value, const json::value& schema_json,
                                         std::string& error_message) {
    valijson::Schema schema;
    valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
    valijson::adapters::BoostJsonAdapter schema_adapter(schema_json);
    parser.populateSchema(schema_adapter, schema);

    // Strong typing keeps the string "1" from passing as a number.
    valijson::Validator validator(valijson::Validator::kStrongTypes);
    valijson::ValidationResults results;
    valijson::adapters::BoostJsonAdapter target(json_value);
    // Passing a results object makes the validator go on collecting after the first violation.
    if (validator.validate(schema, target, &results)) return true;

    std::string message = "Schema validation failed:\n";
    valijson::ValidationResults::Error error;
    unsigned number = 0;
    // popError removes the entry it hands out, which ends the loop. An error with description d
    // and context a, b becomes "Error #1: d (at a) (at b)".
    while (results.popError(error)) {
        message += "Error #";
        message += std::to_string(++number);
        message += ": ";
        message += error.description;
        for (const std::string& element : error.context) {
            message += " (at ";
            message += element;
            message += ")";
        }
        message += "\n";
    }
    error_message = std::move(message);
    return false;
}

// The pointer must come from new and is dead afterwards; null is allowed.
void delete_package_config(PackageConfig* config) { delete config; }

}  // namespace zk
