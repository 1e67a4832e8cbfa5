// Builds a compound file in memory and writes it out whole, in one atomic replacement.
#include "platform/storage/compound_file_writer.h"

#include <algorithm>
#include <map>
#include <span>
#include <utility>

#include "platform/files/atomic_file.h"
#include "platform/storage/cfb_format.h"
#include "platform/storage/cfb_layout.h"
#include "platform/storage/element_name.h"
#include "platform/text/utf.h"

namespace parlan::storage {

namespace detail {

// Comparator for every child map. is_transparent lets find take a u16string_view directly, so no
// u16string is built for a lookup. Because compareElementNames orders names as the directory does,
// iterating a map already gives directory order.
struct NameLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const {
        return compareElementNames(a, b) < 0;
    }
};

// One element held in memory: a stream keeps its whole content in data, and a storage keeps its
// children. Nodes are shared_ptr so a StorageBuilder handle keeps its node alive even after the
// node is erased from its parent.
struct WriterNode {
    std::u16string name;
    bool isStorage = false;
    std::vector<std::uint8_t> data;
    // Keyed by the name as written; the order is the directory's, so lookups ignore case.
    std::map<std::u16string, std::shared_ptr<WriterNode>, NameLess> children;
};

// Shared by the writer and every builder it hands out, so error messages from any of them name the
// same file.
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

// A storage reports size 0, as EntryInfo requires.
EntryInfo infoOf(const WriterNode& node) {
    return {node.name, node.isStorage ? EntryKind::Storage : EntryKind::Stream,
            node.isStorage ? 0 : node.data.size()};
}

// Appends the file to a caller's vector, so toBytes and commit share one emit path.
class VectorSink final : public Sink {
public:
    explicit VectorSink(std::vector<std::uint8_t>& out) : out_(out) {}
    void write(const std::uint8_t* data, std::size_t n) override {
        out_.insert(out_.end(), data, data + n);
    }

private:
    std::vector<std::uint8_t>& out_;
};

// The whole file at once: tables first, then the mini stream, then the large streams.
class Layout {
public:
    // assignDirectory numbers the tree, root first, with children in map order. It fills records_
    // and nodes_ in parallel, so nodes_[id] is the node behind records_[id]. allocate then fixes
    // every sector before emit writes a byte. label_ is kept by reference, so the string passed in
    // must outlive the Layout.
    Layout(const WriterNode& root, const WriteOptions& options, const std::string& label)
        : label_(label) {
        version_ = options.majorVersion;
        ss_ = sectorSizeOf(version_, label);
        assignDirectory(
            &root, root.name,
            [](const WriterNode* node, const auto& visit) {
                for (const auto& [name, child] : node->children)
                    visit(child.get(), child->name, child->isStorage);
            },
            records_, nodes_, label_);
        allocate();
    }

    // Bytes go out in the order allocate numbered the sectors, starting at 0 after the header. A
    // change to the order here must be matched there, or every chain points at the wrong bytes.
    void emit(Sink& sink) const {
        const std::vector<std::uint8_t> header = encodeHeader(header_);
        sink.write(header.data(), header.size());
        writeTable(sink, fat_, header_.geometry.fatSectors, ss_);
        writeDifat(sink, header_.geometry, 0, header_.geometry.fatSectors, ss_);
        writeDirectory(sink, records_, header_.dirSectors, ss_);
        writeTable(sink, miniFat_, header_.miniFatSectors, ss_);
        std::uint64_t miniWritten = 0;
        // Mini streams go in id order, the same order allocate appended their chains to miniFat_.
        // Each is padded to whole 64-byte mini sectors: a 100-byte stream takes 2 mini sectors, so
        // 28 zero bytes follow it.
        for (std::size_t id = 0; id < records_.size(); ++id) {
            if (!inMiniStream_[id]) continue;
            const std::vector<std::uint8_t>& data = nodes_[id]->data;
            sink.write(data.data(), data.size());
            const std::uint64_t padded = ceilDiv(data.size(), kMiniSectorSize) * kMiniSectorSize;
            sink.zeros(static_cast<std::size_t>(padded - data.size()));
            miniWritten += padded;
        }
        // Pads the mini stream to whole sectors. With 10 mini sectors (640 bytes) and 512-byte
        // sectors, miniStreamSectors_ is 2, so 1024 − 640 = 384 zeros follow.
        sink.zeros(static_cast<std::size_t>(std::uint64_t{miniStreamSectors_} * ss_ - miniWritten));
        // Large streams go in id order, matching the chains linked at the end of allocate, each
        // padded to a whole sector.
        for (std::size_t id = 0; id < records_.size(); ++id) {
            if (!isLarge(id)) continue;
            const std::vector<std::uint8_t>& data = nodes_[id]->data;
            sink.write(data.data(), data.size());
            sink.zeros(static_cast<std::size_t>(ceilDiv(data.size(), ss_) * ss_ - data.size()));
        }
    }

private:
    // Empty streams take no sectors at all, so they are not large.
    bool isLarge(std::size_t id) const {
        return records_[id].type == kTypeStream && !inMiniStream_[id] && records_[id].size > 0;
    }

    void allocate() {
        // Streams below the cutoff share the mini stream, in 64-byte mini sectors.
        inMiniStream_.assign(records_.size(), false);
        std::uint64_t bigSectors = 0;
        for (std::size_t id = 0; id < records_.size(); ++id) {
            DirRecord& r = records_[id];
            if (r.type != kTypeStream) continue;
            // The size in the record comes from the node's data here.
            r.size = nodes_[id]->data.size();
            if (version_ == 3 && r.size > 0xFFFFFFFFu)
                throw StorageError(label_, "stream " + quoteName(r.name),
                                   "is too large for a version 3 file");
            if (r.size == 0) {
                r.start = kEndOfChain;
            } else if (r.size < kMiniStreamCutoff) {
                inMiniStream_[id] = true;
                r.start = appendChain(miniFat_,
                                      static_cast<std::uint32_t>(ceilDiv(r.size, kMiniSectorSize)));
            } else {
                // Large streams are only counted here. Their chains are linked after the FAT is
                // sized, because the FAT and DIFAT sectors come first and shift every later sector
                // number.
                bigSectors += ceilDiv(r.size, ss_);
            }
        }
        const std::uint32_t perFat = ss_ / 4;
        header_.version = version_;
        // Whole sectors of directory records: if 4 records fit in a sector, 9 records need 3
        // sectors.
        header_.dirSectors =
            static_cast<std::uint32_t>(ceilDiv(records_.size(), ss_ / kDirEntryBytes));
        // Each miniFAT entry takes 4 bytes, so a 512-byte sector holds 128 of them.
        header_.miniFatSectors = static_cast<std::uint32_t>(ceilDiv(miniFat_.size(), perFat));
        const std::uint64_t miniBytes = std::uint64_t{miniFat_.size()} * kMiniSectorSize;
        miniStreamSectors_ = static_cast<std::uint32_t>(ceilDiv(miniBytes, ss_));
        const std::uint64_t data = std::uint64_t{header_.dirSectors} + header_.miniFatSectors +
                                   miniStreamSectors_ + bigSectors;
        // fitFat sizes the FAT and DIFAT for all the other sectors counted above.
        header_.geometry = fitFat(data, ss_, label_);
        const FatGeometry& g = header_.geometry;

        // The tables lead: FAT, DIFAT, then directory, miniFAT, mini stream and the streams.
        fat_.assign(static_cast<std::size_t>(g.fatSectors) * perFat, kFreeSector);
        // next walks up from sector 0. Each linkChain returns the start of its chain and moves
        // next past the sectors it took.
        std::uint32_t next = 0;
        placeFatSectors(fat_, next, header_);
        header_.firstDirSector = linkChain(fat_, next, header_.dirSectors);
        header_.firstMiniFatSector = linkChain(fat_, next, header_.miniFatSectors);
        // The root record carries the mini stream's start and byte size.
        records_[0].start = linkChain(fat_, next, miniStreamSectors_);
        records_[0].size = miniBytes;
        for (std::size_t id = 0; id < records_.size(); ++id) {
            if (!isLarge(id)) continue;
            records_[id].start =
                linkChain(fat_, next, static_cast<std::uint32_t>(ceilDiv(records_[id].size, ss_)));
        }
    }

    const std::string& label_;
    int version_ = 3;
    std::uint32_t ss_ = 512;
    std::vector<DirRecord> records_;
    std::vector<const WriterNode*> nodes_;
    std::vector<bool> inMiniStream_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<std::uint32_t> fat_;
    std::uint32_t miniStreamSectors_ = 0;
    HeaderFields header_;
};

}  // namespace

StorageBuilder::StorageBuilder(std::shared_ptr<detail::WriterNode> node,
                               std::shared_ptr<const detail::WriterState> state)
    : node_(std::move(node)), state_(std::move(state)) {}

std::u16string StorageBuilder::name() const {
    return node_->name;
}

// Comes out in directory order because the map is ordered by NameLess.
std::vector<EntryInfo> StorageBuilder::children() const {
    std::vector<EntryInfo> out;
    out.reserve(node_->children.size());
    for (const auto& [name, child] : node_->children) out.push_back(infoOf(*child));
    return out;
}

// The lookup goes through NameLess, so a name differing only in case finds the child.
std::optional<EntryInfo> StorageBuilder::find(std::u16string_view name) const {
    const auto found = node_->children.find(name);
    if (found == node_->children.end()) return std::nullopt;
    return infoOf(*found->second);
}

bool StorageBuilder::hasStream(std::u16string_view name) const {
    const auto found = node_->children.find(name);
    return found != node_->children.end() && !found->second->isStorage;
}

// The reference points into the child node, which a later writeStream, openOrCreateStorage or
// remove of that name takes out of the map.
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

// The name is checked first. An existing storage is returned with its children intact; a stream of
// that name is erased, then a new empty storage is made.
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

// The old entry must be erased first, because emplace does not insert over a key that compares
// equal, and the old node and spelling would stay.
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

// Drops the element and, for a storage, all below it, except nodes a builder still holds. Returns
// false when no child has that name.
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

// walk visits parents before children, so each step along parent.path() finds a node already made;
// at() throws if one is absent. Every stream is read whole into memory.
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
        // Two names equal without regard to case collide in the map and are reported as damage.
        if (!node->children.emplace(entry.name, std::move(child)).second)
            throw StorageError(file.label(), "storage " + quoteName(node->name),
                               "holds two elements named " + quoteName(entry.name));
    });
    return writer;
}

StorageBuilder CompoundFileWriter::root() {
    return StorageBuilder(root_, state_);
}

// The layout is computed in full before any output, so an error such as an oversized version 3
// stream throws before a byte is written.
std::vector<std::uint8_t> CompoundFileWriter::toBytes(const WriteOptions& options) const {
    const Layout layout(*root_, options, state_->label);
    std::vector<std::uint8_t> out;
    VectorSink sink(out);
    layout.emit(sink);
    return out;
}

void CompoundFileWriter::commit(
    const std::filesystem::path& path, const WriteOptions& options,
    const std::function<void(const std::filesystem::path& written)>& check) const {
    const std::string label = path.string();
    // The layout is built before the AtomicFile is created, so a layout error leaves no temporary
    // behind and the target unchanged.
    const Layout layout(*root_, options, label);
    try {
        files::AtomicFile file(path);
        AtomicFileSink sink(file);
        layout.emit(sink);
        sink.flush();
        file.commit(check);
    } catch (const files::FileError& failure) {
        throw StorageError(label, "commit", failure.reason());
    }
}

}  // namespace parlan::storage
