// The facade's document roads as the add-on drives them: the document
// pipeline (with the document that is the runtime file itself) and the
// format road, each with the package configuration found above the document.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "analyzer/analyzer.h"
#include "context/compilation_context.h"
#include "package_config/package_config.h"
#include "temp_tree.h"
#include "util/io.h"
#include "read_file.h"
#include "test_paths.h"

namespace zk {
namespace {

using zk_test::kRoot;

using zk_test::read_file;

// The message of the std::runtime_error that `road` throws.
template <typename Road>
std::string runtime_error_of(Road&& road) {
    try {
        road();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // Returned rather than failing here, so the caller's comparison shows it beside the expected
    // message. Exceptions of other types pass through to the test.
    return "(no exception)";
}

class DocumentRoads : public ::testing::Test {
protected:
    // The body runs after the member initializers, so `ctx` already points into `analyzer`. Tests
    // that need another root overwrite this one before processing.
    DocumentRoads() { ctx->root_path = kRoot; }

    ast::Module* process(const std::string& file, const std::string& text) {
        io::Buffer src = io::Buffer::from_string(text);
        return analyzer.process_document(file, &src);
    }
    // The text comes from the buffer and not from disk, so a path such as "/nowhere/doc.zs" works
    // without a file there.
    FormattedDocument format(const std::string& file, const std::string& text) {
        io::Buffer src = io::Buffer::from_string(text);
        return analyzer.format_document(file, &src);
    }

    Analyzer analyzer;
    // Must stay declared after `analyzer`: members are initialized in declaration order, and this
    // one calls into it.
    CompilationContext* ctx = analyzer.get_context();
    zk_test::TempTree tree;
};

TEST_F(DocumentRoads, ADocumentIsProcessedAfterTheRuntimeInAPackageWithItsConfiguration) {
    // The comment and the trailing comma are deliberate: the configuration must be read as JSON
    // with both allowed.
    tree.file("package.jsonc", "// ours\n{\"name\": \"demo\",}\n");
    const std::string file = tree.file("src/doc.zs");
    // A resolver diagnostic: the document was resolved, not only parsed.
    ast::Module* module = process(file, "func main() {}\nunion U { a: int; }\n");
    ASSERT_NE(module, nullptr);
    ASSERT_NE(ctx->rt_module, nullptr);
    EXPECT_NE(module, ctx->rt_module);
    // The document's own package is listed under the key ".", which is also what the runtime test
    // below looks up to show that there is none.
    EXPECT_EQ(module->package, *ctx->package_map.get("."));
    ASSERT_NE(module->package->config, nullptr);
    EXPECT_EQ(module->package->config->name, "demo");
    ASSERT_FALSE(module->errors.empty());
    EXPECT_EQ(module->errors[0].message, "'union' types are not allowed in safe mode");
    // Lines count from 0: the union stands on the second line of the text.
    EXPECT_EQ(module->errors[0].pos.line, 1);
}

TEST_F(DocumentRoads, TheRuntimeFileIsProcessedOnceFromTheDocumentsText) {
    const std::string runtime = kRoot + "/src/stdlib/runtime.zs";
    // Named through another path to the same file, with the text the editor holds.
    const std::string alias = kRoot + "/src/stdlib/../stdlib/runtime.zs";
    // The appended line exists only in the text passed in, so the errors expected below can appear
    // only if that text was used instead of the file on disk.
    ast::Module* module = process(alias, read_file(runtime) + "\nfunc broken( {\n");
    ASSERT_NE(module, nullptr);
    // The same pointer shows that the alias was recognized as the runtime file and not processed
    // as a second module.
    EXPECT_EQ(module, ctx->rt_module);
    EXPECT_FALSE(module->errors.empty());
    EXPECT_EQ(ctx->package_map.get("."), nullptr);  // no document package beside it
}

TEST_F(DocumentRoads, TheRuntimeFileWithItsOwnTextHasNoErrors) {
    const std::string runtime = kRoot + "/src/stdlib/runtime.zs";
    // The counterpart of the test above: with the text unchanged there are no errors, so those
    // seen there come from the appended line.
    ast::Module* module = process(runtime, read_file(runtime));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module, ctx->rt_module);
    EXPECT_TRUE(module->errors.empty());
}

TEST_F(DocumentRoads, AnExtensionThatIsNoModuleNamesTheKnownOnes) {
    // A name that is only a dot and a suffix, like ".zs", has no extension, and of several
    // suffixes just the last counts: "doc.zs.orig" gives ".orig".
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"/nowhere/x", "unknown module extension: '' (expected .zs or .z)"},
        {"/nowhere/.zs", "unknown module extension: '' (expected .zs or .z)"},
        {"/nowhere/doc.txt", "unknown module extension: '.txt' (expected .zs or .z)"},
        {"/nowhere/doc.zs.orig", "unknown module extension: '.orig' (expected .zs or .z)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(runtime_error_of([&] { process(c.file, ""); }), c.message);
        EXPECT_EQ(runtime_error_of([&] { format(c.file, ""); }), c.message);
    }
}

TEST_F(DocumentRoads, AMissingStandardLibrarySaysWhenNoRootIsSet) {
    const std::string missing = tree.str("no-root");
    ctx->root_path = missing;
    // With a root set, the message is the bare path; the hint about configuring a root is expected
    // only for the empty root below.
    EXPECT_EQ(runtime_error_of([&] { process("/nowhere/doc.zs", ""); }),
              "unable to open file '" + missing + "/src/stdlib/intrinsics.zs'");
    // Without a root the library is looked for below the working directory.
    ctx->root_path.clear();
    EXPECT_EQ(runtime_error_of([&] { process("/nowhere/doc.zs", ""); }),
              "unable to open file 'src/stdlib/intrinsics.zs' (no Zel root configured: call configure with "
              "\"zelRoot\", or set ZEL_ROOT or ZEL_HOME)");
}

TEST_F(DocumentRoads, FormatGivesTheTextOnlyWithoutErrors) {
    const struct {
        const char* source;
        size_t errors;
        // Null and "" differ: the empty source formats to an empty text that is present, while a
        // source with errors gives no text at all.
        const char* formatted;  // null: no text
    } cases[] = {
        {"func main() int {\nreturn 1+2;\n}\n", 0, "func main() int {\n    return 1 + 2;\n}\n"},
        {"// kept\nfunc main() {}", 0, "// kept\nfunc main() {}\n"},
        {"", 0, ""},
        {"func main( {\n}\nfunc f( {\n}\n", 2, nullptr},
        {"let x = $;", 1, nullptr},  // a lexical error, alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        FormattedDocument document = format("/nowhere/doc.zs", c.source);
        // The module is there even when formatting gives no text, so that its errors can be read.
        ASSERT_NE(document.module, nullptr);
        EXPECT_EQ(document.module->errors.size(), c.errors);
        if (c.formatted) {
            ASSERT_TRUE(document.formatted.has_value());
            EXPECT_EQ(*document.formatted, c.formatted);
        } else {
            EXPECT_FALSE(document.formatted.has_value());
        }
    }
}

TEST_F(DocumentRoads, FormatNeedsNoStandardLibraryAndReadsThePackageConfiguration) {
    // Processing a document with such a root throws, as tested above; formatting must succeed with
    // it.
    ctx->root_path = tree.str("no-root");
    tree.file("package.jsonc", "{\"name\": \"demo\"}");
    FormattedDocument document = format(tree.file("doc.zs"), "func main() {}");
    ASSERT_NE(document.module, nullptr);
    // Still null after formatting: the runtime was never loaded.
    EXPECT_EQ(ctx->rt_module, nullptr);
    ASSERT_NE(document.module->package->config, nullptr);
    EXPECT_EQ(document.module->package->config->name, "demo");
    // Compares the optional itself, so a missing text fails here too.
    EXPECT_EQ(document.formatted, "func main() {}\n");
}

}  // namespace
}  // namespace zk
