// The number and line conversions: the decimal reader's edges and the lines of a text.
#include "platform/text/convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace parlan {
namespace {

// TryStrToInt is the one decimal reader of the engines; the readers with a syntax of their own
// (the expression cast, step keys) build on it, so its edges are theirs too.
TEST(Convert, TryStrToInt) {
    struct Case {
        const char* name;
        std::u16string text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"empty", u"", std::nullopt},
        {"plus alone", u"+", std::nullopt},
        {"minus alone", u"-", std::nullopt},
        {"minus zero", u"-0", 0},
        {"plus sign", u"+5", 5},
        {"leading blank", u" 5", std::nullopt},
        {"trailing blank", u"5 ", std::nullopt},
        {"maximum", u"2147483647", 2147483647},
        {"just past the maximum", u"2147483648", std::nullopt},
        {"minimum", u"-2147483648", INT32_MIN},
        {"just past the minimum", u"-2147483649", std::nullopt},
        {"far past the maximum", u"99999999999999999999", std::nullopt},
        {"0x prefix", u"0x10", std::nullopt},
        {"$ prefix", u"$10", std::nullopt},
        {"full-width digits", u"\uff11\uff12", std::nullopt},
        {"leading zeros", u"007", 7},
        {"two signs", u"+-5", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TryStrToInt(c.text), c.value) << c.name;
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value) << c.name;
        } else {
            EXPECT_THROW(StrToInt(c.text), ConvertError) << c.name;
        }
    }
}

// The word list of a part of speech is split this way after its first, empty entry.
TEST(Convert, TextLinesAndAppendingThem) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {"empty", u"", {}},
        {"one line", u"a", {u"a"}},
        {"every break", u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
        {"final break adds no line", u"a\r\n", {u"a"}},
        {"lone CR last", u"a\r", {u"a"}},
        {"LF CR is two breaks", u"a\n\rb", {u"a", u"", u"b"}},
        {"empty lines kept", u"\r\ra\r\r", {u"", u"", u"a", u""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextLines(c.text), c.lines) << c.name;
        std::vector<std::u16string> appended = {u"", u"kept"};
        AppendTextLines(c.text, appended);
        std::vector<std::u16string> expected = {u"", u"kept"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(appended, expected) << c.name;
    }
}

}  // namespace
}  // namespace parlan
