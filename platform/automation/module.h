#ifndef PARLAN_PLATFORM_AUTOMATION_MODULE_H
#define PARLAN_PLATFORM_AUTOMATION_MODULE_H

// Per-library bookkeeping of an in-process server: how many of its objects are alive and how many
// locks its class factory holds. Each server library links its own copy (symbols stay hidden), so
// two libraries in one process count apart.

#include <cstddef>
#include <string>

#include "platform/automation/com.h"

namespace parlan::ole {

/// Count an object that is not made by allocObject (whose block is counted already).
void moduleObjectCreated() noexcept;
void moduleObjectDestroyed() noexcept;

namespace detail {
/// The library's counter in the runtime, or -1 when it had none left.
extern const int kModuleCounter;
void countWithoutCounter(long delta) noexcept;
}  // namespace detail

/// Memory for one object of this library, counted as a live object until freeObject; nullptr
/// when out of memory. Objects are made and dropped at the rate of a client's calls (an item for
/// every Item), so both the memory and the count come from the runtime's per-thread slots.
inline void* allocObject(size_t bytes) noexcept {
    const int counter = detail::kModuleCounter;
    void* block = parlan_ole_counted_object_alloc(bytes, counter);
    if (block && counter < 0) detail::countWithoutCounter(1);
    return block;
}
/// Frees a block of allocObject, from any thread; bytes is the size it was asked for.
inline void freeObject(void* block, size_t bytes) noexcept {
    const int counter = detail::kModuleCounter;
    if (block && counter < 0) detail::countWithoutCounter(-1);
    parlan_ole_counted_object_free(block, bytes, counter);
}
void moduleLock(bool lock) noexcept;
/// Whether no object is alive and no lock is held: the answer of DllCanUnloadNow.
bool moduleCanUnload() noexcept;

/// The full path of the library (or program) file that contains address.
std::string modulePathOf(const void* address);

}  // namespace parlan::ole

#endif
