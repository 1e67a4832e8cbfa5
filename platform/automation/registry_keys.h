#ifndef PARLAN_PLATFORM_AUTOMATION_REGISTRY_KEYS_H
#define PARLAN_PLATFORM_AUTOMATION_REGISTRY_KEYS_H

// Where a server's class lives under HKEY_CLASSES_ROOT. Registration writes these keys and
// activation and clients read them, so the key names are spelled here and nowhere else.

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/com.h"

namespace parlan::ole {

/// The key whose default value is the class identifier a ProgID names ("<ProgID>\Clsid").
std::string progIdClsidKey(std::string_view progId);
/// The key of a class ("CLSID\{...}").
std::string clsidKey(const CLSID& clsid);
/// The key whose default value is the path of a class's in-process server library.
std::string inprocServerKey(const CLSID& clsid);
/// The key whose default value is the ProgID of a class.
std::string classProgIdKey(const CLSID& clsid);

/// The class a ProgID (any case) names, or nothing when it names none; registry faults throw
/// RegistryError.
std::optional<CLSID> clsidOfProgId(std::string_view progId);
/// The library registered as a class's in-process server, or nothing; registry faults throw.
std::optional<std::string> serverPathOfClsid(const CLSID& clsid);
/// The library a ProgID's class is served from (ProgID, its Clsid, the class's InprocServer32),
/// or nothing when any step is missing; registry faults throw RegistryError.
std::optional<std::string> serverPathOfProgId(std::u16string_view progId);

}  // namespace parlan::ole

#endif
