// Reads compound files, checking every chain, size and directory link so that a damaged or
// hostile file fails with a StorageError instead of misreading.
#include "platform/storage/compound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/storage/cfb_format.h"
#include "platform/storage/element_name.h"
#include "platform/text/utf.h"

namespace parlan::storage {

namespace {

using namespace cfb;

// What a node of a hash map costs beside its value: the link, the cached hash, the bucket and
// the allocator's header. The count of cached bytes is an estimate; it need only be close.
constexpr std::size_t kNodeBytes = 32;

// Deeper nesting than this is taken for damage: no real file comes near it, and the bound keeps
// the ancestry carried by each Storage handle small.
constexpr std::size_t kMaxNesting = 256;

std::string quoteName(std::u16string_view name) {
    return "\"" + text::toUtf8(name) + "\"";
}

FileStamp stampOfStat(const struct stat& st) {
    return FileStamp{.device = static_cast<std::uint64_t>(st.st_dev),
                     .inode = static_cast<std::uint64_t>(st.st_ino),
                     .size = static_cast<std::uint64_t>(st.st_size),
                     .modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec),
                     .modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    virtual std::optional<FileStamp> stamp() const = 0;
    // Copies n bytes from offset; false when the source ends before that.
    virtual bool read(std::uint64_t offset, std::uint8_t* out, std::size_t n) const = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::optional<FileStamp> stamp() const override { return std::nullopt; }
    bool read(std::uint64_t offset, std::uint8_t* out, std::size_t n) const override {
        if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
        if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
        return true;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

class FileSource final : public Source {
public:
    explicit FileSource(const std::filesystem::path& path) {
        // Read-only, no lock: a read-only file reads fully and other programs keep their access.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw StorageError(path.string(), "file", std::strerror(errno));
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            const int err = errno;
            ::close(fd_);
            throw StorageError(path.string(), "file", std::strerror(err));
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd_);
            throw StorageError(path.string(), "file", "not a regular file");
        }
        size_ = static_cast<std::uint64_t>(st.st_size);
        stamp_ = stampOfStat(st);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource() override { ::close(fd_); }

    std::uint64_t size() const override { return size_; }
    std::optional<FileStamp> stamp() const override { return stamp_; }
    bool read(std::uint64_t offset, std::uint8_t* out, std::size_t n) const override {
        while (n > 0) {
            const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            out += got;
            offset += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    FileStamp stamp_;
};

struct DirEntry {
    std::u16string name;
    std::uint8_t type = kTypeUnused;
    std::uint32_t left = kNoStream;
    std::uint32_t right = kNoStream;
    std::uint32_t child = kNoStream;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;

    bool isStorage() const { return type == kTypeStorage || type == kTypeRoot; }
};

// A sector chain that is followed only as far as a reader needs it. Writers lay chains out in
// long runs of neighbouring sectors, so the chain is kept as runs: finding the sector at an index
// and following the chain across a run cost little even in a file of millions of sectors.
struct LazyChain {
    std::string what;
    std::uint32_t start = kEndOfChain;
    std::vector<std::uint32_t> runSector;  // first sector of each run
    std::vector<std::uint64_t> runIndex;   // chain index of that sector
    std::uint64_t length = 0;              // sectors followed so far
    bool ended = false;
    std::vector<std::uint64_t> seen;  // one bit per sector of the file, to catch loops

    std::uint32_t last() const {
        return runSector.back() + static_cast<std::uint32_t>(length - 1 - runIndex.back());
    }
    std::uint32_t at(std::uint64_t index) const {
        const auto run = std::upper_bound(runIndex.begin(), runIndex.end(), index) - 1;
        return runSector[static_cast<std::size_t>(run - runIndex.begin())] +
               static_cast<std::uint32_t>(index - *run);
    }
};

// One contiguous piece of a stream in the file.
struct Piece {
    std::uint64_t offset;
    std::size_t length;
};

}  // namespace

class CompoundFile::Impl {
public:
    Impl(std::unique_ptr<Source> source, std::string label)
        : label_(std::move(label)), source_(std::move(source)), stamp_(source_->stamp()) {
        readHeader();
        const DirEntry& root = entry(0);
        if (root.type != kTypeRoot) fail("directory entry 0", "is not the root entry");
        miniStreamSize_ = root.size;
        if (miniStreamSize_ > static_cast<std::uint64_t>(sectorCount_) * sectorSize_)
            fail("root entry", "mini stream size runs past the end of the file");
        miniStream_.what = "mini stream";
        miniStream_.start = root.start;
        if (miniStreamSize_ == 0) miniStream_.ended = true;
    }

    const std::string& label() const { return label_; }
    const std::optional<FileStamp>& stamp() const { return stamp_; }
    std::size_t cacheBytes() const { return cacheBytes_; }
    int version() const { return version_; }

    [[noreturn]] void fail(const std::string& part, const std::string& problem) const {
        throw StorageError(label_, part, problem);
    }

    const DirEntry& entry(std::uint32_t id) {
        if (const auto found = entries_.find(id); found != entries_.end()) return found->second;
        const std::string part = "directory entry " + std::to_string(id);
        if (id > kMaxRegularId) fail(part, "is not a valid entry number");
        const std::uint32_t perSector = sectorSize_ / kDirEntryBytes;
        const std::uint32_t index = id / perSector;
        // Whole directory sectors are read and kept: siblings tend to share sectors, and a
        // listing then costs one read per sector instead of one per entry.
        auto sector = directorySectors_.find(index);
        if (sector == directorySectors_.end()) {
            if (!extendTo(directory_, index)) fail(part, "lies outside the directory");
            auto raw = std::make_unique_for_overwrite<std::uint8_t[]>(sectorSize_);
            readAt(sectorOffset(directory_.at(index)), raw.get(), sectorSize_, part);
            sector = directorySectors_.emplace(index, std::move(raw)).first;
            cacheBytes_ += sectorSize_ + kNodeBytes;
        }
        const std::uint8_t* raw =
            sector->second.get() + std::size_t{id % perSector} * kDirEntryBytes;
        const DirEntry& decoded = entries_.emplace(id, decodeEntry(raw, id, part)).first->second;
        cacheBytes_ += sizeof(DirEntry) + decoded.name.capacity() * sizeof(char16_t) + kNodeBytes;
        return decoded;
    }

    // An entry linked into a storage's tree: it must be a storage or a stream.
    const DirEntry& linkedEntry(std::uint32_t id, std::uint32_t storageId) {
        if (id > kMaxRegularId)
            fail(treePart(storageId), "links to invalid entry number " + std::to_string(id));
        const DirEntry& e = entry(id);
        if (e.type != kTypeStorage && e.type != kTypeStream)
            fail(treePart(storageId), "links to entry " + std::to_string(id) +
                                          ", which is neither a storage nor a stream");
        return e;
    }

    std::vector<std::uint32_t> childIds(std::uint32_t storageId) {
        std::vector<std::uint32_t> out;
        std::unordered_set<std::uint32_t> seen;
        std::vector<std::uint32_t> stack;
        std::uint32_t current = entry(storageId).child;
        while (current != kNoStream || !stack.empty()) {
            while (current != kNoStream) {
                const DirEntry& e = linkedEntry(current, storageId);
                if (!seen.insert(current).second)
                    fail(treePart(storageId),
                         "entry " + std::to_string(current) + " is linked twice (a cycle)");
                stack.push_back(current);
                current = e.left;
            }
            current = stack.back();
            stack.pop_back();
            out.push_back(current);
            current = entry(current).right;
        }
        return out;
    }

    // The children of a storage, which must have distinct names for every name to denote one
    // element.
    std::vector<std::uint32_t> distinctChildIds(std::uint32_t storageId) {
        std::vector<std::uint32_t> ids = childIds(storageId);
        std::vector<std::uint32_t> byName = ids;
        std::sort(byName.begin(), byName.end(), [&](std::uint32_t a, std::uint32_t b) {
            return compareElementNames(entry(a).name, entry(b).name) < 0;
        });
        const auto twin =
            std::adjacent_find(byName.begin(), byName.end(), [&](std::uint32_t a, std::uint32_t b) {
                return sameElementName(entry(a).name, entry(b).name);
            });
        if (twin != byName.end())
            fail(treePart(storageId), "holds two elements named " + quoteName(entry(*twin).name));
        return ids;
    }

    std::optional<std::uint32_t> findChild(std::uint32_t storageId, std::u16string_view name) {
        if (const auto known = childNames_.find(storageId); known != childNames_.end())
            return lookUp(known->second, name);
        // A balanced tree of four billion entries is searched in 64 steps. A longer search path
        // is a degenerate tree, where every search would walk the whole storage: the path is
        // left for a table of the storage's names, made once.
        std::array<std::uint32_t, 64> path{};
        std::size_t steps = 0;
        std::uint32_t current = entry(storageId).child;
        while (current != kNoStream && steps < path.size()) {
            const DirEntry& e = linkedEntry(current, storageId);
            if (std::find(path.begin(), path.begin() + steps, current) != path.begin() + steps)
                fail(treePart(storageId),
                     "entry " + std::to_string(current) + " is linked twice (a cycle)");
            path[steps++] = current;
            const int order = compareElementNames(name, e.name);
            if (order == 0) return current;
            current = order < 0 ? e.left : e.right;
        }
        // Writers disagree on upper-casing outside ASCII, so a tree can be ordered slightly
        // differently from ours; a miss on the search path is confirmed in the table of all the
        // storage's names, which a storage searched for missing names (pictures a page names
        // but the file lacks) then answers at once.
        return lookUp(childNameTable(storageId), name);
    }

    std::vector<std::uint8_t> readStreamData(std::uint32_t id) {
        const DirEntry& e = entry(id);
        const std::string part = "stream " + quoteName(e.name);
        std::vector<Piece> pieces =
            e.size < kMiniStreamCutoff ? miniPieces(e, id, part) : regularPieces(e, id, part);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(e.size));
        std::size_t at = 0;
        for (const Piece& p : pieces) {
            readAt(p.offset, out.data() + at, p.length, part);
            at += p.length;
        }
        return out;
    }

    std::string treePart(std::uint32_t storageId) {
        return "directory tree of " + quoteName(entry(storageId).name);
    }

private:
    using NameTable = std::unordered_map<std::u16string, std::uint32_t>;

    const NameTable& childNameTable(std::uint32_t storageId) {
        if (const auto known = childNames_.find(storageId); known != childNames_.end())
            return known->second;
        NameTable table;
        for (const std::uint32_t id : childIds(storageId)) {
            const DirEntry& e = entry(id);
            // The first of a name in directory order answers, as a scan would find it.
            table.emplace(upperElementName(e.name), id);
            cacheBytes_ += e.name.size() * sizeof(char16_t) + sizeof(std::u16string) + kNodeBytes;
        }
        return childNames_.emplace(storageId, std::move(table)).first->second;
    }

    static std::optional<std::uint32_t> lookUp(const NameTable& table, std::u16string_view name) {
        if (name.size() > kMaxElementNameLength) return std::nullopt;
        const auto found = table.find(upperElementName(name));
        if (found == table.end()) return std::nullopt;
        return found->second;
    }

    std::uint64_t sectorOffset(std::uint32_t sector) const {
        return (static_cast<std::uint64_t>(sector) + 1) * sectorSize_;
    }

    void readAt(std::uint64_t offset, std::uint8_t* out, std::size_t n, const std::string& part) {
        if (!source_->read(offset, out, n)) fail(part, "data lies past the end of the file");
    }

    // A sector number that a chain may go on to: a regular sector inside the file.
    void checkSector(std::uint32_t sector, const std::string& part) const {
        if (sector == kFreeSector) fail(part, "chain runs into a free sector");
        if (sector == kEndOfChain) fail(part, "chain ends before the data does");
        if (sector > kMaxRegularSector) fail(part, "chain runs into a reserved sector number");
        if (sector >= sectorLimit_)
            fail(part, "chain points to sector " + std::to_string(sector) + " outside the file");
    }

    // The FAT is read as chains reach into it, so opening a large file to read one stream does
    // not read, or allocate, the whole table.
    std::uint32_t fatEntry(std::uint32_t sector) {
        const std::uint32_t perFat = sectorSize_ / 4;
        return fatPage(sector / perFat)[sector % perFat];
    }

    const std::uint32_t* fatPage(std::uint32_t page) {
        if (!fatPages_[page]) loadFatPages(page);
        return fatPages_[page];
    }

    void loadFatPages(std::uint32_t first) {
        // Neighbouring FAT sectors usually lie side by side in the file: read a few at once,
        // straight into one block that holds them all.
        constexpr std::uint32_t kReadAhead = 64;
        std::uint32_t run = 1;
        while (run < kReadAhead && first + run < fatSectors_.size() && !fatPages_[first + run] &&
               fatSectors_[first + run] == fatSectors_[first] + run)
            ++run;
        const std::uint32_t perFat = sectorSize_ / 4;
        auto block = std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t{run} * perFat);
        readAt(sectorOffset(fatSectors_[first]), reinterpret_cast<std::uint8_t*>(block.get()),
               std::size_t{run} * sectorSize_, "FAT sector " + std::to_string(fatSectors_[first]));
        if constexpr (std::endian::native != std::endian::little) {
            for (std::size_t i = 0; i < std::size_t{run} * perFat; ++i)
                block[i] = get32(reinterpret_cast<const std::uint8_t*>(&block[i]));
        }
        for (std::uint32_t k = 0; k < run; ++k)
            fatPages_[first + k] = &block[std::size_t{k} * perFat];
        fatBlocks_.push_back(std::move(block));
        cacheBytes_ += std::size_t{run} * sectorSize_;
    }

    // Marks sectors [first, first+count) as part of a chain; a sector met twice is a loop. All
    // are checked before any is marked, so a loop found leaves the marks as they were.
    void markSeen(LazyChain& chain, std::uint32_t first, std::uint32_t count) {
        if (chain.seen.empty()) {
            chain.seen.assign((std::size_t{sectorLimit_} + 63) / 64, 0);
            cacheBytes_ += chain.seen.size() * sizeof(std::uint64_t);
        }
        const auto eachWord = [&](auto visit) {
            for (std::uint32_t s = first; s < first + count;) {
                const std::uint32_t bit = s % 64;
                const std::uint32_t span = std::min<std::uint32_t>(64 - bit, first + count - s);
                const std::uint64_t mask =
                    (span == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << span) - 1)) << bit;
                visit(s, chain.seen[s / 64], mask);
                s += span;
            }
        };
        eachWord([&](std::uint32_t s, const std::uint64_t& word, std::uint64_t mask) {
            if (!(word & mask)) return;
            std::uint32_t again = s;
            while (!(word & (std::uint64_t{1} << (again % 64)))) ++again;
            fail(chain.what, "chain loops back to sector " + std::to_string(again));
        });
        eachWord([](std::uint32_t, std::uint64_t& word, std::uint64_t mask) { word |= mask; });
    }

    // Follows a chain until it has index+1 sectors; false when it ends first.
    bool extendTo(LazyChain& chain, std::uint64_t index) {
        const std::uint32_t perFat = sectorSize_ / 4;
        while (chain.length <= index && !chain.ended) {
            std::uint32_t next = chain.start;
            if (chain.length > 0) {
                next = fatEntry(chain.last());
            } else if (next == kFreeSector) {
                next = kEndOfChain;  // some writers mark an absent chain as free
            }
            if (next == kEndOfChain) {
                chain.ended = true;
                break;
            }
            checkSector(next, chain.what);
            const bool newRun = chain.length == 0 || next != chain.last() + 1;
            // Take the neighbours that follow within the same FAT sector in one sweep.
            const std::uint32_t base = next / perFat * perFat;
            const std::uint32_t* page = fatPage(next / perFat);
            const std::uint64_t wanted = index + 1 - chain.length;
            const auto limit = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                {std::uint64_t{base} + perFat, sectorLimit_, next + wanted}));
            // Usually every link up to the limit points to the next sector; test them all at
            // once, which the compiler vectorises, before looking for where a run breaks.
            bool straight = true;
            for (std::uint32_t s = next; s + 1 < limit; ++s) straight &= page[s - base] == s + 1;
            std::uint32_t end = limit;
            if (!straight) {
                end = next + 1;
                while (end < limit && page[end - 1 - base] == end) ++end;
            }
            markSeen(chain, next, end - next);
            // Recorded only once every check has passed: a file stays open for many reads, and
            // one that fails must leave the chain as it found it for the next.
            if (newRun) {
                chain.runSector.push_back(next);
                chain.runIndex.push_back(chain.length);
            }
            chain.length += end - next;
        }
        return chain.length > index;
    }

    std::uint32_t miniFatEntry(std::uint32_t miniSector) {
        const std::uint32_t perSector = sectorSize_ / 4;
        const std::uint32_t index = miniSector / perSector;
        auto cached = miniFat_.find(index);
        if (cached == miniFat_.end()) {
            if (!extendTo(miniFatChain_, index))
                fail("mini FAT", "has no entry for mini sector " + std::to_string(miniSector));
            std::vector<std::uint8_t> raw(sectorSize_);
            readAt(sectorOffset(miniFatChain_.at(index)), raw.data(), raw.size(), "mini FAT");
            std::vector<std::uint32_t> decoded(perSector);
            for (std::uint32_t i = 0; i < perSector; ++i) decoded[i] = get32(&raw[4 * i]);
            cached = miniFat_.emplace(index, std::move(decoded)).first;
            cacheBytes_ += std::size_t{perSector} * sizeof(std::uint32_t) + kNodeBytes;
        }
        return cached->second[miniSector % perSector];
    }

    static void addPiece(std::vector<Piece>& pieces, std::uint64_t offset, std::size_t length) {
        if (!pieces.empty() && pieces.back().offset + pieces.back().length == offset)
            pieces.back().length += length;
        else
            pieces.push_back({offset, length});
    }

    static bool hasDuplicate(std::vector<std::uint32_t> ids) {
        std::sort(ids.begin(), ids.end());
        return std::adjacent_find(ids.begin(), ids.end()) != ids.end();
    }

    // Each sector belongs to one stream. Without this, many entries naming the same chain would
    // let a small file claim far more data than it holds. A stream refused claims nothing.
    void claim(std::unordered_map<std::uint32_t, std::uint32_t>& owners,
               const std::vector<std::uint32_t>& chain, std::uint32_t id, const std::string& part,
               const char* unit) {
        for (const std::uint32_t sector : chain) {
            const auto owner = owners.find(sector);
            if (owner != owners.end() && owner->second != id)
                fail(part, std::string("shares ") + unit + " " + std::to_string(sector) +
                               " with another stream");
        }
        for (const std::uint32_t sector : chain)
            if (owners.emplace(sector, id).second) cacheBytes_ += 2 * sizeof(sector) + kNodeBytes;
    }

    std::vector<Piece> regularPieces(const DirEntry& e, std::uint32_t id, const std::string& part) {
        if (e.size > static_cast<std::uint64_t>(sectorCount_) * sectorSize_)
            fail(part, "size " + std::to_string(e.size) + " runs past the end of the file");
        const std::uint64_t count = (e.size + sectorSize_ - 1) / sectorSize_;
        std::vector<std::uint32_t> chain;
        chain.reserve(static_cast<std::size_t>(count));
        std::uint32_t current = e.start;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i > 0) current = fatEntry(chain.back());
            checkSector(current, part);
            chain.push_back(current);
        }
        if (hasDuplicate(chain)) fail(part, "sector chain loops");
        claim(sectorOwners_, chain, id, part, "sector");
        std::vector<Piece> pieces;
        std::uint64_t left = e.size;
        for (const std::uint32_t sector : chain) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, sectorSize_));
            addPiece(pieces, sectorOffset(sector), n);
            left -= n;
        }
        return pieces;
    }

    std::vector<Piece> miniPieces(const DirEntry& e, std::uint32_t id, const std::string& part) {
        const std::uint64_t available = (miniStreamSize_ + kMiniSectorSize - 1) / kMiniSectorSize;
        const std::uint64_t count = (e.size + kMiniSectorSize - 1) / kMiniSectorSize;
        std::vector<std::uint32_t> chain;
        std::uint32_t current = e.start;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i > 0) current = miniFatEntry(chain.back());
            if (current == kEndOfChain) fail(part, "mini sector chain ends before the data does");
            if (current >= available)
                fail(part,
                     "mini sector " + std::to_string(current) + " lies outside the mini stream");
            chain.push_back(current);
        }
        if (hasDuplicate(chain)) fail(part, "mini sector chain loops");
        claim(miniSectorOwners_, chain, id, part, "mini sector");
        std::vector<Piece> pieces;
        std::uint64_t left = e.size;
        for (const std::uint32_t mini : chain) {
            const std::uint64_t at = static_cast<std::uint64_t>(mini) * kMiniSectorSize;
            if (!extendTo(miniStream_, at / sectorSize_))
                fail("mini stream", "is shorter than its recorded size");
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, kMiniSectorSize));
            addPiece(pieces, sectorOffset(miniStream_.at(at / sectorSize_)) + at % sectorSize_, n);
            left -= n;
        }
        return pieces;
    }

    DirEntry decodeEntry(const std::uint8_t* raw, std::uint32_t id, const std::string& part) {
        DirEntry e;
        e.type = raw[kOffEntryType];
        if (e.type != kTypeUnused && e.type != kTypeStorage && e.type != kTypeStream &&
            e.type != kTypeRoot)
            fail(part, "has unknown type " + std::to_string(e.type));
        if (e.type == kTypeRoot && id != 0) fail(part, "is a second root entry");
        if (e.type != kTypeUnused) {
            const std::uint16_t nameBytes = get16(raw + kOffEntryNameLength);
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0)
                fail(part, "has a bad name length " + std::to_string(nameBytes));
            for (std::size_t i = 0; i + 1 < nameBytes / 2u; ++i) {
                const char16_t c = get16(raw + 2 * i);
                if (c == 0) break;
                e.name.push_back(c);
            }
        }
        e.left = get32(raw + kOffEntryLeft);
        e.right = get32(raw + kOffEntryRight);
        e.child = get32(raw + kOffEntryChild);
        e.start = get32(raw + kOffEntryStart);
        e.size = get64(raw + kOffEntrySize);
        // Version 3 keeps only 32 bits of size; some writers leave garbage in the upper half.
        if (version_ == 3) e.size &= 0xFFFFFFFFu;
        if (e.type == kTypeStorage) {
            e.size = 0;
        } else if (e.type == kTypeStream) {
            e.child = kNoStream;
        }
        return e;
    }

    void readHeader() {
        const std::uint64_t fileSize = source_->size();
        if (fileSize < kHeaderBytes) fail("header", "the file is too short to be a compound file");
        std::uint8_t h[kHeaderBytes];
        readAt(0, h, sizeof h, "header");
        if (std::memcmp(h, kSignature, sizeof kSignature) != 0)
            fail("header", "not a compound file (bad signature)");
        version_ = get16(h + kOffMajorVersion);
        if (version_ != 3 && version_ != 4)
            fail("header", "unsupported major version " + std::to_string(version_));
        if (get16(h + kOffByteOrder) != 0xFFFE) fail("header", "bad byte order mark");
        const std::uint16_t shift = get16(h + kOffSectorShift);
        if (shift != (version_ == 3 ? 9 : 12))
            fail("header", "sector shift " + std::to_string(shift) + " does not suit version " +
                               std::to_string(version_));
        if (get16(h + kOffMiniSectorShift) != 6) fail("header", "mini sector shift is not 6");
        sectorSize_ = 1u << shift;
        const std::uint64_t sectors =
            fileSize <= sectorSize_ ? 0 : (fileSize - sectorSize_ + sectorSize_ - 1) / sectorSize_;
        sectorCount_ = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(sectors, static_cast<std::uint64_t>(kMaxRegularSector) + 1));

        const std::uint32_t fatCount = get32(h + kOffFatSectorCount);
        if (fatCount > sectorCount_)
            fail("header", "FAT sector count " + std::to_string(fatCount) +
                               " exceeds the sectors in the file");
        std::vector<std::uint32_t> fatSectors;
        fatSectors.reserve(fatCount);
        for (std::size_t i = 0; i < kHeaderDifatEntries && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(get32(h + kOffHeaderDifat + 4 * i));
        const std::uint32_t perDifat = sectorSize_ / 4 - 1;
        std::uint32_t difat = get32(h + kOffFirstDifatSector);
        std::vector<std::uint8_t> raw(sectorSize_);
        std::uint32_t difatRead = 0;
        while (fatSectors.size() < fatCount) {
            const std::string part = "DIFAT sector " + std::to_string(difatRead);
            if (difat == kEndOfChain || difat == kFreeSector)
                fail("DIFAT", "ends after " + std::to_string(fatSectors.size()) + " of " +
                                  std::to_string(fatCount) + " FAT sectors");
            if (difat >= sectorCount_) fail(part, "lies outside the file");
            readAt(sectorOffset(difat), raw.data(), raw.size(), part);
            for (std::uint32_t i = 0; i < perDifat && fatSectors.size() < fatCount; ++i)
                fatSectors.push_back(get32(&raw[4 * i]));
            difat = get32(&raw[4 * perDifat]);
            ++difatRead;
        }
        for (const std::uint32_t s : fatSectors)
            if (s >= sectorCount_)
                fail("DIFAT", "lists FAT sector " + std::to_string(s) + " outside the file");
        if (hasDuplicate(fatSectors)) fail("DIFAT", "lists one FAT sector twice");

        fatSectors_ = std::move(fatSectors);
        fatPages_.resize(fatSectors_.size());
        sectorLimit_ = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(sectorCount_, std::uint64_t{fatCount} * (sectorSize_ / 4)));

        directory_.what = "directory";
        directory_.start = get32(h + kOffFirstDirSector);
        miniFatChain_.what = "mini FAT";
        miniFatChain_.start = get32(h + kOffFirstMiniFatSector);
    }

    std::string label_;
    std::unique_ptr<Source> source_;
    std::optional<FileStamp> stamp_;
    int version_ = 3;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t sectorCount_ = 0;  // sectors that start inside the file
    std::uint32_t sectorLimit_ = 0;  // sector numbers a chain may use: in the file and in the FAT
    std::vector<std::uint32_t> fatSectors_;       // where each FAT sector lies, from the DIFAT
    std::vector<const std::uint32_t*> fatPages_;  // FAT sectors read so far, in fatBlocks_
    std::vector<std::unique_ptr<std::uint32_t[]>> fatBlocks_;
    LazyChain directory_;
    LazyChain miniFatChain_;
    LazyChain miniStream_;
    std::uint64_t miniStreamSize_ = 0;
    std::unordered_map<std::uint32_t, DirEntry> entries_;  // node-based: references stay valid
    std::unordered_map<std::uint32_t, std::unique_ptr<std::uint8_t[]>> directorySectors_;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> miniFat_;
    std::unordered_map<std::uint32_t, std::uint32_t> sectorOwners_;  // sector -> stream entry
    std::unordered_map<std::uint32_t, std::uint32_t> miniSectorOwners_;
    // The names of each storage whose search needed them, upper-cased as the directory compares.
    std::unordered_map<std::uint32_t, NameTable> childNames_;
    std::size_t cacheBytes_ = 0;  // held by the caches above, estimated
};

CompoundFile::CompoundFile(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
CompoundFile& CompoundFile::operator=(CompoundFile&&) noexcept = default;
CompoundFile::~CompoundFile() = default;

CompoundFile CompoundFile::open(const std::filesystem::path& path) {
    return CompoundFile(std::make_shared<Impl>(std::make_unique<FileSource>(path), path.string()));
}

CompoundFile CompoundFile::fromBytes(std::vector<std::uint8_t> bytes, std::string label) {
    return CompoundFile(
        std::make_shared<Impl>(std::make_unique<MemorySource>(std::move(bytes)), std::move(label)));
}

Storage CompoundFile::root() const {
    return Storage(impl_, 0, {0}, {});
}
int CompoundFile::majorVersion() const {
    return impl_->version();
}
const std::string& CompoundFile::label() const {
    return impl_->label();
}
const std::optional<FileStamp>& CompoundFile::stamp() const {
    return impl_->stamp();
}
std::size_t CompoundFile::cacheBytes() const {
    return impl_->cacheBytes();
}

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return stampOfStat(st);
}

void CompoundFile::walk(
    const std::function<void(const Storage& parent, const EntryInfo& entry)>& visit) const {
    std::unordered_set<std::uint32_t> reached{0};
    std::vector<Storage> pending{root()};
    while (!pending.empty()) {
        const Storage parent = std::move(pending.back());
        pending.pop_back();
        std::vector<Storage> inner;
        for (const std::uint32_t id : impl_->distinctChildIds(parent.id_)) {
            if (!reached.insert(id).second)
                impl_->fail("directory",
                            "entry " + std::to_string(id) + " is linked from two places");
            const DirEntry& e = impl_->entry(id);
            visit(parent, EntryInfo{e.name, e.isStorage() ? EntryKind::Storage : EntryKind::Stream,
                                    e.isStorage() ? 0 : e.size});
            if (e.isStorage()) {
                if (parent.path_.size() + 1 > kMaxNesting)
                    impl_->fail("directory", "storages are nested too deeply");
                std::vector<std::uint32_t> ancestry = parent.ancestry_;
                ancestry.push_back(id);
                std::vector<std::u16string> path = parent.path_;
                path.push_back(e.name);
                inner.push_back(Storage(impl_, id, std::move(ancestry), std::move(path)));
            }
        }
        // Reversed so that the stack hands the storages out in directory order.
        std::move(inner.rbegin(), inner.rend(), std::back_inserter(pending));
    }
}

Storage::Storage(std::shared_ptr<CompoundFile::Impl> file, std::uint32_t id,
                 std::vector<std::uint32_t> ancestry, std::vector<std::u16string> path)
    : file_(std::move(file)), id_(id), ancestry_(std::move(ancestry)), path_(std::move(path)) {}

std::u16string Storage::name() const {
    return file_->entry(id_).name;
}

std::vector<EntryInfo> Storage::children() const {
    std::vector<EntryInfo> out;
    for (const std::uint32_t id : file_->distinctChildIds(id_)) {
        const DirEntry& e = file_->entry(id);
        out.push_back({e.name, e.isStorage() ? EntryKind::Storage : EntryKind::Stream,
                       e.isStorage() ? 0 : e.size});
    }
    return out;
}

std::optional<EntryInfo> Storage::find(std::u16string_view name) const {
    const auto id = file_->findChild(id_, name);
    if (!id) return std::nullopt;
    const DirEntry& e = file_->entry(*id);
    return EntryInfo{e.name, e.isStorage() ? EntryKind::Storage : EntryKind::Stream,
                     e.isStorage() ? 0 : e.size};
}

bool Storage::hasStream(std::u16string_view name) const {
    const auto found = find(name);
    return found && found->kind == EntryKind::Stream;
}

bool Storage::hasStorage(std::u16string_view name) const {
    const auto found = find(name);
    return found && found->kind == EntryKind::Storage;
}

std::optional<Storage> Storage::findStorage(std::u16string_view name) const {
    const auto id = file_->findChild(id_, name);
    if (!id) return std::nullopt;
    const DirEntry& e = file_->entry(*id);
    if (!e.isStorage()) return std::nullopt;
    if (std::find(ancestry_.begin(), ancestry_.end(), *id) != ancestry_.end())
        file_->fail(file_->treePart(id_), "storage " + quoteName(e.name) + " contains itself");
    if (path_.size() + 1 > kMaxNesting) file_->fail("directory", "storages are nested too deeply");
    std::vector<std::uint32_t> ancestry = ancestry_;
    ancestry.push_back(*id);
    std::vector<std::u16string> path = path_;
    path.push_back(e.name);
    return Storage(file_, *id, std::move(ancestry), std::move(path));
}

Storage Storage::storage(std::u16string_view name) const {
    auto found = findStorage(name);
    if (!found)
        file_->fail("storage " + quoteName(this->name()), "has no storage " + quoteName(name));
    return std::move(*found);
}

std::uint64_t Storage::streamSize(std::u16string_view name) const {
    const auto found = find(name);
    if (!found || found->kind != EntryKind::Stream)
        file_->fail("storage " + quoteName(this->name()), "has no stream " + quoteName(name));
    return found->size;
}

std::vector<std::uint8_t> Storage::readStream(std::u16string_view name) const {
    const auto id = file_->findChild(id_, name);
    if (!id || file_->entry(*id).isStorage())
        file_->fail("storage " + quoteName(this->name()), "has no stream " + quoteName(name));
    return file_->readStreamData(*id);
}

}  // namespace parlan::storage
