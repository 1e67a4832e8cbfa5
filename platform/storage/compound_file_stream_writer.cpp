// Writes a compound file to disk while it is built, keeping only the directory and the
// allocation tables in memory until commit.
#include "platform/storage/compound_file_stream_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/storage/cfb_format.h"
#include "platform/storage/cfb_layout.h"
#include "platform/storage/element_name.h"
#include "platform/text/utf.h"

namespace parlan::storage {

namespace {

using namespace cfb;

// Small streams collect here until they fill this many bytes of whole sectors.
constexpr std::size_t kMiniFlushBytes = std::size_t{64} << 10;
// Names are kept in blocks of this many code units, which never move.
constexpr std::size_t kNameBlock = std::size_t{1} << 16;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

// Frees a container's storage: assigning {} would pick the initializer-list assignment, which
// keeps the capacity.
template <class Container>
void freeAll(Container& container) {
    Container().swap(container);
}

std::string quoteName(std::u16string_view name) {
    return "\"" + text::toUtf8(name) + "\"";
}

// One element as the writer keeps it: a large file has hundreds of thousands, so an element
// takes a few words and finds its siblings through one hash table instead of a tree per storage.
struct Entry {
    std::uint32_t nameOffset = 0;  // in the name blocks
    std::uint32_t parent = kNoEntry;
    std::uint32_t start = kEndOfChain;
    std::uint8_t nameLength = 0;
    bool isStorage = false;
    bool inMiniStream = false;
    bool alive = true;  // false once another element has taken its name
    std::uint64_t size = 0;
};

}  // namespace

class CompoundFileStreamWriter::Impl {
public:
    Impl(std::filesystem::path target, const WriteOptions& options)
        : label_(target.string()),
          version_(options.majorVersion),
          ss_(sectorSizeOf(options.majorVersion, label_)),
          file_(guarded("create", [&] { return std::make_unique<files::AtomicFile>(target); })),
          sink_(*file_) {
        Entry root;
        root.nameOffset = storeName(u"Root Entry");
        root.nameLength = 10;
        root.isStorage = true;
        entries_.push_back(root);
        slots_.assign(1024, kNoEntry);
        // The header's place; its content is known only at commit.
        guarded("write", [&] { sink_.zeros(ss_); });
    }

    std::optional<StorageId> findStorage(StorageId parent, std::u16string_view name) const {
        checkStorage(parent);
        const std::uint32_t id = slots_[findSlot(parent, name)];
        if (id == kNoEntry || !entries_[id].isStorage) return std::nullopt;
        return id;
    }

    StorageId openOrCreateStorage(StorageId parent, std::u16string_view name) {
        checkOpen();
        checkStorage(parent);
        checkName(name);
        const std::size_t slot = findSlot(parent, name);
        if (slots_[slot] != kNoEntry) {
            if (entries_[slots_[slot]].isStorage) return slots_[slot];
            release(slots_[slot]);
        }
        Entry entry = newEntry(parent, name);
        entry.isStorage = true;
        return place(slot, entry);
    }

    void writeStream(StorageId parent, std::u16string_view name,
                     std::span<const std::uint8_t> bytes) {
        checkOpen();
        checkStorage(parent);
        checkName(name);
        if (version_ == 3 && bytes.size() > 0xFFFFFFFFu)
            throw StorageError(label_, "stream " + quoteName(name),
                               "is too large for a version 3 file");
        const std::size_t slot = findSlot(parent, name);
        if (slots_[slot] != kNoEntry) release(slots_[slot]);
        Entry entry = newEntry(parent, name);
        entry.size = bytes.size();
        if (bytes.empty()) {
            entry.start = kEndOfChain;
        } else if (bytes.size() < kMiniStreamCutoff) {
            entry.inMiniStream = true;
            entry.start = appendMini(bytes);
        } else {
            entry.start = appendSectors(bytes);
        }
        place(slot, entry);
    }

    void commit(const std::function<void(const std::filesystem::path&)>& check) {
        checkOpen();
        committed_ = true;
        flushMini(true);
        for (std::size_t j = 0; j < miniSectors_.size(); ++j)
            fat_[miniSectors_[j]] = j + 1 < miniSectors_.size() ? miniSectors_[j + 1] : kEndOfChain;

        // The elements the root reaches, grouped by parent in directory order. A parent is
        // always made before its children, so one pass in order of making settles reachability.
        std::vector<bool> reached(entries_.size(), false);
        reached[0] = true;
        std::vector<std::uint32_t> children;
        for (std::uint32_t id = 1; id < entries_.size(); ++id) {
            const Entry& entry = entries_[id];
            reached[id] = entry.alive && reached[entry.parent];
            if (reached[id]) {
                children.push_back(id);
            } else if (entry.alive) {
                release(id);  // below a storage that was replaced
            }
        }
        // Grouped by parent first (counting, in one pass), then each parent's few children
        // sorted by name: one sort of all names would compare hundreds of thousands of page
        // streams across storages they can never share.
        std::vector<std::uint32_t> firstChild(entries_.size() + 1, 0);
        for (const std::uint32_t id : children) ++firstChild[entries_[id].parent + 1];
        for (std::size_t i = 1; i < firstChild.size(); ++i) firstChild[i] += firstChild[i - 1];
        {
            std::vector<std::uint32_t> grouped(children.size());
            std::vector<std::uint32_t> next(firstChild.begin(), firstChild.end() - 1);
            for (const std::uint32_t id : children) grouped[next[entries_[id].parent]++] = id;
            children = std::move(grouped);
        }
        for (std::size_t parent = 0; parent + 1 < firstChild.size(); ++parent) {
            if (firstChild[parent + 1] - firstChild[parent] < 2) continue;
            std::sort(children.begin() + firstChild[parent],
                      children.begin() + firstChild[parent + 1],
                      [this](std::uint32_t a, std::uint32_t b) {
                          return compareElementNames(nameOf(a), nameOf(b)) < 0;
                      });
        }
        freeAll(reached);

        std::vector<DirRecord> records;
        std::vector<std::uint32_t> nodes;
        records.reserve(children.size() + 1);
        nodes.reserve(children.size() + 1);
        assignDirectory(
            std::uint32_t{0}, nameOf(0),
            [&](std::uint32_t node, const auto& visit) {
                for (std::uint32_t i = firstChild[node]; i < firstChild[node + 1]; ++i) {
                    const std::uint32_t child = children[i];
                    visit(child, nameOf(child), entries_[child].isStorage);
                }
            },
            records, nodes, label_);
        freeAll(children);
        freeAll(firstChild);
        for (std::size_t id = 1; id < records.size(); ++id) {
            const Entry& entry = entries_[nodes[id]];
            if (entry.isStorage) continue;
            records[id].start = entry.start;
            records[id].size = entry.size;
        }
        freeAll(nodes);
        records[0].start = miniSectors_.empty() ? kEndOfChain : miniSectors_.front();
        records[0].size = std::uint64_t{miniFat_.size()} * kMiniSectorSize;

        const std::uint32_t perFat = ss_ / 4;
        HeaderFields header;
        header.version = version_;
        header.dirSectors =
            static_cast<std::uint32_t>(ceilDiv(records.size(), ss_ / kDirEntryBytes));
        header.miniFatSectors = static_cast<std::uint32_t>(ceilDiv(miniFat_.size(), perFat));
        const std::uint64_t dataSectors =
            std::uint64_t{fat_.size()} + header.dirSectors + header.miniFatSectors;
        header.geometry = fitFat(dataSectors, ss_, label_);
        const FatGeometry& g = header.geometry;

        // The tables follow the data: directory, miniFAT, FAT, DIFAT.
        auto next = static_cast<std::uint32_t>(fat_.size());
        fat_.resize(std::size_t{g.fatSectors} * perFat, kFreeSector);
        header.firstDirSector = linkChain(fat_, next, header.dirSectors);
        header.firstMiniFatSector = linkChain(fat_, next, header.miniFatSectors);
        placeFatSectors(fat_, next, header);

        guarded("write", [&] {
            writeDirectory(sink_, records, header.dirSectors, ss_);
            writeTable(sink_, miniFat_, header.miniFatSectors, ss_);
            writeTable(sink_, fat_, g.fatSectors, ss_);
            writeDifat(sink_, g, header.firstFatSector, header.firstDifatSector, ss_);
            sink_.flush();
        });
        writeHeader(encodeHeader(header));
        // The file is complete: what described it goes before the check reads it back, which
        // for a large file holds as much again.
        freeAll(records);
        freeAll(entries_);
        freeAll(names_);
        freeAll(slots_);
        freeAll(fat_);
        freeAll(miniFat_);
        freeAll(miniSectors_);
        freeAll(miniBuffer_);
        guarded("commit", [&] { file_->commit(check); });
    }

private:
    template <class Action>
    auto guarded(const char* operation, Action action) -> decltype(action()) {
        try {
            return action();
        } catch (const files::FileError& failure) {
            throw StorageError(label_, operation, failure.reason());
        }
    }

    void checkOpen() const {
        if (committed_) throw StorageError(label_, "write", "the file has been committed");
    }

    void checkName(std::u16string_view name) const {
        if (const std::string problem = elementNameProblem(name); !problem.empty())
            throw StorageError(label_, "element name " + quoteName(name), problem);
    }

    void checkStorage(StorageId id) const {
        if (id >= entries_.size() || !entries_[id].alive || !entries_[id].isStorage)
            throw StorageError(label_, "storage", "no such storage in this file");
    }

    std::u16string_view nameOf(std::uint32_t id) const {
        const Entry& entry = entries_[id];
        return std::u16string_view(names_[entry.nameOffset / kNameBlock])
            .substr(entry.nameOffset % kNameBlock, entry.nameLength);
    }

    std::uint32_t storeName(std::u16string_view name) {
        if (names_.empty() || names_.back().size() + name.size() > kNameBlock) {
            if (names_.size() >= 0xFFFFFFFF / kNameBlock)
                throw StorageError(label_, "directory", "too many elements");
            names_.emplace_back();
            names_.back().reserve(kNameBlock);
        }
        const std::size_t offset = (names_.size() - 1) * kNameBlock + names_.back().size();
        names_.back().append(name);
        return static_cast<std::uint32_t>(offset);
    }

    Entry newEntry(StorageId parent, std::u16string_view name) {
        if (entries_.size() >= kMaxRegularId)
            throw StorageError(label_, "directory", "too many elements");
        Entry entry;
        entry.parent = parent;
        entry.nameOffset = storeName(name);
        entry.nameLength = static_cast<std::uint8_t>(name.size());
        return entry;
    }

    // The slot of the element of that name in parent, or the empty slot where it would go.
    std::size_t findSlot(StorageId parent, std::u16string_view name) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot =
            (hashElementName(name) ^ (std::size_t{parent} * 0x9E3779B97F4A7C15ull)) & mask;
        for (;; slot = (slot + 1) & mask) {
            const std::uint32_t id = slots_[slot];
            if (id == kNoEntry) return slot;
            if (entries_[id].parent == parent && sameElementName(nameOf(id), name)) return slot;
        }
    }

    std::uint32_t place(std::size_t slot, const Entry& entry) {
        const auto id = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back(entry);
        if (slots_[slot] == kNoEntry) ++used_;
        slots_[slot] = id;
        if (used_ * 2 > slots_.size()) grow();
        return id;
    }

    void grow() {
        std::vector<std::uint32_t> old(slots_.size() * 2, kNoEntry);
        old.swap(slots_);
        for (const std::uint32_t id : old)
            if (id != kNoEntry) slots_[findSlot(entries_[id].parent, nameOf(id))] = id;
    }

    void reserveSectors(std::uint64_t count) const {
        if (fat_.size() + count > kMaxRegularSector)
            throw StorageError(label_, "write", "the file is too large");
    }

    // A stream of its own: consecutive sectors from the end of the file.
    std::uint32_t appendSectors(std::span<const std::uint8_t> bytes) {
        const std::uint64_t count = ceilDiv(bytes.size(), ss_);
        reserveSectors(count);
        guarded("write", [&] {
            sink_.write(bytes.data(), bytes.size());
            sink_.zeros(static_cast<std::size_t>(count * ss_ - bytes.size()));
        });
        return appendChain(fat_, static_cast<std::uint32_t>(count));
    }

    std::uint32_t appendMini(std::span<const std::uint8_t> bytes) {
        const std::uint64_t n = ceilDiv(bytes.size(), kMiniSectorSize);
        const std::uint32_t start = appendChain(miniFat_, static_cast<std::uint32_t>(n));
        miniBuffer_.insert(miniBuffer_.end(), bytes.begin(), bytes.end());
        miniBuffer_.resize(miniBuffer_.size() + (n * kMiniSectorSize - bytes.size()));
        if (miniBuffer_.size() >= kMiniFlushBytes) flushMini(false);
        return start;
    }

    // Moves the mini stream's whole sectors to the file; at the end also the last, padded one.
    // The mini stream's sectors are linked at commit, as they lie between other streams'.
    void flushMini(bool all) {
        if (all) miniBuffer_.resize(ceilDiv(miniBuffer_.size(), ss_) * ss_);
        const std::size_t whole = miniBuffer_.size() / ss_;
        if (whole == 0) return;
        reserveSectors(whole);
        guarded("write", [&] { sink_.write(miniBuffer_.data(), whole * ss_); });
        for (std::size_t i = 0; i < whole; ++i) {
            miniSectors_.push_back(static_cast<std::uint32_t>(fat_.size()));
            fat_.push_back(kEndOfChain);
        }
        miniBuffer_.erase(miniBuffer_.begin(),
                          miniBuffer_.begin() + static_cast<std::ptrdiff_t>(whole * ss_));
    }

    // An element that a new one replaces gives up its sectors; its bytes stay in the file. The
    // elements below a replaced storage give up theirs at commit.
    void release(std::uint32_t id) {
        Entry& entry = entries_[id];
        entry.alive = false;
        if (entry.isStorage || entry.size == 0) return;
        if (entry.inMiniStream) {
            for (std::uint32_t s = entry.start; s != kEndOfChain;)
                s = std::exchange(miniFat_[s], kFreeSector);
        } else {
            for (std::uint32_t s = entry.start; s != kEndOfChain;)
                s = std::exchange(fat_[s], kFreeSector);
        }
        entry.size = 0;
    }

    void writeHeader(const std::vector<std::uint8_t>& header) {
        std::size_t done = 0;
        while (done < header.size()) {
            const ssize_t n = ::pwrite(file_->fd(), header.data() + done, header.size() - done,
                                       static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                throw StorageError(label_, "write",
                                   std::system_category().message(n < 0 ? errno : EIO));
            done += static_cast<std::size_t>(n);
        }
    }

    std::string label_;
    int version_;
    std::uint32_t ss_;
    std::unique_ptr<files::AtomicFile> file_;
    AtomicFileSink sink_;
    bool committed_ = false;
    std::deque<Entry> entries_;  // by id, in order of making
    std::vector<std::u16string> names_;
    std::vector<std::uint32_t> slots_;  // open addressing over (parent, name)
    std::size_t used_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<std::uint32_t> miniSectors_;
    std::vector<std::uint8_t> miniBuffer_;
};

CompoundFileStreamWriter::CompoundFileStreamWriter(std::filesystem::path target,
                                                   const WriteOptions& options)
    : impl_(std::make_unique<Impl>(std::move(target), options)) {}

CompoundFileStreamWriter::~CompoundFileStreamWriter() = default;

std::optional<CompoundFileStreamWriter::StorageId> CompoundFileStreamWriter::findStorage(
    StorageId parent, std::u16string_view name) const {
    return impl_->findStorage(parent, name);
}

CompoundFileStreamWriter::StorageId CompoundFileStreamWriter::openOrCreateStorage(
    StorageId parent, std::u16string_view name) {
    return impl_->openOrCreateStorage(parent, name);
}

void CompoundFileStreamWriter::writeStream(StorageId parent, std::u16string_view name,
                                           std::span<const std::uint8_t> bytes) {
    impl_->writeStream(parent, name, bytes);
}

void CompoundFileStreamWriter::commit(
    const std::function<void(const std::filesystem::path& written)>& check) {
    impl_->commit(check);
}

}  // namespace parlan::storage
