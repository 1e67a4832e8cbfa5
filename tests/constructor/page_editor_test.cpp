// The page editor on real widgets: the contract the main window relies on, the commands the
// toolbars send to the page, and the table dialog. The web view renders offscreen; waits go
// through signal spies and event loops, never through polling, which starves the engine.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QHostAddress>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "constructor/editor/HTMLEdit.h"
#include "constructor/editor/PageEditor.h"
#include "constructor/editor/PlainPageEditor.h"
#include "constructor/editor/TableForm.h"
#include "constructor/project/Project.h"
#include "constructor/project/html_constants.h"
#include "platform/text/convert.h"
#include "tests/support/scratch_folder.h"

// Failures show the text rather than its code units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace parlan::constructor {
namespace {

// Drives the page editors on real widgets and checks what the main window, the toolbars and the
// table dialog rely on. EditorWindow hosts an editor above a second line edit that can take the
// focus away; the helpers wait for the document to be ready (WaitReady), run scripts in the
// editor's own script world (RunScript) and read the markup through FlushDocument the way the main
// window does (Flush, WaitForMarkup). Most tests show a page with ShowPage, place a selection or
// caret by script, send a command or keystrokes, and then wait until the flushed markup meets a
// condition. The table dialog is tested directly through MakeTableParameters, or answered by a
// zero-delay timer just before a toolbar button opens it. Every wait is bounded by kWaitMs, twenty
// seconds.
constexpr int kWaitMs = 20000;

using EditorFactory = std::function<TPageEditor*(QWidget*)>;

// A shown top-level window holding an editor and a line edit; destroying the window deletes both
// through their Qt parent, so the two raw pointers are valid only while the window lives.
struct EditorWindow {
    // Declared first on purpose: members initialise in declaration order, so the window exists
    // before editor and other are built from window.get().
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TPageEditor* editor;
    // Its only job is to receive the focus, so that the editor can lose it to another widget of
    // the same window.
    QLineEdit* other = new QLineEdit(window.get());

    // The editor is placed above the line edit; the window is 900 by 600, the width
    // EveryCommandShowsAt900Pixels relies on, and it is shown and activated so focus changes
    // produce real focus events.
    explicit EditorWindow(const EditorFactory& make = CreatePageEditor)
        : editor(make(window.get())) {
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(editor);
        layout->addWidget(other);
        window->resize(900, 600);
        window->show();
        window->activateWindow();
    }

    // The cast gives null for an editor that is no THTMLEdit, such as the markup editor from
    // kEditors, so tests that use it build their window with the default factory.
    THTMLEdit* html() const { return qobject_cast<THTMLEdit*>(editor); }
};

// Waits for the editor to report the document complete.
bool WaitReady(THTMLEdit* editor, int waitMs = kWaitMs) {
    // A document that is already ready may send no further DocumentComplete, so waiting for one
    // here would only run into the timeout.
    if (editor->DocumentReady()) return true;
    // The spy is attached before any event loop runs, so a completion delivered during the wait is
    // counted.
    QSignalSpy complete(editor, &THTMLEdit::DocumentComplete);
    // The signal alone is not enough: DocumentReady must still hold after it, otherwise the wait
    // counts as failed.
    return complete.wait(waitMs) && editor->DocumentReady();
}

// Runs a script in the editor's own world and answers its value.
QVariant RunScript(THTMLEdit* editor, const QString& script) {
    // Stays an invalid QVariant when the script does not answer in time, which callers then read
    // as 0 or an empty string.
    QVariant result;
    QEventLoop loop;
    // The timer uses the loop as its context, so it is dropped with the loop and cannot quit a
    // later one.
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    // The script world matters: the parlanEditor object the tests read and replace lives in the
    // editor's world, not in the page's own.
    editor->DHTML->page()->runJavaScript(script, THTMLEdit::kScriptWorld,
                                         [&](const QVariant& value) {
                                             result = value;
                                             loop.quit();
                                         });
    // Returns when the answer's callback or the timeout quits the loop, whichever comes first.
    loop.exec();
    return result;
}

// Reads the markup as the main window does: through a flush, in its answer.
QString Flush(THTMLEdit* editor) {
    // FlushDocument may answer synchronously, as it does before the document is ready; a quit()
    // before exec() has no effect, so without this flag the loop would wait out the whole timeout.
    bool answered = false;
    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    editor->FlushDocument([&] {
        answered = true;
        loop.quit();
    });
    if (!answered) loop.exec();
    // On a timeout this is whatever markup the editor held at that moment.
    return editor->DocumentHTML();
}

// Waits until the markup the editor reads satisfies holds.
bool WaitForMarkup(THTMLEdit* editor, const std::function<bool(const QString&)>& holds) {
    // Each round flushes and tests the markup; when the condition fails it waits for the next
    // Edited signal before reading again, so it fails only when kWaitMs passes without an edit.
    // Conditions that ignore the markup and test the page itself by script also work, since each
    // round looks again.
    QSignalSpy edited(editor, &THTMLEdit::Edited);
    while (!holds(Flush(editor)))
        if (!edited.wait(kWaitMs)) return false;
    return true;
}

// The plain form of the wait: the flushed markup must contain the text as a substring.
bool WaitForMarkup(THTMLEdit* editor, const QString& text) {
    return WaitForMarkup(editor, [&](const QString& markup) { return markup.contains(text); });
}

// A page with the editor ready on it.
void ShowPage(THTMLEdit* editor, const QString& html) {
    // SetDocumentHTML returns before the page has loaded, so commands sent right after it would
    // reach a document that is not ready.
    editor->SetDocumentHTML(html);
    // An ASSERT in a helper returns from the helper only; the calling test goes on after the
    // failure is recorded.
    ASSERT_TRUE(WaitReady(editor));
}

// Reads the page script's count of executed commands; the tests expect it to start from zero on
// each page ShowPage loads, and compare it with the number of commands that were meant to reach
// the page.
int CommandsExecuted(THTMLEdit* editor) {
    return RunScript(editor, QStringLiteral("parlanEditor.executed")).toInt();
}

// Selects the whole contents of the first element the selector matches; the selector is pasted
// into a single-quoted script string, so it must hold no single quote.
void Select(THTMLEdit* editor, const QString& selector) {
    RunScript(editor, QStringLiteral("(() => { const r = document.createRange();"
                                     " r.selectNodeContents(document.querySelector('%1'));"
                                     " const s = getSelection(); s.removeAllRanges();"
                                     " s.addRange(r); return true; })()")
                          .arg(selector));
}

// The program's own factory must yield the WYSIWYG editor, not the markup one.
TEST(PageEditor, TheProgramGetsTheWysiwygEditor) {
    EditorWindow w;
    EXPECT_NE(w.html(), nullptr);
}

// Both editors keep the contract; the markup editor stands in where Qt WebEngine cannot run.
const struct {
    const char* name;
    EditorFactory make;
} kEditors[] = {
    {"wysiwyg", [](QWidget* parent) -> TPageEditor* { return new THTMLEdit(parent); }},
    {"markup", [](QWidget* parent) -> TPageEditor* { return new TPlainPageEditor(parent); }},
};

// The template is compared as a UTF-16 string with kNewPageTemplate, read straight after Clear
// without waiting for any load.
TEST(PageEditor, ClearGivesTheNewPageTemplateThatLinksTheStyleSheet) {
    for (const auto& kind : kEditors) {
        EditorWindow w(kind.make);
        w.editor->SetDocumentHTML(QStringLiteral("<html><body>old</body></html>"));
        w.editor->Clear();
        EXPECT_EQ(w.editor->DocumentHTML().toStdU16String(), kNewPageTemplate) << kind.name;
        EXPECT_TRUE(w.editor->DocumentHTML().contains(QStringLiteral("href=\"style.css\"")))
            << kind.name;
    }
}

// Checks the same template once the WYSIWYG editor has loaded it, both in the live page and in the
// markup it reports.
TEST(PageEditor, TheTemplateIsWhatTheWysiwygEditorLoads) {
    EditorWindow w;
    w.editor->SetDocumentHTML(QStringLiteral("<html><body>old</body></html>"));
    w.editor->Clear();
    // The loaded document is the template too, and the old page's messages are not taken.
    ASSERT_TRUE(WaitReady(w.html()));
    EXPECT_EQ(RunScript(w.html(), QStringLiteral("document.body.textContent")).toString(),
              QString());
    const QString link =
        RunScript(w.html(), QStringLiteral("document.querySelector('link').href")).toString();
    // The href property gives the resolved address, so the relative style.css must resolve under
    // the editor's page scheme and end in /style.css.
    EXPECT_TRUE(link.startsWith(QLatin1String(THTMLEdit::kPageScheme) + QStringLiteral("://")))
        << link.toStdString();
    EXPECT_TRUE(link.endsWith(QStringLiteral("/style.css"))) << link.toStdString();
    EXPECT_EQ(w.editor->DocumentHTML().toStdU16String(), kNewPageTemplate);
}

TEST(PageEditor, ReadsBackWhatWasSet) {
    // Holds an accented letter and a CJK character, so a round trip that loses encoding shows up
    // here.
    const QString page = QStringLiteral("<html><body><p>caf\u00e9 \u4e2d</p></body></html>");
    for (const auto& kind : kEditors) {
        EditorWindow w(kind.make);
        w.editor->SetDocumentHTML(page);
        // Read right after setting, before any page has loaded; both kinds must hand back the
        // exact string.
        EXPECT_EQ(w.editor->DocumentHTML(), page) << kind.name;
    }
    // Loading alone changes nothing: the author's markup comes back until the author edits.
    EditorWindow w;
    w.editor->SetDocumentHTML(page);
    // The browser's own serialisation would add a head element; the exact string coming back shows
    // nothing was re-serialised without an edit.
    ASSERT_TRUE(WaitReady(w.html()));
    EXPECT_EQ(w.editor->DocumentHTML(), page);
}

TEST(PageEditor, TheLastDocumentSetWins) {
    EditorWindow w;
    // An edit of the page being replaced reports after the new page was set: it is not taken.
    ShowPage(w.html(), QStringLiteral("<html><body><p>old</p></body></html>"));
    // Sent without waiting for an answer, so the change and its report are still under way when
    // the next page is set.
    w.html()->DHTML->page()->runJavaScript(QStringLiteral("document.body.textContent = 'stale'"),
                                           THTMLEdit::kScriptWorld);
    const QString replacement = QStringLiteral("<html><body><p>replacement</p></body></html>");
    w.editor->SetDocumentHTML(replacement);
    ASSERT_TRUE(WaitReady(w.html()));
    // A round trip through the page gives the old page's late report time to be handled before the
    // markup is compared.
    RunScript(w.html(), QStringLiteral("1"));
    EXPECT_EQ(w.editor->DocumentHTML(), replacement);

    // Two pages set back to back: the first never needs to finish loading, and only the second may
    // show.
    w.editor->SetDocumentHTML(QStringLiteral("<html><body><p id=a>first</p></body></html>"));
    w.editor->SetDocumentHTML(QStringLiteral("<html><body><p id=b>second</p></body></html>"));
    ASSERT_TRUE(WaitReady(w.html()));
    EXPECT_EQ(RunScript(w.html(), QStringLiteral("document.body.textContent")).toString(),
              QStringLiteral("second"));
    // An edit makes the editor serialise the live document, so the markup now comes from the
    // browser rather than the string that was set.
    RunScript(w.html(), QStringLiteral("document.querySelector('#b').textContent = 'edited'"));
    ASSERT_TRUE(WaitForMarkup(w.html(), QStringLiteral("edited")));
    // The parser adds an empty head, and no doctype appears because the page set had none.
    EXPECT_TRUE(w.editor->DocumentHTML().startsWith(QStringLiteral("<html><head></head><body>")))
        << w.editor->DocumentHTML().toStdString();
}

// Focusing the editor itself sends no Exit; moving the focus to the other widget sends exactly
// one, for both editor kinds.
TEST(PageEditor, LosingTheFocusToAnotherWidgetIsAnExit) {
    for (const auto& kind : kEditors) {
        EditorWindow w(kind.make);
        QSignalSpy exits(w.editor, &TPageEditor::Exit);
        w.editor->setFocus(Qt::OtherFocusReason);
        // Focus changes arrive as events, so they are handled here before the count is read.
        QApplication::processEvents();
        EXPECT_EQ(exits.count(), 0) << kind.name;
        w.other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(exits.count(), 1) << kind.name;
    }
}

// A dialog parented to the editor's window takes the focus, yet the editor must not treat that as
// being left.
TEST(PageEditor, ADialogOverTheEditorIsNoExit) {
    EditorWindow w;
    QSignalSpy exits(w.editor, &TPageEditor::Exit);
    w.editor->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    QDialog dialog(w.window.get());
    auto* field = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // Makes sure the focus really moved to the dialog, so the zero count below is not met merely
    // because nothing happened.
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(exits.count(), 0);
}

// Keystrokes typed into the page must already be in the markup that a slot of Exit reads, without
// any later flush.
TEST(PageEditor, TypingReachesTheMarkupBeforeTheFocusLeaves) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, QStringLiteral("<html><head></head><body><p id=t>ab</p></body></html>"));
    editor->DHTML->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // Places a collapsed caret at offset 2 of the text "ab", that is at its end, so the typed
    // "xyz" gives "abxyz".
    RunScript(editor,
              QStringLiteral("(() => { const r = document.createRange();"
                             " r.setStart(document.querySelector('#t').firstChild, 2);"
                             " getSelection().removeAllRanges(); getSelection().addRange(r);"
                             " })()"));
    // The web view passes keyboard focus to a proxy widget; key events sent to the view itself
    // would not reach the page.
    QWidget* target = editor->DHTML->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, QStringLiteral("xyz"));
    ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("abxyz")))
        << editor->DocumentHTML().toStdString();

    QString atExit;
    // The markup is read inside the Exit slot, at the moment the main window would read it.
    QObject::connect(editor, &TPageEditor::Exit, [&] { atExit = editor->DocumentHTML(); });
    w.other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // The browser writes the attribute quoted, id="t", although the page was set with id=t.
    EXPECT_TRUE(atExit.contains(QStringLiteral("<p id=\"t\">abxyz</p>"))) << atExit.toStdString();
}

// A state button that shows "on" switches its formatting off, pressed or toggled through the
// accessibility interface alike.
TEST(PageEditor, StateButtonsToggleTheirFormatting) {
    // One row per state button: a page whose element t carries that formatting, the button as a
    // pointer to a THTMLEdit member, and markup that must be gone and present once the formatting
    // is switched off.
    struct Case {
        const char* name;
        const char* page;
        // A pointer to a member, so editor->*button picks the action of whichever editor the test
        // built.
        QAction* THTMLEdit::*button;
        const char* gone;    // what the markup no longer holds afterwards
        const char* wanted;  // what it holds instead
    };
    // The wanted strings only show the text survives; for bold, ">w</" stays once "<b>" is gone
    // because w remains inside its paragraph.
    const Case cases[] = {
        {"bold", "<p><b id=t>w</b></p>", &THTMLEdit::btnBold, "<b>", ">w</"},
        {"italic", "<p><i id=t>w</i></p>", &THTMLEdit::btnItalic, "<i>", ">w</"},
        {"underline", "<p><u id=t>w</u></p>", &THTMLEdit::btnUnderline, "<u>", ">w</"},
        {"centre", "<p id=t style='text-align:center'>w</p>", &THTMLEdit::btnCenter, "center",
         "w</p>"},
        {"right", "<p id=t style='text-align:right'>w</p>", &THTMLEdit::btnRight, "right", "w</p>"},
        {"bullets", "<ul><li id=t>w</li></ul>", &THTMLEdit::btnBullet, "<ul", "w"},
        {"numbering", "<ol><li id=t>w</li></ol>", &THTMLEdit::btnNumList, "<ol", "w"},
    };
    EditorWindow w;
    THTMLEdit* editor = w.html();
    // Shows the toolbars, so the accessible path below finds each action's button on screen.
    editor->CheckBox1->click();
    // Every case runs twice: once through the action and once through the button's accessibility
    // interface.
    for (const bool accessible : {false, true}) {
        for (const Case& c : cases) {
            const std::string row = std::string(c.name) + (accessible ? " (accessible)" : "");
            ShowPage(editor, QStringLiteral("<html><head></head><body>%1</body></html>")
                                 .arg(QLatin1String(c.page)));
            QSignalSpy updated(editor, &THTMLEdit::ToolbarUpdated);
            Select(editor, QStringLiteral("#t"));
            QAction* action = editor->*c.button;
            while (!action->isChecked()) ASSERT_TRUE(updated.wait(kWaitMs)) << row;
            if (accessible) {
                QWidget* button = nullptr;
                // Each action sits on one of the toolbars inside CoolBar1; the first toolbar that
                // has a widget for it wins.
                for (QToolBar* bar : editor->CoolBar1->findChildren<QToolBar*>())
                    if (button == nullptr) button = bar->widgetForAction(action);
                ASSERT_NE(button, nullptr) << row;
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
                ASSERT_NE(face, nullptr) << row;
                ASSERT_NE(face->actionInterface(), nullptr) << row;
                // The toggle action of the accessibility interface must work like a click on the
                // button.
                face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            } else {
                action->trigger();
            }
            // The action is unchecked at once, before the page has answered the command.
            EXPECT_FALSE(action->isChecked()) << row;
            // Waits until both halves hold: the formatting is gone from the markup and its text is
            // still there.
            EXPECT_TRUE(WaitForMarkup(editor,
                                      [&](const QString& markup) {
                                          return !markup.contains(QLatin1String(c.gone)) &&
                                                 markup.contains(QLatin1String(c.wanted));
                                      }))
                << row << ": " << editor->DocumentHTML().toStdString();
        }
    }
}

// Bold on plain text must send one command, wrap the word in b, and then show the button checked.
TEST(PageEditor, BoldMakesTheSelectionBold) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, QStringLiteral("<html><head></head><body><p id=t>word</p></body></html>"));
    Select(editor, QStringLiteral("#t"));
    EXPECT_FALSE(editor->btnBold->isChecked());
    QSignalSpy updated(editor, &THTMLEdit::ToolbarUpdated);
    editor->btnBold->trigger();
    ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("<b>word</b>")))
        << editor->DocumentHTML().toStdString();
    // The toolbar update may already have come while the markup was awaited; only when none has
    // arrived does it wait for one.
    ASSERT_TRUE(updated.count() > 0 || updated.wait(kWaitMs));
    EXPECT_TRUE(editor->btnBold->isChecked());
    EXPECT_EQ(CommandsExecuted(editor), 1);
}

// The formatting setters compare the selection's state first and send a command only when it
// differs; a page that is already formatted as asked must come back untouched.
TEST(PageEditor, FormattingComparesBeforeItSets) {
    struct Case {
        const char* name;
        const char* page;
        std::function<void(THTMLEdit*)> set;
        // A null result marks a case in which no command may be sent at all.
        const char* result;  // what the markup then holds; null when nothing may be sent
    };
    const Case cases[] = {
        {"italic on plain text", "<p id=t>w</p>", [](THTMLEdit* e) { e->SetItalic(true); },
         "<i>w</i>"},
        {"italic off on plain text", "<p id=t>w</p>", [](THTMLEdit* e) { e->SetItalic(false); },
         nullptr},
        {"underline on underlined text", "<p><u id=t>w</u></p>",
         [](THTMLEdit* e) { e->SetUnderline(true); }, nullptr},
        {"centre on centred text", "<p id=t style='text-align:center'>w</p>",
         [](THTMLEdit* e) { e->SetAlignment(2); }, nullptr},
        {"centre on left text", "<p id=t>w</p>", [](THTMLEdit* e) { e->SetAlignment(2); },
         "text-align: center;"},
        {"red on red text", "<p><font id=t color='#ff0000'>w</font></p>",
         [](THTMLEdit* e) { e->SetForeColor(Qt::red); }, nullptr},
        {"blue on red text", "<p><font id=t color='#ff0000'>w</font></p>",
         [](THTMLEdit* e) { e->SetForeColor(Qt::blue); }, "color=\"#0000ff\""},
        {"size 5 on size 5", "<p><font id=t size=5>w</font></p>",
         [](THTMLEdit* e) { e->SetFontSize(5); }, nullptr},
        {"size 2 on size 5", "<p><font id=t size=5>w</font></p>",
         [](THTMLEdit* e) { e->SetFontSize(2); }, "size=\"2\""},
        {"a font by name", "<p id=t>w</p>",
         [](THTMLEdit* e) { e->SetFontName(QStringLiteral("Noto Sans")); }, "face=\"Noto Sans\""},
        {"the same font by name", "<p><font id=t face='Noto Sans'>w</font></p>",
         [](THTMLEdit* e) { e->SetFontName(QStringLiteral("Noto Sans")); }, nullptr},
        {"heading 1 on a paragraph", "<p id=t>w</p>",
         [](THTMLEdit* e) { e->SetBlockFormat(QStringLiteral("Heading 1")); }, "<h1"},
        {"normal on a paragraph", "<p id=t>w</p>",
         [](THTMLEdit* e) { e->SetBlockFormat(QStringLiteral("Normal")); }, nullptr},
    };
    EditorWindow w;
    THTMLEdit* editor = w.html();
    for (const Case& c : cases) {
        const QString page =
            QStringLiteral("<html><head></head><body>%1</body></html>").arg(QLatin1String(c.page));
        ShowPage(editor, page);
        Select(editor, QStringLiteral("#t"));
        c.set(editor);
        // Read one script round trip after the setter: exactly one command when the state
        // differed, none when it matched.
        EXPECT_EQ(CommandsExecuted(editor), c.result != nullptr ? 1 : 0) << c.name;
        if (c.result != nullptr)
            EXPECT_TRUE(WaitForMarkup(editor, QString::fromUtf8(c.result)))
                << c.name << ": " << editor->DocumentHTML().toStdString();
        else
            EXPECT_EQ(editor->DocumentHTML(), page) << c.name;
    }
}

// After an edit the page is serialised again; a doctype that was written must stay, and none may
// appear when the page had none.
TEST(PageEditor, AnEditedPageKeepsItsDoctypeAndGainsNone) {
    const struct {
        const char* name;
        const char* page;
        const char* start;
    } cases[] = {
        {"with a doctype", "<!DOCTYPE html><html><body><p id=t>a</p></body></html>",
         "<!DOCTYPE html><html><head></head><body>"},
        {"without one", "<html><body><p id=t>a</p></body></html>", "<html><head></head><body>"},
    };
    EditorWindow w;
    THTMLEdit* editor = w.html();
    for (const auto& c : cases) {
        ShowPage(editor, QString::fromUtf8(c.page));
        RunScript(editor, QStringLiteral("document.querySelector('#t').textContent = 'edited'"));
        ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("edited"))) << c.name;
        EXPECT_TRUE(editor->DocumentHTML().startsWith(QString::fromUtf8(c.start)))
            << c.name << ": " << editor->DocumentHTML().toStdString();
    }
}

// Commands given before the document is ready are dropped, not held back for later: after the load
// nothing was executed and no rule appears.
TEST(PageEditor, NoCommandReachesADocumentThatIsNotReady) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    editor->SetDocumentHTML(QStringLiteral("<html><head></head><body><p>w</p></body></html>"));
    // Only just set, the new page cannot have loaded yet, so the commands below reach a document
    // that is not ready.
    EXPECT_FALSE(editor->DocumentReady());
    editor->SetBold(true);
    editor->Execute(QStringLiteral("insertHorizontalRule"));
    ASSERT_TRUE(WaitReady(editor));
    EXPECT_EQ(CommandsExecuted(editor), 0);
    EXPECT_FALSE(editor->DocumentHTML().contains(QStringLiteral("<hr")));
}

// The table the page holds, as "rows x cells" and its attributes.
QString DescribeTable(THTMLEdit* editor) {
    return RunScript(editor,
                     QStringLiteral(
                         "(() => { const t = document.querySelector('table'); if (!t) return '';"
                         " const attrs = (e) => Array.from(e.attributes).map("
                         "   (a) => a.name + '=' + a.value).join(' ');"
                         " const cells = Array.from(t.querySelectorAll('td'));"
                         " const first = attrs(cells[0]);"
                         " return t.rows.length + 'x' + t.rows[0].cells.length + ' | ' + attrs(t)"
                         "   + ' | ' + first + ' | ' + (cells.every((c) => attrs(c) === first)"
                         "   ? 'all alike' : 'cells differ') + ' | '"
                         "   + (t.caption ? t.caption.textContent : '-'); })()"))
        .toString();
}

// The dialog's defaults must give 4 rows of 5 cells; each attribute string starts with a space so
// it can follow a tag name directly.
TEST(PageEditor, TheTableDialogsDefaultsGiveTheTableOfTheParameters) {
    TfrmTable form;
    const TableParameters parameters = MakeTableParameters(form);
    EXPECT_EQ(parameters.Rows, 4);
    EXPECT_EQ(parameters.Columns, 5);
    EXPECT_EQ(parameters.TableAttrs,
              QStringLiteral(" width=100% Border=1 cellPadding=1 cellSpacing=1"));
    EXPECT_EQ(parameters.CellAttrs, QStringLiteral(" bgColor=White noWrap"));
    EXPECT_EQ(parameters.Caption, QString());

    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, QStringLiteral("<html><head></head><body><p>before</p></body></html>"));
    // The mixed-case names in the attribute strings come back lowercased and noWrap comes back
    // with an empty value, because the browser parses the attributes.
    editor->InsertTable(parameters);
    ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("<table")));
    EXPECT_EQ(DescribeTable(editor),
              QStringLiteral("4x5 | width=100% border=1 cellpadding=1 cellspacing=1 | "
                             "bgcolor=White nowrap= | all alike | -"));
}

// Attribute strings from the dialog become attributes only: markup typed into a field stays inside
// an attribute value, and no script or on-handler may reach the page.
TEST(PageEditor, TableParametersBecomeAttributesButNeverScript) {
    struct Case {
        const char* name;
        TableParameters parameters;
        const char* table;
    };
    // TableParameters is filled in field order: rows, columns, table attributes, cell attributes,
    // caption; the first case gives "2x1" and a caption whose "<b>" stays text.
    const Case cases[] = {
        {"wrap and a caption",
         {2, 1, QStringLiteral(" width=50% Border=0 cellPadding=3 cellSpacing=2"),
          QStringLiteral(" bgColor=#FF0000 Wrap"), QStringLiteral("Forms <b>")},
         "2x1 | width=50% border=0 cellpadding=3 cellspacing=2 | bgcolor=#FF0000 wrap= | "
         "all alike | Forms <b>"},
        {"an event handler typed into a field",
         {1, 2, QStringLiteral(" width=100% onmouseover=alert(1) Border=1"),
          QStringLiteral(" bgColor=White\"><script>x()</script> onclick=y() noWrap"), QString()},
         "1x2 | width=100% border=1 | bgcolor=White\"><script>x()</script> nowrap= | "
         "all alike | -"},
    };
    EditorWindow w;
    THTMLEdit* editor = w.html();
    for (const Case& c : cases) {
        ShowPage(editor, QStringLiteral("<html><head></head><body><p>x</p></body></html>"));
        editor->InsertTable(c.parameters);
        ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("<table"))) << c.name;
        EXPECT_EQ(DescribeTable(editor), QString::fromUtf8(c.table)) << c.name;
        // Counts every script element plus every element with any attribute whose name starts with
        // "on"; both must be zero.
        EXPECT_EQ(RunScript(editor, QStringLiteral(
                                        "document.querySelectorAll('script').length + Array.from("
                                        "document.querySelectorAll('*')).filter((e) => Array.from("
                                        "e.attributes).some((a) => /^on/.test(a.name))).length"))
                      .toInt(),
                  0)
            << c.name;
    }
}

// MakeTableParameters throws ConvertError for a row or column field that is no whole number,
// naming the text it could not read.
TEST(PageEditor, ATableFieldThatIsNoNumberFailsTheInsertion) {
    struct Case {
        const char* name;
        const char* rows;
        const char* cols;
        const char* message;
    };
    // An empty field and a fraction are rejected in the same way as letters, with the text quoted
    // in the message.
    const Case cases[] = {
        {"rows are letters", "four", "5", "'four' is not a valid integer value"},
        {"columns are empty", "4", "", "'' is not a valid integer value"},
        {"rows are a fraction", "4.5", "5", "'4.5' is not a valid integer value"},
    };
    TfrmTable form;
    for (const Case& c : cases) {
        form.edRows->setText(QString::fromUtf8(c.rows));
        form.edCols->setText(QString::fromUtf8(c.cols));
        // ADD_FAILURE marks a case that did not throw, since the expected exception is the only
        // passing path.
        try {
            MakeTableParameters(form);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ConvertError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
    }
}

// The table button opens the shared dialog modally; an accept inserts a table, a cancel nothing,
// and a field that is no number throws out of the button.
TEST(PageEditor, TheTableButtonInsertsFromTheSharedDialogAndReportsBadFields) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, QStringLiteral("<html><head></head><body><p>x</p></body></html>"));
    // Shared hands back the same dialog on each call, so the values set here are what the button's
    // dialog shows.
    TfrmTable* form = TfrmTable::Shared(editor);
    form->edRows->setText(QStringLiteral("2"));
    form->edCols->setText(QStringLiteral("3"));
    // A zero-delay timer fires only once the dialog's own event loop runs, so the click lands on
    // the open dialog; Button2 accepts it, as TheSharedDialogKeepsItsValuesBetweenUses shows.
    QTimer::singleShot(0, form, [form] { form->Button2->click(); });
    editor->ToolButton14->trigger();
    ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("<table")));
    EXPECT_TRUE(DescribeTable(editor).startsWith(QStringLiteral("2x3 |")))
        << DescribeTable(editor).toStdString();

    // Undo takes the table away again: it went in as one editing command.
    editor->Execute(QStringLiteral("undo"));
    ASSERT_TRUE(WaitForMarkup(
        editor, [](const QString& markup) { return !markup.contains(QStringLiteral("<table")); }));

    // Cancel inserts nothing; a field that is no number stops the insertion with its error.
    QTimer::singleShot(0, form, [form] { form->Button1->click(); });
    editor->ToolButton14->trigger();
    form->edRows->setText(QStringLiteral("two"));
    QTimer::singleShot(0, form, [form] { form->Button2->click(); });
    // The ConvertError from the field comes out of the trigger itself.
    EXPECT_THROW(editor->ToolButton14->trigger(), ConvertError);
    // The cancelled and the failed insertion sent no command, so the counter still shows only two.
    EXPECT_EQ(CommandsExecuted(editor), 2);  // the first table and the undo
    EXPECT_FALSE(editor->DocumentHTML().contains(QStringLiteral("<table")));
}

// Find must leave the match selected, so the page's selection reads exactly the word searched for.
TEST(PageEditor, FindSelectsTheNextOccurrence) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor,
             QStringLiteral("<html><head></head><body><p>alpha beta gamma</p></body></html>"));
    editor->Find(QStringLiteral("beta"));
    EXPECT_EQ(RunScript(editor, QStringLiteral("getSelection().toString()")).toString(),
              QStringLiteral("beta"));
}

TEST(PageEditor, CopyPutsTheSelectionOnTheClipboard) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, QStringLiteral("<html><head></head><body><p id=t>copied</p></body></html>"));
    QApplication::clipboard()->clear();
    // No text is selected on a freshly loaded page, so Copy starts disabled.
    EXPECT_FALSE(editor->btnCopy->isEnabled());  // nothing selected yet
    Select(editor, QStringLiteral("#t"));
    QSignalSpy updated(editor, &THTMLEdit::ToolbarUpdated);
    // A selection made by script raises no mouse event; a synthetic mouseup makes the editor
    // report the state again and refresh its toolbar.
    RunScript(editor, QStringLiteral("document.dispatchEvent(new MouseEvent('mouseup'))"));
    ASSERT_TRUE(updated.count() > 0 || updated.wait(kWaitMs));
    EXPECT_TRUE(editor->btnCopy->isEnabled());
    // Copy goes to the view that holds the selection, so the view gets the focus first.
    editor->DHTML->setFocus(Qt::OtherFocusReason);
    // The spy exists before Copy is triggered, so a clipboard change made during the trigger is
    // counted.
    QSignalSpy clipboard(QApplication::clipboard(), &QClipboard::dataChanged);
    editor->btnCopy->trigger();
    ASSERT_TRUE(clipboard.count() > 0 || clipboard.wait(kWaitMs));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copied"));
}

// The table commands must change the table around the caret; outside a table they are disabled and
// send nothing.
TEST(PageEditor, TableCommandsWorkInsideTheTable) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    const QString page = QStringLiteral(
        "<html><head></head><body><table><tbody><tr><td id=a>1</td><td id=b>2</td></tr>"
        "<tr><td>3</td><td>4</td></tr></tbody></table></body></html>");
    // Writes each row's colSpans joined by commas, rows joined by semicolons: the two by two page
    // gives "1,1;1,1".
    const auto shape = [&] {
        return RunScript(editor, QStringLiteral("Array.from(document.querySelector('table').rows)"
                                                ".map((r) => Array.from(r.cells).map("
                                                "(c) => c.colSpan).join(',')).join(';')"))
            .toString();
    };
    struct Case {
        const char* name;
        const char* command;
        const char* shape;
    };
    // With the caret in the first row, insertRow gives three rows, insertColumn three cells per
    // row, and deleteRows removes that row, leaving "1,1".
    const Case cases[] = {
        {"insert row", "insertRow", "1,1;1,1;1,1"},
        {"insert column", "insertColumn", "1,1,1;1,1,1"},
        {"delete rows", "deleteRows", "1,1"},
    };
    for (const Case& c : cases) {
        ShowPage(editor, page);
        Select(editor, QStringLiteral("#a"));
        editor->Execute(QLatin1String(c.command));
        EXPECT_EQ(shape(), QLatin1String(c.shape)) << c.name;
    }

    ShowPage(editor, page);
    // The range runs from the start of the first cell's text to the end of the second's, so both
    // cells of the first row are covered.
    RunScript(editor,
              QStringLiteral("(() => { const r = document.createRange();"
                             " r.setStart(document.querySelector('#a').firstChild, 0);"
                             " r.setEnd(document.querySelector('#b').firstChild, 1);"
                             " getSelection().removeAllRanges(); getSelection().addRange(r);"
                             " })()"));
    editor->Execute(QStringLiteral("mergeCells"));
    // The two cells became one spanning two columns, "2;1,1", and the merged cell holds both
    // texts, "12".
    EXPECT_EQ(shape(), QStringLiteral("2;1,1"));
    EXPECT_EQ(
        RunScript(editor, QStringLiteral("document.querySelector('#a').textContent")).toString(),
        QStringLiteral("12"));

    // Outside a table the table commands are not enabled and send nothing.
    ShowPage(editor, QStringLiteral("<html><head></head><body><p id=t>x</p></body></html>"));
    Select(editor, QStringLiteral("#t"));
    editor->Execute(QStringLiteral("insertRow"));
    // The row command is not enabled in a paragraph, so the page never executes it.
    EXPECT_EQ(CommandsExecuted(editor), 0);
}

// Places the caret at offset in the first text of the element selector names.
void PlaceCaret(THTMLEdit* editor, const QString& selector, int offset) {
    RunScript(editor,
              QStringLiteral("(() => { const r = document.createRange();"
                             " r.setStart(document.querySelector('%1').firstChild, %2);"
                             " getSelection().removeAllRanges(); getSelection().addRange(r);"
                             " })()")
                  .arg(selector)
                  .arg(offset));
}

// Focuses the view and lets the focus events run, then answers the widget key events must go to.
QWidget* KeyTarget(THTMLEdit* editor) {
    editor->DHTML->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    return editor->DHTML->focusProxy();
}

// The author goes on typing in the first cell of a table just inserted.
TEST(PageEditor, AfterATableIsInsertedTheCaretIsInItsFirstCell) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, QStringLiteral("<html><head></head><body><p id=t>before</p></body></html>"));
    PlaceCaret(editor, QStringLiteral("#t"), 6);
    // Only the fields set here differ from the defaults of a plain TableParameters.
    TableParameters parameters;
    parameters.Rows = 2;
    parameters.Columns = 3;
    parameters.CellAttrs = QStringLiteral(" noWrap");
    editor->InsertTable(parameters);
    ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("<table")));
    QTest::keyClicks(KeyTarget(editor), QStringLiteral("q"));
    ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("q")));
    // Six cells joined by "|": only the first holds the typed "q", which gives "q|||||".
    EXPECT_EQ(RunScript(editor, QStringLiteral("Array.from(document.querySelectorAll('td'))"
                                               ".map((c) => c.textContent).join('|')"))
                  .toString(),
              QStringLiteral("q|||||"));
}

// While a large table is edited it keeps the column widths it was shown with, so a keystroke
// does not lay the whole table out again; small tables follow their content as the page does.
// None of it reaches the markup.
TEST(PageEditor, ALargeTableKeepsItsColumnsWhileEditedAndTheMarkupKnowsNothingOfIt) {
    // 150 rows of two cells make the large table; the one-cell table stays small.
    QString rows;
    for (int row = 0; row < 150; ++row)
        rows += QStringLiteral("<tr><td>yo %1</td><td>hablo %1</td></tr>").arg(row);
    const QString page = QStringLiteral(
                             "<html><head></head><body><table id=small border=\"1\"><tr><td "
                             "id=s>a</td></tr></table><table id=large border=\"1\">%1</table>"
                             "</body></html>")
                             .arg(rows);
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, page);
    const auto layout = [&](const char* id) {
        return RunScript(editor, QStringLiteral("getComputedStyle(document.getElementById('%1'))"
                                                ".tableLayout")
                                     .arg(QLatin1String(id)))
            .toString();
    };
    const auto firstColumn = [&] {
        return RunScript(editor, QStringLiteral("Math.round(document.getElementById('large')"
                                                ".rows[0].cells[0].getBoundingClientRect()"
                                                ".width)"))
            .toInt();
    };
    // Read from the computed style, since the fixed layout is applied only in the live page.
    EXPECT_EQ(layout("large"), QStringLiteral("fixed"));
    EXPECT_EQ(layout("small"), QStringLiteral("auto"));
    // The first column's width as shown, to compare once text wider than it has been typed.
    const int width = firstColumn();
    // Typed wider than its column, the text wraps in its cell.
    PlaceCaret(editor, QStringLiteral("#large td"), 0);
    // Twenty letters without a break plus a space, wider than the column was laid out.
    QTest::keyClicks(KeyTarget(editor), QStringLiteral("wwwwwwwwwwwwwwwwwwww "));
    ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("wwwwwwwwwwwwwwwwwwww")));
    EXPECT_EQ(firstColumn(), width);
    const QString markup = Flush(editor);
    EXPECT_TRUE(markup.contains(QStringLiteral("<table id=\"large\" border=\"1\"><tbody><tr><td>")))
        << markup.left(400).toStdString();
    // Neither word occurs anywhere in the page as set, so finding either in the markup would mean
    // the editor's layout leaked into it.
    EXPECT_FALSE(markup.contains(QStringLiteral("fixed")));
    EXPECT_FALSE(markup.contains(QStringLiteral("width")));

    // A row inserted through the editor lays the table out from its content again, then keeps
    // it.
    editor->Execute(QStringLiteral("insertRow"));
    // 150 rows of the large table, one of the small one and the inserted row give 152 "<tr>" tags.
    ASSERT_TRUE(WaitForMarkup(editor, [](const QString& m) { return m.count("<tr>") == 152; }));
    EXPECT_EQ(layout("large"), QStringLiteral("fixed"));
    // Laying the table out from its content again lets the long typed word widen the first column.
    EXPECT_GT(firstColumn(), width) << "the wider text widened its column";
}

// Every command joins the editor's history in turn with typing: Ctrl+Z takes the command back
// and then the typing, Ctrl+Y brings both back in order.
TEST(PageEditor, UndoAndRedoCoverEveryCommandInTurnWithTyping) {
    // Each case is one command, typed text comes before it, and the undo and redo keys and buttons
    // must step through both in order.
    struct Case {
        const char* name;
        std::function<void(THTMLEdit*)> run;
    };
    const Case cases[] = {
        {"insert row", [](THTMLEdit* e) { e->ToolButton8->trigger(); }},
        {"insert column", [](THTMLEdit* e) { e->ToolButton19->trigger(); }},
        {"delete rows", [](THTMLEdit* e) { e->ToolButton17->trigger(); }},
        {"merge cells",
         [](THTMLEdit* e) {
             RunScript(
                 e, QStringLiteral("(() => { const r = document.createRange();"
                                   " r.setStart(document.querySelector('#a').firstChild, 0);"
                                   " r.setEnd(document.querySelector('#b').firstChild, 1);"
                                   " getSelection().removeAllRanges(); getSelection().addRange(r);"
                                   " })()"));
             e->ToolButton24->trigger();
         }},
        {"table dialog",
         [](THTMLEdit* e) {
             TfrmTable* form = TfrmTable::Shared(e);
             form->edRows->setText(QStringLiteral("1"));
             form->edCols->setText(QStringLiteral("1"));
             QTimer::singleShot(0, form, [form] { form->Button2->click(); });
             e->ToolButton14->trigger();
         }},
    };
    // The page's shape, as counted below, starts as "2,2".
    const QString page = QStringLiteral(
        "<html><head></head><body><table><tbody><tr><td id=a>1</td><td id=b>2</td></tr>"
        "<tr><td>3</td><td>4</td></tr></tbody></table></body></html>");
    // Counts the cells of each row, rows joined by commas and tables by "|": inserting a row gives
    // "2,2,2", a column "3,3", merging "1,2", and the dialog's 1x1 table adds a "|1" or a "1|"
    // part.
    const auto shape = [](THTMLEdit* editor) {
        return RunScript(editor, QStringLiteral("Array.from(document.querySelectorAll('table'))"
                                                ".map((t) => Array.from(t.rows).map((r) => "
                                                "r.cells.length).join(',')).join('|')"))
            .toString();
    };
    EditorWindow w;
    THTMLEdit* editor = w.html();
    for (const Case& c : cases) {
        ShowPage(editor, page);
        // KeyTarget moves the focus into the view, so it is taken before the caret is placed.
        QWidget* keys = KeyTarget(editor);
        PlaceCaret(editor, QStringLiteral("#a"), 1);
        // Typed as the keyboard types, into the same history.
        RunScript(editor, QStringLiteral("document.execCommand('insertText', false, 'xy')"));
        ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("1xy")))
            << c.name << ": " << editor->DocumentHTML().toStdString();
        const QString before = shape(editor);
        c.run(editor);
        // The condition ignores the flushed markup and asks the page for its shape; the wait only
        // paces the rounds by Edited signals.
        ASSERT_TRUE(WaitForMarkup(editor, [&](const QString&) { return shape(editor) != before; }))
            << c.name;
        const QString after = shape(editor);

        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(WaitForMarkup(editor, [&](const QString&) { return shape(editor) == before; }))
            << c.name << ": " << shape(editor).toStdString();
        // The first undo took back only the command: the typed "xy" is still in the markup.
        EXPECT_TRUE(Flush(editor).contains(QStringLiteral("1xy"))) << c.name;
        QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
        // The second undo reaches the typing and removes it.
        EXPECT_TRUE(WaitForMarkup(editor, [](const QString& markup) {
            return !markup.contains(QStringLiteral("xy"));
        })) << c.name;
        QTest::keyClick(keys, Qt::Key_Y, Qt::ControlModifier);
        // Redo brings the typing back first, while the table keeps its earlier shape.
        EXPECT_TRUE(WaitForMarkup(editor, QStringLiteral("1xy"))) << c.name;
        EXPECT_EQ(shape(editor), before) << c.name;
        editor->ToolButton11->trigger();  // the Redo button
        EXPECT_TRUE(WaitForMarkup(editor, [&](const QString&) { return shape(editor) == after; }))
            << c.name << ": " << shape(editor).toStdString();
        editor->ToolButton10->trigger();  // the Undo button
        EXPECT_TRUE(WaitForMarkup(editor, [&](const QString&) { return shape(editor) == before; }))
            << c.name;
    }
}

// The project keeps every page on one line; a line break of a formatted block survives that.
TEST(PageEditor, ShiftEnterLineBreaksSurviveTheOneLinePage) {
    // A Shift+Enter break in a block must survive the page being stored on one line and shown
    // again.
    struct Case {
        const char* name;
        const char* page;
        const char* block;  // the block the caret is in
        int offset;
        const char* text;  // the block's text when the stored page is shown again
    };
    // Offset 3 falls between "one" and "two"; in the second case offset 0 puts the break before
    // all text, "\none".
    const Case cases[] = {
        {"formatted block", "<pre id=t>onetwo</pre>", "#t", 3, "one\ntwo"},
        {"at the start of a formatted block", "<pre id=t>one</pre>", "#t", 0, "\none"},
        {"white space kept by style", "<div id=t style='white-space:pre-wrap'>onetwo</div>", "#t",
         3, "one\ntwo"},
        {"paragraph", "<p id=t>onetwo</p>", "#t", 3, "one\ntwo"},
    };
    EditorWindow w;
    THTMLEdit* editor = w.html();
    for (const Case& c : cases) {
        ShowPage(
            editor,
            QStringLiteral("<html><head></head><body>%1</body></html>").arg(QLatin1String(c.page)));
        QWidget* keys = KeyTarget(editor);
        PlaceCaret(editor, QLatin1String(c.block), c.offset);
        QTest::keyClick(keys, Qt::Key_Return, Qt::ShiftModifier);
        // Accepts either form the editor may write for the break: the entity for a newline, or a
        // br element.
        ASSERT_TRUE(WaitForMarkup(editor,
                                  [](const QString& markup) {
                                      return markup.contains(QStringLiteral("&#10;")) ||
                                             markup.contains(QStringLiteral("<br"));
                                  }))
            << c.name << ": " << editor->DocumentHTML().toStdString();
        // Passed through RemoveLineBreaks, as the project stores the page, then shown again from
        // that string.
        const QString stored =
            QString::fromStdU16String(RemoveLineBreaks(Flush(editor).toStdU16String()));
        ShowPage(editor, stored);
        // innerText shows the break as a newline, so the expected text holds "\n" at the caret's
        // place.
        EXPECT_EQ(RunScript(editor, QStringLiteral("document.querySelector('%1').innerText")
                                        .arg(QLatin1String(c.block)))
                      .toString(),
                  QString::fromUtf8(c.text))
            << c.name << ": " << stored.toStdString();
    }
}

// A page beyond what a data address holds loads, and the page before it never shows
// under the new one's name meanwhile; a keystroke then costs no copy of the page.
TEST(PageEditor, AnyPageSizeLoads) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, QStringLiteral("<html><head></head><body><p id=t>small</p></body></html>"));
    // Rows are appended until the page reaches 1536 * 1024 = 1,572,864 UTF-16 units, with the
    // paragraphs t and end around the table.
    QString big = QStringLiteral("<html><head></head><body><p id=t>big</p><table>");
    while (big.size() < 1536 * 1024)
        big += QStringLiteral("<tr><td>form</td><td>parl\u00e9</td><td>note</td></tr>");
    big += QStringLiteral("</table><p id=end>end</p></body></html>");
    editor->SetDocumentHTML(big);
    // Visible straight after the set, before loading finishes.
    EXPECT_TRUE(editor->LoadingCover->isVisible());

    // Typing while the page loads reaches neither page.
    QTest::keyClicks(editor->DHTML->focusProxy(), QStringLiteral("lost"));
    // A page this size takes the browser seconds to parse, many more under the sanitizers.
    ASSERT_TRUE(WaitReady(editor, 6 * kWaitMs));
    EXPECT_FALSE(editor->LoadingCover->isVisible());
    EXPECT_EQ(
        RunScript(editor, QStringLiteral("document.querySelector('#end').textContent")).toString(),
        QStringLiteral("end"));
    // Unedited, the flushed markup is still the exact string set, even at this size.
    EXPECT_EQ(Flush(editor), big);

    QWidget* keys = KeyTarget(editor);
    PlaceCaret(editor, QStringLiteral("#t"), 3);
    // "big" with the caret at offset 3 followed by the typed "ger" gives "bigger".
    QTest::keyClicks(keys, QStringLiteral("ger"));
    // Read at once, as the main window does when the author saves right after typing.
    const QString markup = Flush(editor);
    EXPECT_TRUE(markup.contains(QStringLiteral("<p id=\"t\">bigger</p>")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<p id=\"end\">end</p>")));
    // The keys typed during the load reached neither page.
    EXPECT_FALSE(markup.contains(QStringLiteral("lost")));
}

// The page is kept out of sight while it loads (so that it is laid out once, not once per part
// that arrives) and is seen again once ready, also when it loaded while the editor was hidden.
TEST(PageEditor, ALoadedPageIsSeenAgainWhereverItLoaded) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    // The page's own view of whether it can be seen.
    const auto visibility = [editor] {
        return RunScript(editor, QStringLiteral("document.visibilityState")).toString();
    };
    ShowPage(editor, QStringLiteral("<html><body><p>shown</p></body></html>"));
    EXPECT_EQ(visibility(), QStringLiteral("visible"));

    w.window->hide();
    // Loaded while the window is hidden, so the page reports itself hidden.
    ShowPage(editor, QStringLiteral("<html><body><p>loaded while hidden</p></body></html>"));
    EXPECT_EQ(visibility(), QStringLiteral("hidden"));
    // The spy exists before show(), so a visibility change made during show() is counted.
    QSignalSpy seen(editor->DHTML->page(), &QWebEnginePage::visibleChanged);
    w.window->show();
    // If show() already made the page visible the signal has come and gone, and waiting would only
    // time out.
    if (!editor->DHTML->page()->isVisible()) {
        ASSERT_TRUE(seen.wait(kWaitMs));
    }
    EXPECT_EQ(visibility(), QStringLiteral("visible"));
    EXPECT_EQ(RunScript(editor, QStringLiteral("document.body.textContent")).toString(),
              QStringLiteral("loaded while hidden"));
}

// Reads are answered in order and never after the editor is gone; a page that does not answer
// holds a read back.
TEST(PageEditor, FlushAnswersInOrderAndNeverAfterTheEditorIsGone) {
    // Held by pointer so the editor can be destroyed while a read is still waiting for its answer.
    auto w = std::make_unique<EditorWindow>();
    THTMLEdit* editor = w->html();
    // Before the document is ready it answers at once.
    editor->SetDocumentHTML(QStringLiteral("<html><body><p>set</p></body></html>"));
    bool atOnce = false;
    // Before the document is ready the answer comes synchronously, inside the call itself.
    editor->FlushDocument([&] { atOnce = true; });
    EXPECT_TRUE(atOnce);
    ASSERT_TRUE(WaitReady(editor));

    RunScript(editor, QStringLiteral("document.body.textContent = 'one'"));
    QStringList answers;
    QEventLoop loop;
    // Two reads queued one after the other; only the second quits the loop, so the first must have
    // answered before it.
    editor->FlushDocument([&] { answers << QStringLiteral("a:") + editor->DocumentHTML(); });
    editor->FlushDocument([&] {
        answers << QStringLiteral("b:") + editor->DocumentHTML();
        loop.quit();
    });
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_TRUE(answers[0].startsWith(QStringLiteral("a:"))) << answers[0].toStdString();
    EXPECT_TRUE(answers[0].contains(QStringLiteral("<body>one</body>")));
    EXPECT_TRUE(answers[1].contains(QStringLiteral("<body>one</body>")));

    // A page that does not answer holds the read back: no older copy is handed on instead.
    RunScript(editor, QStringLiteral("parlanEditor.flush = () => {};"
                                     " document.body.textContent = 'two'"));
    bool late = false;
    editor->FlushDocument([&] { late = true; });
    // Waits three times the editor's key wait plus half a second; by then no answer may have been
    // made from an older copy of the markup.
    QTest::qWait(3 * THTMLEdit::kKeyWaitMs + 500);
    EXPECT_FALSE(late);

    // The editor goes before the page answers: the read is never answered.
    int called = 0;
    editor->FlushDocument([&] { ++called; });
    // Destroys the window and the editor with this read still waiting.
    w.reset();
    QEventLoop rest;
    // Half a second for any late answer to arrive, which must not call the callback.
    QTimer::singleShot(500, &rest, &QEventLoop::quit);
    rest.exec();
    EXPECT_EQ(called, 0);
}

// The page's own scripts never run, it reaches nothing off the machine, and of the machine's
// files only its pictures.
TEST(PageEditor, APagesScriptsNeverRunAndItReadsOnlyItsPictures) {
    // Two 4 by 3 pictures, a file holding "SECRET", and an empty page file in a scratch folder.
    test::ScratchFolder folder("parlan-editor");
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "near.png").string())));
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "far away.png").string())));
    folder.write("secret.html", "<p>SECRET</p>");
    folder.write("page.html", "");
    // A local server stands for the network: the page names a stylesheet, a picture and a frame on
    // it, and any request would show up as a connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString remote = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    const QString page =
        QStringLiteral(
            "<html><head><link rel=stylesheet href='%1s.css'></head>"
            "<body onload=\"document.body.setAttribute('data-ran', 'load')\">"
            "<script>document.body.setAttribute('data-ran', 'script')</script>"
            "<img id=bad src='missing.png' onerror=\"document.body.setAttribute('data-ran', "
            "'error')\"><img id=near src='near.png'><img id=far src='%2'>"
            "<img src='%1p.png'><iframe id=frame src='secret.html'></iframe>"
            "<iframe src='%1f.html'></iframe></body></html>")
            .arg(remote, QString::fromStdString((folder / "far away.png").string()));
    EditorWindow w;
    THTMLEdit* editor = w.html();
    // Loading the empty page file first lets the relative name near.png be found in the folder.
    editor->LoadFromFile(QString::fromStdString((folder / "page.html").string()));
    ASSERT_TRUE(WaitReady(editor));
    editor->SetDocumentHTML(page);
    ASSERT_TRUE(WaitReady(editor));
    // A spy made after the ready wait, so a load that already finished is accepted through its
    // count.
    QSignalSpy loaded(editor->DHTML, &QWebEngineView::loadFinished);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(kWaitMs));

    // Each of the page's scripts, its onload and the onerror of the missing picture would have set
    // data-ran; String(null) gives "null" when none ran.
    EXPECT_EQ(RunScript(editor, QStringLiteral("String(document.body.getAttribute('data-ran'))"))
                  .toString(),
              QStringLiteral("null"));
    // A relative name and an absolute path with a space in it both load, each giving the picture's
    // width of 4.
    EXPECT_EQ(
        RunScript(editor, QStringLiteral("document.querySelector('#near').naturalWidth")).toInt(),
        4);
    EXPECT_EQ(
        RunScript(editor, QStringLiteral("document.querySelector('#far').naturalWidth")).toInt(),
        4);
    // The frame pointing at secret.html must not show the file's contents to the page.
    EXPECT_FALSE(RunScript(editor, QStringLiteral("(() => { const d = document.querySelector("
                                                  "'#frame').contentDocument; return d ? "
                                                  "d.documentElement.outerHTML : ''; })()"))
                     .toString()
                     .contains(QStringLiteral("SECRET")));
    EXPECT_FALSE(server.hasPendingConnections());
    // Gives a request 200 milliseconds more to arrive, and none may.
    EXPECT_FALSE(server.waitForNewConnection(200));
    // Kept as written all the same.
    RunScript(editor, QStringLiteral("document.body.appendChild(document.createElement('hr'))"));
    const QString markup = Flush(editor);
    EXPECT_TRUE(markup.contains(QStringLiteral("<script>document.body.setAttribute")));
    EXPECT_TRUE(markup.contains(QStringLiteral("onerror=")));
}

// A link keeps its address exactly, query and ampersand included, and an inserted picture keeps
// its absolute path in src.
TEST(PageEditor, ImagesKeepTheirAbsolutePathAndLinksTheirAddress) {
    test::ScratchFolder folder("parlan-editor");
    // The file is no real picture; only its path is checked, not whether it shows.
    const auto picture = folder.write("flag pic.png", "not really a picture");
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, QStringLiteral("<html><head></head><body><p id=t>word</p></body></html>"));
    Select(editor, QStringLiteral("#t"));
    editor->InsertHyperlink(QStringLiteral("https://example.org/a?b=1&c=2"));
    ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("<a ")));
    EXPECT_EQ(RunScript(editor, QStringLiteral("document.querySelector('a').getAttribute('href')"))
                  .toString(),
              QStringLiteral("https://example.org/a?b=1&c=2"));
    editor->InsertImage(QString::fromStdString(picture.string()));
    ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("<img")));
    EXPECT_EQ(RunScript(editor, QStringLiteral("document.querySelector('img').getAttribute('src')"))
                  .toString(),
              QString::fromStdString(picture.string()));
}

// Pictures are named by paths: a "#", "?" or "%" in a file name is part of it, never a
// fragment, a query or an escape, whether the page came with the picture or it was inserted.
TEST(PageEditor, PicturesWhoseNamesLookLikeAddressesShow) {
    test::ScratchFolder folder("parlan-editor");
    struct Case {
        const char* name;
        const char* file;
        int width;
    };
    // Each picture has its own width, so the list of shown widths tells which files loaded; the
    // order of the cases is the order of the pictures.
    const Case cases[] = {
        {"hash", "a#b.png", 5},
        {"question mark", "what?.png", 6},
        {"percent", "50%.png", 7},
        {"percent and hex digits", "x%41.png", 9},
        {"ampersand folder", "o&x/flag.png", 10},
    };
    // A picture that a wrongly decoded name would find instead of the right one.
    QImage decoy(13, 2, QImage::Format_RGB32);
    // Thirteen pixels wide, so if it is shown instead of the right picture the width list shows 13
    // in its place.
    decoy.fill(Qt::red);
    ASSERT_TRUE(decoy.save(QString::fromStdString((folder / "xA.png").string())));
    // A folder with an ampersand in its name, so the last case's path holds one.
    std::filesystem::create_directories(folder / "o&x");
    QString body;
    for (const Case& c : cases) {
        QImage image(c.width, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString path = QString::fromStdString((folder / c.file).string());
        ASSERT_TRUE(image.save(path, "PNG")) << c.name;
        // The path is escaped for the attribute, so the folder's ampersand is written as an entity
        // and the parser reads it back as the plain character.
        body += QStringLiteral("<img src=\"%1\">").arg(path.toHtmlEscaped());
    }
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor,
             QStringLiteral("<html><head></head><body><p id=t>x</p>%1</body></html>").arg(body));
    const auto widths = [&] {
        return RunScript(editor,
                         QStringLiteral("Array.from(document.images).map((i) => "
                                        "Math.round(i.getBoundingClientRect().width)).join(',')"))
            .toString();
    };
    QStringList expected;
    for (const Case& c : cases) expected << QString::number(c.width);
    // Each picture is shown at its own size once it has loaded.
    QElapsedTimer waited;
    waited.start();
    while (widths() != expected.join(',') && waited.elapsed() < kWaitMs) QTest::qWait(50);
    // Expects "5,6,7,9,10", each picture at its own width.
    EXPECT_EQ(widths(), expected.join(','));

    // The markup keeps the paths as they were written.
    RunScript(editor, QStringLiteral("document.body.appendChild(document.createElement('hr'))"));
    const QString markup = Flush(editor);
    // The serialiser escapes ampersands in attribute values, so each path is looked for in its
    // escaped form.
    for (const Case& c : cases)
        EXPECT_TRUE(
            markup.contains(QString::fromStdString((folder / c.file).string()).toHtmlEscaped()))
            << c.name << ": " << markup.toStdString();

    // A picture inserted by the author shows the same way.
    ShowPage(editor, QStringLiteral("<html><head></head><body><p id=t>x</p></body></html>"));
    Select(editor, QStringLiteral("#t"));
    // An inserted picture whose name holds "#" must show just as a loaded one does, at width 5.
    editor->InsertImage(QString::fromStdString((folder / "a#b.png").string()));
    waited.restart();
    while (widths() != QLatin1String("5") && waited.elapsed() < kWaitMs) QTest::qWait(50);
    EXPECT_EQ(widths(), QStringLiteral("5"));
}

// Files load with their declared charset and are saved back byte for byte; a failed load leaves
// the editor's file name as it was.
TEST(PageEditor, LoadsAndSavesFilesAsTheyAre) {
    test::ScratchFolder folder("parlan-editor");
    // The body is two accented letters around a t, written as UTF-8 bytes.
    const std::string page =
        "<html><head><meta charset=\"utf-8\"></head><body>\xc3\xa9t\xc3\xa9</body></html>";
    const auto source = folder.write("page.html", page);
    EditorWindow w;
    THTMLEdit* editor = w.html();
    editor->LoadFromFile(QString::fromStdString(source.string()));
    // Available at once, before the page has loaded, decoded by the meta charset.
    EXPECT_EQ(editor->DocumentHTML(), QString::fromUtf8(page));
    EXPECT_EQ(editor->FileName(), QString::fromStdString(source.string()));
    ASSERT_TRUE(WaitReady(editor));
    EXPECT_EQ(RunScript(editor, QStringLiteral("document.body.textContent")).toString(),
              QStringLiteral("\u00e9t\u00e9"));

    RunScript(editor, QStringLiteral("document.body.textContent = 'new'"));
    ASSERT_TRUE(WaitForMarkup(editor, QStringLiteral("new")));
    editor->SaveClick();  // the path last used: no dialog
    // The file holds the markup written out as UTF-8.
    EXPECT_EQ(test::readFile(source), editor->DocumentHTML().toStdString());

    // A charset that Qt cannot decode still loads every byte and saves them back as they were.
    const std::string westernPage =
        "<html><head><meta charset=\"windows-1252\"></head><body>caf\xe9</body></html>";
    const auto western = folder.write("western.htm", westernPage);
    editor->LoadFromFile(QString::fromStdString(western.string()));
    EXPECT_TRUE(editor->DocumentHTML().contains(QStringLiteral("caf\u00e9")))
        << editor->DocumentHTML().toStdString();
    const auto copy = folder / "copy.htm";
    editor->SaveToFile(QString::fromStdString(copy.string()));
    // The bytes written are exactly the ones read, in their own charset, not converted to UTF-8.
    EXPECT_EQ(test::readFile(copy), westernPage);
    EXPECT_EQ(editor->FileName(), QString::fromStdString(copy.string()));

    EXPECT_THROW(editor->LoadFromFile(QString::fromStdString((folder / "missing.html").string())),
                 std::runtime_error);
    // The failed load left the name of the last file saved.
    EXPECT_EQ(editor->FileName(), QString::fromStdString(copy.string()));
}

// The toolbars stay hidden until the check box is ticked; they appear in a fixed order, the font
// box lists each family once and the size box the sizes 1 to 7.
TEST(PageEditor, ToolbarsShowOnlyWhenAsked) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    EXPECT_FALSE(editor->CheckBox1->isChecked());
    EXPECT_EQ(editor->CheckBox1->text(), QStringLiteral("Show HTML toolbars"));
    EXPECT_FALSE(editor->CoolBar1->isVisible());
    editor->CheckBox1->click();
    EXPECT_TRUE(editor->CoolBar1->isVisible());
    const QList<QToolBar*> bars = {editor->ToolBar1, editor->ToolBar2, editor->ToolBar3,
                                   editor->ToolBar4};
    QStringList titles;
    int previous = -1;
    for (QToolBar* bar : bars) {
        titles << bar->windowTitle();
        // Each toolbar must come after the one before it in CoolBar1's layout, so the indexes
        // rise.
        const int index = editor->CoolBar1->layout()->indexOf(bar);
        EXPECT_GT(index, previous) << bar->windowTitle().toStdString();
        previous = index;
    }
    EXPECT_EQ(titles.mid(0, 3),
              (QStringList{QStringLiteral("Standard"), QStringLiteral("Formatting"),
                           QStringLiteral("Table")}));
    // Every action of the fourth toolbar is hidden.
    for (QAction* action : editor->ToolBar4->actions()) EXPECT_FALSE(action->isVisible());
    // Each family once, by the name a page gives it.
    QStringList families;
    for (int i = 0; i < editor->cbFontName->count(); ++i)
        families << editor->cbFontName->itemText(i);
    // removeDuplicates answers how many entries it removed, so zero means each family appears
    // once.
    EXPECT_EQ(families.removeDuplicates(), 0);
    EXPECT_TRUE(families.filter(QStringLiteral("[")).isEmpty());
    // Qt may name a family as "Family [Foundry]"; each must appear in the box under its name
    // before " [".
    for (const QString& family : QFontDatabase::families())
        EXPECT_TRUE(families.contains(family.section(QStringLiteral(" ["), 0, 0)))
            << family.toStdString();
    QStringList sizes;
    for (int i = 0; i < editor->cbFontSize->count(); ++i) sizes << editor->cbFontSize->itemText(i);
    EXPECT_EQ(sizes, (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_FALSE(editor->btnPrint->isEnabled());
    editor->CheckBox1->click();
    EXPECT_FALSE(editor->CoolBar1->isVisible());
}

// At the window's default width every command shows, with a larger font too.
TEST(PageEditor, EveryCommandShowsAt900Pixels) {
    const QFont before = QApplication::font();
    for (const int points : {before.pointSize(), 12}) {
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
        EditorWindow w;
        THTMLEdit* editor = w.html();
        editor->CheckBox1->click();
        QApplication::processEvents();
        // Ticking the check box must not widen the window beyond the 900 pixels it was given.
        ASSERT_EQ(w.window->width(), 900);
        for (QToolBar* bar : editor->CoolBar1->findChildren<QToolBar*>()) {
            for (QAction* action : bar->actions()) {
                // Separators and hidden actions have no button to check.
                if (action->isSeparator() || !action->isVisible()) continue;
                QWidget* button = bar->widgetForAction(action);
                ASSERT_NE(button, nullptr) << action->text().toStdString();
                EXPECT_TRUE(button->isVisible())
                    << points << " pt: " << action->text().toStdString();
                // Maps the button's top-right corner into window coordinates; its x may not pass
                // 900.
                EXPECT_LE(button->mapTo(w.window.get(), QPoint(button->width(), 0)).x(), 900)
                    << points << " pt: " << action->text().toStdString();
            }
        }
    }
    // Restores the application font the loop changed, so later tests see the original one.
    QApplication::setFont(before);
}

// The font box names the family the text is shown in, the style box the caret's block, and
// both follow the caret however it moves.
TEST(PageEditor, TheBoxesFollowTheCaret) {
    // The font box shows the family the browser renders the block in, and the style box the name
    // of the caret's block.
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, QStringLiteral("<html><head></head><body><h2 id=h>head</h2><p id=p>text</p>"
                                    "<pre id=m>code</pre><table><tr><td id=c>cell</td></tr>"
                                    "</table></body></html>"));
    // The expected families come from the page's settings: the fixed font for preformatted text,
    // the standard font elsewhere.
    QWebEngineSettings* settings = editor->DHTML->page()->settings();
    const struct {
        const char* name;
        const char* block;
        const char* style;
        QString font;
    } cases[] = {
        {"heading", "#h", "Heading 2", settings->fontFamily(QWebEngineSettings::StandardFont)},
        {"paragraph", "#p", "Normal", settings->fontFamily(QWebEngineSettings::StandardFont)},
        {"formatted", "#m", "Formatted", settings->fontFamily(QWebEngineSettings::FixedFont)},
        {"text right in a cell", "#c", "Normal",
         settings->fontFamily(QWebEngineSettings::StandardFont)},
    };
    for (const auto& c : cases) {
        QSignalSpy updated(editor, &THTMLEdit::ToolbarUpdated);
        PlaceCaret(editor, QLatin1String(c.block), 1);
        // The style box follows the caret only after a toolbar update, which may take several.
        while (editor->cbFontStyle->currentText() != QLatin1String(c.style))
            ASSERT_TRUE(updated.wait(kWaitMs)) << c.name;
        EXPECT_EQ(editor->cbFontName->currentText(), c.font) << c.name;
        // No foundry suffix in brackets may show in the font box.
        EXPECT_FALSE(editor->cbFontName->currentText().contains(QLatin1Char('['))) << c.name;
    }
}

// The block formats are filled into the style box once; a second page does not add them again.
TEST(PageEditor, DocumentCompleteFillsTheBlockFormatsOnce) {
    EditorWindow w;
    THTMLEdit* editor = w.html();
    ShowPage(editor, QStringLiteral("<html><head></head><body><h2 id=t>w</h2></body></html>"));
    ASSERT_FALSE(editor->BlockFormats().isEmpty());
    EXPECT_TRUE(editor->BlockFormats().contains(QStringLiteral("Heading 2")));
    const int count = editor->cbFontStyle->count();
    // The style box holds exactly the block formats the editor reports.
    EXPECT_EQ(count, editor->BlockFormats().size());
    ShowPage(editor, QStringLiteral("<html><head></head><body><p>x</p></body></html>"));
    EXPECT_EQ(editor->cbFontStyle->count(), count);

    // A click into the heading shows its style.
    QSignalSpy updated(editor, &THTMLEdit::ToolbarUpdated);
    ShowPage(editor, QStringLiteral("<html><head></head><body><h2 id=t>w</h2></body></html>"));
    Select(editor, QStringLiteral("#t"));
    // Drops the updates the load and the selection caused, so the check below waits for the one
    // the mouseup brings.
    updated.clear();
    RunScript(editor, QStringLiteral("document.dispatchEvent(new MouseEvent('mouseup'))"));
    ASSERT_TRUE(updated.count() > 0 || updated.wait(kWaitMs));
    EXPECT_EQ(editor->cbFontStyle->currentText(), QStringLiteral("Heading 2"));
}

// The table dialog opens with fixed defaults: 4 rows, 5 columns, full width, border, padding and
// spacing 1, and white cells that do not wrap.
TEST(TableForm, StartsWithTheDefaults) {
    TfrmTable form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Table Properties"));
    const QStringList fields = {form.edRows->text(),    form.edCols->text(),
                                form.edWidth->text(),   form.edTBorder->text(),
                                form.edCaption->text(), form.cmbTableBGColor->currentText(),
                                form.edPad->text(),     form.edSpace->text()};
    EXPECT_EQ(fields, (QStringList{"4", "5", "100", "1", "", "White", "1", "1"}));
    EXPECT_TRUE(form.cmbTableBGColor->isEditable());
    QStringList items;
    for (int i = 0; i < form.cmbTableBGColor->count(); ++i)
        items << form.cmbTableBGColor->itemText(i);
    EXPECT_EQ(items, (QStringList{"Black", "White", "Red", "Blue", "Yellow", "Green"}));
    // Ticked by default; the label reads "No Wrap", and the ticked box gives the cells their
    // noWrap attribute.
    EXPECT_TRUE(form.chkWrap->isChecked());
    EXPECT_EQ(form.chkWrap->text(), QStringLiteral("No Wrap"));
}

TEST(TableForm, ColoursAreWrittenAsHtml) {
    struct Case {
        const char* name;
        QColor color;
        const char* html;
    };
    // Colours are written as "#" and six upper-case hex digits; a colour given in HSV is converted
    // first, so hue 120 at full saturation and value gives "#00FF00".
    const Case cases[] = {
        {"red", QColor(255, 0, 0), "#FF0000"},
        {"blue", QColor(0, 0, 255), "#0000FF"},
        {"mixed digits", QColor(0x0a, 0xbc, 0x9f), "#0ABC9F"},
        {"a colour not held as RGB", QColor::fromHsv(120, 255, 255), "#00FF00"},
    };
    TfrmTable form;
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToHtml(c.color), QLatin1String(c.html)) << c.name;
        // ApplyColor writes the HTML form into the colour box, and that text goes into the cell
        // attributes.
        form.ApplyColor(c.color);
        EXPECT_EQ(form.cmbTableBGColor->currentText(), QLatin1String(c.html)) << c.name;
        EXPECT_EQ(MakeTableParameters(form).CellAttrs,
                  QStringLiteral(" bgColor=%1 noWrap").arg(QLatin1String(c.html)))
            << c.name;
    }
}

// A typed colour name is not converted: the cell attribute gets exactly the text in the box.
TEST(TableForm, TypedColourNamesPassUnchanged) {
    TfrmTable form;
    for (const QString& name : {QStringLiteral("Olive"), QStringLiteral("Red")}) {
        form.cmbTableBGColor->setCurrentText(name);
        EXPECT_EQ(MakeTableParameters(form).CellAttrs,
                  QStringLiteral(" bgColor=") + name + QStringLiteral(" noWrap"));
    }
}

// Shared hands back one dialog, parented to the editor's window, that keeps what the author last
// entered even after Cancel is not used.
TEST(TableForm, TheSharedDialogKeepsItsValuesBetweenUses) {
    EditorWindow w;
    TfrmTable* form = TfrmTable::Shared(w.editor);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), w.window.get());
    // The timer fires inside exec(), so the changes and the click act on the open dialog and
    // Button2 accepts it.
    QTimer::singleShot(0, form, [form] {
        form->edRows->setText(QStringLiteral("7"));
        form->chkWrap->setChecked(false);
        form->Button2->click();
    });
    EXPECT_EQ(form->exec(), QDialog::Accepted);
    TfrmTable* again = TfrmTable::Shared(w.editor);
    EXPECT_EQ(again, form);
    EXPECT_EQ(again->edRows->text(), QStringLiteral("7"));
    EXPECT_FALSE(again->chkWrap->isChecked());
    // Button1 rejects the dialog.
    QTimer::singleShot(0, again, [again] { again->Button1->click(); });
    EXPECT_EQ(again->exec(), QDialog::Rejected);
}

}  // namespace
}  // namespace parlan::constructor
