// Arrays in large blocks hold what the same arrays in the standard allocator's memory hold, as
// they grow from one to the other and from block to block.

#include "platform/memory/large_blocks.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace parlan::memory
