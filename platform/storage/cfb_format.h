/*
 * Constants of the compound-file layout, and the little-endian byte helpers that both the reader
 * and the writer use for it: the header and directory-entry field offsets, the reserved sector
 * numbers that end or mark chains in an allocation table, and the entry types and colours. Because
 * fields are read with get16/get32/get64 and written with put16/put32/put64, the bytes come out
 * the same on any host byte order.
 */
#ifndef PARLAN_PLATFORM_STORAGE_CFB_FORMAT_H
#define PARLAN_PLATFORM_STORAGE_CFB_FORMAT_H

// Constants and byte helpers of the compound-file layout shared by the reader and the writer.
// Internal to parlan_storage.

#include <cstddef>
#include <cstdint>

namespace parlan::storage::cfb {

inline constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Largest number that names a real sector; the numbers above it, such as kDifatSector, kFatSector,
// kEndOfChain and kFreeSector, are markers in table entries and never file positions.
inline constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
inline constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
inline constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
inline constexpr std::uint32_t kMaxRegularId = 0xFFFFFFFA;
// Marks an absent left, right or child link in a directory entry.
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

inline constexpr std::size_t kHeaderBytes = 512;
// The header keeps the first 109 FAT sector numbers from kOffHeaderDifat on: 0x4C + 109 * 4 = 512,
// the end of the header.
inline constexpr std::size_t kHeaderDifatEntries = 109;
// A 512-byte sector holds 4 entries and a 4096-byte sector holds 32.
inline constexpr std::size_t kDirEntryBytes = 128;
// Streams shorter than kMiniStreamCutoff bytes live in the mini stream, in 64-byte mini sectors
// with their own table.
inline constexpr std::uint32_t kMiniSectorSize = 64;
inline constexpr std::uint64_t kMiniStreamCutoff = 4096;

// Header field offsets.
inline constexpr std::size_t kOffMinorVersion = 0x18;
inline constexpr std::size_t kOffMajorVersion = 0x1A;
inline constexpr std::size_t kOffByteOrder = 0x1C;
inline constexpr std::size_t kOffSectorShift = 0x1E;
inline constexpr std::size_t kOffMiniSectorShift = 0x20;
inline constexpr std::size_t kOffDirSectorCount = 0x28;
inline constexpr std::size_t kOffFatSectorCount = 0x2C;
inline constexpr std::size_t kOffFirstDirSector = 0x30;
inline constexpr std::size_t kOffMiniStreamCutoff = 0x38;
inline constexpr std::size_t kOffFirstMiniFatSector = 0x3C;
inline constexpr std::size_t kOffMiniFatSectorCount = 0x40;
inline constexpr std::size_t kOffFirstDifatSector = 0x44;
inline constexpr std::size_t kOffDifatSectorCount = 0x48;
inline constexpr std::size_t kOffHeaderDifat = 0x4C;

// Directory entry field offsets.
inline constexpr std::size_t kOffEntryNameLength = 0x40;
inline constexpr std::size_t kOffEntryType = 0x42;
inline constexpr std::size_t kOffEntryColor = 0x43;
inline constexpr std::size_t kOffEntryLeft = 0x44;
inline constexpr std::size_t kOffEntryRight = 0x48;
inline constexpr std::size_t kOffEntryChild = 0x4C;
inline constexpr std::size_t kOffEntryClsid = 0x50;
inline constexpr std::size_t kOffEntryStart = 0x74;
inline constexpr std::size_t kOffEntrySize = 0x78;

// Type 5 is allowed only on entry 0, the root.
inline constexpr std::uint8_t kTypeUnused = 0;
inline constexpr std::uint8_t kTypeStorage = 1;
inline constexpr std::uint8_t kTypeStream = 2;
inline constexpr std::uint8_t kTypeRoot = 5;
inline constexpr std::uint8_t kColorRed = 0;
inline constexpr std::uint8_t kColorBlack = 1;

// Each getter reads little-endian from p, which must have 2, 4 or 8 readable bytes.
inline std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t get64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(get32(p)) | (static_cast<std::uint64_t>(get32(p + 4)) << 32);
}
// Each putter stores v low byte first into 2, 4 or 8 bytes at p.
inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace parlan::storage::cfb

#endif
