/*
 * Pins down the string helpers of parlan_strings with table-driven cases: field splitting on one
 * character or on a string, slash- and semicolon-separated lists, last-occurrence search and
 * replace, delimited extraction, three-letter code numbering and hex parsing. Each row carries a
 * name, so a failing EXPECT reports which case broke. Several helpers count positions from 1 and
 * read low indexes as the first item. The semicolon helpers refuse text past 255 characters with
 * RangeCheckError. The tables hold these edges alongside empty input.
 */
#include "engine/common/parlan_strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/utf.h"

namespace parlan {
namespace {

using text::toUtf8;

constexpr char16_t kTab = u'\t';

TEST(ParlanStrings, WideField) {
    struct Case {
        const char* name;
        std::int32_t index;
        char16_t separator;
        std::u16string text;
        std::u16string expected;
    };
    // Fields count from 0 and every separator starts a new field, so n separators give n+1 fields.
    // Indexes below 0 read field 0, while an index past the last field, or any index on empty
    // text, answers empty.
    const std::vector<Case> cases = {
        {"field 0 of a TAB TAB c", 0, kTab, u"a\t\tc", u"a"},
        {"field 1 is the empty middle", 1, kTab, u"a\t\tc", u""},
        {"field 2 is c", 2, kTab, u"a\t\tc", u"c"},
        {"field 3 is past the end", 3, kTab, u"a\t\tc", u""},
        {"empty text, index 0", 0, kTab, u"", u""},
        {"empty text, index 2", 2, kTab, u"", u""},
        {"separator as last character", 1, kTab, u"a\t", u""},
        {"negative index reads field 0", -3, kTab, u"x\ty", u"x"},
        {"separator at the start gives empty field 0", 0, kTab, u"\tb", u""},
        {"field 1 after a leading separator", 1, kTab, u"\tb", u"b"},
        {"no separator, field 0 is everything", 0, kTab, u"abc", u"abc"},
        {"no separator, field 1 is empty", 1, kTab, u"abc", u""},
        {"other separator", 1, u',', u"a,b\tc,d", u"b\tc"},
        {"non-Latin code units survive", 1, kTab, u"\u3042\t\uAC00\u1100", u"\uAC00\u1100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WideField(c.index, c.separator, c.text), c.expected) << c.name;
    }
}

TEST(ParlanStrings, Field) {
    struct Case {
        const char* name;
        std::int32_t index;
        std::u16string separator;
        std::u16string text;
        std::u16string expected;
    };
    // Field takes a multi-character separator, and after each match the search resumes past it, so
    // field 1 of a:::b is :b. An empty separator never matches and leaves the whole text as field
    // 0.
    const std::vector<Case> cases = {
        {"field 1 of a::b::c", 1, u"::", u"a::b::c", u"b"},
        {"field 2 of a::b::c", 2, u"::", u"a::b::c", u"c"},
        {"field 5 of a::b is missing", 5, u"::", u"a::b", u""},
        {"empty text", 3, u"\t", u"", u""},
        {"TAB fields as WideField reads them: 0", 0, u"\t", u"a\t\tc", u"a"},
        {"TAB fields as WideField reads them: 1", 1, u"\t", u"a\t\tc", u""},
        {"TAB fields as WideField reads them: 2", 2, u"\t", u"a\t\tc", u"c"},
        {"TAB fields as WideField reads them: 3", 3, u"\t", u"a\t\tc", u""},
        {"separator the last characters", 1, u"::", u"a::", u""},
        {"index 0 or less gives the first field", -1, u"::", u"a::b", u"a"},
        {"separators are matched left to right without overlap", 1, u"::", u"a:::b", u":b"},
        {"empty separator: field 0 is the whole text", 0, u"", u"abc", u"abc"},
        {"empty separator: field 1 is empty", 1, u"", u"abc", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Field(c.index, c.separator, c.text), c.expected) << c.name;
        // The view reads the same characters in place.
        const std::u16string_view view = FieldView(c.index, c.separator, c.text);
        // FieldView must return a slice of c.text itself; the bounds checks run only for a
        // non-empty view, since an empty one need not point into the text.
        EXPECT_EQ(view, c.expected) << c.name;
        if (!view.empty()) {
            EXPECT_GE(view.data(), c.text.data()) << c.name;
            EXPECT_LE(view.data() + view.size(), c.text.data() + c.text.size()) << c.name;
        }
    }
}

TEST(ParlanStrings, SlashLists) {
    struct Case {
        const char* name;
        std::u16string text;
        std::int32_t index;
        std::u16string expected;
    };
    // PathItem counts from 1 and returns only an item closed by a slash: in a/b item 2 is empty
    // because b has no trailing slash, and abc has no item at all. Indexes of 0 or below read item
    // 1.
    const std::vector<Case> cases = {
        {"item 2 of a/b/", u"a/b/", 2, u"b"},
        {"item 2 of a/b is not terminated", u"a/b", 2, u""},
        {"index 0 counts as 1", u"a/b/", 0, u"a"},
        {"negative index counts as 1", u"a/b/", -7, u"a"},
        {"item 1", u"a/b/", 1, u"a"},
        {"item past the end", u"a/b/", 3, u""},
        {"empty items", u"//x/", 2, u""},
        {"empty text", u"", 1, u""},
        {"single unterminated item", u"abc", 1, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathItem(c.text, c.index), c.expected) << c.name;
    }
    // CountSlashes counts every slash, including those around empty items, so a/b// has 3.
    EXPECT_EQ(CountSlashes(u""), 0);
    EXPECT_EQ(CountSlashes(u"a/b//"), 3);
}

TEST(ParlanStrings, RPosAndReplaceLast) {
    struct PosCase {
        const char* name;
        std::u16string needle;
        std::u16string text;
        std::int32_t expected;
    };
    // RPos answers the 1-based start of the last match, or 0 when absent. An empty needle matches
    // just past the end, so in abc it gives 4 and in empty text it gives 1. Overlapping matches
    // count: in aaa the last aa starts at 2.
    const std::vector<PosCase> positions = {
        {"last of two", u"ab", u"abxab", 4},
        {"absent", u"zz", u"abxab", 0},
        {"empty needle is one past the end", u"", u"abc", 4},
        {"empty needle in empty text", u"", u"", 1},
        {"needle longer than text", u"abcd", u"abc", 0},
        {"whole text", u"abc", u"abc", 1},
        {"overlapping occurrences take the last start", u"aa", u"aaa", 2},
    };
    for (const PosCase& c : positions) {
        EXPECT_EQ(RPos(c.needle, c.text), c.expected) << c.name;
    }

    struct ReplaceCase {
        const char* name;
        std::u16string text, oldText, newText, expected;
    };
    // ReplaceLast changes only the last occurrence. An empty old text matches at the end, so its
    // replacement is appended.
    const std::vector<ReplaceCase> replaces = {
        {"only the last occurrence changes", u"abab", u"ab", u"X", u"abX"},
        {"empty old appends", u"abc", u"", u"d", u"abcd"},
        {"absent old leaves the text", u"abc", u"x", u"y", u"abc"},
        {"replacement may be empty", u"hablar", u"ar", u"", u"habl"},
        {"replacement may be longer", u"comer", u"er", u"iendo", u"comiendo"},
    };
    for (const ReplaceCase& c : replaces) {
        EXPECT_EQ(ReplaceLast(c.text, c.oldText, c.newText), c.expected) << c.name;
    }
}

TEST(ParlanStrings, SemicolonLists) {
    struct ItemCase {
        const char* name;
        std::u16string text;
        std::uint8_t index;
        std::u16string expected;
    };
    // ListItem treats both ; and / as separators and counts from 1, reading 0 as 1. Text with n
    // separators holds n+1 items, so a; has an empty item 2 and empty text is one empty item.
    const std::vector<ItemCase> items = {
        {"item 2 of a;b", u"a;b", 2, u"b"},
        {"a slash separates too", u"a/b;c", 2, u"b"},
        {"index 0 counts as 1", u"a;b", 0, u"a"},
        {"last item", u"a;b;c", 3, u"c"},
        {"past the end", u"a;b", 3, u""},
        {"trailing ; has an empty last item", u"a;", 2, u""},
        {"empty text is one empty item", u"", 1, u""},
    };
    for (const ItemCase& c : items) {
        EXPECT_EQ(ListItem(c.text, c.index), c.expected) << c.name;
    }

    struct CountCase {
        const char* name;
        std::u16string text;
        std::uint8_t expected;
    };
    // ListCount answers in 8 bits, so 254 separators giving 255 items is the largest count it can
    // return.
    const std::vector<CountCase> counts = {
        {"empty text counts one item", u"", 1},
        {"two items", u"a;b", 2},
        {"trailing ;", u"a;b;", 3},
        {"slash counts as a separator", u"a/b;c", 3},
        {"254 separators give 255 items", std::u16string(254, u';'), 255},
    };
    for (const CountCase& c : counts) {
        EXPECT_EQ(ListCount(c.text), c.expected) << c.name;
    }

    // ReplaceCharWithSlash swaps every instance of the given character, whichever it is: with x,
    // axa becomes a/a.
    EXPECT_EQ(ReplaceCharWithSlash(u';', u"a;b;c"), u"a/b/c");
    EXPECT_EQ(ReplaceCharWithSlash(u'x', u"axa"), u"a/a");
}

TEST(ParlanStrings, ShortStringLimit) {
    struct Case {
        const char* name;
        std::u16string text;
        bool fails;
    };
    // 254 x characters plus one ; make exactly 255, so the limit is shown to count the separator
    // itself.
    const std::u16string item255 = std::u16string(254, u'x') + u";";
    // The limit is on text length: 255 characters pass and 256 or more throw from each semicolon
    // helper.
    const std::vector<Case> cases = {
        {"255 characters work", std::u16string(255, u'a'), false},
        {"256 characters fail", std::u16string(256, u'a'), true},
        {"255 characters ending in ;", item255, false},
        {"1000 characters fail", std::u16string(1000, u';'), true},
    };
    for (const Case& c : cases) {
        if (c.fails) {
            EXPECT_THROW(ListItem(c.text, 1), RangeCheckError) << c.name;
            EXPECT_THROW(ListCount(c.text), RangeCheckError) << c.name;
            EXPECT_THROW(ReplaceCharWithSlash(u';', c.text), RangeCheckError) << c.name;
        } else {
            EXPECT_NO_THROW(ListItem(c.text, 1)) << c.name;
            EXPECT_NO_THROW(ListCount(c.text)) << c.name;
        }
    }
    EXPECT_EQ(ListItem(std::u16string(255, u'a'), 1), std::u16string(255, u'a'));
    // 255 separators make 256 items, which the 8-bit count cannot hold.
    EXPECT_THROW(ListCount(std::u16string(255, u';')), RangeCheckError);
    // The message text of the error is compared exactly, so it is part of what callers can rely
    // on.
    try {
        ListItem(std::u16string(256, u'a'), 1);
        FAIL() << "no range error";
    } catch (const RangeCheckError& e) {
        EXPECT_STREQ(e.what(), "Range check error");
    }
}

TEST(ParlanStrings, BetweenAndRemoveBetween) {
    struct Case {
        const char* name;
        std::u16string text, open, close;
        bool found;
        std::u16string inner, removed;
    };
    // Between compares the first occurrence of each delimiter in the whole text. In ]x[1] the
    // first ] comes before the first [, so nothing is found even though [1] follows. With the same
    // delimiter for both, the two first occurrences coincide and never match. On failure inner is
    // cleared and RemoveBetween returns the text unchanged; on success RemoveBetween drops the
    // delimiters too.
    const std::vector<Case> cases = {
        {"x[12]y", u"x[12]y", u"[", u"]", true, u"12", u"xy"},
        {"closing delimiter first", u"]x[1]", u"[", u"]", false, u"", u"]x[1]"},
        {"no opening delimiter", u"x12]y", u"[", u"]", false, u"", u"x12]y"},
        {"no closing delimiter", u"x[12y", u"[", u"]", false, u"", u"x[12y"},
        {"empty inner", u"a[]b", u"[", u"]", true, u"", u"ab"},
        {"first pair only", u"a[1]b[2]c", u"[", u"]", true, u"1", u"ab[2]c"},
        {"nested opens stay in the inner text", u"a[[1]]b", u"[", u"]", true, u"[1", u"a]b"},
        {"empty delimiters never match", u"a[1]b", u"", u"]", false, u"", u"a[1]b"},
        {"same delimiter twice is never before itself", u"a|1|b", u"|", u"|", false, u"", u"a|1|b"},
    };
    for (const Case& c : cases) {
        // Preset so the check proves that Between writes inner even when it finds nothing.
        std::u16string inner = u"stale";
        EXPECT_EQ(Between(c.text, c.open, c.close, inner), c.found) << c.name;
        EXPECT_EQ(inner, c.inner) << c.name;
        EXPECT_EQ(RemoveBetween(c.text, c.open, c.close), c.removed) << c.name;
    }
}

TEST(ParlanStrings, LanguageCodes) {
    struct Case {
        const char* name;
        std::u16string text;
        std::int32_t letterIndex;
        std::int32_t codeNumber;
    };
    // CodeToNumber reads three letters as base-27 digits, with _ as 0 and a to z as 1 to 26: eng
    // is 5*729 + 14*27 + 7 = 4030. Four letters add a leading digit worth 19683, and two or five
    // letters give -1. Any other character counts -1, so ENG is -729 - 27 - 1 = -757. LetterIndex
    // answers the first character's digit, or -1 when that character is outside _ and a to z or
    // missing.
    const std::vector<Case> cases = {
        {"abc", u"abc", 1, 786},
        {"eng", u"eng", 5, 4030},
        {"ENG counts -1 per letter", u"ENG", -1, -757},
        {"two letters", u"ab", 1, -1},
        {"four letters", u"abcd", 1, 19683 + 2 * 729 + 3 * 27 + 4},
        {"underscore is 0", u"_zz", 0, 26 * 27 + 26},
        {"five letters", u"abcde", 1, -1},
        {"empty", u"", -1, -1},
        {"non-ASCII letter", u"\u00e9ng", -1, -729 + 14 * 27 + 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LetterIndex(c.text), c.letterIndex) << c.name;
        EXPECT_EQ(CodeToNumber(c.text), c.codeNumber) << c.name;
    }
}

TEST(ParlanStrings, RightChars) {
    struct Case {
        const char* name;
        std::u16string text;
        std::uint8_t count;
        std::u16string expected;
    };
    // RightChars keeps at most count characters from the end, so a count past the length returns
    // the whole text.
    const std::vector<Case> cases = {
        {"count past the length", u"abc", 5, u"abc"},
        {"count equal to the length", u"abc", 3, u"abc"},
        {"last two", u"abc", 2, u"bc"},
        {"zero", u"abc", 0, u""},
        {"empty text", u"", 4, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RightChars(c.text, c.count), c.expected) << c.name;
    }
}

TEST(ParlanStrings, HexToByte) {
    struct Case {
        const char* name;
        std::u16string text;
        std::int32_t expected;
    };
    // HexToByte reads base 16 without regard to case, and any other character counts 0 but keeps
    // its place: G1 gives 0*16 + 1 = 1 and 4a gives 4*16 + 10 = 74. Text of odd length answers 0,
    // even at nine digits.
    const std::vector<Case> cases = {
        {"4a", u"4a", 74},
        {"fF", u"fF", 255},
        {"G1: a non-digit keeps its place", u"G1", 1},
        {"odd length", u"F", 0},
        {"empty", u"", 0},
        {"four digits", u"0100", 256},
        {"six digits", u"FFFFFF", 0xFFFFFF},
        {"odd length past the limit", u"123456789", 0},
        {"non-ASCII counts 0", u"\uFF21\u0031", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexToByte(c.text), c.expected) << c.name;
    }
    // Even-length text of eight or more digits throws IntegerOverflowError whatever the digits,
    // including 00000000.
    const std::vector<std::u16string> overflowing = {u"00000000", u"7FFFFFFF", u"0123456789"};
    for (const std::u16string& t : overflowing) {
        try {
            HexToByte(t);
            ADD_FAILURE() << "no overflow for " << toUtf8(t);
        } catch (const IntegerOverflowError& e) {
            EXPECT_STREQ(e.what(), "Integer overflow") << toUtf8(t);
        }
    }
}

}  // namespace
}  // namespace parlan
