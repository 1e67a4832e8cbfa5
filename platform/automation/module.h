#ifndef PARLAN_PLATFORM_AUTOMATION_MODULE_H
#define PARLAN_PLATFORM_AUTOMATION_MODULE_H

// Per-library bookkeeping of an in-process server: how many of its objects are alive and how many
// locks its class factory holds. Each server library links its own copy (symbols stay hidden), so
// two libraries in one process count apart.

#include <string>

#include "platform/automation/com.h"

namespace parlan::ole {

void moduleObjectCreated() noexcept;
void moduleObjectDestroyed() noexcept;
void moduleLock(bool lock) noexcept;
/// Whether no object is alive and no lock is held: the answer of DllCanUnloadNow.
bool moduleCanUnload() noexcept;

/// The full path of the library (or program) file that contains address.
std::string modulePathOf(const void* address);

}  // namespace parlan::ole

#endif
