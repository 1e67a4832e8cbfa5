// Blocks mapped on their own for the large arrays of a loaded definition, huge pages asked for.
#include "platform/memory/large_blocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace parlan::memory {

namespace {

// Only the start is aligned to a huge page. The system backs with huge pages only the whole
// ones inside a mapping, so a tail shorter than one takes small pages as it is written, instead
// of a huge page whose rest would be resident and never used.
constexpr std::size_t kPage = 4096;

std::size_t mappedLength(std::size_t bytes) {
    return (bytes + kPage - 1) / kPage * kPage;
}

}  // namespace

void* LargeBlocks::allocate(std::size_t bytes) {
    // Mapped a huge page longer than asked, so that a huge-page boundary falls inside, and the
    // ends outside the aligned block given back.
    const std::size_t length = mappedLength(bytes);
    void* mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* const start = static_cast<char*>(mapped);
    const std::size_t lead =
        (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
    char* const block = start + lead;
    if (lead > 0) ::munmap(start, lead);
    if (const std::size_t tail = kHugePage - lead; tail > 0) ::munmap(block + length, tail);
    // Refused where the system has no huge pages to give: the block works all the same.
    ::madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void LargeBlocks::free(void* block, std::size_t bytes) {
    ::munmap(block, mappedLength(bytes));
}

void LargeBlocks::releaseTail(void* block, std::size_t bytes, std::size_t used) {
    const std::size_t keep = mappedLength(used);
    const std::size_t length = mappedLength(bytes);
    if (keep < length) ::madvise(static_cast<char*>(block) + keep, length - keep, MADV_DONTNEED);
}

}  // namespace parlan::memory
