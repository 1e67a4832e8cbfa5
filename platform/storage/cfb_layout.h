#ifndef PARLAN_PLATFORM_STORAGE_CFB_LAYOUT_H
#define PARLAN_PLATFORM_STORAGE_CFB_LAYOUT_H

// The parts of writing a compound file that do not depend on where the stream bytes come from:
// the directory (breadth-first ids, each storage's children as a balanced red-black tree), the
// allocation tables and the header. The in-memory writer and the streaming writer both lay out
// their files through these. Internal to parlan_storage.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/storage/cfb_format.h"
#include "platform/storage/storage_error.h"

namespace parlan::storage::cfb {

/// Receives the bytes of a file in order.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const std::uint8_t* data, std::size_t n) = 0;
    void zeros(std::size_t n);
};

/// Buffers many small writes into large ones to a new file.
class AtomicFileSink final : public Sink {
public:
    explicit AtomicFileSink(files::AtomicFile& file);
    void write(const std::uint8_t* data, std::size_t n) override;
    void flush();

private:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
    files::AtomicFile& file_;
    std::vector<std::uint8_t> buffer_;
};

/// One directory entry as it goes to disk; the name must outlive the record.
struct DirRecord {
    std::u16string_view name;
    std::uint8_t type = kTypeStream;
    std::uint32_t left = kNoStream;
    std::uint32_t right = kNoStream;
    std::uint32_t child = kNoStream;
    std::uint8_t color = kColorBlack;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

/// Links the sorted siblings records[first, first + count) into a balanced red-black tree and
/// answers the id of its root (kNoStream when count is 0).
std::uint32_t linkSiblings(std::vector<DirRecord>& records, std::uint32_t first,
                           std::uint32_t count);

/// Gives every element of a tree its directory id: the root 0, then breadth first, each
/// storage's children consecutive in directory order. forEachChild(node, visit) calls
/// visit(childNode, name, isStorage) for the node's children in directory order; nodes[id] is
/// the tree's node of record id.
template <class Node, class ForEachChild>
void assignDirectory(Node root, std::u16string_view rootName, ForEachChild forEachChild,
                     std::vector<DirRecord>& records, std::vector<Node>& nodes,
                     const std::string& label) {
    records.push_back(DirRecord{rootName, kTypeRoot});
    nodes.push_back(root);
    std::deque<std::uint32_t> storages{0};
    while (!storages.empty()) {
        const std::uint32_t id = storages.front();
        storages.pop_front();
        const auto first = static_cast<std::uint32_t>(records.size());
        forEachChild(nodes[id], [&](Node child, std::u16string_view name, bool isStorage) {
            if (records.size() >= kMaxRegularId)
                throw StorageError(label, "directory", "too many elements");
            records.push_back(DirRecord{name, isStorage ? kTypeStorage : kTypeStream});
            nodes.push_back(child);
            if (isStorage) storages.push_back(static_cast<std::uint32_t>(records.size() - 1));
        });
        const auto count = static_cast<std::uint32_t>(records.size()) - first;
        records[id].child = linkSiblings(records, first, count);
    }
}

/// Writes the directory: the records, then empty entries up to the end of its last sector.
void writeDirectory(Sink& sink, const std::vector<DirRecord>& records, std::uint32_t sectors,
                    std::uint32_t sectorSize);

/// Links the count entries of an allocation table from next on into one chain of consecutive
/// sectors (each names the one after it, the last kEndOfChain) and moves next past them. Answers
/// the chain's first sector, kEndOfChain for an empty chain. The table must hold the entries.
std::uint32_t linkChain(std::vector<std::uint32_t>& table, std::uint32_t& next,
                        std::uint32_t count);

/// Adds a chain of count consecutive sectors at the end of an allocation table, as linkChain
/// links them.
std::uint32_t appendChain(std::vector<std::uint32_t>& table, std::uint32_t count);

/// Writes an allocation table (FAT or miniFAT) over whole sectors, free entries after its end.
void writeTable(Sink& sink, const std::vector<std::uint32_t>& table, std::uint32_t sectors,
                std::uint32_t sectorSize);

/// How many FAT and DIFAT sectors a file needs whose other sectors number dataSectors: the FAT
/// covers itself and the DIFAT too.
struct FatGeometry {
    std::uint32_t fatSectors = 0;
    std::uint32_t difatSectors = 0;
};
FatGeometry fitFat(std::uint64_t dataSectors, std::uint32_t sectorSize, const std::string& label);

/// Writes the DIFAT sectors of FAT sectors that lie consecutively from firstFatSector, the DIFAT
/// sectors themselves consecutively from firstDifatSector.
void writeDifat(Sink& sink, const FatGeometry& geometry, std::uint32_t firstFatSector,
                std::uint32_t firstDifatSector, std::uint32_t sectorSize);

/// Where a file's structures lie, as the header records it.
struct HeaderFields {
    int version = 3;
    FatGeometry geometry;
    std::uint32_t firstFatSector = 0;
    std::uint32_t firstDifatSector = kEndOfChain;
    std::uint32_t dirSectors = 0;
    std::uint32_t firstDirSector = kEndOfChain;
    std::uint32_t miniFatSectors = 0;
    std::uint32_t firstMiniFatSector = kEndOfChain;
};

/// Marks the FAT's own sectors and then the DIFAT's, consecutive from next on, in the FAT, records
/// where each run starts in header and moves next past them. The FAT must hold the entries.
void placeFatSectors(std::vector<std::uint32_t>& fat, std::uint32_t& next, HeaderFields& header);

/// The header sector: 512 meaningful bytes, zeros after them in version 4.
std::vector<std::uint8_t> encodeHeader(const HeaderFields& fields);

/// The sector size of a format version; StorageError for a version that cannot be written.
std::uint32_t sectorSizeOf(int version, const std::string& label);

inline std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

}  // namespace parlan::storage::cfb

#endif
