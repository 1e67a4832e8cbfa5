// The verb page writer over object models made up per test: the tables of a tense group, the
// body of each tense selector entry, the word lists, the information sections, the pages byte
// for byte, and how the engine members are called.

#include "desktop/pages/PageWriter.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/text/utf.h"
#include "tests/desktop/stub_dispatch.h"
#include "tests/desktop/word_model.h"
#include "tests/support/scratch_folder.h"

namespace parlan::desktop {
namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using test::GroupSpec;
using test::StubCall;
using test::StubLog;
using test::WordModel;

QString q(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Joins with '|' so a whole body compares as one string and line breaks stay visible; an empty
// list gives "" and an empty line shows as "||".
std::string join(const QStringList& lines) {
    return lines.join(u'|').toStdString();
}

// Tense groups of n one-row tenses whose tables read T0, T1, ...
GroupSpec tensesGroup(std::u16string name, int n) {
    // Indent 0 makes each group an <h2> heading in the tests below. Each tense has one row, so its
    // table is read; for n = 3 the tables read T0, T1, T2.
    GroupSpec g{std::move(name), 0, {}};
    for (int i = 0; i < n; ++i)
        g.tenses.push_back({1, u"T" + text::asciiToUtf16(std::to_string(i))});
    return g;
}

// Each test gets its own scratch folder and its own settings. Tests that change a setting do so
// before constructing the writer that uses it.
class PageWriterTest : public ::testing::Test {
protected:
    std::string readPage(const QString& path) const {
        return test::readFile(fs::path(path.toStdString()));
    }
    // Every page test writes to the same file in the scratch folder unless a name is given.
    QString pagePath(const char* name = "verb.html") const {
        return QString::fromStdString((folder_ / name).string());
    }

    test::ScratchFolder folder_{"parlan-pages"};
    TParlanSettings settings_;
};

// Cells are 25% wide, so a row holds four tenses. Three tenses get one empty filler cell, and five
// get a second row of T4 plus three fillers. Two tenses fill one row with no filler, and a single
// tense gets a bare cell with no table and no closing </tr>.
TEST_F(PageWriterTest, TenseGroupTableFollowsTheTenseCount) {
    const std::string cell = "<td width=25% valign=top>";
    struct Case {
        const char* name;
        int tenses;
        std::string line;
    } cases[] = {
        {"one tense: a cell without a table", 1, "<tr>" + cell + "T0</td>"},
        {"two tenses: one row of two", 2,
         "<table width=100%><tr>" + cell + "T0</td>" + cell + "T1</td></tr></table>"},
        {"three tenses: four columns, one filler", 3,
         "<table width=100%><tr>" + cell + "T0</td>" + cell + "T1</td>" + cell + "T2</td>" +
             "<td></td></tr></table>"},
        {"four tenses: a full row, no filler", 4,
         "<table width=100%><tr>" + cell + "T0</td>" + cell + "T1</td>" + cell + "T2</td>" + cell +
             "T3</td></tr></table>"},
        {"five tenses: second row filled up", 5,
         "<table width=100%><tr>" + cell + "T0</td>" + cell + "T1</td>" + cell + "T2</td>" + cell +
             "T3</td></tr><tr>" + cell + "T4</td><td></td><td></td><td></td></tr></table>"},
        {"eight tenses: two full rows", 8,
         "<table width=100%><tr>" + cell + "T0</td>" + cell + "T1</td>" + cell + "T2</td>" + cell +
             "T3</td></tr><tr>" + cell + "T4</td>" + cell + "T5</td>" + cell + "T6</td>" + cell +
             "T7</td></tr></table>"},
    };
    // A fresh model and writer per case, so no body carries over from the previous case.
    for (const Case& c : cases) {
        WordModel model;
        model.group(tensesGroup(u"Presente", c.tenses));
        TPageWriter writer(settings_);
        writer.SetWord(u"hablar"_s, model.object());
        // Called directly, with no special entries or selection. One group gives its heading, one
        // table line and one rule.
        writer.AddTenseGroup(0);
        EXPECT_EQ(join(writer.Body()), "<h2>Presente</h2>|" + c.line + "|<hr size=1>") << c.name;
    }
}

// Indent 0, 1 and 2 give h2, h3 and h4. A group with no tenses gets only its heading: no table and
// no rule, as the trailing "Formas" shows.
TEST_F(PageWriterTest, HeadingLinesHaveNoTableAndTheirLevelFollowsTheIndent) {
    WordModel model;
    model.group({u"Indicativo", 0, {}})
        .group({u"Presente", 1, {{1, u"<p>hablo</p>"}}})
        .group({u"Formas", 2, {}});
    TPageWriter writer(settings_);
    writer.SetWord(u"hablar"_s, model.object());
    writer.SetSpecialEntries(2);
    // With two special entries, index 1 is "<All inflections>", so every group is written. The
    // count 5 is the 2 specials plus 3 tense lines.
    writer.SelectTenses(1, 5);
    EXPECT_EQ(join(writer.Body()),
              "<h2>Indicativo</h2>|<h3>Presente</h3>|"
              "<tr><td width=25% valign=top><p>hablo</p></td>|<hr size=1>|<h4>Formas</h4>");
}

// Tense 0 has a count of 0, so it gets an empty cell in place of its table. Tense 1 has two rows
// and is read normally.
TEST_F(PageWriterTest, TenseWithoutRowsGetsAnEmptyCellAndItsTableIsNotRead) {
    WordModel model;
    model.group({u"Imperativo", 0, {{0, u"NOT SHOWN"}, {2, u"T1"}}});
    TPageWriter writer(settings_);
    writer.SetWord(u"hablar"_s, model.object());
    writer.AddTenseGroup(0);
    EXPECT_EQ(join(writer.Body()),
              "<h2>Imperativo</h2>|<table width=100%><tr><td width=25% valign=top></td>"
              "<td width=25% valign=top>T1</td></tr></table>|<hr size=1>");
    // The log names each call's object by its path. A read of HTML on ".Tenses[0]" would mean the
    // zero-row tense's table was fetched.
    for (const StubCall& call : *model.log) {
        EXPECT_FALSE(call.member == u"HTML" && call.object.ends_with(".Tenses[0]"))
            << "the table of a tense without rows was read";
    }
}

// The log is cleared after SetWord, so only the calls made by AddTenseGroup are checked. The group
// index must go by reference and the tense index by value.
TEST_F(PageWriterTest, GroupIndexGoesByReferenceAndTenseIndexByValue) {
    WordModel model;
    model.group(tensesGroup(u"Presente", 1)).group(tensesGroup(u"Futuro", 3));
    TPageWriter writer(settings_);
    writer.SetWord(u"hablar"_s, model.object());
    model.log->clear();
    writer.AddTenseGroup(1);

    std::set<std::u16string> members;
    int groupReads = 0;
    std::set<std::u16string> tenseIndexes;
    for (const StubCall& call : *model.log) {
        members.insert(call.member);
        // Every call, property or not, carries both the method and the property-get flags.
        EXPECT_EQ(call.flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET)
            << text::toUtf8(call.member) << " is read as a method call wanting a result";
        // The writer never keeps sub-objects between reads: each access goes back through the
        // active word.
        if (call.object == "language") {
            EXPECT_EQ(call.member, u"Activeword") << "every read starts at the active word";
        }
        // Only the indexed tensenames reads carry the group index. A read without arguments is the
        // collection itself.
        if (call.member == u"tensenames" && !call.arguments.empty()) {
            ++groupReads;
            ASSERT_EQ(call.arguments.size(), 1u);
            EXPECT_EQ(call.arguments[0].type, VT_BYREF | VT_I4);
            EXPECT_TRUE(call.arguments[0].byReference);
            // "1" is the group index given to AddTenseGroup(1), reported as text by the stub.
            EXPECT_EQ(call.arguments[0].text, u"1");
        }
        if (call.member == u"tenses" && !call.arguments.empty()) {
            ASSERT_EQ(call.arguments.size(), 1u);
            EXPECT_EQ(call.arguments[0].type, VT_I4);
            EXPECT_FALSE(call.arguments[0].byReference);
            tenseIndexes.insert(call.arguments[0].text);
        }
    }
    EXPECT_GT(groupReads, 0);
    // Futuro has three tenses, so the indexes 0, 1 and 2 are each read; Presente's tense is never
    // touched.
    EXPECT_EQ(tenseIndexes, (std::set<std::u16string>{u"0", u"1", u"2"}));
    // The member names are checked with the exact spelling the writer passes. Any member read
    // outside this set fails the test.
    EXPECT_EQ(members, (std::set<std::u16string>{u"Activeword", u"tensenames", u"count", u"tenses",
                                                 u"indent", u"name", u"HTML"}));
    EXPECT_NE(join(writer.Body()).find("T2"), std::string::npos);
}

// With s special entries, indexes below s select all groups, and index s + k selects tense line k.
// An index of -1, or one at or past the entry count, selects nothing. The tense lines are limited
// to entries - s: with 4 entries and 2 specials only G0 and G1 remain.
TEST_F(PageWriterTest, SelectTensesBuildsTheBodyOfEachSelectorEntry) {
    struct Case {
        const char* name;
        std::int32_t special;
        std::int32_t selected;
        std::int32_t entries;
        std::string headings;
    } cases[] = {
        {"nothing selected", 2, -1, 5, ""},
        {"<Complete info> of two specials", 2, 0, 5, "G0|G1|G2"},
        {"<All inflections> of two specials", 2, 1, 5, "G0|G1|G2"},
        {"first tense line of two specials", 2, 2, 5, "G0"},
        {"last tense line of two specials", 2, 4, 5, "G2"},
        {"Page layout entry of three specials", 3, 0, 6, "G0|G1|G2"},
        {"<All inflections> of three specials", 3, 2, 6, "G0|G1|G2"},
        {"first tense line of three specials", 3, 3, 6, "G0"},
        {"past the tense list", 2, 7, 5, ""},
        {"entry count limits the groups", 2, 1, 4, "G0|G1"},
    };
    for (const Case& c : cases) {
        WordModel model;
        model.group(tensesGroup(u"G0", 1))
            .group(tensesGroup(u"G1", 1))
            .group(tensesGroup(u"G2", 1));
        TPageWriter writer(settings_);
        writer.SetWord(u"x"_s, model.object());
        writer.SetSpecialEntries(c.special);
        // This fills the body with every group first, so each case proves that the next
        // SelectTenses replaces it.
        writer.SelectTenses(1, 5);  // an earlier body must not survive
        writer.SelectTenses(c.selected, c.entries);
        QStringList headings;
        for (const QString& line : writer.Body()) {
            // Takes the two characters after "<h2>", which is the whole group name in this model.
            if (line.startsWith(u"<h2>")) headings.append(line.mid(4, 2));
        }
        EXPECT_EQ(join(headings), c.headings) << c.name;
        // The requested index is kept even when it selects nothing, as in the -1 and 7 cases.
        EXPECT_EQ(writer.SelectedIndex(), c.selected) << c.name;
    }
}

// A limit of 0 or below shows every word, and the last link ends with "."; earlier links end with
// ", ". When there are more words than the limit, the list stops after that many links and adds a
// bold note carrying the limit.
TEST_F(PageWriterTest, SameTypeLinksStopAtTheSettingsLimit) {
    const std::string bold = "<b>3 first words shown as defined in Parlan options.</b>";
    struct Case {
        const char* name;
        std::int32_t limit;
        int words;
        std::string lines;
    } cases[] = {
        {"no limit, five words", 0, 5,
         "<a href=\"w0\">W0</a>, |<a href=\"w1\">W1</a>, |<a href=\"w2\">W2</a>, |"
         "<a href=\"w3\">W3</a>, |<a href=\"w4\">W4</a>."},
        {"limit 3 of five", 3, 5,
         "<a href=\"w0\">W0</a>, |<a href=\"w1\">W1</a>, |<a href=\"w2\">W2</a>, |" + bold},
        {"limit equal to the count", 3, 3,
         "<a href=\"w0\">W0</a>, |<a href=\"w1\">W1</a>, |<a href=\"w2\">W2</a>."},
        {"limit above the count", 9, 2, "<a href=\"w0\">W0</a>, |<a href=\"w1\">W1</a>."},
        {"limit 1", 1, 2,
         "<a href=\"w0\">W0</a>, |<b>1 first words shown as defined in Parlan options.</b>"},
        {"negative limit shows all", -1, 2, "<a href=\"w0\">W0</a>, |<a href=\"w1\">W1</a>."},
        {"one word", 0, 1, "<a href=\"w0\">W0</a>."},
        {"no words", 3, 0, ""},
    };
    for (const Case& c : cases) {
        WordModel model;
        for (int i = 0; i < c.words; ++i) {
            const std::u16string n = text::asciiToUtf16(std::to_string(i));
            model.sameType(u"w" + n, u"W" + n);
        }
        // This is set before the writer is constructed in each case.
        settings_.sameCount = c.limit;
        TPageWriter writer(settings_);
        writer.SetWord(u"x"_s, model.object());
        writer.BuildSameTypes();
        EXPECT_EQ(join(writer.SameTypeLines()), c.lines) << c.name;
    }
}

// WordType 1 lists a word as a synonym and -1 as an antonym. Type 0 appears in neither list. Words
// gather under their meaning in first-seen order, even when another meaning comes between them.
// Links within a meaning end with ","; the last link ends with "." only when another meaning
// follows. The href is the first word text and the shown text the second.
TEST_F(PageWriterTest, RelatedWordsGroupUnderTheirMeanings) {
    WordModel model;
    model.related({1, u"talk", u"charlar", u"charlar"})
        .related({-1, u"be quiet", u"callar", u"callar"})
        .related({1, u"talk", u"conversar", u"convers\u00e1r"})
        .related({0, u"talk", u"other", u"other"})
        .related({1, u"say", u"decir", u"decir"})
        .related({-1, u"be quiet", u"silenciar", u"silenciar"});
    TPageWriter writer(settings_);
    writer.SetWord(u"hablar"_s, model.object());
    writer.BuildSynonyms();
    writer.BuildAntonyms();
    EXPECT_EQ(writer.SynonymLines(),
              (QStringList{u" <b>talk</b>: "_s, u"<a href=\"charlar\">charlar</a>,"_s,
                           q(u"<a href=\"conversar\">convers\u00e1r</a>."), u" <b>say</b>: "_s,
                           u"<a href=\"decir\">decir</a>"_s}));
    EXPECT_EQ(writer.AntonymLines(),
              (QStringList{u" <b>be quiet</b>: "_s, u"<a href=\"callar\">callar</a>,"_s,
                           u"<a href=\"silenciar\">silenciar</a>"_s}));
    writer.BuildTranslations();
    // No related word in this model produces a translation line.
    EXPECT_TRUE(writer.TranslationLines().isEmpty());
}

// When extrainfo, sametype or relatedword fails, the result is empty text instead of an error.
// BuildWordLists still completes and marks the lists as built.
TEST_F(PageWriterTest, UnanswerableCountsAndExtraInfoGiveEmptyTexts) {
    WordModel model;
    model.active->fail(u"extrainfo", u"no info");
    model.active->fail(u"sametype", u"no same types");
    model.active->fail(u"relatedword", u"no related words");
    TPageWriter writer(settings_);
    writer.SetWord(u"hablar"_s, model.object());
    EXPECT_TRUE(writer.ExtraInfo().isEmpty());
    EXPECT_NO_THROW(writer.BuildWordLists());
    EXPECT_TRUE(writer.SameTypeLines().isEmpty());
    EXPECT_TRUE(writer.SynonymLines().isEmpty());
    EXPECT_TRUE(writer.AntonymLines().isEmpty());
    EXPECT_TRUE(writer.ListsBuilt());
}

// Failures other than those counted above propagate as ole::AutomationError carrying the engine's
// message. The fields are plain function pointers because the lambdas capture nothing.
TEST_F(PageWriterTest, OtherEngineFailuresReachTheCaller) {
    struct Case {
        const char* name;
        void (*breakModel)(WordModel&);
        void (*run)(TPageWriter&);
    } cases[] = {
        {"tense table",
         [](WordModel& m) {
             // One group holding one tense with one row, whose HTML read fails.
             m.active->collection(u"TenseNames")
                 .addItem()
                 .set(u"Name", u"G")
                 .set(u"indent", 0)
                 .collection(u"Tenses")
                 .addItem()
                 .set(u"Count", 1)
                 .fail(u"HTML", u"broken");
         },
         [](TPageWriter& w) { w.AddTenseGroup(0); }},
        {"tense list count", [](WordModel& m) { m.active->fail(u"TenseNames", u"broken"); },
         [](TPageWriter& w) { w.SelectTenses(1, 3); }},
        {"same-type item",
         [](WordModel& m) {
             m.active->collection(u"SameType")
                 .addItem()
                 .set(u"Name", u"x")
                 .fail(u"NameW", u"broken");
         },
         [](TPageWriter& w) { w.BuildSameTypes(); }},
        {"related-word item",
         [](WordModel& m) {
             // The failing read is WordType, reached while building synonyms.
             m.active->collection(u"RelatedWord").addItem().fail(u"WordType", u"broken");
         },
         [](TPageWriter& w) { w.BuildSynonyms(); }},
    };
    for (const Case& c : cases) {
        WordModel model;
        c.breakModel(model);
        TPageWriter writer(settings_);
        writer.SetWord(u"x"_s, model.object());
        writer.SetSpecialEntries(2);
        try {
            c.run(writer);
            // Reaching this line means run() returned normally, which counts as a failure.
            ADD_FAILURE() << c.name << ": no failure reached the caller";
        } catch (const ole::AutomationError& e) {
            EXPECT_EQ(std::string(e.what()), "broken") << c.name;
        }
    }
}

// The expected page shows every line ending in CRLF. Non-ASCII text becomes named references
// (&ntilde;, &aacute;) or, lacking a name, a numeric one: the en dash gives &#8211;. The
// single-link synonym and antonym lists end without punctuation.
TEST_F(PageWriterTest, CompleteInfoPageByteForByte) {
    WordModel model;
    model.active->set(u"extrainfo", u"Regular -ar verb \u2013 model");
    model.group({u"Presente", 0, {{1, u"<table><tr><td>habl\u00e1is</td></tr></table>"}}})
        .sameType(u"amar", u"amar")
        .sameType(u"cantar", u"cant\u00e1r")
        .related({1, u"talk", u"charlar", u"charlar"})
        .related({-1, u"be silent", u"callar", u"callar"});
    TPageWriter writer(settings_);
    writer.SetLanguageName(q(u"Espa\u00f1ol"));
    writer.SetPartOfSpeechName(u"Verb"_s);
    writer.SetWord(u"hablar"_s, model.object());
    writer.SetSpecialEntries(2);
    writer.SelectTenses(0, 3);
    EXPECT_EQ(writer.WritePage(pagePath()), QString());
    // PageFile records the path of the last page written.
    EXPECT_EQ(writer.PageFile(), pagePath());
    EXPECT_EQ(
        readPage(pagePath()),
        "<html>\r\n"
        "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
        "<link rel=\"stylesheet\" href=\"style.css\">"
        "<title>Espa&ntilde;ol: Verb: hablar</title></head><body>\r\n"
        "<h1>hablar</h1>\r\n"
        "<h2>Presente</h2>\r\n"
        "<tr><td width=25% valign=top><table><tr><td>habl&aacute;is</td></tr></table></td>\r\n"
        "<hr size=1>\r\n"
        "<h2>Info</h2>\r\n"
        "Regular -ar verb &#8211; model\r\n"
        "<h2>Words inflected in the same way</h2>\r\n"
        "<p>\r\n"
        "<a href=\"amar\">amar</a>, \r\n"
        "<a href=\"cantar\">cant&aacute;r</a>.\r\n"
        "</p>\r\n"
        "<hr size=1>\r\n"
        "<h2>Synonyms</h2>\r\n"
        "<p>\r\n"
        " <b>talk</b>: \r\n"
        "<a href=\"charlar\">charlar</a>\r\n"
        "</p>\r\n"
        "<hr size=1>\r\n"
        "<h2>Antonyms</h2>\r\n"
        "<p>\r\n"
        " <b>be silent</b>: \r\n"
        "<a href=\"callar\">callar</a>\r\n"
        "</p>\r\n"
        "<hr size=1>\r\n"
        "</body></html>\r\n");
}

// A word, a name or a meaning of a language file is text to show: markup in it is escaped, so a
// dictionary word can neither close the title nor bring a picture whose error handler runs. The
// tenses' tables are the one engine text that is markup.
TEST_F(PageWriterTest, EngineTextsAreShownAsTextNeverReadAsMarkup) {
    // One hostile string is used as word, language, part of speech, group name, same-type word,
    // meaning and related word. Each place must show it escaped, while the tense table "<b>T</b>"
    // stays markup.
    const std::u16string evil = u"</title><img src=x onerror=\"alert(1)\">&";
    const std::string shown = "&lt;/title&gt;&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&amp;";
    WordModel model;
    model.active->set(u"NameW", evil);
    model.group({evil, 0, {{1, u"<b>T</b>"}}}).sameType(evil, evil).related({1, evil, evil, evil});
    TPageWriter writer(settings_);
    writer.SetLanguageName(q(evil));
    writer.SetPartOfSpeechName(q(evil));
    writer.SetWord(q(evil), model.object());
    writer.SetSpecialEntries(2);
    writer.SelectTenses(0, 3);
    ASSERT_EQ(writer.WritePage(pagePath()), QString());
    const std::string page = readPage(pagePath());
    // Both the href and the link text are escaped.
    const std::string link = "<a href=\"" + shown + "\">" + shown + "</a>";
    struct Case {
        const char* name;
        std::string fragment;
    } cases[] = {
        {"title", "<title>" + shown + ": " + shown + ": " + shown + "</title>"},
        {"heading", "<h1>" + shown + "</h1>"},
        {"tense group", "<h2>" + shown + "</h2>"},
        {"same-type link", link + "."},
        {"meaning", " <b>" + shown + "</b>: "},
        {"synonym link", link + "\r\n</p>"},
        {"the table stays markup", "<b>T</b>"},
    };
    for (const Case& c : cases)
        EXPECT_NE(page.find(c.fragment), std::string::npos) << c.name << "\n" << page;
    // No raw "<img" anywhere on the page proves that no occurrence escaped unescaped.
    EXPECT_EQ(page.find("<img"), std::string::npos) << page;
}

// The Info and same-type sections appear only for "<Complete info>" and for the page layout; the
// -2 case takes the layout path. The entry count is the specials plus one tense line.
TEST_F(PageWriterTest, InformationSectionsOnlyOnCompleteInfoAndPageLayout) {
    struct Case {
        const char* name;
        std::int32_t special;
        std::int32_t selected;  ///< -2: the page layout
        bool information;
    } cases[] = {
        {"<Complete info> of two specials", 2, 0, true},
        {"<All inflections> of two specials", 2, 1, false},
        {"tense line of two specials", 2, 2, false},
        {"Page layout of three specials", 3, -2, true},
        {"<Complete info> of three specials", 3, 1, true},
        {"<All inflections> of three specials", 3, 2, false},
        {"tense line of three specials", 3, 3, false},
    };
    for (const Case& c : cases) {
        WordModel model;
        model.active->set(u"extrainfo", u"Extra");
        model.group(tensesGroup(u"G0", 1)).sameType(u"amar", u"amar");
        TPageWriter writer(settings_);
        writer.SetWord(u"hablar"_s, model.object());
        writer.SetSpecialEntries(c.special);
        if (c.selected == -2) {
            writer.AddPageLayout(u"<p>layout</p>"_s);
        } else {
            writer.SelectTenses(c.selected, c.special + 1);
        }
        ASSERT_EQ(writer.WritePage(pagePath()), QString()) << c.name;
        const std::string page = readPage(pagePath());
        EXPECT_EQ(
            page.find("<h2>Words inflected in the same way</h2>\r\n<p>\r\n"
                      "<a href=\"amar\">amar</a>.\r\n</p>\r\n<hr size=1>\r\n") != std::string::npos,
            c.information)
            << c.name;
        EXPECT_EQ(page.find("<h2>Info</h2>\r\nExtra\r\n") != std::string::npos, c.information)
            << c.name;
        // ListsBuilt tracks whether the page needed the word lists. It stays false when no
        // information section is written.
        EXPECT_EQ(writer.ListsBuilt(), c.information) << c.name;
        EXPECT_TRUE(page.ends_with("</body></html>\r\n")) << c.name;
    }
}

// The second WritePage must not read sametype again. Clearing the flag with SetListsBuilt(false)
// makes the next page rebuild the lists.
TEST_F(PageWriterTest, WordListsAreBuiltOncePerWord) {
    WordModel model;
    model.sameType(u"amar", u"amar");
    TPageWriter writer(settings_);
    writer.SetWord(u"hablar"_s, model.object());
    writer.SetSpecialEntries(2);
    // Index 0 with two specials is "<Complete info>", the entry that builds the lists.
    writer.SelectTenses(0, 2);
    const auto sameTypeReads = [&] {
        return std::count_if(model.log->begin(), model.log->end(),
                             [](const StubCall& c) { return c.member == u"sametype"; });
    };
    ASSERT_EQ(writer.WritePage(pagePath()), QString());
    const auto first = sameTypeReads();
    EXPECT_GT(first, 0);
    ASSERT_EQ(writer.WritePage(pagePath()), QString());
    EXPECT_EQ(sameTypeReads(), first);
    writer.SetListsBuilt(false);
    ASSERT_EQ(writer.WritePage(pagePath()), QString());
    EXPECT_GT(sameTypeReads(), first);
}

// The right-to-left tag has two spaces before dir=rtl. Switching back must restore the plain tag
// on the next page.
TEST_F(PageWriterTest, RightToLeftPageStartsWithItsDirection) {
    WordModel model;
    TPageWriter writer(settings_);
    writer.SetWord(u"x"_s, model.object());
    writer.SetRightToLeft(true);
    ASSERT_EQ(writer.WritePage(pagePath()), QString());
    EXPECT_TRUE(readPage(pagePath()).starts_with("<html  dir=rtl>\r\n<head><meta "));
    writer.SetRightToLeft(false);
    ASSERT_EQ(writer.WritePage(pagePath()), QString());
    EXPECT_TRUE(readPage(pagePath()).starts_with("<html>\r\n<head><meta "));
}

// The layout is split on CRLF, LF and CR. "\n\n" keeps one empty line, and the final CRLF adds no
// trailing empty line. Body lines are QStrings, so join gives UTF-8 bytes for é, while the written
// page has &eacute;.
TEST_F(PageWriterTest, PageLayoutBecomesTheBodyLineByLine) {
    WordModel model;
    TPageWriter writer(settings_);
    writer.SetWord(u"x"_s, model.object());
    writer.SetSpecialEntries(3);
    writer.SelectTenses(2, 3);
    writer.AddPageLayout(q(u"<p>one</p>\r\n<p>two</p>\n\n<p>three</p>\r<p>\u00e9</p>\r\n"));
    // AddPageLayout sets the selected index to 0, replacing the 2 set by SelectTenses.
    EXPECT_EQ(writer.SelectedIndex(), 0);
    EXPECT_EQ(join(writer.Body()), "<p>one</p>|<p>two</p>||<p>three</p>|<p>\xc3\xa9</p>");
    ASSERT_EQ(writer.WritePage(pagePath()), QString());
    EXPECT_NE(readPage(pagePath())
                  .find("<h1>hablar</h1>\r\n<p>one</p>\r\n<p>two</p>\r\n\r\n"
                        "<p>three</p>\r\n<p>&eacute;</p>\r\n"),
              std::string::npos);
    // An empty layout empties the body.
    writer.AddPageLayout(QString());
    EXPECT_TRUE(writer.Body().isEmpty());
}

// Without SetWord, WritePage still succeeds and truncates the existing file to zero bytes.
TEST_F(PageWriterTest, NoWordYetWritesAnEmptyFile) {
    TPageWriter writer(settings_);
    test::writeFile(pagePath().toStdString(), "old page");
    EXPECT_EQ(writer.WritePage(pagePath()), QString());
    EXPECT_TRUE(fs::exists(pagePath().toStdString()));
    EXPECT_EQ(readPage(pagePath()), "");
    EXPECT_EQ(writer.PageFile(), pagePath());
}

// WritePage reports the failure as a message, creates no missing folder, and still records the
// path in PageFile.
TEST_F(PageWriterTest, UnwritablePageAnswersTheMessageAndWritesNothing) {
    WordModel model;
    TPageWriter writer(settings_);
    writer.SetWord(u"x"_s, model.object());
    const QString path = QString::fromStdString((folder_ / "missing" / "verb.html").string());
    EXPECT_EQ(writer.WritePage(path), u"Can't write file "_s + path);
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    EXPECT_EQ(writer.PageFile(), path);
}

// The fixed pages share one head, which has no CRLF after <html> and a CRLF after </head>.
TEST_F(PageWriterTest, FixedPagesByteForByte) {
    const std::string head =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
        "<link rel=\"stylesheet\" href=\"style.css\"><title>Select word</title></head>\r\n";
    TPageWriter writer(settings_);
    writer.WriteSelectWordPage(pagePath("select.html"));
    EXPECT_EQ(writer.PageFile(), pagePath("select.html"));
    EXPECT_EQ(readPage(pagePath("select.html")),
              head +
                  "<body><p>Select the word to conjugate from the list, or write it in the box "
                  "above the list.</p></body></html>\r\n");
    writer.WriteNoInflectionsPage(pagePath("none.html"));
    EXPECT_EQ(writer.PageFile(), pagePath("none.html"));
    EXPECT_EQ(readPage(pagePath("none.html")),
              head +
                  "<body><h1>This language doesn't support inflections.</h1><p><b>Related help "
                  "topic:</b> <a href=\"help:2001\">How to filter language list</a></p></body>"
                  "</html>\r\n");
}

// Unlike WritePage, the fixed pages report a write failure by throwing files::FileError.
TEST_F(PageWriterTest, FixedPageWriteFailureReachesTheCaller) {
    TPageWriter writer(settings_);
    const QString path = QString::fromStdString((folder_ / "missing" / "verb.html").string());
    EXPECT_THROW(writer.WriteSelectWordPage(path), files::FileError);
    EXPECT_THROW(writer.WriteNoInflectionsPage(path), files::FileError);
}

}  // namespace
}  // namespace parlan::desktop
