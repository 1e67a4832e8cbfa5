// Counts a server library's live objects, on a slot per thread summed only when
// DllCanUnloadNow asks, and its class factory's locks.
#include "platform/automation/module.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace parlan::ole {

namespace {

// Objects are made and dropped at the rate of a client's calls (an item for every Item), and a
// locked add on one shared counter for each costs more than the rest of an object's bookkeeping.
// So each thread counts on a slot of its own, written with plain loads and stores, and the rare
// question whether the library may go sums the slots. An object may die on another thread than
// the one that made it: a slot can go below zero, only the sum means anything.
struct CountSlot {
    std::atomic<long> objects{0};
};

std::mutex gSlotsMutex;
// The slots of threads that count now; owned here, each freed when its thread ends.
std::vector<CountSlot*>& liveSlots() {
    static auto* slots = new std::vector<CountSlot*>();  // outlives every thread's last object
    return *slots;
}
// What ended threads left, and every count made while a thread was ending or without a slot.
std::atomic<long> gEndedObjects{0};
std::atomic<long> gLocks{0};

// Trivially destructible, so an object dropped while the thread's other thread-locals are
// destroyed still reads them; the closer, made when the slot is, hands the slot back.
// (A server library is opened by its host at any time, so its thread-locals keep the general
// model, which asks nothing of the loader's space for static thread-locals.)
thread_local CountSlot* tSlot = nullptr;
thread_local bool tEnded = false;

struct SlotCloser {
    SlotCloser() = default;
    SlotCloser(const SlotCloser&) = delete;
    SlotCloser& operator=(const SlotCloser&) = delete;
    ~SlotCloser() {
        CountSlot* slot = tSlot;
        tSlot = nullptr;
        tEnded = true;
        if (!slot) return;
        {
            const std::lock_guard lock(gSlotsMutex);
            auto& slots = liveSlots();
            slots.erase(std::find(slots.begin(), slots.end(), slot));
            gEndedObjects.fetch_add(slot->objects.load(std::memory_order_relaxed),
                                    std::memory_order_release);
        }
        delete slot;
    }
};
thread_local SlotCloser tSlotCloser;

__attribute__((noinline)) void countSlowly(long delta) {
    auto* slot = tEnded ? nullptr : new (std::nothrow) CountSlot();
    if (!slot) {
        gEndedObjects.fetch_add(delta, std::memory_order_acq_rel);
        return;
    }
    {
        const std::lock_guard lock(gSlotsMutex);
        liveSlots().push_back(slot);
    }
    static_cast<void>(&tSlotCloser);  // from now on the thread's end hands the slot back
    tSlot = slot;
    slot->objects.store(delta, std::memory_order_release);
}

inline void count(long delta) {
    if (CountSlot* slot = tSlot) {
        // Only this thread writes its slot: no locked read-modify-write is needed.
        slot->objects.store(slot->objects.load(std::memory_order_relaxed) + delta,
                            std::memory_order_release);
        return;
    }
    countSlowly(delta);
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
    long objects = 0;
    {
        const std::lock_guard lock(gSlotsMutex);
        objects = gEndedObjects.load(std::memory_order_acquire);
        for (const CountSlot* slot : liveSlots())
            objects += slot->objects.load(std::memory_order_acquire);
    }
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
