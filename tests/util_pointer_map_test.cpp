#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "util/pointer_map.h"

namespace {

// Keys spaced like records in a pool (a node is a few hundred bytes), so the
// addresses differ only above their low bits.
struct Record {
    char bytes[240];
};

TEST(PointerMapTest, FindsEveryKeyAcrossGrowth) {
    std::vector<Record> records(5000);
    zk::pointer_map<Record, uint64_t> map;
    EXPECT_EQ(map.get(&records[0]), nullptr);
    for (size_t i = 0; i < records.size(); i += 2) map[&records[i]] = i * 10;
    EXPECT_EQ(map.size(), records.size() / 2);
    for (size_t i = 0; i < records.size(); ++i) {
        const uint64_t* value = map.get(&records[i]);
        if (i % 2 == 0) {
            ASSERT_NE(value, nullptr) << i;
            EXPECT_EQ(*value, i * 10) << i;
        } else {
            EXPECT_EQ(value, nullptr) << i;
        }
    }
}

TEST(PointerMapTest, IndexingAnExistingKeyKeepsItsEntry) {
    Record a{};
    Record b{};
    zk::pointer_map<Record, int> map;
    map[&a] = 1;
    map[&b] = 2;
    map[&a] += 5;
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(*map.get(&a), 6);
    EXPECT_EQ(*map.get(&b), 2);
    // A key first met by indexing starts at the value type's default.
    Record c;
    EXPECT_EQ(map[&c], 0);
    EXPECT_EQ(map.size(), 3u);
}

}  // namespace
