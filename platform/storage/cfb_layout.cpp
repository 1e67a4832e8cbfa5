// Laying out a compound file for both writers: the directory tree, the allocation tables and
// their chains, the DIFAT and the header.
#include "platform/storage/cfb_layout.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace parlan::storage::cfb {

namespace {

// Sorted siblings become a size-balanced search tree: every level but the last is full, so
// colouring the last level red when it is not full gives a valid red-black tree.
std::uint32_t buildTree(std::vector<DirRecord>& records, std::uint32_t first, std::uint32_t count,
                        unsigned depth, unsigned redDepth) {
    // An empty range links to nothing, so the leaves end with kNoStream on both sides.
    if (count == 0) return kNoStream;
    // The left half takes the smaller share: for count 6 the middle is first + 3, with 3 records
    // to its left and 2 to its right.
    const std::uint32_t leftCount = count / 2;
    const std::uint32_t mid = first + leftCount;
    // Only the nodes at redDepth are red. Every path then passes the same number of black nodes,
    // and no red node has a red child.
    records[mid].color = depth == redDepth ? kColorRed : kColorBlack;
    records[mid].left = buildTree(records, first, leftCount, depth + 1, redDepth);
    records[mid].right = buildTree(records, mid + 1, count - leftCount - 1, depth + 1, redDepth);
    return mid;
}

}  // namespace

// Zeros are written from one static block in pieces of at most 512 bytes: for n = 1300 the pieces
// are 512, 512 and 276.
void Sink::zeros(std::size_t n) {
    static constexpr std::uint8_t kZero[512] = {};
    while (n > 0) {
        const std::size_t k = std::min(n, sizeof kZero);
        write(kZero, k);
        n -= k;
    }
}

AtomicFileSink::AtomicFileSink(files::AtomicFile& file) : file_(file) {
    buffer_.reserve(kBufferSize);
}

void AtomicFileSink::write(const std::uint8_t* data, std::size_t n) {
    // Flushing first keeps the file's byte order when the buffer cannot take the new bytes.
    if (buffer_.size() + n > kBufferSize) flush();
    // A write of 1 MiB or more goes straight to the file. Bytes held in the buffer reach the file
    // only through flush.
    if (n >= kBufferSize) {
        file_.write(std::span(data, n));
    } else {
        buffer_.insert(buffer_.end(), data, data + n);
    }
}

void AtomicFileSink::flush() {
    file_.write(buffer_);
    buffer_.clear();
}

std::uint32_t linkSiblings(std::vector<DirRecord>& records, std::uint32_t first,
                           std::uint32_t count) {
    if (count == 0) return kNoStream;
    // For count 6, bit_width gives 3 and 7 is not a power of two, so depth 2 is red. For count 7,
    // every level is full and redDepth ~0u matches no depth, so all nodes are black.
    const auto height = static_cast<unsigned>(std::bit_width(count));
    const bool perfect = std::has_single_bit(count + 1);
    return buildTree(records, first, count, 0, perfect ? ~0u : height - 1);
}

void writeDirectory(Sink& sink, const std::vector<DirRecord>& records, std::uint32_t sectors,
                    std::uint32_t sectorSize) {
    // For example, 2 sectors of 512 bytes give 8 entry slots.
    const std::size_t slots = std::size_t{sectors} * (sectorSize / kDirEntryBytes);
    for (std::size_t id = 0; id < slots; ++id) {
        std::uint8_t e[kDirEntryBytes] = {};
        // Unused slots stay zero except for their three links, which must read kNoStream.
        if (id >= records.size()) {
            put32(e + kOffEntryLeft, kNoStream);
            put32(e + kOffEntryRight, kNoStream);
            put32(e + kOffEntryChild, kNoStream);
            sink.write(e, sizeof e);
            continue;
        }
        const DirRecord& r = records[id];
        for (std::size_t i = 0; i < r.name.size(); ++i) put16(e + 2 * i, r.name[i]);
        // The zeroed buffer supplies the terminator, so "Root Entry", with 10 units, records (10 +
        // 1) * 2 = 22.
        put16(e + kOffEntryNameLength, static_cast<std::uint16_t>((r.name.size() + 1) * 2));
        e[kOffEntryType] = r.type;
        e[kOffEntryColor] = r.color;
        put32(e + kOffEntryLeft, r.left);
        put32(e + kOffEntryRight, r.right);
        put32(e + kOffEntryChild, r.child);
        // Storages own no sectors; the format wants their start and size zero.
        put32(e + kOffEntryStart, r.type == kTypeStorage ? 0 : r.start);
        put64(e + kOffEntrySize, r.type == kTypeStorage ? 0 : r.size);
        sink.write(e, sizeof e);
    }
}

std::uint32_t linkChain(std::vector<std::uint32_t>& table, std::uint32_t& next,
                        std::uint32_t count) {
    // An empty chain starts at kEndOfChain and leaves next where it was.
    const std::uint32_t start = count == 0 ? kEndOfChain : next;
    for (std::uint32_t i = 0; i < count; ++i, ++next)
        table[next] = i + 1 < count ? next + 1 : kEndOfChain;
    return start;
}

std::uint32_t appendChain(std::vector<std::uint32_t>& table, std::uint32_t count) {
    auto next = static_cast<std::uint32_t>(table.size());
    table.resize(table.size() + count);
    return linkChain(table, next, count);
}

void writeTable(Sink& sink, const std::vector<std::uint32_t>& table, std::uint32_t sectors,
                std::uint32_t sectorSize) {
    std::vector<std::uint8_t> sector(sectorSize);
    const std::size_t perSector = sectorSize / 4;
    for (std::size_t s = 0; s < sectors; ++s) {
        for (std::size_t i = 0; i < perSector; ++i) {
            const std::size_t at = s * perSector + i;
            // Slots past the table's end are written as free.
            put32(&sector[4 * i], at < table.size() ? table[at] : kFreeSector);
        }
        sink.write(sector.data(), sector.size());
    }
}

FatGeometry fitFat(std::uint64_t dataSectors, std::uint32_t sectorSize, const std::string& label) {
    const std::uint32_t perFat = sectorSize / 4;
    // The FAT covers itself and the DIFAT sectors too: grow both until they fit.
    std::uint64_t fat = 0;
    std::uint64_t difat = 0;
    for (;;) {
        // Each DIFAT sector holds perFat - 1 FAT numbers, because its last entry links to the next
        // DIFAT sector. Only FAT sectors beyond the 109 in the header need one.
        difat = fat > kHeaderDifatEntries ? ceilDiv(fat - kHeaderDifatEntries, perFat - 1) : 0;
        // With 512-byte sectors and 1000 data sectors: fat 0 needs 8, then 1008 sectors need
        // ceil(1008 / 128) = 8 ≤ 8, so the result is 8 FAT sectors and no DIFAT.
        const std::uint64_t need = ceilDiv(dataSectors + fat + difat, perFat);
        if (need <= fat) break;
        fat = need;
    }
    // Every sector number, data, FAT and DIFAT, must stay at or below kMaxRegularSector.
    if (dataSectors + fat + difat > kMaxRegularSector)
        throw StorageError(label, "commit", "the file is too large");
    return {static_cast<std::uint32_t>(fat), static_cast<std::uint32_t>(difat)};
}

void writeDifat(Sink& sink, const FatGeometry& geometry, std::uint32_t firstFatSector,
                std::uint32_t firstDifatSector, std::uint32_t sectorSize) {
    std::vector<std::uint8_t> sector(sectorSize);
    const std::uint32_t perDifat = sectorSize / 4 - 1;
    for (std::uint32_t d = 0; d < geometry.difatSectors; ++d) {
        for (std::uint32_t i = 0; i < perDifat; ++i) {
            // DIFAT sector d lists the FAT sectors after the header's 109, perDifat at a time; the
            // rest of its last sector is free.
            const std::uint64_t fatIndex = kHeaderDifatEntries + std::uint64_t{d} * perDifat + i;
            put32(&sector[4 * i], fatIndex < geometry.fatSectors
                                      ? firstFatSector + static_cast<std::uint32_t>(fatIndex)
                                      : kFreeSector);
        }
        // The last DIFAT sector ends its chain; the others name the next one, which lies right
        // after.
        put32(&sector[4 * perDifat],
              d + 1 < geometry.difatSectors ? firstDifatSector + d + 1 : kEndOfChain);
        sink.write(sector.data(), sector.size());
    }
}

// FAT sectors and then DIFAT sectors are put in consecutive runs, which is what writeDifat and
// encodeHeader assume when they number them from the recorded starts.
void placeFatSectors(std::vector<std::uint32_t>& fat, std::uint32_t& next, HeaderFields& header) {
    header.firstFatSector = next;
    for (std::uint32_t i = 0; i < header.geometry.fatSectors; ++i) fat[next++] = kFatSector;
    header.firstDifatSector = next;
    for (std::uint32_t i = 0; i < header.geometry.difatSectors; ++i) fat[next++] = kDifatSector;
}

std::vector<std::uint8_t> encodeHeader(const HeaderFields& f) {
    // Version 3 uses 512-byte sectors and version 4 uses 4096, so the header fills one whole
    // sector.
    std::vector<std::uint8_t> h(f.version == 3 ? 512 : 4096);
    std::memcpy(h.data(), kSignature, sizeof kSignature);
    put16(&h[kOffMinorVersion], 0x003E);
    put16(&h[kOffMajorVersion], static_cast<std::uint16_t>(f.version));
    put16(&h[kOffByteOrder], 0xFFFE);
    // A shift of 9 gives 512-byte sectors and 12 gives 4096; a mini shift of 6 gives 64.
    put16(&h[kOffSectorShift], f.version == 3 ? 9 : 12);
    put16(&h[kOffMiniSectorShift], 6);
    // Version 3 records no directory sector count.
    put32(&h[kOffDirSectorCount], f.version == 3 ? 0 : f.dirSectors);
    put32(&h[kOffFatSectorCount], f.geometry.fatSectors);
    put32(&h[kOffFirstDirSector], f.firstDirSector);
    put32(&h[kOffMiniStreamCutoff], static_cast<std::uint32_t>(kMiniStreamCutoff));
    put32(&h[kOffFirstMiniFatSector], f.firstMiniFatSector);
    put32(&h[kOffMiniFatSectorCount], f.miniFatSectors);
    // Without DIFAT sectors the header's DIFAT chain starts at kEndOfChain.
    put32(&h[kOffFirstDifatSector], f.geometry.difatSectors > 0 ? f.firstDifatSector : kEndOfChain);
    put32(&h[kOffDifatSectorCount], f.geometry.difatSectors);
    for (std::size_t i = 0; i < kHeaderDifatEntries; ++i)
        put32(&h[kOffHeaderDifat + 4 * i], i < f.geometry.fatSectors
                                               ? f.firstFatSector + static_cast<std::uint32_t>(i)
                                               : kFreeSector);
    return h;
}

// Only versions 3 and 4 can be written.
std::uint32_t sectorSizeOf(int version, const std::string& label) {
    if (version != 3 && version != 4)
        throw StorageError(label, "commit", "cannot write version " + std::to_string(version));
    return version == 3 ? 512 : 4096;
}

}  // namespace parlan::storage::cfb
