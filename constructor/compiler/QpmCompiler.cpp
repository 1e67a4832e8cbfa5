#include "constructor/compiler/QpmCompiler.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>

#include "engine/common/Convert.h"
#include "engine/qpm/qpm.h"
#include "engine/qpm/qpm_writer.h"
#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"
#include "platform/storage/compound_file_stream_writer.h"
#include "platform/storage/compound_file_writer.h"
#include "platform/storage/element_name.h"
#include "platform/text/ascii.h"
#include "platform/text/collation.h"
#include "platform/text/utf.h"

namespace parlan::constructor {

namespace {

namespace fs = std::filesystem;

// Whether text holds pattern (ASCII) without regard to case, from position from on.
bool containsNoCase(std::u16string_view text, std::u16string_view pattern) {
    if (pattern.size() > text.size()) return false;
    for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        if (text::asciiUpper(text[i]) != pattern[0]) continue;
        if (text::asciiEqualNoCase(text.substr(i, pattern.size()), pattern)) return true;
    }
    return false;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() &&
           text::asciiEqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::u16string replaceAll(std::u16string_view text, std::u16string_view from,
                          std::u16string_view to) {
    if (from.empty()) return std::u16string(text);
    std::u16string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::u16string_view::npos;
         at = text.find(from, start)) {
        out.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::u16string removeFirst(std::u16string_view text, std::u16string_view what) {
    const std::size_t at = text.find(what);
    if (at == std::u16string_view::npos) return std::u16string(text);
    std::u16string out(text.substr(0, at));
    out.append(text.substr(at + what.size()));
    return out;
}

// The text split before every "<": the text before the first one, then one piece per tag.
std::vector<std::u16string_view> splitBeforeTags(std::u16string_view html) {
    std::vector<std::u16string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = html.find(u'<', 1); at != std::u16string_view::npos;
         at = html.find(u'<', at + 1)) {
        pieces.push_back(html.substr(start, at - start));
        start = at;
    }
    pieces.push_back(html.substr(start));
    return pieces;
}

bool isPictureTag(std::u16string_view piece) {
    return startsWithNoCase(piece, u"<IMG") || startsWithNoCase(piece, u"<EMBED");
}

// Whether the text holds "<IMG" or "<EMBED" in any letter case: every such text starts at a "<".
bool mentionsPicture(std::u16string_view text) {
    for (std::size_t at = text.find(u'<'); at != std::u16string_view::npos;
         at = text.find(u'<', at + 1))
        if (isPictureTag(text.substr(at))) return true;
    return false;
}

// The text after the last "\", ":" or "/": paths in old projects may be written either way.
std::u16string_view fileNameOf(std::u16string_view path) {
    const std::size_t cut = path.find_last_of(u"\\:/");
    return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

// A text from the project as a message quotes it.
std::string inQuotes(std::u16string_view text) {
    return "\"" + text::toUtf8(text) + "\"";
}

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
    try {
        return files::readRegularFile(path);
    } catch (const files::FileError& failure) {
        throw CompileError("Cannot read file \"" + path + "\". " + failure.reason());
    }
}

class StreamingOutput final : public QpmOutput {
public:
    explicit StreamingOutput(const std::string& path) : writer_(path) {}
    void CreateImages() override {
        images_ = writer_.openOrCreateStorage(Writer::kRoot, u"_images");
    }
    void WriteImage(std::u16string_view name, std::span<const std::uint8_t> bytes) override {
        writer_.writeStream(images_, name, bytes);
    }
    void WriteStream(std::u16string_view storage, std::u16string_view name,
                     std::span<const std::uint8_t> bytes) override {
        const Writer::StorageId parent =
            storage.empty() ? Writer::kRoot : writer_.openOrCreateStorage(Writer::kRoot, storage);
        writer_.writeStream(parent, name, bytes);
    }
    void Commit(const std::function<void(const std::string&)>& check) override {
        writer_.commit([&check](const fs::path& written) { check(written.string()); });
    }

private:
    using Writer = storage::CompoundFileStreamWriter;
    Writer writer_;
    Writer::StorageId images_ = Writer::kRoot;
};

class InMemoryOutput final : public QpmOutput {
public:
    explicit InMemoryOutput(std::string path) : path_(std::move(path)) {}
    void CreateImages() override { file_.root().openOrCreateStorage(u"_images"); }
    void WriteImage(std::u16string_view name, std::span<const std::uint8_t> bytes) override {
        file_.root()
            .openOrCreateStorage(u"_images")
            .writeStream(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    void WriteStream(std::u16string_view storage, std::u16string_view name,
                     std::span<const std::uint8_t> bytes) override {
        storage::StorageBuilder parent =
            storage.empty() ? file_.root() : file_.root().openOrCreateStorage(storage);
        parent.writeStream(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    void Commit(const std::function<void(const std::string&)>& check) override {
        file_.commit(path_, {}, [&check](const fs::path& written) { check(written.string()); });
    }

private:
    std::string path_;
    storage::CompoundFileWriter file_;
};

}  // namespace

// One compressor for every page: setting up zlib at level 9 costs more than compressing a page.
// Its output is byte for byte that of qpm::Deflate.
struct TQpmCompiler::Deflater {
    Deflater() {
        if (deflateInit(&stream, 9) != Z_OK) throw CompileError("Cannot start the compressor.");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    const std::vector<std::uint8_t>& Compress(const std::vector<std::uint8_t>& bytes) {
        deflateReset(&stream);
        out.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
        stream.next_in = const_cast<Bytef*>(bytes.data());
        stream.avail_in = static_cast<uInt>(bytes.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
            throw CompileError("Cannot compress a stream.");
        out.resize(stream.total_out);
        return out;
    }

    z_stream stream{};
    std::vector<std::uint8_t> out;
};

void TPictureList::Add(std::u16string path) {
    const auto at = std::lower_bound(paths_.begin(), paths_.end(), path, text::TextLess{});
    if (at != paths_.end() && text::compareText(*at, path) == 0) return;
    paths_.insert(at, std::move(path));
}

std::u16string TPictureList::StreamName(std::size_t j) const {
    const std::u16string_view name = fileNameOf(paths_.at(j));
    const std::size_t dot = name.rfind(u'.');
    return u"lexmon5qpm" + IntToStr(static_cast<std::int64_t>(j)) +
           std::u16string(dot == std::u16string_view::npos ? std::u16string_view()
                                                           : name.substr(dot));
}

TQpmCompiler::TQpmCompiler(LogFunction log, QpmOutputKind output)
    : log_(std::move(log)), outputKind_(output) {}

TQpmCompiler::~TQpmCompiler() = default;

std::string QpmWordProblem(std::u16string_view word) {
    if (std::string problem = storage::elementNameProblem(word); !problem.empty()) return problem;
    if (word.find(u'=') != std::u16string_view::npos) return "a word cannot contain =";
    return {};
}

void TQpmCompiler::Log(std::u16string_view line) const {
    if (log_) log_(line);
}

std::int32_t TQpmCompiler::NumberPrefix(std::u16string_view line) {
    const std::size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos) return -1;
    return TryStrToInt(line.substr(0, colon)).value_or(-1);
}

bool TQpmCompiler::PictureExists(std::u16string_view path) const {
    // Only a full path names a file: a relative one would depend on where the program was
    // started, which the author cannot see.
    if (path.empty() || path.front() != u'/') return false;
    std::error_code ignored;
    return fs::is_regular_file(fs::path(text::toUtf8(path)), ignored);
}

std::pair<std::u16string, std::u16string> TQpmCompiler::CheckImageTag(std::u16string_view piece) {
    if (!containsNoCase(piece, u"SRC=\"")) return {std::u16string(piece), {}};
    const std::u16string value = qpm::SrcValue(piece);
    if (PictureExists(value)) {
        Log(u"\t" + value);
        return {std::u16string(piece), value};
    }
    Log(u"\tERROR: " + value);
    const auto found = [&](const std::u16string& candidate) {
        Log(u"\tShould be: " + candidate);
        if (autoCorrect_) Log(u"\tCorrected");
        return std::pair{replaceAll(piece, value, candidate), candidate};
    };
    std::u16string candidate = replaceAll(replaceAll(value, u"file:///", u""), u"file://", u"");
    // "file:///" leaves the path after the root behind; the root belongs to the path here.
    if (value.starts_with(u"file:///") && !candidate.starts_with(u'/')) candidate.insert(0, u"/");
    if (PictureExists(candidate)) return found(candidate);
    candidate = projectFolder_ + std::u16string(fileNameOf(candidate));
    if (PictureExists(candidate)) return found(candidate);
    Log(u"\tFATAL ERROR");
    return {std::u16string(piece), {}};
}

void TQpmCompiler::CheckPictures(const std::string& source, std::optional<TSourceLines>& lines,
                                 TPictureList& pictures) {
    Log(u"Checking pictures");
    lines.emplace(source);
    std::u16string line;
    while (lines->Next(line)) {
        if (!containsNoCase(line, u":<HTML") || !mentionsPicture(line)) continue;
        std::u16string fixedLine;
        bool changed = false;
        for (const std::u16string_view piece : splitBeforeTags(line)) {
            if (!isPictureTag(piece)) {
                fixedLine.append(piece);
                continue;
            }
            auto [fixed, path] = CheckImageTag(piece);
            changed = changed || fixed != piece;
            fixedLine.append(fixed);
            if (!path.empty()) pictures.Add(std::move(path));
        }
        if (autoCorrect_ && changed) lines->Replace(lines->Index(), std::move(fixedLine));
    }
    lines->Rewind();
}

std::u16string TQpmCompiler::MapImagesToStreams(std::u16string_view html,
                                                const TPictureList& pictures) {
    if (!mentionsPicture(html)) return std::u16string(html);
    std::u16string out;
    out.reserve(html.size());
    for (const std::u16string_view piece : splitBeforeTags(html)) {
        // A piece holds one "<" at most, at its start.
        if (!isPictureTag(piece)) {
            out.append(piece);
            continue;
        }
        std::u16string mapped(piece);
        for (std::size_t j = 0; j < pictures.Paths().size(); ++j)
            mapped = replaceAll(mapped, pictures.Paths()[j], pictures.StreamName(j));
        out.append(mapped);
    }
    return out;
}

QpmOutput& TQpmCompiler::Output() const {
    if (!output_ || !deflater_) throw CompileError("No QPM file is being written.");
    return *output_;
}

void TQpmCompiler::WriteImages(const TPictureList& pictures) {
    Output().CreateImages();
    for (std::size_t j = 0; j < pictures.Paths().size(); ++j) {
        const std::u16string& path = pictures.Paths()[j];
        const std::u16string name = pictures.StreamName(j);
        // The name is ours but ends in the picture file's extension.
        if (const std::string problem = storage::elementNameProblem(name); !problem.empty())
            throw CompileError("The picture " + inQuotes(path) + " cannot be stored as " +
                               inQuotes(name) + ": " + problem + ".");
        Output().WriteImage(name, readWholeFile(text::toUtf8(path)));
    }
}

void TQpmCompiler::WriteStream(std::u16string_view storage, std::u16string_view stream,
                               const std::vector<std::u16string>& lines, bool compress) {
    const std::vector<std::uint8_t> text = qpm::EncodeTextStream(lines);
    if (!compress) {
        Output().WriteStream(storage, stream, text);
        return;
    }
    Output().WriteStream(storage, stream, deflater_->Compress(text));
    sizes_.Add(storage, stream, IntToStr(static_cast<std::int64_t>(text.size())));
}

void TQpmCompiler::WriteText(std::u16string_view storage, std::u16string_view stream,
                             std::u16string_view text, bool compress) {
    // A page is one line (source lines hold no line break): no list of lines in between.
    const bool oneLine = !text.empty() && text.find_first_of(std::u16string_view(
                                              u"\r\n\u2028\0", 4)) == std::u16string_view::npos;
    WriteStream(
        storage, stream,
        oneLine ? std::vector<std::u16string>{std::u16string(text)} : qpm::SplitTextLines(text),
        compress);
}

constexpr std::size_t kSizeBlock = std::size_t{1} << 16;

void TQpmCompiler::SizeLines::Add(std::u16string_view storage, std::u16string_view stream,
                                  std::u16string_view count) {
    const std::size_t length = storage.size() + stream.size() + count.size() + 2;
    // Element names have at most 31 units, and the writer has taken both names already.
    if (storage.size() > 255 || stream.size() > 255 || length > 255)
        throw CompileError("A size line is too long.");
    if (blocks_.empty() || blocks_.back().size() + length > kSizeBlock) {
        if (blocks_.size() >= UINT32_MAX / kSizeBlock)
            throw CompileError("The project has too many pages.");
        blocks_.emplace_back();
        blocks_.back().reserve(kSizeBlock);
    }
    std::u16string& block = blocks_.back();
    const std::size_t offset = (blocks_.size() - 1) * kSizeBlock + block.size();
    block.append(storage).append(u";").append(stream).append(u"=").append(count);
    lines_.push_back(Entry{static_cast<std::uint32_t>(offset), static_cast<std::uint8_t>(length),
                           static_cast<std::uint8_t>(storage.size()),
                           static_cast<std::uint8_t>(stream.size())});
}

std::u16string_view TQpmCompiler::SizeLines::Line(std::size_t i) const {
    const Entry& e = lines_[i];
    return std::u16string_view(blocks_[e.offset / kSizeBlock])
        .substr(e.offset % kSizeBlock, e.length);
}

std::u16string_view TQpmCompiler::SizeLines::Storage(std::size_t i) const {
    return Line(i).substr(0, lines_[i].storageLength);
}

std::u16string_view TQpmCompiler::SizeLines::Stream(std::size_t i) const {
    return Line(i).substr(lines_[i].storageLength + 1, lines_[i].streamLength);
}

void TQpmCompiler::SizeLines::Free() {
    blocks_ = {};
    lines_ = {};
}

std::vector<std::u16string> TQpmCompiler::Sizes() const {
    std::vector<std::u16string> out;
    out.reserve(sizes_.Count());
    for (std::size_t i = 0; i < sizes_.Count(); ++i) out.emplace_back(sizes_.Line(i));
    return out;
}

void TQpmCompiler::WriteSizes() {
    const auto compareKeys = [this](std::uint32_t a, std::uint32_t b) {
        const int storage = storage::compareElementNames(sizes_.Storage(a), sizes_.Storage(b));
        return storage != 0 ? storage
                            : storage::compareElementNames(sizes_.Stream(a), sizes_.Stream(b));
    };
    // A stream written again (a word given twice, or again in other letters) keeps only the
    // line of its last writing: the reader takes the first line of a name, which would give
    // the new page the old page's size.
    std::vector<std::uint32_t> order(sizes_.Count());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return compareKeys(a, b) < 0; });
    std::vector<bool> keep(sizes_.Count(), true);
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        if (compareKeys(order[i], order[i + 1]) == 0) keep[order[i]] = false;
    order.clear();
    for (std::uint32_t i = 0; i < keep.size(); ++i)
        if (keep[i]) order.push_back(i);
    keep = {};
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        return text::compareText(sizes_.Line(a), sizes_.Line(b)) < 0;
    });
    std::size_t units = 0;
    for (const std::uint32_t i : order) units += sizes_.Line(i).size() + 2;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 + 2 * units);
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    const auto put = [&bytes](char16_t c) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    };
    for (const std::uint32_t i : order) {
        for (const char16_t c : sizes_.Line(i)) put(c);
        put(u'\r');
        put(u'\n');
    }
    order = {};
    sizes_.Free();
    Output().WriteStream(u"", u".sizes", bytes);
}

void TQpmCompiler::WritePage(std::u16string_view word, std::int32_t number,
                             std::u16string_view line, const TPictureList& pictures) {
    // A word names its storage: one the file cannot hold stops the compilation here, with the
    // word named, rather than deep in the storage layer.
    if (const std::string problem = QpmWordProblem(word); !problem.empty())
        throw CompileError("The word " + inQuotes(word) +
                           " cannot be a word of the QPM file: " + problem + ".");
    const std::u16string n = IntToStr(number);
    WriteText(word, n, removeFirst(MapImagesToStreams(line, pictures), n + u":"), true);
}

void TQpmCompiler::CompileSource(TSourceLines& lines, TPictureList& pictures,
                                 std::vector<std::u16string>& header,
                                 std::vector<std::u16string>& tenses,
                                 std::vector<std::u16string>& words) {
    struct Key {
        std::u16string_view source;
        std::u16string_view target;
    };
    static constexpr Key kKeys[] = {
        {u"#AUTHOR:", u"AUTHOR="},       {u"#EMAIL:", u"EMAIL="},
        {u"#FAMILY:", u"FAMILY="},       {u"#SIL:", u"SIL="},
        {u"#SUMMARY:", u"SUMMARY="},     {u"#NAME:", u"NAME="},
        {u"#COPYRIGHT:", u"COPYRIGHT="}, {u"#DESCRIPTION:", u"DESCRIPTION="},
    };
    enum class State { Header, Tenses, Words };
    State state = State::Header;
    std::u16string line;
    while (lines.Next(line)) {
        switch (state) {
            case State::Header: {
                const auto key =
                    std::find_if(std::begin(kKeys), std::end(kKeys),
                                 [&](const Key& k) { return startsWithNoCase(line, k.source); });
                if (key != std::end(kKeys)) {
                    // The key comes out as written here; a key in other letters stays in the
                    // value.
                    std::u16string value = removeFirst(line, key->source);
                    if (key->target == u"COPYRIGHT=" && value.empty()) break;
                    if (key->target == u"DESCRIPTION=") value = MapImagesToStreams(value, pictures);
                    header.push_back(std::u16string(key->target) + value);
                } else if (line.starts_with(u"#TENSES")) {
                    state = State::Tenses;
                }
                break;
            }
            case State::Tenses:
                if (startsWithNoCase(line, u"#WORDS")) {
                    Log(u"Processing words:");
                    state = State::Words;
                } else if (NumberPrefix(line) != -1) {
                    tenses.push_back(line);
                }
                break;
            case State::Words: {
                words.push_back(line);
                Log(u"\t" + line);
                const std::u16string& word = words.back();
                std::u16string page;
                for (;;) {
                    if (!lines.Next(page))
                        throw CompileError("The pages of the word " + inQuotes(word) +
                                           " are not closed by a \"#\" line.");
                    if (page == u"#") break;
                    const std::int32_t n = NumberPrefix(page);
                    if (n != -1) WritePage(word, n, page, pictures);
                }
                break;
            }
        }
    }
}

void TQpmCompiler::Verify(const std::string& written) {
    Log(u"READY");
    Log(u"File verified:");
    const qpm::Tqpm reader(written);
    Log(reader.HasHeader() ? u"OK." : u"Failed!");
    Log(reader.ReadNumberedText(u"be", reader.TenseNumber(0)));
}

void TQpmCompiler::CompileProject(const std::string& sourcePath) {
    Log(u"");
    Log(u"Compiling: " + text::toUtf16(sourcePath));
    fs::path qpmPath = fs::path(sourcePath).replace_extension(".qpm");
    qpmFileName_ = qpmPath.string();
    std::error_code error;
    if (fs::equivalent(sourcePath, qpmPath, error))
        throw CompileError("The project source file \"" + sourcePath +
                           "\" cannot be compiled into itself.");
    // A pipe or a device as the source would stall the compilation for good.
    files::requireRegularFile(sourcePath);
    // The file of the last compilation stays until the new one is complete and read back; the
    // temporaries of compilations that were killed go now.
    files::removeLeftoverTemporaries(qpmPath);
    std::u16string folder = text::toUtf16(fs::absolute(qpmPath).parent_path().string());
    if (!folder.ends_with(u'/')) folder.push_back(u'/');
    projectFolder_ = std::move(folder);

    // Whatever happens, the writer lets go of its temporary and the lists are freed.
    struct Cleanup {
        TQpmCompiler& compiler;
        ~Cleanup() {
            compiler.output_.reset();
            compiler.deflater_.reset();
            compiler.sizes_.Free();
        }
    } cleanup{*this};
    sizes_.Free();
    TPictureList pictures;
    std::optional<TSourceLines> lines;
    CheckPictures(sourcePath, lines, pictures);
    if (outputKind_ == QpmOutputKind::Streaming) {
        output_ = std::make_unique<StreamingOutput>(qpmFileName_);
    } else {
        output_ = std::make_unique<InMemoryOutput>(qpmFileName_);
    }
    deflater_ = std::make_unique<Deflater>();
    WriteImages(pictures);

    std::vector<std::u16string> header;
    std::vector<std::u16string> tenses;
    std::vector<std::u16string> words;
    // A failed compilation commits nothing: the file of the last good one stays as it was.
    CompileSource(*lines, pictures, header, tenses, words);
    WriteStream(u"", u".header", header, true);
    WriteStream(u"", u".tenses", tenses, true);
    WriteStream(u"", u".index", words, true);
    header = {};
    tenses = {};
    words = {};
    WriteSizes();
    WriteText(u"", u".compress", u"YES", false);
    output_->Commit([this](const std::string& written) { Verify(written); });
    output_.reset();
    deflater_.reset();
}

}  // namespace parlan::constructor
