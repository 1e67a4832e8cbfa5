// Pieces of the cache blocks: each holds what was written to it while the others are written,
// whatever its size, thread or order of making and giving back, and a piece given back is made
// again before the blocks grow.

#include "platform/memory/cache_blocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace parlan::memory {
namespace {

struct Piece {
    unsigned char* at;
    std::size_t bytes;
    unsigned char fill;
};

Piece make(std::size_t bytes, unsigned char fill) {
    auto* at = static_cast<unsigned char*>(CacheBlocks::allocate(bytes));
    std::fill(at, at + bytes, fill);
    return {at, bytes, fill};
}

// The first byte that no longer holds the piece's fill, or the piece's size.
std::size_t firstChanged(const Piece& piece) {
    for (std::size_t i = 0; i < piece.bytes; ++i)
        if (piece.at[i] != piece.fill) return i;
    return piece.bytes;
}

TEST(CacheBlocks, PiecesKeepTheirContentsWhateverTheOrder) {
    // Sizes around every grain boundary and both ends, the large ones from the standard
    // allocator; made, given back and made again in a random order.
    std::vector<std::size_t> sizes;
    for (std::size_t s = 1; s <= 130; ++s) sizes.push_back(s);
    for (const std::size_t s : {CacheBlocks::kLargest - 1, CacheBlocks::kLargest,
                                CacheBlocks::kLargest + 1, std::size_t{3 * 4096 + 5}})
        sizes.push_back(s);
    std::mt19937 rng(7);
    std::vector<Piece> live;
    for (int round = 0; round < 20000; ++round) {
        if (!live.empty() && rng() % 3 == 0) {
            const std::size_t i = rng() % live.size();
            ASSERT_EQ(firstChanged(live[i]), live[i].bytes) << "a piece of " << live[i].bytes;
            CacheBlocks::free(live[i].at, live[i].bytes);
            live[i] = live.back();
            live.pop_back();
            continue;
        }
        const std::size_t bytes = sizes[rng() % sizes.size()];
        live.push_back(make(bytes, static_cast<unsigned char>(rng())));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(live.back().at) % CacheBlocks::kGrain, 0u)
            << "a piece of " << bytes;
    }
    for (const Piece& piece : live) {
        EXPECT_EQ(firstChanged(piece), piece.bytes) << "a piece of " << piece.bytes;
        CacheBlocks::free(piece.at, piece.bytes);
    }
}

TEST(CacheBlocks, AGivenBackPieceIsMadeAgainForItsSize) {
    if (!CacheBlocks::pooled(48)) GTEST_SKIP() << "pieces come from the standard allocator here";
    // Pieces of one size class, given back, are what that class makes next: the blocks only
    // grow for what is live.
    std::vector<void*> first;
    first.reserve(100);
    for (int i = 0; i < 100; ++i) first.push_back(CacheBlocks::allocate(40 + i % 9));
    for (int i = 0; i < 100; ++i) CacheBlocks::free(first[i], 40 + i % 9);
    std::vector<void*> again;
    again.reserve(100);
    for (int i = 0; i < 100; ++i) again.push_back(CacheBlocks::allocate(33 + i % 16));
    std::sort(first.begin(), first.end());
    std::vector<void*> sorted = again;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, first);
    for (int i = 0; i < 100; ++i) CacheBlocks::free(again[i], 33 + i % 16);
}

TEST(CacheBlocks, PiecesComeFromBlocksThatMayTakeHugePages) {
    if (!CacheBlocks::pooled(64)) GTEST_SKIP() << "pieces come from the standard allocator here";
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this system has no huge pages to ask for";
    void* piece = CacheBlocks::allocate(64);
    const auto address = reinterpret_cast<std::uintptr_t>(piece);
    // The mapping that holds the piece, as the system describes it.
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    bool found = false;
    bool eligible = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= address && address < to;
            if (inside) {
                found = true;
                EXPECT_GE(to - from, CacheBlocks::kBlock) << "the block is mapped whole";
            }
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            eligible = line.find(" hg") != std::string::npos;
        }
    }
    ASSERT_TRUE(found);
    EXPECT_TRUE(eligible) << "the block was not marked for huge pages";
    CacheBlocks::free(piece, 64);
}

TEST(CacheBlocks, PiecesMadeAndGivenBackOnSeveralThreads) {
    // Each thread makes pieces, then gives back every other one of the pieces the next thread
    // made while making more: pieces cross threads while others are being made.
    constexpr int kThreads = 4;
    constexpr int kPieces = 3000;
    std::vector<std::vector<Piece>> made(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            for (int i = 0; i < kPieces; ++i)
                made[t].push_back(make(1 + rng() % 600, static_cast<unsigned char>(t * 50 + i)));
        });
    }
    for (std::thread& thread : threads) thread.join();
    threads.clear();
    std::vector<std::size_t> damaged(kThreads, 0);
    std::vector<std::vector<Piece>> later(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, &later, &damaged, t] {
            std::vector<Piece>& theirs = made[(t + 1) % kThreads];
            for (std::size_t i = 0; i < theirs.size(); i += 2) {
                if (firstChanged(theirs[i]) != theirs[i].bytes) ++damaged[t];
                CacheBlocks::free(theirs[i].at, theirs[i].bytes);
            }
            for (int i = 0; i < kPieces / 2; ++i) later[t].push_back(make(24, 0xA5));
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(damaged[t], 0u) << "thread " << t;
        for (std::size_t i = 1; i < made[t].size(); i += 2) {
            const Piece& piece = made[t][i];  // the even ones were given back by another thread
            EXPECT_EQ(firstChanged(piece), piece.bytes) << "thread " << t << ", piece " << i;
            CacheBlocks::free(piece.at, piece.bytes);
        }
        for (const Piece& piece : later[t]) {
            EXPECT_EQ(firstChanged(piece), piece.bytes) << "thread " << t << ", a later piece";
            CacheBlocks::free(piece.at, piece.bytes);
        }
    }
}

TEST(CacheBlocks, ContainersInThePiecesHoldWhatStandardOnesHold) {
    CacheVector<std::int32_t> mine;
    std::vector<std::int32_t> theirs;
    std::map<int, CacheString<char16_t>> texts;
    for (int i = 0; i < 5000; ++i) {
        mine.push_back(i * 7919);
        theirs.push_back(i * 7919);
        texts[i % 97].append(static_cast<std::size_t>(i % 5 + 1),
                             static_cast<char16_t>(u'a' + i % 26));
    }
    EXPECT_TRUE(std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end()));
    std::size_t characters = 0;
    for (const auto& [key, text] : texts) characters += text.size();
    std::size_t expected = 0;
    for (int i = 0; i < 5000; ++i) expected += static_cast<std::size_t>(i % 5 + 1);
    EXPECT_EQ(characters, expected);
    mine.shrink_to_fit();
    EXPECT_EQ(mine.size(), theirs.size());
}

}  // namespace
}  // namespace parlan::memory
