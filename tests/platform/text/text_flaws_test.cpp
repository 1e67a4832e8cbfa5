// Where a text file stops being readable whole: the same answer whether the bytes come at once
// or in chunks of any size, and no answer for genuine text of any script.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/text_flaws.h"
#include "platform/text/utf.h"

namespace parlan::text {
namespace {

// Prefixes the byte order mark for the chosen order, then writes each unit as two bytes, e.g. é
// (0x00E9) becomes E9 00 little-endian and 00 E9 big-endian; units are taken one by one, so lone
// surrogates pass through as they are.
std::string utf16(std::u16string_view text, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t c : text) {
        const char lo = static_cast<char>(c & 0xFF);
        const char hi = static_cast<char>(c >> 8);
        out += little ? lo : hi;
        out += little ? hi : lo;
    }
    return out;
}

// The same list goes to the chunked finder and to findTextFlaw, so both see identical input.
const std::vector<std::string> kStarts = {"#\r", "#\n", "#TENSES", "#WORDS"};

// Feeds the file after its byte order mark in pieces of at most chunk bytes and returns what
// Finish reports, e.g. a 10-byte file with a 2-byte mark and chunk 3 gives pieces at 2, 5 and 8 of
// 3, 3 and 2 bytes.
std::optional<TextFlaw> inChunks(const std::string& file, std::size_t chunk) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    std::size_t mark = 0;
    // encodingOfMark sets mark to the length of the mark it found; the finder is given it, and the
    // expected offsets below count from the file start, mark included.
    const TextEncoding encoding = encodingOfMark({bytes, file.size()}, mark);
    TextFlawFinder finder(encoding, mark, kStarts);
    for (std::size_t at = mark; at < file.size(); at += chunk)
        finder.Feed({bytes + at, std::min(chunk, file.size() - at)});
    return finder.Finish();
}

struct Case {
    const char* name;
    std::string file;
    std::uint64_t line;  // 0: no flaw
    std::uint64_t byte;
    const char* reason;
};

TEST(TextFlaws, FoundWhereTheTextBreaksInEveryChunking) {
    const std::string project = "#NAME:x\r\n#TENSES\r\n1:t\r\n#WORDS\r\n";
    const std::u16string projectU = u"#NAME:x\r\n#TENSES\r\n1:t\r\n#WORDS\r\n";
    const Case cases[] = {
        {"UTF-8 project", project + "go\r\n1:<p>\u00e9</p>\r\n#\r\n", 0, 0, ""},
        {"UTF-16LE in many scripts",
         utf16(projectU + u"\u4e0d\u4e0a\r\n\u4e0a\r\n\u0d20\u0d0a\n\u0a3e>\u2028#\r\n\U0001F600",
               true),
         0, 0, ""},
        {"UTF-16BE in many scripts",
         utf16(projectU + u"\u4e0d\u4e0a\r\n\u4e0a\r\n\u0d20\u0d0a\n\u0a3e>\u2028#\r\n\U0001F600",
               false),
         0, 0, ""},
        {"trailing NULs lose nothing", project + std::string(9, '\0'), 0, 0, ""},
        {"UTF-8 then UTF-16", project + utf16(u"go\r\n#\r\n", true), 5, 31, "no UTF-8"},
        {"UTF-8 with a NUL and more", project + "go" + std::string(1, '\0') + "\r\n#\r\n", 5, 33,
         "NUL"},
        {"Latin-1 byte", "#NAME:x\r\n#AUTHOR:Jos\xE9\r\n", 2, 20, "no UTF-8"},
        {"overlong UTF-8", "#NAME:\xC0\xAF\n", 1, 6, "no UTF-8"},
        {"UTF-8 cut inside a character", "#NAME:\xE2\x82", 1, 6, "middle"},
        {"UTF-16LE then UTF-8 with CR LF", utf16(projectU, true) + "go\r\n#\r\n", 5, 68,
         "mixes UTF-16 and UTF-8"},
        {"UTF-16BE then UTF-8 with LF", utf16(projectU + u"w", false) + "\n#\n", 5, 67,
         "mixes UTF-16 and UTF-8"},
        {"UTF-16LE, odd place", utf16(projectU + u"w", true) + "x\n#WORDS", 5, 68,
         "mixes UTF-16 and UTF-8"},
        {"lone high surrogate", utf16(u"#NAME:\r\n\xD800x", true), 2, 18, "half a UTF-16"},
        {"lone low surrogate", utf16(u"#NAME:\xDC00", false), 1, 14, "half a UTF-16"},
        {"high surrogate at the end", utf16(u"#NAME:\xD800", true), 1, 14, "half a UTF-16"},
        {"UTF-16 NUL and more", utf16(u"a\r\nb", true) + std::string(2, '\0') + utf16(u"c", true),
         2, 10, "NUL"},
    };
    for (const Case& c : cases) {
        // Chunks of 1, 2, 3 and 7 bytes cut characters and line breaks at every place; the last
        // size feeds the whole file at once.
        for (const std::size_t chunk :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, c.file.size() + 1}) {
            const std::optional<TextFlaw> flaw = inChunks(c.file, chunk);
            const std::string row = std::string(c.name) + ", chunks of " + std::to_string(chunk);
            if (c.line == 0) {
                EXPECT_FALSE(flaw) << row << ": " << flaw->reason << " at " << flaw->byte;
                continue;
            }
            ASSERT_TRUE(flaw) << row;
            EXPECT_EQ(flaw->line, c.line) << row;
            EXPECT_EQ(flaw->byte, c.byte) << row;
            EXPECT_NE(flaw->reason.find(c.reason), std::string::npos)
                << row << ": " << flaw->reason;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.file.data());
        // The whole-buffer findTextFlaw must agree on whether there is a flaw at all.
        EXPECT_EQ(findTextFlaw({bytes, c.file.size()}, kStarts).has_value(), c.line != 0) << c.name;
    }
}

// Long runs of ordinary characters are passed over several units at a time: a flaw right after
// such a run, or where a block of units is cut into chunks, is still found where it is, and
// the lines before it are still counted.
TEST(TextFlaws, FoundAfterLongRunsOfOrdinaryText) {
    struct Flawed {
        const char* name;
        std::u16string flaw;  // put after the run
        std::size_t unit;     // where in flaw the flaw lies
        const char* reason;   // empty: no flaw
    };
    const Flawed flaws[] = {
        {"lone low surrogate", u"\xDC00zz", 0, "half a UTF-16"},
        {"high surrogate before an ordinary unit", u"\xD800zz", 0, "half a UTF-16"},
        {"a NUL and more", std::u16string(u"\0z", 2), 0, "NUL"},
        {"a surrogate pair", u"\U0001F600zz", 0, ""},
        {"tab and line separator", u"\t\u2028z", 0, ""},
    };
    for (const Flawed& f : flaws) {
        for (const bool little : {true, false}) {
            // Run lengths 0 to 40 put the flaw at many different places relative to any group of
            // units the finder passes over together.
            for (std::size_t run = 0; run <= 40; ++run) {
                // Two lines before the run's line, the second as long as the run.
                const std::u16string before =
                    u"#NAME:x\r\n" + std::u16string(run, u'\u4e0a') + u"\r\n";
                // The run's line holds run % 13 + run letters, so it differs in length from the
                // line before and the flaw moves by uneven steps.
                const std::u16string text =
                    before + std::u16string(run % 13 + run, u'a') + f.flaw + u"\r\nend";
                const std::string file = utf16(text, little);
                // Two mark bytes plus two bytes per unit before the flaw: for run 20, before holds
                // 9 + 20 + 2 = 31 units and the letters number 7 + 20, so byte = 2 + 2 * 58 = 118.
                const std::uint64_t byte = 2 + 2 * (before.size() + run % 13 + run + f.unit);
                // Odd sizes split units between chunks; 16 and 17 place cuts at and just past
                // 16-byte boundaries.
                for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{16},
                                                std::size_t{17}, file.size() + 1}) {
                    const std::optional<TextFlaw> flaw = inChunks(file, chunk);
                    const std::string row = std::string(f.name) + (little ? ", LE" : ", BE") +
                                            ", run " + std::to_string(run) + ", chunks of " +
                                            std::to_string(chunk);
                    // An empty reason marks valid text: a surrogate pair, or TAB and a line
                    // separator.
                    if (*f.reason == 0) {
                        EXPECT_FALSE(flaw) << row << ": " << flaw->reason << " at " << flaw->byte;
                        continue;
                    }
                    ASSERT_TRUE(flaw) << row;
                    // The flaw lies on the run's line, the third, after #NAME:x and the line of
                    // run units.
                    EXPECT_EQ(flaw->line, 3u) << row;
                    EXPECT_EQ(flaw->byte, byte) << row;
                    EXPECT_NE(flaw->reason.find(f.reason), std::string::npos)
                        << row << ": " << flaw->reason;
                }
            }
        }
    }
}

}  // namespace
}  // namespace parlan::text
