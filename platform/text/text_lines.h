#ifndef PARLAN_PLATFORM_TEXT_TEXT_LINES_H
#define PARLAN_PLATFORM_TEXT_TEXT_LINES_H

// Text files and streams written by the project's programs and by hand (project source files, the
// lists and pages inside a QPM file) as lines: decoded by their byte-order mark and split at every
// kind of line break, the same way wherever they are read.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace parlan::text {

/// Whether c ends a line: CR, LF or the line separator U+2028 (CR LF is one break).
constexpr bool isLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n' || c == 0x2028;
}

/// The text of bytes by their byte-order mark: UTF-16LE, UTF-16BE (an odd last byte is ignored)
/// or UTF-8; without a mark UTF-8, the 8-bit encoding of this platform. Malformed UTF-8 becomes
/// U+FFFD.
std::u16string decodeText(std::span<const std::uint8_t> bytes);

/// Hands each line of text, as splitTextLines makes them, to line (a std::u16string_view into
/// text), without copying it.
template <class Line>
void forEachTextLine(std::u16string_view text, Line line) {
    // One pass: nearly every unit is above CR and no line separator, which the first test
    // settles; the NUL that ends the text is found on the way.
    std::size_t start = 0;
    std::size_t end = text.size();
    for (std::size_t i = 0; i < end; ++i) {
        const char16_t c = text[i];
        if (c > u'\r' && c != 0x2028) continue;
        if (c == 0) {
            end = i;
            break;
        }
        if (!isLineBreak(c)) continue;
        line(text.substr(start, i - start));
        if (c == u'\r' && i + 1 < end && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < end) line(text.substr(start, end - start));
}

/// Splits text into lines: CR LF, CR, LF and U+2028 end a line, a final break adds no empty line,
/// and a NUL ends the text.
std::vector<std::u16string> splitTextLines(std::u16string_view text);

/// The lines of a text file's bytes: decodeText, then splitTextLines.
std::vector<std::u16string> decodeTextLines(std::span<const std::uint8_t> bytes);

}  // namespace parlan::text

#endif
