/*
 * Checks page spans obtained from pages::take and returned through give_back or a Batch. Each span
 * is described by its address, size and alignment, and the tests pass those same three values
 * back. Filling spans with 0x5a makes their pages resident, so later checks can tell whether the
 * memory was really dropped. The spare spans outlive a single test, so the reuse test depends on a
 * size and alignment that the others don't request.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/pages.h"

namespace {

namespace pages = zk::pages;

// Whether any page of the span is in memory.
bool resident(void* data, size_t bytes) {
    // mincore writes one status byte per page, so bytes must be a whole number of pages: a
    // remainder would be rounded down here but up by mincore, overrunning the vector.
    std::vector<unsigned char> status(bytes / pages::kPageBytes);
    EXPECT_EQ(mincore(data, bytes, status.data()), 0);
    for (unsigned char s : status) {
        // Only the lowest bit of a status byte is defined; the others are reserved.
        if (s & 1) return true;
    }
    return false;
}

TEST(UtilPages, SpansAreAlignedAndApart) {
    struct Case {
        size_t bytes;
        size_t align;
    };
    // The last case has a size that is no multiple of its alignment. All twelve spans stay taken
    // until the end, so every pair can be compared.
    const Case cases[] = {{pages::kPageBytes, pages::kPageBytes}, {3 * pages::kPageBytes, pages::kPageBytes},
                          {64 * 1024, 64 * 1024}, {5 * pages::kPageBytes, 64 * 1024}};
    std::vector<pages::Span> taken;
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            void* span = pages::take(c.bytes, c.align);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(span) % c.align, 0u);
            std::memset(span, 0x5a, c.bytes);
            taken.push_back(pages::Span{span, c.bytes, c.align});
        }
    }
    for (size_t i = 0; i < taken.size(); ++i) {
        for (size_t j = i + 1; j < taken.size(); ++j) {
            const auto a = reinterpret_cast<uintptr_t>(taken[i].data);
            const auto b = reinterpret_cast<uintptr_t>(taken[j].data);
            EXPECT_TRUE(a + taken[i].bytes <= b || b + taken[j].bytes <= a) << i << " overlaps " << j;
        }
    }
    pages::give_back(taken);
}

TEST(UtilPages, SpansGivenBackLeaveMemoryAndAreTakenAgainLowestFirst) {
    // Sizes no other test takes, so that the spares are this test's own.
    constexpr size_t kBytes = 7 * pages::kPageBytes;
    // Starts lie at least eight pages apart, so two of these seven-page spans never touch.
    constexpr size_t kAlign = 8 * pages::kPageBytes;
    std::vector<pages::Span> spans;
    for (int i = 0; i < 4; ++i) {
        void* span = pages::take(kBytes, kAlign);
        std::memset(span, 0x5a, kBytes);
        spans.push_back(pages::Span{span, kBytes, kAlign});
    }
    std::vector<void*> addresses;
    for (const pages::Span& span : spans) addresses.push_back(span.data);
    std::sort(addresses.begin(), addresses.end());
    std::swap(spans[0], spans[3]);  // given back out of order
    pages::give_back(spans);
    for (void* address : addresses) EXPECT_FALSE(resident(address, kBytes));

    // The same size with another alignment is not served from them.
    void* other = pages::take(kBytes, pages::kPageBytes);
    for (void* address : addresses) EXPECT_NE(other, address);
    pages::Span other_span{other, kBytes, pages::kPageBytes};
    pages::give_back(std::span<pages::Span>(&other_span, 1));

    for (void* address : addresses) {
        void* span = pages::take(kBytes, kAlign);
        EXPECT_EQ(span, address);
        const auto* bytes = static_cast<const unsigned char*>(span);
        // These bytes held 0x5a before, so zeros show that the old contents are gone.
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[kBytes - 1], 0);
    }
    pages::Batch batch;
    for (void* address : addresses) batch.add(pages::Span{address, kBytes, kAlign});
}

TEST(UtilPages, InvalidRequestsAreRefused) {
    EXPECT_THROW(pages::take(0), std::bad_alloc);
    EXPECT_THROW(pages::take(pages::kPageBytes + 1), std::bad_alloc);
    EXPECT_THROW(pages::take(pages::kPageBytes, 3 * pages::kPageBytes), std::bad_alloc);
    // The largest multiple of the page size: it passes as whole pages and must fail for its size
    // alone.
    EXPECT_THROW(pages::take(SIZE_MAX & ~(pages::kPageBytes - 1)), std::bad_alloc);
}

}  // namespace
