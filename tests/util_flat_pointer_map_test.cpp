#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "util/array.h"
#include "util/flat_pointer_map.h"
#include "util/panic.h"

namespace {

using zk::array;
using zk::flat_pointer_map;

// Keys spaced like records in a pool, so the addresses differ only above
// their low bits.
struct Record {
    char bytes[240];
};

using Map = flat_pointer_map<Record*, array<int>>;

// The map holds exactly the model's entries: each found by lookup, each met
// once by iteration, nothing else.
void expect_holds(const Map& map, const std::map<Record*, array<int>>& model) {
    ASSERT_EQ(map.size(), model.size());
    for (const auto& [key, value] : model) {
        const array<int>* found = map.get(key);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, value);
    }
    std::map<Record*, int> met;
    for (const auto& [key, value] : map) {
        ++met[key];
        EXPECT_TRUE(model.count(key));
    }
    EXPECT_EQ(met.size(), model.size());
    for (const auto& [key, times] : met) EXPECT_EQ(times, 1);
}

TEST(UtilFlatPointerMap, ReadersOfAnEmptyMapAllocateNothing) {
    Record a{};
    Map map;
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.get(&a), nullptr);
    EXPECT_FALSE(map.has_key(&a));
    EXPECT_EQ(map.count(&a), 0u);
    EXPECT_EQ(map.erase(&a), 0u);
    EXPECT_THROW(map.at(&a), std::out_of_range);
    EXPECT_EQ(map.begin(), map.end());
    Map copy = map;
    Map assigned;
    assigned = map;
    EXPECT_FALSE(map.allocated());
    EXPECT_FALSE(copy.allocated());
    EXPECT_FALSE(assigned.allocated());
    EXPECT_EQ(map, copy);
}

// Random inserts, updates and removals on a small pool of keys, checked
// against an ordered map after every step. A small pool keeps the table
// small and crowded, so runs of colliding keys wrap around its end and
// removals shift entries back across it; a larger pool grows it.
TEST(UtilFlatPointerMap, StaysEqualToAModelThroughInsertsAndRemovals) {
    struct Case {
        size_t keys;
        size_t steps;
    };
    const Case cases[] = {{3, 200}, {6, 400}, {12, 800}, {40, 2000}, {300, 6000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("keys " + std::to_string(c.keys));
        std::vector<Record> records(c.keys);
        Map map;
        std::map<Record*, array<int>> model;
        std::mt19937 random(static_cast<uint32_t>(c.keys));
        for (size_t step = 0; step < c.steps; ++step) {
            Record* key = &records[random() % records.size()];
            const int value = static_cast<int>(step);
            if (random() % 3 == 0) {
                const size_t capacity = map.capacity();
                EXPECT_EQ(map.erase(key), model.erase(key));
                // Removal never reallocates.
                EXPECT_EQ(map.capacity(), capacity);
            } else {
                map[key].add(value);
                model[key].add(value);
            }
            expect_holds(map, model);
            if (::testing::Test::HasFailure()) return;
        }
        // Everything out, then back in: the emptied table takes keys again.
        for (Record& record : records) {
            map.erase(&record);
            model.erase(&record);
        }
        expect_holds(map, model);
        for (Record& record : records) map[&record] = model[&record] = {1};
        expect_holds(map, model);
    }
}

TEST(UtilFlatPointerMap, CopiesAreDeepAndMovesTakeTheEntries) {
    std::vector<Record> records(20);
    Map original;
    for (size_t i = 0; i < records.size(); ++i) original[&records[i]] = {static_cast<int>(i)};

    Map copy = original;
    EXPECT_EQ(copy, original);
    copy[&records[0]].add(99);
    copy.erase(&records[1]);
    EXPECT_EQ(original.size(), records.size());
    EXPECT_EQ(original.at(&records[0]), array<int>{0});
    EXPECT_EQ(original.at(&records[1]), array<int>{1});
    EXPECT_FALSE(copy == original);

    Map assigned;
    assigned[&records[5]] = {-1};
    assigned = original;
    EXPECT_EQ(assigned, original);
    Map& alias = assigned;
    assigned = alias;
    EXPECT_EQ(assigned, original);

    Map moved = std::move(assigned);
    EXPECT_EQ(moved, original);
    EXPECT_TRUE(assigned.empty());
    Map target;
    target[&records[3]] = {3};
    target = std::move(moved);
    EXPECT_EQ(target, original);

    // A map emptied by removals copies to no storage at all.
    Map emptied;
    emptied[&records[0]] = {0};
    emptied.erase(&records[0]);
    EXPECT_TRUE(emptied.allocated());
    Map copy_of_emptied = emptied;
    EXPECT_FALSE(copy_of_emptied.allocated());
    EXPECT_EQ(copy_of_emptied, emptied);
    emptied.clear();
    EXPECT_FALSE(emptied.allocated());
}

TEST(UtilFlatPointerMap, EqualityComparesEntriesNotLayout) {
    std::vector<Record> records(10);
    Map forward;
    for (Record& record : records) forward[&record] = {1};
    // The same entries, reached through another order and a larger table.
    Map backward;
    std::vector<Record> extra(50);
    for (Record& record : extra) backward[&record] = {2};
    for (size_t i = records.size(); i-- > 0;) backward[&records[i]] = {1};
    for (Record& record : extra) backward.erase(&record);
    EXPECT_NE(forward.capacity(), backward.capacity());
    EXPECT_EQ(forward, backward);

    Map other_value = forward;
    other_value[&records[4]] = {3};
    EXPECT_FALSE(other_value == forward);
    Map other_key = forward;
    other_key.erase(&records[4]);
    other_key[&extra[0]] = {1};
    EXPECT_FALSE(other_key == forward);
    EXPECT_FALSE(forward == other_key);
}

TEST(UtilFlatPointerMap, IterationCanChangeValues) {
    std::vector<Record> records(9);
    flat_pointer_map<const Record*, int> map;
    for (size_t i = 0; i < records.size(); ++i) map[&records[i]] = static_cast<int>(i);
    for (auto& entry : map) entry.second *= 10;
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(map.at(&records[i]), static_cast<int>(i) * 10);
}

[[noreturn]] void throwing_panic(const std::string& message) { throw std::logic_error(message); }

TEST(UtilFlatPointerMap, NullIsNeverAKey) {
    Record a{};
    Map map;
    map[&a] = {1};
    // The null pointer marks the free slots: reading it must not find one.
    EXPECT_EQ(map.get(nullptr), nullptr);
    EXPECT_FALSE(map.has_key(nullptr));
    EXPECT_EQ(map.erase(nullptr), 0u);
    const zk::PanicHandler saved = zk::set_panic_handler(throwing_panic);
    EXPECT_THROW(map[nullptr], std::logic_error);
    zk::set_panic_handler(saved);
    EXPECT_EQ(map.size(), 1u);
}

}  // namespace
