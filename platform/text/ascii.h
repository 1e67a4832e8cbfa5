#ifndef PARLAN_PLATFORM_TEXT_ASCII_H
#define PARLAN_PLATFORM_TEXT_ASCII_H

// Case mapping of the 26 ASCII letters alone. Names this project defines itself (member names,
// keywords, markup tags, value names) compare this way whatever the user's locale; text of a
// language goes through ICU instead.

#include <string>
#include <string_view>

namespace parlan::text {

/// The upper-case form of an ASCII letter; every other unit is returned unchanged.
constexpr char16_t asciiUpper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - (u'a' - u'A')) : c;
}
/// The lower-case form of an ASCII letter; every other unit is returned unchanged.
constexpr char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}
/// The upper-case form of an ASCII letter; every other byte (UTF-8 included) is unchanged.
constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}
/// The lower-case form of an ASCII letter; every other byte (UTF-8 included) is unchanged.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

/// True when both texts are the same but for the case of ASCII letters.
constexpr bool asciiEqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    }
    return true;
}

/// The text with its ASCII letters upper-cased, unit for unit.
std::u16string asciiUpper(std::u16string_view text);
/// The text with its ASCII letters lower-cased, unit for unit.
std::u16string asciiLower(std::u16string_view text);

}  // namespace parlan::text

#endif
