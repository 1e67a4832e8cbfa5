// The QPM engine as the desktop program drives it: a QPM file made by the writer, opened through
// creation by ProgID and read through late-bound calls only.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/qpm/reader/qpm_writer.h"
#include "engine_fixture.h"
#include "platform/automation/client.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using parlan::ole::Arg;
using parlan::ole::createObject;
using parlan::ole::Object;
using parlan::text::toUtf8;

// A small picture whose bytes must come back unchanged after extraction into htmldir.
const std::vector<uint8_t> kPicture = {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3};

// Builds a page headed "word - tense" that links the style sheet. Tests find pages by that
// heading, and withPicture adds a reference to the stored picture.
std::u16string page(std::u16string_view word, std::u16string_view tense, bool withPicture) {
    std::u16string html = u"<html><head><link rel=stylesheet href=\"style.css\"></head><body><h1>";
    html += word;
    html += u" - ";
    html += tense;
    html += u"</h1>";
    if (withPicture) html += u"<img SRC=\"lexmon5qpm0.gif\">";
    html += u"</body></html>";
    return html;
}

class QpmEngine : public parlan::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Registration happens once per test before the sample file is written.
        ASSERT_EQ(registerEngines(), 0);
        html_ = scratch_ / "html";
        fs::create_directories(html_);
        file_ = scratch_ / "sample.qpm";

        parlan::qpm::QpmLanguageInfo info;
        info.name = u"Esperanto";
        info.sil = u"epo";
        info.family = u"Constructed";
        info.summary = u"A planned language";
        info.author = u"A. Author";
        info.email = u"?";
        info.copyright = u"?";
        info.description = u"<html><body>About <img src=\"lexmon5qpm0.gif\"></body></html>";
        parlan::qpm::QpmContent content;
        content.header = parlan::qpm::HeaderLines(info);
        content.tenses = {u"1:Present", u"2:Past"};
        content.words = {u"vidi", u"esti", u"havi"};
        // Every word gets a Present page; havi gets no Past page; only esti's Present page refers
        // to the picture. That makes five pages.
        for (const auto& w : content.words) {
            content.pages.push_back({w, 1, page(w, u"Present", w == u"esti")});
            if (w != u"havi") content.pages.push_back({w, 2, page(w, u"Past", false)});
        }
        content.pictures.push_back({u"lexmon5qpm0.gif", kPicture});
        parlan::qpm::WriteQpmFile(file_.string(), content);
    }

    // Sets the output folder with a trailing slash, then loads the file written in SetUp into a
    // fresh root.
    Object open() {
        Object root = createObject(u"lexmon5qpm.languages");
        root.put(u"htmldir", Arg(parlan::text::toUtf16(html_.string() + "/")));
        root.put(u"stringdata", Arg(parlan::text::toUtf16(file_.string())));
        return root;
    }

    fs::path html_;
    fs::path file_;
};

TEST_F(QpmEngine, ServesTheWholeObjectModel) {
    Object root = open();
    ASSERT_EQ(root.get(u"count").toInt(), 1);
    Object language = root.getObject(u"item", {0});
    EXPECT_EQ(language.get(u"name").toString(), u"Esperanto");
    EXPECT_EQ(language.get(u"silcode").toString(), u"epo");
    EXPECT_EQ(language.get(u"family").toString(), u"Constructed");
    EXPECT_EQ(language.get(u"Summary").toString(), u"A planned language");
    EXPECT_EQ(language.get(u"flagimage").toString(), u"");
    EXPECT_EQ(language.getObject(u"References").get(u"count").toInt(), 0);
    EXPECT_EQ(language.getObject(u"Wherespoken").get(u"count").toInt(), 0);
    // Only the author's field, second of the four, is non-empty, because the "?" fields read as
    // empty.
    EXPECT_EQ(root.get(u"Copyright").toString(), u"\tA. Author\t\t") << "\"?\" reads as empty";
    // GetIndex matches the SIL code in any case: "EPO" finds "epo" at index 0.
    EXPECT_EQ(root.get(u"GetIndex", {Arg(u"EPO")}).toInt(), 0);
    EXPECT_EQ(root.get(u"GetIndex", {Arg(u"spa")}).toInt(), -1);

    Object parts = language.getObject(u"PartsOfSpeech");
    ASSERT_EQ(parts.get(u"count").toInt(), 1);
    Object verbs = parts.getObject(u"item", {0});
    EXPECT_EQ(verbs.get(u"name").toString(), u"Verbs");
    Object words = verbs.getObject(u"words");
    ASSERT_EQ(words.get(u"count").toInt(), 3);
    std::vector<std::u16string> listed;
    for (int32_t i = 0; i < 3; ++i) {
        Object word = words.getObject(u"item", {i});
        listed.push_back(word.get(u"name").toString());
        EXPECT_EQ(word.get(u"ty").toInt(), 1);
        EXPECT_FALSE(word.get(u"IsCommon").toBool());
    }
    // The words were written as vidi, esti, havi, but the collection lists them in sorted order.
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"esti", u"havi", u"vidi"})) << "sorted index";

    Object active = language.getObject(u"activeword");
    // Putting the name selects the word that the following reads describe.
    active.put(u"name", Arg(u"esti"));
    EXPECT_EQ(active.get(u"typeid").toInt(), 1);
    EXPECT_TRUE(active.get(u"VerbExists").toBool());
    Object tenses = active.getObject(u"TenseNames");
    ASSERT_EQ(tenses.get(u"count").toInt(), 2);
    const char16_t* names[] = {u"Present", u"Past"};
    for (int32_t i = 0; i < 2; ++i) {
        Object entry = tenses.getObject(u"item", {i});
        EXPECT_EQ(entry.get(u"name").toString(), names[i]);
        EXPECT_EQ(entry.get(u"indent").toInt(), 0);
        // tenses(0) yields the tense object for this entry. Its html holds the stored page for
        // esti.
        Object tense = Object(entry.get(u"tenses", {0}).toDispatch());
        const std::u16string html = tense.get(u"html").toString();
        EXPECT_NE(html.find(std::u16string(u"esti - ") + names[i]), std::u16string::npos)
            << toUtf8(html);
        // Stored pages end with CR LF.
        EXPECT_EQ(html.substr(html.size() - 2), u"\r\n") << "stored pages end with CR LF";
        EXPECT_EQ(tense.get(u"count").toInt(), 1);
        EXPECT_EQ(tense.get(u"colcount").toInt(), 0);
    }
    // The present page refers to the picture, so reading it copied the picture out.
    std::ifstream picture(html_ / "lexmon5qpm0.gif", std::ios::binary);
    ASSERT_TRUE(picture) << "picture extracted into htmldir";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(picture)), {});
    EXPECT_EQ(bytes, kPicture);

    // The argument-less TenseNames property passes its index to the collection's Item.
    Object second = Object(active.get(u"TenseNames", {1}).toDispatch());
    EXPECT_EQ(second.get(u"Name").toString(), u"Past");
}

TEST_F(QpmEngine, WordsAndPagesTheFileLacks) {
    Object root = open();
    Object language = root.getObject(u"item", {0});
    Object active = language.getObject(u"ActiveWord");
    active.put(u"Name", Arg(u"havi"));
    // havi was written without a Past page, so that tense reads as an empty string.
    Object past = Object(
        Object(active.get(u"TenseNames", {1}).toDispatch()).get(u"Tenses", {0}).toDispatch());
    EXPECT_EQ(past.get(u"HTML").toString(), u"") << "a tense without a page is empty";

    // A word not in the file gives type 0, no verb and no tense names.
    active.put(u"Name", Arg(u"kuri"));
    EXPECT_EQ(active.get(u"typeid").toInt(), 0);
    EXPECT_FALSE(active.get(u"VerbExists").toBool());
    EXPECT_EQ(active.getObject(u"TenseNames").get(u"Count").toInt(), 0);
}

TEST_F(QpmEngine, ReadOnlyFileReadsFully) {
    // With the file read-only, opening and reading it must still work.
    ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
    Object root = open();
    ASSERT_EQ(root.get(u"count").toInt(), 1);
    Object active = root.getObject(u"item", {0}).getObject(u"ActiveWord");
    active.put(u"Name", Arg(u"vidi"));
    Object first = Object(
        Object(active.get(u"TenseNames", {0}).toDispatch()).get(u"Tenses", {0}).toDispatch());
    EXPECT_NE(first.get(u"HTML").toString().find(u"vidi - Present"), std::u16string::npos);
}

TEST_F(QpmEngine, LanguagePageExtractsItsPictures) {
    Object root = open();
    Object language = root.getObject(u"item", {0});
    // The language page comes back as written, and its picture reference makes the picture appear
    // in htmldir.
    EXPECT_EQ(language.get(u"HTML").toString(),
              u"<html><body>About <img src=\"lexmon5qpm0.gif\"></body></html>");
    EXPECT_TRUE(fs::exists(html_ / "lexmon5qpm0.gif"));
}

TEST_F(QpmEngine, FilesThatAreNoLanguage) {
    Object root = createObject(u"lexmon5qpm.languages");
    // A missing file and a file that is no compound file both leave the root with no languages
    // instead of failing.
    root.put(u"stringdata", Arg(u"/nonexistent/file.qpm"));
    EXPECT_EQ(root.get(u"count").toInt(), 0);
    const fs::path junk = scratch_ / "junk.qpm";
    std::ofstream(junk) << "this is no compound file";
    root.put(u"stringdata", Arg(parlan::text::toUtf16(junk.string())));
    EXPECT_EQ(root.get(u"count").toInt(), 0);
}

}  // namespace

namespace {

TEST_F(QpmEngine, ShippedSampleOpens) {
    Object root = createObject(u"lexmon5qpm.languages");
    root.put(u"htmldir", Arg(parlan::text::toUtf16(html_.string() + "/")));
    // PARLAN_SOURCE_DIR locates the Spanish sample file shipped with the source tree.
    root.put(u"stringdata",
             Arg(parlan::text::toUtf16(std::string(PARLAN_SOURCE_DIR) + "/samples/spanish.qpm")));
    ASSERT_EQ(root.get(u"count").toInt(), 1);
    Object language = root.getObject(u"item", {0});
    EXPECT_EQ(language.get(u"name").toString(), u"Spanish");
    Object words = language.getObject(u"PartsOfSpeech").getObject(u"item", {0}).getObject(u"Words");
    // The sample has more than 30 verbs.
    EXPECT_GT(words.get(u"count").toInt(), 30);
    Object active = language.getObject(u"ActiveWord");
    active.put(u"Name", Arg(u"hablar"));
    Object present = Object(
        Object(active.get(u"TenseNames", {0}).toDispatch()).get(u"Tenses", {0}).toDispatch());
    const std::u16string html = present.get(u"HTML").toString();
    // The present page of hablar contains the form "hablo" and links the style sheet.
    EXPECT_NE(html.find(u"hablo"), std::u16string::npos) << toUtf8(html);
    EXPECT_NE(html.find(u"style.css"), std::u16string::npos);
}

}  // namespace
