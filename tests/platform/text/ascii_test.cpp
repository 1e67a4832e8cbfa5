/*
 * Checks the ASCII-only case helpers on single units, single bytes and whole strings, and
 * asciiEqualNoCase: only A to Z and a to z change, and everything outside ASCII, letters with case
 * included, passes through untouched.
 */
#include "platform/text/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace parlan::text {
namespace {

TEST(Ascii, OnlyTheTwentySixLettersChangeCase) {
    for (char16_t c = 0; c < 0x80; ++c) {
        const bool small = c >= u'a' && c <= u'z';
        const bool capital = c >= u'A' && c <= u'Z';
        // Capitals and small letters lie 32 apart, e.g. u'a' (0x61) upper-cases to u'A' (0x41).
        EXPECT_EQ(asciiUpper(c), small ? c - 32 : c) << "unit " << int(c);
        EXPECT_EQ(asciiLower(c), capital ? c + 32 : c) << "unit " << int(c);
        // The char overloads must agree with the char16_t ones for every ASCII byte.
        EXPECT_EQ(asciiUpper(static_cast<char>(c)), static_cast<char>(asciiUpper(c)))
            << "byte " << int(c);
        EXPECT_EQ(asciiLower(static_cast<char>(c)), static_cast<char>(asciiLower(c)))
            << "byte " << int(c);
    }
}

struct TextCase {
    const char* name;
    std::u16string text;
    std::u16string upper;
    std::u16string lower;
};

TEST(Ascii, LettersBeyondAsciiKeepTheirCase) {
    // The last row is built with an explicit length of 4 because the literal holds a NUL, where
    // the pointer constructor would stop.
    const TextCase cases[] = {
        {"empty", u"", u"", u""},
        {"mixed ASCII", u"Ab-z_09", u"AB-Z_09", u"ab-z_09"},
        {"accented", u"\u00e9\u00c9", u"\u00e9\u00c9", u"\u00e9\u00c9"},
        {"dotless and dotted i", u"\u0131\u0130", u"\u0131\u0130", u"\u0131\u0130"},
        {"long s and Kelvin sign", u"\u017f\u212a", u"\u017f\u212a", u"\u017f\u212a"},
        {"full-width letters", u"\uff41\uff21", u"\uff41\uff21", u"\uff41\uff21"},
        {"surrogate pair and NUL", std::u16string(u"a\0\xd835\xdc00", 4),
         std::u16string(u"A\0\xd835\xdc00", 4), std::u16string(u"a\0\xd835\xdc00", 4)},
    };
    for (const TextCase& row : cases) {
        EXPECT_EQ(asciiUpper(row.text), row.upper) << row.name;
        EXPECT_EQ(asciiLower(row.text), row.lower) << row.name;
    }
    // Bytes of UTF-8 sequences are never taken for letters.
    EXPECT_EQ(asciiUpper('\xc3'), '\xc3');
    EXPECT_EQ(asciiLower('\xa9'), '\xa9');
}

struct EqualCase {
    const char* name;
    std::u16string_view a;
    std::u16string_view b;
    bool equal;
};

// '@' (0x40) and '`' (0x60), like '[' (0x5B) and '{' (0x7B), differ by 32 just as letters of two
// cases do, so folding must test for the letter range and not only that difference.
TEST(Ascii, EqualNoCase) {
    const EqualCase cases[] = {
        {"both empty", u"", u"", true},
        {"same", u"Name", u"Name", true},
        {"case differs", u"NAME", u"name", true},
        {"length differs", u"Name", u"Names", false},
        {"letter differs", u"Name", u"Nome", false},
        {"non-ASCII case is not folded", u"\u00e9", u"\u00c9", false},
        {"@ and ` are not letters", u"@", u"`", false},
        {"[ and { are not letters", u"[", u"{", false},
    };
    for (const EqualCase& row : cases) {
        EXPECT_EQ(asciiEqualNoCase(row.a, row.b), row.equal) << row.name;
        // Each pair is also checked swapped, so the comparison must be symmetric.
        EXPECT_EQ(asciiEqualNoCase(row.b, row.a), row.equal) << row.name << " (swapped)";
    }
}

}  // namespace
}  // namespace parlan::text
