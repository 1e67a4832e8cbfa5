#include "platform/automation/module.h"

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdlib>

namespace parlan::ole {

namespace {
std::atomic<long> gObjects{0};
std::atomic<long> gLocks{0};
}  // namespace

void moduleObjectCreated() noexcept {
    gObjects.fetch_add(1, std::memory_order_relaxed);
}
void moduleObjectDestroyed() noexcept {
    gObjects.fetch_sub(1, std::memory_order_acq_rel);
}
void moduleLock(bool lock) noexcept {
    if (lock) {
        gLocks.fetch_add(1, std::memory_order_relaxed);
    } else {
        gLocks.fetch_sub(1, std::memory_order_acq_rel);
    }
}
bool moduleCanUnload() noexcept {
    return gObjects.load(std::memory_order_acquire) == 0 &&
           gLocks.load(std::memory_order_acquire) <= 0;
}

std::string modulePathOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

}  // namespace parlan::ole
