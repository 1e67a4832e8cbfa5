// A compiled file as its users meet it: the QPM engine, created by ProgID, serves its pages and
// pictures, and olefile, an independent reader, finds every stream and the sizes it records.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "constructor/compiler/QpmCompiler.h"
#include "engine/qpm/reader/qpm.h"
#include "engine/qpm/reader/qpm_writer.h"
#include "platform/automation/client.h"
#include "platform/storage/compound_file.h"
#include "platform/text/utf.h"
#include "storage_test_support.h"
#include "tests/e2e/engine_fixture.h"

namespace parlan::constructor {
namespace {

namespace fs = std::filesystem;
using ole::Arg;
using ole::Object;

// The bytes written as flag.gif. The engine must later write them back out of the QPM file
// unchanged.
const std::vector<std::uint8_t> kPicture = {'G', 'I', 'F', '8', '9', 'a', 7, 0, 7};

// Wraps a body in the markup every page here shares. The same helper builds both the source lines
// and the text the engine is expected to return.
std::u16string page(std::u16string_view body) {
    return u"<html><head><link rel=stylesheet href=\"style.css\"></head><body>" +
           std::u16string(body) + u"</body></html>";
}

std::u16string u16(const fs::path& path) {
    return text::toUtf16(path.string());
}

// Compiles one project before each test: a full header, tenses 1 and 2, and three words. The
// "esti" present page shows flag.gif through a file URL. qpm_ then names the written file.
class CompiledFile : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The tests create the engine by ProgID through ole::createObject, which needs the engines
        // registered; any result other than 0 stops the test here.
        ASSERT_EQ(registerEngines(), 0);
        const fs::path project = scratch_ / "project";
        fs::create_directories(project);
        const std::string picture(kPicture.begin(), kPicture.end());
        test::writeFile(project / "flag.gif", picture);
        source_ = project / "esperanto.txt";
        const std::vector<std::uint8_t> bytes = qpm::EncodeTextStream(
            {u"#AUTHOR:A. Author",
             u"#EMAIL:a@example.org",
             u"#FAMILY:Constructed",
             u"#SUMMARY:A planned language",
             u"#SIL:epo",
             u"#COPYRIGHT:",
             u"#NAME:Esperanto",
             u"#DESCRIPTION:" + page(u"About"),
             u"#TENSES",
             u"1:Present",
             u"2:Past",
             u"#WORDS",
             u"vidi",
             u"1:" + page(u"mi vidas"),
             u"2:" + page(u"mi vidis"),
             u"#",
             u"esti",
             u"1:" + page(u"mi estas <img src=\"file://" + u16(project / "flag.gif") + u"\">"),
             u"2:" + page(u"mi estis"),
             u"#",
             u"havi",
             u"1:" + page(u"mi havas"),
             u"#"});
        test::writeFile(source_, std::string(bytes.begin(), bytes.end()));
        // The log callback drops every line. A compile error would throw out of SetUp and fail the
        // test.
        TQpmCompiler compiler([](std::u16string_view) {});
        compiler.CompileProject(source_.string());
        qpm_ = project / "esperanto.qpm";
    }

    fs::path source_;
    fs::path qpm_;
};

TEST_F(CompiledFile, TheEngineServesItsPagesAndPictures) {
    const fs::path html = scratch_ / "html";
    fs::create_directories(html);
    Object root = ole::createObject(u"lexmon5qpm.languages");
    // The engine writes the pictures it extracts into this folder, given with a trailing slash;
    // lexmon5qpm0.gif is read back from it below.
    root.put(u"htmldir", Arg(u16(html) + u"/"));
    root.put(u"stringdata", Arg(u16(qpm_)));
    // One QPM file holds one language, so the collection counts 1.
    ASSERT_EQ(root.get(u"count").toInt(), 1);
    Object language = root.getObject(u"item", {0});
    EXPECT_EQ(language.get(u"name").toString(), u"Esperanto");
    EXPECT_EQ(language.get(u"silcode").toString(), u"epo");
    EXPECT_EQ(language.get(u"HTML").toString(), page(u"About"));
    Object words = language.getObject(u"PartsOfSpeech").getObject(u"item", {0}).getObject(u"words");
    // vidi, esti and havi: the one part of speech holds all three words.
    EXPECT_EQ(words.get(u"count").toInt(), 3);

    Object active = language.getObject(u"activeword");
    active.put(u"name", Arg(u"esti"));
    // TenseNames is indexed from 0 in the order the tenses were declared, so index 0 is tense 1,
    // "Present", of the word just made active.
    Object present = Object(
        Object(active.get(u"TenseNames", {0}).toDispatch()).get(u"tenses", {0}).toDispatch());
    // The file URL is rewritten to the name of the first and only stored picture, and the engine
    // returns the page with a trailing CR LF.
    EXPECT_EQ(present.get(u"html").toString(),
              page(u"mi estas <img src=\"lexmon5qpm0.gif\">") + u"\r\n");
    const std::string extracted = test::readFile(html / "lexmon5qpm0.gif");
    EXPECT_EQ(std::vector<std::uint8_t>(extracted.begin(), extracted.end()), kPicture);

    active.put(u"name", Arg(u"havi"));
    Object past = Object(
        Object(active.get(u"TenseNames", {1}).toDispatch()).get(u"tenses", {0}).toDispatch());
    EXPECT_EQ(past.get(u"html").toString(), u"") << "havi has no past page";
}

TEST_F(CompiledFile, OlefileListsEveryStreamWithTheRecordedSizes) {
    const std::string python = storage::test::pythonWithOlefile();
    if (python.empty()) GTEST_SKIP() << "python3 with olefile is not installed";
    const std::string script = std::string(PARLAN_CONSTRUCTOR_TEST_DIR) + "/qpm_olefile_streams.py";
    const storage::test::CommandResult result =
        storage::test::runProgram({python, script, qpm_.string()});
    ASSERT_EQ(result.status, 0);
    std::map<std::string, long> inflated;  // by path, as olefile reads the file
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string path;
        std::string stored;
        std::string size;
        std::getline(fields, path, '\t');
        std::getline(fields, stored, '\t');
        std::getline(fields, size, '\t');
        // Each output line holds tab-separated fields. The first keys the map, and the third is
        // read as a number.
        inflated[path] = std::stol(size);
    }
    std::map<std::string, long> ours;
    for (const std::string& line : storage::test::listing(storage::CompoundFile::open(qpm_))) {
        const std::string path = line.substr(0, line.find('\t'));
        // Only entries the listing marks as streams count; storages such as "_images" or a word's
        // storage are left out.
        if (line.find("\tstream\t") != std::string::npos) ours[path] = 0;
    }
    ASSERT_EQ(inflated.size(), ours.size());
    for (const auto& [path, size] : ours) EXPECT_TRUE(inflated.count(path)) << path;
    // The five pages are vidi 2, esti 2 and havi 1.
    EXPECT_EQ(ours.size(), 11u) << "5 root streams, 1 picture, 5 pages";

    const qpm::Tqpm reader(qpm_.string());
    std::size_t compressed = 0;
    // Entries whose size field is not negative are counted, and Sizes() must hold exactly one line
    // for each of them.
    for (const auto& [path, size] : inflated) compressed += size >= 0 ? 1 : 0;
    EXPECT_EQ(reader.Sizes().size(), compressed) << "a size line for every compressed stream";
    for (const std::u16string& line : reader.Sizes()) {
        const std::string text = text::toUtf8(line);
        const std::size_t semicolon = text.find(';');
        const std::size_t equals = text.find('=');
        const std::string storage = text.substr(0, semicolon);
        const std::string stream = text.substr(semicolon + 1, equals - semicolon - 1);
        // A size line reads "storage;stream=size". A root list has an empty storage, so
        // ";.header=812" gives the path ".header", while "esti;1=300" gives "esti/1", the form the
        // olefile listing uses.
        const std::string path = storage.empty() ? stream : storage + "/" + stream;
        ASSERT_TRUE(inflated.count(path)) << text;
        EXPECT_EQ(inflated[path], std::stol(text.substr(equals + 1))) << text;
    }
}

}  // namespace
}  // namespace parlan::constructor
