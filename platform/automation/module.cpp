// Counts a server library's live objects, on the runtime's counter slots (one per thread,
// summed only when DllCanUnloadNow asks), and its class factory's locks.
#include "platform/automation/module.h"

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdlib>

namespace parlan::ole {

namespace detail {

// Opened when the library loads, before any of its objects can be made. Each library that links
// this file has its own (its symbols stay hidden), so two libraries in one process count apart.
const int kModuleCounter = parlan_ole_counter_open();

namespace {

// Where the objects are counted when the runtime had no counter left: one shared counter, with a
// locked operation for each object.
std::atomic<long> gOwnObjects{0};

// Hands the counter back when the library unloads, which it does only when nothing is alive.
struct CounterCloser {
    CounterCloser() = default;
    CounterCloser(const CounterCloser&) = delete;
    CounterCloser& operator=(const CounterCloser&) = delete;
    ~CounterCloser() { parlan_ole_counter_close(kModuleCounter); }
} gCounterCloser;

}  // namespace

void countWithoutCounter(long delta) noexcept {
    gOwnObjects.fetch_add(delta, std::memory_order_acq_rel);
}

}  // namespace detail

namespace {

std::atomic<long> gLocks{0};

void count(long delta) {
    if (detail::kModuleCounter >= 0) {
        parlan_ole_counter_add(detail::kModuleCounter, delta);
    } else {
        detail::countWithoutCounter(delta);
    }
}

}  // namespace

void moduleObjectCreated() noexcept {
    count(1);
}
void moduleObjectDestroyed() noexcept {
    count(-1);
}
void moduleLock(bool lock) noexcept {
    if (lock) {
        gLocks.fetch_add(1, std::memory_order_relaxed);
    } else {
        gLocks.fetch_sub(1, std::memory_order_acq_rel);
    }
}
bool moduleCanUnload() noexcept {
    const long objects = detail::kModuleCounter >= 0
                             ? parlan_ole_counter_total(detail::kModuleCounter)
                             : detail::gOwnObjects.load(std::memory_order_acquire);
    return objects == 0 && gLocks.load(std::memory_order_acquire) <= 0;
}

std::string modulePathOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

}  // namespace parlan::ole
