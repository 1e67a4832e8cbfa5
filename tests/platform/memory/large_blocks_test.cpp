// Arrays in large blocks hold what the same arrays in the standard allocator's memory hold, as
// they grow from one to the other and from block to block.

#include "platform/memory/large_blocks.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parlan::memory {
namespace {

constexpr std::size_t kThresholdWords = LargeBlocks::kThreshold / sizeof(std::uint32_t);

bool hugePageAligned(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) % LargeBlocks::kHugePage == 0;
}

TEST(LargeBlocks, VectorsHoldWhatStandardOnesHoldAcrossTheThreshold) {
    struct Case {
        const char* name;
        std::size_t reserved;  // 0: grown by push_back alone
        std::size_t count;
    };
    const Case cases[] = {
        {"small, grown", 0, 1000},
        {"grown past the threshold", 0, kThresholdWords * 3 + 7},
        {"reserved just below the threshold", kThresholdWords - 1, kThresholdWords - 1},
        {"reserved at the threshold", kThresholdWords, kThresholdWords},
        {"reserved large, outgrown", kThresholdWords + 1, kThresholdWords * 5},
        {"reserved past a huge page", LargeBlocks::kHugePage, LargeBlocks::kHugePage / 3},
    };
    for (const Case& c : cases) {
        LargeVector<std::uint32_t> mine;
        std::vector<std::uint32_t> theirs;
        mine.reserve(c.reserved);
        for (std::size_t i = 0; i < c.count; ++i) {
            const auto value = static_cast<std::uint32_t>(i * 2654435761U);
            mine.push_back(value);
            theirs.push_back(value);
        }
        ASSERT_EQ(mine.size(), theirs.size()) << c.name;
        EXPECT_TRUE(std::equal(mine.begin(), mine.end(), theirs.begin())) << c.name;
        if (LargeBlocks::mapped(mine.capacity() * sizeof(std::uint32_t))) {
            EXPECT_TRUE(hugePageAligned(mine.data())) << c.name;
        }

        // A copy is made in blocks of its own; a move takes the block along.
        LargeVector<std::uint32_t> copy = mine;
        EXPECT_NE(copy.data(), mine.data()) << c.name;
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), theirs.begin())) << c.name;
        const std::uint32_t* block = mine.data();
        const LargeVector<std::uint32_t> moved = std::move(mine);
        EXPECT_EQ(moved.data(), block) << c.name;
        EXPECT_EQ(moved, copy) << c.name;
    }
}

TEST(LargeBlocks, StringsHoldWhatStandardOnesHold) {
    LargeString<char16_t> mine;
    std::u16string theirs;
    // Appended piece by piece far past the threshold, then emptied and filled again.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; theirs.size() * sizeof(char16_t) < 3 * LargeBlocks::kThreshold;
             ++i) {
            const std::u16string piece(1 + i % 37, static_cast<char16_t>(u'a' + i % 26));
            mine += piece;
            theirs += piece;
        }
        ASSERT_EQ(std::u16string_view(mine), std::u16string_view(theirs)) << "round " << round;
        if (LargeBlocks::kMapsBlocks) {
            EXPECT_TRUE(hugePageAligned(mine.data())) << "round " << round;
        }
        mine.clear();
        theirs.clear();
    }
    EXPECT_TRUE(mine.empty());
}

// The room an array reserved beyond its size goes back to the system; what the array holds
// stays.
TEST(LargeBlocks, ReleasedRoomLeavesTheContentsAndIsNoLongerResident) {
    if (!LargeBlocks::kMapsBlocks) GTEST_SKIP() << "blocks come from the allocator here";
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto resident = [page](const void* from, std::size_t bytes) {
        std::vector<unsigned char> pages((bytes + page - 1) / page);
        EXPECT_EQ(mincore(const_cast<void*>(from), bytes, pages.data()), 0);
        return static_cast<std::size_t>(
            std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; }));
    };
    struct Case {
        const char* name;
        std::size_t used;
    };
    const Case cases[] = {{"nothing used", 0},
                          {"less than a page", 100},
                          {"a page and a bit", page + 1},
                          {"across a huge page", LargeBlocks::kHugePage + 12345}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LargeVector<char> array;
        array.reserve(3 * LargeBlocks::kHugePage);
        // The whole reserved room is written once, as a grown and cleared array would leave it.
        array.resize(array.capacity(), 'x');
        array.resize(c.used);
        std::fill(array.begin(), array.end(), 'a');
        const std::size_t capacity = array.capacity();
        releaseUnused(array);
        const std::size_t kept = (c.used + page - 1) / page * page;
        EXPECT_EQ(array.capacity(), capacity);
        EXPECT_TRUE(std::all_of(array.begin(), array.end(), [](char ch) { return ch == 'a'; }));
        EXPECT_EQ(resident(array.data() + kept, capacity - kept), 0U);
    }
}

}  // namespace
}  // namespace parlan::memory
