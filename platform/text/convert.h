#ifndef PARLAN_PLATFORM_TEXT_CONVERT_H
#define PARLAN_PLATFORM_TEXT_CONVERT_H

// Number and line conversions of UTF-16 text that the engines and both programs share, failing
// with the texts their users read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace parlan {

/// A text that should be a number but is none; the message is the one the user reads.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads a decimal integer (an optional sign, then digits, within 32 bits); nothing otherwise.
std::optional<std::int32_t> TryStrToInt(std::u16string_view text);

/// Reads a decimal integer or fails with NotAnIntegerMessage(text).
std::int32_t StrToInt(std::u16string_view text);

/// StrToInt's failure text: "'%s' is not a valid integer value".
std::string NotAnIntegerMessage(std::u16string_view text);

/// A whole number written in decimal.
std::u16string IntToStr(std::int64_t value);

/// The text with the ASCII letters a-z made capitals; other characters stay as they are.
std::u16string AsciiUpperCase(std::u16string_view text);

/// The text with the ASCII letters A-Z made small; other characters stay as they are.
std::u16string AsciiLowerCase(std::u16string_view text);

/// Splits a text into lines the way a string list reads it: CR LF, LF or CR end a line, and a
/// final line break adds no empty line.
std::vector<std::u16string> TextLines(std::u16string_view text);

/// The same lines, appended after those `lines` (a vector of strings) already holds.
template <typename Lines>
void AppendTextLines(std::u16string_view text, Lines& lines) {
    // A whole dictionary's word list has a line per word: the lines are counted first, so that
    // the list is written once into memory of its own size rather than moved as it grows.
    const auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n'; };
    const auto isCrLf = [text](std::size_t i) {
        return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
    };
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isBreak(text[i])) continue;
        ++count;
        if (isCrLf(i)) ++i;
    }
    lines.reserve(lines.size() + count + 1);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isBreak(text[i])) continue;
        lines.emplace_back(text.substr(start, i - start));
        if (isCrLf(i)) ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
}

}  // namespace parlan

#endif
