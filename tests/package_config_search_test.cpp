#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "analyzer/package_config_search.h"
#include "context/compilation_context.h"
#include "package_config/package_config.h"
#include "util/io.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;
using zk::CompilationContext;
using zk::PackageConfig;
using zk_test::TempTree;

class PackageConfigSearchTest : public ::testing::Test {
protected:
    PackageConfigSearchTest() { package = ctx.add_package("."); }

    // The name of the configuration attached to the package, or "<none>".
    std::string attached_name() const {
        if (!package->config) return "<none>";
        return package->config->name.value_or("<absent>");
    }

    TempTree tree;
    CompilationContext ctx;
    zk::ast::Package* package = nullptr;
};

TEST_F(PackageConfigSearchTest, NearestFileWins) {
    tree.file("w/package.jsonc", R"({"name": "outer"})");
    tree.file("w/a/package.jsonc", R"({"name": "inner"})");
    zk::load_package_config(&ctx, package, tree.str("w/a/b/doc.zs"));
    EXPECT_EQ(attached_name(), "inner");
    ASSERT_EQ(ctx.package_configs.size(), 1u);
    EXPECT_EQ(ctx.package_configs[0].get(), package->config);

    // The document's own directory counts, and the file need not exist.
    tree.file("w/a/b/package.jsonc", R"({"name": "own"})");
    zk::load_package_config(&ctx, package, tree.str("w/a/b/missing.zs"));
    EXPECT_EQ(attached_name(), "own");
    // The earlier configuration stays owned.
    EXPECT_EQ(ctx.package_configs.size(), 2u);
}

TEST_F(PackageConfigSearchTest, FirstExistingEntryEndsTheSearch) {
    tree.file("w/package.jsonc", R"({"name": "outer"})");

    // Unparsable nearest file: no configuration, nothing reported, no fallback upward.
    tree.file("w/a/b/package.jsonc", R"({"name": )");
    testing::internal::CaptureStdout();
    zk::load_package_config(&ctx, package, tree.str("w/a/b/doc.zs"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(attached_name(), "<none>");

    // A directory of that name is found, but holds nothing to read.
    tree.dir("w/c/package.jsonc");
    zk::load_package_config(&ctx, package, tree.str("w/c/doc.zs"));
    EXPECT_EQ(attached_name(), "<none>");

    // So is a pipe, which must not block the request.
    tree.dir("w/d");
    ASSERT_EQ(::mkfifo(tree.str("w/d/package.jsonc").c_str(), 0600), 0);
    zk::load_package_config(&ctx, package, tree.str("w/d/doc.zs"));
    EXPECT_EQ(attached_name(), "<none>");
    EXPECT_TRUE(ctx.package_configs.empty());

    // A file over the size bound is not read.
    fs::resize_file(tree.file("w/f/package.jsonc"), zk::io::kMaxFileSize + 1);
    zk::load_package_config(&ctx, package, tree.str("w/f/doc.zs"));
    EXPECT_EQ(attached_name(), "<none>");
    EXPECT_TRUE(ctx.package_configs.empty());

    // A link to the real file is read through.
    tree.dir("w/e");
    fs::create_symlink(tree.str("w/package.jsonc"), tree.root() / "w/e/package.jsonc");
    zk::load_package_config(&ctx, package, tree.str("w/e/doc.zs"));
    EXPECT_EQ(attached_name(), "outer");
}

struct TextCase {
    const char* what;
    std::string text;
    bool attached;
};

TEST_F(PackageConfigSearchTest, FileTextTable) {
    const std::string deep32 = std::string(32, '[') + std::string(32, ']');
    const std::string deep33 = std::string(33, '[') + std::string(33, ']');
    const TextCase cases[] = {
        {"comments and trailing commas", "// top\n{ /* block */ \"name\": \"c\", \"include\": [\"a\",],\n}", true},
        {"empty array", "[]", true},
        {"number", "7", true},
        {"depth 32", deep32, true},
        {"depth 33", deep33, false},
        {"empty file", "", false},
        {"truncated", "{\"name\": \"x\"", false},
        {"invalid UTF-8", "{\"name\": \"\xff\xfe\"}", false},
        {"overlong UTF-8", "{\"name\": \"\xc0\xaf\"}", false},
        {"valid UTF-8", "{\"name\": \"\xc3\xa9\"}", true},
        {"two values", "{} {}", false},
        {"byte-order mark", "\xef\xbb\xbf{}", false},
    };
    for (const TextCase& c : cases) {
        TempTree local;
        local.file("package.jsonc", c.text);
        CompilationContext context;
        zk::ast::Package* pkg = context.add_package(".");
        zk::load_package_config(&context, pkg, local.str("doc.zs"));
        EXPECT_EQ(pkg->config != nullptr, c.attached) << c.what;
        EXPECT_EQ(context.package_configs.size(), c.attached ? 1u : 0u) << c.what;
    }
}

TEST_F(PackageConfigSearchTest, DefaultsAndRevision) {
    tree.file("package.jsonc", R"({"version": "2.0", "include": ["x",]})");
    zk::load_package_config(&ctx, package, tree.str("doc.zs"));
    ASSERT_NE(package->config, nullptr);
    EXPECT_EQ(package->config->revision, zk::Revision::Earlier);
    EXPECT_EQ(package->config->name, "");
    EXPECT_FALSE(package->config->version.has_value());
    EXPECT_EQ(package->config->include, (zk::array<std::string>{"x"}));
    EXPECT_FALSE(package->config->c_interop.has_value());

    CompilationContext later(zk::Revision::Later);
    zk::ast::Package* later_package = later.add_package(".");
    zk::load_package_config(&later, later_package, tree.str("doc.zs"));
    ASSERT_NE(later_package->config, nullptr);
    EXPECT_EQ(later_package->config->revision, zk::Revision::Later);
    EXPECT_FALSE(later_package->config->name.has_value());
    EXPECT_EQ(later_package->config->version, "2.0");
}

TEST_F(PackageConfigSearchTest, WrongTypesRaiseRuntimeErrors) {
    tree.file("package.jsonc", R"({"c_interop": {"enabled": "yes"}})");
    try {
        zk::load_package_config(&ctx, package, tree.str("doc.zs"));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "bool required");
    }
    EXPECT_EQ(package->config, nullptr);
    EXPECT_TRUE(ctx.package_configs.empty());
}

TEST_F(PackageConfigSearchTest, NothingToSearch) {
    tree.file("package.jsonc", R"({"name": "here"})");
    // No package: nothing happens.
    zk::load_package_config(&ctx, nullptr, tree.str("doc.zs"));
    EXPECT_TRUE(ctx.package_configs.empty());

    // A path without directory part searches nothing, even where a file lies
    // in the working directory; a relative path is searched as written.
    const fs::path saved = fs::current_path();
    fs::current_path(tree.root());
    zk::load_package_config(&ctx, package, "doc.zs");
    EXPECT_EQ(attached_name(), "<none>");
    zk::load_package_config(&ctx, package, "");
    EXPECT_EQ(attached_name(), "<none>");
    tree.dir("sub");
    zk::load_package_config(&ctx, package, "sub/doc.zs");
    EXPECT_EQ(attached_name(), "<none>");  // "sub", then "" ends the search
    zk::load_package_config(&ctx, package, "./doc.zs");
    EXPECT_EQ(attached_name(), "here");
    fs::current_path(saved);
}

TEST_F(PackageConfigSearchTest, OddPathsEndTheWalk) {
    // Relative paths are searched from a working directory deep inside the
    // tree, so that even "../../../.." stays in it. The walks that leave the
    // tree (absolute paths above it) take the machine to have no
    // "package.jsonc" in "/" or in the temporary directory.
    tree.file("package.jsonc", R"({"name": "top"})");
    tree.file("w/package.jsonc", R"({"name": "w"})");
    tree.file("w/x/y/z/v/package.jsonc", R"({"name": "cwd"})");
    tree.file("w/x/y/z/v/a/package.jsonc", R"({"name": "a"})");
    struct Case {
        std::string path;
        const char* found;
    };
    const Case cases[] = {
        {"/", "<none>"},
        {"//", "<none>"},
        {"/doc.zs", "<none>"},
        {std::string(4000, '/'), "<none>"},
        // Searched as written: the nearest directory of the text is "../../../..".
        {"../../../../doc.zs", "w"},
        {"a//b///doc.zs", "a"},
        {"./././doc.zs", "cwd"},
        // A file named ".." with no directory part: nothing to search.
        {"..", "<none>"},
        // Through components that do not exist, up to the tree itself.
        {tree.str("x/../../y/./doc.zs"), "top"},
    };
    const fs::path saved = fs::current_path();
    fs::current_path(tree.root() / "w/x/y/z/v");
    for (const Case& c : cases) {
        package->config = nullptr;
        EXPECT_NO_THROW(zk::load_package_config(&ctx, package, c.path)) << c.path.substr(0, 40);
        EXPECT_EQ(attached_name(), c.found) << c.path.substr(0, 40);
    }
    fs::current_path(saved);
}

// A candidate that cannot be opened is passed over, and the search goes on
// upward as if it were absent.
TEST_F(PackageConfigSearchTest, CandidatesThatCannotBeOpenedArePassedOver) {
    const std::string long_name(300, 'n');
    struct Case {
        const char* what;
        std::function<std::string(const TempTree&)> lay_out;  // gives the document's path
        bool runs_as_root;                                      // root reads whatever permissions say
    };
    const Case cases[] = {
        {"a link to itself",
         [](const TempTree& t) {
             t.dir("w/a");
             fs::create_symlink("package.jsonc", t.root() / "w/a/package.jsonc");
             return t.str("w/a/doc.zs");
         },
         true},
        {"links to each other",
         [](const TempTree& t) {
             t.dir("w/a");
             fs::create_symlink("other", t.root() / "w/a/package.jsonc");
             fs::create_symlink("package.jsonc", t.root() / "w/a/other");
             return t.str("w/a/doc.zs");
         },
         true},
        {"a directory name longer than the file system allows",
         [&](const TempTree& t) { return t.str("w/" + long_name + "/doc.zs"); }, true},
        {"a file that may not be read",
         [](const TempTree& t) {
             fs::permissions(t.file("w/a/package.jsonc", R"({"name": "inner"})"), fs::perms::none);
             return t.str("w/a/doc.zs");
         },
         false},
        {"a directory that may not be searched",
         [](const TempTree& t) {
             t.file("w/a/package.jsonc", R"({"name": "inner"})");
             fs::permissions(t.str("w/a"), fs::perms::owner_write | fs::perms::owner_read);
             return t.str("w/a/doc.zs");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.runs_as_root && ::geteuid() == 0) {
            std::cout << "[ SKIPPED  ] " << c.what << ": permissions do not bind root\n";
            continue;
        }
        TempTree local;
        local.file("w/package.jsonc", R"({"name": "outer"})");
        const std::string document = c.lay_out(local);
        CompilationContext context;
        zk::ast::Package* pkg = context.add_package(".");
        EXPECT_NO_THROW(zk::load_package_config(&context, pkg, document));
        ASSERT_NE(pkg->config, nullptr);
        EXPECT_EQ(pkg->config->name, "outer");
        std::error_code ignored;
        fs::permissions(local.str("w/a"), fs::perms::owner_all, ignored);
    }
}

}  // namespace
