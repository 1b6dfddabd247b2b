#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "util/name_table.h"

namespace {

using zk::name_table;

// The table's whole contents, read by iteration: each entry must come out
// exactly once.
std::map<std::string, int> contents(const name_table<int>& table) {
    std::map<std::string, int> seen;
    for (const auto& [name, value] : table) {
        EXPECT_TRUE(seen.emplace(name, value).second) << "entry seen twice: " << name;
    }
    return seen;
}

TEST(NameTable, LooksUpInsertsAndRemoves) {
    name_table<int> table;
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.get("x"), nullptr);
    table.unset("x");  // nothing to remove

    table["x"] = 1;
    table["len"] = 2;
    table[""] = 3;  // an empty name is a name like any other
    EXPECT_EQ(table.size(), 3u);
    ASSERT_NE(table.get("len"), nullptr);
    EXPECT_EQ(*table.get("len"), 2);
    EXPECT_EQ(*table.get(""), 3);
    EXPECT_EQ(table["x"], 1);  // present: not inserted again
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table["new"], 0);  // absent: value-initialised
    EXPECT_TRUE(table.has_key("new"));

    table.unset("x");
    EXPECT_FALSE(table.has_key("x"));
    EXPECT_EQ(contents(table), (std::map<std::string, int>{{"", 3}, {"len", 2}, {"new", 0}}));

    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.get("len"), nullptr);
    table["len"] = 5;
    EXPECT_EQ(*table.get("len"), 5);
}

TEST(NameTable, CopiesAreIndependent) {
    name_table<int> source;
    for (int i = 0; i < 20; ++i) source["name" + std::to_string(i)] = i;
    name_table<int> copy = source;
    copy.unset("name3");
    copy["extra"] = 99;
    EXPECT_EQ(*source.get("name3"), 3);
    EXPECT_FALSE(source.has_key("extra"));
    EXPECT_EQ(source.size(), 20u);
    EXPECT_EQ(copy.size(), 20u);
    EXPECT_FALSE(copy.has_key("name3"));
}

// Random inserts, removals and lookups against a reference map, through
// growth and through removals inside long probe runs (a table kept small
// by removals, with many names per slot run).
TEST(NameTable, AgreesWithAReferenceMap) {
    for (const int names : {6, 40, 400}) {
        SCOPED_TRACE(names);
        std::mt19937 random(1234u + static_cast<unsigned>(names));
        std::uniform_int_distribution<int> pick(0, names - 1);
        name_table<int> table;
        std::map<std::string, int> reference;
        for (int step = 0; step < 5000; ++step) {
            const std::string name = "m" + std::to_string(pick(random));
            switch (random() % 4) {
                case 0:
                    table.unset(name);
                    reference.erase(name);
                    break;
                case 1:
                    table.reserve(reference.size() + 3);
                    [[fallthrough]];
                default:
                    table[name] = step;
                    reference[name] = step;
                    break;
            }
            ASSERT_EQ(table.size(), reference.size());
            const int* found = table.get(name);
            const auto expected = reference.find(name);
            ASSERT_EQ(found != nullptr, expected != reference.end()) << name << " at step " << step;
            if (found) {
                ASSERT_EQ(*found, expected->second);
            }
        }
        EXPECT_EQ(contents(table), reference);
        for (const auto& [name, value] : reference) {
            ASSERT_NE(table.get(name), nullptr) << name;
            EXPECT_EQ(*table.get(name), value) << name;
        }
    }
}

}  // namespace
