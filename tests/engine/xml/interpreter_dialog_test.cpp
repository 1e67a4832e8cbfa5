// The homograph dialog, shown for real inside a widget application (offscreen platform): the
// lookup of a word with two entries opens it from the dialog library, and how it is closed
// decides the entry.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/xml/dialog/homograph_dialog.h"
#include "engine/xml/interpreter/word_lookup.h"
#include "interpreter_test_support.h"

namespace parlan::xml {
namespace {

using itest::Document;
using itest::Load;
using itest::Words;

// Two entries share the word "mar" (types 1 and 2, told apart by their context) and "zurrar" has
// one, so only a lookup of "mar" has a choice to offer. The single check rule "*" matches any
// word.
const std::string kTwoEntries = Document(
    Words("<tenses/><items><i type='1' context='sea'>mar</i><i type='2' context='to mark'>mar"
          "</i><i type='3'>zurrar</i></items><code/><rules><check><r>*</r></check></rules>"));

// One QApplication serves every test in the suite: it is created before the first test and
// destroyed after the last.
class InterpreterDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // An offscreen platform is set only when none is given, so a platform chosen in the
        // environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // These are static because QApplication keeps references to argc and argv for as long as
        // it lives, so they must outlive application_.
        static int argc = 1;
        static char name[] = "test_engine_xml_interpreter_dialog";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    // The application is destroyed here, while the dialog library and Qt are still usable, rather
    // than at static destruction.
    static void TearDownTestSuite() { application_.reset(); }

    static std::unique_ptr<QApplication> application_;
};

std::unique_ptr<QApplication> InterpreterDialog::application_;

// What the test saw of the dialog while it was open.
struct Seen {
    // Each default is the opposite of what the tests expect. A field that is never recorded
    // therefore fails its check instead of passing by accident.
    bool shown = false;
    QString title;
    QSize size;
    bool fixedSize = false;
    bool staysOnTop = false;
    bool modal = false;
    bool owned = true;
    bool fromTheDialogLibrary = false;
    QStringList lines;
};

// The dialog's list of entries.
QListWidget* ListBox1(QDialog& dialog) {
    // The list is found by its object name. This returns null when the dialog has no child of that
    // name.
    return dialog.findChild<QListWidget*>(QStringLiteral("ListBox1"));
}

// Runs `lookup` while a timer waits for the dialog, records it and applies `action` to it.
void WithDialog(const std::function<void(QDialog&)>& action, const std::function<void()>& lookup,
                Seen& seen) {
    // The lookup runs the dialog's own modal event loop, and this timer fires inside that loop
    // every 10 ms until the dialog is up.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A lookup that shows no dialog never spins an event loop, so the timer never fires and
        // seen.shown stays false.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() ||
            !dialog->inherits("parlan::xml::TMultipleVerb")) {
            return;
        }
        // The timer is stopped before anything is recorded, so the action runs only once even if
        // it spins events itself.
        poll.stop();
        seen.shown = true;
        seen.title = dialog->windowTitle();
        seen.size = dialog->size();
        seen.fixedSize = dialog->minimumSize() == dialog->maximumSize();
        seen.staysOnTop = (dialog->windowFlags() & Qt::WindowStaysOnTopHint) != 0;
        seen.modal = dialog->isModal();
        seen.owned = dialog->parentWidget() != nullptr;
        // The dialog's code is the dialog library's, which the engine loaded to show it.
        Dl_info where{};
        // dladdr on the class's static meta-object gives the file that holds the class's code.
        // That file's path must end in the library's name, with the "/" ensuring a whole file name
        // is matched.
        seen.fromTheDialogLibrary =
            ::dladdr(reinterpret_cast<const void*>(dialog->metaObject()), &where) != 0 &&
            where.dli_fname != nullptr &&
            std::string(where.dli_fname).ends_with(std::string("/") + kHomographDialogLibrary);
        // The lines are read before the action runs, because the action may close the dialog.
        QListWidget* list = ListBox1(*dialog);
        for (int i = 0; list != nullptr && i < list->count(); ++i)
            seen.lines << list->item(i)->text();
        // The action decides how the dialog ends, and with that the value the lookup returns.
        action(*dialog);
    });
    poll.start();
    lookup();
    // This stops the timer when no dialog appeared, so it cannot fire later during another test.
    poll.stop();
}

// A double-click as the platform delivers it: a click, then the double-click event (which is
// all that QTest's own double-click sends to a widget).
void DoubleClickAt(QListWidget* list, QPoint at) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void DoubleClickLine(QDialog& dialog, int line) {
    QListWidget* list = ListBox1(dialog);
    // The click lands on the centre of that line's cell, which selects the line before the
    // double-click.
    DoubleClickAt(list, list->visualItemRect(list->item(line)).center());
}

// Selects a line from the keyboard and presses key on it; a dialog that stays open is closed,
// which keeps the first entry.
void PressOnLine(QDialog& dialog, int line, Qt::Key key) {
    QListWidget* list = ListBox1(dialog);
    // The list gets the focus so that it, not the dialog, owns the key press and its current row.
    list->setFocus();
    list->setCurrentRow(line);
    QTest::keyClick(list, key);
    // A key that does not end the dialog would leave the lookup blocked. Closing it here ends the
    // modal loop and keeps the first entry.
    if (dialog.isVisible()) dialog.close();
}

TEST_F(InterpreterDialog, TheChoiceDecidesTheEntry) {
    struct Case {
        const char* name;
        std::function<void(QDialog&)> action;
        std::int32_t type;
        bool found;
    };
    const Case cases[] = {
        {"a double-click on the second line", [](QDialog& d) { DoubleClickLine(d, 1); }, 2, true},
        {"a double-click on the first line", [](QDialog& d) { DoubleClickLine(d, 0); }, 1, true},
        {"Enter on the second line", [](QDialog& d) { PressOnLine(d, 1, Qt::Key_Return); }, 2,
         true},
        {"keypad Enter on the first line", [](QDialog& d) { PressOnLine(d, 0, Qt::Key_Enter); }, 1,
         true},
        {"the close button keeps the first entry", [](QDialog& d) { d.close(); }, 1, true},
        {"Escape keeps the first entry", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 1,
         true},
        {"a double-click below the lines with none selected finds nothing",
         [](QDialog& d) {
             QListWidget* list = ListBox1(d);
             list->clearSelection();
             const QRect last = list->visualItemRect(list->item(1));
             DoubleClickAt(list, QPoint(last.center().x(), last.bottom() + 20));
         },
         0, false},
    };
    // Each case loads its own definition, so no case sees the word or variables left behind by an
    // earlier one.
    for (const Case& c : cases) {
        auto verb = Load(kTwoEntries);
        Seen seen;
        // type and found start at values the case does not expect. The checks then prove that
        // FindVerb set them.
        std::int32_t type = -1;
        bool found = !c.found;
        WithDialog(
            c.action, [&] { type = FindVerb(*verb, u"mar", -1, found); }, seen);
        ASSERT_TRUE(seen.shown) << c.name;
        EXPECT_TRUE(seen.fromTheDialogLibrary) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        // The same title, fixed 270 x 115 size, window flags and two "word TAB context" lines are
        // expected whichever way the dialog is closed.
        EXPECT_EQ(seen.title, QStringLiteral("Parlan: Choose Verb")) << c.name;
        EXPECT_EQ(seen.size, QSize(270, 115)) << c.name;
        EXPECT_TRUE(seen.fixedSize) << c.name;
        EXPECT_TRUE(seen.staysOnTop) << c.name;
        EXPECT_TRUE(seen.modal) << c.name;
        // The dialog has no parent widget.
        EXPECT_FALSE(seen.owned) << c.name;
        EXPECT_EQ(seen.lines,
                  (QStringList{QStringLiteral("mar\tsea"), QStringLiteral("mar\tto mark")}))
            << c.name;
    }
}

TEST_F(InterpreterDialog, EveryEntryShowsWholeAtTheSystemFont) {
    struct Case {
        const char* name;
        std::string items;
    };
    const Case cases[] = {
        {"long context",
         "<i type='1' context='sea'>mar</i><i type='2' context='to mark the "
         "edge of a field with a line'>mar</i>"},
        {"long word",
         "<i type='1' context='one'>marmarmarmarmarmar</i><i type='2' "
         "context='two'>marmarmarmarmarmar</i>"},
        {"larger system font",
         "<i type='1' context='sea'>mar</i><i type='2' "
         "context='to mark'>mar</i>"},
    };
    // The system font is kept so that it can be restored after each case. The enlarged font must
    // not reach later cases or tests.
    const QFont systemFont = QApplication::font();
    for (const Case& c : cases) {
        if (std::string(c.name) == "larger system font") {
            QFont large = systemFont;
            // Scaling the font by 2.5 makes every line need far more room than at the normal size,
            // which checks that the cells grow with the font.
            large.setPointSizeF(systemFont.pointSizeF() * 2.5);
            QApplication::setFont(large);
        }
        // The lookup must name the word the case's items hold, or no dialog opens.
        const std::string word =
            c.items.find("marmar") != std::string::npos ? "marmarmarmarmarmar" : "mar";
        auto verb = Load(Document(Words("<tenses/><items>" + c.items +
                                        "</items><code/><rules><check><r>*</r></check></rules>")));
        Seen seen;
        QStringList problems;
        bool found = false;
        WithDialog(
            [&](QDialog& d) {
                QListWidget* list = ListBox1(d);
                // The needed width is measured with the list's own font, the one the cells are
                // drawn in.
                const QFontMetrics metrics(list->font());
                for (int i = 0; i < list->count(); ++i) {
                    const QString text = list->item(i)->text();
                    // A line is "word TAB context". The word is the text before the tab and the
                    // context the text after it.
                    const qsizetype tab = text.indexOf(u'\t');
                    // The word, a gap of a blank at least, and the context.
                    const int needed = metrics.horizontalAdvance(text.left(tab)) +
                                       metrics.horizontalAdvance(u' ') +
                                       metrics.horizontalAdvance(text.mid(tab + 1));
                    // A cell is acceptable only if it is as wide as the text needs, as high as one
                    // line of the font, and fully inside the viewport.
                    const QRect cell = list->visualItemRect(list->item(i));
                    if (cell.width() < needed)
                        problems << QStringLiteral("line %1 is %2 wide for %3")
                                        .arg(i)
                                        .arg(cell.width())
                                        .arg(needed);
                    if (cell.height() < metrics.height())
                        problems << QStringLiteral("line %1 is %2 high").arg(i).arg(cell.height());
                    if (!list->viewport()->rect().contains(cell))
                        problems << QStringLiteral("line %1 is cut off by the list").arg(i);
                }
                // Closing keeps the first entry. Only the layout matters in this test, so the
                // lookup's result is not checked.
                d.close();
            },
            [&] { FindVerb(*verb, itest::U(word), -1, found); }, seen);
        QApplication::setFont(systemFont);
        ASSERT_TRUE(seen.shown) << c.name;
        EXPECT_TRUE(problems.isEmpty())
            << c.name << ": " << problems.join(QStringLiteral("; ")).toStdString();
        // The dialog may grow to fit its lines but never shrinks below the fixed size seen in
        // TheChoiceDecidesTheEntry.
        EXPECT_GE(seen.size.width(), 270) << c.name;
        EXPECT_GE(seen.size.height(), 115) << c.name;
    }
}

TEST_F(InterpreterDialog, NoDialogWithoutHomographsOrWithANumber) {
    // "zurrar" has one entry and "2@mar" names its entry by number, so neither lookup leaves a
    // choice to ask about.
    for (const std::u16string word : {u"zurrar", u"2@mar"}) {
        auto verb = Load(kTwoEntries);
        Seen seen;
        bool found = false;
        // If a dialog did appear, closing it lets the lookup return, so the failure shows in the
        // checks instead of as a hang.
        WithDialog([](QDialog& d) { d.close(); }, [&] { FindVerb(*verb, word, -1, found); }, seen);
        EXPECT_FALSE(seen.shown) << itest::U8(word);
        EXPECT_TRUE(found) << itest::U8(word);
    }
}

TEST_F(InterpreterDialog, OffTheGuiThreadTheFirstEntryIsTaken) {
    auto verb = Load(kTwoEntries);
    std::int32_t type = -1;
    bool found = false;
    // The lookup runs on a thread other than the one the QApplication lives on. No dialog is shown
    // there, and the first entry is taken.
    std::thread worker([&] { type = FindVerb(*verb, u"mar", -1, found); });
    worker.join();
    EXPECT_EQ(type, 1);
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace parlan::xml
