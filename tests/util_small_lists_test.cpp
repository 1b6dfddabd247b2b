#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "util/array.h"

namespace {

namespace sl = zk::small_lists;

struct Chunk {
    unsigned char* data;
    size_t bytes;
    unsigned char fill;
};

Chunk take(size_t bytes, unsigned char fill) {
    auto* data = static_cast<unsigned char*>(sl::allocate(bytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % sl::kAlign, 0u) << bytes << " bytes";
    std::memset(data, fill, bytes);
    return Chunk{data, bytes, fill};
}

void expect_intact(const Chunk& chunk) {
    for (size_t i = 0; i < chunk.bytes; ++i) {
        ASSERT_EQ(chunk.data[i], chunk.fill) << "byte " << i << " of a " << chunk.bytes << "-byte chunk";
    }
}

// Every size up to the largest small one, interleaved, many slabs' worth:
// no two chunks in use may overlap, also after chunks of every size were
// given back and taken again.
TEST(SmallLists, ChunksInUseNeverOverlap) {
    std::vector<Chunk> chunks;
    for (int round = 0; round < 40; ++round) {
        for (size_t bytes = 1; bytes <= sl::kMaxBytes; bytes += 7) {
            chunks.push_back(take(bytes, static_cast<unsigned char>(chunks.size() * 31 + 1)));
        }
    }
    // Give every third back and take the same sizes again with new contents.
    for (size_t i = 0; i < chunks.size(); i += 3) {
        sl::deallocate(chunks[i].data, chunks[i].bytes);
        chunks[i] = take(chunks[i].bytes, static_cast<unsigned char>(i * 17 + 5));
    }
    for (const Chunk& chunk : chunks) expect_intact(chunk);
    for (const Chunk& chunk : chunks) sl::deallocate(chunk.data, chunk.bytes);
}

// A trim frees only slabs without chunks in use: chunks still held keep
// their contents, and the lists work on after it.
TEST(SmallLists, TrimKeepsChunksInUse) {
    std::thread thread([] {
        std::vector<Chunk> kept;
        std::vector<Chunk> dropped;
        for (int i = 0; i < 3000; ++i) {
            Chunk chunk = take(64, static_cast<unsigned char>(i));
            // The first slabs empty out entirely; a few chunks of the later
            // ones stay in use.
            (i >= 2000 && i % 100 == 0 ? kept : dropped).push_back(chunk);
        }
        for (const Chunk& chunk : dropped) sl::deallocate(chunk.data, chunk.bytes);
        EXPECT_TRUE(sl::trim());
        EXPECT_FALSE(sl::trim());
        for (const Chunk& chunk : kept) expect_intact(chunk);
        std::vector<Chunk> fresh;
        for (int i = 0; i < 3000; ++i) fresh.push_back(take(64, 0xA5));
        for (const Chunk& chunk : kept) expect_intact(chunk);
        for (const Chunk& chunk : fresh) expect_intact(chunk);
        for (const Chunk& chunk : kept) sl::deallocate(chunk.data, chunk.bytes);
        for (const Chunk& chunk : fresh) sl::deallocate(chunk.data, chunk.bytes);
    });
    thread.join();
}

// Once every chunk came back (a request's teardown, in whatever order), the
// same memory is handed out again, and in address order: the next request
// must not grow the heap nor walk it in teardown order.
TEST(SmallLists, EmptiedMemoryIsReusedInAddressOrder) {
    std::thread thread([] {
        constexpr size_t kBytes = 48;
        constexpr size_t kCount = 5000;  // a few slabs' worth
        std::vector<unsigned char*> first;
        for (size_t i = 0; i < kCount; ++i) first.push_back(take(kBytes, 1).data);
        std::vector<unsigned char*> order = first;
        for (size_t i = 0; i < order.size(); ++i) std::swap(order[i], order[(i * 7919) % order.size()]);
        for (unsigned char* chunk : order) sl::deallocate(chunk, kBytes);
        std::vector<unsigned char*> second;
        for (size_t i = 0; i < kCount; ++i) second.push_back(take(kBytes, 2).data);
        // The same memory: every chunk lies in a 64 KiB range the first
        // round used.
        auto ranges = [](const std::vector<unsigned char*>& chunks) {
            std::vector<uintptr_t> r;
            for (unsigned char* chunk : chunks) r.push_back(reinterpret_cast<uintptr_t>(chunk) >> 16);
            std::sort(r.begin(), r.end());
            r.erase(std::unique(r.begin(), r.end()), r.end());
            return r;
        };
        EXPECT_EQ(ranges(first), ranges(second));
        size_t jumps = 0;
        for (size_t i = 1; i < second.size(); ++i) jumps += second[i] != second[i - 1] + kBytes;
        EXPECT_LE(jumps, kCount * kBytes / 60000 + 1) << "chunks taken out of address order";
        for (unsigned char* chunk : second) sl::deallocate(chunk, kBytes);
    });
    thread.join();
}

// Lists built on one thread and dropped on another (also after the first
// thread ended) must not hand their storage to either thread again while
// other lists use it.
TEST(SmallLists, ListsDroppedOnAnotherThread) {
    std::vector<zk::array<int>> lists;
    std::thread builder([&] {
        for (int i = 0; i < 2000; ++i) {
            zk::array<int> list;
            for (int k = 0; k <= i % 50; ++k) list.add(i + k);
            lists.push_back(std::move(list));
        }
    });
    builder.join();
    std::vector<zk::array<int>> mine;
    for (size_t i = 0; i < lists.size(); i += 2) {
        lists[i] = zk::array<int>();
        zk::array<int> list;
        for (int k = 0; k < 20; ++k) list.add(-k);
        mine.push_back(std::move(list));
    }
    for (size_t i = 1; i < lists.size(); i += 2) {
        ASSERT_EQ(lists[i].size(), i % 50 + 1);
        for (size_t k = 0; k < lists[i].size(); ++k) ASSERT_EQ(lists[i][k], static_cast<int>(i + k));
    }
    for (const zk::array<int>& list : mine) {
        for (int k = 0; k < 20; ++k) ASSERT_EQ(list[k], -k);
    }
}

}  // namespace
