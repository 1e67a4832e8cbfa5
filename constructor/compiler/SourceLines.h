#ifndef PARLAN_CONSTRUCTOR_COMPILER_SOURCELINES_H
#define PARLAN_CONSTRUCTOR_COMPILER_SOURCELINES_H

// The lines of a project source file as the compiler reads them, piece by piece from disk.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/text_flaws.h"

namespace parlan::constructor {

/// The lines of a project source file, read from disk piece by piece as they are taken.
///
/// A large project does not fit in memory as text, so the file is read in pieces that end
/// after a line break and each piece is decoded as text::decodeTextLines decodes a whole file
/// (the byte-order mark decides the encoding; lines end at CR LF, CR, LF or U+2028; a NUL
/// ends the text). Lines that picture checking corrects are kept, by position, and given out
/// instead of the file's own on every later reading.
class TSourceLines {
public:
    /// Opens the file; std::runtime_error naming it when it cannot be read. A line longer than
    /// any stream of a QPM file may be stops the reading with std::runtime_error naming it, and
    /// a file that cannot be read whole (text::TextFlawFinder) with UnreadableSourceError, where it
    /// breaks.
    explicit TSourceLines(std::string path, std::size_t pieceBytes = kPieceBytes);

    /// Takes the next line into line; false when none is left.
    bool Next(std::u16string& line);
    /// Position of the line Next gave last, from 0.
    std::size_t Index() const { return next_ - 1; }
    /// Replaces line index for every reading after this one.
    void Replace(std::size_t index, std::u16string line);
    /// Starts again at the first line.
    void Rewind();
    /// About how many bytes of the file the lines given out so far came from: exact at the end
    /// of each piece, shared out evenly over its lines in between.
    std::uint64_t BytesTaken() const;

    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

private:
    bool ReadPiece();
    std::size_t CutAfterLastBreak() const;
    std::runtime_error LineTooLong(std::size_t index) const;

    enum class Encoding : std::uint8_t { Utf16LE, Utf16BE, Utf8 };

    std::string path_;
    std::ifstream in_;
    std::size_t pieceBytes_;
    Encoding encoding_ = Encoding::Utf8;
    std::size_t markBytes_ = 0;
    bool ended_ = false;               // the file is read up to its end or its NUL
    std::vector<std::uint8_t> bytes_;  // read but not yet decoded
    std::size_t scanned_ = 0;          // of bytes_, found to hold no line break
    std::vector<std::u16string> lines_;
    std::size_t taken_ = 0;         // lines of lines_ given out
    std::uint64_t pieceStart_ = 0;  // bytes of the file before the piece lines_ came from
    std::uint64_t pieceEnd_ = 0;    // and up to its end
    std::size_t next_ = 0;          // position of the next line in the file
    std::map<std::size_t, std::u16string> replaced_;
    // Checks every byte of the first reading; one that reached the end found the file whole.
    std::optional<text::TextFlawFinder> flaws_;
    bool whole_ = false;
    void Check(const std::uint8_t* bytes, std::size_t size);
};

}  // namespace parlan::constructor

#endif
