#ifndef PARLAN_PLATFORM_TEXT_TEXT_FLAWS_H
#define PARLAN_PLATFORM_TEXT_TEXT_FLAWS_H

// Finding where a text file stops being text its byte-order mark can read whole: decoded as it
// stands, such a file would lose everything past the break (a NUL ends the text) or turn it into
// other characters (UTF-8 read as UTF-16), and a save would write that loss over the file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace parlan::text {

/// The encoding a byte-order mark names (none: UTF-8).
enum class TextEncoding { Utf16LE, Utf16BE, Utf8 };

/// The encoding of a file that begins with these bytes, and the length of its mark.
TextEncoding encodingOfMark(std::span<const std::uint8_t> start, std::size_t& markBytes);

/// Where a text breaks: the line (from 1, as text::splitTextLines counts them), the byte from the
/// start of the file, and why, as a sentence for the user.
struct TextFlaw {
    std::uint64_t line = 0;
    std::uint64_t byte = 0;
    std::string reason;
};

/// Looks through a file's bytes after its mark, chunk by chunk as they are read, for the first
/// place it cannot be read whole:
/// - a NUL followed by anything but NULs (the text ends at the NUL; trailing NULs lose nothing);
/// - bytes that are no UTF-8 in a UTF-8 file;
/// - half a surrogate pair in a UTF-16 file;
/// - in a UTF-16 file, an 8-bit line break followed by one of eightBitLineStarts: lines of the
///   same kind of file written in an 8-bit encoding, which decoded as UTF-16 become other
///   characters and no lines at all. The starts are ASCII; a line of the file's own encoding never
///   holds them as bytes, so a genuine text is not taken for one.
class TextFlawFinder {
public:
    TextFlawFinder(TextEncoding encoding, std::uint64_t markBytes,
                   std::vector<std::string> eightBitLineStarts = {});

    /// Looks at the next bytes; answers the first flaw once one is found (and from then on).
    const std::optional<TextFlaw>& Feed(std::span<const std::uint8_t> bytes);
    /// The file has ended: flaws that waited for more bytes are settled.
    const std::optional<TextFlaw>& Finish();
    const std::optional<TextFlaw>& Flaw() const { return flaw_; }

private:
    void FeedUtf8(std::span<const std::uint8_t> bytes);
    void FeedUtf16(std::span<const std::uint8_t> bytes);
    // The first byte (from the file's start) where an 8-bit line begins in the bytes kept from
    // the last chunk and these; an LF too near the end to tell waits for the next chunk.
    std::optional<std::uint64_t> FindEightBitLine(std::span<const std::uint8_t> bytes, bool atEnd);
    void Fail(std::uint64_t line, std::uint64_t byte, std::string reason);
    void Break(char16_t unit);

    TextEncoding encoding_;
    std::vector<std::string> starts_;
    std::size_t longestStart_ = 0;
    std::optional<TextFlaw> flaw_;
    std::uint64_t unitBase_;  // where the first unit begins: after the mark
    std::uint64_t offset_;    // bytes of the file looked at
    std::uint64_t line_ = 1;  // the line the next byte belongs to
    bool afterCr_ = false;    // the last unit was CR: an LF that follows ends no new line
    std::optional<std::uint64_t> nulAt_;  // a NUL seen, with only NULs after it so far
    std::uint64_t nulLine_ = 0;
    // UTF-8: the bytes still due of the character under way, and where it began.
    int due_ = 0;
    std::uint32_t codePoint_ = 0;
    std::uint32_t minimum_ = 0;
    std::uint64_t charStart_ = 0;
    std::uint8_t lineSeparator_ = 0;  // bytes of E2 80 A8 matched
    // UTF-16: an odd byte waiting for its other half, a high surrogate waiting for its low one.
    std::optional<std::uint8_t> oddByte_;
    std::optional<std::uint64_t> highAt_;
    std::uint64_t highLine_ = 0;
    std::vector<std::uint8_t> tail_;  // the last bytes of the last chunk, for checks across it
    std::uint64_t tailStart_ = 0;     // the offset of tail_'s first byte
    std::optional<std::uint64_t> eightBitAt_;
};

/// The first flaw of a whole file's bytes (mark included), as TextFlawFinder finds it.
std::optional<TextFlaw> findTextFlaw(std::span<const std::uint8_t> file,
                                     std::vector<std::string> eightBitLineStarts = {});

}  // namespace parlan::text

#endif
