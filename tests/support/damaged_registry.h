#ifndef PARLAN_TESTS_SUPPORT_DAMAGED_REGISTRY_H
#define PARLAN_TESTS_SUPPORT_DAMAGED_REGISTRY_H

// Damaged registry files, and what the reader says about each, for the tests of every reader.

#include <filesystem>
#include <span>

namespace parlan::test {

/// One way a registry file can be damaged, and what the reader says about it.
struct DamagedRegistry {
    const char* name;
    /// Puts the damaged file (or whatever stands in its place) at `file`.
    void (*make)(const std::filesystem::path& file);
    /// The line the parser names ("file:line: "), 0 when the file is refused before parsing.
    int line;
    /// A part of the reader's message.
    const char* says;
};

/// Damaged forms of the HKEY_CLASSES_ROOT file: garbage, a truncated file, a duplicate value,
/// invalid UTF-8, a folder or a pipe in the file's place, a file over the size limit.
std::span<const DamagedRegistry> damagedClassesRoots();

}  // namespace parlan::test

#endif
