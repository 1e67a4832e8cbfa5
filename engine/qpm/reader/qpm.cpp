// Tqpm, the reader of QPM files: root streams, the sorted word index and the compressed pages,
// read on demand from the file it keeps open.

#include "engine/qpm/reader/qpm.h"

#include <unicode/uchar.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>

#include "engine/common/parlan_strings.h"
#include "platform/files/atomic_file.h"
#include "platform/text/ascii.h"
#include "platform/text/collation.h"
#include "platform/text/convert.h"
#include "platform/text/text_lines.h"
#include "platform/text/utf.h"

namespace parlan::qpm {

namespace {

using storage::CompoundFile;
using storage::EntryKind;
using storage::StorageError;

// Upper-cases unit by unit so positions in the result are positions in the original.
std::u16string upperUnits(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c < 0x80) {
            c = text::asciiUpper(c);
        } else if (c < 0xD800 || c > 0xDFFF) {
            const UChar32 upper = u_toupper(c);
            if (upper <= 0xFFFF) c = static_cast<char16_t>(upper);
        }
    }
    return out;
}

std::u16string joinLines(const std::vector<std::u16string>& lines) {
    std::u16string out;
    for (const auto& line : lines) out.append(line).append(u"\r\n");
    return out;
}

std::string budgetText(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// The number of lines SplitTextLines makes of the text, counted without making them.
std::size_t countLines(std::u16string_view text) {
    text = text.substr(0, text.find(u'\0'));
    std::size_t lines = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!text::isLineBreak(text[i])) continue;
        ++lines;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return lines + (start < text.size() ? 1 : 0);
}

// Walks n units as SplitTextLines and joinLines would, handing each unit of the joined text to
// emit: every line followed by CR LF, the text ending at its first NUL.
template <class Unit, class Emit>
void walkJoined(std::size_t n, Unit unit, Emit emit) {
    bool open = false;
    for (std::size_t k = 0; k < n; ++k) {
        const char16_t c = unit(k);
        if (c == u'\0') break;
        if (!text::isLineBreak(c)) {
            emit(c);
            open = true;
            continue;
        }
        emit(u'\r');
        emit(u'\n');
        open = false;
        if (c == u'\r' && k + 1 < n && unit(k + 1) == u'\n') ++k;
    }
    if (open) {
        emit(u'\r');
        emit(u'\n');
    }
}

// The joined text in one allocation of its exact size: a first walk counts, a second writes.
template <class Unit>
std::u16string joinedText(std::size_t n, Unit unit) {
    std::size_t length = 0;
    walkJoined(n, unit, [&length](char16_t) { ++length; });
    std::u16string out(length, u'\0');
    std::size_t at = 0;
    walkJoined(n, unit, [&out, &at](char16_t c) { out[at++] = c; });
    return out;
}

// Inflates the zlib stream until exactly `size` bytes are out; the rest of the stream, its
// checksum included, is not looked at.
std::vector<std::uint8_t> inflateExactly(const std::vector<std::uint8_t>& packed, std::int64_t size,
                                         std::size_t limit, const std::string& what) {
    if (size <= 0) throw QpmError(what + ": no usable size in \".sizes\"");
    if (static_cast<std::uint64_t>(size) > limit)
        throw QpmError(what + ": recorded size " + std::to_string(size) + " is past the limit of " +
                       budgetText(limit));
    const auto wanted = static_cast<std::size_t>(size);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw QpmError(what + ": cannot start decompression");
    std::vector<std::uint8_t> out;
    // Grow with the data instead of trusting the recorded size with one allocation.
    out.resize(std::min<std::size_t>(wanted, std::max<std::size_t>(packed.size() * 4, 4096)));
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    std::size_t done = 0;
    int status = Z_OK;
    while (done < wanted) {
        if (done == out.size()) out.resize(std::min(wanted, out.size() * 2));
        z.next_out = out.data() + done;
        z.avail_out = static_cast<uInt>(out.size() - done);
        // Once the buffer has its final size, Z_FINISH spares zlib the 32 KB window it would
        // otherwise allocate and fill for a next call that never comes.
        status = inflate(&z, out.size() == wanted ? Z_FINISH : Z_NO_FLUSH);
        done = out.size() - z.avail_out;
        if (status == Z_STREAM_END) break;
        if (status != Z_OK) break;
    }
    inflateEnd(&z);
    if (done < wanted) {
        if (status == Z_STREAM_END || status == Z_BUF_ERROR)
            throw QpmError(what + ": recorded size is larger than the text");
        throw QpmError(what + ": damaged compressed data");
    }
    return out;
}

// The length of the whole text a zlib stream holds, or nothing when it is damaged or longer
// than limit.
std::optional<std::size_t> inflatedLength(const std::vector<std::uint8_t>& packed,
                                          std::size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> scratch(std::size_t{1} << 16);
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    while (status == Z_OK && z.total_out <= limit) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        status = inflate(&z, Z_NO_FLUSH);
    }
    const std::size_t length = z.total_out;
    inflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    return length;
}

// A picture name becomes a file name in the html folder, and it comes from a page: it must name
// a file in that folder and nothing else.
bool isPlainFileName(std::u16string_view name) {
    if (name.empty() || name == u".") return false;
    if (name.find(u"..") != std::u16string_view::npos) return false;
    return name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

// The html folder also holds the program's own files (its style sheet, its pages, their
// templates and pictures). A file's pictures are written under the names its writer gives them,
// "lexmon5qpm", the picture's number and its file's extension, and under no other name: a
// stream named like a file of the program never replaces it.
bool isPictureName(std::u16string_view name) {
    constexpr std::u16string_view kPrefix = u"lexmon5qpm";
    constexpr std::size_t kLongestExtension = 16;
    if (name.size() <= kPrefix.size()) return false;
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        if (text::asciiLower(name[i]) != kPrefix[i]) return false;
    }
    std::size_t i = kPrefix.size();
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto letterOrDigit = [&](char16_t c) {
        return digit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    const std::size_t digits = i;
    while (i < name.size() && digit(name[i])) ++i;
    if (i == digits) return false;
    if (i == name.size()) return true;
    if (name[i] != u'.' || name.size() - i - 1 > kLongestExtension) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(i) + 1, name.end(),
                       letterOrDigit);
}

// The stamp of the plain file at path (not of a link's target); nothing for anything else.
std::optional<storage::FileStamp> stampOfPlainFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)) || error)
        return std::nullopt;
    return storage::stampOf(path);
}

}  // namespace

std::vector<std::u16string> SplitTextLines(std::u16string_view text) {
    return text::splitTextLines(text);
}

std::vector<std::u16string> DecodeTextStream(const std::vector<std::uint8_t>& bytes) {
    return text::decodeTextLines(bytes);
}

std::u16string DecodeTextStreamJoined(const std::vector<std::uint8_t>& bytes) {
    const std::size_t n = bytes.size();
    const bool little = n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    if (little || (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)) {
        // Pages are UTF-16: decode straight from the bytes, no text in between.
        const std::size_t high = little ? 1 : 0;
        return joinedText((n - 2) / 2, [&bytes, high](std::size_t k) {
            return static_cast<char16_t>((bytes[2 + 2 * k + high] << 8) |
                                         bytes[2 + 2 * k + 1 - high]);
        });
    }
    const std::u16string text = text::decodeText(bytes);
    return joinedText(text.size(), [&text](std::size_t k) { return text[k]; });
}

namespace {

// SrcValue as a view into the tag, found without a copy of it.
std::u16string_view srcValueIn(std::u16string_view tag) {
    constexpr std::u16string_view kSrc = u"SRC=\"";
    const auto upper = [](char16_t c) -> char16_t {
        if (c < 0x80) return text::asciiUpper(c);
        if (c >= 0xD800 && c <= 0xDFFF) return c;
        const UChar32 u = u_toupper(c);
        return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
    };
    std::size_t found = std::u16string_view::npos;
    for (std::size_t i = 0; i + kSrc.size() <= tag.size() && found == std::u16string_view::npos;
         ++i) {
        std::size_t k = 0;
        while (k < kSrc.size() && upper(tag[i + k]) == kSrc[k]) ++k;
        if (k == kSrc.size()) found = i;
    }
    if (found == std::u16string_view::npos) return {};
    // The value runs from after the opening quote to the closing one, which must come before
    // the last character of the piece.
    const std::size_t start = found + kSrc.size();
    if (start + 1 >= tag.size()) return {};
    const std::u16string_view rest = tag.substr(start, tag.size() - 1 - start);
    const std::size_t quote = rest.find(u'"');
    if (quote == std::u16string_view::npos) return {};
    return rest.substr(0, quote);
}

}  // namespace

std::u16string SrcValue(std::u16string_view tag) {
    return std::u16string(srcValueIn(tag));
}

// An attribute value as the markup writes it, read back: character references become the
// characters they stand for (the editor writes an "&" in a path as "&amp;").
std::u16string DecodeCharacterReferences(std::u16string_view value) {
    std::u16string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::size_t semicolon = value[i] == u'&' ? value.find(u';', i) : value.npos;
        if (semicolon == value.npos || semicolon - i > 10) {
            out.push_back(value[i]);
            continue;
        }
        const std::u16string_view name = value.substr(i + 1, semicolon - i - 1);
        std::optional<char32_t> c;
        if (name == u"amp") c = U'&';
        if (name == u"lt") c = U'<';
        if (name == u"gt") c = U'>';
        if (name == u"quot") c = U'"';
        if (name == u"apos") c = U'\'';
        if (name == u"nbsp") c = U'\u00A0';
        if (name.size() > 1 && name[0] == u'#') {
            const bool hex = name[1] == u'x' || name[1] == u'X';
            std::uint32_t code = 0;
            const std::u16string_view digits = name.substr(hex ? 2 : 1);
            bool ok = !digits.empty();
            for (const char16_t d : digits) {
                const int v = d >= u'0' && d <= u'9'          ? d - u'0'
                              : hex && d >= u'a' && d <= u'f' ? d - u'a' + 10
                              : hex && d >= u'A' && d <= u'F' ? d - u'A' + 10
                                                              : -1;
                if (v < 0 || code > 0x10FFFF) ok = false;
                if (!ok) break;
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
            }
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
                c = static_cast<char32_t>(code);
        }
        if (!c) {
            out.push_back(value[i]);
            continue;
        }
        if (*c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(*c));
        }
        i = semicolon;
    }
    return out;
}

// A path as an attribute value holds it: the characters the markup reserves as references.
std::u16string EncodeAttribute(std::u16string_view path) {
    std::u16string out;
    out.reserve(path.size());
    for (const char16_t c : path) {
        if (c == u'&')
            out += u"&amp;";
        else if (c == u'"')
            out += u"&quot;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else
            out.push_back(c);
    }
    return out;
}

bool IsFileUrl(std::u16string_view value) {
    return value.size() >= 5 && text::asciiEqualNoCase(value.substr(0, 5), u"file:");
}

// The path a file URL names: what follows "file:", its "//" and a "localhost" host, with its
// %XX escapes read as UTF-8 bytes. Another host stays in front of the path, where only the
// file name still counts (the picture may lie beside the project).
std::u16string FileUrlPath(std::u16string_view url) {
    std::u16string_view rest = url.substr(5);
    if (rest.starts_with(u"//")) rest.remove_prefix(2);
    if (rest.size() >= 10 && text::asciiEqualNoCase(rest.substr(0, 10), u"localhost/"))
        rest.remove_prefix(9);
    const auto hexValue = [](char16_t d) {
        return d >= u'0' && d <= u'9'   ? d - u'0'
               : d >= u'a' && d <= u'f' ? d - u'a' + 10
               : d >= u'A' && d <= u'F' ? d - u'A' + 10
                                        : -1;
    };
    std::string bytes;
    bytes.reserve(rest.size());
    std::u16string out;
    const auto flush = [&] {
        text::appendUtf16(out, bytes);
        bytes.clear();
    };
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == u'%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 &&
            hexValue(rest[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2])));
            i += 2;
            continue;
        }
        flush();
        out.push_back(rest[i]);
    }
    flush();
    // "file:///" written before a full path leaves two slashes; one is the root.
    const std::size_t slashes = out.find_first_not_of(u'/');
    if (slashes != std::u16string::npos && slashes > 1) out.erase(0, slashes - 1);
    return out;
}

// The path a SRC value refers to: the value read back from the markup, and a file URL as the
// path it names.
std::u16string ReferencedPath(std::u16string_view value) {
    std::u16string decoded = DecodeCharacterReferences(value);
    return IsFileUrl(decoded) ? FileUrlPath(decoded) : decoded;
}

Tqpm::Tqpm(std::string fileName, std::size_t openFileCacheBytes)
    : fileName_(std::move(fileName)), openFileCacheBytes_(openFileCacheBytes) {
    std::error_code ignored;
    if (fileName_.empty() || !std::filesystem::is_regular_file(fileName_, ignored)) return;
    compressed_ = false;
    if (std::optional<std::vector<std::uint8_t>> bytes = ReadStreamBytes(u"", u".sizes")) {
        sizesText_ = text::decodeText(*bytes);
        bytes.reset();
        sizeLines_.reserve(CheckListLines(u".sizes", sizesText_));
    }
    text::forEachTextLine(sizesText_, [this](std::u16string_view line) {
        const std::size_t eq = line.find(u'=');
        if (eq != std::u16string_view::npos)
            sizeLines_.push_back({line.data(), static_cast<std::uint32_t>(eq),
                                  static_cast<std::uint32_t>(line.size())});
    });
    // The writer sorts ".sizes"; checking once lets every page find its line by binary search.
    // Equal names stay in line order, so the search still finds the first line of a name.
    sizesSorted_ = std::is_sorted(sizeLines_.begin(), sizeLines_.end(),
                                  [](const SizeLine& a, const SizeLine& b) {
                                      return text::compareText(a.name(), b.name()) < 0;
                                  });
    compressed_ = ReadText(u"", u".compress") == u"YES";
    ReadStream(u"", u".index", index_);
    SortIndex();
    ReadStream(u"", u".tenses", tenses_);
    ReadStream(u"", u".header", header_);
}

// The index is sorted by the collation's sort keys, made once a line and compared as bytes: a
// sort that called the collator for every comparison would cost a crafted index of a million
// lines that differ only at their ends many seconds at every open. Lines of equal keys keep
// their order, as a stable sort by the comparison itself would keep them.
void Tqpm::SortIndex() {
    if (index_.size() < 2) return;
    const text::Collation& collation = text::sharedCollation();
    std::string keys;
    std::vector<std::size_t> ends;
    ends.reserve(index_.size());
    for (const std::u16string& line : index_) {
        collation.appendSortKey(line, keys);
        ends.push_back(keys.size());
    }
    const auto keyOf = [&](std::size_t i) {
        const std::size_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(keys).substr(begin, ends[i] - begin);
    };
    std::vector<std::size_t> order(index_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keyOf(a) < keyOf(b); });
    std::vector<std::u16string> sorted;
    sorted.reserve(index_.size());
    for (const std::size_t i : order) sorted.push_back(std::move(index_[i]));
    index_ = std::move(sorted);
}

bool Tqpm::HasHeader() const {
    return !header_.empty();
}

std::u16string Tqpm::HeaderValue(std::u16string_view key) const {
    for (const std::u16string& line : header_) {
        const std::size_t eq = line.find(u'=');
        if (eq != std::u16string::npos &&
            text::compareText(std::u16string_view(line).substr(0, eq), key) == 0)
            return line.substr(eq + 1);
    }
    return {};
}

std::int32_t Tqpm::WordCount() const {
    return static_cast<std::int32_t>(index_.size());
}

std::u16string Tqpm::WordAt(std::int32_t i) const {
    if (i < 0 || i >= WordCount()) return {};
    return index_[static_cast<std::size_t>(i)];
}

bool Tqpm::FindWord(std::u16string_view word) const {
    const auto it = std::lower_bound(index_.begin(), index_.end(), word, text::TextLess{});
    return it != index_.end() && text::compareText(*it, word) == 0;
}

std::int32_t Tqpm::TenseNumber(std::int32_t i) const {
    if (i < 0 || i >= static_cast<std::int32_t>(tenses_.size())) return -1;
    return TryStrToInt(WideField(0, u':', tenses_[static_cast<std::size_t>(i)])).value_or(-1);
}

std::u16string Tqpm::TenseName(std::int32_t i) const {
    if (i < 0 || i >= static_cast<std::int32_t>(tenses_.size())) return {};
    const std::u16string& line = tenses_[static_cast<std::size_t>(i)];
    // A line without ":" (never written by the constructor) is all name.
    const std::size_t colon = line.find(u':');
    return colon == std::u16string::npos ? line : line.substr(colon + 1);
}

// The lists read at creation stay those of the file as it was then, whatever happens to it on
// disk later: a changed file is read as a file opened anew for this one read would be, its pages
// decoded with the sizes and the compression recorded at creation. A page whose size changed
// then reads cut short or empty; the engine loads a changed file anew to get its new lists.
const storage::CompoundFile* Tqpm::CurrentFile() const {
    if (file_ && file_->cacheBytes() <= openFileCacheBytes_ &&
        file_->stamp() == storage::stampOf(fileName_))
        return &*file_;
    // Closed before the open, so the reader never holds two descriptors.
    file_.reset();
    try {
        file_.emplace(CompoundFile::open(fileName_));
    } catch (const StorageError&) {
        return nullptr;  // not there, not readable or not a compound file: nothing to read
    }
    return &*file_;
}

std::size_t Tqpm::OpenFileCacheBytes() const {
    const std::lock_guard lock(fileLock_);
    return file_ ? file_->cacheBytes() : 0;
}

std::optional<std::vector<std::uint8_t>> Tqpm::ReadStreamBytes(std::u16string_view storage,
                                                               std::u16string_view stream) const {
    const std::string what = "\"" + fileName_ + "\", stream \"" + text::toUtf8(storage) + ";" +
                             text::toUtf8(stream) + "\"";
    const std::size_t limit = storage.empty() ? kMaxRootStreamBytes : kMaxPageBytes;
    std::vector<std::uint8_t> bytes;
    {
        const std::lock_guard lock(fileLock_);
        const CompoundFile* file = CurrentFile();
        if (!file) return std::nullopt;
        try {
            const storage::Storage root = file->root();
            if (storage.empty()) {
                std::optional<storage::EntryInfo> found;
                try {
                    found = root.find(stream);
                } catch (const StorageError&) {
                    return std::nullopt;
                }
                if (!found || found->kind != EntryKind::Stream) return std::nullopt;
                bytes = root.readStream(stream);
            } else {
                bytes = root.storage(storage).readStream(stream);
            }
        } catch (const StorageError& e) {
            throw QpmError(e.what());
        }
    }
    if (compressed_) {
        const std::u16string key = std::u16string(storage) + u";" + std::u16string(stream);
        const std::vector<std::int64_t> sizes = RecordedSizes(key);
        // Words equal but for case share one storage, so one page stream can have several size
        // lines, one per spelling, while it holds the page written last. The line whose size is
        // the stream's whole text is the right one; without such a line, the first counts.
        std::int64_t size = sizes.empty() ? 0 : sizes.front();
        if (sizes.size() > 1) {
            const std::optional<std::size_t> whole = inflatedLength(bytes, limit);
            if (whole && std::find(sizes.begin(), sizes.end(), static_cast<std::int64_t>(*whole)) !=
                             sizes.end())
                size = static_cast<std::int64_t>(*whole);
        }
        bytes = inflateExactly(bytes, size, limit, what);
    } else if (bytes.size() > limit) {
        throw QpmError(what + ": stream is past the limit of " + budgetText(limit));
    }
    return bytes;
}

void Tqpm::ReadStream(std::u16string_view storage, std::u16string_view stream,
                      std::vector<std::u16string>& list) const {
    const std::optional<std::vector<std::uint8_t>> bytes = ReadStreamBytes(storage, stream);
    if (!bytes) return;
    const std::u16string text = text::decodeText(*bytes);
    if (storage.empty()) CheckListLines(stream, text);
    list = SplitTextLines(text);
}

std::size_t Tqpm::CheckListLines(std::u16string_view stream, std::u16string_view text) const {
    // Counted before the lines are made: a list of millions of short lines costs far more
    // than its text.
    const std::size_t lines = countLines(text);
    if (lines > kMaxListLines)
        throw QpmError("\"" + fileName_ + "\", stream \"" + text::toUtf8(stream) +
                       "\": more than " + std::to_string(kMaxListLines) + " lines");
    return lines;
}

// The values of the ".sizes" lines whose name equals key without regard to case, in line order;
// a value that is no number reads as 0.
std::vector<std::int64_t> Tqpm::RecordedSizes(std::u16string_view key) const {
    const auto valueOf = [](const SizeLine& line) -> std::int64_t {
        return TryStrToInt(line.value()).value_or(0);
    };
    const auto sameName = [key](const SizeLine& line) {
        return text::compareText(line.name(), key) == 0;
    };
    std::vector<std::int64_t> out;
    if (sizesSorted_) {
        auto it = std::lower_bound(sizeLines_.begin(), sizeLines_.end(), key,
                                   [](const SizeLine& line, std::u16string_view k) {
                                       return text::compareText(line.name(), k) < 0;
                                   });
        for (; it != sizeLines_.end() && sameName(*it); ++it) out.push_back(valueOf(*it));
    } else {
        for (const SizeLine& line : sizeLines_)
            if (sameName(line)) out.push_back(valueOf(line));
    }
    return out;
}

std::u16string Tqpm::ReadText(std::u16string_view storage, std::u16string_view stream) const {
    std::vector<std::u16string> lines;
    ReadStream(storage, stream, lines);
    return lines.size() == 1 ? lines[0] : joinLines(lines);
}

std::u16string Tqpm::ReadNumberedText(std::u16string_view word, std::int32_t number) const {
    try {
        const std::optional<std::vector<std::uint8_t>> bytes =
            ReadStreamBytes(word, IntToStr(number));
        return bytes ? DecodeTextStreamJoined(*bytes) : std::u16string();
    } catch (const std::exception&) {
        return {};
    }
}

void Tqpm::ExtractPictures(std::u16string_view page, const std::string& folder) const {
    // The page is read as split before every "<" and into lines: a picture's tag is a piece
    // that starts "<IMG" or "<EMBED" in any case and runs to the next "<" or line break. The
    // pieces are looked at in place, so a page of hundreds of thousands of tags costs no more
    // than its length; each name is copied once, found among those met in constant time.
    page = page.substr(0, page.find(u'\0'));
    const auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n' || c == u'\u2028'; };
    const auto upper = [](char16_t c) -> char16_t {
        if (c < 0x80) return text::asciiUpper(c);
        if (c >= 0xD800 && c <= 0xDFFF) return c;
        const UChar32 u = u_toupper(c);
        return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
    };
    const auto startsWithTag = [&](std::u16string_view piece, std::u16string_view tag) {
        if (piece.size() < tag.size()) return false;
        for (std::size_t i = 0; i < tag.size(); ++i)
            if (upper(piece[i]) != tag[i]) return false;
        return true;
    };
    std::unordered_set<std::u16string_view> seen;
    std::vector<std::u16string_view> names;
    for (std::size_t at = page.find(u'<'); at != std::u16string_view::npos;) {
        std::size_t end = at + 1;
        while (end < page.size() && page[end] != u'<' && !isBreak(page[end])) ++end;
        const std::u16string_view piece = page.substr(at, end - at);
        if (startsWithTag(piece, u"<IMG") || startsWithTag(piece, u"<EMBED")) {
            const std::u16string_view name = srcValueIn(piece);
            if (seen.insert(name).second) names.push_back(name);
        }
        at = page.find(u'<', end);
    }
    if (names.empty()) return;
    // The file and its pictures' storage are looked up once for the page, and a name the file
    // lacks costs a look-up in a table, so the page costs time in proportion to its length.
    const std::lock_guard lock(fileLock_);
    const std::optional<storage::Storage> images = PictureStorage(folder);
    if (!images) return;
    for (const std::u16string_view name : names) {
        try {
            CopyPicture(*images, name, folder);
        } catch (const std::exception&) {
            // One damaged or refused picture must not cost the page its other pictures.
        }
    }
}

void Tqpm::PicturesFrom(const std::optional<storage::FileStamp>& stamp) const {
    if (picturesFrom_ == stamp) return;
    picturesFrom_ = stamp;
    pictureBytes_ = 0;
    countedPictures_.clear();
    pictures_.clear();
}

std::optional<storage::Storage> Tqpm::PictureStorage(const std::string& folder) const {
    const CompoundFile* file = CurrentFile();
    if (!file) return std::nullopt;
    PicturesFrom(file->stamp());
    if (cleanedFolders_.insert(folder).second) {
        files::removeLeftoverTemporariesIn(
            folder, [](std::string_view target) { return isPictureName(text::toUtf16(target)); });
    }
    try {
        return file->root().findStorage(u"_images");
    } catch (const StorageError&) {
        return std::nullopt;
    }
}

const char* Tqpm::CopyPicture(const storage::Storage& images, std::u16string_view name,
                              const std::string& folder) const {
    if (!isPlainFileName(name)) return "is not a plain picture file name";
    if (!isPictureName(name)) return "is not the name of a picture of the file";
    const std::string path = folder + text::toUtf8(name);
    // Copied from this file before and untouched since: nothing to read or write.
    const auto copied = pictures_.find(path);
    if (copied != pictures_.end() && copied->second && stampOfPlainFile(path) == copied->second)
        return nullptr;
    std::vector<std::uint8_t> bytes;
    try {
        const std::optional<storage::EntryInfo> found = images.find(name);
        if (!found || found->kind != EntryKind::Stream) return "is no picture of the file";
        // Every picture has data of its own in an honest file, so all of them together fit in
        // it; entries that share their data could otherwise make a page copy out gigabytes of
        // a small file, as the open file forgets the sectors it has read whenever its cache is
        // dropped.
        const std::u16string stream = upperUnits(name);
        const bool counted = countedPictures_.contains(stream);
        const std::uint64_t fileSize = picturesFrom_ ? picturesFrom_->size : 0;
        if (!counted && (found->size > fileSize || pictureBytes_ > fileSize - found->size))
            return "would take the pictures read from the file past the file's own size";
        bytes = images.readStream(name);
        if (!counted) {
            pictureBytes_ += found->size;
            countedPictures_.insert(stream);
        }
    } catch (const StorageError& e) {
        throw QpmError(e.what());
    }
    // Under a temporary name first, so a reader never sees half a picture and a symbolic link of
    // that name is replaced, not followed. Every page read names its pictures again; one
    // already there as it is stays untouched.
    if (!files::holdsExactly(path, bytes)) {
        try {
            files::writeFileAtomically(path, bytes,
                                       files::AtomicFileOptions{.keepExistingMode = false});
        } catch (const files::FileError& failure) {
            throw QpmError(path + ": " + failure.reason());
        }
    }
    pictures_[path] = stampOfPlainFile(path);
    return nullptr;
}

void Tqpm::ExtractPicture(std::u16string_view name, const std::string& folder) const {
    const std::lock_guard lock(fileLock_);
    const std::optional<storage::Storage> images = PictureStorage(folder);
    if (!images) {
        // Without the file or its pictures' storage there is nothing to copy, which is no error;
        // a name that could never be a picture still is one.
        if (!isPlainFileName(name) || !isPictureName(name))
            throw QpmError("\"" + text::toUtf8(name) + "\" is not a picture file name");
        return;
    }
    if (const char* problem = CopyPicture(*images, name, folder))
        throw QpmError("\"" + text::toUtf8(name) + "\" " + problem);
}

}  // namespace parlan::qpm
