// The page writer's side of the user templates over object models made up per test: which tags
// are filled and with what, the template's own bytes and line breaks, when the engine is asked,
// the tag list, and the failures that reach the caller.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "desktop/pages/CustomTemplates.h"
#include "desktop/pages/PageWriter.h"
#include "platform/files/atomic_file.h"
#include "tests/desktop/stub_dispatch.h"
#include "tests/desktop/word_model.h"
#include "tests/support/scratch_folder.h"

namespace parlan::desktop {
namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using test::StubCall;
using test::WordModel;

// A tense list with a heading line first, so every tag of a tense line has a group above 0.
void spanishTenses(WordModel& model) {
    // Lines count from 0 in the order added, so Indicativo is 0, Presente 1 and Futuro 2. A tag's
    // second number picks a table within the line, so <parlan:{1-1}> is Presente's second table.
    model.group({u"Indicativo", 0, {}})
        .group({u"Presente", 1, {{1, u"<b>hablo</b>"}, {1, u"<i>habl\u00e1is</i>"}}})
        .group({u"Futuro", 1, {{1, u"line one\nline two"}}});
}

// Each test writes its template into a scratch folder and has the page written to verb.html beside
// it, then reads that page back as raw bytes.
class TemplateFillTest : public ::testing::Test {
protected:
    /// Fills a template of these bytes for the model's word and answers the page written.
    std::string fill(WordModel& model, std::string_view templateBytes) {
        // A new writer per call, so nothing one fill built for the word is reused by the next.
        TPageWriter writer(settings_);
        writer.SetWord(u"hablar"_s, model.object());
        return fill(writer, templateBytes);
    }
    // Fills with a writer the test set up itself, so the test can look at what that writer keeps
    // between fills.
    std::string fill(TPageWriter& writer, std::string_view templateBytes) {
        const fs::path source = folder_.write("template.html", templateBytes);
        writer.FillTemplate(QString::fromStdString(source.string()), page());
        return test::readFile(page().toStdString());
    }
    QString page() const { return QString::fromStdString((folder_ / "verb.html").string()); }

    test::ScratchFolder folder_{"parlan-fill"};
    TParlanSettings settings_;
};

// A tag is looked for only in its lowercase spelling; once that spelling is present, every
// spelling of the same tag is filled, otherwise none is. Tags past the lines or tables, negative
// numbers and the heading line's tags stay as written. Every line break, from template or table,
// becomes CR LF, and one is added at the end unless the template is empty. Other bytes pass
// unchanged, whether valid UTF-8 or not.
TEST_F(TemplateFillTest, TagsAreFoundInTheirOwnSpellingAndReplacedInAnySpelling) {
    struct Case {
        const char* name;
        std::string templateText;
        std::string page;
    } cases[] = {
        {"first tense of the first line with tenses", "<td><parlan:{1-0}></td>",
         "<td><b>hablo</b></td>\r\n"},
        {"characters of the table become references", "<parlan:{1-1}>",
         "<i>habl&aacute;is</i>\r\n"},
        {"the heading line counts but has no tags", "<parlan:{0-0}>|<parlan:{1-0}>",
         "<parlan:{0-0}>|<b>hablo</b>\r\n"},
        {"tags past the tense list stay", "<parlan:{1-2}><parlan:{3-0}><parlan:{-1-0}>",
         "<parlan:{1-2}><parlan:{3-0}><parlan:{-1-0}>\r\n"},
        {"another spelling alone stays", "<PARLAN:{1-0}> <Parlan:{1-0}>",
         "<PARLAN:{1-0}> <Parlan:{1-0}>\r\n"},
        {"with the own spelling present every spelling is filled",
         "<PARLAN:{1-0}>,<parlan:{1-0}>,<pArLaN:{1-0}>",
         "<b>hablo</b>,<b>hablo</b>,<b>hablo</b>\r\n"},
        {"a table's line breaks become lines of the page", "[<parlan:{2-0}>]",
         "[line one\r\nline two]\r\n"},
        {"every line break becomes CR LF, a last line gets one", "a\nb\rc\r\n\r\nd",
         "a\r\nb\r\nc\r\n\r\nd\r\n"},
        {"the template's own characters pass as they are", "\xf1 \xc3\xb1 \x80<parlan:{1-0}>",
         "\xf1 \xc3\xb1 \x80<b>hablo</b>\r\n"},
        {"a tag broken over two lines is no tag", "<parlan:{1-\n0}>", "<parlan:{1-\r\n0}>\r\n"},
        {"an empty template gives an empty page", "", ""},
    };
    // A fresh model per case, so no case sees calls or lists left by another.
    for (const Case& c : cases) {
        WordModel model;
        spanishTenses(model);
        EXPECT_EQ(fill(model, c.templateText), c.page) << c.name;
    }
}

// Related words marked 1 fill synonyms and those marked -1 fill antonyms. Each entry is a bold
// meaning line and a link whose href is the plain form while its text is escaped, so charlár shows
// as charl&aacute;r. A same-type entry ends with a full stop, and translations are always empty.
TEST_F(TemplateFillTest, WordListTagsTakeTheListsOfTheInformationPage) {
    struct Case {
        const char* name;
        std::string templateText;
        std::string page;
    } cases[] = {
        {"synonyms", "<p><parlan:{synonyms}></p>",
         "<p> <b>talk</b>: \r\n<a href=\"charlar\">charl&aacute;r</a>\r\n</p>\r\n"},
        {"antonyms, each line with its break", "<parlan:{antonyms}>",
         " <b>be quiet</b>: \r\n<a href=\"callar\">callar</a>\r\n\r\n"},
        {"same types", "<parlan:{sametypes}>|", "<a href=\"amar\">amar</a>.\r\n|\r\n"},
        {"translations are always empty", "[<parlan:{translations}>]", "[]\r\n"},
        {"any spelling once the own one is there", "<PARLAN:{SameTypes}><parlan:{sametypes}>",
         "<a href=\"amar\">amar</a>.\r\n<a href=\"amar\">amar</a>.\r\n\r\n"},
        {"another spelling alone stays", "<parlan:{Synonyms}>", "<parlan:{Synonyms}>\r\n"},
    };
    for (const Case& c : cases) {
        WordModel model;
        spanishTenses(model);
        model.sameType(u"amar", u"amar")
            .related({1, u"talk", u"charlar", u"charl\u00e1r"})
            .related({-1, u"be quiet", u"callar", u"callar"});
        EXPECT_EQ(fill(model, c.templateText), c.page) << c.name;
    }
}

// A list with no entries replaces its tag with nothing, so the tag does not stay in the page.
TEST_F(TemplateFillTest, AnEmptyWordListEmptiesItsTag) {
    WordModel model;
    spanishTenses(model);
    EXPECT_EQ(fill(model, "[<parlan:{synonyms}>|<parlan:{sametypes}>]"), "[|]\r\n");
}

// reads counts the logged engine calls to the named member. <PARLAN:{2-0}> has no lowercase twin
// in the template, so it is not filled and only {1-1}'s table is asked for. The lists are built
// only when a list tag appears, and then once for the word, so the second list fill adds no
// sametype calls.
TEST_F(TemplateFillTest, TheEngineIsAskedOnlyForWhatTheTemplateUses) {
    const auto reads = [](const WordModel& model, std::u16string_view member) {
        return std::count_if(model.log->begin(), model.log->end(),
                             [&](const StubCall& call) { return call.member == member; });
    };
    WordModel model;
    spanishTenses(model);
    model.sameType(u"amar", u"amar");
    TPageWriter writer(settings_);
    writer.SetWord(u"hablar"_s, model.object());

    // Drops the calls SetWord made, so only the fill's own calls are counted.
    model.log->clear();
    fill(writer, "<parlan:{1-1}><PARLAN:{2-0}>");
    EXPECT_EQ(reads(model, u"HTML"), 1) << "only the table of the tag present";
    EXPECT_EQ(reads(model, u"sametype"), 0);
    EXPECT_FALSE(writer.ListsBuilt());

    model.log->clear();
    EXPECT_EQ(fill(writer, "<parlan:{sametypes}>"), "<a href=\"amar\">amar</a>.\r\n\r\n");
    EXPECT_TRUE(writer.ListsBuilt());
    const auto firstBuild = reads(model, u"sametype");
    EXPECT_GT(firstBuild, 0);
    fill(writer, "<parlan:{sametypes}><parlan:{synonyms}>");
    EXPECT_EQ(reads(model, u"sametype"), firstBuild) << "the lists are built once per word";
}

// A word without tense lines, or no word at all, makes FillTemplate write nothing, and the old
// page stays as it was.
TEST_F(TemplateFillTest, WithoutTenseLinesNothingIsWritten) {
    WordModel model;  // a word with no tense lines
    test::writeFile(page().toStdString(), "previous page");
    EXPECT_EQ(fill(model, "<parlan:{sametypes}>"), "previous page");

    TPageWriter noWord(settings_);
    EXPECT_EQ(fill(noWord, "<parlan:{0-0}>"), "previous page") << "no word conjugated yet";
}

// A missing template, a page in a folder that does not exist and a failing engine call each throw
// to the caller. Where the fixture's page is the target, the page written before is left as it
// was.
TEST_F(TemplateFillTest, FailuresReachTheCallerAndLeaveThePage) {
    test::writeFile(page().toStdString(), "previous page");
    WordModel model;
    spanishTenses(model);
    TPageWriter writer(settings_);
    writer.SetWord(u"hablar"_s, model.object());
    EXPECT_THROW(
        writer.FillTemplate(QString::fromStdString((folder_ / "gone.html").string()), page()),
        std::runtime_error);
    EXPECT_EQ(test::readFile(page().toStdString()), "previous page");

    const fs::path source = folder_.write("t.html", "<parlan:{1-0}>");
    const QString unwritable = QString::fromStdString((folder_ / "missing" / "verb.html").string());
    EXPECT_THROW(writer.FillTemplate(QString::fromStdString(source.string()), unwritable),
                 files::FileError);

    WordModel broken;
    // One line holding a single empty table.
    broken.group({u"Presente", 0, {{1, u""}}});
    // A TenseNames entry whose "tenses" member fails, so the fill, not SetWord, meets an
    // automation error.
    broken.active->collection(u"TenseNames").addItem().fail(u"tenses", u"broken");
    TPageWriter brokenWriter(settings_);
    brokenWriter.SetWord(u"hablar"_s, broken.object());
    EXPECT_THROW(brokenWriter.FillTemplate(QString::fromStdString(source.string()), page()),
                 ole::AutomationError);
    EXPECT_EQ(test::readFile(page().toStdString()), "previous page");
}

// A filling is the engine's text and is never read for tags: a tense whose table holds copies of
// the next tense's tag, and that one of the next, would otherwise make the page grow with each
// tense filled.
TEST_F(TemplateFillTest, WhatAFillingInsertsIsNeverFilledAgain) {
    // Traced: {0-0} inserts "a<parlan:{0-1}><PARLAN:{0-1}>" and the template's {0-1} inserts
    // "b<parlan:{0-2}><parlan:{sametypes}>". Neither inserted tag is filled, while the template's
    // own sametypes tag is.
    WordModel model;
    model.group({u"Presente",
                 0,
                 {{1, u"a<parlan:{0-1}><PARLAN:{0-1}>"},
                  {1, u"b<parlan:{0-2}><parlan:{sametypes}>"},
                  {1, u"c"}}});
    model.sameType(u"amar", u"amar");
    EXPECT_EQ(fill(model, "<parlan:{0-0}>|<parlan:{0-1}>|<parlan:{sametypes}>"),
              "a<parlan:{0-1}><PARLAN:{0-1}>|b<parlan:{0-2}><parlan:{sametypes}>|"
              "<a href=\"amar\">amar</a>.\r\n\r\n");
}

// The template is read only when it is a plain file of a bounded size; anything else is a
// clear error naming the file, and the page shown before stays.
TEST_F(TemplateFillTest, OnlyARegularTemplateOfBoundedSizeIsRead) {
    // Each path here must be refused before it is read: a FIFO, a link to a device, a link to the
    // FIFO, the folder itself, and a file one byte past kMaxTemplateBytes. Opening a FIFO with no
    // writer for reading blocks, so a writer that tried to read it would hang the test instead of
    // failing it.
    const fs::path pipe = folder_ / "pipe.html";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder_ / "zero.html");
    fs::create_symlink(pipe, folder_ / "to-pipe.html");
    const fs::path large = folder_.write("large.html", "<parlan:{1-0}>");
    // resize_file takes std::uintmax_t, and one byte over the limit is the smallest refused size.
    fs::resize_file(large, static_cast<std::uintmax_t>(kMaxTemplateBytes) + 1);
    struct Case {
        const char* name;
        fs::path path;
        const char* says;
    } cases[] = {
        {"link to a device", folder_ / "zero.html", "is not a regular file"},
        {"pipe", pipe, "is not a regular file"},
        {"link to a pipe", folder_ / "to-pipe.html", "is not a regular file"},
        {"folder", folder_.path(), "is not a regular file"},
        {"larger than the limit", large, "is larger than 4 MB"},
    };
    WordModel model;
    spanishTenses(model);
    TPageWriter writer(settings_);
    writer.SetWord(u"hablar"_s, model.object());
    for (const Case& c : cases) {
        // Each case starts from a known page, so the check below catches any case that touched it.
        test::writeFile(page().toStdString(), "previous page");
        try {
            writer.FillTemplate(QString::fromStdString(c.path.string()), page());
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // The message must hold both the path and the reason.
            EXPECT_NE(message.find(c.path.string()), std::string::npos) << c.name << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << c.name << message;
        }
        EXPECT_EQ(test::readFile(page().toStdString()), "previous page") << c.name;
    }
}

// Each line's name comes first, then that line's tags one per row; the heading line lists no tags.
// After "Other tags" come the four named tags, and every entry ends with CR LF.
TEST_F(TemplateFillTest, TagListNamesEveryTenseLineThenTheOtherTags) {
    WordModel model;
    spanishTenses(model);
    TPageWriter writer(settings_);
    writer.SetWord(u"hablar"_s, model.object());
    EXPECT_EQ(writer.GetTagList().toStdString(),
              "Indicativo\r\n"
              "Presente\r\n<parlan:{1-0}>\r\n<parlan:{1-1}>\r\n"
              "Futuro\r\n<parlan:{2-0}>\r\n"
              "Other tags\r\n"
              "<parlan:{synonyms}>\r\n<parlan:{antonyms}>\r\n<parlan:{translations}>\r\n"
              "<parlan:{sametypes}>\r\n");

    WordModel noLines;
    // SetWord replaces the earlier word, and a word without lines gives an empty list.
    writer.SetWord(u"x"_s, noLines.object());
    EXPECT_EQ(writer.GetTagList(), QString());
    EXPECT_EQ(TPageWriter(settings_).GetTagList(), QString()) << "no word yet";
}

// Tags are spelled in lowercase, the spelling the fill looks for.
TEST_F(TemplateFillTest, TagsSpellTheirNumbersAndNames) {
    EXPECT_EQ(TPageWriter::TenseTag(0, 0), u"<parlan:{0-0}>"_s);
    EXPECT_EQ(TPageWriter::TenseTag(12, 3), u"<parlan:{12-3}>"_s);
    EXPECT_EQ(TPageWriter::NamedTag(u"synonyms"_s), u"<parlan:{synonyms}>"_s);
}

}  // namespace
}  // namespace parlan::desktop
