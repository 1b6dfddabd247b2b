// Completion over a standard library on disk that holds what cannot be read:
// such entries give fewer items, never an error, a hang or a lost answer.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "analyzer/analyzer.h"
#include "analyzer/scan_method.h"
#include "resolver/resolver.h"
#include "temp_tree.h"
#include "util/io.h"
#include "read_file.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// Puts a source with a '|' at the cursor through the analyzer and compares the JSON that
// answer_scan gives for that place. One fixture builds a small root in a temporary tree, so that
// tests can put pipes, links or broken modules where the standard library is looked up. The other
// uses the real zel-root and gives a construct expression its struct type by hand before asking.
// Both strip the mark first and pass its byte offset as the cursor.
const fs::path kStdlibSources = ZK_SOURCE_DIR "/zel-root/src/stdlib";

using zk_test::read_file;

// A root with the runtime of our standard library and, under "std", the
// operator traits it imports and one readable module of its own.
class CompletionOnDisk : public ::testing::Test {
protected:
    // Only the runtime pair is copied here; the "std" directory is left out so that a test can put
    // something else in its place.
    CompletionOnDisk() {
        tree.file("src/stdlib/intrinsics.zs", read_file(kStdlibSources / "intrinsics.zs"));
        tree.file("src/stdlib/runtime.zs", read_file(kStdlibSources / "runtime.zs"));
    }

    // Must run before a completion that expects "std/good Good". Tests of an unlistable "std"
    // leave it out, since they need that path free.
    void lay_out_std() {
        tree.file("src/stdlib/std/ops.zs", read_file(kStdlibSources / "std/ops.zs"));
        tree.file("src/stdlib/std/good.zs", "export struct Good {}\nexport func helper() {}\n");
    }
    std::string std_path(const std::string& name) const { return tree.str("src/stdlib/std/" + name); }

    // The completion answer at the '|' of `source` (the mark removed).
    boost::json::object complete(const std::string& marked) {
        // The source needs one '|'. Without it find gives npos and the erase below throws
        // std::out_of_range. Once the mark is gone, the same offset names the character that
        // followed it, so it serves as the cursor unchanged.
        const size_t cursor = marked.find('|');
        std::string text = marked;
        text.erase(cursor, 1);
        // A new analyzer for each call, so an answer reflects the tree as it is now and not what
        // an earlier entry left in memory.
        Analyzer analyzer(Revision::Later);
        analyzer.get_context()->root_path = tree.str();
        io::Buffer src = io::Buffer::from_string(text);
        ast::Module* module = analyzer.process_document(tree.str("app/doc.zs"), &src);
        return answer_scan(analyzer, module, static_cast<int64_t>(cursor), "completion", text);
    }

    // The labels of the items that would import a standard-library module.
    static std::set<std::string> auto_imports(const boost::json::object& answer) {
        // Each string is the module, a blank and the label, as in "std/good Good". Being a set, it
        // hides repeats: a count of 1 means offered at least once.
        std::set<std::string> found;
        for (const boost::json::value& item : answer.at("completions").as_array()) {
            const boost::json::object& entry = item.as_object();
            if (const boost::json::value* from = entry.if_contains("autoImport")) {
                found.insert(std::string(from->as_string()) + " " + std::string(entry.at("label").as_string()));
            }
        }
        return found;
    }

    // Compares the label alone, so an auto-import item counts as well as a name in scope. An
    // answer without "completions" makes at() throw instead of returning false.
    static bool offers(const boost::json::object& answer, const std::string& label) {
        for (const boost::json::value& item : answer.at("completions").as_array()) {
            if (item.as_object().at("label").as_string() == label) return true;
        }
        return false;
    }

    zk_test::TempTree tree;
};

// The cursor stands in the body after `local` is declared, with nothing typed yet, so both `local`
// and `main` are in scope.
const char* const kDocument = "func main() {\n    let local = 1;\n    |\n}\n";

TEST_F(CompletionOnDisk, EntriesThatAreNoReadableModuleFileArePassedOver) {
    lay_out_std();
    struct Entry {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    // Each entry is a different trap for a plain open and read: a pipe with no writer can block,
    // /dev/zero never ends, and a link to itself cannot be resolved.
    const Entry entries[] = {
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a directory", [](const std::string& path) { fs::create_directory(path); }},
        {"a link to a device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
        {"a link to itself", [](const std::string& path) { fs::create_symlink(path, path); }},
        {"a link to nothing", [](const std::string& path) { fs::create_symlink(path + ".gone", path); }},
    };
    for (const Entry& entry : entries) {
        // Both extensions are tried because a module may be found under either one; rough.z
        // further down is a module with the short one.
        for (const char* extension : {".zs", ".z"}) {
            const std::string path = std_path(std::string("bad") + extension);
            entry.make(path);
            boost::json::object answer = complete(kDocument);
            EXPECT_TRUE(offers(answer, "local")) << entry.what;
            EXPECT_EQ(auto_imports(answer).count("std/good Good"), 1u) << entry.what;
            for (const std::string& item : auto_imports(answer)) {
                // rfind with position 0 can match only at the start, so npos means the item does
                // not come from a module whose path begins with "std/bad".
                EXPECT_EQ(item.rfind("std/bad", 0), std::string::npos) << entry.what << ": " << item;
            }
            // After `bad.` the module the name would lead to cannot be read.
            EXPECT_TRUE(complete("func main() {\n    bad.|\n}\n").at("completions").as_array().empty())
                << entry.what;
            // Clears the path for the next entry, since mkfifo and create_symlink fail on an
            // existing name. For a link this removes the link itself, not its target.
            fs::remove_all(path);
        }
    }
}

TEST_F(CompletionOnDisk, AStandardLibraryDirectoryThatCannotBeListedOffersTheScopeAlone) {
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const std::string std_dir = tree.str("src/stdlib/std");
    // The first case makes nothing and relies on the fixture not having created "std". The others
    // put something that is no directory at that very path.
    const Case cases[] = {
        {"missing", [] {}},
        {"a regular file", [&] { tree.file("src/stdlib/std", "not a directory"); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(std_dir.c_str(), 0600), 0); }},
        {"a link to itself", [&] { fs::create_symlink(std_dir, std_dir); }},
    };
    for (const Case& c : cases) {
        c.make();
        boost::json::object answer = complete(kDocument);
        EXPECT_TRUE(offers(answer, "local")) << c.what;
        EXPECT_TRUE(offers(answer, "main")) << c.what;
        EXPECT_TRUE(auto_imports(answer).empty()) << c.what;
        EXPECT_TRUE(complete("func main() {\n    good.|\n}\n").at("completions").as_array().empty()) << c.what;
        // Frees the path for the next case. For the missing directory there is nothing to remove,
        // which remove_all does not treat as an error.
        fs::remove_all(std_dir);
    }
}

TEST_F(CompletionOnDisk, AModuleWithErrorsIsStillOffered) {
    lay_out_std();
    // Two kinds of error: a field of an undeclared type, and a second struct that breaks off in
    // the middle of its declaration. Rough itself must still be offered.
    tree.file("src/stdlib/std/rough.z", "export struct Rough { a: Missing; }\nexport struct (\n");
    boost::json::object answer = complete(kDocument);
    EXPECT_EQ(auto_imports(answer).count("std/rough Rough"), 1u);
}

// ---- Construct expressions -----------------------------------------------------

// A construct expression's fields and constructor, with the construct typed
// as the struct it names: that is all the completion reads of it.
class ConstructCompletion : public ::testing::Test {
protected:
    boost::json::object answer(const std::string& marked, const char* operation) {
        const size_t cursor = marked.find('|');
        text = marked;
        text.erase(cursor, 1);
        analyzer.get_context()->root_path = ZK_SOURCE_DIR "/zel-root";
        src = io::Buffer::from_string(text);
        ast::Module* module = analyzer.process_document("/virtual/doc.zs", &src);
        // This scan only finds the construct under the cursor. The type set below stays on the
        // module's tree, which answer_scan then reads, so it has to be set before that call.
        const ScanResult scanned = analyzer.scan(module, Pos::from_offset(static_cast<int64_t>(cursor)));
        // A type the analyzer has already resolved is kept; only an untyped construct is matched
        // by name against the top-level structs of the document.
        if (ast::Node* construct = scanned.construct_expr; construct && !construct->resolved_type) {
            Resolver resolver = analyzer.get_resolver();
            for (ast::Node* decl : module->root->data.root->top_level_decls) {
                if (decl->type == ast::NodeType::StructDecl && decl->name == construct_type(construct)) {
                    if (ZelTypeStruct* record = resolver.resolve_struct_type(decl->resolved_type)) {
                        construct->resolved_type = record->type;
                    }
                }
            }
        }
        return answer_scan(analyzer, module, static_cast<int64_t>(cursor), operation, text);
    }

    static std::string construct_type(const ast::Node* construct) {
        const ast::Node* type = construct->data.construct_expr->type;
        return type && type->token ? type->token->str : "";
    }

    Analyzer analyzer{Revision::Later};
    io::Buffer src = io::Buffer::from_string("");
    std::string text;
};

// T has a method but no constructor, while P has `new` with two parameters, so T serves the field
// cases and P the signature cases.
const char* const kStructs =
    "struct T {\n    a: int;\n    b: int;\n    c: string;\n    func m() {}\n}\n"
    "struct P {\n    x: int;\n    y: int;\n    func new(x: int, y: int) {\n        this.x = x;\n"
    "        this.y = y;\n    }\n}\n";

// The parameter `c` shares its name with a field of T, which makes c the one field that the
// shorthand after a colon can offer.
std::string in_function(const std::string& body) {
    return std::string(kStructs) + "func f(c: string) {\n    " + body + "\n}\n";
}

TEST_F(ConstructCompletion, TheFieldsNotInitialisedYet) {
    struct Case {
        const char* what;
        std::string source;
        std::string expected;
    };
    const std::string b = R"({"label":"b","kind":"Field","detail":"int","insertText":"b: "})";
    const std::string c = R"({"label":"c","kind":"Field","detail":"string","insertText":"c: "})";
    const Case cases[] = {
        {"after a first initialiser", in_function("let t = T{a: 1, |};"), "[" + b + "," + c + "]"},
        {"before any", in_function("let t = T{|};"),
         R"([{"label":"a","kind":"Field","detail":"int","insertText":"a: "},)" + b + "," + c + "]"},
        // Right after a colon, the remaining fields named like a visible
        // name, bare: the value shorthand.
        {"right after a colon", in_function("let t = T{a:|};"),
         R"([{"label":"c","kind":"Field","detail":"string","insertText":"c"}])"},
        {"a blank after the colon", in_function("let t = T{a: |};"), "[" + b + "," + c + "]"},
        {"unclosed, at the end of the body", in_function("let t = T{a: 1, |"), "[" + b + "," + c + "]"},
        {"every field given", in_function("let t = T{a: 1, b: 2, c: c, |};"), "[]"},
    };
    for (const Case& k : cases) {
        // Compares the whole serialized text, so the order of items and of keys counts, and an
        // extra item such as the method `m` would fail too.
        EXPECT_EQ(boost::json::serialize(answer(k.source, "completion")),
                  std::string(R"({"completions":)") + k.expected + "}")
            << k.what;
    }
}

TEST_F(ConstructCompletion, TheConstructorsSignatureCountsPositionalValues) {
    // Label pairs are start and end offsets, end excluded: in "P{x: int, y: int}", 2 to 8 is "x:
    // int" and 10 to 16 is "y: int". The text stops before the active parameter's number, which
    // each check adds with the closing braces.
    const std::string help = R"({"signatureHelp":{"signatures":[{"label":"P{x: int, y: int}","parameters":)"
                             R"([{"label":[2,8]},{"label":[10,16]}]}],"activeSignature":0,"activeParameter":)";
    EXPECT_EQ(boost::json::serialize(answer(in_function("let p = P{1, |};"), "signatureHelp")), help + "1}}");
    EXPECT_EQ(boost::json::serialize(answer(in_function("let p = P{|1, 2};"), "signatureHelp")), help + "0}}");
    // One comma precedes the cursor here as in the first check, but `x: 1` is named and not
    // positional, so the active parameter stays 0.
    EXPECT_EQ(boost::json::serialize(answer(in_function("let p = P{x: 1, |};"), "signatureHelp")), help + "0}}");
    // No constructor: nothing to show.
    EXPECT_EQ(boost::json::serialize(answer(in_function("let t = T{|};"), "signatureHelp")), "{}");
}

}  // namespace
}  // namespace zk
