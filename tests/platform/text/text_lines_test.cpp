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

}  // namespace
}  // namespace parlan::text
