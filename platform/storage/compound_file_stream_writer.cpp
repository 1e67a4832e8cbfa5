#include "platform/storage/compound_file_stream_writer.h"

#include <unistd.h>

#include <cerrno>
#include <deque>
#include <set>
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
constexpr std::uint32_t kNoChildren = 0xFFFFFFFF;

std::string quoteName(std::u16string_view name) {
    return "\"" + text::toUtf8(name) + "\"";
}

// One element as the writer keeps it: a few words, as a large file has hundreds of thousands.
struct Entry {
    std::u16string name;
    std::uint64_t size = 0;
    std::uint32_t start = kEndOfChain;
    std::uint32_t children = kNoChildren;  // index of the storage's child set
    bool isStorage = false;
    bool inMiniStream = false;
};

// Orders a storage's children by their names as the directory does, so a name finds its
// element without regard to case.
struct ChildLess {
    using is_transparent = void;
    const std::deque<Entry>* entries;
    std::u16string_view nameOf(std::uint32_t id) const { return (*entries)[id].name; }
    bool operator()(std::uint32_t a, std::uint32_t b) const {
        return compareElementNames(nameOf(a), nameOf(b)) < 0;
    }
    bool operator()(std::uint32_t a, std::u16string_view b) const {
        return compareElementNames(nameOf(a), b) < 0;
    }
    bool operator()(std::u16string_view a, std::uint32_t b) const {
        return compareElementNames(a, nameOf(b)) < 0;
    }
};

using ChildSet = std::set<std::uint32_t, ChildLess>;

}  // namespace

class CompoundFileStreamWriter::Impl {
public:
    Impl(std::filesystem::path target, const WriteOptions& options)
        : label_(target.string()),
          version_(options.majorVersion),
          ss_(sectorSizeOf(options.majorVersion, label_)),
          file_(guarded("create", [&] { return std::make_unique<files::AtomicFile>(target); })),
          sink_(*file_) {
        entries_.push_back(Entry{u"Root Entry"});
        entries_[0].isStorage = true;
        entries_[0].children = newChildSet();
        // The header's place; its content is known only at commit.
        guarded("write", [&] { sink_.zeros(ss_); });
    }

    std::optional<StorageId> findStorage(StorageId parent, std::u16string_view name) const {
        const ChildSet& set = childSet(parent);
        const auto found = set.find(name);
        if (found == set.end() || !entries_[*found].isStorage) return std::nullopt;
        return *found;
    }

    StorageId openOrCreateStorage(StorageId parent, std::u16string_view name) {
        checkOpen();
        checkName(name);
        ChildSet& set = childSet(parent);
        if (const auto found = set.find(name); found != set.end()) {
            if (entries_[*found].isStorage) return *found;
            release(*found);
            set.erase(found);
        }
        const auto id = static_cast<StorageId>(entries_.size());
        entries_.push_back(Entry{std::u16string(name)});
        entries_.back().isStorage = true;
        entries_.back().children = newChildSet();
        childSet(parent).insert(id);
        return id;
    }

    void writeStream(StorageId parent, std::u16string_view name,
                     std::span<const std::uint8_t> bytes) {
        checkOpen();
        checkName(name);
        if (version_ == 3 && bytes.size() > 0xFFFFFFFFu)
            throw StorageError(label_, "stream " + quoteName(name),
                               "is too large for a version 3 file");
        ChildSet& set = childSet(parent);
        if (const auto found = set.find(name); found != set.end()) {
            release(*found);
            set.erase(found);
        }
        Entry entry{std::u16string(name)};
        entry.size = bytes.size();
        if (bytes.empty()) {
            entry.start = kEndOfChain;
        } else if (bytes.size() < kMiniStreamCutoff) {
            entry.inMiniStream = true;
            entry.start = appendMini(bytes);
        } else {
            entry.start = appendSectors(bytes);
        }
        const auto id = static_cast<StorageId>(entries_.size());
        entries_.push_back(std::move(entry));
        childSet(parent).insert(id);
    }

    void commit() {
        checkOpen();
        committed_ = true;
        flushMini(true);
        for (std::size_t j = 0; j < miniSectors_.size(); ++j)
            fat_[miniSectors_[j]] = j + 1 < miniSectors_.size() ? miniSectors_[j + 1] : kEndOfChain;

        std::vector<DirRecord> records;
        std::vector<std::uint32_t> nodes;
        assignDirectory(
            std::uint32_t{0}, entries_[0].name,
            [this](std::uint32_t node, const auto& visit) {
                for (const std::uint32_t child : childSets_[entries_[node].children])
                    visit(child, entries_[child].name, entries_[child].isStorage);
            },
            records, nodes, label_);
        for (std::size_t id = 1; id < records.size(); ++id) {
            const Entry& entry = entries_[nodes[id]];
            if (entry.isStorage) continue;
            records[id].start = entry.start;
            records[id].size = entry.size;
        }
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
        const auto chain = [&](std::uint32_t count) {
            const std::uint32_t start = count == 0 ? kEndOfChain : next;
            for (std::uint32_t i = 0; i < count; ++i, ++next)
                fat_[next] = i + 1 < count ? next + 1 : kEndOfChain;
            return start;
        };
        header.firstDirSector = chain(header.dirSectors);
        header.firstMiniFatSector = chain(header.miniFatSectors);
        header.firstFatSector = next;
        for (std::uint32_t i = 0; i < g.fatSectors; ++i) fat_[next++] = kFatSector;
        header.firstDifatSector = next;
        for (std::uint32_t i = 0; i < g.difatSectors; ++i) fat_[next++] = kDifatSector;

        guarded("write", [&] {
            writeDirectory(sink_, records, header.dirSectors, ss_);
            writeTable(sink_, miniFat_, header.miniFatSectors, ss_);
            writeTable(sink_, fat_, g.fatSectors, ss_);
            writeDifat(sink_, g, header.firstFatSector, header.firstDifatSector, ss_);
            sink_.flush();
        });
        writeHeader(encodeHeader(header));
        guarded("commit", [&] { file_->commit(); });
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

    std::uint32_t newChildSet() {
        childSets_.emplace_back(ChildLess{&entries_});
        return static_cast<std::uint32_t>(childSets_.size() - 1);
    }

    ChildSet& childSet(StorageId id) {
        return const_cast<ChildSet&>(std::as_const(*this).childSet(id));
    }
    const ChildSet& childSet(StorageId id) const {
        if (id >= entries_.size() || !entries_[id].isStorage ||
            entries_[id].children == kNoChildren)
            throw StorageError(label_, "storage", "no such storage in this file");
        return childSets_[entries_[id].children];
    }

    void reserveSectors(std::uint64_t count) const {
        if (fat_.size() + count > kMaxRegularSector)
            throw StorageError(label_, "write", "the file is too large");
    }

    // A stream of its own: consecutive sectors from the end of the file.
    std::uint32_t appendSectors(std::span<const std::uint8_t> bytes) {
        const std::uint64_t count = ceilDiv(bytes.size(), ss_);
        reserveSectors(count);
        const auto start = static_cast<std::uint32_t>(fat_.size());
        guarded("write", [&] {
            sink_.write(bytes.data(), bytes.size());
            sink_.zeros(static_cast<std::size_t>(count * ss_ - bytes.size()));
        });
        for (std::uint64_t i = 0; i < count; ++i)
            fat_.push_back(i + 1 < count ? static_cast<std::uint32_t>(start + i + 1) : kEndOfChain);
        return start;
    }

    std::uint32_t appendMini(std::span<const std::uint8_t> bytes) {
        const auto start = static_cast<std::uint32_t>(miniFat_.size());
        const std::uint64_t n = ceilDiv(bytes.size(), kMiniSectorSize);
        for (std::uint64_t i = 0; i + 1 < n; ++i)
            miniFat_.push_back(static_cast<std::uint32_t>(miniFat_.size() + 1));
        miniFat_.push_back(kEndOfChain);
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

    // An element that a new one replaces gives up its sectors; its bytes stay in the file.
    void release(std::uint32_t id) {
        Entry& entry = entries_[id];
        if (entry.isStorage) {
            ChildSet& set = childSets_[entry.children];
            for (const std::uint32_t child : set) release(child);
            set.clear();
            entry.children = kNoChildren;
            entry.isStorage = false;
            return;
        }
        if (entry.size == 0) return;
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
    // Deques: entries and child sets are referred to by place and never move.
    std::deque<Entry> entries_;
    std::deque<ChildSet> childSets_;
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

void CompoundFileStreamWriter::commit() {
    impl_->commit();
}

}  // namespace parlan::storage
