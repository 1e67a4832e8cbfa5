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

/// Where the first unit from `from` on lies that ends a line or the text (CR, LF, U+2028 or a NUL),
/// or text.size() when there is none. Every unit of a large file passes through here, nearly all
/// of them ordinary characters, so it looks at several units at a time.
std::size_t findLineEnd(std::u16string_view text, std::size_t from);

/// Hands each line of text, as splitTextLines makes them, to line (a std::u16string_view into
/// text), without copying it.
template <class Line>
void forEachTextLine(std::u16string_view text, Line line) {
    std::size_t start = 0;
    for (std::size_t i = findLineEnd(text, 0); i < text.size(); i = findLineEnd(text, i)) {
        const char16_t c = text[i];
        if (c == 0) {
            // The NUL ends the text.
            text = text.substr(0, i);
            break;
        }
        line(text.substr(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = ++i;
    }
    if (start < text.size()) line(text.substr(start));
}

/// Splits text into lines: CR LF, CR, LF and U+2028 end a line, a final break adds no empty line,
/// and a NUL ends the text.
std::vector<std::u16string> splitTextLines(std::u16string_view text);

/// The lines of a text file's bytes: decodeText, then splitTextLines.
std::vector<std::u16string> decodeTextLines(std::span<const std::uint8_t> bytes);

}  // namespace parlan::text

#endif
