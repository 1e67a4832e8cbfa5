// Field extraction and list helpers on UTF-16 texts, shared by both engines and both programs.

#include "engine/common/parlan_strings.h"

namespace parlan {

namespace {

constexpr auto npos = std::u16string_view::npos;

// Only ASCII digits and letters count; anything else weighs 0 but still takes its place.
std::int32_t hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return 0;
}

}  // namespace

std::u16string WideField(std::int32_t index, char16_t separator, std::u16string_view text) {
    if (text.empty()) return {};
    std::size_t start = 0;
    if (index > 0) {
        std::int32_t passed = 0;
        std::size_t i = 0;
        for (; i < text.size(); ++i) {
            if (text[i] == separator && ++passed == index) break;
        }
        // Example: WideField(1, ',', "a,b,c") stops at the first comma (i = 1), so start = 2, and
        // the field ends at the next comma: "b". WideField(2, ',', "a,b,") finds its second comma
        // as the last unit, so nothing follows it and the result is empty.
        if (passed < index || i + 1 >= text.size()) return {};
        start = i + 1;
    }
    const std::size_t end = text.find(separator, start);
    return std::u16string(text.substr(start, end == npos ? npos : end - start));
}

std::u16string Field(std::int32_t index, std::u16string_view separator, std::u16string_view text) {
    return std::u16string(FieldView(index, separator, text));
}

std::u16string_view FieldView(std::int32_t index, std::u16string_view separator,
                              std::u16string_view text) {
    // An empty separator never matches, so only field 0 (the whole text) has content.
    if (separator.empty()) return index > 0 ? std::u16string_view() : text;
    std::u16string_view rest = text;
    // Each pass drops one field and its separator. Example: index 1, separator "::", text
    // "a::b::c" leaves "b::c" and yields "b". If a separator is missing before field `index` is
    // reached, the result is empty.
    for (std::int32_t k = 0; k < index; ++k) {
        const std::size_t p = rest.find(separator);
        if (p == npos) return {};
        rest.remove_prefix(p + separator.size());
    }
    return rest.substr(0, rest.find(separator));
}

std::u16string PathItem(std::u16string_view text, std::int32_t index) {
    std::u16string_view rest = text;
    // Index 0 or below takes the first item, like index 1. An item needs a closing "/":
    // PathItem("a/b/", 2) is "b", but PathItem("a/b/c", 3) is empty.
    for (std::int32_t k = 1; k < index; ++k) {
        const std::size_t p = rest.find(u'/');
        if (p == npos) return {};  // no "/" remains, so no item can be terminated
        rest.remove_prefix(p + 1);
    }
    const std::size_t p = rest.find(u'/');
    if (p == npos) return {};
    return std::u16string(rest.substr(0, p));
}

std::int32_t CountSlashes(std::u16string_view text) {
    std::int32_t count = 0;
    for (char16_t c : text) {
        if (c == u'/') ++count;
    }
    return count;
}

std::int32_t RPos(std::u16string_view needle, std::u16string_view text) {
    // An empty needle counts as found just past the end, e.g. 4 for a three-unit text; ReplaceLast
    // relies on this to append.
    if (needle.empty()) return static_cast<std::int32_t>(text.size()) + 1;
    if (needle.size() > text.size()) return 0;
    const std::size_t p = text.rfind(needle);
    // rfind is 0-based, so 1 is added: RPos("ab", "abab") gives 3.
    return p == npos ? 0 : static_cast<std::int32_t>(p) + 1;
}

std::u16string ReplaceLast(std::u16string_view text, std::u16string_view oldText,
                           std::u16string_view newText) {
    std::u16string result(text);
    // Example: ReplaceLast("abab", "ab", "x") gives "abx"; an empty `oldText` appends `newText` to
    // the text.
    if (oldText.empty()) return result.append(newText);
    const std::int32_t p = RPos(oldText, text);
    if (p > 0) result.replace(static_cast<std::size_t>(p - 1), oldText.size(), newText);
    return result;
}

std::u16string ReplaceCharWithSlash(char16_t character, std::u16string_view text) {
    // The length is checked before any copy, so a text of 256 or more units throws and returns
    // nothing.
    if (text.size() > kShortStringLimit) throw RangeCheckError();
    std::u16string result(text);
    for (char16_t& c : result) {
        if (c == character) c = u'/';
    }
    return result;
}

namespace {

std::u16string asSlashList(std::u16string_view text) {
    std::u16string list = ReplaceCharWithSlash(u';', text);
    // The closing "/" makes every item, including the last one, end with a slash. "a;b" becomes
    // "a/b/", which is two items, and an empty text becomes "/", which is one empty item.
    list.push_back(u'/');
    return list;
}

}  // namespace

std::u16string ListItem(std::u16string_view text, std::uint8_t index) {
    return PathItem(asSlashList(text), index == 0 ? 1 : index);
}

std::uint8_t ListCount(std::u16string_view text) {
    const std::int32_t count = CountSlashes(asSlashList(text));
    // The longest accepted text, 255 ";" in a row, turns into 256 slashes, which is 256 items and
    // cannot fit the byte result, so it throws.
    if (count > 255) throw RangeCheckError();
    return static_cast<std::uint8_t>(count);
}

bool Between(std::u16string_view text, std::u16string_view open, std::u16string_view close,
             std::u16string& inner) {
    inner.clear();
    if (open.empty() || close.empty()) return false;
    const std::size_t openAt = text.find(open);
    const std::size_t closeAt = text.find(close);
    if (openAt == npos || closeAt == npos || openAt >= closeAt) return false;
    // Only the first character of the opening delimiter is dropped with what precedes it; for the
    // one-character delimiters the callers use, that is the whole delimiter.
    const std::u16string_view rest = text.substr(openAt + 1);
    // The inner text runs from just after the first `open` to the next `close` after it.
    inner.assign(rest.substr(0, rest.find(close)));
    return true;
}

std::u16string RemoveBetween(std::u16string_view text, std::u16string_view open,
                             std::u16string_view close) {
    std::u16string result(text);
    std::u16string inner;
    if (!Between(text, open, close, inner)) return result;
    std::u16string section(open);
    section.append(inner).append(close);
    // The section is rebuilt from the delimiters and the inner text, and only its first occurrence
    // is erased. Example: "a(b)c" with "(" and ")" gives "ac".
    const std::size_t at = result.find(section);
    if (at != npos) result.erase(at, section.size());
    return result;
}

std::int32_t LetterIndex(std::u16string_view text) {
    if (text.empty()) return -1;
    const char16_t c = text.front();
    if (c == u'_') return 0;
    // With "_" as 0 and "a" to "z" as 1 to 26, every letter is one digit in base 27.
    if (c >= u'a' && c <= u'z') return c - u'a' + 1;
    return -1;
}

std::int32_t CodeToNumber(std::u16string_view code) {
    std::int32_t number = 0;
    switch (code.size()) {
        case 3:
        case 4:
            for (std::size_t i = 0; i < code.size(); ++i) {
                // Example: "abc" gives ((0·27+1)·27+2)·27+3 = 786.
                number = number * 27 + LetterIndex(code.substr(i, 1));
            }
            return number;
        default:
            return -1;
    }
}

std::u16string RightChars(std::u16string_view text, std::uint8_t count) {
    // A count at least the text's length returns the whole text.
    if (count >= text.size()) return std::u16string(text);
    return std::u16string(text.substr(text.size() - count));
}

std::int32_t HexToByte(std::u16string_view text) {
    if (text.size() % 2 != 0) return 0;
    // The weight of the digit after the seventh no longer fits the checked 32-bit arithmetic.
    if (text.size() >= 8) throw IntegerOverflowError();
    std::int32_t value = 0;
    // Example: "1F" gives 1·16+15 = 31. Only lengths 2, 4 and 6 get here, because odd lengths
    // return 0 and lengths of 8 or more throw.
    for (char16_t c : text) value = value * 16 + hexDigitValue(c);
    return value;
}

}  // namespace parlan
