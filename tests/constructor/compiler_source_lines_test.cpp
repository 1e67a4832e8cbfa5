// Reading a project source file piece by piece must give exactly the lines that decoding the
// whole file at once gives, wherever the pieces happen to end.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "constructor/compiler/SourceLines.h"
#include "engine/qpm/reader/qpm.h"
#include "platform/text/utf.h"
#include "tests/support/scratch_folder.h"

namespace parlan::constructor {
namespace {

using test::ScratchFolder;
using namespace std::string_literals;

// Writes the bytes exactly as given, with no mark or line ending added.
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    test::writeFile(path,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Two UTF-16 forms, each with its byte-order mark, and UTF-8 with and without its mark. The
// position in the enum is the number printed in the row names.
enum class Form { Utf16LE, Utf16BE, Utf8Mark, Utf8 };

// UTF-8 forms go through text::toUtf8 after an optional three-byte mark. UTF-16 forms write each
// code unit as two bytes in the form's order, so u'é' gives E9 00 little-endian and 00 E9
// big-endian. A character past U+FFFF goes out as its two surrogate units.
std::vector<std::uint8_t> encode(std::u16string_view text, Form form) {
    std::vector<std::uint8_t> out;
    if (form == Form::Utf8Mark || form == Form::Utf8) {
        if (form == Form::Utf8Mark) out = {0xEF, 0xBB, 0xBF};
        const std::string utf8 = text::toUtf8(text);
        out.insert(out.end(), utf8.begin(), utf8.end());
        return out;
    }
    const bool little = form == Form::Utf16LE;
    out = little ? std::vector<std::uint8_t>{0xFF, 0xFE} : std::vector<std::uint8_t>{0xFE, 0xFF};
    for (const char16_t c : text) {
        const auto low = static_cast<std::uint8_t>(c);
        const auto high = static_cast<std::uint8_t>(c >> 8);
        out.push_back(little ? low : high);
        out.push_back(little ? high : low);
    }
    return out;
}

std::vector<std::u16string> readAll(TSourceLines& lines) {
    std::vector<std::u16string> out;
    // Next fills line and returns false once no line is left, which ends the loop.
    for (std::u16string line; lines.Next(line);) out.push_back(line);
    return out;
}

struct TextCase {
    const char* name;
    std::u16string text;
};

// The NUL row is built with the s suffix so the string keeps its NULs; built from a plain literal
// it would end at the first one. The mark row puts U+FEFF inside the text, not only at its start.
const TextCase kTexts[] = {
    {"empty", u""},
    {"one line without a break", u"#AUTHOR:someone"},
    {"CR LF lines", u"a\r\nbb\r\n\r\nccc\r\n"},
    {"CR alone and LF alone", u"a\rb\nc\r\rd\n\ne"},
    {"line separator", u"a\u2028b\u2028"},
    {"NUL ends the text", u"a\r\nb\0\0\0"s},
    {"mark inside the text", u"\ufeffa\r\n\ufeffb"},
    {"characters outside ASCII", u"\u00e9t\u00e9\r\n\u65e5\u672c\r\n\U0001F600x\r\n"},
};

const Form kForms[] = {Form::Utf16LE, Form::Utf16BE, Form::Utf8Mark, Form::Utf8};

// Writes every text in every form and reads it back in pieces of several sizes; check gets the
// reader, the file's bytes, the text case and the row's name.
void ForEachSourceFile(const std::function<void(TSourceLines&, const std::vector<std::uint8_t>&,
                                                const TextCase&, const std::string&)>& check) {
    ScratchFolder folder;
    const std::filesystem::path path = folder / "project.txt";
    for (const TextCase& c : kTexts) {
        for (const Form form : kForms) {
            const std::vector<std::uint8_t> bytes = encode(c.text, form);
            writeBytes(path, bytes);
            // Sizes 8, 9 and 13 are small and uneven, so piece ends fall at many places inside
            // characters and between CR and LF. 1 << 20 is far larger than any of these files and
            // takes each at once. A row reads, for example, "CR LF lines, form 1, piece 9".
            for (const std::size_t piece : {8, 9, 13, 1 << 20}) {
                TSourceLines lines(path.string(), piece);
                check(lines, bytes, c,
                      std::string(c.name) + ", form " + std::to_string(static_cast<int>(form)) +
                          ", piece " + std::to_string(piece));
            }
        }
    }
}

TEST(SourceLines, PiecesGiveTheLinesOfTheWholeFile) {
    ForEachSourceFile([](TSourceLines& lines, const std::vector<std::uint8_t>& bytes,
                         const TextCase&, const std::string& row) {
        // The reference is the whole file decoded in one call; the reader working piece by piece
        // must give the same list.
        EXPECT_EQ(readAll(lines), qpm::DecodeTextStream(bytes)) << row;
    });
}

TEST(SourceLines, GeneratedTextsAcrossPieceEnds) {
    // Breaks of every kind at every distance from the ends of small pieces.
    std::mt19937 random(7);
    // The random engine has a fixed seed, so the same 200 texts come back on every run and a
    // failing round can be found again by its number. The alphabet mixes blanks, non-ASCII
    // letters, CR, LF, U+2028 and markup signs, so breaks and wide characters land at every
    // offset.
    const std::u16string alphabet = u"ab \u00e9\u65e5\r\n\u2028<:";
    ScratchFolder folder;
    const std::filesystem::path path = folder / "project.txt";
    for (int round = 0; round < 200; ++round) {
        std::u16string text;
        const std::size_t length = random() % 80;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        const Form form = kForms[random() % 4];
        const std::vector<std::uint8_t> bytes = encode(text, form);
        writeBytes(path, bytes);
        // Texts of 0 to 79 units are read in pieces of 8 to 16.
        const std::size_t piece = 8 + random() % 9;
        TSourceLines lines(path.string(), piece);
        EXPECT_EQ(readAll(lines), qpm::DecodeTextStream(bytes))
            << "round " << round << ", piece " << piece;
    }
}

// What the compile window's bar shows: never back, never past the file, the whole file at its end.
TEST(SourceLines, BytesTakenRunThroughTheFile) {
    ForEachSourceFile([](TSourceLines& lines, const std::vector<std::uint8_t>& bytes,
                         const TextCase& c, const std::string& row) {
        std::uint64_t before = lines.BytesTaken();
        for (std::u16string line; lines.Next(line);) {
            EXPECT_GE(lines.BytesTaken(), before) << row;
            EXPECT_LE(lines.BytesTaken(), bytes.size()) << row;
            before = lines.BytesTaken();
        }
        // A NUL ends the text, so the reader may stop before the bytes after it. Only texts
        // without a NUL must have counted every byte by their end.
        if (c.text.find(u'\0') == std::u16string::npos) {
            EXPECT_EQ(lines.BytesTaken(), bytes.size()) << row;
        }
        lines.Rewind();
        // The bound is 3 because the mark is taken again after a rewind: three bytes in UTF-8, two
        // in UTF-16.
        EXPECT_LE(lines.BytesTaken(), 3u) << row << ": only the mark after a rewind";
    });
}

TEST(SourceLines, ReplacedLinesAndRewind) {
    ScratchFolder folder;
    const std::filesystem::path path = folder / "project.txt";
    writeBytes(path, encode(u"one\r\ntwo\r\nthree\r\n", Form::Utf16LE));
    TSourceLines lines(path.string(), 8);
    std::u16string line;
    ASSERT_TRUE(lines.Next(line));
    ASSERT_TRUE(lines.Next(line));
    // Index is that of the last line Next gave, counted from 0, so after two calls the line "two"
    // is at 1.
    EXPECT_EQ(lines.Index(), 1u);
    lines.Replace(lines.Index(), u"TWO");
    lines.Rewind();
    // The replacement outlives a rewind, and a second rewind gives it again, so it is kept rather
    // than used once.
    EXPECT_EQ(readAll(lines), (std::vector<std::u16string>{u"one", u"TWO", u"three"}));
    lines.Rewind();
    EXPECT_EQ(readAll(lines), (std::vector<std::u16string>{u"one", u"TWO", u"three"}));
}

TEST(SourceLines, MissingFileNamesIt) {
    ScratchFolder folder;
    const std::string path = (folder / "absent.txt").string();
    try {
        TSourceLines lines(path);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The message must contain the full path of the file that could not be opened.
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

TEST(SourceLines, ALineNoStreamCouldHoldStopsTheReading) {
    const ScratchFolder folder;
    // In UTF-16 each x takes two bytes, so this one line needs kMaxRootStreamBytes + 2 bytes, past
    // the limit.
    const std::u16string longLine(qpm::kMaxRootStreamBytes / 2 + 1, u'x');
    writeBytes(folder / "long.txt",
               encode(u"first\r\n" + longLine + u"\r\nlast\r\n", Form::Utf16LE));
    TSourceLines lines((folder / "long.txt").string());
    std::u16string line;
    ASSERT_TRUE(lines.Next(line));
    EXPECT_EQ(line, u"first");
    try {
        lines.Next(line);
        ADD_FAILURE() << "the long line was read";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Line 2 of"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace parlan::constructor
