#ifndef PARLAN_ENGINE_QPM_READER_QPM_H
#define PARLAN_ENGINE_QPM_READER_QPM_H

// The QPM file format: a compound file with the language's header, tense list, word index and,
// per word and tense, a stored HTML page, most streams zlib-compressed. Tqpm reads it for the
// QPM engine and for the constructor's check of a file it has just written.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/storage/compound_file.h"

namespace parlan::qpm {

/// A QPM read that failed; callers that the format lets fail quietly turn it into empty text.
class QpmError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Budgets of the reader. Past one, a root stream fails the load with a QpmError and a page reads
// as empty text, so a small crafted file cannot make the reader spend gigabytes or minutes.

/// Lines in one root list (".index", ".tenses", ".sizes", ".header"): the biggest real extension
/// has 20,000 words of 20 tenses, 400,000 ".sizes" lines; more than twice that is no language.
inline constexpr std::size_t kMaxListLines = 1'000'000;
/// Decoded bytes of one root stream: a million UTF-16 lines of up to 30 characters.
inline constexpr std::size_t kMaxRootStreamBytes = std::size_t{64} << 20;
/// Decoded bytes of one page: a real page is a few KB, the longest a few hundred.
inline constexpr std::size_t kMaxPageBytes = std::size_t{16} << 20;

/// Memory the open file of a reader may hold in what it has read (directory entries, allocation
/// table, sector owners) before the reader opens the file anew: reading each page of the biggest
/// extension once would otherwise keep about 140 MB. A few thousand random pages fit, so moving
/// among the words of a session keeps its open file.
inline constexpr std::size_t kMaxOpenFileCacheBytes = std::size_t{16} << 20;

/// Splits text into lines as the reader decodes streams (text::splitTextLines): CR LF, CR, LF
/// and U+2028 end a line, a final break adds no empty line, and a NUL ends the text.
std::vector<std::u16string> SplitTextLines(std::u16string_view text);

/// Decodes the bytes of a text stream by its byte-order mark (UTF-16LE, UTF-16BE, UTF-8; none:
/// UTF-8, the 8-bit encoding of this platform) and splits it into lines (text::decodeTextLines,
/// which the constructor reads project source files with).
std::vector<std::u16string> DecodeTextStream(const std::vector<std::uint8_t>& bytes);

/// Decodes a text stream as DecodeTextStream does and gives every line followed by CR LF, in
/// one pass into the result, without a list of lines.
std::u16string DecodeTextStreamJoined(const std::vector<std::uint8_t>& bytes);

/// The value of the first SRC="..." attribute of a piece of HTML; empty when there is none.
std::u16string SrcValue(std::u16string_view tag);

/// An attribute value as the markup writes it, read back: the character references ("&amp;",
/// "&#38;" ...) become the characters they stand for.
std::u16string DecodeCharacterReferences(std::u16string_view value);
/// A path as an attribute value holds it: "&", "\"", "<" and ">" as references.
std::u16string EncodeAttribute(std::u16string_view path);
/// Whether a (decoded) SRC value is a file URL.
bool IsFileUrl(std::u16string_view value);
/// The path a file URL names, its %XX escapes read as UTF-8 bytes.
std::u16string FileUrlPath(std::u16string_view url);
/// The path a SRC value refers to, as the compiler reads it: the value decoded, and a file URL
/// as the path it names.
std::u16string ReferencedPath(std::u16string_view value);

/// Reader of one QPM file. It reads the five root streams once, at creation, and keeps the file
/// open, read-only and shared, for the pages and pictures it reads later: one descriptor per
/// reader, closed with it. Before every read it looks the path up again; when the name now leads
/// to another file (one renamed over it) or the file was written since, that read opens the file
/// anew, and when there is no file any more it fails as a read of a missing file does. Reads may
/// come from several threads at once.
class Tqpm {
public:
    /// Creates the reader; when the file exists, loads ".sizes", ".compress", ".index" (then
    /// sorted), ".tenses" and ".header". An empty or missing name leaves every list empty.
    /// Throws QpmError when a compressed root stream cannot be decoded.
    /// openFileCacheBytes: what the open file may hold before it is opened anew (tests give a
    /// small one to see the reader forget what the open file knew).
    explicit Tqpm(std::string fileName, std::size_t openFileCacheBytes = kMaxOpenFileCacheBytes);
    Tqpm(const Tqpm&) = delete;
    Tqpm& operator=(const Tqpm&) = delete;

    /// True when the header has at least one line, i.e. the file holds a language.
    bool HasHeader() const;
    /// The text after the first "=" of the first header line whose key equals key, ignoring case.
    std::u16string HeaderValue(std::u16string_view key) const;
    /// The number of index lines.
    std::int32_t WordCount() const;
    /// Line i of the sorted index; empty when i is out of range.
    std::u16string WordAt(std::int32_t i) const;
    /// True when the sorted index holds the word, compared without regard to case.
    bool FindWord(std::u16string_view word) const;
    /// The number written before the first ":" of tense line i; -1 when there is none.
    std::int32_t TenseNumber(std::int32_t i) const;
    /// Tense line i without everything up to and including its first ":"; empty out of range.
    std::u16string TenseName(std::int32_t i) const;

    /// Fills list with the lines of a text stream of the root (empty storage) or of a storage.
    /// A file or root stream that cannot be opened leaves list as it was; anything else that
    /// fails, a stream past its budget included, throws QpmError.
    void ReadStream(std::u16string_view storage, std::u16string_view stream,
                    std::vector<std::u16string>& list) const;
    /// The stream's text: its one line, or every line followed by CR LF.
    std::u16string ReadText(std::u16string_view storage, std::u16string_view stream) const;
    /// The page of a word for a tense number, every line followed by CR LF; empty on any failure.
    std::u16string ReadNumberedText(std::u16string_view word, std::int32_t number) const;

    /// Copies every picture that a page refers to from "_images" into folder (a path that ends
    /// in "/"); a picture that fails is skipped. The time it takes grows with the page's length,
    /// and the bytes it reads and writes over the reader's life with the file's size: pictures
    /// already copied out of the same file and still in place are not read again, and no more
    /// picture bytes are taken from a file than it holds (a file whose picture entries share
    /// their data gives the rest of them up). Leftover temporaries of pictures, which a process
    /// killed while writing one leaves, go from a folder the first time pictures are put there.
    void ExtractPictures(std::u16string_view page, const std::string& folder) const;
    /// Copies one picture stream into folder + name, replacing a file of that name. Throws
    /// QpmError for a missing stream or a name that is not a plain file name.
    void ExtractPicture(std::u16string_view name, const std::string& folder) const;

    /// The path the reader was created over.
    const std::string& FileName() const { return fileName_; }
    /// What the open file holds in its caches now (CompoundFile::cacheBytes); 0 when no file is
    /// open. Lets a caller see that a long run of reads stays near kMaxOpenFileCacheBytes.
    std::size_t OpenFileCacheBytes() const;
    /// True when ".compress" said "YES".
    bool Compressed() const { return compressed_; }
    /// The ".sizes" lines, made from the stream's text on each call.
    std::vector<std::u16string> Sizes() const { return SplitTextLines(sizesText_); }
    const std::vector<std::u16string>& Index() const { return index_; }
    const std::vector<std::u16string>& Header() const { return header_; }
    const std::vector<std::u16string>& Tenses() const { return tenses_; }

private:
    /// The file as it is on disk now, opened anew when the path leads to another file, the file
    /// changed since it was opened or it holds more than kMaxOpenFileCacheBytes; nothing when
    /// it cannot be opened. The caller holds fileLock_.
    const storage::CompoundFile* CurrentFile() const;
    void SortIndex();
    std::optional<std::vector<std::uint8_t>> ReadStreamBytes(std::u16string_view storage,
                                                             std::u16string_view stream) const;
    std::vector<std::int64_t> RecordedSizes(std::u16string_view key) const;
    /// The number of lines of a root list's text; QpmError when it is past kMaxListLines.
    std::size_t CheckListLines(std::u16string_view stream, std::u16string_view text) const;
    /// Forgets the pictures copied so far when the file is not the one they came from. The
    /// caller holds fileLock_.
    void PicturesFrom(const std::optional<storage::FileStamp>& stamp) const;
    /// The "_images" storage of the file as it is now, with the leftovers of folder cleaned the
    /// first time; nothing without the file or the storage. The caller holds fileLock_.
    std::optional<storage::Storage> PictureStorage(const std::string& folder) const;
    /// Copies one picture out of images into folder unless it is there from this file already;
    /// answers why a name is no picture to copy, or nothing. The caller holds fileLock_.
    const char* CopyPicture(const storage::Storage& images, std::u16string_view name,
                            const std::string& folder) const;

    std::string fileName_;
    // The ".sizes" text, kept whole: a large file has hundreds of thousands of lines, which as
    // strings of their own would cost several times the text.
    std::u16string sizesText_;
    std::vector<std::u16string> index_;  // sorted
    std::vector<std::u16string> header_;
    bool compressed_ = false;
    std::vector<std::u16string> tenses_;
    // A line of ".sizes" that holds "=", seen in place in sizesText_, which never changes after
    // creation. A search over hundreds of thousands of lines then reads one array and the names
    // it compares, not every line object on its way.
    struct SizeLine {
        const char16_t* text;
        std::uint32_t nameLength;  // up to the first "="
        std::uint32_t length;

        std::u16string_view name() const { return {text, nameLength}; }
        std::u16string_view value() const {
            return {text + nameLength + 1, length - nameLength - 1};
        }
    };
    // The size lines in line order, and whether their names are sorted: then a lookup is a
    // binary search, otherwise a scan.
    std::vector<SizeLine> sizeLines_;
    bool sizesSorted_ = false;
    // The compound file kept open between reads. Reading it fills the handle's caches, so every
    // use, from the look-up of the path to the last byte read, holds the lock.
    mutable std::mutex fileLock_;
    mutable std::optional<storage::CompoundFile> file_;
    std::size_t openFileCacheBytes_;
    // What the pictures copied so far came from, the bytes taken for them and where each went,
    // with the stamp of the file written there; all under fileLock_. They outlive reopening the
    // file for its cache, which forgets which sectors it has read.
    mutable std::optional<storage::FileStamp> picturesFrom_;
    mutable std::uint64_t pictureBytes_ = 0;
    mutable std::unordered_set<std::u16string> countedPictures_;  // stream names, upper-cased
    mutable std::unordered_map<std::string, std::optional<storage::FileStamp>> pictures_;
    mutable std::unordered_set<std::string> cleanedFolders_;
};

}  // namespace parlan::qpm

#endif
