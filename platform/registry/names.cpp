// Name handling the registry's tree and file format share: UTF-8 checks and the case-blind
// form names are matched under.
#include "platform/registry/names.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "platform/text/ascii.h"
#include "platform/text/utf.h"

namespace parlan::registry::detail {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx.
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Assumes `utf8Length` has already validated `length` bytes at `pos`. Example: C3 A9 gives (0x03
// << 6) | 0x29 = U+00E9.
char32_t decode(std::string_view text, std::size_t pos, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    switch (length) {
        case 1:
            return byte(0);
        case 2:
            return (char32_t{byte(0)} & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3:
            return (char32_t{byte(0)} & 0x0F) << 12 | (char32_t{byte(1)} & 0x3F) << 6 |
                   (byte(2) & 0x3F);
        default:
            return (char32_t{byte(0)} & 0x07) << 18 | (char32_t{byte(1)} & 0x3F) << 12 |
                   (char32_t{byte(2)} & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

}  // namespace

// Returns the byte length of the valid UTF-8 sequence at `pos`, or 0 when it is invalid; `pos`
// must be less than `text.size()`.
std::size_t utf8Length(std::string_view text, std::size_t pos) {
    const std::size_t left = text.size() - pos;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) return 1;
    // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t length = 0;
    // C0 and C1 could only start overlong two-byte forms, so they fall to the invalid branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        // Example: ED A0 80 would encode surrogate U+D800 and is refused because A0 is above 9F.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is invalid.
    if (left < length) return 0;
    if (at(1) < low || at(1) > high) return 0;
    // Only the second byte needs a narrowed range, so the rest just need to be continuation bytes.
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(at(i))) return 0;
    }
    return length;
}

// The empty string counts as valid.
bool isUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8Length(text, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

// Uppercases per code point. Invalid bytes are copied through one at a time, so names that differ
// only in such bytes still differ.
std::string matchForm(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        const auto c = static_cast<unsigned char>(name[pos]);
        if (c < 0x80) {
            // ASCII bytes take this path without decoding.
            out.push_back(text::asciiUpper(name[pos]));
            ++pos;
            continue;
        }
        const std::size_t length = utf8Length(name, pos);
        if (length == 0) {
            out.push_back(name[pos]);
            ++pos;
            continue;
        }
        const auto cp = static_cast<UChar32>(decode(name, pos, length));
        // ICU's simple one-to-one mapping, so é becomes É, and a character without a
        // single-character uppercase stays as it is.
        text::appendUtf8(out, static_cast<char32_t>(u_toupper(cp)));
        pos += length;
    }
    return out;
}

}  // namespace parlan::registry::detail
