#ifndef PARLAN_ENGINE_QPM_READER_QPM_WRITER_H
#define PARLAN_ENGINE_QPM_READER_QPM_WRITER_H

// Writing QPM files: the constructor's compiler and the tests' fixtures build files with it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/compound_file_writer.h"

namespace parlan::qpm {

/// Encodes lines as a text stream: the mark FF FE, then UTF-16LE with CR LF after every line.
std::vector<std::uint8_t> EncodeTextStream(const std::vector<std::u16string>& lines);

/// Compresses bytes into one zlib stream (header and Adler-32 trailer) at level 9.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& bytes);

/// The language information of a QPM file.
struct QpmLanguageInfo {
    std::u16string author;
    std::u16string email;
    std::u16string family;
    std::u16string summary;
    std::u16string sil;
    std::u16string copyright;  ///< left out of the header when empty
    std::u16string name;
    std::u16string description;  ///< a whole HTML page on one line
};

/// The ".header" lines of the language information, in the constructor's order.
std::vector<std::u16string> HeaderLines(const QpmLanguageInfo& info);

/// Builds a QPM file stream by stream, the way the compiler writes one, and commits it whole.
/// Every write replaces an element of the same name (compared without regard to case); a
/// failed write, such as a word that is no valid storage name, leaves the writer usable.
class QpmWriter {
public:
    /// A new file holding only the "_images" storage, which exists even without pictures.
    QpmWriter();

    /// Stores a picture's bytes unchanged as a stream of "_images".
    void AddPicture(std::u16string_view streamName, std::vector<std::uint8_t> bytes);
    /// Writes lines as a text stream of the root (empty storage) or of a storage, created when
    /// missing; compressed streams get their ".sizes" line.
    void WriteStream(std::u16string_view storage, std::u16string_view stream,
                     const std::vector<std::u16string>& lines, bool compress);
    /// WriteStream of one text split into lines at its line breaks.
    void WriteText(std::u16string_view storage, std::u16string_view stream,
                   std::u16string_view text, bool compress);
    /// Writes ".header", ".tenses" and ".index" compressed, then the sorted ".sizes" and
    /// ".compress" = "YES".
    void WriteRootStreams(const std::vector<std::u16string>& header,
                          const std::vector<std::u16string>& tenses,
                          const std::vector<std::u16string>& index);
    /// Writes the file to disk atomically.
    void Commit(const std::string& path) const;

    /// The ".sizes" lines collected so far, in the order written.
    const std::vector<std::u16string>& Sizes() const { return sizes_; }
    /// The compound file being built, for callers that need more than QPM streams.
    storage::CompoundFileWriter& File() { return file_; }

private:
    storage::CompoundFileWriter file_;
    std::vector<std::u16string> sizes_;
};

/// One stored page: the HTML of a word for a tense number.
struct QpmPage {
    std::u16string word;
    std::int32_t tense = 0;
    std::u16string html;
};

/// One picture stream of "_images".
struct QpmPicture {
    std::u16string name;  ///< "lexmon5qpm%d" and the picture file's extension
    std::vector<std::uint8_t> bytes;
};

/// Everything a QPM file holds.
struct QpmContent {
    std::vector<std::u16string> header;  ///< "KEY=value" lines, see HeaderLines
    std::vector<std::u16string> tenses;  ///< "number:name" lines
    std::vector<std::u16string> words;   ///< the ".index", in project order
    std::vector<QpmPage> pages;
    std::vector<QpmPicture> pictures;
};

/// Writes a whole QPM file: pictures, then pages, then the root streams.
void WriteQpmFile(const std::string& path, const QpmContent& content);

}  // namespace parlan::qpm

#endif
