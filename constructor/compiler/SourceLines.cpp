// Reads a project source file piece by piece for the compiler, so a project larger than memory
// compiles; each piece is decoded as the whole file would be.
#include "constructor/compiler/SourceLines.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "constructor/project/ProjectFile.h"
#include "engine/qpm/reader/qpm.h"
#include "platform/text/text_lines.h"

namespace parlan::constructor {

TSourceLines::TSourceLines(std::string path, std::size_t pieceBytes)
    : path_(std::move(path)), pieceBytes_(pieceBytes < 8 ? 8 : pieceBytes) {
    Rewind();
}

void TSourceLines::Rewind() {
    in_.close();
    in_.clear();
    in_.open(path_, std::ios::binary);
    if (!in_)
        throw std::runtime_error("Cannot open file \"" + path_ + "\". " + std::strerror(errno));
    std::uint8_t mark[3] = {};
    in_.read(reinterpret_cast<char*>(mark), 3);
    const auto got = static_cast<std::size_t>(in_.gcount());
    if (got >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        encoding_ = Encoding::Utf16LE;
        markBytes_ = 2;
    } else if (got >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
        encoding_ = Encoding::Utf16BE;
        markBytes_ = 2;
    } else {
        encoding_ = Encoding::Utf8;
        markBytes_ = got == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF ? 3 : 0;
    }
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(markBytes_));
    if (!whole_)
        flaws_.emplace(encoding_ == Encoding::Utf16LE   ? text::TextEncoding::Utf16LE
                       : encoding_ == Encoding::Utf16BE ? text::TextEncoding::Utf16BE
                                                        : text::TextEncoding::Utf8,
                       markBytes_, ProjectLineStarts());
    ended_ = false;
    bytes_.clear();
    scanned_ = 0;
    lines_.clear();
    taken_ = 0;
    next_ = 0;
    pieceStart_ = markBytes_;
    pieceEnd_ = markBytes_;
}

std::uint64_t TSourceLines::BytesTaken() const {
    if (lines_.empty()) return pieceStart_;
    return pieceStart_ + (pieceEnd_ - pieceStart_) * taken_ / lines_.size();
}

void TSourceLines::Replace(std::size_t index, std::u16string line) {
    replaced_[index] = std::move(line);
}

bool TSourceLines::Next(std::u16string& line) {
    while (taken_ == lines_.size()) {
        if (!ReadPiece()) return false;
    }
    const auto found = replaced_.find(next_);
    line = found != replaced_.end() ? found->second : std::move(lines_[taken_]);
    ++taken_;
    ++next_;
    return true;
}

// Where a piece of the undecoded bytes may end: after its last line break, so that no line,
// no CR LF pair and no character is cut; 0 when it holds no such break yet.
std::size_t TSourceLines::CutAfterLastBreak() const {
    const std::size_t n = bytes_.size();
    // What an earlier look found no break in is not looked at again (a few bytes before it are:
    // a break may have been cut in two), so a long line costs one pass, not one per piece.
    const std::size_t low = scanned_ > 4 ? scanned_ - 4 : 0;
    if (encoding_ == Encoding::Utf8) {
        for (std::size_t i = n; i-- > low;) {
            const std::uint8_t b = bytes_[i];
            // A CR as the last byte read may be the first half of a CR LF.
            if (b == '\n' || (b == '\r' && i + 1 < n)) return i + 1;
            if (b == 0xA8 && i >= 2 && bytes_[i - 1] == 0x80 && bytes_[i - 2] == 0xE2) return i + 1;
        }
        return 0;
    }
    // A last odd byte is half a unit still to come.
    const std::size_t whole = n - n % 2;
    const std::size_t high = encoding_ == Encoding::Utf16LE ? 1 : 0;
    for (std::size_t k = whole / 2; k-- > low / 2;) {
        const auto unit =
            static_cast<char16_t>((bytes_[2 * k + high] << 8) | bytes_[2 * k + 1 - high]);
        if (unit == u'\n' || unit == 0x2028 || (unit == u'\r' && 2 * k + 2 < whole))
            return 2 * k + 2;
    }
    return 0;
}

std::runtime_error TSourceLines::LineTooLong(std::size_t index) const {
    return std::runtime_error("Line " + std::to_string(index + 1) + " of \"" + path_ +
                              "\" is longer than any text a QPM file can hold (" +
                              std::to_string(qpm::kMaxRootStreamBytes >> 20) + " MB).");
}

void TSourceLines::Check(const std::uint8_t* bytes, std::size_t size) {
    if (!flaws_) return;
    if (const auto& flaw = flaws_->Feed({bytes, size}))
        throw UnreadableSourceError(UnreadableSourceMessage(path_, *flaw));
}

bool TSourceLines::ReadPiece() {
    while (!ended_) {
        const std::size_t before = bytes_.size();
        bytes_.resize(before + pieceBytes_);
        in_.read(reinterpret_cast<char*>(bytes_.data() + before),
                 static_cast<std::streamsize>(pieceBytes_));
        bytes_.resize(before + static_cast<std::size_t>(in_.gcount()));
        if (in_.bad())
            throw std::runtime_error("Cannot read file \"" + path_ + "\". " + std::strerror(errno));
        Check(bytes_.data() + before, bytes_.size() - before);
        bool atEnd = in_.eof();
        // The text ends at its first NUL: nothing after it is read into lines, but it is looked
        // at, as a file with more than NULs after its text cannot be read whole.
        const std::size_t unit = encoding_ == Encoding::Utf8 ? 1 : 2;
        for (std::size_t i = before - before % unit; i + unit <= bytes_.size(); i += unit) {
            if (bytes_[i] == 0 && (unit == 1 || bytes_[i + 1] == 0)) {
                bytes_.resize(i);
                atEnd = true;
                if (flaws_) {
                    std::vector<std::uint8_t> rest(pieceBytes_);
                    while (in_) {
                        in_.read(reinterpret_cast<char*>(rest.data()),
                                 static_cast<std::streamsize>(rest.size()));
                        Check(rest.data(), static_cast<std::size_t>(in_.gcount()));
                    }
                }
                break;
            }
        }
        const std::size_t cut = atEnd ? bytes_.size() : CutAfterLastBreak();
        if (atEnd) {
            ended_ = true;
            if (flaws_) {
                if (const auto& flaw = flaws_->Finish())
                    throw UnreadableSourceError(UnreadableSourceMessage(path_, *flaw));
                flaws_.reset();
                whole_ = true;
            }
        }
        if (cut == 0) {
            scanned_ = bytes_.size();
            // A line that no stream of a QPM file could hold is not gathered any further: it
            // would only cost memory, several times its size, before failing anyway.
            const std::size_t limit = encoding_ == Encoding::Utf8 ? qpm::kMaxRootStreamBytes / 2 * 3
                                                                  : qpm::kMaxRootStreamBytes;
            if (bytes_.size() > limit) throw LineTooLong(next_);
            continue;
        }
        scanned_ = 0;
        // Decoded as a file of its own: the mark in front tells the encoding, and a mark that
        // the piece itself begins with stays text, as it does within a whole file.
        std::vector<std::uint8_t> piece;
        piece.reserve(cut + 3);
        if (encoding_ == Encoding::Utf16LE) piece = {0xFF, 0xFE};
        if (encoding_ == Encoding::Utf16BE) piece = {0xFE, 0xFF};
        if (encoding_ == Encoding::Utf8) piece = {0xEF, 0xBB, 0xBF};
        piece.insert(piece.end(), bytes_.begin(),
                     bytes_.begin() + static_cast<std::ptrdiff_t>(cut));
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(cut));
        lines_ = text::decodeTextLines(piece);
        piece = {};
        taken_ = 0;
        pieceStart_ = pieceEnd_;
        pieceEnd_ += cut;
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (2 * lines_[i].size() > qpm::kMaxRootStreamBytes) throw LineTooLong(next_ + i);
        if (!lines_.empty()) return true;
    }
    return false;
}

}  // namespace parlan::constructor
