// The verb page of a real word: the XML engine registered and created by ProgID, the Spanish
// sample loaded, and "<All inflections>" of "hablar" written the way the conjugation view
// writes it. The forms and the tense list come from the golden tables of the engine tests.

#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/pages/PageWriter.h"
#include "platform/automation/client.h"
#include "platform/text/utf.h"
#include "tests/e2e/engine_fixture.h"
#include "tests/support/scratch_folder.h"

namespace parlan::desktop {
namespace {

namespace fs = std::filesystem;
using ole::Arg;
using ole::Object;

fs::path sourceDir() {
    const char* dir = std::getenv("PARLAN_TEST_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path();
}

// The golden tense list: "# name" a heading line, "## name" a line with tenses.
struct GoldenLine {
    bool heading;
    std::string name;
};

std::vector<GoldenLine> goldenTenseList(const std::string& file) {
    std::ifstream in(sourceDir() / "tests" / "e2e" / "golden" / file);
    std::vector<GoldenLine> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            lines.push_back({false, line.substr(3)});
        } else if (line.rfind("# ", 0) == 0) {
            lines.push_back({true, line.substr(2)});
        }
    }
    return lines;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class PageWriterEngineTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fs::create_directories(scratch_ / "html");
        ASSERT_EQ(registerEngines(), 0);
    }
    void TearDown() override {
        // The engine may unload only once no object of it is alive.
        language_.reset();
        root_.reset();
        EngineTest::TearDown();
    }

    // The named language of a sample, its first part of speech selected and loaded.
    void openLanguage(const char* sample, std::u16string_view name) {
        root_ = ole::createObject(u"lexmon5xml.languages");
        root_.put(u"htmldir", Arg(text::toUtf16((scratch_ / "html").string() + "/")));
        root_.put(u"stringdata", Arg(text::toUtf16((sourceDir() / "samples" / sample).string())));
        const std::int32_t count = root_.get(u"Count").toInt();
        for (std::int32_t i = 0; i < count; ++i) {
            Object candidate = root_.getObject(u"Item", {Arg(i)});
            if (candidate.get(u"Name").toString() == name) {
                language_ = candidate;
                break;
            }
        }
        ASSERT_TRUE(language_) << "no language of that name in " << sample;
        language_.getObject(u"ActiveWord").put(u"partofspeechid", Arg(std::int32_t{0}));
        // The view fills its word list before a word is set, which loads the part of speech.
        language_.getObject(u"PartsOfSpeech")
            .getObject(u"Item", {Arg(std::int32_t{0})})
            .getObject(u"Words")
            .get(u"Count");
    }

    Object root_;
    Object language_;
};

TEST_F(PageWriterEngineTest, AllInflectionsOfHablarIsSevenBitWithEveryTense) {
    openLanguage("spanish.xml", u"Spanish");
    const Object active = language_.getObject(u"ActiveWord");
    active.put(u"Name", Arg(u"hablar"));
    const std::int32_t tenseLines = active.getObject(u"TenseNames").get(u"Count").toInt();
    const std::vector<GoldenLine> golden = goldenTenseList("spanish_hablar.txt");
    ASSERT_FALSE(golden.empty());
    ASSERT_EQ(tenseLines, static_cast<std::int32_t>(golden.size()));

    TParlanSettings settings;
    TPageWriter writer(settings);
    writer.SetLanguageName(QStringLiteral("Spanish"));
    writer.SetPartOfSpeechName(QStringLiteral("Verb"));
    writer.SetWord(QStringLiteral("hablar"), language_);
    writer.SetSpecialEntries(2);
    writer.SelectTenses(1, 2 + tenseLines);  // "<All inflections>"
    const fs::path file = scratch_ / "html" / "verb.html";
    ASSERT_EQ(writer.WritePage(QString::fromStdString(file.string())), QString());
    const std::string page = test::readFile(file);

    ASSERT_FALSE(page.empty());
    for (std::size_t i = 0; i < page.size(); ++i) {
        const auto byte = static_cast<unsigned char>(page[i]);
        ASSERT_TRUE(byte >= 1 && byte <= 128) << "byte " << static_cast<int>(byte) << " at " << i;
        if (byte == '\n') {
            ASSERT_TRUE(i > 0 && page[i - 1] == '\r') << "bare LF at " << i;
        }
        if (byte == '\r') {
            ASSERT_TRUE(i + 1 < page.size() && page[i + 1] == '\n') << "bare CR at " << i;
        }
    }
    EXPECT_TRUE(page.starts_with("<html>\r\n<head><meta http-equiv=\"Content-Type\""));
    EXPECT_NE(page.find("<title>Spanish: Verb: hablar</title></head><body>\r\n<h1>hablar</h1>\r\n"),
              std::string::npos);
    EXPECT_TRUE(page.ends_with("<hr size=1>\r\n</body></html>\r\n"));

    // Forms of the golden table, written with their character references.
    for (const char* form :
         {"hablo", "habl&aacute;is", "hablaba", "habl&aacute;bamos", "habl&eacute;", "habl&oacute;",
          "hablar&aacute;n", "hablar&iacute;a", "hablemos", "habl&eacute;is"}) {
        EXPECT_NE(page.find(form), std::string::npos) << form;
    }
    // One heading per line of the tense list and one rule per line with tenses.
    std::size_t withTenses = 0;
    for (const GoldenLine& line : golden) {
        if (!line.heading) ++withTenses;
    }
    EXPECT_EQ(occurrences(page, "<hr size=1>"), withTenses);
    EXPECT_NE(page.find("Indicativo</h"), std::string::npos);
    EXPECT_NE(page.find("Pret&eacute;rito imperfecto</h"), std::string::npos);
    // "<All inflections>" carries no information section.
    EXPECT_EQ(page.find("<h2>Words inflected in the same way</h2>"), std::string::npos);
    EXPECT_EQ(page.find("<h2>Info</h2>"), std::string::npos);
}

}  // namespace
}  // namespace parlan::desktop
