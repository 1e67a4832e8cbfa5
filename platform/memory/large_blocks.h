#ifndef PARLAN_PLATFORM_MEMORY_LARGE_BLOCKS_H
#define PARLAN_PLATFORM_MEMORY_LARGE_BLOCKS_H

// Huge-page blocks and their allocator for the large arrays made when a definition is opened.

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Set in a build under a sanitizer that checks memory accesses.
#if defined(__SANITIZE_ADDRESS__)
#define PARLAN_MEMORY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define PARLAN_MEMORY_SANITIZED 1
#endif
#endif

namespace parlan::memory {

/// Where the large arrays made when a definition is opened live. A definition of 100,000 words
/// fills some tens of MB of arrays, and in a fresh process each of their pages costs a fault
/// when first written: much of the cost of opening it. A block this large is mapped on its own,
/// on huge-page boundaries, with the system asked to back it with huge pages, a fault each;
/// where it gives none, the block is ordinary memory as the allocator's would be.
///
/// Only a block's start is aligned, so its last part shorter than a huge page takes small pages.
/// A huge page is resident whole once written: an array reserved from a guess (the document
/// tree's, from the file's size) gives its unused room back once it is filled (`releaseUnused`).
class LargeBlocks {
public:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    /// Smaller blocks come from the allocator as usual: they gain little, and a huge page would
    /// hold much room never written.
    static constexpr std::size_t kThreshold = std::size_t{1} << 20;
    /// Under a sanitizer every block comes from the allocator, where overruns are caught.
#ifdef PARLAN_MEMORY_SANITIZED
    static constexpr bool kMapsBlocks = false;
#else
    static constexpr bool kMapsBlocks = true;
#endif
    /// True when a block of `bytes` bytes is mapped on its own.
    static constexpr bool mapped(std::size_t bytes) {
        return kMapsBlocks && bytes >= kThreshold;
    }

    /// A block of at least `bytes` bytes, zero-filled, aligned to a huge page.
    static void* allocate(std::size_t bytes);
    /// Gives back a block that `allocate(bytes)` made.
    static void free(void* block, std::size_t bytes);
    /// Hands the pages of a block that `allocate(bytes)` made back to the system from its first
    /// `used` bytes on: a huge page is resident whole once written, and an array reserved
    /// larger than it grew would keep the rest of its last one for nothing. They read as zero
    /// again and cost a fault each when written.
    static void releaseTail(void* block, std::size_t bytes, std::size_t used);
};

/// An allocator handing out blocks of `LargeBlocks` from its threshold up and the standard
/// allocator's below. Stateless: any two are equal.
template <typename T>
class LargeBlockAllocator {
public:
    using value_type = T;

    LargeBlockAllocator() = default;
    template <typename U>
    explicit(false) LargeBlockAllocator(const LargeBlockAllocator<U>& /*other*/) {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        if (!LargeBlocks::mapped(n * sizeof(T))) return std::allocator<T>().allocate(n);
        return static_cast<T*>(LargeBlocks::allocate(n * sizeof(T)));
    }

    void deallocate(T* block, std::size_t n) {
        if (!LargeBlocks::mapped(n * sizeof(T))) {
            std::allocator<T>().deallocate(block, n);
            return;
        }
        LargeBlocks::free(block, n * sizeof(T));
    }

    friend bool operator==(const LargeBlockAllocator& /*a*/, const LargeBlockAllocator& /*b*/) {
        return true;
    }
};

template <typename T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;
template <typename Char>
using LargeString = std::basic_string<Char, std::char_traits<Char>, LargeBlockAllocator<Char>>;

/// Releases the pages of the room an array has reserved beyond its size (see `releaseTail`).
template <typename T>
void releaseUnused(LargeVector<T>& array) {
    const std::size_t bytes = array.capacity() * sizeof(T);
    if (LargeBlocks::mapped(bytes))
        LargeBlocks::releaseTail(array.data(), bytes, array.size() * sizeof(T));
}

template <typename Char>
void releaseUnused(LargeString<Char>& text) {
    // A string's block holds its capacity and the terminating character.
    const std::size_t bytes = (text.capacity() + 1) * sizeof(Char);
    if (LargeBlocks::mapped(bytes))
        LargeBlocks::releaseTail(text.data(), bytes, (text.size() + 1) * sizeof(Char));
}

}  // namespace parlan::memory

#endif
