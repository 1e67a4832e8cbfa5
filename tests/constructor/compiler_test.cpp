// The QPM compiler over small project source files written by the tests: the log line by line,
// the streams of the file it writes, and what goes wrong on the way.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "constructor/compiler/QpmCompiler.h"
#include "engine/qpm/reader/qpm.h"
#include "engine/qpm/reader/qpm_writer.h"
#include "platform/files/atomic_file.h"
#include "platform/storage/compound_file.h"
#include "platform/text/ascii.h"
#include "platform/text/collation.h"
#include "platform/text/utf.h"
#include "storage_test_support.h"
#include "tests/support/scratch_folder.h"

namespace parlan::constructor {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::u16string>;
using test::ScratchFolder;

// Writes the bytes as given; the picture files and raw sources below rely on nothing being added.
void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    test::writeFile(path,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::u16string u16(const fs::path& path) {
    return text::toUtf16(path.string());
}

std::u16string page(std::u16string_view body) {
    return u"<html><head><link rel=stylesheet href=\"style.css\"></head><body>" +
           std::u16string(body) + u"</body></html>";
}

const Lines kHeader = {u"#AUTHOR:Ann",      u"#EMAIL:ann@example.org",
                       u"#FAMILY:Germanic", u"#SUMMARY:A test language",
                       u"#SIL:eng",         u"#COPYRIGHT:",
                       u"#NAME:English",    u"#DESCRIPTION:" + page(u"About")};

// Joins the parts in the order given, so a source reads as header, tenses and words.
Lines concat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// What one compilation gave: every log line in order, and the text of the exception that ended it.
struct Outcome {
    Lines log;
    std::string error;  // empty when the compilation succeeded
};

// A project source file in a scratch folder, compiled into the QPM file beside it.
class Project {
public:
    // Each Project has its own scratch folder, so the QPM file a test reads is always the one
    // beside its source. Write may be called again to change the source between compilations.
    explicit Project(const Lines& lines) { Write(lines); }
    void Write(const Lines& lines) const { writeBytes(source(), qpm::EncodeTextStream(lines)); }
    fs::path source() const { return folder_ / "project.txt"; }
    fs::path qpm() const { return folder_ / "project.qpm"; }
    const ScratchFolder& folder() const { return folder_; }

    Outcome Compile(bool autoCorrect = true, QpmOutputKind output = QpmOutputKind::Streaming,
                    const TQpmCompiler::ProgressFunction& progress = {}) const {
        // A fresh compiler per call, with its log going straight into run.log. By default pictures
        // are auto-corrected, the streaming writer is used, and no progress function is set.
        Outcome run;
        TQpmCompiler compiler([&run](std::u16string_view line) { run.log.emplace_back(line); },
                              output);
        compiler.SetAutoCorrect(autoCorrect);
        compiler.SetProgress(progress);
        // Any exception is caught and kept as text, so a failing compilation still returns the log
        // written up to the failure.
        try {
            compiler.CompileProject(source().string());
        } catch (const std::exception& error) {
            run.error = error.what();
        }
        return run;
    }

private:
    ScratchFolder folder_;
};

std::vector<std::uint8_t> inflateAll(const std::vector<std::uint8_t>& bytes) {
    // The buffer is 20 times the input plus 1024 bytes, for example 3024 bytes for 100 compressed
    // ones. uncompress reports an error through the EXPECT if the text is larger, and the result
    // is cut to the length it wrote.
    std::vector<std::uint8_t> out(bytes.size() * 20 + 1024);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, bytes.data(), bytes.size()), Z_OK);
    out.resize(size);
    return out;
}

// The lines of a stream of the root or of a storage; compressed ones are inflated first.
Lines streamLines(const fs::path& file, std::u16string_view storage, std::u16string_view stream,
                  bool compressed) {
    const storage::CompoundFile cf = storage::CompoundFile::open(file);
    // An empty storage name means the root, where ".header" and the other lists live; any other
    // name is a word's storage.
    const storage::Storage at = storage.empty() ? cf.root() : cf.root().storage(storage);
    const std::vector<std::uint8_t> raw = at.readStream(stream);
    return qpm::DecodeTextStream(compressed ? inflateAll(raw) : raw);
}

TEST(Compiler, CompilesAProjectAndLogsEveryStep) {
    const Project project(concat({kHeader,
                                  {u"#TENSES", u"0:All tenses", u"#WORDS"},
                                  {u"be", u"0:" + page(u"I am"), u"#"},
                                  {u"go", u"0:" + page(u"I go"), u"#"}}));
    // Two words with one tense-0 page each: the smallest project that gives every list, a page
    // stream per word and a verification page.
    const Outcome run = project.Compile();
    ASSERT_EQ(run.error, "");
    // The log starts with an empty line and the path compiled, then the picture check and each
    // word on its own tab-indented line. After writing comes the verification, with its verdict
    // and the page it read.
    EXPECT_EQ(run.log, (Lines{u"", u"Compiling: " + u16(project.source()), u"Checking pictures",
                              u"Processing words:", u"\tbe", u"\tgo", u"READY", u"File verified:",
                              u"OK.", page(u"I am") + u"\r\n"}));

    const fs::path qpm = project.qpm();
    // Read back inflated and decoded, so the comparison is on lines, not on compressed bytes.
    EXPECT_EQ(streamLines(qpm, u"", u".header", true),
              (Lines{u"AUTHOR=Ann", u"EMAIL=ann@example.org", u"FAMILY=Germanic",
                     u"SUMMARY=A test language", u"SIL=eng", u"NAME=English",
                     u"DESCRIPTION=" + page(u"About")}))
        << "in source order, an empty copyright left out";
    EXPECT_EQ(streamLines(qpm, u"", u".tenses", true), (Lines{u"0:All tenses"}));
    EXPECT_EQ(streamLines(qpm, u"", u".index", true), (Lines{u"be", u"go"}));
    // ".compress" is the one list stored without compression, and it holds the single line "YES".
    EXPECT_EQ(streamLines(qpm, u"", u".compress", false), (Lines{u"YES"}));

    // A recorded size is the byte length of a stream's encoded text before compression, written as
    // ASCII digits.
    const auto size = [](const Lines& lines) {
        return text::asciiToUtf16(std::to_string(qpm::EncodeTextStream(lines).size()));
    };
    // Root lists have an empty storage, so their lines start with ";". A page's line is
    // "word;tense=size", for example "be;0=" followed by the encoded length of its one-line text.
    Lines sizes = {u";.header=" + size(streamLines(qpm, u"", u".header", true)),
                   u";.tenses=" + size({u"0:All tenses"}), u";.index=" + size({u"be", u"go"}),
                   u"be;0=" + size({page(u"I am")}), u"go;0=" + size({page(u"I go")})};
    // ".sizes" is stored sorted by TextLess; stable_sort keeps equal lines in their given order.
    std::stable_sort(sizes.begin(), sizes.end(), text::TextLess{});
    EXPECT_EQ(streamLines(qpm, u"", u".sizes", false), sizes);

    // The page stream is the one-line text stream through zlib at level 9 (the header's
    // second byte says so), nothing else.
    const storage::CompoundFile file = storage::CompoundFile::open(qpm);
    // The raw bytes of the "be" storage's stream "0", taken without inflating, so the zlib header
    // can be looked at.
    const std::vector<std::uint8_t> stored = file.root().storage(u"be").readStream(u"0");
    ASSERT_GE(stored.size(), 2u);
    EXPECT_EQ(stored[0], 0x78);
    EXPECT_EQ(stored[1], 0xDA);
    EXPECT_EQ(inflateAll(stored), qpm::EncodeTextStream({page(u"I am")}));
    // "_images" is written even when no page shows a picture, and then it is empty.
    ASSERT_TRUE(file.root().hasStorage(u"_images"));
    EXPECT_TRUE(file.root().storage(u"_images").children().empty());
}

TEST(Compiler, HeaderKeys) {
    struct Row {
        const char* name;
        Lines source;  // header lines
        Lines header;  // the ".header" lines
    };
    // A key in small letters is still taken, but only an exact "#AUTHOR:" prefix is removed, so
    // the value keeps the whole line. "#tenses" in small letters does not end the header, so a
    // later "#NAME:" still counts.
    const Row rows[] = {
        {"copyright kept when given", {u"#COPYRIGHT:(c) Ann"}, {u"COPYRIGHT=(c) Ann"}},
        {"empty copyright left out", {u"#COPYRIGHT:"}, {}},
        {"other empty values kept", {u"#EMAIL:", u"#NAME:"}, {u"EMAIL=", u"NAME="}},
        {"key in small letters keeps its text", {u"#author:Ann"}, {u"AUTHOR=#author:Ann"}},
        {"only the first occurrence removed", {u"#NAME:#NAME:x"}, {u"NAME=#NAME:x"}},
        {"unknown lines ignored", {u"#WWW:x", u"hello", u"#SIL:de"}, {u"SIL=de"}},
        {"lines after #TENSES are no header", {u"#TENSES", u"#NAME:late"}, {}},
        {"#TENSES only in capitals", {u"#tenses", u"#NAME:still"}, {u"NAME=still"}},
    };
    for (const Row& row : rows) {
        // Each row is compiled on its own: its header lines followed by empty tense and word
        // sections.
        const Project project(concat({row.source, {u"#TENSES", u"#WORDS"}}));
        const Outcome run = project.Compile();
        ASSERT_EQ(run.error, "") << row.name;
        EXPECT_EQ(streamLines(project.qpm(), u"", u".header", true), row.header) << row.name;
    }
}

TEST(Compiler, TenseAndWordLines) {
    // Tense and page lines without a number before a colon are dropped. "#words" in small letters
    // still starts the words, unlike "#tenses" in the header test.
    const Project project(
        concat({kHeader,
                {u"#TENSES", u"1:Present", u"no number", u"x:bad", u"2:Past", u"#words"},
                {u"be", u"1:" + page(u"am"), u"not a page", u"2:" + page(u"was"), u"#"},
                {u"idle", u"#"},
                {u"go", u"7:" + page(u"goes 7:"), u"#"},
                {u"blank", u"3:", u"#"}}));
    const Outcome run = project.Compile();
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(streamLines(project.qpm(), u"", u".tenses", true), (Lines{u"1:Present", u"2:Past"}));
    // "idle" has no pages but is still indexed, in source order like the others.
    EXPECT_EQ(streamLines(project.qpm(), u"", u".index", true),
              (Lines{u"be", u"idle", u"go", u"blank"}));
    // An empty page is a text of no lines: the mark alone.
    EXPECT_EQ(streamLines(project.qpm(), u"blank", u"3", true), Lines{});
    const Lines sizes = streamLines(project.qpm(), u"", u".sizes", false);
    // Two bytes, the mark alone, so the line reads "blank;3=2".
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), u"blank;3=2"), sizes.end());
    const storage::CompoundFile file = storage::CompoundFile::open(project.qpm());
    // The page "7:" keeps the "7:" inside its body, because only the leading prefix is stripped.
    EXPECT_FALSE(file.root().hasStorage(u"idle")) << "a word without pages has no storage";
    EXPECT_EQ(streamLines(project.qpm(), u"go", u"7", true), (Lines{page(u"goes 7:")}))
        << "only the first \"7:\" removed";
    // Verification asks the first tense's page of "be".
    EXPECT_EQ(run.log.back(), page(u"am") + u"\r\n");
}

TEST(Compiler, ProjectWithoutTensesVerifiesTenseMinusOne) {
    const Project project(
        concat({kHeader, {u"#TENSES", u"#WORDS", u"be", u"0:" + page(u"x"), u"#"}}));
    const Outcome run = project.Compile();
    ASSERT_EQ(run.error, "");
    ASSERT_GE(run.log.size(), 2u);
    // "OK." comes second to last, so the file itself verified; only the page asked for is missing.
    EXPECT_EQ(run.log[run.log.size() - 2], u"OK.");
    EXPECT_EQ(run.log.back(), u"") << "no page for tense -1";
}

// Without header lines the file is still written and no error is raised. Only the verdict changes
// to "Failed!", and the page is still read and logged.
TEST(Compiler, ProjectWithoutHeaderFailsVerification) {
    const Project project(
        Lines{u"#TENSES", u"0:All tenses", u"#WORDS", u"be", u"0:" + page(u"x"), u"#"});
    const Outcome run = project.Compile();
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.log, (Lines{u"", u"Compiling: " + u16(project.source()), u"Checking pictures",
                              u"Processing words:", u"\tbe", u"READY", u"File verified:",
                              u"Failed!", page(u"x") + u"\r\n"}));
}

// The check after writing reads the file back as the reader will, one list at a time: a written
// file damaged in any way the reader refuses is caught there, and one that opens without a
// header or as no compound file at all is reported as failed.
TEST(Compiler, TheCheckCatchesEveryDamageTheReaderRefuses) {
    // A file as the compiler writes it: pages, the three lists, the sorted sizes, "YES".
    const auto write = [](const fs::path& path,
                          const std::function<void(qpm::QpmWriter & writer)>& damage) {
        // Builds a file as the compiler would: one page and the three lists. damage runs after
        // them and before Commit, so it can overwrite any stream, and each row's outcome then
        // comes from Verify alone.
        qpm::QpmWriter writer;
        writer.WriteText(u"be", u"0", page(u"I am"), true);
        writer.WriteRootStreams({u"AUTHOR=Ann", u"NAME=English"}, {u"0:All tenses"}, {u"be"});
        damage(writer);
        writer.Commit(path.string());
    };
    // The ".sizes" lines written, with the one of a list changed or left out.
    const auto sizesWith = [](qpm::QpmWriter& writer, std::u16string_view list,
                              const std::optional<std::u16string>& size) {
        // Keeps every size line but the list's own. That line is written with the given size, or
        // left out when none is given. The lines are then sorted as the file stores them.
        Lines sizes;
        for (const std::u16string& line : writer.Sizes()) {
            if (!line.starts_with(u";" + std::u16string(list) + u"=")) {
                sizes.push_back(line);
            } else if (size) {
                sizes.push_back(u";" + std::u16string(list) + u"=" + *size);
            }
        }
        std::stable_sort(sizes.begin(), sizes.end(), text::TextLess{});
        writer.WriteStream(u"", u".sizes", sizes, false);
    };
    struct Row {
        const char* name;
        std::function<void(qpm::QpmWriter& writer)> damage;
        const char* error;  // empty: the check goes through
        std::u16string verdict;
    };
    const Row rows[] = {
        {"an undamaged file", [](qpm::QpmWriter&) {}, "", u"OK."},
        {"a list's compressed data damaged",
         [](qpm::QpmWriter& writer) {
             const std::vector<std::uint8_t> packed =
                 qpm::Deflate(qpm::EncodeTextStream({u"0:All"}));
             // The first two bytes, the zlib header, are kept, and the rest of the same length is
             // 0xFF. The stream starts like zlib data but cannot be inflated.
             std::vector<std::uint8_t> damaged(packed.begin(), packed.begin() + 2);
             damaged.insert(damaged.end(), packed.size() - 2, 0xFF);
             writer.File().root().writeStream(u".tenses", damaged);
         },
         "damaged compressed data", u""},
        {"a list shorter than its recorded size",
         [&sizesWith](qpm::QpmWriter& writer) { sizesWith(writer, u".index", u"400"); },
         "recorded size is larger than the text", u""},
        {"a list without its size line",
         [&sizesWith](qpm::QpmWriter& writer) { sizesWith(writer, u".header", std::nullopt); },
         "no usable size", u""},
        {"a recorded size past the reader's limit",
         [&sizesWith](qpm::QpmWriter& writer) {
             // A size of kMaxRootStreamBytes + 2, beyond the most a root list may record.
             sizesWith(writer, u".tenses",
                       text::asciiToUtf16(std::to_string(qpm::kMaxRootStreamBytes + 2)));
         },
         "past the limit", u""},
        {"a list of more lines than the reader takes",
         [](qpm::QpmWriter& writer) {
             // One line more than kMaxListLines. The sizes are written again, so only the line
             // count is wrong.
             writer.WriteStream(u"", u".index", Lines(qpm::kMaxListLines + 1, u"w"), true);
             Lines sizes = writer.Sizes();
             std::stable_sort(sizes.begin(), sizes.end(), text::TextLess{});
             writer.WriteStream(u"", u".sizes", sizes, false);
         },
         "lines", u""},
        {"no header",
         [](qpm::QpmWriter& writer) {
             // An empty header with a correct size opens as a file without a header, which Verify
             // reports as "Failed!" without throwing.
             writer.WriteStream(u"", u".header", {}, true);
             Lines sizes = writer.Sizes();
             std::stable_sort(sizes.begin(), sizes.end(), text::TextLess{});
             writer.WriteStream(u"", u".sizes", sizes, false);
         },
         "", u"Failed!"},
    };
    for (const Row& row : rows) {
        const ScratchFolder folder;
        const fs::path path = folder / "written.qpm";
        write(path, row.damage);
        Lines log;
        TQpmCompiler compiler([&log](std::u16string_view line) { log.emplace_back(line); });
        std::string error;
        try {
            // Verify on its own, without a compilation; its log lines are collected in log.
            compiler.Verify(path.string());
        } catch (const std::exception& e) {
            error = e.what();
        }
        ASSERT_GE(log.size(), 2u) << row.name;
        // Verify logs "READY" and "File verified:" before it reads anything, so every row starts
        // with them.
        EXPECT_EQ(Lines(log.begin(), log.begin() + 2), (Lines{u"READY", u"File verified:"}))
            << row.name;
        // A row with a message must throw one that contains it, and log nothing past the two
        // opening lines. The other rows log the verdict and the page line, four lines in all.
        if (*row.error != 0) {
            EXPECT_NE(error.find(row.error), std::string::npos) << row.name << ": " << error;
            EXPECT_EQ(log.size(), 2u) << row.name << ": nothing more is reported";
            continue;
        }
        EXPECT_EQ(error, "") << row.name;
        ASSERT_EQ(log.size(), 4u) << row.name;
        EXPECT_EQ(log[2], row.verdict) << row.name;
    }
    // A file that is no compound file at all opens as no language.
    const ScratchFolder folder;
    test::writeFile(folder / "written.qpm", "not a compound file");
    Lines log;
    TQpmCompiler compiler([&log](std::u16string_view line) { log.emplace_back(line); });
    // Here Verify must not throw: the verdict is "Failed!", and the page line after it is empty.
    compiler.Verify((folder / "written.qpm").string());
    EXPECT_EQ(log, (Lines{u"READY", u"File verified:", u"Failed!", u""}));
}

TEST(Compiler, NumberPrefix) {
    // The number is the digits, with an optional minus, before the first colon: "1:2:3" gives 1
    // and "12:" gives 12. A leading blank, no digits, no colon, or a value past the 32-bit range
    // such as "99999999999" gives -1.
    const std::pair<std::u16string, std::int32_t> rows[] = {
        {u"0:x", 0}, {u"12:", 12}, {u"-3:x", -3}, {u"1:2:3", 1}, {u"x", -1},
        {u":x", -1}, {u"a:b", -1}, {u" 1:x", -1}, {u"", -1},     {u"99999999999:x", -1},
    };
    for (const auto& [line, number] : rows)
        EXPECT_EQ(TQpmCompiler::NumberPrefix(line), number) << text::toUtf8(line);
}

TEST(Compiler, MapImagesToStreams) {
    // Pictures are numbered in the list's order, not the order of Add: b.GIF, added first, becomes
    // 1 and a.png becomes 0.
    TPictureList pictures;
    pictures.Add(u"/p/b.GIF");
    pictures.Add(u"/p/a.png");
    pictures.Add(u"/p/noext");
    // Only the src of an img or embed tag is rewritten; plain text and an href naming the path
    // stay. The extension keeps its letter case. "/p/A.PNG" differs in case from any listed
    // picture and stays, and every occurrence of a listed one is mapped.
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"<p>/p/a.png</p>", u"<p>/p/a.png</p>"},
        {u"<img src=\"/p/a.png\">", u"<img src=\"lexmon5qpm0.png\">"},
        {u"<EMBED SRC=\"/p/b.GIF\"> <a href=\"/p/b.GIF\">",
         u"<EMBED SRC=\"lexmon5qpm1.GIF\"> <a href=\"/p/b.GIF\">"},
        {u"<img src=\"/p/noext\">", u"<img src=\"lexmon5qpm2\">"},
        {u"<img src=\"/p/A.PNG\">", u"<img src=\"/p/A.PNG\">"},
        {u"x<img src=\"/p/a.png\"><img src=\"/p/a.png\">y",
         u"x<img src=\"lexmon5qpm0.png\"><img src=\"lexmon5qpm0.png\">y"},
    };
    for (const auto& [html, mapped] : rows)
        EXPECT_EQ(TQpmCompiler::MapImagesToStreams(html, pictures), mapped) << text::toUtf8(html);
}

// Lines are scanned for picture tags several units at a time: a tag in any place of a long line,
// in any letter case, is mapped, and the markup around it is left as it is.
TEST(Compiler, PictureTagsAnywhereInALongLineAreMapped) {
    TPictureList pictures;
    pictures.Add(u"/p/a.png");
    // Three spellings of the opening: small letters, capitals and mixed case.
    for (const std::u16string_view tag : {u"<img src=\"", u"<EMBED SRC=\"", u"<iMg Src=\""}) {
        for (std::size_t at = 0; at <= 40; ++at) {
            // Tags that are no picture tags before it: "<" followed by other letters, "<i" and
            // "<e".
            std::u16string before;
            // The 12 characters before the tag repeat, so at = 3 puts "<ta" before it and at = 7
            // puts "<ta><i>". Every start from 0 to 40 is tried with each spelling.
            for (std::size_t k = 0; k < at; ++k) before.push_back(u"<ta><i>e<em>"[k % 12]);
            const std::u16string html =
                before + std::u16string(tag) + u"/p/a.png\">" + u"<td>x</td>";
            const std::u16string mapped =
                before + std::u16string(tag) + u"lexmon5qpm0.png\">" + u"<td>x</td>";
            EXPECT_EQ(TQpmCompiler::MapImagesToStreams(html, pictures), mapped)
                << text::toUtf8(html);
        }
    }
}

// A project whose one page shows a picture through src, with picture files laid out by the row.
struct PictureRow {
    const char* name;
    std::function<std::u16string(const fs::path& folder)> src;           // the page's SRC value
    std::function<Lines(const fs::path& folder, bool autoCorrect)> log;  // between the fixed lines
    bool stored;  // a picture stream is written
    // The SRC value the stored page holds, for a run with or without correction.
    std::function<std::u16string(const fs::path& folder, bool autoCorrect)> storedSrc;
};

// The bytes written for every picture file in these rows; a stored picture must read back equal to
// them.
const std::vector<std::uint8_t> kGif = {'G', 'I', 'F', '8', '9', 'a', 0, 1, 2};

std::vector<PictureRow> pictureRows() {
    // Logged only when auto-correction is on, after the "Should be" line.
    const auto corrected = [](bool on) { return on ? Lines{u"\tCorrected"} : Lines{}; };
    return {
        {"existing full path", [](const fs::path& f) { return u16(f / "pics" / "p.gif"); },
         [](const fs::path& f, bool) { return Lines{u"\t" + u16(f / "pics" / "p.gif")}; }, true,
         [](const fs::path&, bool) { return std::u16string(u"lexmon5qpm0.gif"); }},
        {"file:/// before the path",
         [](const fs::path& f) { return u"file:///" + u16(f / "pics" / "p.gif"); },
         [corrected](const fs::path& f, bool on) {
             // A file URL is logged as an error, together with the plain path it should be. The
             // picture is still found and stored.
             return concat({{u"\tERROR: file:///" + u16(f / "pics" / "p.gif"),
                             u"\tShould be: " + u16(f / "pics" / "p.gif")},
                            corrected(on)});
         },
         true,
         [](const fs::path&, bool) {
             // Without correction too the value names the picture: the whole of it is mapped,
             // as a stream name inside a file URL would show nothing.
             return std::u16string(u"lexmon5qpm0.gif");
         }},
        {"file URL of the path",
         [](const fs::path& f) { return u"file://" + u16(f / "pics" / "p.gif"); },
         [corrected](const fs::path& f, bool on) {
             return concat({{u"\tERROR: file://" + u16(f / "pics" / "p.gif"),
                             u"\tShould be: " + u16(f / "pics" / "p.gif")},
                            corrected(on)});
         },
         true, [](const fs::path&, bool) { return std::u16string(u"lexmon5qpm0.gif"); }},
        {"missing everywhere", [](const fs::path&) { return std::u16string(u"/nowhere/gone.gif"); },
         [](const fs::path&, bool) {
             // A picture found nowhere is fatal to that picture alone: nothing is stored and the
             // page keeps its SRC. The compilation still ends without an error.
             return Lines{u"\tERROR: /nowhere/gone.gif", u"\tFATAL ERROR"};
         },
         false, [](const fs::path&, bool) { return std::u16string(u"/nowhere/gone.gif"); }},
        {"beside the project by file name",
         [](const fs::path&) { return std::u16string(u"C:\\Pictures\\side.gif"); },
         [corrected](const fs::path& f, bool on) {
             // A path that does not exist is looked up by its file name beside the project. The
             // file is stored whether or not correction is on, but the page's SRC is rewritten
             // only with correction.
             return concat(
                 {{u"\tERROR: C:\\Pictures\\side.gif", u"\tShould be: " + u16(f / "side.gif")},
                  corrected(on)});
         },
         true,
         [](const fs::path&, bool on) {
             return std::u16string(on ? u"lexmon5qpm0.gif" : u"C:\\Pictures\\side.gif");
         }},
        {"markup-escaped name beside the project",
         [](const fs::path& f) {
             // The file is created here, under the name that the markup's "&amp;" stands for.
             writeBytes(f / "s&de.gif", kGif);
             return std::u16string(u"C:\\Pictures\\s&amp;de.gif");
         },
         [corrected](const fs::path& f, bool on) {
             // Both lines name the file the markup means, not its markup.
             return concat(
                 {{u"\tERROR: C:\\Pictures\\s&de.gif", u"\tShould be: " + u16(f / "s&de.gif")},
                  corrected(on)});
         },
         true,
         [](const fs::path&, bool on) {
             return std::u16string(on ? u"lexmon5qpm0.gif" : u"C:\\Pictures\\s&amp;de.gif");
         }},
        {"relative name beside the project",
         [](const fs::path&) { return std::u16string(u"side.gif"); },
         [corrected](const fs::path& f, bool on) {
             // A bare file name is read against the project folder and reported there as the path
             // it should be.
             return concat(
                 {{u"\tERROR: side.gif", u"\tShould be: " + u16(f / "side.gif")}, corrected(on)});
         },
         true,
         [](const fs::path&, bool on) {
             return std::u16string(on ? u"lexmon5qpm0.gif" : u"side.gif");
         }},
    };
}

TEST(Compiler, PictureReferences) {
    // Every row runs with and without auto-correction, each time in a new project where pics/p.gif
    // and side.gif exist.
    for (const PictureRow& row : pictureRows()) {
        for (const bool autoCorrect : {true, false}) {
            const std::string label =
                std::string(row.name) + (autoCorrect ? ", corrected" : ", as written");
            const Project project({});
            const fs::path folder = project.folder().path();
            writeBytes(folder / "pics" / "p.gif", kGif);
            writeBytes(folder / "side.gif", kGif);
            // The SRC sits between other markup and attributes, which must come through untouched.
            const std::u16string body = u"<p>x</p><IMG SRC=\"" + row.src(folder) + u"\" alt=\"\">";
            project.Write(concat(
                {kHeader, {u"#TENSES", u"0:All", u"#WORDS", u"be", u"0:" + page(body), u"#"}}));
            const Outcome run = project.Compile(autoCorrect);
            ASSERT_EQ(run.error, "") << label;
            const Lines expected =
                concat({{u"", u"Compiling: " + u16(project.source()), u"Checking pictures"},
                        row.log(folder, autoCorrect),
                        {u"Processing words:", u"\tbe", u"READY", u"File verified:", u"OK."}});
            ASSERT_GE(run.log.size(), expected.size()) << label;
            // The last line, the page that verification reads, is left out; the lines before it
            // are compared whole.
            EXPECT_EQ(Lines(run.log.begin(), run.log.end() - 1), expected) << label;

            const storage::CompoundFile file = storage::CompoundFile::open(project.qpm());
            const storage::Storage images = file.root().storage(u"_images");
            if (row.stored) {
                // A stored picture is the only one, so its stream is lexmon5qpm0.gif.
                ASSERT_EQ(images.children().size(), 1u) << label;
                EXPECT_EQ(images.readStream(u"lexmon5qpm0.gif"), kGif) << label;
            } else {
                EXPECT_TRUE(images.children().empty()) << label;
            }
            const std::u16string storedBody =
                u"<p>x</p><IMG SRC=\"" + row.storedSrc(folder, autoCorrect) + u"\" alt=\"\">";
            EXPECT_EQ(streamLines(project.qpm(), u"be", u"0", true), Lines{page(storedBody)})
                << label;
        }
    }
}

TEST(Compiler, OnePictureUnderTwoNamesIsStoredOnce) {
    const Project project({});
    const fs::path folder = project.folder().path();
    writeBytes(folder / "Pic.gif", kGif);
    // On a file system that tells letter cases apart, these are two names for one file.
    fs::create_symlink(folder / "Pic.gif", folder / "PIC.GIF");
    const std::u16string first = u16(folder / "Pic.gif");
    const std::u16string second = u16(folder / "PIC.GIF");
    project.Write(concat({kHeader,
                          {u"#TENSES", u"0:All", u"1:More", u"#WORDS", u"be"},
                          {u"0:" + page(u"<img src=\"" + first + u"\">"),
                           u"1:" + page(u"<img src=\"" + second + u"\">"), u"#"}}));
    const Outcome run = project.Compile();
    ASSERT_EQ(run.error, "");
    // From position 3 on, both names are logged as written, each on its own line, although they
    // lead to the same file.
    EXPECT_EQ(Lines(run.log.begin() + 3, run.log.begin() + 5),
              (Lines{u"\t" + first, u"\t" + second}));
    const storage::CompoundFile file = storage::CompoundFile::open(project.qpm());
    // One stream for both names, since they resolve to the same file.
    EXPECT_EQ(file.root().storage(u"_images").children().size(), 1u);
    // The stream takes its extension from the name first in the list's order, PIC.GIF.
    EXPECT_EQ(streamLines(project.qpm(), u"be", u"0", true),
              Lines{page(u"<img src=\"lexmon5qpm0.GIF\">")});
    EXPECT_EQ(streamLines(project.qpm(), u"be", u"1", true),
              Lines{page(u"<img src=\"lexmon5qpm0.GIF\">")})
        << "both names of the one file point at its stream";
}

// Distinct files whose names the compound file or a substring search would confuse: each gets
// a stream of its own and each page points at its own.
TEST(Compiler, EveryPictureFileGetsItsOwnStream) {
    struct Row {
        const char* name;
        const char* first;
        const char* second;
    };
    const Row rows[] = {
        {"names differing in case", "a.png", "A.png"},
        {"one name begins the other", "a.png", "a.png.png"},
        {"one path ends the other", "a.png", "x/a.png"},
    };
    // The two contents differ only in their last byte, so the bytes a page's picture stream holds
    // tell which file it came from.
    const std::vector<std::uint8_t> kPngA = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 'A'};
    const std::vector<std::uint8_t> kPngB = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 'B'};
    for (const Row& row : rows) {
        const Project project({});
        const fs::path folder = project.folder().path();
        writeBytes(folder / row.first, kPngA);
        writeBytes(folder / row.second, kPngB);
        const std::u16string first = u16(folder / row.first);
        const std::u16string second = u16(folder / row.second);
        project.Write(concat({kHeader,
                              {u"#TENSES", u"0:All", u"1:More", u"#WORDS", u"be"},
                              {u"0:" + page(u"<img src=\"" + first + u"\">"),
                               u"1:" + page(u"<img src=\"" + second + u"\">"), u"#"}}));
        const Outcome run = project.Compile();
        ASSERT_EQ(run.error, "") << row.name;
        const storage::CompoundFile file = storage::CompoundFile::open(project.qpm());
        const storage::Storage images = file.root().storage(u"_images");
        EXPECT_EQ(images.children().size(), 2u) << row.name;
        const auto shown = [&](std::u16string_view tense) {
            const Lines lines = streamLines(project.qpm(), u"be", tense, true);
            // An empty result means the page did not read back as one line, and {'?'} means its
            // SRC names no stream. Either differs from both contents, so the EXPECTs below fail.
            if (lines.size() != 1) return std::vector<std::uint8_t>{};
            // The SRC value of the page's one img tag, read from the tag onward.
            const std::u16string src = qpm::SrcValue(lines[0].substr(lines[0].find(u"<img")));
            if (!images.hasStream(src)) return std::vector<std::uint8_t>{'?'};
            return images.readStream(src);
        };
        EXPECT_EQ(shown(u"0"), kPngA) << row.name << ": the first page shows its own picture";
        EXPECT_EQ(shown(u"1"), kPngB) << row.name << ": the second page shows its own picture";
    }
}

// Picture paths with characters that the markup or a URL write otherwise: the markup holds
// "&" as "&amp;", a file URL holds bytes as %XX escapes.
TEST(Compiler, PicturePathsAreReadAsTheMarkupWritesThem) {
    struct Row {
        const char* name;
        const char* file;
    };
    const Row rows[] = {
        {"ampersand", "a&b.gif"},
        {"hash", "a#b.gif"},
        {"percent", "a%41b.gif"},
        {"blanks", "a b  c.gif"},
        {"non-ASCII",
         "\xC3\xB1"
         "and\xC3\xBA.gif"},
        {"all at once", "x &amp; #1 %20 \xC3\xA9.gif"},
    };
    // Writes "&" as "&amp;", the one escape these names need in markup.
    const auto escapeMarkup = [](std::u16string_view path) {
        std::u16string out;
        for (const char16_t c : path)
            out += c == u'&' ? std::u16string(u"&amp;") : std::u16string(1, c);
        return out;
    };
    // Keeps letters, digits and "/._-" and writes every other byte as %XX. A blank becomes %20,
    // and é, whose UTF-8 bytes are C3 A9, becomes %C3%A9.
    const auto fileUrl = [](const fs::path& path) {
        std::u16string out = u"file://";
        for (const unsigned char c : path.string()) {
            if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
                out.push_back(c);
            } else {
                static const char* hex = "0123456789ABCDEF";
                out +=
                    {u'%', static_cast<char16_t>(hex[c >> 4]), static_cast<char16_t>(hex[c & 15])};
            }
        }
        return out;
    };
    for (const Row& row : rows) {
        for (const bool asUrl : {false, true}) {
            const std::string label = std::string(row.name) + (asUrl ? ", file URL" : ", path");
            const Project project({});
            // Each picture sits in a subfolder under the row's name, inside a new project.
            const fs::path picture = project.folder().path() / "pics" / row.file;
            writeBytes(picture, kGif);
            // In the "all at once" row the name itself holds "&amp;", written in markup as
            // "&amp;amp;", so exactly one level must be undone. In the "percent" row, a URL writes
            // "%41" as "%2541".
            const std::u16string src = asUrl ? fileUrl(picture) : escapeMarkup(u16(picture));
            project.Write(concat({kHeader,
                                  {u"#TENSES", u"0:All", u"#WORDS", u"be"},
                                  {u"0:" + page(u"<img src=\"" + src + u"\">"), u"#"}}));
            const Outcome run = project.Compile();
            ASSERT_EQ(run.error, "") << label;
            // However its characters are written, the picture must be found.
            EXPECT_EQ(std::count(run.log.begin(), run.log.end(), u"\tFATAL ERROR"), 0) << label;
            // A file URL is an error corrected to the plain path, logged after "Should be: "; a
            // plain path is logged as found, after a tab.
            const std::u16string found = (asUrl ? u"\tShould be: " : u"\t") + u16(picture);
            EXPECT_NE(std::find(run.log.begin(), run.log.end(), found), run.log.end()) << label;
            const storage::CompoundFile file = storage::CompoundFile::open(project.qpm());
            const storage::Storage images = file.root().storage(u"_images");
            ASSERT_TRUE(images.hasStream(u"lexmon5qpm0.gif")) << label;
            EXPECT_EQ(images.readStream(u"lexmon5qpm0.gif"), kGif) << label;
            EXPECT_EQ(streamLines(project.qpm(), u"be", u"0", true),
                      Lines{page(u"<img src=\"lexmon5qpm0.gif\">")})
                << label;
        }
    }
}

// Only picture files go into the file, whatever a page points at: whoever opens it gets every
// stored picture written to disk.
TEST(Compiler, OnlyPictureFilesAreStored) {
    struct Row {
        const char* name;
        std::function<std::u16string(const fs::path& folder)> make;  // answers the SRC value
    };
    const Row rows[] = {
        {"text file named like a picture",
         [](const fs::path& f) {
             test::writeFile(f / "secret.gif", "password=hunter2\n");
             return u16(f / "secret.gif");
         }},
        {"link to a system file",
         [](const fs::path& f) {
             // A link with a picture's extension that leads to a system file. Every row here must
             // log FATAL ERROR and store nothing.
             fs::create_symlink("/etc/passwd", f / "passwd.png");
             return u16(f / "passwd.png");
         }},
        {"system file", [](const fs::path&) { return std::u16string(u"/etc/passwd"); }},
        {"process environment",
         [](const fs::path&) { return std::u16string(u"/proc/self/environ"); }},
        {"folder",
         [](const fs::path& f) {
             fs::create_directories(f / "folder.gif");
             return u16(f / "folder.gif");
         }},
        {"pipe",
         [](const fs::path& f) {
             // mkfifo must succeed for this row to test a pipe at all; 0600 gives read and write
             // to the owner only.
             EXPECT_EQ(::mkfifo((f / "pipe.gif").c_str(), 0600), 0);
             return u16(f / "pipe.gif");
         }},
        {"bitmap mark before text",
         [](const fs::path& f) {
             // The file begins with what the row name calls the bitmap mark, and then goes on as
             // text.
             test::writeFile(f / "bm.bmp", "BM is how this note begins, and it goes on.\n");
             return u16(f / "bm.bmp");
         }},
    };
    for (const Row& row : rows) {
        const Project project({});
        // The row lays out its file in the new project's folder and returns the SRC value to put
        // in the page.
        const std::u16string src = row.make(project.folder().path());
        project.Write(concat({kHeader,
                              {u"#TENSES", u"0:All", u"#WORDS", u"be"},
                              {u"0:" + page(u"<img src=\"" + src + u"\">"), u"#"}}));
        const Outcome run = project.Compile();
        ASSERT_EQ(run.error, "") << row.name;
        // The compilation itself still succeeds: each refused picture shows up only as a FATAL
        // ERROR line in the log.
        EXPECT_NE(std::find(run.log.begin(), run.log.end(), u"\tFATAL ERROR"), run.log.end())
            << row.name;
        const storage::CompoundFile file = storage::CompoundFile::open(project.qpm());
        EXPECT_TRUE(file.root().storage(u"_images").children().empty()) << row.name;
    }
}

TEST(Compiler, PicturesFromOutsideTheProjectFolderAreNamedInFull) {
    const Project project({});
    const ScratchFolder elsewhere;
    // The other folder's path made canonical, the form in which the note below is expected to show
    // it.
    const fs::path outside = fs::canonical(elsewhere.path()) / "far.gif";
    writeBytes(outside, kGif);
    writeBytes(project.folder().path() / "near.gif", kGif);
    // A link inside the project folder to the outside file counts as a picture from outside as
    // well.
    fs::create_symlink(outside, project.folder().path() / "link.gif");
    const Lines pictures = {u16(project.folder().path() / "near.gif"), u16(outside),
                            u16(project.folder().path() / "link.gif")};
    Lines pages;
    for (std::size_t t = 0; t < pictures.size(); ++t)
        pages.push_back(text::asciiToUtf16(std::to_string(t)) + u":" +
                        page(u"<img src=\"" + pictures[t] + u"\">"));
    project.Write(
        concat({kHeader, {u"#TENSES", u"0:A", u"1:B", u"2:C", u"#WORDS", u"be"}, pages, {u"#"}}));
    const Outcome run = project.Compile();
    ASSERT_EQ(run.error, "");
    const std::u16string note = u"\tPicture from outside the project folder: " + u16(outside);
    // From position 3: near.gif is found; far.gif is found and noted; link.gif is found and noted
    // with the outside path it leads to, not the link's own.
    EXPECT_EQ(Lines(run.log.begin() + 3, run.log.begin() + 8),
              (Lines{u"\t" + pictures[0], u"\t" + pictures[1], note, u"\t" + pictures[2], note}));
}

// Past the reader's limits the compiler stops with its own message rather than writing a file
// the reader refuses.
TEST(Compiler, ProjectsPastTheReadersLimitsStop) {
    struct Row {
        const char* name;
        std::function<void(std::string& source)> words;  // appends the words' lines, UTF-8
        const char* message;
    };
    const Row rows[] = {
        {"a page larger than a page may be",
         [](std::string& source) {
             // Each x of this UTF-8 source becomes two bytes in the stored page, so kMaxPageBytes
             // / 2 of them fill the limit and the page's two-byte mark takes it past.
             source += "be\r\n0:";
             source.append(qpm::kMaxPageBytes / 2, 'x');
             source += "\r\n#\r\n";
         },
         "larger than"},
        {"more words than the list may hold",
         [](std::string& source) {
             // w runs from 0 to kMaxListLines inclusive, one word more than the list may hold;
             // none of the words has a page.
             for (std::size_t w = 0; w <= qpm::kMaxListLines; ++w)
                 source += "w" + std::to_string(w) + "\r\n#\r\n";
         },
         "more words"},
    };
    for (const Row& row : rows) {
        const Project project({});
        std::string source = "#NAME:Big\r\n#TENSES\r\n0:All\r\n#WORDS\r\n";
        row.words(source);
        // Written as UTF-8 text straight into the file, without EncodeTextStream.
        test::writeFile(project.source(), source);
        // The large string is released before the compilation runs.
        source = {};
        const Outcome run = project.Compile();
        // The message names which limit was passed.
        EXPECT_NE(run.error.find(row.message), std::string::npos) << row.name << ": " << run.error;
        EXPECT_FALSE(fs::exists(project.qpm()))
            << row.name << ": a failed compilation leaves no file";
    }
}

TEST(Compiler, DescriptionPicturesAreMapped) {
    const Project project({});
    const fs::path folder = project.folder().path();
    // The file holds kGif, but its stream takes ".png" from the file's name, not from its content.
    writeBytes(folder / "flag.png", kGif);
    const std::u16string description = page(u"<img src=\"" + u16(folder / "flag.png") + u"\">");
    // The description is the only place this picture appears, and it is still stored and mapped
    // the way a page's picture is.
    project.Write({u"#NAME:X", u"#DESCRIPTION:" + description, u"#TENSES", u"#WORDS"});
    const Outcome run = project.Compile();
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(streamLines(project.qpm(), u"", u".header", true),
              (Lines{u"NAME=X", u"DESCRIPTION=" + page(u"<img src=\"lexmon5qpm0.png\">")}));
    const storage::CompoundFile file = storage::CompoundFile::open(project.qpm());
    EXPECT_EQ(file.root().storage(u"_images").readStream(u"lexmon5qpm0.png"), kGif);
}

// What the last good compilation wrote, and that nothing else is left beside the project.
void ExpectOlderFileKept(const Project& project, const std::string& older,
                         const std::string& label) {
    EXPECT_EQ(test::readFile(project.qpm()), older)
        << label << ": the file of the last good compilation stays as it was";
    EXPECT_EQ(test::entryNames(project.folder().path()),
              (std::vector<std::string>{"project.qpm", "project.txt"}))
        << label << ": no temporary left behind";
}

// A good compilation first, whose file a failed one must leave in place.
std::string CompileAGoodVersion(const Project& project) {
    // One word with one page, compiled with the default settings. The bytes it wrote are returned
    // for ExpectOlderFileKept.
    project.Write(
        concat({kHeader, {u"#TENSES", u"0:All", u"#WORDS", u"be", u"0:" + page(u"am"), u"#"}}));
    EXPECT_EQ(project.Compile().error, "");
    return test::readFile(project.qpm());
}

TEST(Compiler, WordsTheFileCannotHoldStopWithTheWordNamedAndKeepTheLastFile) {
    // 31 characters is the longest word accepted, as checked below against QpmWordProblem. U+3000
    // is an ideographic space and U+0085 a C1 control, so blanks and controls are judged beyond
    // ASCII.
    const std::pair<std::u16string, const char*> rows[] = {
        {std::u16string(32, u'w'), "at most 31 characters"},
        {u"and/or", "cannot contain"},
        {u"back\\slash", "cannot contain"},
        {u"a:b", "cannot contain"},
        {u"wow!", "cannot contain"},
        {u"", "cannot be empty"},
        // The reader finds a page through "word;tense=size": the word ends at its first "=".
        {u"x=y", "cannot contain ="},
        // A word is found by what a user types: the desktop shows "hablar" for "hablar ".
        {u"hablar ", "cannot begin or end with a blank"},
        {u" comer", "cannot begin or end with a blank"},
        {u"  ", "cannot begin or end with a blank"},
        {u"vivir\u3000", "cannot begin or end with a blank"},
        {u"ha\tblar", "cannot contain control characters"},
        {u"x\u0085", "cannot contain control characters"},
    };
    for (const auto& [word, reason] : rows) {
        const std::string label = "word \"" + text::toUtf8(word) + "\"";
        const Project project({});
        const std::string older = CompileAGoodVersion(project);
        // The bad word sits between two good ones. "be" is read first, so the failure comes in the
        // middle of the words, not at their start.
        project.Write(concat({kHeader,
                              {u"#TENSES", u"0:All", u"#WORDS"},
                              {u"be", u"0:" + page(u"was"), u"#"},
                              {word, u"0:" + page(u"bad"), u"#"},
                              {u"go", u"0:" + page(u"goes"), u"#"}}));
        const Outcome run = project.Compile();
        // The error quotes the word exactly as written, blanks and controls included.
        EXPECT_NE(run.error.find("\"" + text::toUtf8(word) + "\""), std::string::npos)
            << label << ": " << run.error;
        EXPECT_NE(run.error.find(reason), std::string::npos) << label << ": " << run.error;
        // No READY line, so nothing was committed before the failure.
        EXPECT_EQ(std::count(run.log.begin(), run.log.end(), u"READY"), 0) << label;
        ExpectOlderFileKept(project, older, label);
        EXPECT_EQ(QpmWordProblem(word).empty(), false) << label << ": the shared rule agrees";
    }
    // Thirty-one characters pass, so the length limit lies exactly between 31 and 32.
    EXPECT_EQ(QpmWordProblem(std::u16string(31, u'w')), "");
}

TEST(Compiler, FailuresBeforeTheWordsKeepTheLastFile) {
    struct Case {
        const char* name;
        std::function<void(const Project&)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"pages not closed",
         [](const Project& p) {
             // The last word "go" has a page but no closing "#", so the error names it.
             p.Write(concat({kHeader,
                             {u"#TENSES", u"0:All", u"#WORDS", u"be", u"0:" + page(u"am"), u"#",
                              u"go", u"0:" + page(u"goes")}}));
         },
         "\"go\""},
        {"source gone", [](const Project& p) { fs::remove(p.source()); }, "project.txt"},
        {"source is a pipe",
         [](const Project& p) {
             fs::remove(p.source());
             ASSERT_EQ(::mkfifo(p.source().c_str(), 0600), 0);
         },
         "not a file stored on disk"},
        {"a picture named as a source", [](const Project& p) { writeBytes(p.source(), kGif); },
         "is not a project source file"},
        {"UTF-16 then UTF-8",
         [](const Project& p) {
             std::vector<std::uint8_t> bytes =
                 qpm::EncodeTextStream(concat({kHeader, {u"#TENSES", u"0:All", u"#WORDS"}}));
             for (const char c : std::string_view("be\r\n0:<p>am</p>\r\n#\r\n")) bytes.push_back(c);
             writeBytes(p.source(), bytes);
         },
         "line 12 (byte 499) holds 8-bit text inside UTF-16 text"},
        {"UTF-8 then a NUL and more",
         [](const Project& p) {
             std::string text = "#NAME:x\r\n#TENSES\r\n0:All\r\n#WORDS\r\nbe\r\n#\r\n";
             // A length is given because the literal begins with a NUL, where construction from a
             // plain char pointer would stop.
             text += std::string("\0go\r\n0:<p>goes</p>\r\n#\r\n", 22);
             writeBytes(p.source(), std::vector<std::uint8_t>(text.begin(), text.end()));
         },
         "line 7 (byte 40) holds a NUL character"},
    };
    for (const Case& c : cases) {
        const Project project({});
        const std::string older = CompileAGoodVersion(project);
        c.spoil(project);
        const Outcome run = project.Compile();
        EXPECT_NE(run.error.find(c.reason), std::string::npos) << c.name << ": " << run.error;
        // The two cases left out are no fault in the source's text, so only the others must throw
        // CompileError.
        if (std::string_view(c.name) != "source gone" &&
            std::string_view(c.name) != "source is a pipe") {
            // What the author is to correct in the source is a compile error, as the batch and
            // its callers tell those apart from failures of the machine.
            TQpmCompiler compiler([](std::u16string_view) {});
            EXPECT_THROW(compiler.CompileProject(project.source().string()), CompileError)
                << c.name;
        }
        // The file of the good compilation must be unchanged after each failure.
        EXPECT_EQ(test::readFile(project.qpm()), older) << c.name;
        const std::vector<std::string> names = test::entryNames(project.folder().path());
        // Names starting with "." are the writer's temporaries, like ".project.qpm.Dead0001" in a
        // later test; none may be left.
        EXPECT_EQ(std::count_if(names.begin(), names.end(),
                                [](const std::string& n) { return n.starts_with('.'); }),
                  0)
            << c.name << ": no temporary left behind";
    }
}

// Progress runs through both readings of the source, the pictures' and the pages', to its end.
TEST(Compiler, ProgressRunsThroughTheSourceToItsEnd) {
    Lines lines = concat({kHeader, {u"#TENSES", u"0:All", u"#WORDS"}});
    for (int i = 0; i < 200; ++i)
        lines.insert(lines.end(),
                     {u"w" + text::asciiToUtf16(std::to_string(i)), u"0:" + page(u"a page"), u"#"});
    const Project project(lines);
    // Progress is counted in source bytes, and the total is twice the size, one pass per reading.
    // For a 30000-byte source, the first reading reports between 0 and 30000 and the second
    // between 30000 and 60000.
    const std::uint64_t size = fs::file_size(project.source());
    // The streaming and the in-memory writer must report in the same way.
    for (const QpmOutputKind output : {QpmOutputKind::Streaming, QpmOutputKind::InMemory}) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
        const Outcome run =
            project.Compile(true, output, [&](std::uint64_t done, std::uint64_t total) {
                reports.emplace_back(done, total);
                // Returning true lets the compilation go on.
                return true;
            });
        ASSERT_EQ(run.error, "");
        ASSERT_FALSE(reports.empty());
        bool inFirstHalf = false;
        bool inSecondHalf = false;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            const auto [done, total] = reports[i];
            ASSERT_EQ(total, 2 * size) << "report " << i;
            ASSERT_LE(done, total) << "report " << i;
            if (i > 0) {
                // A report may repeat the previous value, but never go below it.
                ASSERT_GE(done, reports[i - 1].first) << "report " << i << " went back";
            }
            inFirstHalf = inFirstHalf || (done > 0 && done < size);
            inSecondHalf = inSecondHalf || (done > size && done < total);
        }
        // Each half must show a value strictly inside it, so both readings report as they go, not
        // only at their ends.
        EXPECT_TRUE(inFirstHalf && inSecondHalf) << "the bar moves within each reading";
        EXPECT_EQ(reports.back().first, 2 * size);
    }
}

// A cancelled compilation, wherever it stops, commits nothing: the last good file stays.
TEST(Compiler, ACancelledCompilationKeepsTheLastFile) {
    struct Case {
        const char* name;
        std::function<bool(std::uint64_t done, std::uint64_t total)> goOn;
    };
    // "done == 0" lets only a report of 0 through, so the first report past 0 cancels, during the
    // picture check. "total / 2 + total / 8" is five eighths of the total, for example 12500 of
    // 20000, inside the page reading. "done < total" cancels only at the report that reaches the
    // total.
    const Case cases[] = {
        {"while checking pictures", [](std::uint64_t done, std::uint64_t) { return done == 0; }},
        {"while writing pages",
         [](std::uint64_t done, std::uint64_t total) { return done < total / 2 + total / 8; }},
        {"at the last report",
         [](std::uint64_t done, std::uint64_t total) { return done < total; }},
    };
    for (const Case& c : cases) {
        const Project project({});
        const std::string older = CompileAGoodVersion(project);
        Lines lines = concat({kHeader, {u"#TENSES", u"0:All", u"#WORDS"}});
        // A hundred words, so the reports come often enough for each case to stop inside its
        // stretch.
        for (int i = 0; i < 100; ++i)
            lines.insert(lines.end(), {u"w" + text::asciiToUtf16(std::to_string(i)),
                                       u"0:" + page(u"a page"), u"#"});
        project.Write(lines);
        const Outcome run = project.Compile(true, QpmOutputKind::Streaming, c.goOn);
        // A cancellation throws with exactly this message.
        EXPECT_EQ(run.error, "Compilation cancelled.") << c.name;
        EXPECT_EQ(test::readFile(project.qpm()), older) << c.name;
        EXPECT_EQ(std::count(run.log.begin(), run.log.end(), u"READY"), 0) << c.name;
        EXPECT_EQ(test::entryNames(project.folder().path()),
                  (std::vector<std::string>{"project.qpm", "project.txt"}))
            << c.name << ": no temporary left behind";
    }
}

TEST(Compiler, TemporariesOfAKilledCompilationGoAtTheNextOne) {
    const Project project({});
    CompileAGoodVersion(project);
    // What a compilation killed before its rename leaves behind, and a live writer's temporary.
    test::writeFile(project.folder() / ".project.qpm.Dead0001", "half a file");
    // An AtomicFile for the same QPM file, alive across the compilation, keeps its own temporary
    // beside it. That one must survive, while the dead one goes.
    const files::AtomicFile live(project.qpm());
    ASSERT_EQ(project.Compile().error, "");
    std::vector<std::string> names = test::entryNames(project.folder().path());
    EXPECT_EQ(std::count(names.begin(), names.end(), ".project.qpm.Dead0001"), 0);
    // project.qpm, project.txt and the live writer's temporary.
    EXPECT_EQ(names.size(), 3u) << "the live writer's temporary stays";
}

// "Go", "GO" and "go" are one word in other letters. The later tense-0 page replaces the earlier
// one, the tense-1 page from the first spelling stays, and "go" without pages changes nothing.
TEST(Compiler, ALaterWordInOtherLettersReplacesThePage) {
    // The later page may be longer or shorter: either way it must read back whole.
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"short", u"a much longer page than the first one"},
        {u"a much longer page than the second one", u"short"},
    };
    for (const auto& [earlier, later] : rows) {
        const std::string label = text::toUtf8(later);
        const Project project(concat({kHeader,
                                      {u"#TENSES", u"0:All", u"1:Other", u"#WORDS"},
                                      {u"Go", u"0:" + page(earlier), u"1:" + page(u"one"), u"#"},
                                      {u"GO", u"0:" + page(later), u"#"},
                                      {u"go", u"#"}}));
        const Outcome run = project.Compile();
        ASSERT_EQ(run.error, "") << label;
        const qpm::Tqpm reader(project.qpm().string());
        // Lookups ignore letter case, as "go" and "gO" both find the pages.
        EXPECT_EQ(reader.ReadNumberedText(u"go", 0), page(later) + u"\r\n") << label;
        EXPECT_EQ(reader.ReadNumberedText(u"gO", 1), page(u"one") + u"\r\n") << label;
        const storage::CompoundFile file = storage::CompoundFile::open(project.qpm());
        // The five root lists, "_images" and one storage for the word make 7; the storage keeps
        // the first spelling, "Go".
        ASSERT_EQ(file.root().children().size(), 7u) << label << ": one storage for the word";
        EXPECT_TRUE(file.root().hasStorage(u"Go")) << label;
        Lines wordSizes;
        for (const std::u16string& line : reader.Sizes())
            if (!line.starts_with(u";")) wordSizes.push_back(line);
        // One line for tense 0 and one for tense 1, so the replaced page leaves no stale size
        // behind.
        EXPECT_EQ(wordSizes.size(), 2u) << label << ": one size line per stream";
    }
}

TEST(Compiler, SizeLinesAreInTheComparisonOrder) {
    // Words whose size lines order differently by code unit, by letter case and by accents, and
    // tense numbers that order differently as text and as numbers.
    Lines source = concat({kHeader, {u"#TENSES", u"0:A", u"2:B", u"10:C", u"#WORDS"}});
    // "a b" and "a-b", "b2" and "B10", "Zz" and "zeta", and the accented and non-Latin words order
    // differently by code unit than by TextLess. Tense 10 comes before 2 as text but after it as a
    // number.
    for (const char16_t* word :
         {u"\u00e9t\u00e9", u"zeta", u"ete", u"a b", u"a-b", u"\u00c5se", u"b2", u"B10",
          u"\u0436\u0438\u0442\u044c", u"Zz", u"\u65e5\u672c", u"\ud55c\uad6d"}) {
        source.push_back(word);
        for (const char16_t* tense : {u"0:", u"2:", u"10:"})
            source.push_back(tense + page(std::u16string(word) + tense));
        source.push_back(u"#");
    }
    const Project project(source);
    const Outcome run = project.Compile();
    ASSERT_EQ(run.error, "");
    const Lines sizes = qpm::Tqpm(project.qpm().string()).Sizes();
    // Twelve words with three pages each, plus the three compressed root lists, make 39 lines.
    EXPECT_EQ(sizes.size(), 12u * 3 + 3) << "one line per stream";
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end(), text::TextLess{}));
}

TEST(Compiler, BothWritersGiveTheSameFile) {
    const Project project({});
    const fs::path folder = project.folder().path();
    writeBytes(folder / "p.gif", kGif);
    Lines source = concat({kHeader, {u"#TENSES", u"0:A", u"1:B", u"#WORDS"}});
    for (int w = 0; w < 60; ++w) {
        // Words 45 to 59 repeat words 0 to 14 in the same letters, since 45 is a multiple of 3;
        // every third word is in capitals.
        const std::u16string word = u"w" + text::asciiToUtf16(std::to_string(w % 45));
        source.push_back(w % 3 == 0 ? text::asciiUpper(word) : word);
        // Pages on both sides of the mini stream cutoff.
        source.push_back(u"0:" + page(std::u16string(static_cast<std::size_t>(w * 40), u'x')));
        source.push_back(u"1:" + page(u"<img src=\"" + u16(folder / "p.gif") + u"\">"));
        source.push_back(u"#");
    }
    project.Write(source);
    ASSERT_EQ(project.Compile().error, "");
    const storage::CompoundFile streamed = storage::CompoundFile::open(project.qpm());
    // Listings are compared, not bytes. The second compilation replaces the first one's file with
    // the in-memory writer's output.
    const std::vector<std::string> streamedListing = storage::test::listing(streamed);
    ASSERT_EQ(project.Compile(true, QpmOutputKind::InMemory).error, "");
    EXPECT_EQ(storage::test::listing(storage::CompoundFile::open(project.qpm())), streamedListing);
}

// Pages are compressed side by side: the file is byte for byte the same however many threads do
// it, and every page stream is exactly one level-9 zlib stream of its text.
TEST(Compiler, TheFileIsTheSameWhateverTheNumberOfThreads) {
    Lines source = concat({kHeader, {u"#TENSES", u"0:A", u"1:B", u"#WORDS"}});
    for (int w = 0; w < 300; ++w) {
        source.push_back(u"w" + text::asciiToUtf16(std::to_string(w)));
        // Pages of many sizes, over more than one batch of the compressors.
        source.push_back(
            u"0:" + page(std::u16string(static_cast<std::size_t>(w * 37 % 5000), u'a' + w % 26)));
        // Tense 0 holds w * 37 % 5000 copies of one letter: for w = 137, that is 69 copies of 'h'.
        // Tense 1 holds "p" followed by w squared, "p18769" for w = 137.
        source.push_back(u"1:" + page(u"p" + text::asciiToUtf16(std::to_string(w * w))));
        source.push_back(u"#");
    }
    const Project project(source);
    std::string first;
    for (const unsigned threads : {1u, 2u, 3u, 7u}) {
        Outcome run;
        TQpmCompiler compiler([&run](std::u16string_view line) { run.log.emplace_back(line); });
        // Each run sets its thread count and overwrites the same QPM file; the first run's bytes
        // are the reference for the rest.
        compiler.SetCompressThreads(threads);
        ASSERT_NO_THROW(compiler.CompileProject(project.source().string())) << threads;
        const std::string bytes = test::readFile(project.qpm());
        if (first.empty())
            first = bytes;
        else
            EXPECT_TRUE(bytes == first) << threads << " threads give another file";
    }
    const storage::CompoundFile file = storage::CompoundFile::open(project.qpm());
    for (const int w : {0, 1, 137, 299}) {
        const std::u16string word = u"w" + text::asciiToUtf16(std::to_string(w));
        for (const std::u16string_view tense : {u"0", u"1"}) {
            // Words 0, 1, 137 and 299 cover both ends and the middle, including the empty tense-0
            // page of w = 0.
            const std::vector<std::uint8_t> raw = file.root().storage(word).readStream(tense);
            ASSERT_GE(raw.size(), 2u);
            EXPECT_EQ(raw[0], 0x78);
            // The top two bits of the second header byte are zlib's compression-level field, 3 for
            // maximum compression.
            EXPECT_EQ(raw[1] >> 6, 3) << "level 9";
            std::vector<std::uint8_t> text(1 << 20);
            z_stream stream{};
            ASSERT_EQ(inflateInit(&stream), Z_OK);
            stream.next_in = const_cast<Bytef*>(raw.data());
            stream.avail_in = static_cast<uInt>(raw.size());
            stream.next_out = text.data();
            stream.avail_out = static_cast<uInt>(text.size());
            // Z_FINISH into a 1 MiB buffer must reach the stream's end in one call, and with
            // avail_in then 0, no byte follows the stream.
            EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
            EXPECT_EQ(stream.avail_in, 0u) << "one stream, nothing after it";
            text.resize(stream.total_out);
            inflateEnd(&stream);
            const std::u16string body =
                tense == u"0"
                    ? page(std::u16string(static_cast<std::size_t>(w * 37 % 5000), u'a' + w % 26))
                    : page(u"p" + text::asciiToUtf16(std::to_string(w * w)));
            // The inflated bytes decode to exactly the one-line text the source gave that page.
            EXPECT_EQ(qpm::DecodeTextStream(text), Lines{body});
        }
    }
}

TEST(Compiler, ASourceNamedLikeItsQpmFileIsRefused) {
    ScratchFolder folder;
    writeBytes(folder / "x.qpm", qpm::EncodeTextStream({u"#TENSES", u"#WORDS"}));
    TQpmCompiler compiler([](std::u16string_view) {});
    // x.qpm would be both the source and the output. The refusal is a CompileError, and the source
    // survives it.
    EXPECT_THROW(compiler.CompileProject((folder / "x.qpm").string()), CompileError);
    EXPECT_TRUE(fs::exists(folder / "x.qpm")) << "the project is not deleted";
}

}  // namespace
}  // namespace parlan::constructor
