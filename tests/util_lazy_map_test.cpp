/*
 * Checks a map that holds no storage until something is written to it, with allocated() as the
 * probe for whether storage exists. Two tables of lambdas run each reading and each writing
 * operation on a fresh map: readers must leave it unallocated, writers must leave exactly one
 * known entry behind. The remaining tests cover copies, moves and self-assignment, the return to
 * the unallocated state through clear, and construction from initializer lists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "util/array.h"
#include "util/lazy_map.h"

namespace {

using zk::array;
using zk::lazy_map;

using Map = lazy_map<int, array<int>>;

TEST(UtilLazyMap, ReadersOfAnEmptyMapAnswerEmptyAndAllocateNothing) {
    // The lambdas take the map as mutable, so the non-const overloads are exercised too; those are
    // the ones that could create storage by accident.
    struct Reader {
        const char* what;
        std::function<void(Map&)> read;
    };
    const Reader readers[] = {
        {"size and empty", [](Map& m) { EXPECT_EQ(m.size(), 0u); EXPECT_TRUE(m.empty()); }},
        {"has_key, contains, count",
         [](Map& m) { EXPECT_FALSE(m.has_key(1)); EXPECT_FALSE(m.contains(1)); EXPECT_EQ(m.count(1), 0u); }},
        {"get", [](Map& m) { EXPECT_EQ(m.get(1), nullptr); EXPECT_EQ(std::as_const(m).get(1), nullptr); }},
        {"find", [](Map& m) { EXPECT_EQ(m.find(1), m.end()); EXPECT_EQ(std::as_const(m).find(1), m.cend()); }},
        {"iteration",
         [](Map& m) {
             int seen = 0;
             // The added 1 makes an entry count even if its array is empty, so a zero sum proves
             // that neither loop ran its body.
             for (auto& entry : m) seen += static_cast<int>(entry.second.size()) + 1;
             for (const auto& entry : std::as_const(m)) seen += static_cast<int>(entry.second.size()) + 1;
             EXPECT_EQ(seen, 0);
         }},
        {"at", [](Map& m) { EXPECT_THROW(m.at(1), std::out_of_range); }},
        {"erase and unset", [](Map& m) { EXPECT_EQ(m.erase(1), 0u); m.unset(1); }},
        {"copy of the empty map",
         [](Map& m) {
             Map copy = m;
             EXPECT_FALSE(copy.allocated());
             // The target starts with an entry, so the checks show that assigning an empty map
             // drops the storage already held and does not merely empty it.
             Map assigned{{1, {1}}};
             assigned = m;
             EXPECT_FALSE(assigned.allocated());
             EXPECT_TRUE(assigned.empty());
         }},
        {"view", [](Map& m) { EXPECT_TRUE(m.view().empty()); }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.what);
        Map m;
        reader.read(m);
        // Checked after the reader has run, since a lookup that created storage could still have
        // given the right answer.
        EXPECT_FALSE(m.allocated());
    }
}

TEST(UtilLazyMap, WritersBringTheMapIntoBeing) {
    // Every writer must store {1} under key 7, because the checks in the loop below are shared by
    // all rows.
    struct Writer {
        const char* what;
        std::function<void(Map&)> write;
    };
    const Writer writers[] = {
        {"operator[]", [](Map& m) { m[7].add(1); }},
        {"try_emplace", [](Map& m) { EXPECT_TRUE(m.try_emplace(7, array<int>{1}).second); }},
        {"emplace", [](Map& m) { EXPECT_TRUE(m.emplace(7, array<int>{1}).second); }},
        {"insert", [](Map& m) { EXPECT_TRUE(m.insert({7, array<int>{1}}).second); }},
        {"insert_or_assign", [](Map& m) { EXPECT_TRUE(m.insert_or_assign(7, array<int>{1}).second); }},
        {"storage", [](Map& m) { m.storage()[7] = {1}; }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.what);
        Map m;
        writer.write(m);
        EXPECT_TRUE(m.allocated());
        EXPECT_EQ(m.size(), 1u);
        // ASSERT stops the test here, as the next line dereferences the pointer.
        ASSERT_NE(m.get(7), nullptr);
        EXPECT_EQ(*m.get(7), array<int>{1});
        EXPECT_EQ(m.at(7), array<int>{1});
        EXPECT_NE(m.find(7), m.end());
        int entries = 0;
        // Adds 1 for an entry that matches in both key and value, so the total of 1 means
        // iteration met the stored entry once.
        for (const auto& [key, value] : m) entries += key == 7 && value == array<int>{1};
        EXPECT_EQ(entries, 1);
    }
}

TEST(UtilLazyMap, CopiesAreDeepMovesTakeTheEntries) {
    Map original;
    original[1] = {10};
    original[2] = {20, 21};

    Map copy = original;
    // Both kinds of change are made to the copy, one inside a value and one to the set of keys;
    // shared storage would show either in the original.
    copy[1].add(11);
    copy.erase(2);
    EXPECT_EQ(original.size(), 2u);
    EXPECT_EQ(*original.get(1), array<int>{10});
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(*copy.get(1), (array<int>{10, 11}));

    Map assigned;
    assigned[9] = {9};
    assigned = original;
    EXPECT_EQ(assigned, original);
    EXPECT_FALSE(assigned.has_key(9));

    // Self-assignment through a reference: an assignment that cleared its target before copying
    // would lose both entries.
    Map& alias = assigned;
    assigned = alias;
    EXPECT_EQ(assigned, original);

    Map moved = std::move(assigned);
    EXPECT_EQ(moved, original);
    Map target;
    target = std::move(moved);
    EXPECT_EQ(target, original);
    // By now the copy holds {10, 11} under 1 and lacks key 2, so it must compare unequal.
    EXPECT_FALSE(target == copy);
}

TEST(UtilLazyMap, ClearAndEraseLeaveAUsableMap) {
    Map m;
    m[1] = {1};
    m[2] = {2};
    EXPECT_EQ(m.erase(1), 1u);
    // Erasing by iterator takes out the last entry, and the map must accept a new key afterwards.
    m.erase(m.find(2));
    EXPECT_TRUE(m.empty());
    m[3] = {3};
    m.clear();
    // Clearing gives up the storage itself, so the write to key 4 below has to create it anew.
    EXPECT_FALSE(m.allocated());
    EXPECT_TRUE(m.empty());
    m[4] = {4};
    EXPECT_EQ(m.size(), 1u);
}

TEST(UtilLazyMap, StringKeysAndInitializerLists) {
    lazy_map<std::string, int> names{{"a", 1}, {"b", 2}};
    EXPECT_TRUE(names.allocated());
    EXPECT_EQ(*names.get("b"), 2);
    // Empty braces select the default constructor, not an initializer list, so nothing is
    // allocated.
    lazy_map<std::string, int> none{};
    EXPECT_FALSE(none.allocated());
}

}  // namespace
