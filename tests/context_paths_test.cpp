/*
 * These tests pin down how a compilation context turns import strings and file paths into packages
 * and modules. An import is split into a package id and a module path, and that pair is then
 * looked up on disk below the root or, for a leading dot, below the importing directory. A file
 * can then be placed in a package as a module whose id follows from its position under the
 * package's source directory. The fixtures build a tree of files and point the context at it
 * before any lookup, so order matters within a test. The last group compares the cached canonical
 * form of a path with the one std::filesystem gives.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ast/module.h"
#include "context/compilation_context.h"
#include "context/file_status.h"
#include "temp_tree.h"

namespace {

namespace fs = std::filesystem;
using zk::CompilationContext;
using zk::ModulePathInfo;
using zk::ast::PackageKind;
using zk_test::TempTree;

// The package id keeps its slashes. The module path is joined with dots for ordinary packages but
// keeps slashes below "std".
struct ImportSplit {
    std::string path;
    std::string package_id;
    std::string module_path;
};

// An ordinary package takes up to two components and the rest becomes the module path, so
// "a/b/c/d" gives "a/b" and "c.d". "std" takes one component, and it must match whole and come
// first: "stdx/y" and "x/std/a/b" follow the ordinary rule. Empty components are dropped, which is
// why "//a///b//c/" splits like "a/b/c".
TEST(ContextPathsTest, ImportPathSplit) {
    const ImportSplit cases[] = {
        {"a/b/c/d", "a/b", "c.d"},
        {"a/b/c", "a/b", "c"},
        {"a/b", "a/b", ""},
        {"a", "a", ""},
        {"std", "std", ""},
        {"std/io", "std", "io"},
        {"std/io/file", "std", "io/file"},
        {"/std//io/", "std", "io"},
        {"//a///b//c/", "a/b", "c"},
        {"", "", ""},
        {"/", "", ""},
        {"///", "", ""},
        {"stdx/y", "stdx/y", ""},
        {"x/std/a/b", "x/std", "a.b"},
    };
    for (const ImportSplit& c : cases) {
        auto [package_id, module_path] = CompilationContext::parse_import_path(c.path);
        EXPECT_EQ(package_id, c.package_id) << "import " << c.path;
        EXPECT_EQ(module_path, c.module_path) << "import " << c.path;
    }
}

// The first character alone decides, so ".x" counts as relative although it has no slash, while
// "x/./y" does not because its dot comes later.
TEST(ContextPathsTest, RelativePathIsALeadingDot) {
    EXPECT_TRUE(zk::is_relative_path("./x"));
    EXPECT_TRUE(zk::is_relative_path("../x"));
    EXPECT_TRUE(zk::is_relative_path(".x"));
    EXPECT_TRUE(zk::is_relative_path("."));
    EXPECT_FALSE(zk::is_relative_path(""));
    EXPECT_FALSE(zk::is_relative_path("/x"));
    EXPECT_FALSE(zk::is_relative_path("x/./y"));
}

class ModuleLookupTest : public ::testing::Test {
protected:
    // A new context takes its root from the environment, so it is cleared here to keep the
    // machine's settings out of the lookups. Tests that need a root set it themselves.
    ModuleLookupTest() { ctx.root_path.clear(); }

    // Compares all four fields of a lookup result. The fatal assertion protects the dereferences
    // below it, but it leaves only this helper: the calling test goes on with its next check.
    static void expect_info(const std::optional<ModulePathInfo>& info, const std::string& path, bool is_directory,
                            const std::string& entry_path, const std::string& package_id_path) {
        ASSERT_TRUE(info.has_value()) << "expected a module at " << path;
        EXPECT_EQ(info->path, path);
        EXPECT_EQ(info->is_directory, is_directory);
        EXPECT_EQ(info->entry_path, entry_path);
        EXPECT_EQ(info->package_id_path, package_id_path);
    }

    // Declared before the context, so the tree is built first and destroyed last.
    TempTree tree;
    CompilationContext ctx;
};

TEST_F(ModuleLookupTest, ModuleAtPathRules) {
    // A directory comes before a file of the same name, "_index.zs" before "_index.z".
    tree.file("both/_index.zs");
    tree.file("both/_index.z");
    tree.file("both.zs");
    // For a directory, the path names the directory and the entry path names its index file. The
    // "p" passed in comes back unchanged as the package id.
    expect_info(ctx.find_module_at_path(tree.str("both"), "p"), tree.str("both"), true,
                tree.str("both/_index.zs"), "p");

    // With no "_index.zs" present, the lookup falls back to "_index.z".
    tree.file("managed/_index.z");
    expect_info(ctx.find_module_at_path(tree.str("managed"), "p"), tree.str("managed"), true,
                tree.str("managed/_index.z"), "p");

    // A directory without index file is still a (directory) result.
    tree.dir("bare");
    // The empty entry path is how a caller can tell that the directory has no index file.
    expect_info(ctx.find_module_at_path(tree.str("bare"), "p"), tree.str("bare"), true, "", "p");

    // The written extension is replaced, "zs" before "z"; a missing one is appended.
    tree.file("x.zs");
    tree.file("x.z");
    tree.file("y.z");
    // "x.z" exists and is named exactly, yet "x.zs" is returned: the extension is stripped to "x"
    // and the candidates are tried in order.
    expect_info(ctx.find_module_at_path(tree.str("x.z"), "p"), tree.str("x.zs"), false, tree.str("x.zs"), "p");
    expect_info(ctx.find_module_at_path(tree.str("x"), "p"), tree.str("x.zs"), false, tree.str("x.zs"), "p");
    expect_info(ctx.find_module_at_path(tree.str("x.txt"), "p"), tree.str("x.zs"), false, tree.str("x.zs"), "p");
    expect_info(ctx.find_module_at_path(tree.str("y"), "p"), tree.str("y.z"), false, tree.str("y.z"), "p");
    // The replacement works in the other direction too: "y.zs" is absent, so the lookup for it
    // ends at "y.z".
    expect_info(ctx.find_module_at_path(tree.str("y.zs"), "p"), tree.str("y.z"), false, tree.str("y.z"), "p");

    EXPECT_FALSE(ctx.find_module_at_path(tree.str("missing"), "p").has_value());
    EXPECT_FALSE(ctx.find_module_at_path(tree.str("missing/deeper/x"), "p").has_value());
    // A path through a file is not found rather than an error.
    EXPECT_FALSE(ctx.find_module_at_path(tree.str("x.zs/inner"), "p").has_value());
}

// The import text is appended to the importing directory as it stands, so "./x" yields base +
// "/./x.zs" and the dot steps stay in the result. The package id path is "." for these imports.
TEST_F(ModuleLookupTest, RelativeImports) {
    tree.file("p/q/x.zs");
    tree.file("p/q/x.z");
    tree.file("p/sibling.z");
    const std::string base = tree.str("p/q");
    expect_info(ctx.find_module_path("./x", base), base + "/./x.zs", false, base + "/./x.zs", ".");
    expect_info(ctx.find_module_path("./x.z", base), base + "/./x.zs", false, base + "/./x.zs", ".");
    expect_info(ctx.find_module_path("../sibling", base), base + "/../sibling.z", false, base + "/../sibling.z", ".");
    EXPECT_FALSE(ctx.find_module_path("./nothing", base).has_value());
    // Relative imports never create packages.
    EXPECT_TRUE(ctx.package_map.empty());
}

TEST_F(ModuleLookupTest, StandardLibraryImports) {
    // The root has to be set before init_rt_stdlib, which derives the source directories of both
    // packages from it.
    ctx.root_path = tree.str();
    tree.file("src/stdlib/std/_index.zs");
    tree.file("src/stdlib/std/io/file.z");
    tree.file("src/stdlib/runtime.zs");
    ctx.init_rt_stdlib();
    const std::string std_dir = tree.str("src/stdlib/std");

    // "std/io/file" splits into "std" and "io/file", and the second part is appended to the source
    // directory of "std". The importing directory plays no part because the import has no leading
    // dot.
    expect_info(ctx.find_module_path("std/io/file", "/anywhere"), std_dir + "/io/file.z", false,
                std_dir + "/io/file.z", "std");
    // "std" alone is the source directory itself (joined with an empty module path).
    expect_info(ctx.find_module_path("std", "/anywhere"), std_dir + "/", true, std_dir + "/_index.zs", "std");
    EXPECT_FALSE(ctx.find_module_path("std/io/missing", "/anywhere").has_value());

    // The empty package id names the runtime package.
    for (const char* path : {"", "/", "//"}) {
        auto info = ctx.find_module_path(path, "/anywhere");
        ASSERT_TRUE(info.has_value()) << "import '" << path << "'";
        EXPECT_TRUE(info->is_directory);
        EXPECT_EQ(info->package_id_path, "");
        // Normalizing removes doubled separators but keeps a trailing one, and path comparison
        // tells "stdlib/" from "stdlib". The result must therefore still end in a separator.
        EXPECT_EQ(fs::path(info->path).lexically_normal(), fs::path(tree.str("src/stdlib/")));
    }
}

TEST_F(ModuleLookupTest, OtherPackagesAreRegisteredOnFirstImport) {
    ctx.root_path = tree.str();
    tree.file("src/a/b/_index.zs");
    tree.file("src/a/b/c.zs");

    // Only the root of a package other than "std" can be imported, even when
    // the file exists; the package is registered all the same.
    EXPECT_FALSE(ctx.find_module_path("a/b/c", "/anywhere").has_value());
    // A fatal check, since the pointer to this entry is dereferenced further down.
    ASSERT_NE(ctx.package_map.get("a/b"), nullptr);

    auto info = ctx.find_module_path("a/b", "/anywhere");
    // Joining the source directory with the empty module path leaves a trailing slash in the
    // result, while the package's own src_path has none.
    expect_info(info, tree.str("src/a/b") + "/", true, tree.str("src/a/b") + "/_index.zs", "a/b");
    zk::ast::Package* package = *ctx.package_map.get("a/b");
    EXPECT_EQ(package->src_path, tree.str("src/a/b"));
    EXPECT_EQ(package->kind, PackageKind::DEFAULT);
    // init_rt_stdlib is not called in this test, so "a/b" is the one package in the pool.
    EXPECT_EQ(ctx.packages.size(), 1u);  // the second import found it registered

    // No such directory, or a file where the directory should be: nothing created.
    tree.file("src/f/g");
    EXPECT_FALSE(ctx.find_module_path("missing/pkg", "/anywhere").has_value());
    EXPECT_FALSE(ctx.find_module_path("f/g", "/anywhere").has_value());
    EXPECT_EQ(ctx.packages.size(), 1u);

    // Without a root nothing is looked up on disk.
    CompilationContext rootless;
    rootless.root_path.clear();
    // The directory passed as the importer does contain src/a/b, but it is not used in place of
    // the missing root.
    EXPECT_FALSE(rootless.find_module_path("a/b", tree.str()).has_value());
    EXPECT_TRUE(rootless.package_map.empty());
}

// Import paths from user code and paths from requests can be anything: a
// lookup answers, and never throws, crashes or hangs.
TEST_F(ModuleLookupTest, OddPathsAreAnswered) {
    ctx.root_path = tree.str();
    tree.file("src/stdlib/std/_index.zs");
    tree.file("src/stdlib/runtime.zs");
    tree.file("src/pkg/_index.zs");
    // Registers "std" and the runtime package first, so the odd paths starting with "std/" and the
    // ones that reduce to nothing reach real source directories.
    ctx.init_rt_stdlib();
    const std::string base = tree.str("src/pkg");
    // Longer than the 255 bytes that common Linux file systems allow for one name. The run of 5000
    // slashes below goes past the usual 4096 byte limit for a whole path.
    const std::string long_name(300, 'n');
    const std::string very_long(5000, '/');
    // The entry with an embedded null byte needs the explicit length of 3, because a plain literal
    // would end at "a". The bytes 0xff and 0xfe are not valid UTF-8.
    const std::vector<std::string> odd = {
        ".", "..", "./", "../", "...", "./.", "./..", "../../../../../../../../../..", "/etc/passwd",
        "/..", "a/../../..", "std/../../..", "std/../../../../etc", "..//..//", "./\xff\xfe", std::string("a\0b", 3),
        "./" + long_name, long_name, very_long, "./" + very_long + "x", "std/" + long_name, " ", "./ ", "pkg",
    };
    for (const std::string& path : odd) {
        // Each path is tried from an existing directory, an empty string, the file system root and
        // a relative directory, since a leading dot joins the path to whichever of these is given.
        for (const std::string& from : {base, std::string(), std::string("/"), std::string("relative/dir")}) {
            std::optional<ModulePathInfo> info;
            // The message prints the length instead of the path, which may hold thousands of
            // characters or unprintable bytes.
            EXPECT_NO_THROW(info = ctx.find_module_path(path, from)) << path.size() << " from " << from;
            if (info && !info->is_directory) {
                // Whatever was found, a result that is a file must be its own entry point.
                // Directories are left out because their entry is an index file or empty.
                EXPECT_EQ(info->path, info->entry_path);
            }
        }
    }
}

// Something whose status cannot be learned stands where a module file would:
// it is taken, so that reading it can tell the importer why it cannot be used,
// rather than being passed over in silence or ending the request.
TEST_F(ModuleLookupTest, EntriesWhoseStatusCannotBeLearnedAreTaken) {
    // A link to itself cannot be followed: that is not "not found".
    fs::create_symlink("loop.zs", tree.root() / "loop.zs");
    // This second link makes the directory check on "loop" fail as well. The lookup has to go on
    // from there to the candidate "loop.zs".
    fs::create_symlink("loop", tree.root() / "loop");
    expect_info(ctx.find_module_at_path(tree.str("loop"), "p"), tree.str("loop.zs"), false, tree.str("loop.zs"), "p");
    expect_info(ctx.find_module_path("./loop", tree.str()), tree.str() + "/./loop.zs", false,
                tree.str() + "/./loop.zs", ".");
    // An index file of that kind.
    tree.dir("d");
    // The link target is relative to the directory holding the link, so this one also points at
    // itself.
    fs::create_symlink("_index.zs", tree.root() / "d/_index.zs");
    expect_info(ctx.find_module_at_path(tree.str("d"), "p"), tree.str("d"), true, tree.str("d/_index.zs"), "p");
    // A component longer than the file system allows.
    const std::string long_name(300, 'n');
    expect_info(ctx.find_module_path("./" + long_name, tree.str()), tree.str() + "/./" + long_name + ".zs", false,
                tree.str() + "/./" + long_name + ".zs", ".");
    // A dangling link is simply absent.
    fs::create_symlink("nowhere", tree.root() / "dangling.zs");
    // Following this link ends in "not found", unlike the self-links above, where following it
    // fails with an error. That difference decides between absent and taken.
    EXPECT_FALSE(ctx.find_module_at_path(tree.str("dangling"), "p").has_value());
    // A package directory that cannot be examined is no package.
    ctx.root_path = tree.str();
    // The directory must exist first, because create_symlink does not create parents.
    tree.dir("src");
    fs::create_symlink("pkg", tree.root() / "src/pkg");
    // The rule is the reverse of the one for module files: a directory must be confirmed before a
    // package is made for it, and the map must stay without an entry.
    EXPECT_FALSE(ctx.find_module_path("pkg", tree.str()).has_value());
    EXPECT_EQ(ctx.package_map.get("pkg"), nullptr);
}

// The root is joined with "src/stdlib/" and the given name. A root that already ends in a slash
// does not get a second one, and an empty root gives a relative path with no leading slash.
TEST(ContextPathsTest, StdlibPath) {
    CompilationContext ctx;
    ctx.root_path = "/opt/z";
    EXPECT_EQ(ctx.get_stdlib_path("runtime.zs"), "/opt/z/src/stdlib/runtime.zs");
    EXPECT_EQ(ctx.get_stdlib_path("std"), "/opt/z/src/stdlib/std");
    ctx.root_path = "/opt/z/";
    EXPECT_EQ(ctx.get_stdlib_path("intrinsics.zs"), "/opt/z/src/stdlib/intrinsics.zs");
    ctx.root_path.clear();
    EXPECT_EQ(ctx.get_stdlib_path("runtime.zs"), "src/stdlib/runtime.zs");
}

TEST(ContextPathsTest, RuntimePackages) {
    CompilationContext ctx;
    ctx.root_path = "/opt/z";
    // The call registers both packages as a side effect, and its return value is the path of the
    // runtime file.
    EXPECT_EQ(ctx.init_rt_stdlib(), "/opt/z/src/stdlib/runtime.zs");
    ASSERT_NE(ctx.stdlib_package, nullptr);
    ASSERT_NE(ctx.rt_package, nullptr);
    EXPECT_EQ(ctx.stdlib_package->id_path, "std");
    EXPECT_EQ(ctx.stdlib_package->kind, PackageKind::STDLIB);
    EXPECT_EQ(ctx.stdlib_package->src_path, "/opt/z/src/stdlib/std");
    EXPECT_EQ(ctx.rt_package->id_path, "");
    EXPECT_EQ(ctx.rt_package->kind, PackageKind::BUILTIN);
    EXPECT_EQ(ctx.rt_package->src_path, "/opt/z/src/stdlib");
    // Both packages must also be reachable by id. Otherwise a later import of "std" would create a
    // second, ordinary package beside the registered one.
    EXPECT_EQ(ctx.get_or_create_package("std"), ctx.stdlib_package);
    EXPECT_EQ(ctx.get_or_create_package(""), ctx.rt_package);
}

// add_package makes a new record even when the id is taken. The map then leads to the newest
// record, while the older one stays in the pool, so pointers to it remain usable.
TEST(ContextPathsTest, PackagesAreNeverReplacedInPlace) {
    CompilationContext ctx;
    zk::ast::Package* first = ctx.add_package("app");
    EXPECT_EQ(first->kind, PackageKind::DEFAULT);
    EXPECT_EQ(first->id_path, "app");
    EXPECT_TRUE(first->src_path.empty());
    EXPECT_TRUE(first->name.empty());
    EXPECT_TRUE(first->modules.empty());
    EXPECT_EQ(first->config, nullptr);
    EXPECT_EQ(first->entry_fn, nullptr);
    EXPECT_EQ(ctx.get_or_create_package("app"), first);

    zk::ast::Package* second = ctx.add_package("app");
    EXPECT_NE(first, second);
    EXPECT_EQ(ctx.packages.size(), 2u);
    EXPECT_EQ(ctx.get_or_create_package("app"), second);

    zk::ast::Package* created = ctx.get_or_create_package("new");
    EXPECT_EQ(created->id_path, "new");
    EXPECT_EQ(created->kind, PackageKind::DEFAULT);
    // Two records for "app" and one for "new". The lookups of "app" through get_or_create_package
    // added none.
    EXPECT_EQ(ctx.packages.size(), 3u);
}

TEST(ContextPathsTest, PlatformTagsOfTheBuild) {
    // Both add-ons run on Linux here, so both revisions carry the Linux tags.
    for (zk::Revision revision : {zk::Revision::Earlier, zk::Revision::Later}) {
        CompilationContext ctx(revision);
        const zk::map<std::string, bool>& tags = ctx.get_platform_tags();
        // Five false tags and three true ones are listed below, so together they cover the whole
        // map. A new tag has to be added to one of the lists as well as to this count.
        EXPECT_EQ(tags.size(), 8u);
        for (const char* tag : {"platform.windows", "platform.macos", "arch.arm64", "arch.x86", "arch.arm"}) {
            ASSERT_NE(tags.get(tag), nullptr) << tag;
            EXPECT_FALSE(*tags.get(tag)) << tag;
        }
        for (const char* tag : {"platform.linux", "platform.unix", "arch.x64"}) {
            ASSERT_NE(tags.get(tag), nullptr) << tag;
            EXPECT_TRUE(*tags.get(tag)) << tag;
        }
        // A tag the map does not know gives a null pointer, which is different from a known tag
        // whose value is false.
        EXPECT_EQ(tags.get("platform.freebsd"), nullptr);
    }
}

class ModuleFromPathTest : public ::testing::Test {
protected:
    // add_package leaves the source directory empty, so it is set here. Module ids are computed
    // relative to it.
    ModuleFromPathTest() {
        package = ctx.add_package("app");
        package->src_path = tree.str("src");
    }
    TempTree tree;
    CompilationContext ctx;
    zk::ast::Package* package = nullptr;
};

struct ModulePathCase {
    std::string file;  // below the package's source directory
    std::string id_path;
    std::string name;
    zk::ast::ModuleKind kind;
    std::string directory;  // below the package's source directory
};

// The id is the path below the source directory with the last extension removed and slashes turned
// into dots: "a/b/new.zs" becomes "a.b.new". Only the last extension goes, so "x.y.zs" keeps the
// name "x.y".
TEST_F(ModuleFromPathTest, IdPathsNamesAndKinds) {
    tree.file("src/io/file.zs");
    tree.file("src/io/_index.zs");
    tree.file("src/top.z");
    const ModulePathCase cases[] = {
        {"io/file.zs", "io.file", "file", zk::ast::ModuleKind::ZS, "io"},
        {"io/_index.zs", "io._index", "_index", zk::ast::ModuleKind::ZS, "io"},
        {"top.z", "top", "top", zk::ast::ModuleKind::ZM, ""},
        // Files that do not exist (yet) are placed all the same.
        {"a/b/new.zs", "a.b.new", "new", zk::ast::ModuleKind::ZS, "a/b"},
        {"io/../top.z", "top", "top", zk::ast::ModuleKind::ZM, ""},
        {"io/./file.zs", "io.file", "file", zk::ast::ModuleKind::ZS, "io"},
        {"io//file.zs", "io.file", "file", zk::ast::ModuleKind::ZS, "io"},
        {"x.y.zs", "x.y", "x.y", zk::ast::ModuleKind::ZS, ""},
    };
    for (const ModulePathCase& c : cases) {
        // Joined as plain text, so that "..", "." and doubled slashes reach the code under test as
        // written.
        const std::string path = tree.str("src") + "/" + c.file;
        zk::ast::Module* module = ctx.module_from_path(package, path, false);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->package, package);
        EXPECT_EQ(module->id_path, c.id_path) << c.file;
        EXPECT_EQ(module->name, c.name) << c.file;
        EXPECT_EQ(module->kind, c.kind) << c.file;
        // The empty case is handled apart because appending an empty path would add a trailing
        // separator, and the string comparison below would then fail.
        const fs::path expected_dir = c.directory.empty() ? tree.root() / "src" : tree.root() / "src" / c.directory;
        EXPECT_EQ(module->path, expected_dir.string()) << c.file;
        // The module keeps the canonical full path here and the bare directory in its path field.
        // The weak form is needed because one of the files does not exist.
        EXPECT_EQ(module->filename, fs::weakly_canonical(path).string()) << c.file;
        EXPECT_EQ(module->full_path(), fs::weakly_canonical(path).string()) << c.file;
    }
    // Three rows name io/file.zs and two name top.z, yet every call adds a module of its own.
    EXPECT_EQ(package->modules.size(), std::size(cases));
}

// A global id is the package id, a dot and the module's id path. The dot is left out when either
// side is empty: the runtime package gives "file", and the document package gives ".".
TEST_F(ModuleFromPathTest, GlobalIds) {
    tree.file("src/io/file.zs");
    const std::string path = tree.str("src/io/file.zs");
    EXPECT_EQ(ctx.module_from_path(package, path, false)->global_id(), "app.io.file");

    zk::ast::Package* std_package = ctx.add_package("std");
    std_package->src_path = tree.str("src");
    EXPECT_EQ(ctx.module_from_path(std_package, path, true)->global_id(), "std.io.file");

    zk::ast::Package* runtime = ctx.add_package("");
    runtime->src_path = tree.str("src/io");
    EXPECT_EQ(ctx.module_from_path(runtime, path, false)->global_id(), "file");

    // The document package of the service has no source directory: its
    // modules have an empty id path.
    zk::ast::Package* document = ctx.add_package(".");
    zk::ast::Module* module = ctx.module_from_path(document, path, false);
    EXPECT_EQ(module->id_path, "");
    EXPECT_EQ(module->global_id(), ".");

    // A file outside the source directory keeps its ".." steps.
    tree.file("other/x.zs");
    // The path relative to the source directory is "../other/x.zs". Without the extension and with
    // slashes turned into dots, ".." + "." + "other" + "." + "x" reads "...other.x".
    EXPECT_EQ(ctx.module_from_path(package, tree.str("other/x.zs"), false)->id_path, "...other.x");
}

// module_from_path does not search for an earlier module of the same file, so a caller that wants
// one module per file has to keep track of that itself.
TEST_F(ModuleFromPathTest, SameFileTwiceGivesTwoModules) {
    const std::string path = tree.file("src/m.zs");
    zk::ast::Module* first = ctx.module_from_path(package, path, false);
    zk::ast::Module* second = ctx.module_from_path(package, path, false);
    EXPECT_NE(first, second);
    EXPECT_EQ(package->modules.size(), 2u);
}

// The message quotes the last extension alone, so "archive.zs.bak" reports ".bak", and a name
// without one leaves nothing after the colon. Matching is case sensitive, which makes ".ZS"
// unknown.
TEST_F(ModuleFromPathTest, UnknownExtensionIsARuntimeError) {
    const std::pair<std::string, std::string> cases[] = {
        {"src/notes.txt", "unknown module extension: .txt"},
        {"src/Makefile", "unknown module extension: "},
        {"src/archive.zs.bak", "unknown module extension: .bak"},
        {"src/upper.ZS", "unknown module extension: .ZS"},
        {"", "unknown module extension: "},
    };
    for (const auto& [file, message] : cases) {
        // The empty case must stay an empty string, because going through the tree would turn it
        // into a path inside it.
        const std::string path = file.empty() ? "" : tree.str(file);
        try {
            ctx.module_from_path(package, path, false);
            // Reached when the call returns normally. The explicit try block is there so that the
            // message text can be compared as well as the exception type.
            ADD_FAILURE() << "no error for '" << file << "'";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    // Nothing is left behind, and nothing was printed instead.
    EXPECT_TRUE(package->modules.empty());
}

TEST_F(ModuleFromPathTest, OddFilePathsDoNotCrash) {
    const std::vector<std::string> odd = {
        "x.zs", "../x.zs", "./../../x.z", "/x.zs", "//x.zs", "/../../x.zs", ".zs", "..zs", "/.z", "a/b/../../../../c.z",
        std::string(4000, '/') + "x.zs", std::string(300, 'n') + ".zs",
    };
    // The relative entries depend on the working directory, so just the owning package is checked.
    // Throwing is accepted too: filesystem_error derives from std::runtime_error and is caught by
    // the same handler as an unknown extension.
    for (const std::string& path : odd) {
        try {
            zk::ast::Module* module = ctx.module_from_path(package, path, false);
            EXPECT_EQ(module->package, package);
        } catch (const std::runtime_error&) {
            // A canonical form that cannot be computed.
        }
    }
}

// The cached form of a path must be exactly what the library gives, links,
// absent components, "." and ".." included, in whatever order paths are met.
class CanonicalFormTest : public ::testing::Test {
protected:
    CanonicalFormTest() {
        tree.file("real/dir/file.zs");
        tree.file("real/other.zs");
        // Relative targets resolve from the directory that holds the link. "chain" therefore
        // reaches real/dir in two hops, and "up" inside real/dir leads back to real.
        fs::create_directory_symlink("real/dir", tree.root() / "link_dir");
        fs::create_directory_symlink("link_dir", tree.root() / "chain");
        fs::create_directory_symlink(tree.root() / "real", tree.root() / "abs_link");
        fs::create_directory_symlink("..", tree.root() / "real/dir/up");
        fs::create_symlink("real/other.zs", tree.root() / "file_link.zs");
        fs::create_symlink("nowhere.zs", tree.root() / "dangling.zs");
        fs::create_symlink("loop", tree.root() / "loop");
    }

    // The library's form, or "!" when it throws.
    static std::string expected(const std::string& path) {
        // Turning a failure into "!" lets the test compare errors like any other value, so the
        // cache has to throw for the same paths as the library.
        try {
            return fs::weakly_canonical(path).string();
        } catch (const fs::filesystem_error&) {
            return "!";
        }
    }
    static std::string cached(zk::PathCache& cache, const std::string& path) {
        try {
            return cache.weakly_canonical(path);
        } catch (const fs::filesystem_error&) {
            return "!";
        }
    }

    TempTree tree;
};

// Dot steps cannot be collapsed as text when links are involved. "link_dir/../other.zs" first
// becomes real/dir, then steps up to real and ends at real/other.zs, whereas plain text removal
// would give other.zs in the tree's root.
TEST_F(CanonicalFormTest, SameAsTheLibrary) {
    const std::vector<std::string> below_root = {
        "real/dir/file.zs", "real/dir/./file.zs", "real/./dir/file.zs", "real//dir///file.zs", "real/dir/",
        "real/dir/.", "real/dir/../other.zs", "real/dir/missing/..", "real/dir/missing/../file.zs",
        // Through links: ".." after a link steps out of its target.
        "link_dir/file.zs", "link_dir/./file.zs", "link_dir/../other.zs", "link_dir/missing/x.zs",
        "link_dir/missing/../file.zs", "chain/file.zs", "abs_link/dir/file.zs", "real/dir/up/other.zs",
        "real/dir/up/dir/up/dir/file.zs", "file_link.zs", "dangling.zs", "loop", "loop/x.zs",
        // Absent components, and a file used as a directory.
        "missing/a/b.zs", "missing/./x.zs", "missing/../real/other.zs", "real/other.zs/x.zs", "real/other.zs/.",
        "real/other.zs/..", "./" + std::string(300, 'n') + "/x.zs",
    };
    std::vector<std::string> paths = {"", "/", "//", "//x.zs", "/..", "/../x.zs", "relative/x.zs", "."};
    // Plain concatenation keeps the dots and doubled slashes of each entry.
    for (const std::string& path : below_root) paths.push_back(tree.str() + "/" + path);

    // One cache sees all paths in turn while a new one is made for each path, so a wrong entry
    // left by an earlier path shows up as a difference between the two.
    zk::PathCache shared;
    for (const std::string& path : paths) {
        zk::PathCache fresh;
        EXPECT_EQ(cached(fresh, path), expected(path)) << path;
        EXPECT_EQ(cached(shared, path), expected(path)) << path;
    }
    // Ancestors already known from other paths give the same forms.
    zk::PathCache reversed;
    // Going backwards fills the cache in the opposite order, so a form that depends on which path
    // was met first would fail here.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) EXPECT_EQ(cached(reversed, *it), expected(*it)) << *it;
}

TEST_F(CanonicalFormTest, ModulesThroughLinksAreNamedByTheirTarget) {
    CompilationContext ctx;
    zk::ast::Package* package = ctx.add_package("app");
    package->src_path = tree.str("link_dir");
    const std::string real_file = tree.str("real/dir/file.zs");
    // The source directory is itself a link, so it has to be resolved as well as the file. If only
    // the file were resolved, the relative path would leave link_dir and the id would not be plain
    // "file".
    for (const std::string& path : {tree.str("link_dir/file.zs"), tree.str("chain/./file.zs"), real_file}) {
        zk::ast::Module* module = ctx.module_from_path(package, path, false);
        EXPECT_EQ(module->filename, real_file) << path;
        EXPECT_EQ(module->path, tree.str("real/dir")) << path;
        EXPECT_EQ(module->id_path, "file") << path;
    }
}

}  // namespace
