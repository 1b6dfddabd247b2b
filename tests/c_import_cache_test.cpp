// The records of native modules kept between requests: reused only while
// every file they depend on is the one they were read from, a few entries at
// most, the least recently used dropped first.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analyzer/analyzer.h"
#include "c_importer/c_import_cache.h"
#include "c_importer/c_importer.h"
#include "temp_tree.h"

namespace zk {
namespace {

std::shared_ptr<const CImportRecords> records_named(const std::string& name) {
    auto records = std::make_shared<CImportRecords>();
    records->macros.add(CMacro{name, "1"});
    return records;
}

TEST(CImportCache, KeepsTheMostRecentlyUsedEntriesUpToItsCapacity) {
    CImportCache cache(2);
    cache.store("a", records_named("a"), {});
    cache.store("b", records_named("b"), {});
    ASSERT_NE(cache.find("a"), nullptr);  // now "b" is the least recently used
    cache.store("c", records_named("c"), {});
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.find("b"), nullptr);
    ASSERT_NE(cache.find("a"), nullptr);
    EXPECT_EQ(cache.find("a")->macros[0].name, "a");
    EXPECT_EQ(cache.find("c")->macros[0].name, "c");
    // Storing a key again replaces its entry.
    cache.store("c", records_named("c2"), {});
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.find("c")->macros[0].name, "c2");

    CImportCache none(0);
    none.store("a", records_named("a"), {});
    EXPECT_EQ(none.find("a"), nullptr);
}

TEST(CImportCache, AnEntryIsDroppedOnceAFileItDependsOnChanges) {
    zk_test::TempTree tree;
    const std::string header = tree.file("h.h", "int f(void);\n");
    const std::string missing = tree.str("later.h");
    array<CFileIdentity> dependencies;
    dependencies.add(*identify_file(header));
    dependencies.add(CFileIdentity{missing});  // named nothing when read
    CImportCache cache;
    cache.store("k", records_named("k"), dependencies);
    EXPECT_NE(cache.find("k"), nullptr);

    // A path that named nothing and now names a file.
    tree.file("later.h", "");
    EXPECT_EQ(cache.find("k"), nullptr);
    EXPECT_EQ(cache.size(), 0u);

    dependencies[1] = *identify_file(missing);
    cache.store("k", records_named("k"), dependencies);
    tree.file("h.h", "int g(void);\n");  // the same size, rewritten
    const std::optional<CFileIdentity> now = identify_file(header);
    ASSERT_TRUE(now);
    if (*now == dependencies[0]) GTEST_SKIP() << "the file system keeps no finer time than the rewrite took";
    EXPECT_EQ(cache.find("k"), nullptr);
}

TEST(CImportCache, KeysTellEveryPartOfTheImportApart) {
    CImportConfig config;
    config.symbols.add("a*");
    config.include_paths.add("inc");
    config.base_directory = "/p";
    array<std::string> headers;
    headers.add("x.h");
    const std::string key = c_import_key(headers, config);
    CImportConfig other = config;
    other.symbols[0] = "b*";
    EXPECT_NE(c_import_key(headers, other), key);
    other = config;
    other.base_directory = "/q";
    EXPECT_NE(c_import_key(headers, other), key);
    other = config;
    other.include_paths.add("more");
    EXPECT_NE(c_import_key(headers, other), key);
    // A boundary moved between two lists is another import.
    array<std::string> joined;
    joined.add("x.h");
    joined.add("a*");
    CImportConfig fewer = config;
    fewer.symbols.clear();
    EXPECT_NE(c_import_key(joined, fewer), key);
}

TEST(CImportCache, AnImportIsReusableOnlyWithoutFaultsOrErrors) {
    zk_test::TempTree tree;
    tree.file("good.h", "#include <stddef.h>\nint good(size_t n);\n");
    tree.file("bad.h", "int bad(;\n");
    CImportConfig config;
    config.include_paths.add(tree.str());
    CImporter good;
    ASSERT_TRUE(good.import_header_by_name("good.h", config));
    EXPECT_TRUE(good.reusable());
    // The header, its folder, the include folder and what it includes.
    bool has_header = false, has_stddef = false;
    for (const CFileIdentity& identity : good.dependencies()) {
        has_header |= identity.path == tree.str("good.h");
        has_stddef |= identity.path.ends_with("/stddef.h");
    }
    EXPECT_TRUE(has_header);
    EXPECT_TRUE(has_stddef);

    CImporter bad;
    ASSERT_TRUE(bad.import_header_by_name("bad.h", config));
    EXPECT_FALSE(bad.reusable());
    CImporter absent;
    EXPECT_FALSE(absent.import_header_by_name("./absent.h", config) && absent.reusable());
}

}  // namespace
}  // namespace zk
