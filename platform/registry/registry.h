#ifndef PARLAN_PLATFORM_REGISTRY_REGISTRY_H
#define PARLAN_PLATFORM_REGISTRY_REGISTRY_H

// The registry kept on disk: one text file per root (see text_format.h for its form) in the
// folder that directory() names. The environment is read on every call. Readers take no lock
// and see either the file before or after a write, never a part of one; writers hold an
// exclusive lock on the root's lock file around their read-modify-write, so two writers, in
// one process or in two, never lose each other's changes. A malformed file makes every read
// and write of its root fail with a RegistryError naming the file and the line, and is never
// overwritten. A file that is a symbolic link is replaced at the link's target, so the link
// stays. Paths, names and values follow the rules of Tree.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/tree.h"

namespace parlan::registry {

/// Largest registry file that is read; anything bigger is refused. Real files hold a few
/// kilobytes; the cap keeps a damaged or hostile file from taking the memory of the process.
inline constexpr std::uintmax_t kMaxFileSize = 4u << 20;

/// The registry folder: $PARLAN_REGISTRY_DIR, else $XDG_CONFIG_HOME/parlan/registry, else
/// ~/.config/parlan/registry.
std::filesystem::path directory();

/// The file that holds a root ("HKEY_CURRENT_USER.reg" in directory()).
std::filesystem::path filePath(Root root);

/// Reads a whole root; a missing file is an empty root.
Tree load(Root root);

/// Reads a whole root, leaving out the lines of its file that do not parse; each one left out
/// adds its message ("file:line: problem") to `ignored`. A file without the header still fails.
Tree loadKeepingGood(Root root, std::vector<std::string>& ignored);

/// As edit, over what loadKeepingGood reads: when the change writes the file, the lines that did
/// not parse are gone from it. For a change the user asked for, after being told of those lines.
void editKeepingGood(Root root, const std::function<void(Tree&)>& change);

/// Applies `change` to the root under its lock and saves the result in one atomic write.
///
/// Nothing is written when `change` throws (the exception passes on) or changes nothing.
/// `change` must not call into the registry for the same root: it would wait for its own lock.
void edit(Root root, const std::function<void(Tree&)>& change);

/// Whether the key exists.
bool exists(Root root, std::string_view path);
/// Names of the key's direct subkeys; empty when it does not exist.
std::vector<std::string> subkeyNames(Root root, std::string_view path);
/// Names of the key's values; empty when it does not exist.
std::vector<std::string> valueNames(Root root, std::string_view path);
/// The type of a value, or nothing when it is missing.
std::optional<ValueType> valueType(Root root, std::string_view path, std::string_view name);
/// A string value; nothing when missing or of another type.
std::optional<std::string> readString(Root root, std::string_view path, std::string_view name);
/// A DWORD value; nothing when missing or of another type.
std::optional<std::uint32_t> readDword(Root root, std::string_view path, std::string_view name);
/// A binary value; nothing when missing or of another type.
std::optional<std::vector<std::uint8_t>> readBinary(Root root, std::string_view path,
                                                    std::string_view name);

/// Creates the key and its missing parents.
void createKey(Root root, std::string_view path);
/// Stores a string value, creating the key path.
void writeString(Root root, std::string_view path, std::string_view name, std::string_view value);
/// Stores a DWORD value, creating the key path.
void writeDword(Root root, std::string_view path, std::string_view name, std::uint32_t value);
/// Stores a binary value, creating the key path.
void writeBinary(Root root, std::string_view path, std::string_view name,
                 std::span<const std::uint8_t> value);
/// Removes a value; false when it was not there.
bool deleteValue(Root root, std::string_view path, std::string_view name);
/// Removes a key with its whole subtree; false when it was not there.
bool deleteKey(Root root, std::string_view path);

}  // namespace parlan::registry

#endif
