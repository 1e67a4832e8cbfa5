/*
 * Builds the table of damaged HKEY_CLASSES_ROOT files that damagedClassesRoots hands out. Each
 * entry's make function writes or places the damage at a given path, and its line and says fields
 * record where and what the reader reports. Entries meant to fail inside the parser start with
 * header(), so the failure lands on a later line rather than on the header.
 */
#include "tests/support/damaged_registry.h"

#include <sys/stat.h>

#include <stdexcept>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/text_format.h"
#include "tests/support/scratch_folder.h"

namespace parlan::test {

namespace {

std::string header() {
    return std::string(registry::kFileHeader) + "\n";
}

const DamagedRegistry kDamaged[] = {
    {"garbage", [](const std::filesystem::path& f) { writeFile(f, "this is no registry\n"); }, 1,
     "expected the header"},
    {"truncated in a value",
     [](const std::filesystem::path& f) {
         writeFile(f, header() + "[HKEY_CLASSES_ROOT\\Any.Thing\\Clsid]\n@=\"{1111");
     },
     3, "without its closing quote"},
    {"duplicate value",
     [](const std::filesystem::path& f) {
         writeFile(f, header() + "[HKEY_CLASSES_ROOT\\Any.Thing]\n@=\"1\"\n@=\"2\"\n");
     },
     4, "@ appears twice"},
    {"invalid UTF-8",
     [](const std::filesystem::path& f) {
         writeFile(f, header() + "[HKEY_CLASSES_ROOT\\Any.Thing\xff]\n");
     },
     2, "not UTF-8"},
    {"a folder", [](const std::filesystem::path& f) { std::filesystem::create_directories(f); }, 0,
     "is not a regular file"},
    {"a pipe",
     [](const std::filesystem::path& f) {
         std::filesystem::create_directories(f.parent_path());
         if (::mkfifo(f.c_str(), 0600) != 0) throw std::runtime_error("cannot make a pipe");
     },
     0, "is not a regular file"},
    {"too large",
     [](const std::filesystem::path& f) {
         writeFile(f, header() + std::string(registry::kMaxFileSize, ';'));
     },
     0, "larger than"},
};

}  // namespace

std::span<const DamagedRegistry> damagedClassesRoots() {
    return kDamaged;
}

}  // namespace parlan::test
