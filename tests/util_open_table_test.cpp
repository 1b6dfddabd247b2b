#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "util/array.h"
#include "util/flat_pointer_map.h"
#include "util/name_table.h"
#include "util/open_table.h"
#include "util/panic.h"
#include "util/pointer_map.h"

namespace {

using zk::array;
using zk::flat_pointer_map;
using zk::name_table;
using zk::open_table;
using zk::position_index;

// ---- The table itself ------------------------------------------------------------

// A slot whose key word is chosen by the test, so that many entries share
// one word (as names of one hash or instances of one argument hash do) and
// only the id tells them apart.
struct Tagged {
    uint64_t word = 0;
    int id = 0;
    uint64_t key_word() const { return word; }
};

const Tagged* find_tagged(const open_table<Tagged>& table, uint64_t word, int id) {
    return table.find(word, [id](const Tagged& slot) { return slot.id == id; });
}

// Random adds and removals where few key words are shared by many entries:
// long runs of equal words wrap around the array's end, and removal shifts
// them back across it. Every entry must stay reachable, none may come back.
TEST(OpenTable, SharedKeyWordsSurviveGrowthAndRemoval) {
    for (const uint64_t words : {1u, 3u, 17u}) {
        SCOPED_TRACE("words " + std::to_string(words));
        std::mt19937 random(static_cast<uint32_t>(words));
        open_table<Tagged> table;
        std::map<int, uint64_t> model;  // id -> word
        for (int id = 0; id < 600; ++id) {
            if (!model.empty() && random() % 3 == 0) {
                auto victim = model.begin();
                std::advance(victim, static_cast<long>(random() % model.size()));
                Tagged* slot = table.find(victim->second, [&](const Tagged& s) { return s.id == victim->first; });
                ASSERT_NE(slot, nullptr);
                const size_t capacity = table.capacity();
                table.erase(*slot);
                EXPECT_EQ(table.capacity(), capacity);  // removal never reallocates
                EXPECT_EQ(find_tagged(table, victim->second, victim->first), nullptr);
                model.erase(victim);
            }
            const uint64_t word = 1 + random() % words;
            table.add(Tagged{word, id});
            model[id] = word;
            ASSERT_EQ(table.size(), model.size());
            for (const auto& [known, known_word] : model) {
                ASSERT_NE(find_tagged(table, known_word, known), nullptr) << "id " << known << " after " << id;
            }
        }
        std::map<int, int> met;
        for (const Tagged& slot : table) ++met[slot.id];
        EXPECT_EQ(met.size(), model.size());
        for (const auto& [id, times] : met) EXPECT_EQ(times, 1) << id;
    }
}

TEST(OpenTable, LookupsOfAbsentKeysAndOfTheFreeWord) {
    open_table<Tagged> table;
    EXPECT_EQ(find_tagged(table, 1, 0), nullptr);  // nothing allocated yet
    EXPECT_FALSE(table.allocated());
    for (int id = 0; id < 10; ++id) table.add(Tagged{static_cast<uint64_t>(id % 2 + 1), id});
    EXPECT_EQ(find_tagged(table, 3, 0), nullptr);   // a word never added
    EXPECT_EQ(find_tagged(table, 1, 1), nullptr);   // an id filed under another word
    // 0 marks a free slot: it must not match the free slots it passes.
    EXPECT_EQ(table.find(0, [](const Tagged&) { return true; }), nullptr);
}

// A lookup meets the entries of one hash in the order they were filed: the
// first of two equal instances (or diagnostics) is the one kept. Growth
// must not reorder a run that wraps around the end of the array.
TEST(PositionIndex, VisitsOneHashInFilingOrderAcrossGrowth) {
    const uint64_t hashes[] = {0, 1, 2, 0x8000000000000000ull, 7};
    position_index index;
    std::map<uint64_t, std::vector<uint32_t>> filed;
    for (uint32_t position = 0; position < 500; ++position) {
        const uint64_t hash = hashes[(position * 7 + position / 5) % std::size(hashes)];
        index.insert(hash, position);
        filed[hash].push_back(position);
    }
    EXPECT_EQ(index.size(), 500u);
    for (const auto& entry : filed) {
        // Named apart: clang 14 captures no structured binding in a lambda.
        const uint64_t hash = entry.first;
        const std::vector<uint32_t>& positions = entry.second;
        SCOPED_TRACE(hash);
        std::vector<uint32_t> met;
        // 0 and 1 share a key word: the visit sees both and takes its own.
        const int64_t stopped = index.find(hash, [&](uint32_t position) {
            if (std::find(positions.begin(), positions.end(), position) != positions.end()) met.push_back(position);
            return false;
        });
        EXPECT_EQ(stopped, -1);
        EXPECT_EQ(met, positions);
        EXPECT_EQ(index.find(hash, [&](uint32_t position) { return position == positions.back(); }),
                  int64_t{positions.back()});
    }
    EXPECT_EQ(index.find(3, [](uint32_t) { return true; }), -1);
    index.clear();
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.find(0, [](uint32_t) { return true; }), -1);
}

// ---- Maps keyed by pointers ------------------------------------------------------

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

// ---- Tables keyed by names ------------------------------------------------------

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

    // try_emplace keeps the value already there.
    auto [kept, inserted] = table.try_emplace("len", 7);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(kept.second, 2);
    auto [added, added_now] = table.try_emplace("a name longer than a short string", 8);
    EXPECT_TRUE(added_now);
    EXPECT_EQ(added.first, "a name longer than a short string");
    EXPECT_EQ(*table.get("a name longer than a short string"), 8);
    table.unset("a name longer than a short string");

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
