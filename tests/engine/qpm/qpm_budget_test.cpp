/*
 * Checks the QPM reader's limits on files from WriteQpmBomb. A ".index" or ".tenses" list past its
 * line or byte budget must make the Tqpm constructor throw a QpmError that names the file, the
 * stream and the limit, while a list at exactly its line budget still loads. A page past its
 * budget reads as empty, and the other pages and words still read. Each case writes a fresh file
 * into its own scratch folder. A last table checks that the joined decoder agrees with decoding
 * line by line and appending CR LF.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/qpm/reader/qpm.h"
#include "tests/engine/qpm/qpm_bombs.h"
#include "tests/support/scratch_folder.h"

namespace parlan::qpm {
namespace {

using parlan::test::ScratchFolder;
using test::QpmBomb;

// Pages read back with CR LF after their last line, so the page written as
// "<HTML><BODY>run</BODY></HTML>" returns with "\r\n" added.
const std::u16string kRunPage = u"<HTML><BODY>run</BODY></HTML>\r\n";

std::string writeBomb(const ScratchFolder& folder, const QpmBomb& bomb) {
    std::string path = (folder / "bomb.qpm").string();
    test::WriteQpmBomb(path, bomb);
    return path;
}

TEST(TqpmBudgets, RootListsPastTheirBudgetFailTheLoad) {
    // 100 characters and CR LF: a line of 204 bytes.
    const std::u16string longLine = std::u16string(100, u'w') + u"\r\n";
    struct Case {
        const char* name;
        QpmBomb bomb;
        const char* stream;
        const char* fragment;
    };
    const std::vector<Case> cases = {
        {"index of one-letter lines, one past the line budget",
         {.index = {u"a\r\n", kMaxListLines + 1}},
         ".index",
         "lines"},
        {"index of one-letter lines separated by lone LF",
         {.index = {u"a\n", kMaxListLines + 1}},
         ".index",
         "lines"},
        {"tense list one past the line budget",
         {.tenses = {u"0:t\r\n", kMaxListLines + 1}},
         ".tenses",
         "lines"},
        {"index text past the byte budget in few long lines",
         {.index = {longLine, kMaxRootStreamBytes / 204 + 1}},
         ".index",
         "limit of 64 MiB"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const std::string path = writeBomb(folder, c.bomb);
        // Loading must throw. If it succeeds, the failure reports how much was loaded so the case
        // can be told apart from the others.
        try {
            const Tqpm qpm(path);
            ADD_FAILURE() << c.name << ": loaded " << qpm.WordCount() << " words and "
                          << qpm.Tenses().size() << " tenses";
        } catch (const QpmError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find(c.stream), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find(c.fragment), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(TqpmBudgets, ListAtItsLineBudgetStillLoads) {
    ScratchFolder folder;
    // Exactly kMaxListLines tenses, each "7:t". The last one, at index kMaxListLines - 1, must
    // still read as number 7 and name "t". The index is untouched, so the words go and run remain.
    const std::string path = writeBomb(folder, {.tenses = {u"7:t\r\n", kMaxListLines}});
    const Tqpm qpm(path);
    ASSERT_EQ(qpm.Tenses().size(), kMaxListLines);
    EXPECT_EQ(qpm.TenseNumber(static_cast<std::int32_t>(kMaxListLines - 1)), 7);
    EXPECT_EQ(qpm.TenseName(static_cast<std::int32_t>(kMaxListLines - 1)), u"t");
    EXPECT_EQ(qpm.WordCount(), 2);
    EXPECT_EQ(qpm.ReadNumberedText(u"run", 0), kRunPage);
}

TEST(TqpmBudgets, PagePastItsBudgetReadsAsEmptyAndTheReaderGoesOn) {
    // 9 units of 2 bytes. fitting subtracts the 2-byte mark from the budget, so fitting units plus
    // the mark stay within kMaxPageBytes, and fitting + 1 units exceed it by fewer than 18 bytes.
    const std::u16string unit = u"<b>go</b>";  // 18 bytes
    const std::uint64_t fitting = (kMaxPageBytes - 2) / 18;
    struct Case {
        const char* name;
        std::uint64_t repeat;
        bool readable;
    };
    const std::vector<Case> cases = {
        {"page one unit past the budget", fitting + 1, false},
        {"page of four times the budget", 4 * fitting, false},
        {"page as large as the budget allows", fitting, true},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const Tqpm qpm(writeBomb(folder, {.page = {unit, c.repeat}}));
        const std::u16string page = qpm.ReadNumberedText(u"go", 0);
        if (c.readable) {
            // The page has no line break, so it reads as one line: repeat * 9 units plus the 2
            // units of the CR LF the reader adds.
            ASSERT_EQ(page.size(), c.repeat * unit.size() + 2) << c.name;
            EXPECT_EQ(page.substr(0, unit.size()), unit) << c.name;
            EXPECT_EQ(page.substr(page.size() - unit.size() - 2), unit + u"\r\n") << c.name;
        } else {
            EXPECT_TRUE(page.empty()) << c.name << ": " << page.size() << " units";
        }
        // The failed page stays local: the other word's page and the word lookup work as before.
        EXPECT_EQ(qpm.ReadNumberedText(u"run", 0), kRunPage) << c.name;
        EXPECT_TRUE(qpm.FindWord(u"go")) << c.name;
    }
}

std::vector<std::uint8_t> utf16Bytes(std::u16string_view text, bool little) {
    std::vector<std::uint8_t> out =
        little ? std::vector<std::uint8_t>{0xFF, 0xFE} : std::vector<std::uint8_t>{0xFE, 0xFF};
    for (const char16_t c : text) {
        const auto low = static_cast<std::uint8_t>(c & 0xFF);
        const auto high = static_cast<std::uint8_t>(c >> 8);
        out.push_back(little ? low : high);
        out.push_back(little ? high : low);
    }
    return out;
}

// The page text is made in one pass; it must be exactly the lines, each followed by CR LF.
TEST(TqpmBudgets, JoinedDecodingGivesEveryLineFollowedByCrLf) {
    // Each case gives the raw stream bytes and the text expected once every line is followed by CR
    // LF. A lone CR, a lone LF and U+2028 each end a line, and LF CR counts as two breaks. A NUL
    // ends the text and a trailing odd byte is dropped. Bytes without a UTF-16 mark read as UTF-8,
    // and empty input gives empty text with no CR LF.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::u16string joined;
    };
    const std::vector<Case> cases = {
        {"lines ended by CR LF", utf16Bytes(u"a\r\nb\r\n", true), u"a\r\nb\r\n"},
        {"last line without a break", utf16Bytes(u"a\r\nb", true), u"a\r\nb\r\n"},
        {"lone CR and lone LF", utf16Bytes(u"a\rb\nc", true), u"a\r\nb\r\nc\r\n"},
        {"LF CR is two breaks", utf16Bytes(u"a\n\rb", true), u"a\r\n\r\nb\r\n"},
        {"line separator", utf16Bytes(u"a\u2028b", true), u"a\r\nb\r\n"},
        {"empty lines kept", utf16Bytes(u"\r\n\r\nx", true), u"\r\n\r\nx\r\n"},
        {"NUL ends the text", utf16Bytes(std::u16string(u"a\r\nb\0c\r\n", 8), true), u"a\r\nb\r\n"},
        {"CR just before NUL", utf16Bytes(std::u16string(u"a\r\0\n", 4), true), u"a\r\n"},
        {"mark only", {0xFF, 0xFE}, u""},
        {"odd trailing byte ignored", {0xFF, 0xFE, 'a', 0, 'b'}, u"a\r\n"},
        {"big-endian", utf16Bytes(u"\u00e9\u4e2d\nz", false), u"\u00e9\u4e2d\r\nz\r\n"},
        {"UTF-8 with its mark", {0xEF, 0xBB, 0xBF, 'o', 0xC3, 0xA9, '\n'}, u"o\u00e9\r\n"},
        {"UTF-8 without a mark", {'x', '\r', 'y'}, u"x\r\ny\r\n"},
        {"nothing", {}, u""},
    };
    for (const Case& c : cases) {
        // Both paths must give the same text: the joined decoder, and the line list with CR LF
        // appended to each line.
        EXPECT_EQ(DecodeTextStreamJoined(c.bytes), c.joined) << c.name;
        std::u16string viaLines;
        for (const std::u16string& line : DecodeTextStream(c.bytes)) viaLines += line + u"\r\n";
        EXPECT_EQ(viaLines, c.joined) << c.name << " (line by line)";
    }
}

}  // namespace
}  // namespace parlan::qpm
