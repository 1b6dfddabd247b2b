/*
 * Checks how a package configuration is read from JSON, written back and validated against a JSON
 * schema. Reading is table-driven: a row's JSON goes through package_config_from_json under one
 * revision, and either the resulting record, flattened to one line by describe_config, or the
 * exception's message is compared with the expected text. The other tests go through Boost.JSON's
 * value_to and value_from, and join both directions with round trips that compare two such texts.
 * The tests share only constant strings and text helpers, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "package_config/package_config.h"

namespace {

namespace json = boost::json;
using zk::CInteropConfig;
using zk::NativeModuleConfig;
using zk::PackageConfig;
using zk::Revision;

// Items are joined by commas without quotes, so "src" and "lib" give [src,lib]. An empty list and
// a list holding one empty string both give [], so a row cannot tell those two apart.
std::string list_text(const zk::array<std::string>& list) {
    std::string text = "[";
    for (size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + list[i];
    return text + "]";
}

// Keeps an absent value apart from an empty one: no value gives -, an empty string gives ''. The
// two default texts below differ in exactly that, for the name.
std::string optional_text(const std::optional<std::string>& value) { return value ? "'" + *value + "'" : "-"; }

// Every field of a configuration, so that a table row can state the whole record.
std::string describe_config(const PackageConfig& config) {
    // The revision is not part of this text, so a test that cares about it compares
    // config.revision separately.
    std::string text = "name=" + optional_text(config.name) + " version=" + optional_text(config.version) +
                       " description=" + optional_text(config.description) + " include=" + list_text(config.include) +
                       " entry_file='" + config.entry_file + "' c_interop=";
    if (!config.c_interop) return text + "-";
    const CInteropConfig& c = *config.c_interop;
    text += "{enabled=" + std::string(c.enabled ? "1" : "0") + " dirs=" + list_text(c.include_directories) +
            " sources=" + list_text(c.source_files) + " libs=" + list_text(c.link_libraries) +
            " lib_paths=" + list_text(c.library_paths) + " modules={";
    for (const auto& [key, m] : c.native_modules) {
        // The key and the name are printed side by side because the reader takes the name from the
        // key: a module "b" whose JSON says "name": "other" must still give b:(name='b'.
        text += key + ":(name='" + m.name + "' includes=" + list_text(m.includes) + " symbols=" + list_text(m.symbols) +
                " include_paths=" + list_text(m.include_paths) + " link=" + list_text(m.link) + " pkg_config='" +
                m.pkg_config + "')";
    }
    return text + "}}";
}

const std::string kEarlierDefaults = "name='' version=- description=- include=[] entry_file='' c_interop=-";
const std::string kLaterDefaults = "name=- version=- description=- include=[] entry_file='' c_interop=-";
// Under the earlier revision this is also what a c_interop of 3 or null gives: the record is
// present with its defaults rather than absent.
const std::string kEmptyInterop = "{enabled=0 dirs=[] sources=[] libs=[] lib_paths=[] modules={}}";
const std::string kEmptyModule = "includes=[] symbols=[] include_paths=[] link=[] pkg_config=''";

struct ReadCase {
    Revision revision;
    std::string json;
    std::string expected;  // the record's description, or the error text
    bool throws = false;
};

// The rows on key order put two wrong types in one file, so that the message tells which key was
// read first: {"include": "x", "name": 1} gives "not a string" from name, whereas include alone
// gives "array required". Such a row needs two keys with different messages.
TEST(PackageConfigTest, ReadingTable) {
    const Revision E = Revision::Earlier;
    const Revision L = Revision::Later;
    const ReadCase cases[] = {
        // Shapes that are not objects give the defaults, silently.
        {E, "{}", kEarlierDefaults},
        {E, "[]", kEarlierDefaults},
        {E, "[1, {\"name\": 5}]", kEarlierDefaults},
        {E, "42", kEarlierDefaults},
        {E, "null", kEarlierDefaults},
        {E, "\"text\"", kEarlierDefaults},
        {L, "{}", kLaterDefaults},
        {L, "[]", kLaterDefaults},
        {E, R"({"c_interop": {}})", "name='' version=- description=- include=[] entry_file='' c_interop=" + kEmptyInterop},
        {E, R"({"c_interop": 3})", "name='' version=- description=- include=[] entry_file='' c_interop=" + kEmptyInterop},
        {E, R"({"c_interop": null})", "name='' version=- description=- include=[] entry_file='' c_interop=" + kEmptyInterop},
        // Unknown keys and keys of another letter case are ignored; the earlier
        // revision does not know "version" and "description".
        {E, R"({"Name": 5, "extra": [1], "version": 3, "description": {}})", kEarlierDefaults},
        {E, R"({"c_interop": {"Enabled": "x", "other": 1}})",
         "name='' version=- description=- include=[] entry_file='' c_interop=" + kEmptyInterop},
        // A full file.
        {E,
         R"({"name": "app", "include": ["src", "lib"], "entry_file": "main.zs",
             "c_interop": {"enabled": true, "include_directories": ["/usr/include"], "source_files": ["a.c"],
                           "link_libraries": ["m"], "library_paths": ["/usr/lib"],
                           "native_modules": {"zlib": {"includes": ["zlib.h"], "symbols": ["deflate*"],
                                                       "include_paths": ["/opt"], "link": ["z"], "pkg_config": "zlib"}}}})",
         "name='app' version=- description=- include=[src,lib] entry_file='main.zs' c_interop={enabled=1 "
         "dirs=[/usr/include] sources=[a.c] libs=[m] lib_paths=[/usr/lib] modules={zlib:(name='zlib' includes=[zlib.h] "
         "symbols=[deflate*] include_paths=[/opt] link=[z] pkg_config='zlib')}}"},
        // Native modules come out by key, each named by its key; a non-object
        // module gives the defaults; a "name" member is not read.
        {E, R"({"c_interop": {"native_modules": {"b": {"name": "other"}, "a": 7, "B": {}}}})",
         "name='' version=- description=- include=[] entry_file='' c_interop={enabled=0 dirs=[] sources=[] libs=[] "
         "lib_paths=[] modules={B:(name='B' " + kEmptyModule + ")a:(name='a' " + kEmptyModule + ")b:(name='b' " +
             kEmptyModule + ")}}"},
        {E, R"({"include": []})", kEarlierDefaults},
        {E, R"({"name": ""})", kEarlierDefaults},
        {L, R"({"name": "n", "version": "1.2", "description": "d", "entry_file": "m.zs"})",
         "name='n' version='1.2' description='d' include=[] entry_file='m.zs' c_interop=-"},
        {L, R"({"name": ""})", "name='' version=- description=- include=[] entry_file='' c_interop=-"},
        // Wrong JSON types.
        {E, R"({"c_interop": {"enabled": "yes"}})", "bool required", true},
        {E, R"({"c_interop": {"enabled": 1}})", "bool required", true},
        {E, R"({"include": "src"})", "array required", true},
        {E, R"({"include": {}})", "array required", true},
        {E, R"({"include": ["src", 1]})", "not a string", true},
        {E, R"({"name": null})", "not a string", true},
        {E, R"({"entry_file": 5})", "not a string", true},
        {E, R"({"c_interop": {"native_modules": []}})", "not an object", true},
        {E, R"({"c_interop": {"native_modules": "m"}})", "not an object", true},
        {E, R"({"c_interop": {"native_modules": {"m": {"pkg_config": 1}}}})", "not a string", true},
        {E, R"({"c_interop": {"native_modules": {"m": {"symbols": "x"}}}})", "array required", true},
        {E, R"({"c_interop": {"source_files": [null]}})", "not a string", true},
        // The first offending key in the order of the record, not of the file.
        {E, R"({"include": "x", "name": 1})", "not a string", true},
        {E, R"({"c_interop": {"native_modules": [], "enabled": 0}})", "bool required", true},
        {E, R"({"c_interop": {"library_paths": 1}, "entry_file": 2})", "not a string", true},
        {L, R"({"version": 5})", "not a string", true},
        {L, R"({"description": []})", "not a string", true},
        {L, R"({"name": null})", "not a string", true},
        {L, R"({"include": "x", "version": 1})", "not a string", true},
        {L, R"({"include": "x"})", "array required", true},
    };
    for (const ReadCase& c : cases) {
        const char* revision = c.revision == E ? "earlier" : "later";
        // Parsed outside the try block: Boost.JSON reports malformed text with an exception that
        // also derives from std::runtime_error, and a mistyped row would otherwise be taken for a
        // conversion failure.
        json::value value = json::parse(c.json);
        try {
            PackageConfig config = zk::package_config_from_json(value, c.revision);
            // Reached only when nothing was thrown, so a row that expects an error fails here, and
            // again below because the description is not the error text.
            EXPECT_FALSE(c.throws) << revision << " " << c.json;
            EXPECT_EQ(describe_config(config), c.expected) << revision << " " << c.json;
            EXPECT_EQ(config.revision, c.revision);
        } catch (const std::runtime_error& error) {
            // Conversion failures are runtime errors, so that request guards catch them.
            EXPECT_TRUE(c.throws) << revision << " " << c.json << ": " << error.what();
            EXPECT_EQ(std::string(error.what()), c.expected) << revision << " " << c.json;
        }
    }
}

// This use of value_to names no revision, so the conversion behind it settles on one. The
// "version" member is in the file yet stays without a value, as the earlier revision does not know
// that key.
TEST(PackageConfigTest, ValueToReadsTheEarlierRevision) {
    json::value value = json::parse(R"({"name": "n", "version": "1"})");
    PackageConfig config = json::value_to<PackageConfig>(value);
    EXPECT_EQ(config.revision, Revision::Earlier);
    EXPECT_EQ(config.name, "n");
    EXPECT_FALSE(config.version.has_value());
    EXPECT_THROW(json::value_to<PackageConfig>(json::parse(R"({"include": 1})")), zk::PackageConfigError);
    EXPECT_THROW(json::value_to<NativeModuleConfig>(json::parse(R"({"link": [1]})")), std::runtime_error);
}

// Boost.JSON objects iterate in insertion order, so the result shows the order in which the writer
// added its members. The names are copied, which lets callers pass a temporary from value_from. A
// value that is not an object makes as_object throw.
std::vector<std::string> keys(const json::value& value) {
    std::vector<std::string> names;
    for (const auto& member : value.as_object()) names.emplace_back(member.key());
    return names;
}

using Keys = std::vector<std::string>;

// The writer's key order does not depend on the order of assignment: description is set before
// name below, yet comes after it. entry_file comes first and is written even when empty.
TEST(PackageConfigTest, WriterKeysAndOrder) {
    PackageConfig empty;
    EXPECT_EQ(json::serialize(json::value_from(empty)), R"({"entry_file":""})");

    PackageConfig full;
    full.name = "app";
    full.include = {"src"};
    full.entry_file = "main.zs";
    full.c_interop.emplace();
    full.c_interop->enabled = true;
    full.c_interop->include_directories = {"/inc"};
    full.c_interop->native_modules["m"].name = "m";
    json::value written = json::value_from(full);
    // The parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(keys(written), (Keys{"entry_file", "name", "include", "c_interop"}));
    // Inside c_interop empty lists are written, unlike an empty top-level include, and the module
    // "m" set above does not appear.
    EXPECT_EQ(json::serialize(written.at("c_interop")),
              R"({"enabled":true,"include_directories":["/inc"],"source_files":[],"link_libraries":[],"library_paths":[]})");

    // Read back, the native modules are gone and everything else is kept.
    PackageConfig read = json::value_to<PackageConfig>(written);
    full.c_interop->native_modules.clear();
    EXPECT_EQ(describe_config(read), describe_config(full));

    // Later revision: the optional strings are written when present, even empty.
    PackageConfig later(Revision::Later);
    EXPECT_EQ(json::serialize(json::value_from(later)), R"({"entry_file":""})");
    later.description = "d";
    later.name = "";
    later.include = {"a"};
    EXPECT_EQ(keys(json::value_from(later)), (Keys{"entry_file", "name", "description", "include"}));
    later.version = "1";
    later.c_interop.emplace();
    EXPECT_EQ(keys(json::value_from(later)), (Keys{"entry_file", "name", "version", "description", "include", "c_interop"}));
    // The revision is passed explicitly, because value_to would read with the earlier one and lose
    // version and description.
    EXPECT_EQ(describe_config(zk::package_config_from_json(json::value_from(later), Revision::Later)), describe_config(later));

    NativeModuleConfig module;
    module.name = "m";
    // includes and symbols are written even when empty, while include_paths, link and pkg_config
    // appear once they hold something.
    EXPECT_EQ(json::serialize(json::value_from(module)), R"({"name":"m","includes":[],"symbols":[]})");
    module.link = {"z"};
    EXPECT_EQ(keys(json::value_from(module)), (Keys{"name", "includes", "symbols", "link"}));
    module.pkg_config = "zlib";
    module.include_paths = {"/opt"};
    EXPECT_EQ(keys(json::value_from(module)), (Keys{"name", "includes", "symbols", "include_paths", "link", "pkg_config"}));
}

// A value that breaks the schema gives false and a report in message. The checks share that one
// variable and depend on their order, since each starts from the text the previous one left.
TEST(PackageConfigTest, SchemaValidation) {
    const json::value schema = json::parse(R"({
        "type": "object",
        "properties": {"name": {"type": "string"}, "include": {"type": "array", "items": {"type": "string"}}},
        "required": ["entry_file"]
    })");

    // A marker text, to show that a successful validation does not write to message.
    std::string message = "untouched";
    EXPECT_TRUE(PackageConfig::validate_with_schema(json::parse(R"({"entry_file": "m.zs", "name": "n"})"), schema,
                                                    message));
    EXPECT_EQ(message, "untouched");

    // Strong types: the string "5" is not a number.
    const json::value number_schema = json::parse(R"({"type": "number"})");
    EXPECT_FALSE(PackageConfig::validate_with_schema(json::parse(R"("5")"), number_schema, message));
    EXPECT_EQ(message, "Schema validation failed:\nError #1: Value type not permitted by 'type' constraint. (at <root>)\n");

    // message still holds the report of the check before, so the exact match below also shows that
    // a new report replaces the old one instead of being added to it.
    EXPECT_FALSE(PackageConfig::validate_with_schema(json::parse(R"({"include": ["a", 1]})"), schema, message));
    // Items count from zero, so item 1 is the number after "a". Its wrong type gives three lines,
    // from the innermost place outwards, and the missing entry_file adds the fourth: validation
    // goes on after the first error.
    EXPECT_EQ(message,
              "Schema validation failed:\n"
              "Error #1: Value type not permitted by 'type' constraint. (at <root>) (at [include]) (at [1])\n"
              "Error #2: Failed to validate item #1 in array. (at <root>) (at [include])\n"
              "Error #3: Failed to validate against schema associated with property name 'include'. (at <root>)\n"
              "Error #4: Missing required property 'entry_file'. (at <root>)\n");

    // A schema that cannot be parsed throws.
    EXPECT_THROW(PackageConfig::validate_with_schema(json::parse("{}"), json::parse(R"({"type": 5})"), message),
                 std::exception);
}

}  // namespace
