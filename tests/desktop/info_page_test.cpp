// The language information page: its text over object models of the test's own (where the
// engines cannot produce a case, or fail), over small definitions through the real XML engine,
// and over the stored document of the QPM sample.

#include "desktop/pages/InfoPage.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gui/ole_bridge.h"
#include "platform/text/utf.h"
#include "tests/desktop/stub_dispatch.h"
#include "tests/e2e/engine_fixture.h"
#include "tests/support/scratch_folder.h"

namespace parlan::desktop {
namespace {

namespace fs = std::filesystem;
using test::StubObject;

// Every expected page begins with these bytes: the UTF-8 content type and a link to style.css.
// head() appends the title and everything after it, so every whole-page comparison below depends
// on this prefix.
const std::string kPageStart =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
    "<link rel=\"stylesheet\" href=\"style.css\">";

/// The head as the page must start: name, code with its catalogue link, the empty
/// classification, then `paragraphs` (summary, population) and the rule.
std::string head(const std::string& name, const std::string& code, const std::string& paragraphs) {
    // Name and code go in as given, without escaping, so callers pass plain text; the escaping
    // test searches for pieces instead. The code appears twice, once as the query of the catalogue
    // link and once as its text, and the classification paragraph is always empty. For head("Xx",
    // "xxx", "") the page reads <h1>Xx</h1><p><b>SIL code: </b><a
    // href="...code=xxx">xxx</a></p><p><b>Classification: </b></p><hr>.
    return kPageStart + "<title>" + name + "</title></head><body><h1>" + name +
           "</h1><p><b>SIL code: </b><a href=\"https://www.ethnologue.com/show_language.asp?code=" +
           code + "\">" + code + "</a></p><p><b>Classification: </b></p>" + paragraphs + "<hr>";
}

// QString::toStdString gives UTF-8, so expectations are written as UTF-8 std::string and a failing
// EXPECT_EQ prints both sides as text.
std::string page(const QString& text) {
    return text.toStdString();
}

/// A languages object of the test's own whose item `index` is `language`.
struct StubModel {
    // Shared by the model and every stub object made from the root, so one log holds every call
    // InfoPage makes, in order, and stays readable after InfoPage returns.
    std::shared_ptr<test::StubLog> log = std::make_shared<test::StubLog>();
    ole::ComPtr<StubObject> root = StubObject::create("root", log);

    // Appends `count` items to the root and returns the last one. So language(2) gives the item at
    // index 1, with an untouched item 0 before it. count must be at least one, since last stays
    // null otherwise.
    StubObject& language(int count = 1) {
        StubObject* last = nullptr;
        for (int i = 0; i < count; ++i) last = &root->addItem();
        return *last;
    }
    // Fills the record the way a selection does: the root as the languages object, `index` as the
    // selected item and content level 2. The page's title, heading and code come from `name` and
    // `code` here, not from anything the stub answers.
    TParlanLanguage record(int index, const QString& name, const QString& code) {
        TParlanLanguage r;
        r.languages = root->object();
        r.selectedIndex = index;
        r.contentLevel = 2;
        r.name = name;
        r.silcode = code;
        return r;
    }
};

/// A language with all members an engine answers, and nothing in them.
StubObject& emptyLanguage(StubObject& language) {
    // Population 0 keeps the population paragraph out, and both collections start with no items.
    // Tests then overwrite single members; set() returns the language, so calls chain.
    language.set(u"Summary", u"").set(u"Population", 0).set(u"HTML", u"");
    language.collection(u"wherespoken");
    language.collection(u"references");
    return language;
}

/// A book answering every member the engines' books answer; `name` is its title, the rest empty.
StubObject& book(StubObject& language, std::u16string_view name) {
    // Every string member is empty and edition and printyear are 0, which the page leaves out. A
    // book made here therefore shows as its title alone, e.g. "<li>Atlas. </li>".
    StubObject& b = language.collection(u"references").addItem();
    for (const char16_t* text : {u"author", u"publisher", u"printplace", u"serie", u"ISBN"})
        b.set(text, u"");
    b.set(u"name", name).set(u"edition", 0).set(u"printyear", 0);
    return b;
}

TEST(InfoPage, EmptySummaryPopulationCountriesAndBooksLeaveTheLanguageHtmlAndTwoEmptyLines) {
    // The XML engine never reports an empty summary (it names the file instead), so an object
    // model of the test's own does.
    StubModel model;
    emptyLanguage(model.language()).set(u"HTML", u"<p>own</p>");
    // After the head's rule the page is \r\n, the language HTML, \r\n, the countries, \r\n, the
    // books, then \r\n</body></html>. With countries and books empty that gives
    // \r\n<p>own</p>\r\n\r\n\r\n</body></html>.
    EXPECT_EQ(page(InfoPage(model.record(0, "Xx", "xxx"))),
              head("Xx", "xxx", "") + "\r\n<p>own</p>\r\n\r\n\r\n</body></html>");
}

// Only a population above zero gets its paragraph: 1500 does, while 0 and -3 leave the summary
// alone. The summary goes into the page unescaped, so its <i> stays markup.
TEST(InfoPage, SummaryAndAPositivePopulationComeInThatOrder) {
    struct Case {
        const char* name;
        int population;
        std::string paragraphs;
    } cases[] = {
        {"population", 1500,
         "<p><b>Summary: </b>Spoken <i>here</i>.</p><p><b>Population: </b>1500</p>"},
        {"no population", 0, "<p><b>Summary: </b>Spoken <i>here</i>.</p>"},
        {"a negative population", -3, "<p><b>Summary: </b>Spoken <i>here</i>.</p>"},
    };
    for (const Case& c : cases) {
        // A fresh model per case keeps one case's stub members and log out of the next.
        StubModel model;
        emptyLanguage(model.language())
            .set(u"Summary", u"Spoken <i>here</i>.")
            .set(u"Population", c.population);
        EXPECT_EQ(page(InfoPage(model.record(0, "Xx", "xxx"))),
                  head("Xx", "xxx", c.paragraphs) + "\r\n\r\n\r\n\r\n</body></html>")
            << c.name;
    }
}

TEST(InfoPage, ReadsTheSelectedLanguageThroughTheNamesAndArgumentsTheEnginesAnswer) {
    // Makes two items, fills only the second and selects index 1. The page must show that item's
    // country and book, and the log must show that item 0 was never touched.
    StubModel model;
    StubObject& language = emptyLanguage(model.language(2));
    language.collection(u"wherespoken").addItem().set(u"name", u"Chile");
    book(language, u"Atlas");
    const std::string text = page(InfoPage(model.record(1, "Xx", "xxx")));
    EXPECT_NE(text.find("Chile."), std::string::npos);
    EXPECT_NE(text.find("<li>Atlas. </li>"), std::string::npos);

    const test::StubLog& log = *model.log;
    // log[0] is the first call InfoPage makes, so fetching the language comes before any member
    // read.
    ASSERT_FALSE(log.empty());
    // The language comes from item with its index by reference, read as a property.
    EXPECT_EQ(log[0].object, "root");
    EXPECT_EQ(log[0].member, u"item");
    EXPECT_EQ(log[0].flags, DISPATCH_PROPERTYGET);
    ASSERT_EQ(log[0].arguments.size(), 1u);
    EXPECT_TRUE(log[0].arguments[0].byReference);
    EXPECT_EQ(log[0].arguments[0].type, VT_BYREF | VT_I4);
    // The argument is the selected index, 1, passed as a by-reference 32-bit integer.
    EXPECT_EQ(log[0].arguments[0].text, u"1");
    // A book is the references property itself with the index by value, as the engines forward
    // an argument-less collection property's arguments to its Item.
    bool bookByIndex = false;
    for (const test::StubCall& call : log) {
        // Only one-argument reads of references are book fetches; a read without arguments is the
        // collection itself, e.g. for its count.
        if (call.member != u"references" || call.arguments.size() != 1) continue;
        bookByIndex = true;
        EXPECT_EQ(call.arguments[0].type, VT_I4);
        EXPECT_EQ(call.arguments[0].text, u"0");
    }
    EXPECT_TRUE(bookByIndex);
    for (const test::StubCall& call : log) {
        // rfind with position 0 can only match at the start, so this fails for any call on an
        // object whose name begins with "root[0]".
        EXPECT_EQ(call.object.rfind("root[0]", 0), std::string::npos)
            << "language 0 was read: " << text::toUtf8(call.member);
    }
}

// Each case breaks one member of an otherwise complete language. `rest` is what follows the head's
// rule: the broken section is left out whole, while the other sections keep their places and their
// line breaks.
TEST(InfoPage, AFailingPartIsLeftOutAndTheRestStays) {
    const std::string countries = "<h2>Geographic distribution</h2>Chile.";
    const std::string books = "<h2>References:</h2><ul><li>Atlas. </li><li>Grammar. </li></ul><hr>";
    struct Case {
        const char* name;
        void (*breakIt)(StubObject& language);
        std::string rest;
    } cases[] = {
        {"language HTML", [](StubObject& l) { l.fail(u"HTML", u"no page"); },
         "\r\n\r\n" + countries + "\r\n" + books},
        {"country count",
         [](StubObject& l) { l.collection(u"wherespoken").fail(u"count", u"broken"); },
         "\r\n<p>own</p>\r\n\r\n" + books},
        {"a country's name",
         [](StubObject& l) {
             // Adds a second country whose name fails, so the whole countries section goes, Chile
             // included.
             l.collection(u"wherespoken").addItem().fail(u"name", u"List index out of bounds (1)");
         },
         "\r\n<p>own</p>\r\n\r\n" + books},
        {"a later book's year: no half list",
         [](StubObject& l) {
             // Third is the third book. Its failing year drops the whole references section, so
             // Atlas and Grammar vanish too instead of leaving a list cut short.
             book(l, u"Third").fail(u"printyear", u"'x' is not a valid integer value");
         },
         "\r\n<p>own</p>\r\n" + countries + "\r\n"},
    };
    for (const Case& c : cases) {
        StubModel model;
        StubObject& language = emptyLanguage(model.language()).set(u"HTML", u"<p>own</p>");
        language.collection(u"wherespoken").addItem().set(u"name", u"Chile");
        book(language, u"Atlas");
        book(language, u"Grammar");
        // breakIt runs last, after every member has its working value.
        c.breakIt(language);
        EXPECT_EQ(page(InfoPage(model.record(0, "Xx", "xxx"))),
                  head("Xx", "xxx", "") + c.rest + "\r\n</body></html>")
            << c.name;
    }
}

// Unlike the sections, the head's summary and population have no fallback. A failing read of
// either throws out of InfoPage, as does a model with no item at the selected index.
TEST(InfoPage, TheHeadsReadsAreRequired) {
    for (const char16_t* member : {u"Summary", u"Population"}) {
        StubModel model;
        emptyLanguage(model.language()).fail(member, u"gone");
        EXPECT_THROW(InfoPage(model.record(0, "Xx", "xxx")), std::exception)
            << text::toUtf8(member);
    }
    StubModel none;
    // `none` never got an item, so selecting index 0 finds nothing.
    EXPECT_THROW(InfoPage(none.record(0, "Xx", "xxx")), std::exception) << "no language 0";
}

// CatalogueLink percent-encodes the code. A blank, &, ", / and # become escapes, and a non-ASCII
// letter becomes the escapes of its UTF-8 bytes; plain letters pass unchanged.
TEST(InfoPage, TheRecordsTextsAreEscapedAndTheCodeIsPercentEncodedInTheLink) {
    EXPECT_EQ(CatalogueLink("spa"), "https://www.ethnologue.com/show_language.asp?code=spa");
    EXPECT_EQ(CatalogueLink(QString::fromUtf8("a b&c\"/\xc3\xa9#")),
              "https://www.ethnologue.com/show_language.asp?code=a%20b%26c%22%2F%C3%A9%23");
    StubModel model;
    emptyLanguage(model.language());
    // Name and code carry HTML-special characters. Title and heading get entity escapes. The code
    // is percent-encoded in the link's query and entity-escaped as its text, so q"& becomes
    // q%22%26 and q&quot;&amp;.
    const std::string text = page(InfoPage(model.record(0, "R&D <x>", "q\"&")));
    EXPECT_NE(text.find("<title>R&amp;D &lt;x&gt;</title>"), std::string::npos) << text;
    EXPECT_NE(text.find("<h1>R&amp;D &lt;x&gt;</h1>"), std::string::npos) << text;
    EXPECT_NE(text.find("?code=q%22%26\">q&quot;&amp;</a>"), std::string::npos) << text;
}

TEST(InfoPage, TheFileIsUtf8WithoutAByteOrderMarkEndingInALineBreak) {
    const test::ScratchFolder folder("parlan-info");
    const QString path = QString::fromStdString((folder / "info.html").string());
    const QString text = QString::fromUtf8("<p>M\xc3\xa9xico \xed\x95\x9c</p>");  // México 한
    // The file must hold exactly the UTF-8 bytes of the text followed by \r\n, with nothing in
    // front.
    WriteInfoPage(path, text);
    EXPECT_EQ(test::readFile(folder / "info.html"), "<p>M\xc3\xa9xico \xed\x95\x9c</p>\r\n");
}

// ---------------------------------------------------------------- through the engines

fs::path sourceDir() {
    // With the variable unset the path is empty, so the sample path below becomes relative to the
    // working directory.
    const char* dir = std::getenv("PARLAN_TEST_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path();
}

class InfoPageEngineTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // open() hands this folder to the engine as its htmldir, with a trailing slash.
        fs::create_directories(scratch_ / "html");
        // Both engines must be registered for these tests; a nonzero result stops the test here.
        ASSERT_EQ(registerEngines(), 0);
    }
    void TearDown() override {
        // The engine may unload only once no object of it is alive.
        record_.languages.reset();
        EngineTest::TearDown();
    }

    /// The first language of `path`, recorded the way the main window records a selection.
    const TParlanLanguage& open(const QString& progId, const fs::path& path) {
        // Resetting the record first drops the previous engine object before a new one is created.
        record_ = TParlanLanguage{};
        record_.languages = gui::createObject(progId);
        gui::StringRef html(QString::fromStdString((scratch_ / "html").string() + "/"));
        record_.languages.put(u"htmldir", html.arg());
        gui::StringRef file(QString::fromStdString(path.string()));
        record_.languages.put(u"stringdata", file.arg());
        // The index goes by reference, the same form the stub test checks for InfoPage, and names
        // the first language.
        std::int32_t index = 0;
        const ole::Object language(
            record_.languages.getProperty(u"item", {ole::Arg::byRef(index)}).toDispatch());
        // Name and code are read from the engine, so the head built from this record matches what
        // the engine holds.
        record_.silcode = gui::getString(language, u"silcode");
        record_.name = gui::getString(language, u"name");
        record_.contentLevel = 2;
        return record_;
    }

    /// A definition of one language whose info element holds `info`.
    const TParlanLanguage& define(const std::string& file, const std::string& info) {
        // Writes a one-language definition with `info` inside the info element, overwriting any
        // earlier file of that name, and opens it with the XML engine.
        const fs::path path = scratch_ / file;
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages><language><info>" << info
            << "</info></language></languages>\n";
        return open("lexmon5xml.languages", path);
    }

    TParlanLanguage record_;
};

TEST_F(InfoPageEngineTest, SmallDefinitionsThroughTheXmlEngine) {
    // Without a summary of its own the XML engine names the file.
    const auto fileSummary = [](const std::string& file) {
        // Only the file's name is quoted, not its folder: case.xml gives File "case.xml": .
        return "<p><b>Summary: </b>File \"" + file + "\": </p>";
    };
    struct Case {
        const char* name;
        std::string info;
        std::string page;
    } cases[] = {
        {"nothing but a name and a code", "<name>Bare</name><code>bar</code>",
         head("Bare", "bar", fileSummary("case.xml")) + "\r\n\r\n\r\n\r\n</body></html>"},
        {"a book with only a name and a year",
         "<name>Bk</name><code>bko</code><books><book printyear=\"1999\">Grammar</book></books>",
         head("Bk", "bko", fileSummary("case.xml")) +
             "\r\n\r\n\r\n<h2>References:</h2><ul><li>Grammar. 1999. </li></ul><hr>"
             "\r\n</body></html>"},
        {"every field of a book",
         "<name>Bk</name><code>bko</code><books><book author=\"A. Writer\" publisher=\"Prensa\" "
         "edition=\"2\" printplace=\"Lima\" printyear=\"2001\" serie=\"Studies\" "
         "id=\"978-1\">Atlas</book><book edition=\"0\" printyear=\"0\">Notes</book></books>",
         head("Bk", "bko", fileSummary("case.xml")) +
             "\r\n\r\n\r\n<h2>References:</h2><ul><li>A. Writer. Atlas. Prensa. 2. Lima. 2001. "
             "Studies. 978-1. </li><li>Notes. </li></ul><hr>\r\n</body></html>"},
        {"three countries",
         "<name>Tri</name><code>tri</code><wherespoken><country>Spain</country>"
         "<country>M\xc3\xa9xico</country><country>Peru</country></wherespoken>",
         head("Tri", "tri", fileSummary("case.xml")) +
             "\r\n\r\n<h2>Geographic distribution</h2>Spain, M\xc3\xa9xico, Peru.\r\n"
             "\r\n</body></html>"},
        {"a summary and the engine's own HTML",
         "<name>Ex</name><code>exi</code><extrainfo><item name=\"Summary\">Widely "
         "spoken.</item><item name=\"History\">Old.</item></extrainfo>",
         head("Ex", "exi", "<p><b>Summary: </b>Widely spoken.</p>") +
             "\r\n<h2>Additional information</h2>\r\n<h3>History</h3><p>Old.</p><hr>\r\n\r\n"
             "\r\n</body></html>"},
    };
    // Sections come in the same order as with the stub: HTML, countries, books. A book lists its
    // present fields as author, title, publisher, edition, place, year, series, id, each followed
    // by ". ", and skips edition and year when they are 0. Countries are joined by ", " and end
    // with a period.
    for (const Case& c : cases) {
        const TParlanLanguage& record = define("case.xml", c.info);
        EXPECT_EQ(QString::fromUtf8(c.page), InfoPage(record)) << c.name;
        // Releases this case's engine object before the next case makes its own.
        record_.languages.reset();
    }
}

// The QPM sample stores a whole HTML document as its language HTML. The page must carry it
// verbatim between the head's rule and the closing tags.
TEST_F(InfoPageEngineTest, TheQpmSampleGivesItsStoredDocumentUnchanged) {
    const TParlanLanguage& record =
        open("lexmon5qpm.languages", sourceDir() / "samples/spanish.qpm");
    std::int32_t index = 0;
    const ole::Object language(
        record.languages.getProperty(u"item", {ole::Arg::byRef(index)}).toDispatch());
    const QString stored = gui::getString(language, u"HTML");
    ASSERT_TRUE(stored.contains(QLatin1String("<html"), Qt::CaseInsensitive))
        << "the sample stores a whole document";
    const QString text = InfoPage(record);
    const QString start =
        QString::fromStdString(head(record.name.toStdString(), record.silcode.toStdString(), ""));
    // head() was given no paragraphs, but the sample's summary and population come before the
    // rule. Dropping the four characters of "<hr>" therefore compares only up to the
    // classification paragraph.
    ASSERT_TRUE(text.startsWith(start.left(start.size() - 4))) << text.toStdString();
    // The first "<hr>\r\n" is the head's rule; adding its six characters lands on the start of the
    // stored HTML.
    const qsizetype at = text.indexOf(QLatin1String("<hr>\r\n")) + 6;
    EXPECT_EQ(text.mid(at, stored.size()), stored);
    // The stored document is followed directly by the line break that ends the HTML section.
    EXPECT_EQ(text.mid(at + stored.size(), 2), "\r\n");
    EXPECT_TRUE(text.endsWith(QLatin1String("</body></html>")));
}

}  // namespace
}  // namespace parlan::desktop
