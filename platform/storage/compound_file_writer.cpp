#include "platform/storage/compound_file_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <map>
#include <span>
#include <utility>

#include "platform/files/atomic_file.h"
#include "platform/storage/cfb_format.h"
#include "platform/storage/element_name.h"
#include "platform/text/utf.h"

namespace parlan::storage {

namespace detail {

struct NameLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const {
        return compareElementNames(a, b) < 0;
    }
};

struct WriterNode {
    std::u16string name;
    bool isStorage = false;
    std::vector<std::uint8_t> data;
    // Keyed by the name as written; the order is the directory's, so lookups ignore case.
    std::map<std::u16string, std::shared_ptr<WriterNode>, NameLess> children;
};

struct WriterState {
    std::string label;
};

}  // namespace detail

namespace {

using namespace cfb;
using detail::WriterNode;

std::string quoteName(std::u16string_view name) {
    return "\"" + text::toUtf8(name) + "\"";
}

EntryInfo infoOf(const WriterNode& node) {
    return {node.name, node.isStorage ? EntryKind::Storage : EntryKind::Stream,
            node.isStorage ? 0 : node.data.size()};
}

class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const std::uint8_t* data, std::size_t n) = 0;
    void zeros(std::size_t n) {
        static constexpr std::uint8_t kZero[512] = {};
        while (n > 0) {
            const std::size_t k = std::min(n, sizeof kZero);
            write(kZero, k);
            n -= k;
        }
    }
};

class VectorSink final : public Sink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& out) : out_(out) {}
    void write(const std::uint8_t* data, std::size_t n) override {
        out_.insert(out_.end(), data, data + n);
    }

private:
    std::vector<std::uint8_t>& out_;
};

// Buffers the layout's many small writes into large ones to the new file.
class FileSink final : public Sink {
public:
    explicit FileSink(files::AtomicFile& file) : file_(file) { buffer_.reserve(kBufferSize); }
    void write(const std::uint8_t* data, std::size_t n) override {
        if (buffer_.size() + n > kBufferSize) flush();
        if (n >= kBufferSize) {
            file_.write(std::span(data, n));
        } else {
            buffer_.insert(buffer_.end(), data, data + n);
        }
    }
    void flush() {
        file_.write(buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 20;
    files::AtomicFile& file_;
    std::vector<std::uint8_t> buffer_;
};

struct Record {
    const WriterNode* node = nullptr;
    std::uint32_t left = kNoStream;
    std::uint32_t right = kNoStream;
    std::uint32_t child = kNoStream;
    std::uint8_t color = kColorBlack;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
    bool inMiniStream = false;
};

// Sorted siblings become a size-balanced search tree: every level but the last is full, so
// colouring the last level red when it is not full gives a valid red-black tree.
std::uint32_t buildTree(std::vector<Record>& records, std::uint32_t first, std::uint32_t count,
                        unsigned depth, unsigned redDepth) {
    if (count == 0) return kNoStream;
    const std::uint32_t leftCount = count / 2;
    const std::uint32_t mid = first + leftCount;
    records[mid].color = depth == redDepth ? kColorRed : kColorBlack;
    records[mid].left = buildTree(records, first, leftCount, depth + 1, redDepth);
    records[mid].right = buildTree(records, mid + 1, count - leftCount - 1, depth + 1, redDepth);
    return mid;
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

class Layout {
public:
    Layout(const WriterNode& root, const WriteOptions& options, const std::string& label)
        : label_(label) {
        if (options.majorVersion != 3 && options.majorVersion != 4)
            throw StorageError(label, "commit",
                               "cannot write version " + std::to_string(options.majorVersion));
        version_ = options.majorVersion;
        ss_ = version_ == 3 ? 512 : 4096;
        assignEntries(root);
        allocate();
    }

    void emit(Sink& sink) const {
        emitHeader(sink);
        const std::uint32_t perFat = ss_ / 4;
        std::vector<std::uint8_t> sector(ss_);
        for (std::uint32_t s = 0; s < fatSectors_; ++s) {
            for (std::uint32_t i = 0; i < perFat; ++i)
                put32(&sector[4 * i], fat_[static_cast<std::size_t>(s) * perFat + i]);
            sink.write(sector.data(), sector.size());
        }
        const std::uint32_t perDifat = perFat - 1;
        for (std::uint32_t d = 0; d < difatSectors_; ++d) {
            for (std::uint32_t i = 0; i < perDifat; ++i) {
                const std::uint64_t fatIndex =
                    kHeaderDifatEntries + std::uint64_t{d} * perDifat + i;
                put32(&sector[4 * i],
                      fatIndex < fatSectors_ ? static_cast<std::uint32_t>(fatIndex) : kFreeSector);
            }
            put32(&sector[4 * perDifat], d + 1 < difatSectors_ ? fatSectors_ + d + 1 : kEndOfChain);
            sink.write(sector.data(), sector.size());
        }
        emitDirectory(sink);
        const std::uint64_t miniFatSlots = std::uint64_t{miniFatSectors_} * perFat;
        for (std::uint64_t i = 0; i < miniFatSlots; ++i) {
            std::uint8_t raw[4];
            put32(raw, i < miniFat_.size() ? miniFat_[i] : kFreeSector);
            sink.write(raw, 4);
        }
        std::uint64_t miniWritten = 0;
        for (const Record& r : records_) {
            if (!r.inMiniStream) continue;
            sink.write(r.node->data.data(), r.node->data.size());
            const std::uint64_t padded = ceilDiv(r.size, kMiniSectorSize) * kMiniSectorSize;
            sink.zeros(static_cast<std::size_t>(padded - r.size));
            miniWritten += padded;
        }
        sink.zeros(static_cast<std::size_t>(std::uint64_t{miniStreamSectors_} * ss_ - miniWritten));
        for (const Record& r : records_) {
            if (r.node->isStorage || r.inMiniStream || r.size == 0) continue;
            sink.write(r.node->data.data(), r.node->data.size());
            sink.zeros(static_cast<std::size_t>(ceilDiv(r.size, ss_) * ss_ - r.size));
        }
    }

private:
    void assignEntries(const WriterNode& root) {
        records_.push_back(Record{&root});
        std::deque<std::uint32_t> storages{0};
        while (!storages.empty()) {
            const std::uint32_t id = storages.front();
            storages.pop_front();
            const WriterNode& node = *records_[id].node;
            if (node.children.empty()) continue;
            if (records_.size() + node.children.size() > kMaxRegularId)
                throw StorageError(label_, "directory", "too many elements");
            const auto first = static_cast<std::uint32_t>(records_.size());
            for (const auto& [name, child] : node.children) {
                records_.push_back(Record{child.get()});
                if (child->isStorage)
                    storages.push_back(static_cast<std::uint32_t>(records_.size() - 1));
            }
            const auto count = static_cast<std::uint32_t>(node.children.size());
            const auto height = static_cast<unsigned>(std::bit_width(count));
            const bool perfect = std::has_single_bit(count + 1);
            records_[id].child = buildTree(records_, first, count, 0, perfect ? ~0u : height - 1);
        }
    }

    void allocate() {
        // Streams below the cutoff share the mini stream, in 64-byte mini sectors.
        std::uint64_t bigSectors = 0;
        for (Record& r : records_) {
            if (r.node->isStorage) continue;
            r.size = r.node->data.size();
            if (version_ == 3 && r.size > 0xFFFFFFFFu)
                throw StorageError(label_, "stream " + quoteName(r.node->name),
                                   "is too large for a version 3 file");
            if (r.size == 0) {
                r.start = kEndOfChain;
            } else if (r.size < kMiniStreamCutoff) {
                r.inMiniStream = true;
                r.start = static_cast<std::uint32_t>(miniFat_.size());
                const std::uint64_t n = ceilDiv(r.size, kMiniSectorSize);
                for (std::uint64_t i = 0; i + 1 < n; ++i)
                    miniFat_.push_back(static_cast<std::uint32_t>(miniFat_.size() + 1));
                miniFat_.push_back(kEndOfChain);
            } else {
                bigSectors += ceilDiv(r.size, ss_);
            }
        }
        const std::uint32_t perFat = ss_ / 4;
        dirSectors_ = static_cast<std::uint32_t>(ceilDiv(records_.size(), ss_ / kDirEntryBytes));
        miniFatSectors_ = static_cast<std::uint32_t>(ceilDiv(miniFat_.size(), perFat));
        const std::uint64_t miniBytes = std::uint64_t{miniFat_.size()} * kMiniSectorSize;
        miniStreamSectors_ = static_cast<std::uint32_t>(ceilDiv(miniBytes, ss_));
        const std::uint64_t data =
            std::uint64_t{dirSectors_} + miniFatSectors_ + miniStreamSectors_ + bigSectors;
        // The FAT covers itself and the DIFAT sectors too: grow both until they fit.
        std::uint64_t fat = 0;
        std::uint64_t difat = 0;
        for (;;) {
            difat = fat > kHeaderDifatEntries ? ceilDiv(fat - kHeaderDifatEntries, perFat - 1) : 0;
            const std::uint64_t need = ceilDiv(data + fat + difat, perFat);
            if (need <= fat) break;
            fat = need;
        }
        const std::uint64_t total = data + fat + difat;
        if (total > kMaxRegularSector)
            throw StorageError(label_, "commit", "the file is too large");
        fatSectors_ = static_cast<std::uint32_t>(fat);
        difatSectors_ = static_cast<std::uint32_t>(difat);

        fat_.assign(static_cast<std::size_t>(fat) * perFat, kFreeSector);
        std::uint32_t next = 0;
        for (std::uint32_t i = 0; i < fatSectors_; ++i) fat_[next++] = kFatSector;
        for (std::uint32_t i = 0; i < difatSectors_; ++i) fat_[next++] = kDifatSector;
        const auto chain = [&](std::uint32_t count) {
            const std::uint32_t start = count == 0 ? kEndOfChain : next;
            for (std::uint32_t i = 0; i < count; ++i, ++next)
                fat_[next] = i + 1 < count ? next + 1 : kEndOfChain;
            return start;
        };
        firstDirSector_ = chain(dirSectors_);
        firstMiniFatSector_ = chain(miniFatSectors_);
        records_[0].start = chain(miniStreamSectors_);
        records_[0].size = miniBytes;
        for (Record& r : records_) {
            if (r.node->isStorage || r.inMiniStream || r.size == 0) continue;
            r.start = chain(static_cast<std::uint32_t>(ceilDiv(r.size, ss_)));
        }
    }

    void emitHeader(Sink& sink) const {
        // The header fills a whole sector: 512 meaningful bytes, zeros after them in version 4.
        std::array<std::uint8_t, 4096> h{};
        std::memcpy(h.data(), kSignature, sizeof kSignature);
        put16(&h[kOffMinorVersion], 0x003E);
        put16(&h[kOffMajorVersion], static_cast<std::uint16_t>(version_));
        put16(&h[kOffByteOrder], 0xFFFE);
        put16(&h[kOffSectorShift], version_ == 3 ? 9 : 12);
        put16(&h[kOffMiniSectorShift], 6);
        put32(&h[kOffDirSectorCount], version_ == 3 ? 0 : dirSectors_);
        put32(&h[kOffFatSectorCount], fatSectors_);
        put32(&h[kOffFirstDirSector], firstDirSector_);
        put32(&h[kOffMiniStreamCutoff], static_cast<std::uint32_t>(kMiniStreamCutoff));
        put32(&h[kOffFirstMiniFatSector], firstMiniFatSector_);
        put32(&h[kOffMiniFatSectorCount], miniFatSectors_);
        put32(&h[kOffFirstDifatSector], difatSectors_ > 0 ? fatSectors_ : kEndOfChain);
        put32(&h[kOffDifatSectorCount], difatSectors_);
        for (std::size_t i = 0; i < kHeaderDifatEntries; ++i)
            put32(&h[kOffHeaderDifat + 4 * i],
                  i < fatSectors_ ? static_cast<std::uint32_t>(i) : kFreeSector);
        sink.write(h.data(), ss_);
    }

    void emitDirectory(Sink& sink) const {
        const std::size_t slots = std::size_t{dirSectors_} * (ss_ / kDirEntryBytes);
        for (std::size_t id = 0; id < slots; ++id) {
            std::uint8_t e[kDirEntryBytes] = {};
            if (id >= records_.size()) {
                put32(e + kOffEntryLeft, kNoStream);
                put32(e + kOffEntryRight, kNoStream);
                put32(e + kOffEntryChild, kNoStream);
                sink.write(e, sizeof e);
                continue;
            }
            const Record& r = records_[id];
            const std::u16string& name = r.node->name;
            for (std::size_t i = 0; i < name.size(); ++i) put16(e + 2 * i, name[i]);
            put16(e + kOffEntryNameLength, static_cast<std::uint16_t>((name.size() + 1) * 2));
            e[kOffEntryType] = id == 0 ? kTypeRoot : r.node->isStorage ? kTypeStorage : kTypeStream;
            e[kOffEntryColor] = r.color;
            put32(e + kOffEntryLeft, r.left);
            put32(e + kOffEntryRight, r.right);
            put32(e + kOffEntryChild, r.child);
            put32(e + kOffEntryStart, r.start);
            put64(e + kOffEntrySize, r.size);
            sink.write(e, sizeof e);
        }
    }

    const std::string& label_;
    int version_ = 3;
    std::uint32_t ss_ = 512;
    std::vector<Record> records_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<std::uint32_t> fat_;
    std::uint32_t fatSectors_ = 0;
    std::uint32_t difatSectors_ = 0;
    std::uint32_t dirSectors_ = 0;
    std::uint32_t miniFatSectors_ = 0;
    std::uint32_t miniStreamSectors_ = 0;
    std::uint32_t firstDirSector_ = kEndOfChain;
    std::uint32_t firstMiniFatSector_ = kEndOfChain;
};

}  // namespace

StorageBuilder::StorageBuilder(std::shared_ptr<detail::WriterNode> node,
                               std::shared_ptr<const detail::WriterState> state)
    : node_(std::move(node)), state_(std::move(state)) {}

std::u16string StorageBuilder::name() const {
    return node_->name;
}

std::vector<EntryInfo> StorageBuilder::children() const {
    std::vector<EntryInfo> out;
    out.reserve(node_->children.size());
    for (const auto& [name, child] : node_->children) out.push_back(infoOf(*child));
    return out;
}

std::optional<EntryInfo> StorageBuilder::find(std::u16string_view name) const {
    const auto found = node_->children.find(name);
    if (found == node_->children.end()) return std::nullopt;
    return infoOf(*found->second);
}

bool StorageBuilder::hasStream(std::u16string_view name) const {
    const auto found = node_->children.find(name);
    return found != node_->children.end() && !found->second->isStorage;
}

const std::vector<std::uint8_t>& StorageBuilder::streamData(std::u16string_view name) const {
    const auto found = node_->children.find(name);
    if (found == node_->children.end() || found->second->isStorage)
        throw StorageError(state_->label, "storage " + quoteName(node_->name),
                           "has no stream " + quoteName(name));
    return found->second->data;
}

std::optional<StorageBuilder> StorageBuilder::findStorage(std::u16string_view name) const {
    const auto found = node_->children.find(name);
    if (found == node_->children.end() || !found->second->isStorage) return std::nullopt;
    return StorageBuilder(found->second, state_);
}

StorageBuilder StorageBuilder::openOrCreateStorage(std::u16string_view name) {
    if (const std::string problem = elementNameProblem(name); !problem.empty())
        throw StorageError(state_->label, "element name " + quoteName(name), problem);
    const auto found = node_->children.find(name);
    if (found != node_->children.end()) {
        if (found->second->isStorage) return StorageBuilder(found->second, state_);
        node_->children.erase(found);
    }
    auto node = std::make_shared<WriterNode>();
    node->name = std::u16string(name);
    node->isStorage = true;
    node_->children.emplace(node->name, node);
    return StorageBuilder(std::move(node), state_);
}

void StorageBuilder::writeStream(std::u16string_view name, std::vector<std::uint8_t> bytes) {
    if (const std::string problem = elementNameProblem(name); !problem.empty())
        throw StorageError(state_->label, "element name " + quoteName(name), problem);
    // Like a create that replaces: the element takes the new spelling of its name.
    if (const auto found = node_->children.find(name); found != node_->children.end())
        node_->children.erase(found);
    auto node = std::make_shared<WriterNode>();
    node->name = std::u16string(name);
    node->data = std::move(bytes);
    node_->children.emplace(node->name, std::move(node));
}

bool StorageBuilder::remove(std::u16string_view name) {
    const auto found = node_->children.find(name);
    if (found == node_->children.end()) return false;
    node_->children.erase(found);
    return true;
}

CompoundFileWriter::CompoundFileWriter()
    : root_(std::make_shared<detail::WriterNode>()),
      state_(std::make_shared<detail::WriterState>()) {
    root_->name = u"Root Entry";
    root_->isStorage = true;
    state_->label = "<new compound file>";
}

CompoundFileWriter::CompoundFileWriter(CompoundFileWriter&&) noexcept = default;
CompoundFileWriter& CompoundFileWriter::operator=(CompoundFileWriter&&) noexcept = default;
CompoundFileWriter::~CompoundFileWriter() = default;

CompoundFileWriter CompoundFileWriter::load(const std::filesystem::path& path) {
    return load(CompoundFile::open(path));
}

CompoundFileWriter CompoundFileWriter::load(const CompoundFile& file) {
    CompoundFileWriter writer;
    writer.state_->label = file.label();
    writer.root_->name = file.root().name();
    file.walk([&](const Storage& parent, const EntryInfo& entry) {
        WriterNode* node = writer.root_.get();
        for (const std::u16string& step : parent.path()) node = node->children.at(step).get();
        auto child = std::make_shared<WriterNode>();
        child->name = entry.name;
        child->isStorage = entry.kind == EntryKind::Storage;
        if (!child->isStorage) child->data = parent.readStream(entry.name);
        if (!node->children.emplace(entry.name, std::move(child)).second)
            throw StorageError(file.label(), "storage " + quoteName(node->name),
                               "holds two elements named " + quoteName(entry.name));
    });
    return writer;
}

StorageBuilder CompoundFileWriter::root() {
    return StorageBuilder(root_, state_);
}

std::vector<std::uint8_t> CompoundFileWriter::toBytes(const WriteOptions& options) const {
    const Layout layout(*root_, options, state_->label);
    std::vector<std::uint8_t> out;
    VectorSink sink(out);
    layout.emit(sink);
    return out;
}

void CompoundFileWriter::commit(const std::filesystem::path& path,
                                const WriteOptions& options) const {
    const std::string label = path.string();
    const Layout layout(*root_, options, label);
    try {
        files::AtomicFile file(path);
        FileSink sink(file);
        layout.emit(sink);
        sink.flush();
        file.commit();
    } catch (const files::FileError& failure) {
        throw StorageError(label, "commit", failure.reason());
    }
}

}  // namespace parlan::storage
