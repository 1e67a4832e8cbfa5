#ifndef PARLAN_TESTS_PLATFORM_STORAGE_CFB_PROBE_H
#define PARLAN_TESTS_PLATFORM_STORAGE_CFB_PROBE_H

// Reads the raw layout of a well-formed compound file independently of the library, so tests can
// check the directory tree's shape and corrupt chosen bytes of a file.

#include <cstdint>
#include <string>
#include <vector>

namespace parlan::storage::test {

struct RawEntry {
    std::u16string name;
    std::uint8_t type = 0;
    std::uint8_t color = 0;
    std::uint32_t left = 0, right = 0, child = 0, start = 0;
    std::uint64_t size = 0;
};

class CfbProbe {
public:
    explicit CfbProbe(const std::vector<std::uint8_t>& bytes);

    std::uint32_t sectorSize() const { return sectorSize_; }
    std::size_t sectorOffset(std::uint32_t sector) const {
        return (std::size_t{sector} + 1) * sectorSize_;
    }
    std::size_t fatEntryOffset(std::uint32_t sector) const;
    std::uint32_t fatEntry(std::uint32_t sector) const;
    std::size_t entryOffset(std::uint32_t id) const;
    std::size_t entryCount() const { return dirChain_.size() * (sectorSize_ / 128); }
    RawEntry entry(std::uint32_t id) const;
    std::uint32_t findEntry(std::u16string_view name) const;  // first entry of that name
    const std::vector<std::uint32_t>& fatSectors() const { return fatSectors_; }

    // Empty when every storage's tree is a valid red-black binary search tree in directory
    // order; otherwise a description of the first fault.
    std::string checkTrees() const;

private:
    const std::vector<std::uint8_t>& bytes_;
    std::uint32_t sectorSize_ = 512;
    std::vector<std::uint32_t> fatSectors_;
    std::vector<std::uint32_t> dirChain_;
};

void put32At(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
std::uint32_t get32At(const std::vector<std::uint8_t>& bytes, std::size_t offset);

}  // namespace parlan::storage::test

#endif
