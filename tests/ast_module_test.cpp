/*
 * Checks how packages and modules build ids and paths, map file extensions to kinds, and keep a
 * list of diagnostics. The tests mostly set a few fields on a fresh Module or Package and compare
 * one computed value. The display-path tests also depend on the working directory, which is shared
 * by the whole process, so a fixture saves it first and restores it afterwards. The diagnostic
 * tests send errors through add_error and compare the kept list as text, so order, offsets, ranges
 * and notes are checked together.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "ast/module.h"

namespace {

using namespace zk::ast;
namespace fs = std::filesystem;

// The id joins package path and module path with a dot, but a package path of "." does not get a
// second one: "." with "main" gives ".main", not "..main".
TEST(AstModule, GlobalId) {
    struct Case {
        const char* package_id;
        const char* module_id;
        const char* expected;
    };
    const Case cases[] = {
        {"app", "util.strings", "app.util.strings"},
        {".", "main", ".main"},
        {"", "main", "main"},
        {"std", "", "std."},
    };
    for (const Case& c : cases) {
        Package package;
        package.id_path = c.package_id;
        Module* module = package.add_module();
        // add_module leaves this back pointer null, so it has to be set before global_id can use
        // the package path.
        module->package = &package;
        module->id_path = c.module_id;
        EXPECT_EQ(module->global_id(), c.expected) << c.package_id << " / " << c.module_id;
    }
}

TEST(AstModule, FullPath) {
    struct Case {
        const char* path;
        const char* filename;
        const char* expected;
    };
    // The directory may or may not end in a slash: "/a/b" and "/a/b/" both give "/a/b/c.zs". An
    // absolute filename replaces the directory instead of being appended to it.
    const Case cases[] = {
        {"/a/b", "c.zs", "/a/b/c.zs"},
        {"/a/b/", "c.zs", "/a/b/c.zs"},
        {"", "c.zs", "c.zs"},
        {"/a/b", "/x/c.zs", "/x/c.zs"},
        {"rel", "c.z", "rel/c.z"},
    };
    for (const Case& c : cases) {
        Module module;
        module.path = c.path;
        module.filename = c.filename;
        EXPECT_EQ(module.full_path(), c.expected);
    }
}

// Runs a test from a chosen working directory and puts the old one back.
class AstModuleDisplayPath : public ::testing::Test {
protected:
    void SetUp() override {
        saved = fs::current_path();
        // The process id keeps test processes that run at the same time from sharing this tree and
        // deleting it under one another.
        base = fs::temp_directory_path() / ("zk_ast_display_" + std::to_string(::getpid()));
        fs::create_directories(base / "proj");
    }
    void TearDown() override {
        // The directory must be left before it is removed; otherwise the process would stand in a
        // deleted directory, and later tests could not read their working directory.
        fs::current_path(saved);
        fs::remove_all(base);
    }
    // Puts the whole path into filename and leaves path at its default, so the string under test
    // is not joined to a directory first.
    static std::string shown(const std::string& full) {
        Module module;
        module.filename = full;
        return module.display_path();
    }

    fs::path saved;
    fs::path base;
};

TEST_F(AstModuleDisplayPath, RelativeOnlyBelowTheWorkingDirectory) {
    fs::current_path(base / "proj");
    // The directory is read back instead of taken from base, because the system may report it with
    // symbolic links resolved, and the expected strings must match that form.
    std::string cwd = fs::current_path().string();
    std::string parent = fs::path(cwd).parent_path().string();
    EXPECT_EQ(shown(cwd + "/src/m.zs"), "src/m.zs");
    // "proj2" begins with the same letters as "proj" but is a sibling. A plain prefix comparison
    // that ignores the separator would wrongly shorten this path.
    EXPECT_EQ(shown(parent + "/proj2/m.zs"), parent + "/proj2/m.zs");
    // Nothing would be left after cutting the working directory off itself, so it is shown whole,
    // with or without the trailing slash.
    EXPECT_EQ(shown(cwd), cwd);
    EXPECT_EQ(shown(cwd + "/"), cwd + "/");
    EXPECT_EQ(shown(cwd + "/x"), "x");
}

TEST_F(AstModuleDisplayPath, RootWorkingDirectoryShowsEverythingWhole) {
    fs::current_path("/");
    EXPECT_EQ(shown("/a/m.zs"), "/a/m.zs");
    EXPECT_EQ(shown("m.zs"), "m.zs");
}

TEST(AstModule, KindFromExtension) {
    EXPECT_EQ(Module::kind_from_extension(".zs"), ModuleKind::ZS);
    EXPECT_EQ(Module::kind_from_extension(".z"), ModuleKind::ZM);
    // Near misses: the match is case sensitive, needs the leading dot and must cover the whole
    // extension.
    for (const char* extension : {".txt", "", ".ZS", "zs", ".zss"}) {
        // Stays empty if nothing is thrown, so the comparison below also fails when the exception
        // is missing.
        std::string message;
        try {
            Module::kind_from_extension(extension);
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, std::string("unknown module extension: ") + extension);
    }
}

TEST(AstModule, LangFlagsFollowTheMode) {
    Module module;
    EXPECT_EQ(module.get_lang_flags(), 2u);  // safe
    module.kind = ModuleKind::ZM;
    EXPECT_EQ(module.get_lang_flags(), 1u);  // managed
}

TEST(AstModule, PackageOwnsItsModules) {
    Package package;
    Module* first = package.add_module();
    Module* second = package.add_module();
    ASSERT_EQ(package.modules.size(), 2u);
    EXPECT_NE(first, second);
    // The package holds the owning pointers; what add_module returned must be those same objects,
    // not copies.
    EXPECT_EQ(package.modules[0].get(), first);
    EXPECT_EQ(package.modules[1].get(), second);
    EXPECT_EQ(first->package, nullptr);
    EXPECT_EQ(first->kind, ModuleKind::ZS);
    EXPECT_FALSE(first->source.has_value());
    EXPECT_FALSE(first->broken || first->resolving || first->resolved);
    // Gives the module a source and an error to release when the package goes out of scope and
    // destroys it.
    first->source = std::string("let x = 1;");
    first->errors.add({"some error", {}, 1, {}});
}

}  // namespace

// ---- One diagnostic per fault ---------------------------------------------------

zk::Error diagnostic(const char* message, int64_t offset, int64_t range,
                     std::initializer_list<std::pair<const char*, int64_t>> notes = {}) {
    zk::Error error;
    error.message = message;
    // The second field follows from the offset: 4 gives 5, and the unset offset -1 gives 0.
    // Positions made here therefore differ exactly when their offsets differ.
    error.pos = zk::Pos{0, static_cast<int32_t>(offset) + 1, offset};
    error.range = range;
    for (const auto& [text, at] : notes) error.notes.add(zk::Note{text, zk::Pos{0, static_cast<int32_t>(at) + 1, at}});
    return error;
}

// "message@offset~range [note@offset, ...]" per kept diagnostic.
std::vector<std::string> listed(const Module& module) {
    std::vector<std::string> out;
    for (const zk::Error& e : module.errors) {
        std::string line = e.message + "@" + std::to_string(e.pos.offset) + "~" + std::to_string(e.range);
        for (const zk::Note& n : e.notes) line += " [" + n.message + "@" + std::to_string(n.pos.offset) + "]";
        out.push_back(line);
    }
    return out;
}

// Message, offset and range decide whether two diagnostics are equal. Notes are not part of that
// key; they are merged into the kept diagnostic.
TEST(AstModuleErrors, EqualDiagnosticsCollapseIntoTheFirst) {
    struct Case {
        const char* name;
        std::vector<zk::Error> reported;
        std::vector<std::string> kept;
    };
    // In the second row the list starts with here@9. The next report adds only here@12, since
    // here@9 is present, and the last adds only moved@12. A note is thus told apart by text and
    // position together.
    const Case cases[] = {
        {"the same fault three times",
         {diagnostic("a", 4, 1, {{"here", 9}}), diagnostic("a", 4, 1, {{"here", 9}}), diagnostic("a", 4, 1)},
         {"a@4~1 [here@9]"}},
        {"notes it lacks are appended, in order, once",
         {diagnostic("a", 4, 1, {{"here", 9}}), diagnostic("a", 4, 1, {{"here", 12}, {"here", 9}}),
          diagnostic("a", 4, 1, {{"moved", 12}, {"here", 12}})},
         {"a@4~1 [here@9] [here@12] [moved@12]"}},
        {"message, offset and range each tell diagnostics apart",
         {diagnostic("a", 4, 1), diagnostic("b", 4, 1), diagnostic("a", 5, 1), diagnostic("a", 4, 2)},
         {"a@4~1", "b@4~1", "a@5~1", "a@4~2"}},
        {"an unset position is a position like any other",
         {diagnostic("a", -1, 0), diagnostic("a", -1, 0, {{"n", -1}})},
         {"a@-1~0 [n@-1]"}},
    };
    for (const Case& c : cases) {
        Module module;
        for (const zk::Error& error : c.reported) module.add_error(error);
        EXPECT_EQ(listed(module), c.kept) << c.name;
    }
}

// The limit counts distinct diagnostics; a repeat of a kept one still adds
// its notes when the list is full, and anything new is dropped.
TEST(AstModuleErrors, TheLimitCountsDistinctDiagnostics) {
    Module module;
    // Reports offsets 0 to 11 three times over. The later rounds must neither use up room nor
    // reorder the list, so entry i still has offset i.
    for (int round = 0; round < 3; ++round) {
        for (int64_t i = 0; i < 12; ++i) module.add_error(diagnostic("fault", i, 1));
    }
    ASSERT_EQ(module.errors.size(), Module::kMaxErrors);
    for (size_t i = 0; i < module.errors.size(); ++i) EXPECT_EQ(module.errors[i].pos.offset, int64_t(i));

    module.add_error(diagnostic("fault", 3, 1, {{"late note", 40}}));
    module.add_error(diagnostic("fault", 11, 1, {{"late note", 40}}));
    EXPECT_EQ(listed(module)[3], "fault@3~1 [late note@40]");
    EXPECT_EQ(module.errors.size(), Module::kMaxErrors);

    Module unlimited;
    // Offsets run from 0 to 19 and then from 0 to 9 again, so 30 reports leave 20 diagnostics.
    for (int64_t i = 0; i < 30; ++i) unlimited.add_error(diagnostic("fault", i % 20, 1), Module::kAllErrors);
    EXPECT_EQ(unlimited.errors.size(), 20u);
}

// A list changed behind the index (an error put in directly, the list
// cleared) is still never given a second equal diagnostic through it.
TEST(AstModuleErrors, AListChangedBehindTheIndexStaysDistinct) {
    Module module;
    module.add_error(diagnostic("a", 1, 1));
    module.add_error(diagnostic("b", 2, 1));
    // From here the list and the index disagree. "a" is gone and must be appended anew, "b" was
    // put back by hand and must receive the note, and "c" must be found although add_error did not
    // see it arrive.
    module.errors.clear();
    module.errors.add(diagnostic("b", 2, 1));
    module.add_error(diagnostic("a", 1, 1));
    module.add_error(diagnostic("b", 2, 1, {{"n", 3}}));
    module.errors.add(diagnostic("c", 3, 1));
    module.add_error(diagnostic("c", 3, 1));
    EXPECT_EQ(listed(module), (std::vector<std::string>{"b@2~1 [n@3]", "a@1~1", "c@3~1"}));
}
