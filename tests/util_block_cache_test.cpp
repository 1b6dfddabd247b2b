#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "util/block_cache.h"

namespace {

namespace bc = zk::block_cache;

constexpr size_t kBlock = 64 * 1024;
constexpr size_t kCacheLimit = 16 * kBlock;

// Each thread has a cache of its own: a fresh thread starts with an empty
// one, whatever the other tests left on theirs.
void on_fresh_thread(const std::function<void()>& body) {
    std::thread thread([&] {
        bc::set_limit(kCacheLimit);
        body();
    });
    thread.join();
}

std::vector<void*> acquire_blocks(size_t count, size_t bytes = kBlock) {
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i) {
        void* block = bc::acquire(bytes);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % bc::BLOCK_ALIGN, 0u);
        blocks.push_back(block);
    }
    return blocks;
}

void release_blocks(std::vector<void*>& blocks, size_t bytes = kBlock) {
    for (void* block : blocks) bc::release(block, bytes);
    blocks.clear();
}

// One whole request that holds `count` blocks at its peak.
void request(size_t count) {
    std::vector<void*> blocks = acquire_blocks(count);
    release_blocks(blocks);
}

TEST(UtilBlockCache, ARequestReusesWhatItFreedEvenAboveTheLimit) {
    on_fresh_thread([] {
        std::vector<void*> held = acquire_blocks(1);  // the request stays open
        std::vector<void*> blocks = acquire_blocks(40);
        release_blocks(blocks);
        EXPECT_EQ(bc::stats().cached_bytes, 40 * kBlock);
        blocks = acquire_blocks(40);
        EXPECT_EQ(bc::stats().cached_bytes, 0u);
        EXPECT_EQ(bc::stats().in_use_bytes, 41 * kBlock);
        release_blocks(blocks);
        release_blocks(held);
        EXPECT_EQ(bc::stats().in_use_bytes, 0u);
    });
}

TEST(UtilBlockCache, WhatIsKeptBetweenRequestsFollowsTheirSizes) {
    // Requests in turn, by their peak in blocks; after each, what the thread
    // keeps and whether free memory went back to the system.
    struct Step {
        size_t peak;
        size_t kept;
        bool given_back;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"small requests keep what they used and give nothing back",
         {{4, 4, false}, {10, 10, false}, {3, 10, false}, {16, 16, false}}},
        {"a single large request is cut back and gives back at once",
         {{40, 16, true}, {2, 16, false}, {3, 16, false}}},
        {"a run of large requests gives back at its start and at its end only, and keeps every block between",
         {{40, 16, true}, {40, 40, false}, {50, 50, false}, {30, 50, false}, {5, 16, true}, {5, 16, false}}},
        {"large requests apart are each given back",
         {{40, 16, true}, {5, 16, false}, {40, 16, true}}},
        {"the limit itself is not large", {{16, 16, false}, {16, 16, false}}},
    };
    for (const Case& c : cases) {
        on_fresh_thread([&] {
            SCOPED_TRACE(c.what);  // traces belong to the thread
            for (size_t i = 0; i < c.steps.size(); ++i) {
                SCOPED_TRACE(i);
                const size_t returns = bc::stats().returns_to_system;
                request(c.steps[i].peak);
                const bc::Stats after = bc::stats();
                EXPECT_EQ(after.in_use_bytes, 0u);
                EXPECT_EQ(after.cached_bytes, c.steps[i].kept * kBlock);
                EXPECT_EQ(after.returns_to_system - returns, c.steps[i].given_back ? 1u : 0u);
            }
        });
    }
}

TEST(UtilBlockCache, TheCutKeepsTheBlocksReleasedFirst) {
    // Blocks of two sizes, released in either order by a request above the
    // limit: what was released first stays (up to the limit), the rest goes.
    constexpr size_t kSmall = 1024;
    struct Case {
        const char* what;
        bool small_first;
        size_t kept;
    };
    const Case cases[] = {
        {"small blocks first", true, 8 * kSmall + 15 * kBlock},
        {"large blocks first", false, 16 * kBlock},
    };
    for (const Case& c : cases) {
        on_fresh_thread([&] {
            SCOPED_TRACE(c.what);
            std::vector<void*> small = acquire_blocks(8, kSmall);
            std::vector<void*> large = acquire_blocks(20, kBlock);
            if (c.small_first) {
                release_blocks(small, kSmall);
                release_blocks(large, kBlock);
            } else {
                release_blocks(large, kBlock);
                release_blocks(small, kSmall);
            }
            EXPECT_EQ(bc::stats().cached_bytes, c.kept);
            // What was kept is handed out again by size.
            small = acquire_blocks(8, kSmall);
            large = acquire_blocks(20, kBlock);
            release_blocks(small, kSmall);
            release_blocks(large, kBlock);
        });
    }
}

TEST(UtilBlockCache, TheCutKeepsWhatTheLastRequestUsed) {
    // One request used blocks of one size, the next one as many of another:
    // the next request of that other size must find all of them kept, not
    // take fresh memory each time while the older blocks stay.
    constexpr size_t kOther = 2 * kBlock;
    on_fresh_thread([] {
        request(16);
        std::vector<void*> other = acquire_blocks(8, kOther);
        release_blocks(other, kOther);
        EXPECT_EQ(bc::stats().cached_bytes, 8 * kOther);
        other = acquire_blocks(8, kOther);
        EXPECT_EQ(bc::stats().cached_bytes, 0u);
        release_blocks(other, kOther);
    });
}

TEST(UtilBlockCache, ReleasingNothingIsIgnored) {
    on_fresh_thread([] {
        bc::release(nullptr, kBlock);
        EXPECT_EQ(bc::stats().cached_bytes, 0u);
        EXPECT_EQ(bc::stats().in_use_bytes, 0u);
    });
}

}  // namespace
