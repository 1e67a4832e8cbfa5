// Pieces of the engine's caches, carved from huge-page blocks and kept on a free list per size.
#include "platform/memory/cache_blocks.h"

#include <array>
#include <mutex>
#include <type_traits>

namespace parlan::memory {

namespace {

constexpr std::size_t kClasses = CacheBlocks::kLargest / CacheBlocks::kGrain;

// Trivially destroyed, so that a cache dropped while the process ends, after static
// destruction, still gives its pieces back.
struct Pool {
    std::mutex mutex;
    /// A freed piece holds the next one of its list in its first bytes.
    std::array<void*, kClasses> freed{};
    char* next = nullptr;
    char* end = nullptr;
};
static_assert(std::is_trivially_destructible_v<Pool>);

constinit Pool gPool;

Pool& pool() {
    return gPool;
}

std::size_t sizeClass(std::size_t bytes) {
    return (bytes + CacheBlocks::kGrain - 1) / CacheBlocks::kGrain - 1;
}

}  // namespace

void* CacheBlocks::allocate(std::size_t bytes) {
    if (!pooled(bytes)) return ::operator new(bytes);
    const std::size_t bin = sizeClass(bytes);
    const std::size_t size = (bin + 1) * kGrain;
    Pool& p = pool();
    const std::lock_guard lock(p.mutex);
    if (void* const piece = p.freed[bin]) {
        p.freed[bin] = *static_cast<void**>(piece);
        return piece;
    }
    if (static_cast<std::size_t>(p.end - p.next) < size) {
        // The rest of the old block, less than the largest piece, is left unused.
        p.next = static_cast<char*>(LargeBlocks::allocate(kBlock));
        p.end = p.next + kBlock;
    }
    void* const piece = p.next;
    p.next += size;
    return piece;
}

void CacheBlocks::free(void* piece, std::size_t bytes) noexcept {
    if (piece == nullptr) return;
    if (!pooled(bytes)) {
        ::operator delete(piece);
        return;
    }
    const std::size_t bin = sizeClass(bytes);
    Pool& p = pool();
    const std::lock_guard lock(p.mutex);
    *static_cast<void**>(piece) = p.freed[bin];
    p.freed[bin] = piece;
}

}  // namespace parlan::memory
