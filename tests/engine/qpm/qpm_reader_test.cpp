/*
 * Tests the qpm reader Tqpm and the QpmWriter against real compound files written into scratch
 * folders. Most tests build a QpmContent from standardContent or a variant of it and write it with
 * WriteQpmFile or a hand-driven QpmWriter. Some then overwrite streams through File() or patch the
 * raw file bytes. Each file is then opened with Tqpm to check header, tense, index, page and
 * picture behaviour. Hand-driven writers write page streams, then root streams, then any
 * replacement streams, and call Commit last, so the replacements are what the committed file
 * holds. Picture tests extract into an html folder and inspect the bytes, inodes and directory
 * listing left behind.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "engine/qpm/reader/qpm.h"
#include "engine/qpm/reader/qpm_writer.h"
#include "platform/storage/compound_file.h"
#include "platform/text/collation.h"
#include "platform/text/utf.h"
#include "storage_test_support.h"
#include "tests/support/scratch_folder.h"

namespace parlan::qpm {
namespace {

using test::ScratchFolder;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, because
// the stream buffer yields end-of-file at once.
std::vector<std::uint8_t> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file. The temporary ofstream is flushed and closed at the end of the
// statement, so the bytes are on disk before the caller reads them back.
void putFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The go page carries a LINK to style.css, one of the names the picture tests treat as the
// program's own files.
const std::u16string kGoPage =
    u"<HTML><HEAD><LINK href=\"style.css\"></HEAD><BODY>go</BODY></HTML>";
// The run page holds an accented Latin letter and a CJK character, so its round trip checks UTF-16
// text beyond one byte per character.
const std::u16string kRunPage = u"<HTML><BODY>run \u00e9\u4e2d</BODY></HTML>";

// The standard project of the format description: go and run, one tense, no pictures.
QpmContent standardContent() {
    // The project the other tests start from: a header built from language info, one tense, two
    // words each with a tense-0 page, and no pictures.
    QpmContent c;
    QpmLanguageInfo info;
    info.author = u"An Author";
    info.sil = u"eng";
    info.name = u"English";
    info.summary = u"?";
    info.description = u"<HTML><BODY>About English</BODY></HTML>";
    c.header = HeaderLines(info);
    // Tense lines have the form "number:name". The number before the colon names the page stream
    // in each word's storage.
    c.tenses = {u"0:All tenses"};
    c.words = {u"go", u"run"};
    // Each page is word, tense number and HTML. Word "go" with tense 0 becomes stream "0" in
    // storage "go".
    c.pages = {{u"go", 0, kGoPage}, {u"run", 0, kRunPage}};
    return c;
}

// Writes the content under the given name in the folder and returns the path as a string, the form
// Tqpm takes.
std::string writeQpm(const ScratchFolder& folder, const QpmContent& content,
                     const std::string& name = "lang.qpm") {
    std::string path = (folder / name).string();
    WriteQpmFile(path, content);
    return path;
}

// ---------------------------------------------------------------------------------------------

TEST(QpmFormat, StandardFileHasTheLayoutOfTheFormat) {
    ScratchFolder folder;
    const std::string path = writeQpm(folder, standardContent());
    // Opens the container directly rather than through Tqpm, so the raw layout is checked
    // independently of the reader.
    const storage::CompoundFile file = storage::CompoundFile::open(path);
    const storage::Storage root = file.root();
    // The _images storage exists even when the project has no pictures.
    ASSERT_TRUE(root.hasStorage(u"_images"));
    EXPECT_TRUE(root.storage(u"_images").children().empty());
    EXPECT_TRUE(root.storage(u"go").hasStream(u"0"));
    EXPECT_EQ(DecodeTextStream(root.readStream(u".compress")), std::vector<std::u16string>{u"YES"});
    // The bytes must equal a fresh encoding exactly, which shows .compress itself is stored as
    // plain encoded text and not compressed.
    EXPECT_EQ(root.readStream(u".compress"), EncodeTextStream({u"YES"}));

    // Every compressed stream is one level-9 zlib stream of the whole text, mark included, and
    // ".sizes" records its uncompressed byte count.
    const std::vector<std::u16string> sizes = DecodeTextStream(root.readStream(u".sizes"));
    // Keys are "storage;stream" in sorted order. Root streams have an empty storage part, so their
    // keys begin with ';' and come before the word pages.
    const std::vector<std::u16string> expectedKeys = {u";.header", u";.index", u";.tenses", u"go;0",
                                                      u"run;0"};
    ASSERT_EQ(sizes.size(), expectedKeys.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::u16string& line = sizes[i];
        const std::size_t eq = line.find(u'=');
        ASSERT_NE(eq, std::u16string::npos) << text::toUtf8(line);
        EXPECT_EQ(line.substr(0, eq), expectedKeys[i]);
        const std::u16string key = line.substr(0, eq);
        // Splits the key at the ';'. An empty storage part means the stream sits in the root.
        const std::size_t semi = key.find(u';');
        const std::u16string storageName = key.substr(0, semi);
        const std::u16string streamName = key.substr(semi + 1);
        const std::vector<std::uint8_t> packed =
            storageName.empty() ? root.readStream(streamName)
                                : root.storage(storageName).readStream(streamName);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0], 0x78) << text::toUtf8(key);
        EXPECT_EQ(packed[1], 0xDA) << text::toUtf8(key) << ": not level 9";
        // 64 KiB is ample for these small texts. uncompress shrinks plainSize to the real
        // decompressed length, and that length is compared with the size line.
        std::vector<std::uint8_t> plain(1 << 16);
        uLongf plainSize = plain.size();
        ASSERT_EQ(uncompress(plain.data(), &plainSize, packed.data(), packed.size()), Z_OK);
        EXPECT_EQ(text::toUtf8(line.substr(eq + 1)), std::to_string(plainSize));
        // Decompressed text starts with the FF FE mark. In UTF-16LE the final CR LF occupies the
        // last four bytes, as '\r',0,'\n',0, which is why the CR is checked four bytes from the
        // end and the LF two.
        EXPECT_EQ(plain[0], 0xFF);
        EXPECT_EQ(plain[1], 0xFE);
        EXPECT_EQ(plain[plainSize - 2], '\n');
        EXPECT_EQ(plain[plainSize - 4], '\r');
    }
}

TEST(Tqpm, ReadsTheStandardFile) {
    ScratchFolder folder;
    const Tqpm qpm(writeQpm(folder, standardContent()));
    EXPECT_TRUE(qpm.HasHeader());
    EXPECT_TRUE(qpm.Compressed());
    // Five size lines: header, index and tenses in the root, plus one page for each of the two
    // words.
    EXPECT_EQ(qpm.Sizes().size(), 5u);
    EXPECT_EQ(qpm.WordCount(), 2);
    EXPECT_EQ(qpm.WordAt(0), u"go");
    EXPECT_EQ(qpm.WordAt(1), u"run");
    EXPECT_EQ(qpm.TenseNumber(0), 0);
    EXPECT_EQ(qpm.TenseName(0), u"All tenses");
    // A page comes back with a CR LF after its single line.
    EXPECT_EQ(qpm.ReadNumberedText(u"go", 0), kGoPage + u"\r\n");
    // The word is looked up as "RUN" but written as "run", so the test expects page lookup to
    // ignore case.
    EXPECT_EQ(qpm.ReadNumberedText(u"RUN", 0), kRunPage + u"\r\n");

    struct Case {
        std::string name;
        std::u16string key, value;
    };
    // HeaderValue matches the whole key without regard to case. A missing key, or a key given only
    // as a prefix ("NAM" for "NAME"), yields an empty string.
    for (const Case& c : std::vector<Case>{
             {"exact key", u"NAME", u"English"},
             {"key in other case", u"sil", u"eng"},
             {"value kept as written", u"SUMMARY", u"?"},
             {"value is a whole page", u"description", u"<HTML><BODY>About English</BODY></HTML>"},
             {"key never written", u"WWW", u""},
             {"copyright left out when empty", u"COPYRIGHT", u""},
             {"key is only a prefix", u"NAM", u""},
         })
        EXPECT_EQ(qpm.HeaderValue(c.key), c.value) << c.name;
}

TEST(Tqpm, TenseLines) {
    // Each case gives a tense line with the number and name the reader must derive from it. The
    // number is the part before the first colon, or the whole line when there is no colon. A part
    // that is not a plain integer, or that overflows 32 bits, gives -1. The name is everything
    // after the first colon, or the whole line when there is no colon.
    struct Case {
        std::string name;
        std::u16string line;
        std::int32_t number;
        std::u16string tenseName;
    };
    const std::vector<Case> cases = {
        {"plain", u"0:All tenses", 0, u"All tenses"},
        {"leading zero", u"07:Past", 7, u"Past"},
        {"more colons", u"3:a:b", 3, u"a:b"},
        {"negative", u"-2:Odd", -2, u"Odd"},
        {"no colon, numeric", u"12", 12, u"12"},
        {"no colon, words", u"Present", -1, u"Present"},
        {"non-numeric prefix", u"x1:Name", -1, u"Name"},
        {"empty prefix", u":Name", -1, u"Name"},
        {"too large", u"99999999999:Big", -1, u"Big"},
    };
    // Replaces the single standard tense with all the test lines, keeping their order so index i
    // maps to cases[i].
    QpmContent content = standardContent();
    content.tenses.clear();
    for (const Case& c : cases) content.tenses.push_back(c.line);
    // The only page is for tense 7, reached through the line written "07", whose parsed number is
    // 7.
    content.pages = {{u"go", 7, u"past page"}};
    ScratchFolder folder;
    const Tqpm qpm(writeQpm(folder, content));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(qpm.TenseNumber(static_cast<std::int32_t>(i)), cases[i].number) << cases[i].name;
        EXPECT_EQ(qpm.TenseName(static_cast<std::int32_t>(i)), cases[i].tenseName) << cases[i].name;
    }
    // Indices before the first tense line or past the last give -1 and an empty name rather than
    // failing.
    EXPECT_EQ(qpm.TenseNumber(-1), -1);
    EXPECT_EQ(qpm.TenseNumber(static_cast<std::int32_t>(cases.size())), -1);
    EXPECT_EQ(qpm.TenseName(static_cast<std::int32_t>(cases.size())), u"");
    // The page of the tense written 07 is stream "7".
    EXPECT_EQ(qpm.ReadNumberedText(u"go", qpm.TenseNumber(1)), u"past page\r\n");
    // Tense -1, which every unparsable line yields, finds no page.
    EXPECT_EQ(qpm.ReadNumberedText(u"go", -1), u"");
}

TEST(Tqpm, WordIndexIsSortedWithoutRegardToCase) {
    QpmContent content = standardContent();
    // Words are written unsorted and in mixed case. The reader's index must order them A, b, c,
    // then the accented word, ignoring case.
    content.words = {u"b", u"A", u"c", u"\u00c9t\u00e9"};
    ScratchFolder folder;
    const Tqpm qpm(writeQpm(folder, content));
    struct Case {
        std::string name;
        std::int32_t index;
        std::u16string word;
    };
    // WordAt with a negative or too-large index gives an empty string.
    for (const Case& c : std::vector<Case>{{"first", 0, u"A"},
                                           {"second", 1, u"b"},
                                           {"third", 2, u"c"},
                                           {"accented last", 3, u"\u00c9t\u00e9"},
                                           {"negative index", -1, u""},
                                           {"past the end", 4, u""}})
        EXPECT_EQ(qpm.WordAt(c.index), c.word) << c.name;
    struct Find {
        std::string name;
        std::u16string word;
        bool found;
    };
    // FindWord ignores case, including the case of accented letters, but not the accents
    // themselves: "ete" does not find the accented word. An empty word is never found.
    for (const Find& f : std::vector<Find>{{"as written", u"b", true},
                                           {"other case", u"B", true},
                                           {"accented, other case", u"\u00e9T\u00c9", true},
                                           {"accent matters", u"ete", false},
                                           {"absent", u"d", false},
                                           {"empty", u"", false}})
        EXPECT_EQ(qpm.FindWord(f.word), f.found) << f.name;
}

// "Go" and "go" differ only in case, and the test expects both to resolve to one storage.
// Whichever page is written later is what both words read.
TEST(Tqpm, WordsEqualButForCaseShareOneStorage) {
    struct Case {
        std::string name;
        std::u16string first, second;
    };
    // The three cases use a later page of equal, greater and smaller length than the earlier one.
    // A stale tail or a cut-off read of the replaced stream would therefore show in the result.
    for (const Case& c :
         std::vector<Case>{{"pages of one length", u"<p>one</p>", u"<p>two</p>"},
                           {"later page longer", u"<p>1</p>", u"<p>second</p>"},
                           {"later page shorter", u"<p>first page</p>", u"<p>2</p>"}}) {
        QpmContent content = standardContent();
        content.words = {u"Go", u"go"};
        content.pages = {{u"Go", 0, c.first}, {u"go", 0, c.second}};
        ScratchFolder folder;
        const Tqpm qpm(writeQpm(folder, content));
        EXPECT_EQ(qpm.WordCount(), 2) << c.name;
        EXPECT_EQ(qpm.ReadNumberedText(u"Go", 0), c.second + u"\r\n") << c.name;
        EXPECT_EQ(qpm.ReadNumberedText(u"go", 0), c.second + u"\r\n") << c.name;
    }
}

TEST(Tqpm, WordWithEqualsSignFindsNoSizeLine) {
    QpmContent content = standardContent();
    // "a=b" and "ab" differ only by the '=', which is also the separator inside size lines.
    content.words = {u"a=b", u"ab"};
    content.pages = {{u"a=b", 0, u"page 1"}, {u"ab", 0, u"page 2"}};
    ScratchFolder folder;
    const Tqpm qpm(writeQpm(folder, content));
    // The word is in the index, but its page must read empty because no size line is taken to
    // match it. The page of "ab" must stay unaffected.
    EXPECT_TRUE(qpm.FindWord(u"a=b"));
    EXPECT_EQ(qpm.ReadNumberedText(u"a=b", 0), u"");
    EXPECT_EQ(qpm.ReadNumberedText(u"ab", 0), u"page 2\r\n");
}

// The writer sorts ".sizes" and the reader searches it; a file sorted otherwise, or not at all,
// must read the same, and of two lines for one name the first counts.
TEST(Tqpm, SizeLinesInAnyOrder) {
    // Each case rearranges the sorted size lines before they are written over .sizes.
    struct Case {
        std::string name;
        std::function<std::vector<std::u16string>(std::vector<std::u16string>)> arrange;
    };
    // Inserts "RUN;0=99999" next to the real size line of run, before it or after it. 99999 is far
    // larger than the page text, so the reader must not use it.
    const auto withDecoy = [](std::vector<std::u16string> lines, bool decoyFirst) {
        // A second line for the page of run, in other letter case, with a wrong size.
        auto real = std::find_if(lines.begin(), lines.end(), [](const std::u16string& l) {
            // rfind with position 0 succeeds only at the start, so this is a prefix test.
            return l.rfind(u"run;0=", 0) == 0;
        });
        const std::u16string decoy = u"RUN;0=99999";
        lines.insert(decoyFirst ? real : real + 1, decoy);
        return lines;
    };
    const std::vector<Case> cases = {
        {"sorted", [](std::vector<std::u16string> l) { return l; }},
        {"reversed",
         [](std::vector<std::u16string> l) {
             std::reverse(l.begin(), l.end());
             return l;
         }},
        {"lines without a name mixed in",
         [](std::vector<std::u16string> l) {
             // Adds a line with no '=' and an empty line. The reader must skip both without losing
             // the lines around them.
             l.insert(l.begin() + 2, u"no equals sign");
             l.emplace_back(u"");
             return l;
         }},
        {"later duplicate ignored, sorted", [=](auto l) { return withDecoy(l, false); }},
        {"later duplicate ignored, reversed",
         [=](std::vector<std::u16string> l) {
             std::reverse(l.begin(), l.end());
             return withDecoy(l, false);
         }},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const std::string path = (folder / "order.qpm").string();
        const QpmContent content = standardContent();
        // Writes the file by hand so that .sizes can be replaced after WriteRootStreams has
        // produced it and before Commit.
        QpmWriter writer;
        for (const QpmPage& page : content.pages)
            writer.WriteText(page.word, text::asciiToUtf16(std::to_string(page.tense)), page.html,
                             true);
        writer.WriteRootStreams(content.header, content.tenses, content.words);
        std::vector<std::u16string> sorted = writer.Sizes();
        // A stable sort by TextLess reproduces the writer's own order. Each case then starts from
        // that order.
        std::stable_sort(sorted.begin(), sorted.end(), text::TextLess{});
        writer.File().root().writeStream(u".sizes", EncodeTextStream(c.arrange(sorted)));
        writer.Commit(path);
        const Tqpm qpm(path);
        EXPECT_EQ(qpm.HeaderValue(u"NAME"), u"English") << c.name;
        EXPECT_EQ(qpm.WordCount(), 2) << c.name;
        EXPECT_EQ(qpm.ReadNumberedText(u"go", 0), kGoPage + u"\r\n") << c.name;
        EXPECT_EQ(qpm.ReadNumberedText(u"run", 0), kRunPage + u"\r\n") << c.name;
    }
    // Of several lines for one name the one that fits the stream's whole text counts, wherever
    // it stands; when none fits, the first one does.
    struct Duplicate {
        std::string name;
        std::vector<std::u16string> lines;
        std::u16string page;
    };
    // The fitting size is the uncompressed byte count of the encoded run page: the mark, the text
    // and the CR LF.
    const std::u16string fits =
        u"run;0=" + text::asciiToUtf16(std::to_string(EncodeTextStream({kRunPage}).size()));
    // With several lines for one name, the one whose size equals the real text wins wherever it
    // stands. If none fits, the first line decides. In the last case, 10 bytes are 2 mark bytes
    // plus 8 bytes, which is 4 UTF-16 units, so the page reads as "<HTM" followed by CR LF.
    for (const Duplicate& d : std::vector<Duplicate>{
             {"fitting line last", {u"RUN;0=99999", fits}, kRunPage + u"\r\n"},
             {"fitting line first", {fits, u"RUN;0=99999"}, kRunPage + u"\r\n"},
             {"none fits, first too large", {u"RUN;0=99999", u"run;0=10"}, u""},
             {"none fits, first smaller",
              {u"run;0=10", u"RUN;0=99999"},
              kRunPage.substr(0, 4) + u"\r\n"},
         }) {
        ScratchFolder folder;
        const std::string path = (folder / "decoy.qpm").string();
        QpmWriter writer;
        writer.WriteText(u"run", u"0", kRunPage, true);
        writer.WriteRootStreams({u"NAME=n"}, {u"0:t"}, {u"run"});
        std::vector<std::u16string> lines;
        // Drops the writer's own run size line so that only the case's lines describe the page.
        for (const auto& l : writer.Sizes())
            if (l.rfind(u"run;", 0) != 0) lines.push_back(l);
        lines.insert(lines.end(), d.lines.begin(), d.lines.end());
        writer.File().root().writeStream(u".sizes", EncodeTextStream(lines));
        writer.Commit(path);
        EXPECT_EQ(Tqpm(path).ReadNumberedText(u"run", 0), d.page) << d.name;
    }
}

TEST(Tqpm, UncompressedFileReadsAsPlainText) {
    ScratchFolder folder;
    const std::string path = (folder / "plain.qpm").string();
    QpmWriter writer;
    // No .compress or .sizes stream is written, and every stream is stored as plain text.
    writer.WriteStream(u"", u".header", {u"NAME=Plain", u"SIL=pla"}, false);
    writer.WriteStream(u"", u".tenses", {u"1:One"}, false);
    writer.WriteStream(u"", u".index", {u"w"}, false);
    writer.WriteStream(u"w", u"1", {u"<p>page</p>"}, false);
    writer.Commit(path);
    const Tqpm qpm(path);
    // Without .compress the file reads as uncompressed, and its size list is empty.
    EXPECT_FALSE(qpm.Compressed());
    EXPECT_TRUE(qpm.Sizes().empty());
    EXPECT_EQ(qpm.HeaderValue(u"NAME"), u"Plain");
    EXPECT_EQ(qpm.WordAt(0), u"w");
    // The single tense line "1:One" gives number 1, which names stream "1" of word "w".
    EXPECT_EQ(qpm.ReadNumberedText(u"w", qpm.TenseNumber(0)), u"<p>page</p>\r\n");
}

TEST(Tqpm, CompressInLowerCaseMeansPlainReads) {
    ScratchFolder folder;
    const std::string path = (folder / "lower.qpm").string();
    QpmWriter writer;
    writer.WriteStream(u"w", u"0", {u"<p>page</p>"}, true);
    writer.WriteRootStreams({u"NAME=x"}, {u"0:t"}, {u"w"});
    // Overwrites .compress with "yes" in lower case. The test expects only "YES" to mark the file
    // as compressed.
    writer.File().root().writeStream(u".compress", EncodeTextStream({u"yes"}));
    writer.Commit(path);
    const Tqpm qpm(path);
    EXPECT_FALSE(qpm.Compressed());
    // Compressed bytes read as text without a mark: whatever they decode to, not the page.
    const storage::CompoundFile file = storage::CompoundFile::open(path);
    std::u16string expected;
    for (const auto& line : DecodeTextStream(file.root().storage(u"w").readStream(u"0")))
        expected += line + u"\r\n";
    EXPECT_EQ(qpm.ReadNumberedText(u"w", 0), expected);
    EXPECT_NE(qpm.ReadNumberedText(u"w", 0), u"<p>page</p>\r\n");
    // The header stream is also compressed, so read as plain text it yields no NAME line.
    EXPECT_EQ(qpm.HeaderValue(u"NAME"), u"");
}

TEST(Tqpm, MissingRootStreamsLeaveTheirListsEmpty) {
    ScratchFolder folder;
    const std::string path = (folder / "partial.qpm").string();
    QpmWriter writer;
    // Only the header, its size line and the compress marker are written, so the index and tenses
    // streams are absent.
    writer.WriteStream(u"", u".header", {u"NAME=Only a header"}, true);
    writer.WriteStream(u"", u".sizes", writer.Sizes(), false);
    writer.WriteText(u"", u".compress", u"YES", false);
    writer.Commit(path);
    const Tqpm qpm(path);
    EXPECT_TRUE(qpm.HasHeader());
    // Missing index and tenses streams leave zero words and no tenses, rather than making the
    // constructor fail.
    EXPECT_EQ(qpm.WordCount(), 0);
    EXPECT_EQ(qpm.TenseNumber(0), -1);
    EXPECT_EQ(qpm.ReadNumberedText(u"go", 0), u"");
}

TEST(Tqpm, ReadText) {
    ScratchFolder folder;
    const std::string path = (folder / "texts.qpm").string();
    QpmWriter writer;
    writer.WriteStream(u"", u"one", {u"single"}, false);
    writer.WriteStream(u"", u"two", {u"a", u"b"}, false);
    writer.WriteStream(u"", u"none", {}, false);
    writer.WriteStream(u"", u"blank", {u""}, false);
    writer.Commit(path);
    const Tqpm qpm(path);
    struct Case {
        std::string name;
        std::u16string stream, text;
    };
    // ReadText returns a single line without a line break but ends every line with CR LF when
    // there are several. No lines, one empty line, and a missing stream all give an empty string.
    for (const Case& c : std::vector<Case>{{"one line comes back bare", u"one", u"single"},
                                           {"lines end with CR LF", u"two", u"a\r\nb\r\n"},
                                           {"no lines", u"none", u""},
                                           {"one empty line", u"blank", u""},
                                           {"missing stream", u"absent", u""}})
        EXPECT_EQ(qpm.ReadText(u"", c.stream), c.text) << c.name;
}

TEST(Tqpm, DecodingTextStreams) {
    using B = std::vector<std::uint8_t>;
    struct Case {
        std::string name;
        B bytes;
        std::vector<std::u16string> lines;
    };
    // The mark decides the encoding: FF FE is UTF-16LE, FE FF is UTF-16BE, and EF BB BF is UTF-8.
    // Unmarked bytes are read as single-byte text. CR, LF, CR LF and U+2028 each end a line. A
    // final break adds no empty line, but blank lines inside the text are kept. A NUL ends the
    // text, and a trailing odd byte of UTF-16 is dropped.
    const std::vector<Case> cases = {
        {"UTF-16LE", {0xFF, 0xFE, 'a', 0, 0xE9, 0, '\r', 0, '\n', 0, 'b', 0}, {u"a\u00e9", u"b"}},
        {"UTF-16BE", {0xFE, 0xFF, 0, 'a', 0x4E, 0x2D, 0, '\n'}, {u"a\u4e2d"}},
        {"UTF-8 with mark", {0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9, '\n', 'b'}, {u"a\u00e9", u"b"}},
        {"no mark", {'x', '\r', 'y'}, {u"x", u"y"}},
        {"empty", {}, {}},
        {"mark only", {0xFF, 0xFE}, {}},
        {"final break adds no line", {'a', '\r', '\n'}, {u"a"}},
        {"blank lines kept", {'\n', '\n', 'a'}, {u"", u"", u"a"}},
        {"line separator", {0xFF, 0xFE, 'a', 0, 0x28, 0x20, 'b', 0}, {u"a", u"b"}},
        {"NUL ends the text", {0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0}, {u"a"}},
        {"odd byte ignored", {0xFF, 0xFE, 'a', 0, 'b'}, {u"a"}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeTextStream(c.bytes), c.lines) << c.name;
}

TEST(Tqpm, SrcValue) {
    struct Case {
        std::string name;
        std::u16string tag, value;
    };
    // SrcValue finds the first SRC= without regard to case and needs a double quote right after
    // the '='. The closing quote must be followed by at least one more character. Single quotes,
    // no quotes, a blank before the quote, a missing closing quote and an empty value all give an
    // empty string.
    const std::vector<Case> cases = {
        {"plain", u"<IMG SRC=\"a.gif\">", u"a.gif"},
        {"any case", u"<img src=\"a.gif\" alt=\"b\">", u"a.gif"},
        {"first of two", u"<EMBED SRC=\"m.swf\" SRC=\"n\">", u"m.swf"},
        {"single quotes", u"<IMG SRC='x.gif'>", u""},
        {"no quotes", u"<IMG SRC=x.gif>", u""},
        {"blank before the quote", u"<IMG SRC= \"x.gif\">", u""},
        {"no closing quote", u"<IMG SRC=\"abc>", u""},
        {"closing quote is the last character", u"<IMG SRC=\"a.gif\"", u""},
        {"empty value", u"<IMG SRC=\"\">", u""},
        {"no attribute", u"<IMG>", u""},
        {"attribute cut off", u"SRC=\"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(SrcValue(c.tag), c.value) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Pictures

QpmContent pictureContent() {
    // Two real pictures plus streams named ".." and "a..b.gif". Since those streams exist, a
    // refusal of those names can only come from the name check, not from a missing stream.
    QpmContent c = standardContent();
    c.pictures = {{u"lexmon5qpm0.gif", {'G', 'I', 'F', '8'}},
                  {u"lexmon5qpm1.JPG", {0xFF, 0xD8, 0xFF}},
                  {u"..", {'d', 'o', 't', 's'}},
                  {u"a..b.gif", {'x'}}};
    return c;
}

TEST(Tqpm, ExtractPictures) {
    ScratchFolder folder;
    const Tqpm qpm(writeQpm(folder, pictureContent()));
    const auto html = folder / "html";
    std::filesystem::create_directories(html);
    const std::string target = html.string() + "/";
    // Puts a stale file under a picture's name to show that extraction overwrites it.
    putFile(html / "lexmon5qpm1.JPG", {'o', 'l', 'd'});

    // The page names one picture in lower-case markup, one picture that has no stream, one EMBED
    // picture and one single-quoted SRC. The single-quoted one must be ignored, and the missing
    // one skipped without an exception.
    const std::u16string page =
        u"<HTML><BODY><P>x<img src=\"lexmon5qpm0.gif\"><IMG SRC=\"missing.gif\">"
        u"<EMBED SRC=\"lexmon5qpm1.JPG\" width=3></P><IMG SRC='lexmon5qpm0.gif'></BODY></HTML>";
    qpm.ExtractPictures(page, target);
    EXPECT_EQ(bytesOf(html / "lexmon5qpm0.gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', '8'}));
    EXPECT_EQ(bytesOf(html / "lexmon5qpm1.JPG"), (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF}));
    EXPECT_FALSE(std::filesystem::exists(html / "missing.gif"));

    // Every extraction writes the picture again.
    putFile(html / "lexmon5qpm0.gif", {'x'});
    qpm.ExtractPictures(page, target);
    EXPECT_EQ(bytesOf(html / "lexmon5qpm0.gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', '8'}));
    // Exactly the two extracted pictures remain: nothing for the missing name and no temporaries
    // left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(html),
                            std::filesystem::directory_iterator()),
              2);
}

// Picture names that are not plain single file names make ExtractPicture throw QpmError. Inside a
// page, ExtractPictures skips them.
TEST(Tqpm, PictureNamesThatAreNoPlainFileNamesAreRefused) {
    ScratchFolder folder;
    const Tqpm qpm(writeQpm(folder, pictureContent()));
    const auto html = folder / "a" / "html";
    std::filesystem::create_directories(html);
    const std::string target = html.string() + "/";
    struct Case {
        std::string name;
        std::u16string picture;
    };
    const std::vector<Case> cases = {
        {"parent folder", u".."},
        {"two dots inside", u"a..b.gif"},
        {"climbs out", u"../lexmon5qpm0.gif"},
        {"slash", u"sub/lexmon5qpm0.gif"},
        {"backslash", u"..\\lexmon5qpm0.gif"},
        {"NUL", std::u16string(u"lexmon5qpm0.gif\0x", 17)},
        {"empty", u""},
        {"dot", u"."},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(qpm.ExtractPicture(c.picture, target), QpmError) << c.name;
        // In a page the refused picture is skipped and the next one still comes out (a NUL
        // ends the page text, so that name cannot come from a page).
        if (c.picture.find(u'\0') != std::u16string::npos) continue;
        // Removing the good picture first means its reappearance proves that extraction went on
        // past the refused name.
        std::filesystem::remove(html / "lexmon5qpm1.JPG");
        qpm.ExtractPictures(u"<IMG SRC=\"" + c.picture + u"\"><IMG SRC=\"lexmon5qpm1.JPG\">",
                            target);
        EXPECT_TRUE(std::filesystem::exists(html / "lexmon5qpm1.JPG")) << c.name;
    }
    // The html folder holds only the good picture, and folder "a" holds only html. No refused name
    // wrote into the target or into the folder above it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(html),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "a"),
                            std::filesystem::directory_iterator()),
              1);
    // A plain picture name still extracts after all the refusals.
    qpm.ExtractPicture(u"lexmon5qpm0.gif", target);
    EXPECT_TRUE(std::filesystem::exists(html / "lexmon5qpm0.gif"));
}

// The html folder holds the program's own files beside the pictures; a stream named like one of
// them never replaces it, while the pictures under their writer's names still come out.
TEST(Tqpm, PicturesNeverReplaceTheProgramsFiles) {
    ScratchFolder folder;
    QpmContent content = pictureContent();
    // Names of the program's own files, plus a longer name that starts with a picture name. Each
    // gets a stream in _images with content that must never reach the folder.
    const std::vector<std::u16string> ownFiles = {u"style.css",
                                                  u"verb.html",
                                                  u"info.html",
                                                  u"style_template.css",
                                                  u"logobar.gif",
                                                  u"lexmon5qpm.gif",
                                                  u"lexmon5qpm0.gif.html.x"};
    for (const std::u16string& name : ownFiles)
        content.pictures.push_back({name, {'e', 'v', 'i', 'l'}});
    const Tqpm qpm(writeQpm(folder, content));
    const auto html = folder / "html";
    std::filesystem::create_directories(html);
    const std::string target = html.string() + "/";
    // For each name, an existing file is planted first. The test then checks that both direct and
    // page-driven extraction leave it untouched, while the real picture after it in the page still
    // comes out.
    for (const std::u16string& name : ownFiles) {
        const std::string file = text::toUtf8(name);
        putFile(html / file, {'o', 'w', 'n'});
        EXPECT_THROW(qpm.ExtractPicture(name, target), QpmError) << file;
        qpm.ExtractPictures(u"<img src=\"" + name + u"\"><img src=\"lexmon5qpm0.gif\">", target);
        EXPECT_EQ(bytesOf(html / file), (std::vector<std::uint8_t>{'o', 'w', 'n'})) << file;
    }
    EXPECT_EQ(bytesOf(html / "lexmon5qpm0.gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', '8'}));
}

// Every page read names its pictures again: a picture already there as it is keeps its file
// untouched.
TEST(Tqpm, APictureAlreadyThereIsNotWrittenAgain) {
    ScratchFolder folder;
    const Tqpm qpm(writeQpm(folder, pictureContent()));
    const auto html = folder / "html";
    std::filesystem::create_directories(html);
    const std::string target = html.string() + "/";
    const std::u16string page = u"<p><img src=\"lexmon5qpm0.gif\"></p>";
    qpm.ExtractPictures(page, target);
    const auto picture = html / "lexmon5qpm0.gif";
    // Records the inode after the first extraction. Since any write replaces the file with a new
    // one, an equal inode later shows the second extraction wrote nothing.
    struct stat first {};
    ASSERT_EQ(::stat(picture.c_str(), &first), 0);
    qpm.ExtractPictures(page, target);
    struct stat again {};
    ASSERT_EQ(::stat(picture.c_str(), &again), 0);
    // A written picture is a new file put in place of the old one.
    EXPECT_EQ(again.st_ino, first.st_ino) << "the unchanged picture was written again";
    EXPECT_EQ(bytesOf(picture), (std::vector<std::uint8_t>{'G', 'I', 'F', '8'}));
    // A single file remains, so the skipped write left no temporary behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(html),
                            std::filesystem::directory_iterator()),
              1);
}

// The index is sorted by sort keys; its order is the one a stable sort by the comparison gives,
// over words that tie (case), share long prefixes, are prefixes of each other and leave ASCII.
TEST(Tqpm, TheIndexIsInTheOrderOfAStableSortByTheComparison) {
    ScratchFolder folder;
    // A fixed seed makes the 3000 random words the same on every run.
    std::mt19937 random(20261213);
    // The pieces cover case ties (a/A, C/c), an accented a, n with tilde, a two-letter "ch", a
    // hyphen, a space and a CJK character. Joining one to six of them gives many shared prefixes
    // and prefix pairs.
    const std::vector<std::u16string> pieces = {u"a",      u"A", u"\u00e1", u"b", u"ch", u"C",
                                                u"\u00f1", u"n", u"-",      u" ", u"z",  u"\u4e2d"};
    std::vector<std::u16string> words;
    for (int i = 0; i < 3000; ++i) {
        std::u16string word;
        const int length = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k) word += pieces[random() % pieces.size()];
        words.push_back(word);
    }
    const std::string path = (folder / "order.qpm").string();
    QpmWriter writer;
    writer.WriteRootStreams({u"NAME=Order", u"SIL=ord"}, {u"0:Tense"}, words);
    writer.Commit(path);
    std::vector<std::u16string> expected = words;
    // The expected index is the input order stably sorted by TextLess. Words that compare equal
    // keep the order in which they were given.
    std::stable_sort(expected.begin(), expected.end(), text::TextLess{});
    EXPECT_EQ(Tqpm(path).Index(), expected);
}

// Makes the directory entries of the named pictures point at the data of the first name, as a
// crafted file does to make a few kilobytes stand for gigabytes of pictures.
void shareFirstPicturesData(const std::string& path, const std::vector<std::u16string>& names) {
    std::vector<std::uint8_t> file = bytesOf(path);
    // Scans 128-byte slots from offset 512. A slot matches when its first bytes hold the name as
    // UTF-16LE and the byte at slot offset 64 equals twice the name length plus two. If nothing
    // matches, it records a test failure and returns 0.
    const auto entryOf = [&](std::u16string_view name) -> std::size_t {
        for (std::size_t at = 512; at + 128 <= file.size(); at += 128) {
            bool same = file[at + 64] == 2 * (name.size() + 1);
            for (std::size_t i = 0; same && i < name.size(); ++i)
                same = file[at + 2 * i] == (name[i] & 0xFF) && file[at + 2 * i + 1] == name[i] >> 8;
            if (same) return at;
        }
        ADD_FAILURE() << "no directory entry " << text::toUtf8(name);
        return 0;
    };
    const std::size_t first = entryOf(names.front());
    for (std::size_t k = 1; k < names.size(); ++k) {
        const std::size_t at = entryOf(names[k]);
        // Start sector and size (116 to 127).
        std::copy(file.begin() + static_cast<std::ptrdiff_t>(first + 116),
                  file.begin() + static_cast<std::ptrdiff_t>(first + 128),
                  file.begin() + static_cast<std::ptrdiff_t>(at + 116));
    }
    putFile(path, file);
}

// Picture entries that share one stream's data take no more out of a file than it holds, even
// when the open file is dropped between pictures (its cache full) and forgets which sectors
// were read: a page that names all of them writes at most the file's size into the folder.
TEST(Tqpm, PicturesThatShareTheirDataTakeNoMoreThanTheFileHolds) {
    ScratchFolder folder;
    QpmContent content = standardContent();
    std::vector<std::u16string> names;
    std::u16string page = u"<p>";
    // Forty picture streams of three bytes each. The page names each of them and also a picture
    // that has no stream, lexmon5qpm1000 upward.
    for (int i = 0; i < 40; ++i) {
        names.push_back(u"lexmon5qpm" + text::toUtf16(std::to_string(i)) + u".gif");
        content.pictures.push_back({names.back(), {'G', 'I', 'F'}});
        page += u"<img src=\"" + names.back() + u"\"><img src=\"lexmon5qpm" +
                text::toUtf16(std::to_string(1000 + i)) + u".gif\">";
    }
    // The first picture is made 20000 bytes long. After sharing, every entry claims those 20000
    // bytes, so a full write of each would be about 800000 bytes, far beyond the file's size.
    content.pictures.front().bytes.assign(20000, 'p');
    const std::string path = writeQpm(folder, content);
    shareFirstPicturesData(path, names);
    const auto fileSize = std::filesystem::file_size(path);

    const auto html = folder / "html";
    std::filesystem::create_directories(html);
    struct Case {
        const char* name;
        std::size_t openFileCacheBytes;
    };
    // One case opens the file with the kMaxOpenFileCacheBytes cap, and one with a cap of 0, which
    // the case name describes as reopening the file for every read.
    for (const Case& c : {Case{"file kept open", kMaxOpenFileCacheBytes},
                          Case{"file opened anew for every read", 0}}) {
        std::filesystem::remove_all(html);
        std::filesystem::create_directories(html);
        const Tqpm qpm(path, c.openFileCacheBytes);
        // Three rounds over the same page must not let repeated extraction add to the total
        // written.
        for (int round = 0; round < 3; ++round) qpm.ExtractPictures(page, html.string() + "/");
        std::uintmax_t written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(html))
            written += entry.file_size();
        EXPECT_LE(written, fileSize) << c.name;
        // The real owner of the shared data still comes out whole.
        EXPECT_EQ(bytesOf(html / "lexmon5qpm0.gif"), std::vector<std::uint8_t>(20000, 'p'))
            << c.name;
    }
}

// A process killed while it wrote a picture leaves its temporary beside it; the next extraction
// into that folder removes such leftovers of pictures, and only those no live writer holds.
TEST(Tqpm, LeftoverPictureTemporariesGoAtTheNextExtraction) {
    ScratchFolder folder;
    const Tqpm qpm(writeQpm(folder, pictureContent()));
    const auto html = folder / "html";
    std::filesystem::create_directories(html);
    // Leftovers are a dot, a picture-style name, a dot and eight more characters. They go even
    // when the file has no such picture, as with lexmon5qpm17.png. The kept names differ in one
    // way each: a program file name, a suffix of other length, no leading dot, or a lock held by a
    // live descriptor.
    const std::vector<std::string> leftovers = {".lexmon5qpm0.gif.Ab3dEf9h",
                                                ".lexmon5qpm17.png.ZZZZZZZZ"};
    const std::vector<std::string> kept = {".style.css.Ab3dEf9h", ".lexmon5qpm2.gif.short",
                                           "lexmon5qpm3.gif.Ab3dEf9h", ".lexmon5qpm4.gif.HeldByMe"};
    for (const std::string& name : leftovers) putFile(html / name, {'x'});
    for (const std::string& name : kept) putFile(html / name, {'x'});
    // A live writer holds the lock of its temporary.
    const int held = ::open((html / ".lexmon5qpm4.gif.HeldByMe").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    qpm.ExtractPictures(u"<img src=\"lexmon5qpm1.JPG\">", html.string() + "/");
    ::close(held);
    for (const std::string& name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(html / name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(html / name)) << name;
    EXPECT_TRUE(std::filesystem::exists(html / "lexmon5qpm1.JPG"));
}

TEST(Tqpm, MissingPictureStreamIsAnError) {
    ScratchFolder folder;
    const Tqpm qpm(writeQpm(folder, pictureContent()));
    // A picture name with no stream in a readable file throws.
    EXPECT_THROW(qpm.ExtractPicture(u"lexmon5qpm9.gif", folder.path().string() + "/"), QpmError);
    // Without the file or without "_images" nothing happens at all.
    EXPECT_NO_THROW(Tqpm("").ExtractPicture(u"lexmon5qpm9.gif", folder.path().string() + "/"));
}

// ---------------------------------------------------------------------------------------------
// Access and damage

TEST(Tqpm, ReadOnlyOrLockedFileReadsFully) {
    ScratchFolder folder;
    const std::string path = writeQpm(folder, pictureContent());
    // The file is made read-only, and another descriptor holds an exclusive advisory lock on it.
    // Neither may stop opening, reading or extracting.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Another program holding the file, even with an exclusive lock, does not stop reading.
    const int other = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    const Tqpm qpm(path);
    EXPECT_TRUE(qpm.HasHeader());
    EXPECT_EQ(qpm.WordCount(), 2);
    EXPECT_EQ(qpm.ReadNumberedText(u"run", 0), kRunPage + u"\r\n");
    qpm.ExtractPicture(u"lexmon5qpm0.gif", folder.path().string() + "/");
    // The target is the scratch folder itself, so the picture lands directly in it.
    EXPECT_TRUE(std::filesystem::exists(folder / "lexmon5qpm0.gif"));
    ::close(other);
}

TEST(Tqpm, AbsentOrForeignFilesGiveEmptyLists) {
    ScratchFolder folder;
    // 2000 bytes of text give a file large enough to be probed but with no valid container
    // structure.
    std::ofstream(folder / "text.qpm") << std::string(2000, 'x');
    putFile(folder / "empty.qpm", {});
    struct Case {
        std::string name;
        std::string path;
    };
    // Each path opens without an exception and behaves as an empty project: no header, no words
    // and empty texts.
    for (const Case& c : std::vector<Case>{{"empty name", ""},
                                           {"missing file", (folder / "absent.qpm").string()},
                                           {"a folder", folder.path().string()},
                                           {"not a compound file", (folder / "text.qpm").string()},
                                           {"empty file", (folder / "empty.qpm").string()}}) {
        const Tqpm qpm(c.path);
        EXPECT_FALSE(qpm.HasHeader()) << c.name;
        EXPECT_EQ(qpm.WordCount(), 0) << c.name;
        EXPECT_EQ(qpm.ReadNumberedText(u"go", 0), u"") << c.name;
        EXPECT_EQ(qpm.ReadText(u"", u".header"), u"") << c.name;
    }
}

// One damaging edit, applied to the writer after its normal streams are written and before Commit,
// together with the outcome the reader must show.
struct DamageCase {
    std::string name;
    std::function<void(QpmWriter&)> damage;
    bool createFails;   // the error leaves creation
    bool pageReadable;  // the page of go still reads
};

TEST(Tqpm, DamagedFiles) {
    // Overwrites a stream with raw bytes, in the root when the storage name is empty. Otherwise it
    // uses the named storage, which must already exist.
    const auto replace = [](QpmWriter& w, std::u16string_view storageName,
                            std::u16string_view stream, std::vector<std::uint8_t> bytes) {
        auto target =
            storageName.empty() ? w.File().root() : *w.File().root().findStorage(storageName);
        target.writeStream(stream, std::move(bytes));
    };
    // The writer's size lines minus those that start with the prefix.
    const auto sizesWithout = [](QpmWriter& w, const std::u16string& prefix) {
        std::vector<std::u16string> kept;
        for (const auto& line : w.Sizes())
            if (line.rfind(prefix, 0) != 0) kept.push_back(line);
        return kept;
    };
    // The writer's size lines with the size of each line starting with the prefix shifted by
    // delta. For example, "go;0=150" with delta -4 becomes "go;0=146".
    const auto sizesWith = [](QpmWriter& w, const std::u16string& prefix, int delta) {
        std::vector<std::u16string> out;
        for (const auto& line : w.Sizes()) {
            if (line.rfind(prefix, 0) != 0) {
                out.push_back(line);
                continue;
            }
            const std::size_t eq = line.find(u'=');
            const int n = std::stoi(text::toUtf8(line.substr(eq + 1))) + delta;
            out.push_back(line.substr(0, eq + 1) + text::toUtf16(std::to_string(n)));
        }
        return out;
    };
    // Damage to a page stream or its size line spoils only that page: creation succeeds and the
    // other page still reads. A size smaller than the text still gives a non-empty page, cut
    // short. Damage to a root stream or its size line makes the constructor throw QpmError.
    const std::vector<DamageCase> cases = {
        {"page data damaged",
         [=](QpmWriter& w) {
             // Starts with the zlib header bytes the format writes, then continues with bytes that
             // are not valid compressed data.
             replace(w, u"go", u"0", {0x78, 0xDA, 1, 2, 3, 4, 5});
         },
         false, false},
        {"page not compressed at all",
         [=](QpmWriter& w) { replace(w, u"go", u"0", EncodeTextStream({kGoPage})); }, false, false},
        {"page size line missing",
         [=](QpmWriter& w) {
             replace(w, u"", u".sizes", EncodeTextStream(sizesWithout(w, u"go;")));
         },
         false, false},
        {"page size larger than the text",
         [=](QpmWriter& w) {
             replace(w, u"", u".sizes", EncodeTextStream(sizesWith(w, u"go;", 1)));
         },
         false, false},
        {"page size smaller than the text",
         [=](QpmWriter& w) {
             replace(w, u"", u".sizes", EncodeTextStream(sizesWith(w, u"go;", -4)));
         },
         false, true},
        {"page size not a number",
         [=](QpmWriter& w) {
             std::vector<std::u16string> lines = sizesWithout(w, u"go;");
             lines.emplace_back(u"go;0=many");
             replace(w, u"", u".sizes", EncodeTextStream(lines));
         },
         false, false},
        {"page size absurd",
         [=](QpmWriter& w) {
             std::vector<std::u16string> lines = sizesWithout(w, u"go;");
             lines.emplace_back(u"go;0=2000000000");
             replace(w, u"", u".sizes", EncodeTextStream(lines));
         },
         false, false},
        {"root index without size line",
         [=](QpmWriter& w) {
             replace(w, u"", u".sizes", EncodeTextStream(sizesWithout(w, u";.index")));
         },
         true, false},
        {"root header size larger than its text",
         [=](QpmWriter& w) {
             replace(w, u"", u".sizes", EncodeTextStream(sizesWith(w, u";.header", 10)));
         },
         true, false},
        {"root tenses damaged",
         [=](QpmWriter& w) {
             replace(w, u"", u".tenses", {0x78, 0xDA, 0xFF, 0xFF});
         },
         true, false},
    };
    for (const DamageCase& c : cases) {
        ScratchFolder folder;
        const std::string path = (folder / "damaged.qpm").string();
        const QpmContent content = standardContent();
        QpmWriter writer;
        for (const QpmPage& page : content.pages)
            writer.WriteText(page.word, text::asciiToUtf16(std::to_string(page.tense)), page.html,
                             true);
        writer.WriteRootStreams(content.header, content.tenses, content.words);
        // The damage runs after WriteRootStreams, so it replaces the .sizes or stream that the
        // writer has just produced.
        c.damage(writer);
        writer.Commit(path);
        if (c.createFails) {
            EXPECT_THROW(Tqpm{path}, QpmError) << c.name;
            continue;
        }
        const Tqpm qpm(path);
        EXPECT_TRUE(qpm.HasHeader()) << c.name;
        const std::u16string page = qpm.ReadNumberedText(u"go", 0);
        if (c.pageReadable)
            EXPECT_FALSE(page.empty()) << c.name;
        else
            EXPECT_EQ(page, u"") << c.name;
        // Every non-fatal case must leave the undamaged run page intact.
        EXPECT_EQ(qpm.ReadNumberedText(u"run", 0), kRunPage + u"\r\n") << c.name;
    }
}

// The compound file itself damaged: every outcome is the empty result or a QpmError.
TEST(Tqpm, DamagedContainerNeverEscapesAnotherWay) {
    ScratchFolder folder;
    const std::string path = writeQpm(folder, pictureContent());
    const std::vector<std::uint8_t> good = bytesOf(path);
    const auto html = folder / "html";
    std::filesystem::create_directories(html);
    int refused = 0;
    // Flips one byte in every seven of the good file. Each variant is opened, every page read, and
    // every picture named there, plus one real picture, extracted. Any exception other than
    // QpmError escapes the try and fails the test.
    for (std::size_t at = 0; at < good.size(); at += 7) {
        std::vector<std::uint8_t> bad = good;
        bad[at] ^= 0x5A;
        putFile(path, bad);
        try {
            const Tqpm qpm(path);
            for (std::int32_t i = 0; i < qpm.WordCount(); ++i)
                qpm.ExtractPictures(qpm.ReadNumberedText(qpm.WordAt(i), qpm.TenseNumber(0)) +
                                        u"<IMG SRC=\"lexmon5qpm0.gif\">",
                                    html.string() + "/");
        } catch (const QpmError&) {
            ++refused;
        }
    }
    // At least one damaged variant must be refused with QpmError.
    EXPECT_GT(refused, 0);
}

// ---------------------------------------------------------------------------------------------
// Writer

TEST(QpmWriter, RefusedWordLeavesTheWriterUsable) {
    ScratchFolder folder;
    const std::string path = (folder / "partial.qpm").string();
    QpmWriter writer;
    // One accepted page first, so the writer holds state that the refused words must not disturb.
    writer.WriteText(u"ok", u"0", u"fine", true);
    struct Case {
        std::string name;
        std::u16string word;
    };
    // Words that cannot be storage names (32 characters long, or containing '/', ':', '!' or '\')
    // throw StorageError from WriteText.
    for (const Case& c : std::vector<Case>{{"too long", std::u16string(32, u'w')},
                                           {"slash", u"a/b"},
                                           {"colon", u"a:b"},
                                           {"exclamation mark", u"a!"},
                                           {"backslash", u"a\\b"}})
        EXPECT_THROW(writer.WriteText(c.word, u"0", u"x", true), storage::StorageError) << c.name;
    // Only the size line of "ok" exists, so a refused word adds no size line.
    EXPECT_EQ(writer.Sizes().size(), 1u);
    // The index may still list a refused word. Its page then reads as empty, while the word still
    // counts.
    writer.WriteRootStreams({u"NAME=n"}, {u"0:t"}, {u"ok", u"a/b"});
    writer.Commit(path);
    const Tqpm qpm(path);
    EXPECT_EQ(qpm.ReadNumberedText(u"ok", 0), u"fine\r\n");
    EXPECT_EQ(qpm.ReadNumberedText(u"a/b", 0), u"");
    EXPECT_EQ(qpm.WordCount(), 2);
}

TEST(QpmWriter, SizesAreSortedWithoutRegardToCase) {
    ScratchFolder folder;
    const std::string path = (folder / "sorted.qpm").string();
    QpmWriter writer;
    // Words are written out of order and in mixed case.
    for (const char16_t* word : {u"b", u"C", u"a", u"B2"}) writer.WriteText(word, u"0", u"p", true);
    writer.WriteRootStreams({u"NAME=n"}, {u"0:t"}, {u"b", u"C", u"a", u"B2"});
    writer.Commit(path);
    const Tqpm qpm(path);
    std::vector<std::u16string> keys;
    for (const auto& line : qpm.Sizes()) keys.push_back(line.substr(0, line.find(u'=')));
    // Root keys come first, then the word pages sorted without regard to case: a, b, B2, C.
    EXPECT_EQ(keys, (std::vector<std::u16string>{u";.header", u";.index", u";.tenses", u"a;0",
                                                 u"b;0", u"B2;0", u"C;0"}));
}

}  // namespace
}  // namespace parlan::qpm
