/*
 * Drives the main window's conjugation view end to end, as a user would, and checks the HTML page
 * the view writes to its file after each action. Each test gets a fresh window over registered
 * engines, opens a sample language file, then works the word box, word list, tense combo, links,
 * web box and timer. The fixture's helpers type words, read the written page and wait on the word
 * list model's searchFinished signal, because word searches report their result later. Some tests
 * adopt a stub object tree into the window state to reach behaviour the real engines never show.
 * One test answers web lookups from a local HTTP stub server.
 */
#include "desktop/app/views/WordFrame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWebEngineView>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "desktop/app/MainForm.h"
#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/MorphologyFrame.h"
#include "desktop/pages/WideToHtml.h"
#include "desktop/webinfo/WordInfoFrame.h"
#include "desktop/wordlist/WordListModel.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/desktop/dialog_fixture.h"
#include "tests/desktop/http_stub_server.h"
#include "tests/desktop/stub_dispatch.h"
#include "tests/e2e/engine_fixture.h"

namespace parlan::desktop {
namespace {

using parlan::testing::sample;

/// The conjugation view of a started main window, over registered engines and a sample.
class WordFrameTest : public parlan::testing::EngineTest {
protected:
    // The engines must register without error before the window is built, and TntFormCreate is
    // called after construction, so every test can use WordFrame1 at once.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(registerEngines(), 0);
        window_ = std::make_unique<Tmainform>();
        window_->TntFormCreate();
    }
    void TearDown() override {
        // The window is destroyed before the base fixture tears down, which reverses the order of
        // SetUp.
        window_.reset();
        EngineTest::TearDown();
    }

    // Loads the sample through the same handler the File Open action accepts, then returns the
    // window's view. Repeated calls return the same frame object, and one test keeps a reference
    // across a reopen.
    TWordFrame& open(const char* file) {
        window_->FileOpen1Accept(sample(file));
        return *window_->WordFrame1;
    }

    /// Types a word into the word box and presses Enter, as a user does.
    void enter(TWordFrame& frame, const QString& word) {
        frame.WordEdit->setText(word);
        QTest::keyClick(frame.WordEdit, Qt::Key_Return);
    }

    // Reads whatever file the view currently names. A missing or unreadable file gives an empty
    // array, so comparisons such as page() == before still run rather than fail on the read.
    QByteArray page() const {
        QFile file(window_->WordFrame1->HTMLFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Collects the combo texts in display order, so index 0 here matches index 0 in the combo.
    QStringList tenseEntries(const TWordFrame& frame) const {
        QStringList entries;
        for (int i = 0; i < frame.TenseCombo->count(); ++i)
            entries << frame.TenseCombo->itemText(i);
        return entries;
    }

    /// Types the text into the word box with no current row in the list, and answers the row the
    /// search that starts found (-1: none), or nothing when no search reported.
    std::optional<int> typeToSearch(TWordFrame& frame, const QString& text) {
        frame.WordList->setCurrentIndex({});
        // The spy is created before the text changes, so it also counts a finish that is emitted
        // during setText itself.
        QSignalSpy finished(frame.WordListModel(), &TWordListModel::searchFinished);
        // Typing starts the search without conjugating; set the text as a keystroke does.
        frame.WordEdit->setText(text);
        // If the search already reported during setText, no wait is needed. Otherwise this waits
        // up to 10 s and gives nullopt when nothing arrives.
        if (finished.count() == 0 && !finished.wait(10000)) return std::nullopt;
        // The first argument of the latest searchFinished emission is the found row, and -1 when
        // no row was found.
        return finished.last().at(0).toInt();
    }

    /// Waits for the running word search, if any, to report its result.
    void waitForSearch(TWordFrame& frame) {
        TWordListModel* model = frame.WordListModel();
        // With no search running there is nothing to wait for, and waiting would only time out.
        if (!model->Searching()) return;
        QSignalSpy finished(model, &TWordListModel::searchFinished);
        // A spy created after the check has normally seen nothing yet, so this usually waits. The
        // guard avoids waiting for a second signal when one was already caught.
        if (finished.count() == 0) {
            ASSERT_TRUE(finished.wait(10000));
        }
    }

    std::unique_ptr<Tmainform> window_;
};

TEST_F(WordFrameTest, EnterConjugatesAndWritesEveryTenseOfTheWord) {
    TWordFrame& frame = open("spanish.xml");
    // The Spanish sample has a single part of speech, so its chooser panel stays hidden while
    // Panel2 shows.
    EXPECT_TRUE(frame.Panel2->isVisibleTo(&frame));
    EXPECT_FALSE(frame.PartOfSpeechPanel->isVisibleTo(&frame)) << "one part of speech only";
    // More than 200 rows shows that the whole word list was loaded, not just a few entries.
    EXPECT_GT(frame.WordListModel()->rowCount(), 200);

    enter(frame, "hablar");
    const QStringList entries = tenseEntries(frame);
    ASSERT_GE(entries.size(), 4);
    // The first two entries are fixed pseudo entries, and the language's tense groups follow from
    // index 2.
    EXPECT_EQ(entries[0], "<Complete info>");
    EXPECT_EQ(entries[1], "<All inflections>");
    EXPECT_EQ(entries[2], "Indicativo");
    EXPECT_EQ(frame.TenseCombo->currentIndex(), 1) << "<All inflections> is shown first";
    const QByteArray html = page();
    // The expected forms are UTF-8 bytes run through WideToHtml, so they match the way the page
    // writes non-ASCII letters.
    for (const char* form :
         {"hablo", "habl\xc3\xa1is", "hablaba", "habl\xc3\xa9", "hablar\xc3\xa1n"})
        EXPECT_TRUE(html.contains(WideToHtml(QString::fromUtf8(form)))) << form;
    for (const char c : html) ASSERT_GT(static_cast<unsigned char>(c), 0) << "7-bit page";
    EXPECT_EQ(frame.browserframe1->CurrentFile(), frame.HTMLFile());

    // One tense group alone: its forms, not the others'.
    frame.TenseCombo->setCurrentIndex(static_cast<int>(entries.indexOf("Indicativo")) + 1);
    // The change handler is called directly after the selection, and the page read next is
    // expected to come from this call.
    frame.TenseComboChange();
    EXPECT_TRUE(page().contains("hablo"));
}

TEST_F(WordFrameTest, KoreanVerbsConjugateThroughTheirOwnScript) {
    TWordFrame& frame = open("korean.xml");
    // Entering the Hangul form directly must reach the engine and conjugate it.
    enter(frame, QString::fromUtf8("\xed\x95\x98\xeb\x8b\xa4"));  // 하다
    const QByteArray html = page();
    for (const char* form :
         {"\xed\x95\xa9\xeb\x8b\x88\xeb\x8b\xa4", "\xed\x96\x88\xec\x96\xb4\xec\x9a\x94"})
        EXPECT_TRUE(html.contains(WideToHtml(QString::fromUtf8(form)))) << form;  // 합니다, 했어요
}

// The Korean list shows each word in Hangul while the engine knows it by its romanised name:
// the page of a word is the same however the user chose it.
TEST_F(WordFrameTest, AWordShowsTheSamePageHoweverItWasChosen) {
    TWordFrame& frame = open("korean.xml");
    TWordListModel* model = frame.WordListModel();
    const QString hangul = QString::fromUtf8("\xeb\xa7\x8c\xeb\x82\x98\xeb\x8b\xa4");  // 만나다
    enter(frame, QStringLiteral("mannada"));
    const QByteArray byName = page();
    // Checking for a non-empty heading keeps the later equality from passing between two pages
    // that both lack the word.
    ASSERT_TRUE(byName.contains("<h1>")) << byName.toStdString();
    ASSERT_FALSE(byName.contains("<h1></h1>")) << "the word's heading";
    struct Case {
        const char* name;
        std::function<void()> choose;
    } cases[] = {
        {"picked in the list",
         [&] {
             // The current index is cleared first, so that setting the found row is a real change
             // of current row and emits the signal the view acts on.
             frame.WordList->setCurrentIndex({});
             int row = -1;
             // The loop condition stops at the first row whose displayed name matches.
             for (int r = 0; r < model->rowCount() && row < 0; ++r)
                 if (model->Record(r).displayName == hangul) row = r;
             ASSERT_GE(row, 0);
             frame.WordList->setCurrentIndex(model->index(row));
         }},
        {"typed as the list shows it", [&] { enter(frame, hangul); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a different word's page, so a case that changed nothing would not
        // leave byName in place and pass.
        enter(frame, QStringLiteral("meogda"));  // another page first
        c.choose();
        // A pick or an entry may start a list search. Its result is awaited so that it cannot
        // change the word box after the checks below.
        waitForSearch(frame);
        EXPECT_EQ(frame.WordEdit->text(), hangul) << c.name;
        EXPECT_EQ(page(), byName) << c.name;
    }
}

// From the keyboard the web box's link comes right after the page it speaks of.
TEST_F(WordFrameTest, TheWebBoxLinkFollowsThePageInTheTabOrder) {
    TWordFrame& frame = open("spanish.xml");
    // Focus and tab order only work in a shown, active window, so the test waits until the window
    // is exposed.
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QApplication::setActiveWindow(window_.get());
    QSignalSpy shown(frame.browserframe1, &Tbrowserframe::PageShown);
    enter(frame, QStringLiteral("hablar"));
    // PageShown may already have fired during enter, so the test only waits when the spy caught
    // nothing.
    ASSERT_TRUE(shown.count() > 0 || shown.wait(20000));
    // The widget that takes focus is the web view's focus proxy when a web view is in use, and the
    // text viewer otherwise.
    QWidget* page = frame.browserframe1->WebView() != nullptr
                        ? frame.browserframe1->WebView()->focusProxy()
                        : static_cast<QWidget*>(frame.browserframe1->Viewer());
    ASSERT_NE(page, nullptr);
    // The box shows when online; its link takes the focus once it has a page to open.
    frame.WebInfoPanel->show();
    frame.WordInfoFrame1->WordLink->setEnabled(true);
    frame.WordInfoFrame1->WordLink->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), frame.WordInfoFrame1->WordLink);
    // Shift+Backtab moves focus backwards. Landing on the page proves the page comes right before
    // the link in the tab chain.
    QTest::keyClick(frame.WordInfoFrame1->WordLink, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), page)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "no focus");
}

// Neither engine ever writes a word differently from how it was typed, so a language of a
// stub object model does: its active word answers "hablar" whatever it is given.
TEST_F(WordFrameTest, AWordTheEngineWritesDifferentlyAsksFirst) {
    // A one-language stub tree is built: root.item[0] holds one part of speech, one word and an
    // active word. isRTL is made to fail, so the language must be taken without it.
    auto log = std::make_shared<parlan::test::StubLog>();
    auto root = parlan::test::StubObject::create("root", log);
    parlan::test::StubObject& language = root->collection(u"item").addItem();
    language.set(u"silcode", u"XX").set(u"name", u"Stub").fail(u"isRTL", u"no such member");
    language.set(u"NLSlangid", 0).set(u"NLSsublangid", 0).set(u"NLSsortid", 0);
    language.set(u"isSorted", ole::Variant(true));
    parlan::test::StubObject& verbs = language.collection(u"partsofspeech").addItem();
    verbs.set(u"name", u"Verbs");
    verbs.collection(u"words").addItem().set(u"name", u"hablar");
    parlan::test::StubObject& active = language.child(u"activeword");
    // fix pins the name, so the active word reports "hablar" whatever name the view sets on it.
    active.fix(u"name", u"hablar").set(u"typeid", 1).set(u"verbexists", ole::Variant(true));
    active.set(u"partofspeechid", 0).set(u"extrainfo", u"");
    active.collection(u"tensenames");

    ParlanState& state = window_->State();
    // The stub replaces the engine in the window state. Selecting language 0 makes the view take
    // it, with no file loaded through the engines.
    state.AdoptEngine(root->object());
    state.SetOpenedFile("stub.languages", "/stub.xml");
    state.SelectLanguage(0);  // the view follows
    ASSERT_EQ(state.Language().contentLevel, 2);
    TWordFrame& frame = *window_->WordFrame1;

    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        const char* box;
    } cases[] = {
        {"yes takes the engine's form", QMessageBox::Yes, "hablar"},
        {"no keeps the typed text", QMessageBox::No, "HABLAR"},
    };
    for (const Case& c : cases) {
        QString question;
        // The answerer clicks this case's button on the message box that appears and keeps its
        // text, so the question can be compared below.
        parlan::testing::ModalAnswerer answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr) << c.name;
            question = box->text();
            ASSERT_NE(box->button(c.answer), nullptr) << c.name;
            box->button(c.answer)->click();
        });
        // Entering "HABLAR" is answered with "hablar" by the stub, and that difference is what
        // raises the question.
        enter(frame, "HABLAR");
        EXPECT_TRUE(answer.answered()) << c.name;
        // The question's lines are separated by carriage returns, and the engine's form appears
        // twice in it.
        EXPECT_EQ(question.toStdString(),
                  "You did not enter a verb correctly.\rDid you try to conjugate: hablar?\rThe "
                  "accents are an essecial part of the letters\rand should not be forgotten!\r"
                  "Press 'yes' to conjugate hablar.")
            << c.name;
        // Yes puts the engine's form into the word box, while No leaves the typed text.
        EXPECT_EQ(frame.WordEdit->text(), c.box) << c.name;
    }
}

// The engines implement no morphology: the pane stays hatched inside its hidden group. A
// language of the test's own that implements one reaches the pane, also when the view fails
// half-way through taking the language.
TEST_F(WordFrameTest, TheFindInfinitivePaneFollowsTheLanguage) {
    TWordFrame& frame = open("spanish.xml");
    // With a real engine the pane shows only its hatched shape, and its group is hidden.
    EXPECT_TRUE(frame.FindInfinitiveGroup->isHidden());
    EXPECT_TRUE(frame.Morphology1->HatchedShape->isVisibleTo(frame.Morphology1));
    EXPECT_FALSE(frame.Morphology1->ControlsPanel->isVisibleTo(frame.Morphology1));

    // The unsorted iteration makes isSorted fail, so SelectLanguage throws part-way through. The
    // pane must still have taken the language's morphology.
    for (const bool sorted : {true, false}) {
        auto log = std::make_shared<parlan::test::StubLog>();
        auto root = parlan::test::StubObject::create("root", log);
        parlan::test::StubObject& language = root->collection(u"item").addItem();
        language.set(u"silcode", u"XX").set(u"name", u"Stub").fail(u"isRTL", u"no such member");
        language.set(u"NLSlangid", 0).set(u"NLSsublangid", 0).set(u"NLSsortid", 0);
        if (sorted) {
            language.set(u"isSorted", ole::Variant(true));
        } else {
            language.fail(u"isSorted", u"broken");
        }
        parlan::test::StubObject& verbs = language.collection(u"partsofspeech").addItem();
        verbs.set(u"name", u"Verbs");
        verbs.collection(u"words").addItem().set(u"name", u"hablar");
        parlan::test::StubObject& active = language.child(u"activeword");
        active.set(u"partofspeechid", 0);
        active.collection(u"tensenames");
        parlan::test::StubObject& morphology = language.child(u"morphology");
        morphology.set(u"isimplemented", ole::Variant(true)).set(u"nextword", u"hablar");
        morphology.set(u"partofspeech", 0).set(u"inflection", u"");
        // Each language guesses its own way, so the pane shows which one it holds.
        morphology.collection(u"guesses")
            .addItem()
            .set(u"name", u"hablar")
            .set(u"percentage", sorted ? 90 : 70);

        ParlanState& state = window_->State();
        state.AdoptEngine(root->object());
        // Distinct file names give the two stub languages different opened files.
        const QString file = sorted ? "/sorted.xml" : "/broken.xml";
        state.SetOpenedFile("stub.languages", file);
        if (sorted) {
            state.SelectLanguage(0);
        } else {
            // The failing isSorted member surfaces here as an exception from SelectLanguage.
            EXPECT_THROW(state.SelectLanguage(0), std::exception);
        }
        TMorphology& pane = *frame.Morphology1;
        EXPECT_TRUE(pane.ControlsPanel->isVisibleTo(&pane)) << sorted;
        pane.FormEdit->setText(sorted ? "hablo" : "hablas");
        // The sorted case traced: the guess becomes "hablar\t90", with name and percentage
        // separated by a tab, followed by a line reading "hablar".
        EXPECT_EQ(pane.GuessLines(), (QStringList{sorted ? "hablar\t90" : "hablar\t70", "hablar"}))
            << sorted;
    }
}

TEST_F(WordFrameTest, AWordWithoutTypeIsRefusedAndThePageStays) {
    TWordFrame& frame = open("spanish.xml");
    enter(frame, "comer");
    const QByteArray before = page();
    QString message;
    // The answerer acknowledges the modal message and stores its text in message.
    parlan::testing::ModalAnswerer ok(parlan::testing::AcknowledgeMessage(message));
    enter(frame, "xyz");
    EXPECT_TRUE(ok.answered());
    // The message ends with a space after the closing quote, and the comparison is exact.
    EXPECT_EQ(message, "Can't conjugate 'xyz' ");
    // The refused word leaves the file exactly as it was written for "comer".
    EXPECT_EQ(page(), before);
}

TEST_F(WordFrameTest, PickingAWordFromTheListConjugatesIt) {
    TWordFrame& frame = open("spanish.xml");
    TWordListModel* model = frame.WordListModel();
    int vivir = -1;
    // Searching by the record's name rather than its displayed name finds the same row the engine
    // knows.
    for (int row = 0; row < model->rowCount() && vivir < 0; ++row)
        if (model->Record(row).name == "vivir") vivir = row;
    ASSERT_GE(vivir, 0);
    // Making the row current is enough to fill the word box and conjugate, with no key press.
    frame.WordList->setCurrentIndex(model->index(vivir));
    EXPECT_EQ(frame.WordEdit->text(), "vivir");
    EXPECT_TRUE(page().contains("vivimos"));
}

TEST_F(WordFrameTest, LinksInAPageConjugateWordsAndIgnoreOtherLanguages) {
    TWordFrame& frame = open("spanish.xml");
    enter(frame, "hablar");
    const QByteArray before = page();
    // A link that carries a $..$ language prefix is ignored here, so the word box and page stay as
    // they were.
    frame.LinkClicked("$ES$comer");
    EXPECT_EQ(frame.WordEdit->text(), "hablar") << "a word of another language does nothing";
    EXPECT_EQ(page(), before);
    // A plain link conjugates the word it names, as if it had been typed.
    frame.LinkClicked("comer");
    EXPECT_EQ(frame.WordEdit->text(), "comer");
    EXPECT_TRUE(page().contains("comemos"));
}

TEST_F(WordFrameTest, TypingSearchesTheListAndSelectsOnlyAnExactWord) {
    TWordFrame& frame = open("spanish.xml");
    TWordListModel* model = frame.WordListModel();
    struct Case {
        const char* name;
        const char* text;
        const char* found;  // nullptr: no row
        bool selected;
    } cases[] = {
        {"exact word in other case", "VIVIR", "vivir", true},
        {"a prefix", "habl", "hablar", false},
        {"after every word", "zzzzzz", nullptr, false},
    };
    for (const Case& c : cases) {
        // Clearing the selection first means a selected row after the search can only come from
        // the search.
        frame.WordList->clearSelection();
        const std::optional<int> found = typeToSearch(frame, QString::fromUtf8(c.text));
        ASSERT_TRUE(found.has_value()) << c.name;
        const int row = *found;
        // A null found means the text sorts after every word, so the search reports row -1.
        if (c.found == nullptr) {
            EXPECT_EQ(row, -1) << c.name;
        } else {
            ASSERT_GE(row, 0) << c.name;
            EXPECT_EQ(model->Record(row).name, c.found) << c.name;
        }
        // Only an exact match, here ignoring case, becomes the current row. A prefix finds its row
        // without selecting it.
        EXPECT_EQ(frame.WordList->currentIndex().isValid(), c.selected) << c.name;
        // The list's base colour must be back to the default palette's once the search has
        // reported.
        EXPECT_EQ(frame.WordList->palette().color(QPalette::Base), QPalette().color(QPalette::Base))
            << c.name << ": the tint is gone";
    }
}

// The Korean engine keeps its words in the order of their romanised names, while the list
// shows, and the user types, Hangul.
TEST_F(WordFrameTest, SearchFindsWordsByWhatTheListShowsInAnyOrder) {
    TWordFrame& frame = open("korean.xml");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    TWordListModel* model = frame.WordListModel();
    struct Case {
        const char* name;
        const char* text;
        const char* found;
        bool selected;
    } cases[] = {
        {"a listed word", "\xeb\xa8\xb9\xeb\x8b\xa4", "\xeb\xa8\xb9\xeb\x8b\xa4", true},  // 먹다
        {"another listed word", "\xed\x95\x98\xeb\x8b\xa4", "\xed\x95\x98\xeb\x8b\xa4",
         true},  // 하다
        {"a prefix", "\xeb\xa7\x8c\xeb\x82\x98", "\xeb\xa7\x8c\xeb\x82\x98\xeb\x8b\xa4",
         false},  // 만나 -> 만나다
    };
    for (const Case& c : cases) {
        // The typed text is Hangul, while the engine orders its words by romanised names, so this
        // search cannot rely on the list being in Hangul order.
        const std::optional<int> found = typeToSearch(frame, QString::fromUtf8(c.text));
        ASSERT_TRUE(found.has_value()) << c.name;
        const int row = *found;
        ASSERT_GE(row, 0) << c.name;
        // Comparison is on displayName, since that is what the list shows and the user types.
        EXPECT_EQ(model->Record(row).displayName, QString::fromUtf8(c.found)) << c.name;
        EXPECT_EQ(frame.WordList->currentIndex().isValid(), c.selected) << c.name;
        if (c.selected) {
            EXPECT_EQ(frame.WordList->currentIndex().row(), row) << c.name;
        }
        // The found row's rectangle must overlap the viewport, which means the list scrolled it
        // into view.
        EXPECT_TRUE(frame.WordList->viewport()->rect().intersects(
            frame.WordList->visualRect(model->index(row))))
            << c.name << ": the found word is in view";
    }
}

TEST_F(WordFrameTest, APickStaysSelectedAndShowsTheWordAsTheListDoes) {
    TWordFrame& frame = open("korean.xml");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    TWordListModel* model = frame.WordListModel();
    const QString mannada = QString::fromUtf8("\xeb\xa7\x8c\xeb\x82\x98\xeb\x8b\xa4");  // 만나다
    int row = -1;
    for (int r = 0; r < model->rowCount() && row < 0; ++r)
        if (model->Record(r).displayName == mannada) row = r;
    // More than 20 rows down makes sure the row starts out of view, so the scroll and the later
    // stay-in-place check both mean something.
    ASSERT_GT(row, 20) << "a word well down the list";
    frame.WordList->scrollTo(model->index(row));
    // The click lands on the centre of the row's rectangle after scrolling, as a user's click
    // would.
    QTest::mouseClick(frame.WordList->viewport(), Qt::LeftButton, {},
                      frame.WordList->visualRect(model->index(row)).center());
    waitForSearch(frame);
    EXPECT_EQ(frame.WordEdit->text(), mannada);
    EXPECT_EQ(frame.WordList->currentIndex().row(), row);
    EXPECT_TRUE(frame.WordList->viewport()->rect().intersects(
        frame.WordList->visualRect(model->index(row))))
        << "the list stays where the user picked";
    EXPECT_GT(frame.TenseCombo->count(), 0) << "the word was conjugated";
    // The page holds the word's stem in WideToHtml form, showing that the picked word was
    // conjugated.
    EXPECT_TRUE(page().contains(WideToHtml(QString::fromUtf8("\xeb\xa7\x8c\xeb\x82\x98"))));
}

TEST_F(WordFrameTest, ClickingTheHighlightedWordAgainConjugatesIt) {
    TWordFrame& frame = open("spanish.xml");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    TWordListModel* model = frame.WordListModel();
    int vivir = -1;
    for (int r = 0; r < model->rowCount() && vivir < 0; ++r)
        if (model->Record(r).name == "vivir") vivir = r;
    ASSERT_GE(vivir, 0);
    // Each click scrolls the row into view, clicks its centre and waits for any search the click
    // starts.
    const auto click = [&] {
        frame.WordList->scrollTo(model->index(vivir));
        QTest::mouseClick(frame.WordList->viewport(), Qt::LeftButton, {},
                          frame.WordList->visualRect(model->index(vivir)).center());
        waitForSearch(frame);
    };
    click();
    ASSERT_TRUE(page().contains("vivimos"));
    // A word the list does not hold moves no highlight.
    window_->State().Settings().warnNonExistent = false;
    enter(frame, "blablar");
    waitForSearch(frame);
    ASSERT_TRUE(page().contains("blablamos"));
    // An unlisted word finds no row, so the highlight stays on vivir.
    ASSERT_EQ(frame.WordList->currentIndex().row(), vivir) << "still highlighted";
    // The second click hits the row that is already current, so no change of current row occurs,
    // and it must still conjugate again.
    click();
    EXPECT_EQ(frame.WordEdit->text(), "vivir");
    EXPECT_TRUE(page().contains("vivimos"));
}

// Reading a word's type makes it the engine's current word; a list that reads the rows it
// paints after a conjugation must not change what the next page of that word shows.
TEST_F(WordFrameTest, ScrollingTheListLeavesTheConjugatedWordAlone) {
    TWordFrame& frame = open("spanish.xml");
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    enter(frame, "hablar");
    waitForSearch(frame);
    ASSERT_TRUE(page().contains("hablamos"));
    TWordListModel* model = frame.WordListModel();
    // Scrolling to the last, middle and first rows and repainting each time makes the list read
    // the rows it paints.
    for (const int row : {model->rowCount() - 1, model->rowCount() / 2, 0}) {
        frame.WordList->scrollTo(model->index(row));
        frame.WordList->repaint();
    }
    // The last row was read, so the engine's current word was moved away from the conjugated word.
    ASSERT_TRUE(model->IsRead(model->rowCount() - 1)) << "the painted rows were read";
    // Index 0 is the first pseudo entry. Choosing it rewrites the page for the same word from the
    // engine.
    frame.TenseCombo->setCurrentIndex(0);
    frame.TenseComboChange();
    EXPECT_TRUE(page().contains("hablamos")) << "another tense entry of the same word";
    // Enter on the unchanged word box conjugates again what the box still holds.
    QTest::keyClick(frame.WordEdit, Qt::Key_Return);
    EXPECT_TRUE(page().contains("hablamos")) << "the same word again";
}

TEST_F(WordFrameTest, TheQpmEngineServesItsStoredPages) {
    TWordFrame& frame = open("spanish.qpm");
    enter(frame, "hablar");
    EXPECT_TRUE(page().contains("hablamos"));
    // As with the XML engine, the second entry is shown first.
    EXPECT_EQ(frame.TenseCombo->currentIndex(), 1);
}

TEST_F(WordFrameTest, ShowingTheLanguageAgainStartsAfresh) {
    TWordFrame& frame = open("spanish.xml");
    enter(frame, "comer");
    ASSERT_TRUE(page().contains("comemos"));
    // An empty argument still resets the view: the word box is cleared and the page asks for a
    // word, while the list stays loaded.
    frame.SetLanguage(QString());
    EXPECT_TRUE(frame.WordEdit->text().isEmpty());
    EXPECT_FALSE(page().contains("comemos")) << "the page asks for a word again";
    EXPECT_GT(frame.WordListModel()->rowCount(), 200);
    enter(frame, "vivir");
    EXPECT_TRUE(page().contains("vivimos"));
}

TEST_F(WordFrameTest, ReopeningTheFileGivesAWorkingView) {
    TWordFrame& frame = open("spanish.xml");
    enter(frame, "comer");
    // The returned reference is discarded. The frame obtained by the first open must still work
    // after the file is loaded again.
    open("spanish.xml");
    enter(frame, "vivir");
    EXPECT_TRUE(page().contains("vivimos"));
}

TEST_F(WordFrameTest, ConjugatingAsksTheWebBoxOnlyWhenOnline) {
    parlan::testing::HttpStubServer server;
    // For its scope the endpoint points web lookups at the stub server, so requests land in
    // server.targets.
    const parlan::testing::ScopedWebEndpoint endpoint(server.Url());
    window_->State().Settings().onlineOptions = true;
    TWordFrame& frame = open("spanish.xml");
    TWordInfoFrame& box = *frame.WordInfoFrame1;
    bool online = true;
    // The connectivity check reads the local flag, so the test switches between online and offline
    // without touching the network.
    frame.IsInternetConnected = [&] { return online; };
    // Returns whether the box reported LookupFinished within 10 s of entering the word.
    const auto conjugate = [&](const char* word) {
        QSignalSpy finished(&box, &TWordInfoFrame::LookupFinished);
        enter(frame, word);
        return finished.count() > 0 || finished.wait(10000);
    };

    ASSERT_TRUE(conjugate("hablar"));
    ASSERT_EQ(server.targets.size(), 1u);
    // The request path is built from the percent-encoded SilCode and the verb.
    EXPECT_EQ(server.targets[0], "/webparlan/moreinfo.asp?language=" +
                                     QUrl::toPercentEncoding(frame.SilCode()) + "&verb=hablar");
    EXPECT_EQ(box.WordLink->text(), "Click for more information on 'hablar' ");
    EXPECT_TRUE(box.WordLink->isEnabled());
    // The page is written whether or not the lookup succeeds.
    EXPECT_TRUE(page().contains("hablamos")) << "the page is written all the same";

    online = false;
    enter(frame, "comer");
    EXPECT_TRUE(page().contains("comemos"));
    EXPECT_FALSE(box.Busy());
    // Offline, no request is sent: the box is not busy and still holds the previous word.
    EXPECT_EQ(box.Word(), "hablar") << "offline, the box is not asked";

    online = true;
    // From here the server answers every request with a body that carries the NOINFO marker.
    server.answer = [](const QByteArray&) {
        return parlan::testing::HttpAnswer{200, "<html>Parlan:NOINFO</html>"};
    };
    ASSERT_TRUE(conjugate("vivir"));
    // Two requests in all show that the offline conjugation of comer sent none.
    ASSERT_EQ(server.targets.size(), 2u);
    EXPECT_TRUE(server.targets[1].endsWith("&verb=vivir"));
    EXPECT_EQ(box.WordLink->text(), "No information on 'vivir' ");
    // For a NOINFO answer the link names the word but is disabled.
    EXPECT_FALSE(box.WordLink->isEnabled());
}

TEST_F(WordFrameTest, TheTimerShowsTheWebBoxOnlyOnlineWithTheOptionOn) {
    TWordFrame& frame = *window_->WordFrame1;
    ASSERT_TRUE(frame.WebInfoPanel->isHidden()) << "hidden at start";
    EXPECT_TRUE(frame.WordInfoFrame1->isAncestorOf(frame.WordInfoFrame1->WordLink));
    EXPECT_TRUE(frame.WebInfoPanel->isAncestorOf(frame.WordInfoFrame1));
    // A 5 ms interval lets each case wait for a single tick instead of the timer's normal period.
    frame.Timer1->setInterval(5);
    struct Case {
        bool online;
        bool option;
        bool shown;
    };
    // The cases alternate, so the panel is shown, hidden, shown and hidden again. It shows only
    // when both online and the option are true.
    const Case cases[] = {
        {true, true, true},   {false, true, false},  {true, true, true},
        {true, false, false}, {false, false, false},
    };
    for (const Case& c : cases) {
        // The lambda captures the current case by reference and reads its online flag on each tick
        // of this iteration.
        frame.IsInternetConnected = [&] { return c.online; };
        window_->State().Settings().onlineOptions = c.option;
        QSignalSpy tick(frame.Timer1, &QTimer::timeout);
        // Every case waits for a fresh timeout, so the visibility checked next comes from a tick
        // that ran under this case's settings.
        ASSERT_TRUE(tick.wait(10000));
        EXPECT_EQ(!frame.WebInfoPanel->isHidden(), c.shown) << c.online << c.option;
    }
}

}  // namespace
}  // namespace parlan::desktop
