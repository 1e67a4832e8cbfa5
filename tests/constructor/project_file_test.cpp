// The project source file: the lines written, the bytes on disk, and reading back whatever
// encoding, line breaks and damage a file comes with.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "constructor/project/Project.h"
#include "constructor/project/ProjectFile.h"
#include "constructor/project/html_constants.h"
#include "engine/qpm/reader/qpm.h"
#include "platform/text/utf.h"
#include "tests/support/scratch_folder.h"

// Counts the allocations of at least kLargeAllocation bytes made while gCountAllocations is set:
// what reading a project allocates per page shows there.
namespace {
// Set only around the one OpenProject call whose allocations are measured, so the setup and the
// checks that follow are not counted; atomic because every replaced operator new reads it.
std::atomic<bool> gCountAllocations{false};
// Reset to zero before each measured open and compared against a bound afterwards.
std::atomic<std::size_t> gLargeAllocations{0};
// The pages in the view test carry 1500 U+4E2D units each, which is 3000 bytes in UTF-16 and 4500
// in UTF-8, so any copy of a page lands above this 2048-byte threshold.
constexpr std::size_t kLargeAllocation = 2048;
}  // namespace

// The replacements pair malloc with free; GCC sees the free of what "new" gave where it inlines
// them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Replaces the global throwing new so every large request made while counting is seen.
void* operator new(std::size_t size) {
    if (size >= kLargeAllocation && gCountAllocations) ++gLargeAllocations;
    // A zero-byte request asks malloc for one byte, so it gets a real block rather than a null
    // that would be taken for failure and thrown as bad_alloc.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
// The standard library asks for some buffers without exceptions (a stable sort's); they are
// freed by the plain delete, so they must come from the same malloc.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    // Counted like the throwing form, so buffers requested without exceptions also show in the
    // total; on failure it returns null instead of throwing.
    if (size >= kLargeAllocation && gCountAllocations) ++gLargeAllocations;
    return std::malloc(size == 0 ? 1 : size);
}
// Every replacement new takes its memory from malloc, so each delete form hands it back with free.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept {
    std::free(memory);
}
// The sized form ignores the size, since free needs none.
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace parlan::constructor {
namespace {

// Converting to UTF-8 lets gtest print failing values as readable text.
std::string utf8(std::u16string_view s) {
    return text::toUtf8(s);
}

// Converts each line in order; the vector is reserved once to the input's size.
std::vector<std::string> utf8(const std::vector<std::u16string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& l : lines) out.push_back(text::toUtf8(l));
    return out;
}

// Bytes of text in UTF-16LE (little) or UTF-16BE, without a byte-order mark.
std::string utf16Bytes(std::u16string_view text, bool little) {
    // Each UTF-16 unit is split into its low and high byte. For example, U+00E9 gives E9 00 in
    // little-endian order and 00 E9 in big-endian order. A surrogate pair is simply two units and
    // passes through unchanged.
    std::string out;
    for (char16_t c : text) {
        const char lo = static_cast<char>(c & 0xFF);
        const char hi = static_cast<char>(c >> 8);
        out += little ? lo : hi;
        out += little ? hi : lo;
    }
    return out;
}

// Each test gets its own scratch folder, and path() places a file name inside it.
class ProjectFile : public ::testing::Test {
protected:
    test::ScratchFolder scratch_{"parlan-qpm-source"};

    std::string path(const std::string& name) const { return (scratch_ / name).string(); }

    /// An advanced project with every field, two tenses and two words with pages.
    TProject fullProject(const std::string& name) const {
        TProject p;
        // Passing false starts without the single "0:All tenses" tense that NewProject(true, ...)
        // saves, so the two tenses added below are the only ones, numbered 1 and 2.
        p.NewProject(false, path(name));
        p.author = u"Ana P\u00e9rez";
        p.email = u"ana@example.org";
        p.name = u"Espa\u00f1ol";
        p.code = u"spa";
        p.family = u"Indo-European";
        p.copyright = u"Copyright (c) Ana 2024";
        // The CR LF here is written out as one space ("first line second line"), so it does not
        // come back as set.
        p.summary = u"first line\r\nsecond line";
        p.description = u"<html><body><p>A language \u4e2d</p></body></html>";
        p.AddTense(u"presente");
        p.AddTense(u"pret\u00e9rito");
        // AddWord returns the new word's index. The pages are stored under tense numbers 1 and 2,
        // as "1:<p>voy</p>" and "2:<p>fui</p>", and "comer" is left without pages.
        p.SelectWord(p.AddWord(u"ir"));
        p.SelectTense(0);
        p.StoreCurrentPage(u"<p>voy</p>");
        p.SelectTense(1);
        p.StoreCurrentPage(u"<p>fui</p>");
        p.AddWord(u"comer");
        return p;
    }
};

TEST_F(ProjectFile, LinesOfAProjectInTheirOrder) {
    TProject p = fullProject("a.txt");
    // The header keys come in a fixed order, independent of the order the fields were set, and the
    // code goes under #SIL. Words are listed sorted, so "comer" precedes "ir". Each word is
    // followed by its pages and a closing "#".
    EXPECT_EQ(
        utf8(ProjectSourceLines(p)),
        (std::vector<std::string>{
            "#AUTHOR:Ana P\u00e9rez", "#EMAIL:ana@example.org", "#FAMILY:Indo-European",
            "#SUMMARY:first line second line", "#SIL:spa", "#COPYRIGHT:Copyright (c) Ana 2024",
            "#NAME:Espa\u00f1ol", "#DESCRIPTION:<html><body><p>A language \u4e2d</p></body></html>",
            "#TENSES", "1:presente", "2:pret\u00e9rito", "#WORDS", "comer", "#", "ir",
            "1:<p>voy</p>", "2:<p>fui</p>", "#"}));
}

TEST_F(ProjectFile, SummaryAndCopyrightLines) {
    struct Case {
        const char* name;
        std::u16string summary;
        std::u16string copyright;
        std::string summaryLine;
        std::string copyrightLine;
    };
    const Case cases[] = {
        {"blank line between two lines", u"a\r\n\r\nb", u"c", "#SUMMARY:a b", "#COPYRIGHT:c"},
        {"one pass over blanks", u"a   b\r\n\r\n\r\nc", std::u16string(kCopyrightPlaceholder),
         "#SUMMARY:a  b  c", "#COPYRIGHT:"},
        {"line feeds of the widgets", u"a\nb", u"", "#SUMMARY:a b", "#COPYRIGHT:"},
    };
    for (const Case& c : cases) {
        TProject p;
        p.NewProject(true, "");
        p.summary = c.summary;
        p.copyright = c.copyright;
        const auto lines = utf8(ProjectSourceLines(p));
        EXPECT_EQ(lines[3], c.summaryLine) << c.name;
        EXPECT_EQ(lines[5], c.copyrightLine) << c.name;
    }
}

// On writing, a page without a leading number is dropped, and breaks inside a page are removed
// without a space, so "a\nb" becomes "ab", unlike the summary.
TEST_F(ProjectFile, PagesThatAreNoNumberedLinesAreLeftOutAndBreaksRemoved) {
    TProject p;
    p.NewProject(true, "");
    p.SelectWord(p.AddWord(u"go"));
    p.AppendPage(0, u"no number");
    p.AppendPage(0, u"7:<p>a\nb</p>");
    p.description = u"<p>\r\nx</p>\r\n";
    const auto lines = utf8(ProjectSourceLines(p));
    // The description's CR LF pairs are removed outright, so "<p>\r\nx</p>\r\n" becomes
    // "<p>x</p>".
    EXPECT_EQ(lines[7], "#DESCRIPTION:<p>x</p>");
    // The last four lines are the word marker, the one word, its only surviving page, and the
    // closing "#".
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"#WORDS", "go", "7:<p>ab</p>", "#"}));
}

TEST_F(ProjectFile, SavedBytesAreUtf16WithAMarkAndCrLfAfterEveryLine) {
    TProject p;
    p.NewProject(true, path("small.txt"));
    p.name = u"\u00e9";
    // Set beforehand so the check after saving shows that SaveProject clears it.
    p.SetModified(true);
    SaveProject(p);
    EXPECT_FALSE(p.Modified());
    // A standard project writes its one "0:All tenses" tense. With no words, "#WORDS" is the last
    // line, and CR LF follows every line including that one.
    const std::u16string text =
        u"#AUTHOR:\r\n#EMAIL:\r\n#FAMILY:\r\n#SUMMARY:\r\n#SIL:\r\n#COPYRIGHT:\r\n#NAME:\u00e9\r\n"
        u"#DESCRIPTION:\r\n#TENSES\r\n0:All tenses\r\n#WORDS\r\n";
    // FF FE is the UTF-16LE byte-order mark, written before the text.
    EXPECT_EQ(test::readFile(path("small.txt")), "\xFF\xFE" + utf16Bytes(text, true));
}

TEST_F(ProjectFile, SaveFailureThrowsAndKeepsTheProjectModified) {
    TProject p;
    // The parent folder does not exist, and saving must throw rather than create it.
    p.NewProject(true, path("missing-folder/x.txt"));
    p.SetModified(true);
    EXPECT_THROW(SaveProject(p), std::exception);
    EXPECT_TRUE(p.Modified());
    EXPECT_FALSE(std::filesystem::exists(path("missing-folder")));
}

TEST_F(ProjectFile, SaveAndReopenGivesTheSameProject) {
    TProject saved = fullProject("round.txt");
    SaveProject(saved);
    TProject read;
    // The project starts under another name so the check below shows that opening replaces it.
    read.NewProject(true, "/elsewhere/untitled.txt");
    OpenProject(read, path("round.txt"));
    EXPECT_EQ(read.FileName(), path("round.txt"));
    EXPECT_EQ(read.author, saved.author);
    EXPECT_EQ(read.email, saved.email);
    EXPECT_EQ(read.name, saved.name);
    EXPECT_EQ(read.code, saved.code);
    EXPECT_EQ(read.family, saved.family);
    EXPECT_EQ(read.copyright, saved.copyright);
    // The summary's line break was flattened to a space when written, so the read value differs
    // from the saved one.
    EXPECT_EQ(read.summary, u"first line second line");
    // The description comes back broken after every tag, as the editor is given it.
    EXPECT_EQ(read.description,
              u"<html>\r\n<body>\r\n<p>\r\nA language \u4e2d</p>\r\n</body>\r\n</html>\r\n");
    EXPECT_EQ(read.Tenses(), saved.Tenses());
    EXPECT_EQ(read.Words(), saved.Words());
    // Two tenses make the project non-standard. Opening selects the first tense and word and
    // leaves the project unmodified.
    EXPECT_FALSE(read.IsStandard());
    EXPECT_EQ(read.SelectedTense(), 0);
    EXPECT_EQ(read.SelectedWord(), 0);
    EXPECT_FALSE(read.Modified());
    // The description differs in memory, but its breaks are removed on writing, so both projects
    // give the same lines.
    EXPECT_EQ(ProjectSourceLines(read), ProjectSourceLines(saved));
}

// Only the name must match, case included, and the list must hold exactly one tense; the tense
// number does not matter.
TEST_F(ProjectFile, StandardnessComesFromTheTenseList) {
    struct Case {
        const char* name;
        std::vector<std::u16string> tenseLines;
        bool standard;
    };
    const Case cases[] = {
        {"the one tense", {u"0:All tenses"}, true},
        {"another number", {u"5:All tenses"}, true},
        {"another name", {u"0:all tenses"}, false},
        {"two tenses", {u"0:All tenses", u"1:more"}, false},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> lines{u"#TENSES"};
        lines.insert(lines.end(), c.tenseLines.begin(), c.tenseLines.end());
        TProject p;
        // ReadProjectLines takes lines already decoded. Lines that end after the tense list, with
        // no #WORDS, read without error here.
        ReadProjectLines(p, lines, "f.txt");
        EXPECT_EQ(p.IsStandard(), c.standard) << c.name;
        // With no tenses, the selection is -1; otherwise it is the first tense.
        EXPECT_EQ(p.SelectedTense(), c.tenseLines.empty() ? -1 : 0) << c.name;
    }
}

TEST_F(ProjectFile, PlaceholderCopyrightRoundTrip) {
    TProject p;
    p.NewProject(true, path("c.txt"));
    SaveProject(p);
    TProject read;
    OpenProject(read, path("c.txt"));
    EXPECT_EQ(read.copyright, kCopyrightPlaceholder);
}

TEST_F(ProjectFile, HeaderKeys) {
    struct Case {
        const char* name;
        std::u16string line;
        // A pointer to member lets one loop check a different field per case.
        std::u16string TProject::*field;
        std::u16string value;
    };
    // A key in another case still picks its field, but the field gets the whole line with its key.
    // Only the first copy of a key is stripped, so "#NAME:x#NAME:y" gives "x#NAME:y". An unknown
    // key changes no field.
    const Case cases[] = {
        {"author", u"#AUTHOR:me", &TProject::author, u"me"},
        {"lower-case key keeps its text", u"#author:me", &TProject::author, u"#author:me"},
        {"mixed case key keeps its text", u"#Email:a@b", &TProject::email, u"#Email:a@b"},
        {"key again later in the value", u"#NAME:x#NAME:y", &TProject::name, u"x#NAME:y"},
        {"code", u"#SIL:deu", &TProject::code, u"deu"},
        {"family", u"#FAMILY:Uralic", &TProject::family, u"Uralic"},
        {"summary", u"#SUMMARY:s", &TProject::summary, u"s"},
        {"copyright", u"#COPYRIGHT:(c)", &TProject::copyright, u"(c)"},
        {"unknown line ignored", u"#NOTE:x", &TProject::author, u""},
    };
    for (const Case& c : cases) {
        TProject p;
        // "#TENSES" follows each header line so the header ends the way it does in a file.
        ReadProjectLines(p, {c.line, u"#TENSES"}, "f.txt");
        EXPECT_EQ(utf8(p.*(c.field)), utf8(c.value)) << c.name;
    }
}

TEST_F(ProjectFile, TensesAndWordsAsTheFileListsThem) {
    // The file shows that the tense number is split off at the first colon only, that "#words" in
    // lower case still starts the words, and that lines without a number, such as "not a tense"
    // and "junk", are dropped.
    const std::vector<std::u16string> lines{
        u"#NAME:x",           u"#TENSES", u"2:past", u"not a tense",
        u"1:present: simple", u"#words",  u"zeta",   u"1:z one",
        u"9:no such tense",   u"junk",    u"#",      u"alpha",
        u"2:a two",           u"#"};
    TProject p;
    ReadProjectLines(p, lines, "f.txt");
    // Tenses keep the file's order and numbers (2 then 1) and are not renumbered.
    EXPECT_EQ(p.Tenses(), (std::vector<TTense>{{u"past", 2}, {u"present: simple", 1}}));
    // Unsorted in the file, sorted in the list, each with the pages that followed it.
    EXPECT_EQ(p.Words(), (std::vector<TWord>{{u"alpha", {u"2:a two"}},
                                             {u"zeta", {u"1:z one", u"9:no such tense"}}}));
    EXPECT_EQ(p.SelectedWord(), 0);
    // The selected tense 0 has number 2, so alpha's "2:a two" is loaded with its prefix stripped
    // and CR LF added.
    EXPECT_EQ(p.LoadCurrentPage(), u"a two\r\n");  // tense 0 is "past", number 2
    p.SelectTense(1);
    // Tense index 1 has number 1, and alpha has no such page, so the new-page template comes back.
    EXPECT_EQ(p.LoadCurrentPage(), kNewPageTemplate);
}

// Words in any order land where adding them one by one in the file's order puts them: sorted,
// and words that sort equal (in other letters, or twice) in the order the file gives them.
TEST_F(ProjectFile, WordsInAnyOrderAsAddingThemOneByOne) {
    struct Row {
        const char* name;
        std::vector<std::u16string> words;
    };
    const Row rows[] = {
        {"sorted", {u"alpha", u"beta", u"gamma"}},
        {"reversed", {u"zeta", u"eta", u"delta", u"beta", u"alpha"}},
        {"equal but for case", {u"Go", u"be", u"GO", u"go", u"Be", u"at"}},
        {"the same word twice", {u"run", u"go", u"run", u"go"}},
        {"an empty word", {u"b", u"", u"a"}},
    };
    for (const Row& row : rows) {
        std::vector<std::u16string> lines{u"#TENSES", u"1:t", u"#WORDS"};
        TProject expected;
        expected.NewProject(false, "f.txt");
        for (std::size_t w = 0; w < row.words.size(); ++w) {
            // Numbering each page by position tells two copies of the same word apart, so the
            // check also covers their order.
            const std::u16string page = u"1:page " + text::toUtf16(std::to_string(w));
            lines.insert(lines.end(), {row.words[w], page, u"#"});
            // InsertWord returns where the word went, and its page is appended at that index, as
            // reading does for each word in file order.
            expected.AppendPage(expected.InsertWord(row.words[w]), page);
        }
        TProject p;
        ReadProjectLines(p, lines, "f.txt");
        EXPECT_EQ(p.Words(), expected.Words()) << row.name;
    }
}

// A saved file is read in pieces: whatever falls on a piece's end, the lines are those of the
// whole file decoded at once.
TEST_F(ProjectFile, LinesAcrossTheEndsOfThePiecesAFileIsReadIn) {
    // 2^21 is 2,097,152 units. The mark is unit 0, so text index i sits at file unit i + 1.
    constexpr std::size_t kPiece = std::size_t{1} << 21;  // units, the mark included
    struct Row {
        const char* name;
        std::size_t at;        // unit where the break after the long page starts
        std::u16string after;  // the break and what follows the long page
        bool oddByte;          // a last byte without its other half
    };
    const Row rows[] = {
        {"CR LF split by the piece end", kPiece - 1, u"\r\n#\r\n", false},
        {"CR alone at the piece end", kPiece - 1, u"\r#\r\n", false},
        {"LF first in the next piece", kPiece, u"\n#\n", false},
        {"line separator first in the next piece", kPiece, u"\u2028#\u2028", false},
        {"page across the piece end", kPiece + 100, u"\r\n#\r\n", false},
        {"odd byte at the end", kPiece - 1, u"\r\n#\r\n", true},
    };
    for (const Row& row : rows) {
        // This prefix is 36 units long: 9 + 9 + 5 + 8 + 3 for the five lines, plus 2 for "1:".
        std::u16string text = u"#NAME:x\r\n#TENSES\r\n1:t\r\n#WORDS\r\nw\r\n1:";
        // The p's fill up to text index at - 1, so the first unit of the break falls exactly at
        // file unit at. With kPiece - 1, a CR is the last unit of the first piece.
        text.append(row.at - 1 - text.size(), u'p');
        text += row.after + u"v\r\n1:tail\r\n#\r\n";
        std::string bytes = "\xFF\xFE" + utf16Bytes(text, true);
        // A trailing byte with no partner leaves an odd byte count for the reader to deal with at
        // the end.
        if (row.oddByte) bytes += 'z';
        scratch_.write("pieces.txt", bytes);
        TProject whole;
        // The reference reading decodes all the bytes in one call, so any split across pieces
        // shows as a difference.
        ReadProjectLines(
            whole, qpm::DecodeTextStream(std::vector<std::uint8_t>(bytes.begin(), bytes.end())),
            path("pieces.txt"));
        TProject read;
        OpenProject(read, path("pieces.txt"));
        EXPECT_EQ(read.Words(), whole.Words()) << row.name;
        EXPECT_EQ(read.Tenses(), whole.Tenses()) << row.name;
        EXPECT_EQ(read.name, u"x") << row.name;
        ASSERT_FALSE(read.Words().empty()) << row.name;
        // The page holds at - 1 - 36 p's plus "1:". For kPiece - 1, that is 2,097,151 - 37 + 2 =
        // 2,097,116 units.
        EXPECT_EQ(read.Words().back().pages.at(0).Text().size(), row.at - 1 - 36 + 2) << row.name;
    }
}

TEST_F(ProjectFile, EveryByteOrderMarkAndLineBreak) {
    // é and 中 take two and three bytes in UTF-8, and one unit each in UTF-16.
    const std::u16string lines[] = {
        u"#NAME:\u00e9\u4e2d", u"#TENSES", u"1:t", u"#WORDS", u"w", u"1:p", u"#"};
    struct Encoding {
        const char* name;
        std::string mark;
        int kind;  // 0 UTF-16LE, 1 UTF-16BE, 2 UTF-8
    };
    // Four encodings times four breaks gives sixteen files. Bytes without a mark are written as
    // UTF-8.
    const Encoding encodings[] = {{"UTF-16LE", "\xFF\xFE", 0},
                                  {"UTF-16BE", "\xFE\xFF", 1},
                                  {"UTF-8 with mark", "\xEF\xBB\xBF", 2},
                                  {"no mark", "", 2}};
    // U+2028 is accepted as a line break in every encoding, alongside CR LF, a lone CR and a lone
    // LF.
    const std::u16string breaks[] = {u"\r\n", u"\r", u"\n", u"\u2028"};
    int n = 0;
    for (const Encoding& e : encodings) {
        for (const std::u16string& lineBreak : breaks) {
            std::u16string text;
            for (const auto& l : lines) text += l + lineBreak;
            const std::string bytes =
                e.mark + (e.kind == 2 ? text::toUtf8(text) : utf16Bytes(text, e.kind == 0));
            // n gives each file its own name and is already incremented when the row label is
            // built, so labels count from 1.
            const std::string name = "enc" + std::to_string(n++) + ".txt";
            scratch_.write(name, bytes);
            TProject p;
            OpenProject(p, path(name));
            const std::string row = std::string(e.name) + " break " + std::to_string(n);
            EXPECT_EQ(utf8(p.name), "\u00e9\u4e2d") << row;
            EXPECT_EQ(p.Tenses(), (std::vector<TTense>{{u"t", 1}})) << row;
            EXPECT_EQ(p.Words(), (std::vector<TWord>{{u"w", {u"1:p"}}})) << row;
        }
    }
}

TEST_F(ProjectFile, ShortFilesFailAfterKeepingWhatWasRead) {
    struct Case {
        const char* name;
        std::vector<std::u16string> lines;
        std::string message;
    };
    // The number in the message equals the count of lines given: 0 for none, and 10 for the
    // unclosed word, one past the last index.
    const Case cases[] = {
        {"empty file", {}, "List index out of bounds (0)"},
        {"word never closed",
         {u"#COPYRIGHT:", u"#TENSES", u"1:one", u"2:two", u"#WORDS", u"go", u"1:went", u"#", u"see",
          u"2:saw"},
         "List index out of bounds (10)"},
    };
    for (const Case& c : cases) {
        TProject p;
        // Prior state that the read must replace even when it fails.
        p.NewProject(true, "/before/untitled.txt");
        p.author = u"before";
        p.SetModified(true);
        try {
            ReadProjectLines(p, c.lines, "/after/f.txt");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ProjectFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
        // What was read stays, and the finishing steps ran.
        EXPECT_EQ(p.FileName(), "/after/f.txt") << c.name;
        EXPECT_EQ(p.author, u"") << c.name;
        EXPECT_EQ(p.copyright, kCopyrightPlaceholder) << c.name;
        EXPECT_FALSE(p.Modified()) << c.name;
        // Nothing was read from an empty list, so there are no tenses and the project is not
        // standard.
        if (c.lines.empty()) {
            EXPECT_TRUE(p.Tenses().empty()) << c.name;
            EXPECT_FALSE(p.IsStandard()) << c.name;
            continue;
        }
        EXPECT_EQ(p.Tenses().size(), 2u) << c.name;
        EXPECT_EQ(p.SelectedTense(), 0) << c.name;
        EXPECT_EQ(p.Words(), (std::vector<TWord>{{u"go", {u"1:went"}}, {u"see", {u"2:saw"}}}))
            << c.name;
        EXPECT_EQ(p.SelectedWord(), 0) << c.name;
    }
}

TEST_F(ProjectFile, ProgressIsReportedAndGivingUpChangesNothing) {
    TProject saved = fullProject("kept.txt");
    SaveProject(saved);
    // The saved bytes, kept to show that the cancelled save below leaves them alone.
    const std::string before = test::readFile(scratch_ / "kept.txt");

    FileProgress opening;
    TProject opened;
    OpenProject(opened, path("kept.txt"), &opening);
    // Opening counts bytes, so both totals equal the file's size.
    EXPECT_EQ(opening.total, before.size());
    EXPECT_EQ(opening.done, before.size());
    FileProgress saving;
    SaveProject(opened, &saving);
    // Saving counts one step per word plus one: with two words, the total is 3 and done stops at
    // 2.
    EXPECT_EQ(saving.total, opened.Words().size() + 1);
    EXPECT_EQ(saving.done, opened.Words().size());

    saved.author = u"changed";
    saved.SetModified(true);
    FileProgress givenUp;
    // With cancel set, the save throws FileOperationCancelled.
    givenUp.cancel = true;
    EXPECT_THROW(SaveProject(saved, &givenUp), FileOperationCancelled);
    EXPECT_EQ(test::readFile(scratch_ / "kept.txt"), before) << "the file keeps what it held";
    // Exactly one entry remains in the folder, so nothing written for the cancelled save stays.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary left behind";
    EXPECT_TRUE(saved.Modified());

    TProject p;
    p.NewProject(true, "/before/untitled.txt");
    p.author = u"kept";
    // A cancelled open leaves the author and file name as they were.
    EXPECT_THROW(OpenProject(p, path("kept.txt"), &givenUp), FileOperationCancelled);
    EXPECT_EQ(p.author, u"kept");
    EXPECT_EQ(p.FileName(), "/before/untitled.txt");
}

// A file that does not begin as a project is refused from its first bytes: the rest, however
// large, is never read.
TEST_F(ProjectFile, AFileThatIsNoProjectIsRefusedFromItsStart) {
    struct Case {
        const char* name;
        std::string bytes;
        bool project;
    };
    // Only the first kProjectProbeBytes bytes decide; project lines after them do not count.
    const std::string junk(kProjectProbeBytes, 'x');
    const Case cases[] = {
        {"zeros", std::string(12 << 20, '\0'), false},
        {"text without project lines", std::string(12 << 20, 'a') + "\n#TENSES\n", false},
        {"project lines after the first bytes", junk + "\n#TENSES\n#WORDS\n", false},
        {"a picture", "GIF89a" + std::string(12 << 20, '\x01'), false},
        {"project lines within them", "\n" + junk.substr(10) + "\n#TENSES\n#WORDS\n", true},
        {"UTF-16 project", "\xFF\xFE" + utf16Bytes(u"#NAME:x\r\n", true), true},
    };
    for (const Case& c : cases) {
        scratch_.write("f.txt", c.bytes);
        TProject p;
        FileProgress progress;
        if (c.project) {
            EXPECT_NO_THROW(OpenProject(p, path("f.txt"), &progress)) << c.name;
            continue;
        }
        EXPECT_THROW(OpenProject(p, path("f.txt"), &progress), NotProjectFileError) << c.name;
        // done stays 0, so refusal comes before the counted reading.
        EXPECT_EQ(progress.done, 0u) << c.name << ": refused before it is read";
        EXPECT_TRUE(p.FileName().empty()) << c.name;
    }
}

// A file that cannot be read whole is refused with where it breaks, never opened as less than
// it holds (a save would write that over it).
TEST_F(ProjectFile, AFileThatCannotBeReadWholeIsRefusedWhereItBreaks) {
    const std::u16string head = u"#NAME:x\r\n#TENSES\r\n1:t\r\n#WORDS\r\n";
    // The head is 31 units, so with the mark it takes 64 bytes, and whatever follows starts at
    // byte 64.
    const std::string utf16Head = "\xFF\xFE" + utf16Bytes(head, true);
    // A page that carries the text past the first pieces the file is read in.
    const std::u16string longPage = u"w\r\n1:" + std::u16string(5 << 20, u'p') + u"\r\n#\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string where;  // empty: the file opens
    };
    const Case cases[] = {
        {"UTF-8 then UTF-16",
         "#NAME:x\r\n#TENSES\r\n1:t\r\n" + utf16Bytes(u"#WORDS\r\nw\r\n#", true),
         "line 4 (byte 24) holds a NUL character"},
        {"UTF-16 then UTF-8 with CR LF", utf16Head + "go\r\n1:<p>went</p>\r\n#\r\n",
         "line 5 (byte 83) holds 8-bit text inside UTF-16 text"},
        {"UTF-16 then UTF-8 with LF", utf16Head + "go\n#\n",
         "line 5 (byte 67) holds 8-bit text inside UTF-16 text"},
        {"UTF-16 with a NUL and more in a later piece",
         utf16Head + utf16Bytes(longPage + u'\0' + u"x\r\n1:y\r\n#\r\n", true),
         "line 8 (byte 10485844) holds a NUL character"},
        {"UTF-16 with only NULs after its text in a later piece",
         utf16Head + utf16Bytes(longPage + std::u16string(3, u'\0'), true), ""},
        {"8-bit text that is no UTF-8", "#NAME:Espa\xF1ol\r\n#TENSES\r\n",
         "line 1 (byte 10) holds bytes that are no UTF-8 text"},
        {"half a UTF-16 character", utf16Head + utf16Bytes(u"w\xD800\r\n#\r\n", true),
         "line 5 (byte 66) holds half a UTF-16 character"},
    };
    for (const Case& c : cases) {
        scratch_.write("broken.txt", c.bytes);
        TProject p;
        p.NewProject(true, "/before/untitled.txt");
        p.author = u"kept";
        if (c.where.empty()) {
            EXPECT_NO_THROW(OpenProject(p, path("broken.txt"))) << c.name;
            EXPECT_EQ(p.Words().size(), 1u) << c.name;
            continue;
        }
        try {
            OpenProject(p, path("broken.txt"));
            ADD_FAILURE() << c.name << ": opened";
        } catch (const UnreadableSourceError& e) {
            const std::string message = e.what();
            // The message names both the file and the place it breaks.
            EXPECT_NE(message.find(path("broken.txt")), std::string::npos) << message;
            EXPECT_NE(message.find(c.where), std::string::npos) << c.name << ": " << message;
        }
        // A refused file leaves the author and file name untouched.
        EXPECT_EQ(p.author, u"kept") << c.name;
        EXPECT_EQ(p.FileName(), "/before/untitled.txt") << c.name;
    }
}

TEST_F(ProjectFile, AFileThatCannotBeReadLeavesTheProjectAsItWas) {
    // A folder named like a text file, a PNG signature, a FIFO, a missing file, an endless device
    // and a /proc entry must each be refused.
    std::filesystem::create_directories(scratch_ / "folder.txt");
    // The explicit length of 16 keeps the embedded NUL bytes in the string.
    scratch_.write("picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    // The FIFO is made with owner-only read and write; the test stops if it cannot be made.
    ASSERT_EQ(::mkfifo((scratch_ / "pipe.txt").c_str(), 0600), 0);
    // Opening a pipe or reading a device or a view of the system would never end.
    for (const std::string& name :
         {path("missing.txt"), path("folder.txt"), path("picture.png"), path("pipe.txt"),
          std::string("/dev/zero"), std::string("/proc/self/status")}) {
        TProject p;
        p.NewProject(true, "/before/untitled.txt");
        p.author = u"kept";
        p.SelectWord(p.AddWord(u"go"));
        try {
            OpenProject(p, name);
            ADD_FAILURE() << name << ": no error";
        } catch (const std::exception& e) {
            // Every refusal's message names the path it was given.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
        EXPECT_EQ(p.author, u"kept") << name;
        EXPECT_EQ(p.FileName(), "/before/untitled.txt") << name;
        EXPECT_EQ(p.Words().size(), 1u) << name;
        // The word added before stays, and so does the modified state it left.
        EXPECT_TRUE(p.Modified()) << name;
    }
}

// The text of a file is read into one block, and its pages are views into it, in every encoding
// a project source file comes in: reading allocates nothing per page. A page the author changes
// gets text of its own while the others go on viewing the block; saving writes the file's own
// bytes back for the pages left alone.
TEST_F(ProjectFile, PagesViewTheFilesTextUntilTheyAreChanged) {
    // 60 words times 5 tenses gives 300 pages, so the bound below is 75 large allocations.
    constexpr int kWords = 60;
    constexpr int kTenses = 5;
    TProject made;
    made.NewProject(false, path("made.txt"));
    made.name = u"Espa\u00f1ol \u4e2d";
    // All five tenses share a name; their numbers 1 to 5 are what the page prefixes use.
    for (int t = 0; t < kTenses; ++t) made.AddTense(u"tense");
    for (int w = 0; w < kWords; ++w) {
        const std::u16string word = u"w\u00e9" + text::toUtf16(std::to_string(w));
        const int index = made.AddWord(word);
        for (int t = 1; t <= kTenses; ++t) {
            // Each page larger than kLargeAllocation as text of its own.
            std::u16string page = text::toUtf16(std::to_string(t)) + u":<p>" + word + u"</p>";
            page.append(1500, u'\u4e2d');
            made.AppendPage(index, page);
        }
    }
    SaveProject(made);
    const std::string saved = test::readFile(scratch_ / "made.txt");
    std::u16string whole;
    // The saved lines, each followed by CR LF and without a mark, re-encoded below for the other
    // encodings.
    for (const std::u16string& line : ProjectSourceLines(made)) whole += line + u"\r\n";
    struct Encoding {
        const char* name;
        std::string bytes;
    };
    const Encoding encodings[] = {
        {"UTF-16LE as saved", saved},
        {"UTF-16BE", "\xFE\xFF" + utf16Bytes(whole, false)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8(whole)},
        {"UTF-8 without mark", utf8(whole)},
    };
    for (const Encoding& e : encodings) {
        scratch_.write("source.txt", e.bytes);
        TProject read;
        // Counting covers only the open, not the writing of the file or the checks.
        gLargeAllocations = 0;
        gCountAllocations = true;
        OpenProject(read, path("source.txt"));
        gCountAllocations = false;
        // The block, the lines of the first bytes that show it is a project, and lists that
        // grow with the number of lines or words: a few dozen. A copy per page would be more
        // than kWords * kTenses.
        EXPECT_LT(gLargeAllocations, std::size_t{kWords * kTenses / 4}) << e.name;
        ASSERT_EQ(read.Words(), made.Words()) << e.name;
        for (const TWord& word : read.Words())
            for (const TPageLine& page : word.pages) EXPECT_TRUE(page.IsView()) << e.name;

        // Saving the untouched project under a new name writes exactly the UTF-16LE bytes of the
        // first save, whatever encoding it was read from.
        read.SetFileName(path("unchanged.txt"));
        SaveProject(read);
        EXPECT_EQ(test::readFile(scratch_ / "unchanged.txt"), saved) << e.name;

        read.SelectWord(3);
        read.SelectTense(1);
        // Tense index 1 has number 2, so the stored page becomes "2:<p>changed</p>" as text of its
        // own, while its neighbours still view the block.
        read.StoreCurrentPage(u"<p>changed</p>");
        const std::vector<TPageLine>& pages = read.Words()[3].pages;
        EXPECT_FALSE(pages[1].IsView()) << e.name;
        EXPECT_EQ(pages[1].Text(), u"2:<p>changed</p>") << e.name;
        EXPECT_TRUE(pages[0].IsView() && pages[2].IsView()) << e.name;
        read.DeleteWord(0);
        read.SelectWord(read.AddWord(u"new"));
        read.StoreCurrentPage(u"<p>new</p>");
        // A copy views the same block, and outlives the project it was copied from.
        auto copy = std::make_unique<TProject>(read);
        // Replacing the original drops it; the copy's pages must still view valid text.
        read = TProject();
        copy->SetFileName(path("changed.txt"));
        SaveProject(*copy);
        TProject again;
        OpenProject(again, path("changed.txt"));
        TProject expected = made;
        expected.DeleteWord(0);
        // Deleting word 0 first moves the word that was at index 3 to index 2, so the expected
        // project changes that same word.
        expected.SelectWord(2);
        expected.SelectTense(1);
        expected.StoreCurrentPage(u"<p>changed</p>");
        expected.SelectWord(expected.AddWord(u"new"));
        expected.StoreCurrentPage(u"<p>new</p>");
        EXPECT_EQ(again.Words(), expected.Words()) << e.name;
        EXPECT_EQ(again.name, made.name) << e.name;
    }
}

}  // namespace
}  // namespace parlan::constructor
