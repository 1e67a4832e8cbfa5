/*
 * Reads the header, FAT and directory of a compound file held in memory. It decodes numbers
 * little-endian through put32At and get32At. The constructor takes the sector size, the FAT sector
 * list from the header and any DIFAT sectors, and the directory sector chain. Every later lookup
 * turns a sector or entry number into a byte offset using those lists. The probe keeps a reference
 * to the caller's vector, so that vector must outlive it. Later byte edits show up in its reads,
 * while the lists stay as built.
 */
#include "cfb_probe.h"

#include <functional>
#include <stdexcept>

#include "platform/storage/element_name.h"

namespace parlan::storage::test {

void put32At(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    // Little-endian: 0x11223344 is stored as 44 33 22 11. at() throws std::out_of_range rather
    // than writing past the end.
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes.at(offset + i);
    return v;
}

CfbProbe::CfbProbe(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {
    // The 16-bit shift at 0x1E sets the sector size: 9 gives 512 bytes, 12 gives 4096.
    sectorSize_ = 1u << (bytes.at(0x1E) | (bytes.at(0x1F) << 8));
    const std::uint32_t fatCount = get32At(bytes, 0x2C);
    for (std::uint32_t i = 0; i < fatCount && i < 109; ++i)
        fatSectors_.push_back(get32At(bytes, 0x4C + 4 * i));
    std::uint32_t difat = get32At(bytes, 0x44);
    // The last 4 bytes of each DIFAT sector name the next DIFAT sector, so a 512-byte sector holds
    // 127 FAT sector numbers.
    const std::uint32_t per = sectorSize_ / 4 - 1;
    while (fatSectors_.size() < fatCount) {
        for (std::uint32_t i = 0; i < per && fatSectors_.size() < fatCount; ++i)
            fatSectors_.push_back(get32At(bytes, sectorOffset(difat) + 4 * i));
        difat = get32At(bytes, sectorOffset(difat) + 4 * per);
    }
    // 0xFFFFFFFE ends the chain. A chain with more sectors than the file holds can only be a loop.
    for (std::uint32_t s = get32At(bytes, 0x30); s != 0xFFFFFFFE; s = fatEntry(s)) {
        if (dirChain_.size() > bytes.size() / sectorSize_)
            throw std::runtime_error("probe: directory chain loops");
        dirChain_.push_back(s);
    }
}

std::size_t CfbProbe::fatEntryOffset(std::uint32_t sector) const {
    const std::uint32_t per = sectorSize_ / 4;
    // With 512-byte sectors each FAT sector holds 128 links, so sector 300 is slot 44 of the third
    // listed FAT sector.
    return sectorOffset(fatSectors_.at(sector / per)) + 4 * (sector % per);
}

std::uint32_t CfbProbe::fatEntry(std::uint32_t sector) const {
    return get32At(bytes_, fatEntryOffset(sector));
}

std::size_t CfbProbe::entryOffset(std::uint32_t id) const {
    const std::uint32_t per = sectorSize_ / 128;
    // Four 128-byte entries fit a 512-byte sector, so id 9 starts 128 bytes into the third
    // directory sector.
    return sectorOffset(dirChain_.at(id / per)) + 128 * (id % per);
}

RawEntry CfbProbe::entry(std::uint32_t id) const {
    const std::size_t at = entryOffset(id);
    RawEntry e;
    const std::size_t nameBytes = bytes_.at(at + 0x40) | (bytes_.at(at + 0x41) << 8);
    // The byte length at 0x40 includes the terminating NUL, so 10 yields four characters and 0
    // yields an empty name.
    for (std::size_t i = 0; i + 2 < nameBytes; i += 2)
        e.name.push_back(static_cast<char16_t>(bytes_.at(at + i) | (bytes_.at(at + i + 1) << 8)));
    e.type = bytes_.at(at + 0x42);
    e.color = bytes_.at(at + 0x43);
    e.left = get32At(bytes_, at + 0x44);
    e.right = get32At(bytes_, at + 0x48);
    e.child = get32At(bytes_, at + 0x4C);
    e.start = get32At(bytes_, at + 0x74);
    e.size = get32At(bytes_, at + 0x78) | (std::uint64_t{get32At(bytes_, at + 0x7C)} << 32);
    return e;
}

std::uint32_t CfbProbe::findEntry(std::u16string_view name) const {
    for (std::uint32_t id = 0; id < entryCount(); ++id)
        if (entry(id).type != 0 && entry(id).name == name) return id;
    throw std::runtime_error("probe: no entry of that name");
}

std::string CfbProbe::checkTrees() const {
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    std::string fault;
    // Returns the black height of the subtree, or -1 after recording a fault.
    std::function<int(std::uint32_t, const std::u16string*, const std::u16string*, bool)> check =
        [&](std::uint32_t id, const std::u16string* low, const std::u16string* high,
            bool parentRed) -> int {
        // An absent child counts as one black node, so every path ends with the same extra height
        // of 1.
        if (id == kNone) return 1;
        const RawEntry e = entry(id);
        const std::string where = "entry " + std::to_string(id);
        if (low && compareElementNames(*low, e.name) >= 0)
            return fault = where + " out of order", -1;
        if (high && compareElementNames(e.name, *high) >= 0)
            return fault = where + " out of order", -1;
        const bool red = e.color == 0;
        if (red && parentRed) return fault = where + " is red under a red parent", -1;
        // Names in the left subtree must sort strictly below this entry and names in the right
        // subtree strictly above it, by directory order.
        const int l = check(e.left, low, &e.name, red);
        const int r = check(e.right, &e.name, high, red);
        if (l < 0 || r < 0) return -1;
        if (l != r) return fault = where + " has unequal black heights", -1;
        return l + (red ? 0 : 1);
    };
    for (std::uint32_t id = 0; id < entryCount(); ++id) {
        const RawEntry e = entry(id);
        if (e.type != 1 && e.type != 5) continue;
        // Only entries of type 1 or 5 have their child field checked as the top of a tree. Each
        // top is checked as if its parent were black, so a red top passes.
        if (check(e.child, nullptr, nullptr, false) < 0) return fault;
    }
    return {};
}

}  // namespace parlan::storage::test
