#ifndef PARLAN_PLATFORM_TEXT_UTF_H
#define PARLAN_PLATFORM_TEXT_UTF_H

// Conversions between UTF-8 and UTF-16 that no input can make fail.

#include <string>
#include <string_view>

namespace parlan::text {

/// Converts UTF-8 to UTF-16; malformed sequences become U+FFFD so no input can make it fail.
std::u16string toUtf16(std::string_view utf8);
/// Appends the UTF-16 form of utf8 to out, as toUtf16 converts it.
void appendUtf16(std::u16string& out, std::string_view utf8);

/// Converts UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view utf16);

/// Appends one code point (at most U+10FFFF, no surrogate) encoded as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

/// Widens ASCII text (every unit below 0x80) without a conversion table.
std::u16string asciiToUtf16(std::string_view ascii);

}  // namespace parlan::text

#endif
