#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "ast/module.h"

namespace {

using namespace zk::ast;
namespace fs = std::filesystem;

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
        base = fs::temp_directory_path() / ("zk_ast_display_" + std::to_string(::getpid()));
        fs::create_directories(base / "proj");
    }
    void TearDown() override {
        fs::current_path(saved);
        fs::remove_all(base);
    }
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
    std::string cwd = fs::current_path().string();
    std::string parent = fs::path(cwd).parent_path().string();
    EXPECT_EQ(shown(cwd + "/src/m.zs"), "src/m.zs");
    EXPECT_EQ(shown(parent + "/proj2/m.zs"), parent + "/proj2/m.zs");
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
    for (const char* extension : {".txt", "", ".ZS", "zs", ".zss"}) {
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
    EXPECT_EQ(package.modules[0].get(), first);
    EXPECT_EQ(package.modules[1].get(), second);
    EXPECT_EQ(first->package, nullptr);
    EXPECT_EQ(first->kind, ModuleKind::ZS);
    EXPECT_FALSE(first->source.has_value());
    EXPECT_FALSE(first->broken || first->resolving || first->resolved);
    first->source = std::string("let x = 1;");
    first->errors.add({"some error", {}, 1, {}});
}

}  // namespace
