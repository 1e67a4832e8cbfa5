#ifndef PARLAN_PLATFORM_MEMORY_CACHE_BLOCKS_H
#define PARLAN_PLATFORM_MEMORY_CACHE_BLOCKS_H

// Huge-page blocks and their allocator for the small, long-lived pieces of a definition's caches.

#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/memory/large_blocks.h"

namespace parlan::memory {

/// Where the small, long-lived pieces of the caches a definition builds while its words are
/// conjugated live: the compiled step programs, their tables and indexes. They are made a few at
/// a time all through a walk of every word, so from the standard allocator each new page of them
/// costs a fault when first written, which on some machines costs more than building them. Here
/// they are carved out of huge-page blocks (see `LargeBlocks`), a fault per block; a freed piece
/// is kept for the next of its size, and the blocks stay with the process.
///
/// The caches thus take whole huge pages: keep what they hold small (a walk over every word of
/// a real definition fits in two blocks).
class CacheBlocks {
public:
    /// Larger pieces come from the standard allocator: the caches hold few of them.
    static constexpr std::size_t kLargest = 4096;
    /// Pieces are multiples of this, and aligned to it.
    static constexpr std::size_t kGrain = 16;
    /// The size of the blocks the pieces are carved from.
    static constexpr std::size_t kBlock = LargeBlocks::kHugePage;

    /// True when a piece of `bytes` bytes is carved from the blocks; under a sanitizer none is,
    /// so that overruns are caught.
    static constexpr bool pooled(std::size_t bytes) {
        return LargeBlocks::kMapsBlocks && bytes > 0 && bytes <= kLargest;
    }

    /// A piece of at least `bytes` bytes, aligned to `kGrain`. Safe from any thread.
    static void* allocate(std::size_t bytes);
    /// Gives back a piece that `allocate(bytes)` made.
    static void free(void* piece, std::size_t bytes) noexcept;
};

/// An allocator handing out pieces of `CacheBlocks`. Stateless: any two are equal.
template <typename T>
class CacheAllocator {
public:
    using value_type = T;
    static_assert(alignof(T) <= CacheBlocks::kGrain, "pieces are aligned to the grain only");

    // An item may itself be a pointer (a list of pointers), whose size is the one meant.
    // NOLINTNEXTLINE(bugprone-sizeof-expression)
    static constexpr std::size_t kItem = sizeof(value_type);

    CacheAllocator() = default;
    template <typename U>
    explicit(false) CacheAllocator(const CacheAllocator<U>& /*other*/) {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / kItem) throw std::bad_alloc();
        return static_cast<T*>(CacheBlocks::allocate(n * kItem));
    }
    void deallocate(T* piece, std::size_t n) noexcept { CacheBlocks::free(piece, n * kItem); }

    friend bool operator==(const CacheAllocator& /*a*/, const CacheAllocator& /*b*/) {
        return true;
    }
};

template <typename T>
using CacheVector = std::vector<T, CacheAllocator<T>>;
template <typename Char>
using CacheString = std::basic_string<Char, std::char_traits<Char>, CacheAllocator<Char>>;

}  // namespace parlan::memory

#endif
