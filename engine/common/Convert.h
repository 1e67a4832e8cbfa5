#ifndef PARLAN_ENGINE_COMMON_CONVERT_H
#define PARLAN_ENGINE_COMMON_CONVERT_H

// Number and line conversions with the engine's own failure texts.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace parlan {

/// A text that should be a number but is none; the message is the system's own.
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
/// The same lines, appended after those `lines` already holds.
void AppendTextLines(std::u16string_view text, std::vector<std::u16string>& lines);

}  // namespace parlan

#endif
