// The project model: tenses and their numbers, the sorted word list, the page of the chosen word
// and tense, and the picture paths of pages.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "constructor/project/Project.h"
#include "constructor/project/html_constants.h"
#include "platform/text/utf.h"
#include "tests/support/scratch_folder.h"

namespace parlan::constructor {
namespace {

// Collects the tense numbers in list order rather than sorted, so a test sees both which number
// each added tense got and that new tenses go to the end of the list.
std::vector<std::int32_t> numbers(const TProject& p) {
    std::vector<std::int32_t> out;
    for (const auto& t : p.Tenses()) out.push_back(t.number);
    return out;
}

// Copies the words in stored order, so the sorting test checks the order in which `AddWord`
// inserted them.
std::vector<std::u16string> words(const TProject& p) {
    std::vector<std::u16string> out;
    for (const auto& w : p.Words()) out.push_back(w.word);
    return out;
}

/// A new project of the tenses "present", "past" and "future" (numbers 1 to 3) and the word "go"
/// with a page for "past", which the chooser shows.
void withAPastPage(TProject& p, std::u16string_view page) {
    // `false` gives a project that is not standard and has no tenses, and `""` gives it no file
    // name.
    p.NewProject(false, "");
    p.AddTense(u"present");
    p.AddTense(u"past");
    p.AddTense(u"future");
    // `AddWord` returns the index where the word was inserted, and that index is what `SelectWord`
    // takes.
    p.SelectWord(p.AddWord(u"go"));
    // `SelectTense` takes an index into `Tenses()`, so 1 chooses "past", whose number is 2, and
    // the page is therefore stored as a line starting "2:".
    p.SelectTense(1);
    p.StoreCurrentPage(page);
}

// A standard project has exactly one tense, "All tenses" with number 0, and it is already chosen,
// so a page can be stored right after a word is chosen.
TEST(ProjectModel, StandardProjectHasTheOneTenseZeroChosen) {
    TProject p;
    p.NewProject(true, "/x/untitled.txt");
    EXPECT_TRUE(p.IsStandard());
    ASSERT_EQ(p.Tenses().size(), 1u);
    EXPECT_EQ(p.Tenses()[0], (TTense{u"All tenses", 0}));
    EXPECT_EQ(p.SelectedTense(), 0);
    EXPECT_EQ(p.copyright, kCopyrightPlaceholder);
    EXPECT_FALSE(p.Modified());

    p.SelectWord(p.AddWord(u"go"));
    p.StoreCurrentPage(u"<p>went</p>");
    // Pages are stored as "number:text" lines, so the page of tense 0 becomes "0:" followed by the
    // text, unchanged.
    EXPECT_EQ(p.Words()[0].pages, std::vector<TPageLine>{u"0:<p>went</p>"});
}

TEST(ProjectModel, NewProjectForgetsTheProjectBefore) {
    TProject p;
    p.NewProject(true, "/x/a.txt");
    p.author = u"someone";
    p.copyright = u"(c) me";
    p.SelectWord(p.AddWord(u"go"));
    p.NewProject(false, "/y/untitled.txt");
    EXPECT_FALSE(p.IsStandard());
    EXPECT_TRUE(p.Tenses().empty());
    EXPECT_TRUE(p.Words().empty());
    EXPECT_EQ(p.SelectedWord(), -1);
    EXPECT_EQ(p.SelectedTense(), -1);
    EXPECT_EQ(p.author, u"");
    EXPECT_EQ(p.copyright, kCopyrightPlaceholder);
    EXPECT_EQ(p.FileName(), "/y/untitled.txt");
    EXPECT_EQ(p.ProjectFolder(), "/y/");
    EXPECT_FALSE(p.Modified());
}

// After "past" (number 2) is deleted, "perfect" takes the gap 2 and "pluperfect" takes 4. The list
// stays in order of addition, which gives {1, 3, 2, 4}.
TEST(ProjectModel, TenseNumbersFillTheFirstGap) {
    TProject p;
    p.NewProject(false, "");
    EXPECT_EQ(p.NextTenseNumber(), 1);
    for (auto name : {u"present", u"past", u"future"}) ASSERT_TRUE(p.AddTense(name));
    EXPECT_EQ(numbers(p), (std::vector<std::int32_t>{1, 2, 3}));
    ASSERT_TRUE(p.DeleteTense(1));
    ASSERT_TRUE(p.AddTense(u"perfect"));
    ASSERT_TRUE(p.AddTense(u"pluperfect"));
    EXPECT_EQ(numbers(p), (std::vector<std::int32_t>{1, 3, 2, 4}));
    EXPECT_TRUE(p.Modified());
}

// Every call here is rejected: an empty name, index -1, and index 0 of an empty list. Because
// `Modified()` is still false afterwards, rejected calls do not mark the project changed.
TEST(ProjectModel, EmptyNamesAndNothingChosenChangeNothing) {
    TProject p;
    p.NewProject(false, "");
    EXPECT_FALSE(p.AddTense(u""));
    EXPECT_EQ(p.AddWord(u""), -1);
    EXPECT_FALSE(p.DeleteTense(-1));
    EXPECT_FALSE(p.DeleteTense(0));
    EXPECT_FALSE(p.DeleteWord(-1));
    EXPECT_TRUE(p.Tenses().empty());
    EXPECT_TRUE(p.Words().empty());
    EXPECT_FALSE(p.Modified());
}

TEST(ProjectModel, DeletingATenseKeepsItsPagesAndTheRestOfTheChooser) {
    TProject p;
    withAPastPage(p, u"went");
    // Index 2 is "future" (number 3). The deletion below removes index 1, so the chosen index must
    // shift down from 2 to 1 to keep showing the same tense.
    p.SelectTense(2);
    ASSERT_TRUE(p.DeleteTense(1));
    ASSERT_EQ(p.Tenses().size(), 2u);
    EXPECT_EQ(p.Tenses()[0].name, u"present");
    EXPECT_EQ(p.Tenses()[1].name, u"future");
    // The chooser still shows "future", now at index 1.
    EXPECT_EQ(p.SelectedTense(), 1);
    // The page keeps its number 2 even though no tense carries that number any more.
    EXPECT_EQ(p.Words()[0].pages, std::vector<TPageLine>{u"2:went"});
    // Deleting the chosen tense moves the chooser to the first tense left.
    ASSERT_TRUE(p.DeleteTense(1));
    EXPECT_EQ(p.SelectedTense(), 0);
    ASSERT_TRUE(p.DeleteTense(0));
    // Deleting the last tense leaves nothing to choose, so the choice becomes -1.
    EXPECT_EQ(p.SelectedTense(), -1);
}

TEST(ProjectModel, ANewTenseNeverShowsThePagesOfADeletedOne) {
    TProject p;
    withAPastPage(p, u"<p>went</p>");
    ASSERT_TRUE(p.DeleteTense(1));
    ASSERT_TRUE(p.AddTense(u"perfect"));
    // Number 2 is not reused while the word "go" still holds a "2:" page, so "perfect" gets 4 and
    // not the gap 2.
    EXPECT_EQ(numbers(p), (std::vector<std::int32_t>{1, 3, 4})) << "2 still names pages";
    p.SelectTense(2);
    // Index 2 is now "perfect" (number 4). No page carries 4, so loading gives the new-page
    // template.
    EXPECT_EQ(p.LoadCurrentPage(), kNewPageTemplate);
    // The deleted tense's page stays with the word, as the file keeps it.
    EXPECT_EQ(p.Words()[0].pages, std::vector<TPageLine>{u"2:<p>went</p>"});
    // Numbers that no tense and no page carries are filled first.
    ASSERT_TRUE(p.DeleteWord(0));
    ASSERT_TRUE(p.AddTense(u"imperfect"));
    // With the only word gone, no page carries 2, so "imperfect" fills that gap and is appended to
    // the end of the list.
    EXPECT_EQ(numbers(p), (std::vector<std::int32_t>{1, 3, 4, 2}));
}

TEST(ProjectModel, WordsSortCaseInsensitivelyAndEqualsGoAfterEachOther) {
    TProject p;
    p.NewProject(true, "");
    // Words are added as beta, Alpha, gamma, alpha, ALPHA, Beta. The expected order shows a
    // case-insensitive sort in which a new word goes after the words equal to it, so equal words
    // keep their order of insertion.
    for (auto w : {u"beta", u"Alpha", u"gamma", u"alpha", u"ALPHA", u"Beta"}) p.AddWord(w);
    EXPECT_EQ(words(p), (std::vector<std::u16string>{u"Alpha", u"alpha", u"ALPHA", u"beta", u"Beta",
                                                     u"gamma"}));
}

TEST(ProjectModel, TheChosenWordStaysTheSameWordAcrossInsertsAndDeletes) {
    TProject p;
    p.NewProject(true, "");
    // The list grows to [a, m] and then [a, m, z], and the chosen index has to follow "m" from 0
    // to 1. After index 0 is deleted it follows "m" back to 0.
    p.SelectWord(p.AddWord(u"m"));
    p.AddWord(u"a");
    EXPECT_EQ(p.Words()[static_cast<std::size_t>(p.SelectedWord())].word, u"m");
    p.AddWord(u"z");
    ASSERT_TRUE(p.DeleteWord(0));
    EXPECT_EQ(p.Words()[static_cast<std::size_t>(p.SelectedWord())].word, u"m");
    // Deleting the chosen word clears the choice instead of moving it to a neighbour.
    ASSERT_TRUE(p.DeleteWord(p.SelectedWord()));
    EXPECT_EQ(p.SelectedWord(), -1);
    EXPECT_EQ(words(p), std::vector<std::u16string>{u"z"});
}

TEST(ProjectModel, StoringReplacesThePageOfTheSameNumberOnly) {
    TProject p;
    p.NewProject(false, "");
    p.AddTense(u"one");
    p.AddTense(u"two");
    p.SelectWord(p.AddWord(u"go"));
    // `AppendPage` adds raw lines to word 0. "12:twelve" names a number that no tense has, and "no
    // number" has no number at all; neither line may be touched by the stores below.
    p.AppendPage(0, u"12:twelve");
    p.AppendPage(0, u"no number");
    p.SelectTense(1);
    p.StoreCurrentPage(u"first");
    // Tense index 1 has number 2. The second store replaces the "2:" line in place instead of
    // adding another one.
    p.StoreCurrentPage(u"second");
    p.SelectTense(0);
    // No line carries number 1 yet, so this page is appended after the existing lines.
    p.StoreCurrentPage(u"one");
    EXPECT_EQ(p.Words()[0].pages,
              (std::vector<TPageLine>{u"12:twelve", u"no number", u"2:second", u"1:one"}));
}

TEST(ProjectModel, StoringWithoutAChosenWordOrTenseDoesNothing) {
    TProject p;
    p.NewProject(false, "");
    p.AddWord(u"go");
    p.AddTense(u"one");
    // `AddWord` does not choose the word, and after `NewProject(false, ...)` no word is chosen, so
    // nothing is stored.
    p.StoreCurrentPage(u"lost");  // no word chosen
    p.SelectWord(0);
    p.SelectTense(-1);
    p.StoreCurrentPage(u"lost");  // no tense chosen
    EXPECT_TRUE(p.Words()[0].pages.empty());
    // With no tense chosen, loading gives an empty string and not the template.
    EXPECT_EQ(p.LoadCurrentPage(), u"");
}

TEST(ProjectModel, LoadingGivesTheStoredPageOrTheTemplate) {
    TProject p;
    p.NewProject(false, "");
    p.AddTense(u"one");
    p.AddTense(u"two");
    p.SelectWord(p.AddWord(u"go"));
    p.AppendPage(0, u"2:<b>went</b>");
    p.SelectTense(1);
    // The loaded text gets a "\r\n" after each '>', so "<b>went</b>" comes back as
    // "<b>\r\nwent</b>\r\n".
    EXPECT_EQ(p.LoadCurrentPage(), u"<b>\r\nwent</b>\r\n");
    p.SelectTense(0);
    EXPECT_EQ(p.LoadCurrentPage(), kNewPageTemplate);
}

// `NumberOfLine` reads a signed integer before the first colon. No colon, a non-digit, an empty
// number, or a value beyond 32 bits gives no number; "4294967296" is 2^32.
TEST(ProjectModel, NumberedLines) {
    struct Case {
        const char* name;
        std::u16string_view line;
        std::optional<std::int32_t> number;
    };
    const Case cases[] = {
        {"plain", u"12:page", 12},
        {"negative", u"-3:x", -3},
        {"first colon counts", u"4:a:b", 4},
        {"no colon", u"12", std::nullopt},
        {"not a number", u"x1:page", std::nullopt},
        {"empty number", u":page", std::nullopt},
        {"past 32 bits", u"4294967296:x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberOfLine(c.line), c.number) << c.name;
}

TEST(ProjectModel, LineBreaksOfEveryKindAreRemoved) {
    // CR LF, a lone CR, a lone LF and U+2028 are each removed.
    EXPECT_EQ(RemoveLineBreaks(u"a\r\nb\rc\nd\u2028e"), u"abcde");
}

class ImagePaths : public ::testing::Test {
protected:
    test::ScratchFolder scratch_{"parlan-qpm-images"};
    // The project folder is given with a trailing '/', while `pictures_` has none, so each case
    // adds its own '/'.
    std::string folder_ = (scratch_ / "project").string() + "/";
    std::u16string pictures_ = text::toUtf16((scratch_ / "pictures").string());

    void SetUp() override {
        scratch_.write("project/beside.gif", "GIF89a");
        scratch_.write("pictures/there.gif", "GIF89a");
        // A red flag beside the project, a blue one of the same name in a folder whose name
        // the markup writes with a reference.
        scratch_.write("project/flag.png", "red");
        // If a referenced name such as "o&amp;x" were not decoded when looking up the file, the
        // blue picture would not be found, and the red one beside the project would replace the
        // path.
        scratch_.write("pictures/o&x/flag.png", "blue");
        scratch_.write("pictures/far away.gif", "GIF89a");
    }
};

TEST_F(ImagePaths, FixImageTag) {
    const std::u16string project = text::toUtf16(folder_);
    struct Case {
        const char* name;
        std::u16string piece;
        std::u16string expected;
    };
    const Case cases[] = {
        {"existing absolute file URL loses its scheme",
         u"<img src=\"file://" + pictures_ + u"/there.gif\">",
         u"<img src=\"" + pictures_ + u"/there.gif\">"},
        {"existing absolute path stays", u"<IMG SRC=\"" + pictures_ + u"/there.gif\">",
         u"<IMG SRC=\"" + pictures_ + u"/there.gif\">"},
        {"missing there, found beside the project file", u"<img src=\"/gone/beside.gif\">",
         u"<img src=\"" + project + u"beside.gif\">"},
        {"drive path of another machine", u"<img Src=\"C:\\pics\\beside.gif\" alt=\"\">",
         u"<img Src=\"" + project + u"beside.gif\" alt=\"\">"},
        {"drive and name only", u"<img src=\"D:beside.gif\">",
         u"<img src=\"" + project + u"beside.gif\">"},
        {"missing everywhere", u"<img src=\"/gone/none.gif\">", u"<img src=\"/gone/none.gif\">"},
        {"no SRC", u"<img alt=\"x\">", u"<img alt=\"x\">"},
        {"no closing quote", u"<img src=\"beside.gif>", u"<img src=\"beside.gif>"},
        {"embed", u"<embed src=\"x/beside.gif\">", u"<embed src=\"" + project + u"beside.gif\">"},
        {"a referenced ampersand names an existing picture",
         u"<img src=\"" + pictures_ + u"/o&amp;x/flag.png\">",
         u"<img src=\"" + pictures_ + u"/o&amp;x/flag.png\">"},
        {"a numeric reference names it too", u"<img src=\"" + pictures_ + u"/o&#38;x/flag.png\">",
         u"<img src=\"" + pictures_ + u"/o&#38;x/flag.png\">"},
        {"an existing picture's file URL keeps the referenced name",
         u"<img src=\"file://" + pictures_ + u"/o&amp;x/flag.png\">",
         u"<img src=\"" + pictures_ + u"/o&amp;x/flag.png\">"},
        {"an escaped file URL of an existing picture",
         u"<img src=\"file://" + pictures_ + u"/far%20away.gif\">",
         u"<img src=\"" + pictures_ + u"/far away.gif\">"},
        {"missing behind a reference, found beside the project file",
         u"<img src=\"/gone/a&amp;b/beside.gif\">", u"<img src=\"" + project + u"beside.gif\">"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text::toUtf8(FixImageTag(c.piece, folder_)), text::toUtf8(c.expected)) << c.name;
}

TEST_F(ImagePaths, WithoutAProjectFileNothingIsLookedUpBesideIt) {
    const std::u16string piece = u"<img src=\"/gone/beside.gif\">";
    // An empty project folder means there is no project file, so the fallback lookup beside it is
    // not tried and the piece is returned unchanged.
    EXPECT_EQ(FixImageTag(piece, ""), piece);
}

TEST_F(ImagePaths, FixImagePathsBreaksAfterTagsAndFixesOnlyPictureLines) {
    const std::u16string html =
        u"<p>see <img src=\"/gone/beside.gif\"> and <a href=\"/gone/beside.gif\">it</a></p>";
    const std::u16string project = text::toUtf16(folder_);
    // A "\r\n" follows every '>' and the end of non-empty text. Only the `<img>` path is fixed;
    // the `<a href>` holding the same missing path is left alone.
    EXPECT_EQ(text::toUtf8(FixImagePaths(html, folder_)),
              text::toUtf8(u"<p>\r\nsee <img src=\"" + project +
                           u"beside.gif\">\r\n and <a href=\"/gone/beside.gif\">\r\nit</a>\r\n"
                           u"</p>\r\n"));
    EXPECT_EQ(FixImagePaths(u"", folder_), u"");
    // Text without any tag still ends with one "\r\n", while empty text stays empty.
    EXPECT_EQ(FixImagePaths(u"plain", folder_), u"plain\r\n");
}

TEST_F(ImagePaths, OneLineFormAgreesWithThePlainFixUp) {
    // The pages mix every kind of line break and letter case. They include a written-out
    // "&lt;img", a bare "<img" at the end, and a tag name split by a line break, which the
    // one-line form must treat exactly as the plain fix-up followed by `RemoveLineBreaks`.
    const std::u16string pages[] = {
        u"",
        u"<p>no picture</p>",
        u"<p>a\r\nb</p>\n<br>\rc\u2028d",
        u"<P>x<IMG SRC=\"/gone/beside.gif\"></P>",
        u"<p><img src=\"/gone/none.gif\">\r\n<eMbEd src=\"y/beside.gif\"></p>",
        u"<p>&lt;img written out</p><img",
        u"<i\nmg src=\"/gone/beside.gif\">",
    };
    for (const std::u16string& page : pages) {
        EXPECT_EQ(text::toUtf8(FixImagePathsOneLine(page, folder_)),
                  text::toUtf8(RemoveLineBreaks(FixImagePaths(page, folder_))))
            << text::toUtf8(page);
    }
    EXPECT_TRUE(HasImageTag(u"x<Img"));
    EXPECT_TRUE(HasImageTag(u"<embed"));
    // Only "<img" or "<embed" in any case counts, so "IMG" without '<' and "<im g" do not.
    EXPECT_FALSE(HasImageTag(u"IMG <im g"));
}

}  // namespace
}  // namespace parlan::constructor
