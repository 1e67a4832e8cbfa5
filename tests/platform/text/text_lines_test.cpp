// Text files decoded into lines: the byte-order marks, the line breaks and where the text ends,
// as project source files and the streams of QPM files are read.
#include "platform/text/text_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace parlan::text {
namespace {

struct LinesCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::u16string> lines;
};

TEST(TextLines, DecodesByTheMarkAndSplitsAtEveryBreak) {
    const std::vector<LinesCase> cases = {
        {"UTF-16LE", {0xFF, 0xFE, 'a', 0, 0xE9, 0, '\r', 0, '\n', 0, 'b', 0}, {u"a\u00e9", u"b"}},
        {"UTF-16BE", {0xFE, 0xFF, 0, 'a', 0x4E, 0x2D, 0, '\n', 0, 'z'}, {u"a\u4e2d", u"z"}},
        {"UTF-16LE surrogate pair kept", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, {u"\U0001F600"}},
        {"UTF-8 with its mark", {0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9, '\n', 'b'}, {u"a\u00e9", u"b"}},
        {"UTF-8 without a mark", {'x', 0xE2, 0x82, 0xAC}, {u"x\u20ac"}},
        {"UTF-8 beyond the BMP", {0xF0, 0x9F, 0x98, 0x80}, {u"\U0001F600"}},
        {"malformed UTF-8 replaced", {'a', 0xC3, 'b'}, {u"a\ufffdb"}},
        {"a cut UTF-8 mark is malformed text", {0xEF, 0xBB}, {u"\ufffd"}},
        {"CR LF is one break", {'a', '\r', '\n', 'b'}, {u"a", u"b"}},
        {"lone CR and lone LF", {'a', '\r', 'b', '\n', 'c'}, {u"a", u"b", u"c"}},
        {"LF CR is two breaks", {'a', '\n', '\r', 'b'}, {u"a", u"", u"b"}},
        {"line separator", {0xFF, 0xFE, 'a', 0, 0x28, 0x20, 'b', 0}, {u"a", u"b"}},
        {"line separator in UTF-8", {'a', 0xE2, 0x80, 0xA8, 'b'}, {u"a", u"b"}},
        {"paragraph separator and NEL are text",
         {0xFF, 0xFE, 'a', 0, 0x29, 0x20, 0x85, 0},
         {u"a\u2029\u0085"}},
        {"form feed and vertical tab are text", {'a', 0x0B, 'b', 0x0C}, {u"a\vb\f"}},
        {"final break adds no line", {'a', '\r', '\n'}, {u"a"}},
        {"blank lines kept", {'\n', '\n', 'a'}, {u"", u"", u"a"}},
        {"NUL ends the text", {0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0}, {u"a"}},
        {"NUL ends UTF-8 text", {'a', '\n', 'b', 0, '\n', 'c'}, {u"a", u"b"}},
        {"CR just before NUL", {'a', '\r', 0, '\n'}, {u"a"}},
        {"odd last byte ignored", {0xFF, 0xFE, 'a', 0, 'b'}, {u"a"}},
        {"mark only", {0xFF, 0xFE}, {}},
        {"empty", {}, {}},
    };
    for (const LinesCase& c : cases) {
        EXPECT_EQ(decodeTextLines(c.bytes), c.lines) << c.name;
        EXPECT_EQ(splitTextLines(decodeText(c.bytes)), c.lines) << c.name << " (in two steps)";
    }
}

// Long lines are looked at a block of units at a time: a break in any place of a block, at a
// block's edge or across two blocks splits the text as a break in a short text does.
TEST(TextLines, BreaksAnywhereInLongTextSplitAlike) {
    // What splitTextLines is to do, written as plainly as it can be.
    const auto plainSplit = [](std::u16string_view text) {
        std::vector<std::u16string> lines;
        std::u16string current;
        bool open = false;
        for (std::size_t i = 0; i < text.size() && text[i] != u'\0'; ++i) {
            const char16_t c = text[i];
            if (c != u'\r' && c != u'\n' && c != 0x2028) {
                current.push_back(c);
                open = true;
                continue;
            }
            lines.push_back(current);
            current.clear();
            open = false;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        }
        if (open) lines.push_back(current);
        return lines;
    };
    // Tab and form feed are text, though they lie below CR as the breaks do.
    const std::u16string_view breaks[] = {
        u"\t", u"\f\t", u"\r", u"\n", u"\r\n", u"\u2028", u"\n\r", std::u16string_view(u"\0", 1)};
    for (const std::u16string_view brk : breaks) {
        for (std::size_t length = 0; length <= 50; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                std::u16string text;
                for (std::size_t k = 0; k < length; ++k)
                    text.push_back(static_cast<char16_t>(u'a' + k % 26));
                text.insert(at, brk);
                // A second break further on, and text after it.
                text.insert(std::min(text.size(), at + 17), u"\n");
                text += u"\u00e9nd";
                EXPECT_EQ(splitTextLines(text), plainSplit(text))
                    << "break " << static_cast<int>(brk[0]) << " at " << at << " of " << length;
            }
        }
    }
}

}  // namespace
}  // namespace parlan::text
