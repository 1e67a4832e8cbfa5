#ifndef PARLAN_TESTS_PLATFORM_STORAGE_STORAGE_TEST_SUPPORT_H
#define PARLAN_TESTS_PLATFORM_STORAGE_STORAGE_TEST_SUPPORT_H

// Helpers shared by the compound-file tests: test data, listings that independent readers can
// produce too and running a peer program.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/compound_file.h"
#include "platform/storage/compound_file_writer.h"
#include "tests/support/scratch_folder.h"

namespace parlan::storage::test {

/// Deterministic bytes that differ at every position, so a misplaced sector shows.
std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed);

/// One line per element, sorted: "path<TAB>storage|stream<TAB>size<TAB>crc32"; path is UTF-8
/// names joined by "/".
std::vector<std::string> listing(const CompoundFile& file);
std::vector<std::string> listing(StorageBuilder root);

/// Splits program output into sorted, non-empty lines.
std::vector<std::string> sortedLines(const std::string& text);

using ::parlan::test::ScratchFolder;

struct CommandResult {
    int status = -1;
    std::string output;  // standard output only
};

/// Runs a program with arguments (no shell) and collects its standard output.
CommandResult runProgram(const std::vector<std::string>& argv);

/// A python interpreter that has olefile, or empty when none is installed.
std::string pythonWithOlefile();

}  // namespace parlan::storage::test

#endif
