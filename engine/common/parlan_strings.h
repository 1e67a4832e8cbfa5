#ifndef PARLAN_ENGINE_COMMON_PARLAN_STRINGS_H
#define PARLAN_ENGINE_COMMON_PARLAN_STRINGS_H

// Field extraction and the small list helpers that every deliverable shares. Texts are UTF-16
// code units throughout; positions are 1-based and count code units.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace parlan {

/// Raised where a text exceeds the 255-character limit of a short string ("Range check error").
class RangeCheckError : public std::runtime_error {
public:
    RangeCheckError() : std::runtime_error("Range check error") {}
};

/// Raised where a checked integer computation leaves the 32-bit range ("Integer overflow").
class IntegerOverflowError : public std::runtime_error {
public:
    IntegerOverflowError() : std::runtime_error("Integer overflow") {}
};

/// Longest text the short-string operations accept before failing with a RangeCheckError.
inline constexpr std::size_t kShortStringLimit = 255;

/// Field number `index` (0-based) of `text` split at the one-unit `separator`.
std::u16string WideField(std::int32_t index, char16_t separator, std::u16string_view text);

/// Field number `index` (0-based) of `text` split at `separator`, which may be any length.
std::u16string Field(std::int32_t index, std::u16string_view separator, std::u16string_view text);
/// The same field as a view into `text`, for a reader that need not keep it.
std::u16string_view FieldView(std::int32_t index, std::u16string_view separator,
                              std::u16string_view text);

/// Item number `index` (1-based) of a list whose items each end with "/".
std::u16string PathItem(std::u16string_view text, std::int32_t index);

/// Number of "/" in `text`, i.e. the number of items of a slash list.
std::int32_t CountSlashes(std::u16string_view text);

/// 1-based position of the last occurrence of `needle` in `text`; 0 when absent.
std::int32_t RPos(std::u16string_view needle, std::u16string_view text);

/// `text` with its last occurrence of `oldText` replaced by `newText`.
std::u16string ReplaceLast(std::u16string_view text, std::u16string_view oldText,
                           std::u16string_view newText);

/// `text` with every `character` turned into "/"; fails past 255 characters.
std::u16string ReplaceCharWithSlash(char16_t character, std::u16string_view text);

/// Item number `index` (1-based; 0 counts as 1) of a ";"-separated list.
std::u16string ListItem(std::u16string_view text, std::uint8_t index);

/// Number of items of a ";"-separated list; an empty text is one item.
std::uint8_t ListCount(std::u16string_view text);

/// True when `open` occurs before the first `close`; `inner` receives the text in between.
bool Between(std::u16string_view text, std::u16string_view open, std::u16string_view close,
             std::u16string& inner);

/// `text` without its first `open`...`close` section, delimiters included.
std::u16string RemoveBetween(std::u16string_view text, std::u16string_view open,
                             std::u16string_view close);

/// Index of the first character in "_abcdefghijklmnopqrstuvwxyz" minus one; -1 otherwise.
std::int32_t LetterIndex(std::u16string_view text);

/// Number of a three- or four-letter language code read in base 27; -1 for other lengths.
std::int32_t CodeToNumber(std::u16string_view code);

/// The last `count` characters of `text`.
std::u16string RightChars(std::u16string_view text, std::uint8_t count);

/// Value of an even-length run of hexadecimal digits; 0 for odd lengths.
std::int32_t HexToByte(std::u16string_view text);

}  // namespace parlan

#endif
