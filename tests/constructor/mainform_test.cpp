// The constructor's main window on real widgets: projects made, edited, saved and read back the
// way an author does it, the actions and their shortcuts, and errors shown by the default handler.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWebEngineView>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "constructor/app/BusyProgress.h"
#include "constructor/app/MainForm.h"
#include "constructor/compileform/CompileForm.h"
#include "constructor/editor/HTMLEdit.h"
#include "constructor/editor/PlainPageEditor.h"
#include "constructor/project/ProjectFile.h"
#include "constructor/project/html_constants.h"
#include "constructor/snippets/XmlForm.h"
#include "engine/qpm/reader/qpm.h"
#include "gui/Application.h"
#include "parlan_version.h"
#include "platform/files/atomic_file.h"
#include "platform/text/utf.h"
#include "tests/desktop/url_opener.h"
#include "tests/support/scratch_folder.h"

namespace parlan::constructor {
namespace {

// The window title is this prefix followed by the project's file name, as in "untitled.txt" or
// "spanish.txt" below. With no project open it is the prefix alone. Tests compare against the
// prefix with the expected name appended.
const QString kCaption = QStringLiteral("Parlan Quick Paradigm Module (QPM) Constructor - ");

// Collects every row's text in list order, so a whole list compares against one QStringList. An
// empty list gives an empty QStringList.
QStringList Texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Does the same for a combo box, reading itemText for each index rather than the current text
// only.
QStringList Texts(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

/// A page editor that learns what was typed a moment after the keystroke, as the web editor
/// does: the markup it answers lags behind its text box until it is flushed.
class LaggingEditor final : public TPageEditor {
public:
    // The text box is the focus proxy, so focus given to the editor lands in the box that takes
    // the keys, as WritePage and TypingTarget need. Clear at the end loads the new-page template,
    // so a fresh editor answers the same markup the other editors start with.
    explicit LaggingEditor(QWidget* parent) : TPageEditor(parent), text_(new QPlainTextEdit(this)) {
        setFocusProxy(text_);
        Clear();
    }
    // Answers only the last flushed or set markup, never the live text box. This is what keeps
    // typed letters out of view until FlushDocument has run.
    QString DocumentHTML() const override { return markup_; }
    // Setting markup writes both copies. After a set, the box and the answer agree and nothing is
    // pending.
    void SetDocumentHTML(const QString& html) override {
        text_->setPlainText(html);
        markup_ = html;
    }
    void Clear() override {
        SetDocumentHTML(QString::fromStdU16String(std::u16string(kNewPageTemplate)));
    }
    // The copy is taken 30 ms later on a single-shot timer whose context is this editor, and only
    // then is done called. A caller that reads DocumentHTML before done runs gets the older
    // markup. If the editor is destroyed first, the timer's call is dropped with it and done never
    // runs.
    void FlushDocument(std::function<void()> done) override {
        QTimer::singleShot(30, this, [this, done = std::move(done)] {
            markup_ = text_->toPlainText();
            done();
        });
    }
    QPlainTextEdit* TextBox() const { return text_; }

private:
    QPlainTextEdit* text_;
    QString markup_;
};

// Matches TMainForm::EditorFactory. Passing it to MainWindow gives the window the plain page
// editor instead of its own.
TPageEditor* MakePlainEditor(QWidget* parent) {
    return new TPlainPageEditor(parent);
}

// Same factory shape for the lagging editor, used where a test needs the page's markup to trail
// the typing.
TPageEditor* MakeLaggingEditor(QWidget* parent) {
    return new LaggingEditor(parent);
}

/// A window with its tool windows, in a program folder of its own.
class MainWindow {
public:
    // An empty factory, the default, leaves the choice to the program: the web editor. The EXPECT
    // on activation records a failure but lets the test go on, since key clicks and focus changes
    // only reach an active window.
    explicit MainWindow(const std::filesystem::path& programFolder,
                        const TMainForm::EditorFactory& makeEditor = {})
        : window(std::make_unique<TMainForm>(QString::fromStdString(programFolder.string()),
                                             nullptr, makeEditor)) {
        // The window keeps pointers to both tool windows; they are members of this helper,
        // declared ahead of the window.
        window->SetToolWindows(&compileForm, &xmlForm);
        // Information messages such as "File saved." are collected here instead of being shown in
        // a box. They need no dialog answer, and tests compare the list.
        window->SetInformationHandler([this](const QString& m) { information << m; });
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    TMainForm& operator*() const { return *window; }
    // The star and arrow reach the TMainForm itself. Tests write w->Member for the window and
    // w.Method for this helper.
    TMainForm* operator->() const { return window.get(); }

    /// Waits until the work the window was asked for has run.
    void Settle() const {
        // Returns at once when the window has nothing queued. Otherwise the spy is made before
        // waiting, and it waits up to 15 s for Settled, the window's signal that its queued work
        // has run.
        if (!window->Busy()) return;
        QSignalSpy settled(window.get(), &TMainForm::Settled);
        EXPECT_TRUE(settled.wait(15000)) << "the window's work never ran";
    }

    /// Types a page into the page editor and leaves it, as an author does.
    void WritePage(const QString& html) const {
        // Focus goes into the editor first, and events are processed so the editor is really
        // entered. The markup set next is then stored when focus leaves for EditWord, the same
        // path a typing author takes.
        window->HTMLEdit1->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        window->HTMLEdit1->SetDocumentHTML(html);
        window->EditWord->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Leaving the editor may queue work behind a read of the page, so the caller sees the
        // project only after that work has run.
        Settle();
    }

    void AddTense(const QString& name) const {
        window->EditTense->setText(name);
        // The click goes to the real button, so the window's own handling runs. With an empty edit
        // nothing is added, as the advanced-project test shows.
        QTest::mouseClick(window->ButtonNewTense, Qt::LeftButton);
        Settle();
    }

    void AddWord(const QString& word) const {
        window->EditWord->setText(word);
        QTest::mouseClick(window->ButtonNewWord, Qt::LeftButton);
        Settle();
    }

    void ChooseWord(int row) const {
        // A row change starts the window's own word-change handling, which may wait for the page
        // editor to answer; hence the Settle.
        window->ListWord->setCurrentRow(row);
        Settle();
    }

    void ChooseTense(int index) const {
        window->TenseChooser->setCurrentIndex(index);
        // setCurrentIndex emits no activated signal, so the handler a user's pick would reach is
        // called by name.
        window->TntComboBox1Click();
        Settle();
    }

    bool TabShown(QWidget* tab) const {
        // Asks the tab bar whether the page's tab is shown, not whether the page widget is
        // visible. A hidden tab keeps its index, so indexOf still finds it.
        return window->PageControl1->isTabVisible(window->PageControl1->indexOf(tab));
    }

    // Declared ahead of window, these are built before it. Since members are destroyed in reverse
    // order, they outlive the window that points at them.
    TCompileForm compileForm;
    TXMLform xmlForm;
    std::unique_ptr<TMainForm> window;
    // Every message given to the information handler, in order, over the window's whole life.
    QStringList information;
};

/// Answers the modal dialogs that open from now on, in order, each with its handler; the
/// dialogs may open at once or after the page editors answered.
class DialogAnswers {
public:
    using Handler = std::function<void(QWidget* dialog)>;

    DialogAnswers() {
        // A 5 ms timer polls for the active modal widget rather than hooking each dialog. A dialog
        // is thus answered whether it opens at once or only after a page editor has answered.
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            // The "answered" property marks a dialog already handed on. A handler closes its
            // dialog only through a posted call, so without the mark the next tick would take the
            // same dialog again.
            if (!dialog || dialog->property("answered").toBool()) return;
            // The progress of file work that runs long on a busy machine asks nothing.
            if (qobject_cast<QProgressDialog*>(dialog) &&
                (pageWaitIsProgress_ || dialog->objectName() != QLatin1String("PageWaitDialog")))
                return;
            // Progress dialogs were passed over just above, except the one named PageWaitDialog
            // while LetPageWaitRun has not been called. That one counts as a dialog and takes a
            // handler like any question.
            dialog->setProperty("answered", true);
            // Counts every dialog taken, unexpected ones too. Tests read it to check how many
            // dialogs opened, zero for the objects named none.
            ++seen_;
            // With no handler left, the dialog counts as a failure. Its class, title and box text
            // or object name are reported, and it is rejected so the test does not stay in its
            // modal loop.
            if (handlers_.empty()) {
                const auto* box = qobject_cast<QMessageBox*>(dialog);
                ADD_FAILURE() << "an unexpected dialog: " << dialog->metaObject()->className()
                              << " " << dialog->windowTitle().toStdString() << ": "
                              << (box ? box->text().toStdString()
                                      : dialog->objectName().toStdString());
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
                return;
            }
            // Handlers are used first in, first out: the next dialog that opens gets the oldest
            // handler queued, whatever its kind. The PickFile and Answer handlers assert the kind
            // they got.
            Handler handler = std::move(handlers_.front());
            handlers_.pop_front();
            handler(dialog);
        });
        timer_.start();
    }
    ~DialogAnswers() {
        // A handler still queued when this object goes means a dialog the test expected never
        // opened.
        EXPECT_TRUE(handlers_.empty()) << handlers_.size() << " dialogs never came";
    }

    DialogAnswers& Then(Handler handler) {
        // Returns *this so answers chain in the order their dialogs will open, as in
        // Answer(...).PickFile(...).
        handlers_.push_back(std::move(handler));
        return *this;
    }
    /// A file dialog that picks path.
    DialogAnswers& PickFile(const QString& path) {
        // The path is selected and accept is posted rather than called. It then runs from the
        // dialog's own event loop after the timer slot has returned.
        return Then([path](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr) << widget->metaObject()->className();
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
    }
    /// A "Save changes" box answered with button.
    DialogAnswers& Answer(QMessageBox::StandardButton button, QString* text = nullptr) {
        // When text is given, it receives the question before the click, so the caller can check
        // the wording after the box has gone. The requested button must exist on the box, or the
        // handler fails.
        return Then([button, text](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            ASSERT_NE(box, nullptr) << widget->metaObject()->className();
            if (text) *text = box->text();
            ASSERT_NE(box->button(button), nullptr);
            QMetaObject::invokeMethod(box->button(button), "click", Qt::QueuedConnection);
        });
    }
    /// The wait for a busy page editor is let run like other progress, for a step where the
    /// test wants the action done however long the page takes.
    DialogAnswers& LetPageWaitRun() {
        // Only widens which progress dialogs the timer passes over; it queues no handler. It stays
        // set for this object's life.
        pageWaitIsProgress_ = true;
        return *this;
    }
    DialogAnswers& Reject() {
        // Answers any kind of dialog by posting its reject slot, the way a file dialog is
        // cancelled.
        return Then([](QWidget* dialog) {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
    }
    int Seen() const { return seen_; }

private:
    QTimer timer_;
    std::deque<Handler> handlers_;
    int seen_ = 0;
    bool pageWaitIsProgress_ = false;
};

/// Runs work from the event loop, where an escaping exception reaches the default handler, and
/// answers the messages the handler was given.
QStringList RunFromEventLoop(const std::function<void()>& work) {
    // The handler replaced here is given back before returning, so the application's handler is
    // left as it was found.
    QStringList shown;
    auto previous =
        gui::Application::SetExceptionHandler([&](const QString& message) { shown << message; });
    bool ran = false;
    // The work runs from a zero timer, so it is called from the event loop. An exception escaping
    // it then goes to the exception handler instead of unwinding into the test.
    QTimer::singleShot(0, qApp, [&] {
        ran = true;
        work();
    });
    while (!ran) QApplication::processEvents(QEventLoop::AllEvents);
    // ran is set before the work starts, so the loop above ends once the slot has returned. This
    // extra pass delivers events the work posted on its way out, so their messages are collected
    // before the old handler is restored.
    QApplication::processEvents();
    gui::Application::SetExceptionHandler(std::move(previous));
    return shown;
}

class ConstructorMainFormTest : public ::testing::Test {
protected:
    // Each test gets a scratch folder of its own. program_ is declared after it, so its
    // initializer can build on the folder.
    test::ScratchFolder scratch_{"parlan-constructor-window"};
    std::filesystem::path program_ = scratch_ / "bin";

    // The program folder must exist before a window is made from it; the help test later writes a
    // guide inside it.
    void SetUp() override { std::filesystem::create_directories(program_); }
    QString path(const std::string& name) const {
        // A path in the scratch folder, as the QString the window's methods take.
        return QString::fromStdString((scratch_ / name).string());
    }
};

TEST_F(ConstructorMainFormTest, StartsOnTheStartPageWithNothingToSave) {
    MainWindow w(program_);
    EXPECT_FALSE(w->PageControl1->isVisible());
    EXPECT_TRUE(w->FrameStart1->isVisible());
    EXPECT_EQ(w->windowTitle(), kCaption);
    EXPECT_EQ(w->StatusPanel0->text(), "");
    // The widths of the two status panels, in pixels.
    EXPECT_EQ(w->StatusPanel0->width(), 128);
    EXPECT_EQ(w->StatusPanel1->width(), 50);
    EXPECT_TRUE(w->CompileAutocorrect->isChecked());
    EXPECT_EQ(w->FrameStart1->VersionLabel->text(),
              QStringLiteral("parlan6qpm ") + QLatin1String(PARLAN_VERSION_STRING));
    EXPECT_FALSE(w->FrameStart1->Picture->pixmap().isNull());

    // With no project open, Save asks nothing, reports nothing and writes nothing into the program
    // folder.
    w->FileSave->trigger();
    EXPECT_TRUE(w.information.isEmpty());
    EXPECT_TRUE(test::entryNames(program_).empty());
}

TEST_F(ConstructorMainFormTest, MenusShortcutsAndSeparators) {
    MainWindow w(program_);
    QStringList menus;
    // The menu bar's actions are the menus. Each menu's own actions are listed with separators
    // written as "-", so the whole menu structure compares as one list of strings.
    for (QAction* menu : w->menuBar()->actions()) {
        QStringList entries;
        for (QAction* a : menu->menu()->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        menus << menu->text() + QStringLiteral(": ") + entries.join(QStringLiteral(" | "));
    }
    EXPECT_EQ(
        menus,
        (QStringList{"&File: New standard project | New advanced project | Open... | - | Save | "
                     "Save As... | Close project | - | Exit",
                     "F&ormat: Font...", "&Project: Auto-correct compile errors. | - | Compile...",
                     "&Help: Help contents"}));
    // Each action is paired with the key sequence it must carry; the object name labels a failing
    // row.
    const std::vector<std::pair<QAction*, QKeySequence>> shortcuts = {
        {w->FileOpen1, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {w->FileSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {w->FileSaveAs1, QKeySequence(Qt::Key_F12)},
        {w->Compile, QKeySequence(Qt::Key_F9)},
        {w->Action2, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X)},
    };
    for (const auto& [action, key] : shortcuts)
        EXPECT_EQ(action->shortcut(), key) << action->objectName().toStdString();
}

TEST_F(ConstructorMainFormTest, StandardProjectHasOneTenseAndNoChooser) {
    MainWindow w(program_);
    // New1 makes a standard project. As the checks below show, it hides the Tenses tab and keeps a
    // single tense numbered 0.
    w->New1->trigger();
    w.Settle();
    EXPECT_TRUE(w->PageControl1->isVisible());
    EXPECT_FALSE(w.TabShown(w->TabTenses));
    EXPECT_TRUE(w.TabShown(w->TabEditor));
    EXPECT_EQ(Texts(w->ListTense), QStringList{"#0# -- All tenses"});
    EXPECT_EQ(w->EditCopyright->text(), "");
    EXPECT_EQ(w->EditCopyright->placeholderText(), "E.g. Copyright (c) YourCompany 2001-2004");
    EXPECT_EQ(w->windowTitle(), kCaption + "untitled.txt");
    EXPECT_EQ(w->HTMLEdit1->DocumentHTML().toStdU16String(), kNewPageTemplate);

    w->PageControl1->setCurrentWidget(w->TabEditor);
    EXPECT_FALSE(w->TenseChooser->isVisible());
    EXPECT_FALSE(w->LabelTense->isVisible());
    w.AddWord("walk");
    // An empty edit leaves the list as it was.
    w.AddWord("");  // an empty edit adds nothing
    EXPECT_EQ(Texts(w->ListWord), QStringList{"walk"});
    // Adding a word marks the project modified, shown in the first status panel.
    EXPECT_EQ(w->StatusPanel0->text(), "Modified");

    w.ChooseWord(0);
    // A chosen word that has no page yet shows the new-page template.
    EXPECT_EQ(w->HTMLEdit1->DocumentHTML().toStdU16String(), kNewPageTemplate);
    w.WritePage("<p>walked</p>");
    ASSERT_EQ(w->Project().Words().size(), 1u);
    // A page is stored as one line: the tense number, a colon, then the editor's markup with its
    // line breaks removed. Writing "<p>walked</p>" under tense 0 thus gives a single line that
    // starts "0:" and contains "walked".
    const std::u16string stored =
        u"0:" + RemoveLineBreaks(w->HTMLEdit1->DocumentHTML().toStdU16String());
    EXPECT_EQ(w->Project().Words()[0].pages, std::vector<TPageLine>{stored});
    EXPECT_NE(stored.find(u"walked"), std::u16string::npos);
}

TEST_F(ConstructorMainFormTest, AdvancedProjectTensesAndTheChooser) {
    MainWindow w(program_);
    w->New2->trigger();
    w.Settle();
    EXPECT_TRUE(w.TabShown(w->TabTenses));
    EXPECT_FALSE(w.TabShown(w->TabEditor));
    // An advanced project starts with no tenses. Its Editor tab stays hidden until one is added.
    EXPECT_TRUE(Texts(w->ListTense).isEmpty());

    w.AddTense("");  // nothing
    EXPECT_FALSE(w.TabShown(w->TabEditor));
    // Tenses are numbered from 1 in the order added, and the chooser lists only their names.
    for (const char* name : {"present", "past", "future"}) w.AddTense(name);
    EXPECT_TRUE(w.TabShown(w->TabEditor));
    EXPECT_EQ(Texts(w->ListTense), (QStringList{"#1# -- present", "#2# -- past", "#3# -- future"}));
    EXPECT_EQ(Texts(w->TenseChooser), (QStringList{"present", "past", "future"}));

    // Delete with no row selected leaves all three tenses.
    QTest::mouseClick(w->ButtonDeleteTense, Qt::LeftButton);  // nothing selected
    EXPECT_EQ(w->ListTense->count(), 3);
    w->ListTense->setCurrentRow(1);
    QTest::mouseClick(w->ButtonDeleteTense, Qt::LeftButton);
    EXPECT_EQ(Texts(w->TenseChooser), (QStringList{"present", "future"}));
    // Numbers are reused. After #2 (past) was deleted, numbers 1 and 3 are taken, so "perfect"
    // takes the free 2 and "pluperfect" the next free 4. The list itself keeps the order of
    // adding.
    w.AddTense("perfect");
    w.AddTense("pluperfect");
    EXPECT_EQ(Texts(w->ListTense), (QStringList{"#1# -- present", "#3# -- future", "#2# -- perfect",
                                                "#4# -- pluperfect"}));
    // The list must show such a name literally, the markers included.
    w.AddTense("%1 and %2");  // placeholders in a name are text
    EXPECT_EQ(w->ListTense->item(4)->text(), "#5# -- %1 and %2");

    // Each tense has a page of its own; choosing a tense shows its page.
    w->PageControl1->setCurrentWidget(w->TabEditor);
    EXPECT_TRUE(w->TenseChooser->isVisible());
    w.AddWord("go");
    w.ChooseWord(0);
    // Chooser index 0 is present (#1). After the deletion, index 1 is future (#3).
    w.ChooseTense(0);
    w.WritePage("<p>goes</p>");
    w.ChooseTense(1);
    EXPECT_EQ(w->HTMLEdit1->DocumentHTML().toStdU16String(), kNewPageTemplate);
    w.WritePage("<p>will go</p>");
    w.ChooseTense(0);
    EXPECT_TRUE(w->HTMLEdit1->DocumentHTML().contains("goes"));
    ASSERT_EQ(w->Project().Words()[0].pages.size(), 2u);
    // The second page belongs to future, chooser index 1, and so carries its tense number 3, not
    // its position.
    EXPECT_TRUE(w->Project().Words()[0].pages[1].Text().starts_with(u"3:"));
}

TEST_F(ConstructorMainFormTest, SavedProjectReadsBackIntoAFreshWindow) {
    const QString file = path("spanish.txt");
    {
        MainWindow w(program_);
        w->New2->trigger();
        w.Settle();
        w->EditAuthor->setText(QStringLiteral("Ana P\u00e9rez"));
        w->EditEmail->setText("ana@example.org");
        w->EditName->setText(QStringLiteral("Espa\u00f1ol"));
        w->EditSIL->setText("spa");
        w->EditFamily->setText("Indo-European");
        w->EditCopyright->setText("(c) Ana");
        // Line breaks in the summary are not kept: "first\n\nsecond" reads back below as "first
        // second".
        w->editsummary->setPlainText("first\n\nsecond");
        w->HTMLProject->SetDocumentHTML("<html><body><p>About</p></body></html>");
        w.AddTense("presente");
        w.AddTense("pasado");
        w->PageControl1->setCurrentWidget(w->TabEditor);
        w.AddWord("ir");
        w.AddWord("comer");
        // Here the list shows comer before ir, so row 1 is ir.
        w.ChooseWord(1);  // ir
        w.ChooseTense(1);
        w.WritePage("<p>fui</p>");

        // SaveProjectAs writes straight to the path with no dialog, reports "File saved." and
        // clears the Modified panel.
        w->SaveProjectAs(file);
        EXPECT_EQ(w.information, QStringList{"File saved."});
        EXPECT_EQ(w->StatusPanel0->text(), "");
        EXPECT_EQ(w->windowTitle(), kCaption + "spanish.txt");
    }
    MainWindow w(program_);
    w->OpenProject(file);
    EXPECT_TRUE(w->PageControl1->isVisible());
    EXPECT_EQ(w->EditAuthor->text(), QStringLiteral("Ana P\u00e9rez"));
    EXPECT_EQ(w->EditEmail->text(), "ana@example.org");
    EXPECT_EQ(w->EditName->text(), QStringLiteral("Espa\u00f1ol"));
    EXPECT_EQ(w->EditSIL->text(), "spa");
    EXPECT_EQ(w->EditFamily->text(), "Indo-European");
    EXPECT_EQ(w->EditCopyright->text(), "(c) Ana");
    EXPECT_EQ(w->editsummary->toPlainText(), "first second");
    EXPECT_TRUE(w->HTMLProject->DocumentHTML().contains("About"));
    EXPECT_EQ(Texts(w->ListTense), (QStringList{"#1# -- presente", "#2# -- pasado"}));
    EXPECT_EQ(Texts(w->TenseChooser), (QStringList{"presente", "pasado"}));
    EXPECT_EQ(Texts(w->ListWord), (QStringList{"comer", "ir"}));
    EXPECT_TRUE(w.TabShown(w->TabTenses));
    EXPECT_EQ(w->StatusPanel0->text(), "");
    EXPECT_EQ(w->windowTitle(), kCaption + "spanish.txt");
    // Word 0 and tense 0 are chosen: comer has no page yet.
    EXPECT_EQ(w->ListWord->currentRow(), 0);
    EXPECT_EQ(w->HTMLEdit1->DocumentHTML().toStdU16String(), kNewPageTemplate);
    w.ChooseWord(1);
    w.ChooseTense(1);
    EXPECT_TRUE(w->HTMLEdit1->DocumentHTML().contains("fui"));
    // The page typed under pasado, tense number 2, is stored as "2:" followed by its markup.
    EXPECT_EQ(w->Project().Words()[1].pages, std::vector<TPageLine>{u"2:<p>fui</p>"});
}

TEST_F(ConstructorMainFormTest, SaveAsksForANameOnlyForAnUntitledProject) {
    MainWindow w(program_);
    w->New1->trigger();
    w.Settle();
    w->PageControl1->setCurrentWidget(w->TabEditor);
    w.AddWord("walk");
    // The name is given without an extension; the file that appears is chosen.txt.
    const QString chosen = path("chosen");
    {
        DialogAnswers answers;
        answers.Then([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_EQ(dialog->nameFilters(), QStringList{"Parlan HTML Inflection Source (*.txt)"});
            // A new project is not saved among the program's files.
            EXPECT_EQ(dialog->directory().absolutePath(), QDir::homePath());
            dialog->selectFile(chosen);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        w->FileSave->trigger();
        w.Settle();
    }
    EXPECT_TRUE(std::filesystem::exists(scratch_ / "chosen.txt"));
    EXPECT_EQ(w->windowTitle(), kCaption + "chosen.txt");
    EXPECT_EQ(w.information, QStringList{"File saved."});

    // Now the project has a name: Save writes it without asking.
    w.AddWord("talk");
    // No dialog answers are set up here; the second "File saved." shows the named project was
    // written directly.
    w->FileSave->trigger();
    w.Settle();
    EXPECT_EQ(w.information, (QStringList{"File saved.", "File saved."}));

    // The next new project is saved where the last one went.
    w->New1->trigger();
    w.Settle();
    {
        DialogAnswers answers;
        answers.Then([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            // A second new project's dialog opens where the last save went, the scratch folder.
            EXPECT_EQ(dialog->directory().absolutePath(),
                      QString::fromStdString(scratch_.path().string()));
            // Rejected, so chosen.txt still holds the two words saved before.
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        });
        w->FileSaveAs1->trigger();
        w.Settle();
    }
    TProject read;
    // Read back through a fresh TProject, apart from the window.
    OpenProject(read, (scratch_ / "chosen.txt").string());
    EXPECT_EQ(read.Words().size(), 2u);
    EXPECT_TRUE(read.IsStandard());
}

TEST_F(ConstructorMainFormTest, AFailedSaveIsShownAndLeavesTheProjectModified) {
    MainWindow w(program_);
    w->New1->trigger();
    w.Settle();
    w->PageControl1->setCurrentWidget(w->TabEditor);
    w.AddWord("walk");
    const QString bad = path("no-such-folder/x.txt");
    // The save into a folder that does not exist fails with an exception. Run from the event loop,
    // it reaches the default handler once, and the message names the path.
    const QStringList shown = RunFromEventLoop([&] { w->SaveProjectAs(bad); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(bad)) << shown[0].toStdString();
    EXPECT_TRUE(w.information.isEmpty());
    EXPECT_EQ(w->StatusPanel0->text(), "Modified");
    EXPECT_EQ(Texts(w->ListWord), QStringList{"walk"});
    // The window keeps its old name, so a later Save does not go to the failed path.
    EXPECT_EQ(w->windowTitle(), kCaption + "untitled.txt")
        << "the name it failed under is not kept";
}

TEST_F(ConstructorMainFormTest, AFileThatIsNoProjectIsRefusedAndTheProjectStays) {
    // A folder given a project file's name.
    std::filesystem::create_directories(scratch_ / "folder.txt");
    // These byte strings carry explicit lengths because they hold zero bytes, which would
    // otherwise end them early.
    scratch_.write("picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20));
    scratch_.write("program", std::string("\x7f"
                                          "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0#TENSES",
                                          23));
    scratch_.write("utf16.png", std::string("\xFF\xFE\x00\x00\x41\x00", 6));
    scratch_.write("empty.txt", "");
    scratch_.write("notes.txt", "shopping list\r\nmilk\r\n");
    scratch_.write("latin1.txt", "#NAME:Espa\xF1ol\r\n#TENSES\r\n");
    scratch_.write("mixed.txt", std::string("\xFF\xFE#\0T\0E\0N\0S\0E\0S\0\r\0\n\0", 20) +
                                    "go\r\n1:<p>went</p>\r\n#\r\n");
    // mkfifo makes a named pipe. Opening one for reading waits for a writer, so a check that read
    // it first would not return.
    ASSERT_EQ(::mkfifo((scratch_ / "pipe.txt").c_str(), 0600), 0);
    struct Case {
        const char* name;
        QString file;
        QString reason;
    };
    // Each case names the file and a phrase its message must contain; the message must also
    // contain the path itself.
    const Case cases[] = {
        {"missing", path("missing.txt"), "No such file"},
        {"folder", path("folder.txt"), "not a file stored on disk"},
        {"picture", path("picture.png"), "not a project source file"},
        {"program", path("program"), "not a project source file"},
        {"UTF-16 with NUL", path("utf16.png"), "not a project source file"},
        {"empty", path("empty.txt"), "not a project source file"},
        {"other text", path("notes.txt"), "not a project source file"},
        // Broken within the first bytes, which settle it before the project shown goes.
        {"no UTF-8", path("latin1.txt"), "cannot be read whole: line 1 (byte 10)"},
        {"UTF-16 and UTF-8 mixed", path("mixed.txt"), "holds 8-bit text inside UTF-16 text"},
        {"pipe", path("pipe.txt"), "not a file stored on disk"},
        {"device", QStringLiteral("/dev/zero"), "not a file stored on disk"},
        {"system view", QStringLiteral("/proc/self/status"), "not a file stored on disk"},
    };
    // A fresh window per case holds a modified untitled project. Each refusal is checked to leave
    // the author, word list, title and Modified panel as they were. The plain editor keeps the web
    // engine out of this loop.
    for (const Case& c : cases) {
        MainWindow w(program_, MakePlainEditor);
        w->New1->trigger();
        w.Settle();
        w->EditAuthor->setText("kept");
        w.AddWord("walk");
        const QStringList shown = RunFromEventLoop([&] { w->OpenProject(c.file); });
        ASSERT_EQ(shown.size(), 1) << c.name;
        EXPECT_TRUE(shown[0].contains(c.file)) << c.name << ": " << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(c.reason)) << c.name << ": " << shown[0].toStdString();
        EXPECT_EQ(w->EditAuthor->text(), "kept") << c.name;
        EXPECT_EQ(Texts(w->ListWord), QStringList{"walk"}) << c.name;
        EXPECT_EQ(w->windowTitle(), kCaption + "untitled.txt") << c.name;
        EXPECT_EQ(w->StatusPanel0->text(), "Modified") << c.name;
    }
    // The refused file still has all 20 of its bytes.
    EXPECT_EQ(test::readFile(scratch_ / "picture.png").size(), 20u) << "nothing written over it";
}

// Once the first bytes of a file show a project, the project shown goes before the file is read
// on (after the unsaved-changes question): two large projects are never in memory side by side.
// A file found broken further on is refused where it breaks, and the window shows the project
// it had again as its file holds it, or no project when it had none on disk.
TEST_F(ConstructorMainFormTest, OpeningLetsTheShownProjectGoBeforeTheFileIsReadOn) {
    // UTF-8 lines after a UTF-16 page that carries them past the first bytes.
    const std::u16string head = u"#NAME:broken\r\n#TENSES\r\n1:t\r\n#WORDS\r\nw\r\n1:" +
                                std::u16string(kProjectProbeBytes, u'p') + u"\r\n#\r\n";
    // Each UTF-16 code unit of head is written low byte first after the leading two bytes. The
    // page of kProjectProbeBytes letters carries the rest of the file past the bytes first
    // examined. The file therefore looks like a project until the 8-bit lines appended after it.
    std::string broken = "\xFF\xFE";
    for (const char16_t c : head)
        broken += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    broken += "go\r\n1:<p>went</p>\r\n#\r\n";
    scratch_.write("broken.txt", broken);
    struct Case {
        const char* name;
        bool onDisk;
        QMessageBox::StandardButton answer;
        // An empty list means the start frame, with no project, is expected after the failure.
        QStringList words;  // shown after the failed open; none: no project shown
    };
    // With Discard, the file holds only walk, saved before talk was added. With Save, the answer
    // writes talk as well. With a project never saved, there is no file to show again.
    const Case cases[] = {
        {"changes discarded", true, QMessageBox::Discard, {"walk"}},
        {"changes saved", true, QMessageBox::Save, {"talk", "walk"}},
        {"never saved", false, QMessageBox::Discard, {}},
    };
    for (const Case& c : cases) {
        MainWindow w(program_, MakePlainEditor);
        w->New1->trigger();
        w.Settle();
        w.AddWord("walk");
        // Only projects saved here have a disk copy; that copy lacks talk until the question's
        // answer saves it.
        if (c.onDisk) w->SaveProjectAs(path("shown.txt"));
        w.AddWord("talk");
        QStringList shown;
        {
            DialogAnswers answers;
            // The save question comes first, then the file dialog picks the broken file.
            answers.Answer(c.answer).PickFile(path("broken.txt"));
            // Trigger and Settle both run inside the event-loop work, so the error from the read
            // that follows reaches the collected handler.
            shown = RunFromEventLoop([&] {
                w->FileOpen1->trigger();
                w.Settle();
            });
        }
        ASSERT_EQ(shown.size(), 1) << c.name;
        // The message names the file in quotes and the line where reading broke.
        EXPECT_TRUE(
            shown[0].startsWith("\"" + path("broken.txt") + "\" cannot be read whole: line "))
            << c.name << ": " << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains("holds 8-bit text inside UTF-16 text")) << c.name;
        // Without a file, no project remains shown after the failure: the start frame is back and
        // Save is disabled.
        if (c.words.isEmpty()) {
            EXPECT_TRUE(w->FrameStart1->isVisible()) << c.name;
            EXPECT_FALSE(w->FileSave->isEnabled()) << c.name;
            continue;
        }
        EXPECT_EQ(Texts(w->ListWord), c.words) << c.name;
        EXPECT_EQ(w->windowTitle(), kCaption + "shown.txt") << c.name;
        // The project shown is as its file holds it, so there is nothing to save.
        EXPECT_EQ(w->StatusPanel0->text(), "") << c.name << ": as its file holds it";
    }
}

TEST_F(ConstructorMainFormTest, AFileThatEndsInsideAWordShowsWhatItHeld) {
    MainWindow w(program_);
    // The text ends inside the page of "see", with no closing "#" line.
    const std::string text =
        "#AUTHOR:me\r\n#TENSES\r\n1:one\r\n#WORDS\r\ngo\r\n1:<p>went</p>\r\n#\r\nsee\r\n1:saw";
    scratch_.write("short.txt", text);
    const QStringList shown = RunFromEventLoop([&] { w->OpenProject(path("short.txt")); });
    // Exactly one message, matched in full. What was read before it still stays shown: both words,
    // the author and the first page.
    EXPECT_EQ(shown, QStringList{"List index out of bounds (9)"});
    EXPECT_TRUE(w->PageControl1->isVisible());
    EXPECT_EQ(w->EditAuthor->text(), "me");
    EXPECT_EQ(Texts(w->ListWord), (QStringList{"go", "see"}));
    EXPECT_TRUE(w->HTMLEdit1->DocumentHTML().contains("went"));
    EXPECT_EQ(w->windowTitle(), kCaption + "short.txt");
}

TEST_F(ConstructorMainFormTest, AfterCloseProjectThereIsNothingToSaveOrCompile) {
    MainWindow w(program_, MakePlainEditor);
    w->New1->trigger();
    w.Settle();
    w.AddWord("walk");
    w->SaveProjectAs(path("walk.txt"));
    const std::string saved = test::readFile(scratch_ / "walk.txt");
    w.AddWord("talk");
    {
        DialogAnswers answers;
        // Discard drops talk, so walk.txt keeps the bytes read before.
        answers.Answer(QMessageBox::Discard);
        w->Close1->trigger();
        w.Settle();
    }
    EXPECT_FALSE(w->PageControl1->isVisible());
    EXPECT_TRUE(w->FrameStart1->isVisible());
    EXPECT_EQ(w->StatusPanel0->text(), "");
    for (QAction* action : {w->FileSave, w->FileSaveAs1, w->Close1, w->Compile})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    // The shortcuts of disabled actions do nothing: no second "File saved." and no compile window.
    QTest::keyClick(w.window.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(w.window.get(), Qt::Key_F9);
    w.Settle();
    EXPECT_EQ(w.information, QStringList{"File saved."}) << "only the save before closing";
    EXPECT_EQ(test::readFile(scratch_ / "walk.txt"), saved);
    EXPECT_FALSE(w.compileForm.isVisible());
}

TEST_F(ConstructorMainFormTest, ThePageEditorTakesTypingOnlyWithAChosenWord) {
    MainWindow w(program_, MakePlainEditor);
    w->New1->trigger();
    w.Settle();
    w->PageControl1->setCurrentWidget(w->TabEditor);
    // The page editor takes no input until a word is chosen.
    EXPECT_FALSE(w->HTMLEdit1->isEnabled()) << "no word yet";
    w.AddWord("walk");
    w.AddWord("talk");
    EXPECT_FALSE(w->HTMLEdit1->isEnabled()) << "words, but none chosen";
    w.ChooseWord(1);
    EXPECT_TRUE(w->HTMLEdit1->isEnabled());
    w.WritePage("<p>walked</p>");
    // Delete removes the chosen word. The editor is then disabled and no longer shows that word's
    // page.
    QTest::mouseClick(w->ButtonDeleteword, Qt::LeftButton);
    w.Settle();
    EXPECT_EQ(Texts(w->ListWord), QStringList{"talk"});
    EXPECT_FALSE(w->HTMLEdit1->isEnabled()) << "the deleted word's page takes no typing";
    EXPECT_FALSE(w->HTMLEdit1->DocumentHTML().contains("walked"));
}

TEST_F(ConstructorMainFormTest, CtrlAltXShowsTheSnippetWindow) {
    MainWindow w(program_);
    EXPECT_FALSE(w.xmlForm.isVisible());
    // This key sequence, Action2's shortcut, shows the snippet window handed over as a tool
    // window.
    QTest::keyClick(w.window.get(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(w.xmlForm.isVisible());
}

TEST_F(ConstructorMainFormTest, HelpMenuFollowsTheGuideBesideTheProgram) {
    {
        MainWindow w(program_);
        // Without a guide file beside the program the Help menu is hidden. A second window, made
        // after the guide is written, shows it.
        EXPECT_FALSE(w->HelpMenu->menuAction()->isVisible());
    }
    scratch_.write("bin/parlan6qpm-help/index.html", "<html><body>guide</body></html>");
    MainWindow w(program_);
    EXPECT_TRUE(w->HelpMenu->menuAction()->isVisible());
    testing::UrlOpener recorder;
    // file URLs go to the recorder's open slot instead of a real viewer. The handler is removed
    // before any check can fail.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    w->Action1->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The one URL opened is the guide's index, given as a local-file URL.
    EXPECT_EQ(recorder.urls, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(
                                 (program_ / "parlan6qpm-help" / "index.html").string()))});
}

TEST_F(ConstructorMainFormTest, CatalogueAndContactLinksOpenOutside) {
    MainWindow w(program_);
    testing::UrlOpener recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    // Each label's target is the part of its text between the first pair of double quotes.
    // linkActivated is emitted with it, as a click on the link would.
    for (QLabel* link :
         {w->LinkSil, w->LinkSilCode, w->LinkSilClassification, w->FrameStart1->ContactLink})
        emit link->linkActivated(link->text().section('"', 1, 1));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Four links, each opening one https URL.
    ASSERT_EQ(recorder.urls.size(), 4);
    for (const QUrl& url : recorder.urls) EXPECT_EQ(url.scheme(), "https");
}

TEST_F(ConstructorMainFormTest, CompileRunsEachFileAndStopsAtTheFirstError) {
    MainWindow w(program_);
    // An empty batch does not show the compile window.
    w->CompileFiles({});
    EXPECT_FALSE(w.compileForm.isVisible());

    // The action is checkable: triggering it unchecks it, and the compile window then reports
    // AutoCorrect off.
    w->CompileAutocorrect->trigger();
    EXPECT_FALSE(w->CompileAutocorrect->isChecked());
    // missing.txt fails first, so other.txt is never compiled: one message only, and the panel
    // says the batch stopped.
    const QStringList shown = RunFromEventLoop([&] {
        w->CompileFiles({path("missing.txt"), path("other.txt")});
    });
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(w.compileForm.isVisible());
    EXPECT_FALSE(w.compileForm.AutoCorrect());
    EXPECT_EQ(w.compileForm.PanelText(), "Compilation stopped by an error.");
}

// Cancel in the compile window ends the batch without an error: the files after it are not
// compiled, and the main window takes no input while the compilation runs.
TEST_F(ConstructorMainFormTest, CancelInTheCompileWindowEndsTheBatch) {
    std::string big = "#NAME:English\r\n#TENSES\r\n0:All tenses\r\n#WORDS\r\n";
    // 40000 words make the file large enough for its compilation to be cancelled midway; each page
    // differs by its number.
    for (int i = 0; i < 40000; ++i) {
        const std::string n = std::to_string(i);
        big += "word" + n + "\r\n0:<html><body>The page of word " + n + ": " + n + n + n +
               "</body></html>\r\n#\r\n";
    }
    test::writeFile(scratch_ / "big.txt", big);
    test::writeFile(scratch_ / "small.txt",
                    "#NAME:English\r\n#TENSES\r\n0:All tenses\r\n#WORDS\r\nbe\r\n"
                    "0:<html><body>am</body></html>\r\n#\r\n");
    MainWindow w(program_);
    w->New1->trigger();
    w.Settle();
    // The compile window's only push button is taken as its Cancel.
    auto* cancel = w.compileForm.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    bool clicked = false;
    // The zero timer's context is the Cancel button. It fires the first time events are processed
    // while CompileFiles runs. It first tries a click on the main window, which must not add
    // "late", and then clicks Cancel.
    const QStringList shown = RunFromEventLoop([&] {
        // Runs the first time the compilation lets the windows take input.
        QTimer::singleShot(0, cancel, [&] {
            w->EditWord->setText("late");
            QTest::mouseClick(w->ButtonNewWord, Qt::LeftButton);
            QTest::mouseClick(cancel, Qt::LeftButton);
            clicked = true;
        });
        w->CompileFiles({path("big.txt"), path("small.txt")});
    });
    w.Settle();
    EXPECT_TRUE(clicked);
    // Cancel is no error, so nothing reached the handler.
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(w.compileForm.PanelText(), "Compilation cancelled.");
    // Neither output exists: the big file was stopped and the small one never begun.
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "big.qpm"));
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "small.qpm")) << "the batch went on";
    EXPECT_TRUE(w->Project().Words().empty()) << "a click on the main window got through";
}

// What an author does from start to end: a standard project, a word, its page typed into the
// page editor, saved, opened again and compiled; the compiler's own check reads the page back.
TEST_F(ConstructorMainFormTest, ATypedPageIsSavedReopenedAndCompiled) {
    const QString file = path("english.txt");
    {
        MainWindow w(program_);
        w->New1->trigger();
        w.Settle();
        w->EditName->setText("English");
        w.AddWord("be");
        w.ChooseWord(0);
        // This path needs the default editor to be the web editor.
        auto* editor = qobject_cast<THTMLEdit*>(w->HTMLEdit1);
        ASSERT_NE(editor, nullptr) << "the window edits pages in the web editor";
        // The spy is made only when the document is not yet ready. Once it is ready, no completion
        // signal would come to wait for.
        if (!editor->DocumentReady()) {
            QSignalSpy complete(editor, &THTMLEdit::DocumentComplete);
            ASSERT_TRUE(complete.wait(15000));
        }
        editor->DHTML->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        // Keys go to the web view's focus proxy, the widget that takes its input.
        QTest::keyClicks(editor->DHTML->focusProxy(), QStringLiteral("was"));
        // The editor's copy of the markup holds the typing once the page has answered a read.
        bool answered = false;
        // A local loop ends when the flush answers or after 15 s. exec is skipped if the callback
        // already ran, since no later quit would come.
        QEventLoop flushed;
        QTimer::singleShot(15000, &flushed, &QEventLoop::quit);
        editor->FlushDocument([&] {
            answered = true;
            flushed.quit();
        });
        if (!answered) flushed.exec();
        ASSERT_TRUE(editor->DocumentHTML().contains("was"));
        // Leaving the editor stores the page in the project, which the page count checks.
        w->EditWord->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        w.Settle();
        ASSERT_EQ(w->Project().Words().size(), 1u);
        ASSERT_EQ(w->Project().Words()[0].pages.size(), 1u) << "leaving the editor stored the page";
        w->SaveProjectAs(file);
    }
    MainWindow w(program_);
    w->OpenProject(file);
    EXPECT_TRUE(w->HTMLEdit1->DocumentHTML().contains("was")) << "word 0 is shown with its page";

    // The log must contain "OK." and end with a line holding the page's text, read back from the
    // compiled file.
    w->CompileFiles({file});
    const QStringList log = w.compileForm.Log();
    ASSERT_GE(log.size(), 3);
    EXPECT_TRUE(log.contains("OK.")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.last().contains("was")) << "the check reads the page of \"be\" back";
    EXPECT_TRUE(std::filesystem::exists(scratch_ / "english.qpm"));
    EXPECT_EQ(w.compileForm.PanelText(), "Compilation finished.");
}

TEST_F(ConstructorMainFormTest, FontGoesToTheListsTheirEditsAndTheInformationGroups) {
    MainWindow w(program_);
    QFont font = w->ListWord->font();
    // Seven points larger than the list's font, so a widget the font missed keeps a visibly
    // different size.
    font.setPointSize(font.pointSize() + 7);
    w->ApplyFont(font);
    // Lists, their edits and the information fields all take the font.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             w->ListWord, w->EditWord, w->ListTense, w->EditTense, w->EditAuthor, w->EditName})
        EXPECT_EQ(widget->font().pointSize(), font.pointSize())
            << widget->objectName().toStdString();
    // The tense chooser keeps its own font.
    EXPECT_NE(w->TenseChooser->font().pointSize(), font.pointSize());
}

// Long file work runs beside the window: past the delay a progress dialog shows, named by the
// work for screen readers, and its Cancel reaches the work. Short work never shows one.
TEST(BusyProgress, LongWorkShowsADialogWhoseCancelReachesTheWork) {
    bool dialogSeen = false;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    // Fires 300 ms after the delay past which a progress dialog shows. It then looks among the
    // top-level widgets for a visible one.
    QTimer::singleShot(kProgressDelayMs + 300, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(widget);
            if (!dialog || !dialog->isVisible()) continue;
            dialogSeen = true;
            // The accessible interface gives the role and name a screen reader announces. The
            // Cancel click follows.
            if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(dialog)) {
                role = face->role();
                name = face->text(QAccessible::Name);
            }
            if (auto* cancel = dialog->findChild<QPushButton*>())
                QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    // Written by the work and read here afterwards, so it is atomic, like progress.cancel.
    std::atomic<bool> cancelSeen = false;
    EXPECT_THROW(RunWithProgress(nullptr, QStringLiteral("Working"),
                                 [&](FileProgress& progress) {
                                     // The loop runs at most 1000 steps of 10 ms, about 10 s, and
                                     // leaves early once cancel is set.
                                     progress.total = 10;
                                     // Ends by itself after a while should no Cancel come.
                                     for (int i = 0; i < 1000 && !progress.cancel; ++i)
                                         std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                     cancelSeen = progress.cancel.load();
                                     // The work throws the cancel exception itself.
                                     // RunWithProgress lets it through to its caller, which
                                     // EXPECT_THROW checks.
                                     throw FileOperationCancelled();
                                 }),
                 FileOperationCancelled);
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(cancelSeen);
    EXPECT_EQ(role, QAccessible::Dialog);
    EXPECT_EQ(name, "Working");

    bool shortWorkDialog = false;
    // Work that ends at once returns before the delay, so afterwards no progress dialog is
    // visible.
    RunWithProgress(nullptr, QStringLiteral("Quick"), [](FileProgress&) {});
    // Only visible progress dialogs count.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) shortWorkDialog = true;
    EXPECT_FALSE(shortWorkDialog);
}

// --- What the author typed reaches whatever reads the page next -----------------------------

/// The typing target of a page editor and whether it needs the web engine.
struct EditorKind {
    const char* name;
    TMainForm::EditorFactory factory;  // empty: the program's own choice, the web editor
};

/// Where typed text goes in the window's page editor, once the editor can take it.
QWidget* TypingTarget(TPageEditor* editor) {
    // The web editor takes keys only once its document has loaded. Focus then goes into the web
    // view, and its focus proxy is the widget the keys are sent to.
    if (auto* web = qobject_cast<THTMLEdit*>(editor)) {
        if (!web->DocumentReady()) {
            QSignalSpy complete(web, &THTMLEdit::DocumentComplete);
            EXPECT_TRUE(complete.wait(15000));
        }
        web->DHTML->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        return web->DHTML->focusProxy();
    }
    // The plain editor's text box.
    if (auto* plain = qobject_cast<TPlainPageEditor*>(editor)) return plain->TextBox();
    // Any editor of neither kind above is taken as a LaggingEditor, so only the three kinds made
    // in this file may be passed here.
    return static_cast<LaggingEditor*>(editor)->TextBox();
}

/// The page lines of a word in the project file at path.
std::u16string SavedPages(const std::filesystem::path& file, std::u16string_view word) {
    // Reads the file into a fresh project, so the result is what is on disk, not what a window
    // holds.
    TProject read;
    OpenProject(read, file.string());
    std::u16string out;
    // Each page line of the named word, each ended by "\n". The result is empty when the word is
    // absent or has no pages.
    for (const TWord& w : read.Words())
        if (w.word == word)
            for (const TPageLine& page : w.pages) out += std::u16string(page.Text()) + u"\n";
    return out;
}

// Joins pages the same way, but from a project in memory.
std::u16string PagesOf(const TProject& project, std::u16string_view word) {
    std::u16string out;
    for (const TWord& w : project.Words())
        if (w.word == word)
            for (const TPageLine& page : w.pages) out += std::u16string(page.Text()) + u"\n";
    return out;
}

void RunTypedThenActedTable(const test::ScratchFolder& scratch,
                            const std::filesystem::path& program, const EditorKind& kind) {
    // Typed into the page of "go" under the first tense, then an action at once.
    const QString typed = QStringLiteral("qwertyuiopasdfghjkl");
    // The letters are matched as a substring of whatever each case reads back.
    const std::u16string typed16 = typed.toStdU16String();
    // typed.txt is the project's own file. other.txt and page.html receive the Save As and Save to
    // file results.
    const std::filesystem::path file = scratch / "typed.txt";
    const QString fileName = QString::fromStdString(file.string());
    struct Case {
        const char* name;
        bool webOnly;
        std::function<void(MainWindow&, DialogAnswers&)> act;
        std::function<std::u16string(MainWindow&)> where;  // where the typed text must be
    };
    // Each case acts right after the typing, with no flush or focus change in between, then reads
    // the place where the letters must have landed.
    const Case cases[] = {
        {"save", false, [](MainWindow& w, DialogAnswers&) { w->FileSave->trigger(); },
         [&](MainWindow&) { return SavedPages(file, u"go"); }},
        {"save as", false,
         [&](MainWindow& w, DialogAnswers& answers) {
             answers.PickFile(QString::fromStdString((scratch / "other.txt").string()));
             w->FileSaveAs1->trigger();
         },
         [&](MainWindow&) { return SavedPages(scratch / "other.txt", u"go"); }},
        {"compile", false,
         [&](MainWindow& w, DialogAnswers& answers) {
             // Compile first asks for the source file, then whether to save the modified project.
             // The compiled typed.qpm is read with the engine's reader for go under tense 1.
             answers.PickFile(fileName).Answer(QMessageBox::Save);
             w->Compile->trigger();
         },
         [&](MainWindow&) {
             const qpm::Tqpm reader((scratch / "typed.qpm").string());
             return reader.ReadNumberedText(u"go", 1);
         }},
        {"word change", false, [](MainWindow& w, DialogAnswers&) { w->ListWord->setCurrentRow(1); },
         [](MainWindow& w) {
             // The letters must be stored under go, the word they were typed into, while see
             // becomes the chosen word with nothing stored.
             EXPECT_EQ(w->Project().SelectedWord(), 1) << "the word chosen last is shown";
             EXPECT_EQ(PagesOf(w->Project(), u"see"), u"") << "nothing stored under the new word";
             return PagesOf(w->Project(), u"go");
         }},
        {"tense change", false,
         [](MainWindow& w, DialogAnswers&) {
             w->TenseChooser->setCurrentIndex(1);
             // setCurrentIndex does not emit activated, so the signal a user's pick sends is
             // emitted by hand.
             emit w->TenseChooser->activated(1);
         },
         [](MainWindow& w) {
             std::u16string pages = PagesOf(w->Project(), u"go");
             // Pages are joined with "\n", so a page line for tense 2 would show as "\n2:". There
             // must be none; the letters belong to the tense 1 line.
             EXPECT_TRUE(pages.starts_with(u"1:")) << "stored under the tense it was typed in";
             EXPECT_EQ(pages.find(u"\n2:"), std::u16string::npos);
             return pages;
         }},
        {"close project", false,
         [](MainWindow& w, DialogAnswers& answers) {
             answers.Answer(QMessageBox::Save);
             w->Close1->trigger();
         },
         [&](MainWindow&) { return SavedPages(file, u"go"); }},
        {"exit", false,
         [](MainWindow& w, DialogAnswers& answers) {
             answers.Answer(QMessageBox::Save);
             w->FileExit1->trigger();
         },
         [&](MainWindow& w) {
             // Exit with Save stores the page and closes the window.
             EXPECT_FALSE(w->isVisible()) << "the window closed after saving";
             return SavedPages(file, u"go");
         }},
        {"save to file", true,
         [&](MainWindow& w, DialogAnswers& answers) {
             // Only the web editor has this Save to file button; it writes the page to the picked
             // HTML file.
             answers.PickFile(QString::fromStdString((scratch / "page.html").string()));
             qobject_cast<THTMLEdit*>(w->HTMLEdit1)->btnSave->trigger();
         },
         [&](MainWindow&) {
             return QString::fromUtf8(test::readFile(scratch / "page.html")).toStdU16String();
         }},
    };
    for (const Case& c : cases) {
        const std::string row = std::string(kind.name) + ", " + c.name;
        // webOnly cases need the web editor, whose factory is the empty one.
        if (c.webOnly && kind.factory) continue;
        // Files from the previous case are removed, so one case's output cannot satisfy the next.
        std::filesystem::remove(file);
        std::filesystem::remove(scratch / "other.txt");
        std::filesystem::remove(scratch / "page.html");
        MainWindow w(program, kind.factory);
        // An advanced project with tenses present (#1) and past (#2) and words go and see, go
        // chosen. It is saved as typed.txt so that Save needs no dialog.
        w->New2->trigger();
        w.Settle();
        w.AddTense("present");
        w.AddTense("past");
        w->PageControl1->setCurrentWidget(w->TabEditor);
        w.AddWord("go");
        w.AddWord("see");
        w.ChooseWord(0);
        w->SaveProjectAs(fileName);
        // Typing after the save makes the letters the only unsaved change.
        QWidget* target = TypingTarget(w->HTMLEdit1);
        QTest::keyClicks(target, typed);
        {
            // The answers are scoped to the action, so their destruction checks that each expected
            // dialog came.
            DialogAnswers answers;
            c.act(w, answers);
            w.Settle();
        }
        const std::u16string found = c.where(w);
        // On failure, found is printed as UTF-8.
        EXPECT_NE(found.find(typed16), std::u16string::npos) << row << ": " << text::toUtf8(found);
    }
}

TEST_F(ConstructorMainFormTest, WhatWasTypedReachesEveryActionThatReadsThePage) {
    // The plain and lagging editors share one test; the web editor runs in the next.
    RunTypedThenActedTable(scratch_, program_, {"plain editor", MakePlainEditor});
    RunTypedThenActedTable(scratch_, program_, {"lagging editor", MakeLaggingEditor});
}

TEST_F(ConstructorMainFormTest, WhatWasTypedIntoTheWebEditorReachesEveryActionThatReadsThePage) {
    RunTypedThenActedTable(scratch_, program_, {"web editor", {}});
}

TEST_F(ConstructorMainFormTest, ActionsAskedForWhileThePageIsPendingRunInOrder) {
    MainWindow w(program_, MakeLaggingEditor);
    w->New1->trigger();
    w.Settle();
    w.AddWord("a");
    w.AddWord("b");
    w.AddWord("c");
    w.ChooseWord(0);
    // The lagging editor's answer lacks "first" until its 30 ms flush has run.
    QTest::keyClicks(TypingTarget(w->HTMLEdit1), QStringLiteral("first"));
    // Three clicks before the editor answers: each page goes to its own word.
    w->ListWord->setCurrentRow(1);
    // The row change waits for that flush: the window is busy, and word 0 stays chosen until its
    // page is stored.
    EXPECT_TRUE(w->Busy());
    EXPECT_EQ(w->Project().SelectedWord(), 0) << "the pending page's word stays chosen";
    w.Settle();
    QTest::keyClicks(TypingTarget(w->HTMLEdit1), QStringLiteral("second"));
    // Two row changes follow before the flush. b's page goes to b, nothing is typed for c, and the
    // window ends on a.
    w->ListWord->setCurrentRow(2);
    w->ListWord->setCurrentRow(0);
    w.Settle();
    EXPECT_NE(PagesOf(w->Project(), u"a").find(u"first"), std::u16string::npos);
    EXPECT_NE(PagesOf(w->Project(), u"b").find(u"second"), std::u16string::npos);
    EXPECT_EQ(PagesOf(w->Project(), u"c"), u"");
    EXPECT_EQ(w->Project().SelectedWord(), 0);
    // a's page is shown again, holding the letters typed for it.
    EXPECT_TRUE(w->HTMLEdit1->DocumentHTML().contains("first"));
}

// --- A large page keeps every letter, however long it takes ----------------------------------

/// A page of about bytes bytes as authors make them: a heading, a table of four-column rows and
/// a closing paragraph.
QString LargeTablePage(int bytes) {
    QString html =
        QStringLiteral("<html><head><title></title></head><body><h2>hablar</h2><table border=1>");
    // bytes is compared with the QString length, so it counts UTF-16 code units. The loop stops
    // after the first row that reaches it; 1024*1024 gives a page a little over a million
    // characters. Each row carries its number, so no two rows are alike.
    for (int row = 0; html.size() < bytes; ++row)
        html += QStringLiteral(
                    "<tr><td>yo %1</td><td>habl\u00e9 %1</td><td>t\u00fa %1</td>"
                    "<td>hablaste %1</td></tr>")
                    .arg(row);
    return html + QStringLiteral("</table><p>Fin.</p></body></html>");
}

QVariant RunPageScript(THTMLEdit* editor, const QString& script) {
    QVariant result;
    QEventLoop loop;
    // Waits up to 60 s for the script's result. On time-out the QVariant stays invalid, and a
    // caller's toList then gives an empty list.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // Scripts run in the editor's own script world.
    editor->DHTML->page()->runJavaScript(script, THTMLEdit::kScriptWorld,
                                         [&](const QVariant& value) {
                                             result = value;
                                             loop.quit();
                                         });
    loop.exec();
    return result;
}

/// A window on a project whose one word's page is a large table, the author's letters typed
/// into one of its cells (clicked into), and the page then kept busy for busyMs, as a page of
/// megabytes is after a burst of keys.
struct LargePageWindow {
    LargePageWindow(const std::filesystem::path& program, const std::filesystem::path& file,
                    const QString& letters, int busyMs)
        : w(program) {
        // The project file is written through TProject without the window, then opened. It has one
        // word, with one page under tense 0 of about a megabyte.
        TProject project;
        project.NewProject(true, file.string());
        project.AddWord(u"hablar");
        project.AppendPage(0, u"0:" + LargeTablePage(1024 * 1024).toStdU16String());
        SaveProject(project);
        w->OpenProject(QString::fromStdString(file.string()));
        w->PageControl1->setCurrentWidget(w->TabEditor);
        editor = qobject_cast<THTMLEdit*>(w->HTMLEdit1);
        EXPECT_NE(editor, nullptr);
        if (!editor->DocumentReady()) {
            // A megabyte takes its time on a busy machine.
            QSignalSpy complete(editor, &THTMLEdit::DocumentComplete);
            // A megabyte page is given up to 120 s to load.
            EXPECT_TRUE(complete.wait(120000));
        }
        QWidget* target = TypingTarget(editor);
        // The script returns a point 4 pixels inside the left edge of the sixth table cell,
        // halfway down, in viewport coordinates. The click uses them as the focus proxy's
        // coordinates, so the caret lands inside a cell.
        const QVariantList cell =
            RunPageScript(editor,
                          QStringLiteral("(() => { const r = document.querySelectorAll('td')[5]"
                                         ".getBoundingClientRect();"
                                         " return [r.left + 4, r.top + r.height / 2]; })()"))
                .toList();
        EXPECT_EQ(cell.size(), 2);
        // Without the point there is nowhere to click, and the letters are not typed.
        if (cell.size() != 2) return;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(cell[0].toInt(), cell[1].toInt()));
        QTest::keyClicks(target, letters);
        // The editor marks the project modified once the page has taken a key, before any
        // read and without the focus leaving it.
        QElapsedTimer waited;
        waited.start();
        // Polls every 20 ms, for up to 60 s, for the Modified panel.
        while (w->StatusPanel0->text() != QLatin1String("Modified") && waited.elapsed() < 60000)
            QTest::qWait(20);
        EXPECT_EQ(w->StatusPanel0->text(), "Modified") << "typing alone marks the project";
        // A script spinning for busyMs keeps the page from answering any read until it ends. No
        // result is awaited, so construction returns while the page is busy.
        editor->DHTML->page()->runJavaScript(
            QStringLiteral("{ const end = Date.now() + %1; while (Date.now() < end) {} }")
                .arg(busyMs),
            THTMLEdit::kScriptWorld);
    }

    /// Waits (longer than any read might have given up after) for the window's work to end.
    void Settle() const {
        // Same as MainWindow::Settle, but allows 120 s.
        if (!w->Busy()) return;
        QSignalSpy settled(w.window.get(), &TMainForm::Settled);
        EXPECT_TRUE(settled.wait(120000)) << "the window's work never ran";
    }

    MainWindow w;
    THTMLEdit* editor = nullptr;
};

/// The progress window that shows while the page editor has not answered: left waiting, or
/// cancelled.
void ExpectPageWait(DialogAnswers& answers, bool cancel) {
    // The page wait is a progress dialog shown while the override cursor is the busy cursor. When
    // cancel is set, its Cancel button is clicked through a posted call.
    answers.Then([cancel](QWidget* dialog) {
        auto* wait = qobject_cast<QProgressDialog*>(dialog);
        ASSERT_NE(wait, nullptr) << dialog->metaObject()->className();
        // No override cursor counts as the arrow, which fails the check.
        EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                 : Qt::ArrowCursor,
                  Qt::BusyCursor);
        if (!cancel) return;
        auto* button = wait->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr) << "the progress window has a Cancel button";
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    });
}

TEST_F(ConstructorMainFormTest,
       LettersTypedIntoALargeTableReachSaveAndExitHoweverLongThePageTakes) {
    const std::filesystem::path file = scratch_ / "large.txt";
    const QString letters = QStringLiteral("zqxjkv");
    struct Case {
        const char* name;
        std::function<void(MainWindow&, DialogAnswers&)> act;
        bool closes;
    };
    const Case cases[] = {
        {"save", [](MainWindow& w, DialogAnswers&) { w->FileSave->trigger(); }, false},
        {"exit",
         [](MainWindow& w, DialogAnswers& answers) {
             answers.Answer(QMessageBox::Save);
             w->FileExit1->trigger();
         },
         true},
    };
    // Each case builds a new window whose page stays busy for 17 s after the typing.
    for (const Case& c : cases) {
        // Longer than a read was ever given before it went on with an older copy.
        LargePageWindow large(program_, file, letters, 17000);
        {
            DialogAnswers answers;
            // The page wait dialog is taken and left open, so the action waits for the page to
            // answer.
            ExpectPageWait(answers, false);
            c.act(large.w, answers);
            large.Settle();
        }
        EXPECT_EQ(large.w->isVisible(), !c.closes) << c.name;
        // The busy cursor is gone once the work has ended.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.name << ": the cursor is back";
        const std::u16string saved = SavedPages(file, u"hablar");
        EXPECT_NE(saved.find(letters.toStdU16String()), std::u16string::npos)
            << c.name << ": every letter reaches the file";
    }
}

TEST_F(ConstructorMainFormTest, CancelWhileALargePageIsBusyKeepsTheWindowAndTheText) {
    const std::filesystem::path file = scratch_ / "large.txt";
    const QString letters = QStringLiteral("zqxjkv");
    // The page is kept busy for 6 s.
    LargePageWindow large(program_, file, letters, 6000);
    const std::string before = test::readFile(file);
    {
        DialogAnswers answers;
        ExpectPageWait(answers, true);
        // Exit with a modified project waits for the page. The wait dialog that opens is
        // cancelled.
        large.w->FileExit1->trigger();
        large.Settle();
    }
    EXPECT_TRUE(large.w->isVisible()) << "cancelled, the window stays";
    // The wait dialog is gone after the cancel.
    EXPECT_EQ(large.w->PageWaitDialog(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The file is byte for byte what was on disk before the exit was tried.
    EXPECT_EQ(test::readFile(file), before) << "nothing was saved";
    EXPECT_EQ(large.w->StatusPanel0->text(), "Modified");
    // The text stays in the editor, and the next save takes it.
    QElapsedTimer waited;
    waited.start();
    bool holds = false;
    // Flushes again and again, for up to 120 s, until the markup holds the letters. The page may
    // still be busy with reads asked of it earlier.
    while (!holds && waited.elapsed() < 120000) {
        bool answered = false;
        large.editor->FlushDocument([&] { answered = true; });
        while (!answered) QTest::qWait(20);
        holds = large.editor->DocumentHTML().contains(letters);
    }
    EXPECT_TRUE(holds) << "the letters are still in the page";
    {
        // The page may still be busy with what the cancelled exit asked of it.
        DialogAnswers answers;
        // If the page wait shows again, it is passed over like other progress and the save goes
        // on. No handler is queued, so any question would fail.
        answers.LetPageWaitRun();
        large.w->FileSave->trigger();
        large.Settle();
    }
    EXPECT_NE(SavedPages(file, u"hablar").find(letters.toStdU16String()), std::u16string::npos);
}

// --- Replacing a page is never done behind the author's back ---------------------------------

/// The markup of a web editor once the page has answered a read.
QString ReadPage(THTMLEdit* editor) {
    bool answered = false;
    editor->FlushDocument([&] { answered = true; });
    // Waits up to 60 s for the flush to answer. It returns the markup even on time-out, after the
    // EXPECT has recorded it.
    QElapsedTimer waited;
    waited.start();
    while (!answered && waited.elapsed() < 60000) QTest::qWait(10);
    EXPECT_TRUE(answered);
    return editor->DocumentHTML();
}

TEST_F(ConstructorMainFormTest, ClearAndLoadAskBeforeTheyReplaceAPageThatHoldsAnything) {
    const std::filesystem::path loaded =
        scratch_.write("loaded.html", "<html><body><p>from the file</p></body></html>");
    struct Case {
        const char* name;
        bool load;
        QMessageBox::StandardButton answer;
    };
    // Clear and Load, each answered No (the page is kept) or Yes (the page is replaced).
    const Case cases[] = {
        {"clear, kept", false, QMessageBox::No},
        {"clear, replaced", false, QMessageBox::Yes},
        {"load, kept", true, QMessageBox::No},
        {"load, replaced", true, QMessageBox::Yes},
    };
    for (const Case& c : cases) {
        MainWindow w(program_);
        w->New1->trigger();
        w.Settle();
        w.AddWord("go");
        w.ChooseWord(0);
        auto* editor = qobject_cast<THTMLEdit*>(w->HTMLEdit1);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(TypingTarget(editor), QStringLiteral("keepme"));
        ASSERT_TRUE(ReadPage(editor).contains("keepme")) << c.name;
        QString question;
        {
            DialogAnswers answers;
            if (c.load) answers.PickFile(QString::fromStdString(loaded.string()));
            // Load asks for the file first, then asks the question; Clear only asks.
            answers.Answer(c.answer, &question);
            (c.load ? editor->ToolButton2 : editor->ToolButton1)->trigger();
            // Waits until the expected number of dialogs were taken, then lets the window's work
            // end. The short wait after it lets a posted answer run.
            QElapsedTimer waited;
            waited.start();
            while (answers.Seen() < (c.load ? 2 : 1) && waited.elapsed() < 60000) QTest::qWait(10);
            w.Settle();
            QTest::qWait(50);
        }
        // The question mentions Undo.
        EXPECT_TRUE(question.contains("Undo")) << c.name << ": " << question.toStdString();
        const bool replaced = c.answer == QMessageBox::Yes;
        if (replaced) {
            // The spy exists before readiness is checked, so a completion in between still counts.
            QSignalSpy complete(editor, &THTMLEdit::DocumentComplete);
            if (!editor->DocumentReady()) EXPECT_TRUE(complete.wait(20000)) << c.name;
        }
        const QString page = ReadPage(editor);
        // Kept pages still hold the typing; replaced ones no longer do.
        EXPECT_EQ(page.contains("keepme"), !replaced) << c.name;
        EXPECT_EQ(page.contains("from the file"), c.load && replaced) << c.name;
    }
    // A page that shows nothing goes without a question.
    MainWindow w(program_);
    w->New1->trigger();
    w.Settle();
    w.AddWord("go");
    w.ChooseWord(0);
    auto* editor = qobject_cast<THTMLEdit*>(w->HTMLEdit1);
    ASSERT_NE(editor, nullptr);
    // Called only for its wait until the document has loaded.
    TypingTarget(editor);
    // No handlers are queued, so any dialog fails the test.
    DialogAnswers none;
    QSignalSpy complete(editor, &THTMLEdit::DocumentComplete);
    editor->ToolButton1->trigger();
    EXPECT_TRUE(complete.wait(20000)) << "the page was cleared";
    EXPECT_EQ(none.Seen(), 0);
}

// --- Unsaved changes are never dropped without a question ------------------------------------

TEST_F(ConstructorMainFormTest, EveryEditASaveWouldStoreMarksTheProjectModified) {
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> edit;
    };
    // One case per field a save would store, including the project description, the word's page
    // and adding a word.
    const Case cases[] = {
        {"author", [](MainWindow& w) { QTest::keyClicks(w->EditAuthor, "Ann"); }},
        {"e-mail", [](MainWindow& w) { QTest::keyClicks(w->EditEmail, "a@b"); }},
        {"language name", [](MainWindow& w) { QTest::keyClicks(w->EditName, "X"); }},
        {"language code", [](MainWindow& w) { QTest::keyClicks(w->EditSIL, "xx"); }},
        {"family", [](MainWindow& w) { QTest::keyClicks(w->EditFamily, "Y"); }},
        {"copyright", [](MainWindow& w) { QTest::keyClicks(w->EditCopyright, "!"); }},
        {"summary", [](MainWindow& w) { QTest::keyClicks(w->editsummary, "about"); }},
        {"description",
         [](MainWindow& w) {
             // The factory's editor also serves the information page's description, as this cast
             // requires.
             QTest::keyClicks(qobject_cast<TPlainPageEditor*>(w->HTMLProject)->TextBox(), "x");
         }},
        {"page",
         [](MainWindow& w) {
             w.ChooseWord(0);
             QTest::keyClicks(TypingTarget(w->HTMLEdit1), "went");
         }},
        {"new word", [](MainWindow& w) { w.AddWord("see"); }},
    };
    for (const Case& c : cases) {
        MainWindow w(program_, MakePlainEditor);
        w->New1->trigger();
        w.Settle();
        w.AddWord("go");
        // Once saved, the project starts unmodified.
        w->SaveProjectAs(path("m.txt"));
        ASSERT_EQ(w->StatusPanel0->text(), "") << c.name;
        w.ChooseWord(0);
        // Choosing a word alone must not mark the project.
        ASSERT_EQ(w->StatusPanel0->text(), "") << c.name << ": choosing a word changes nothing";
        c.edit(w);
        {
            DialogAnswers answers;
            QString question;
            // Cancel keeps the project open. The question names the file's full path.
            answers.Answer(QMessageBox::Cancel, &question);
            w->Close1->trigger();
            w.Settle();
            EXPECT_EQ(question, "Save changes to " + path("m.txt") + "?") << c.name;
        }
        EXPECT_EQ(w->StatusPanel0->text(), "Modified") << c.name;
        EXPECT_TRUE(w->PageControl1->isVisible()) << c.name << ": cancelled";
    }
}

TEST_F(ConstructorMainFormTest, LeavingAModifiedProjectAsksToSaveIt) {
    struct Action {
        const char* name;
        // goesOn tells the open action whether to queue the file pick. Only an answer that leaves
        // the project goes on to the file dialog.
        std::function<void(MainWindow&, DialogAnswers&, bool goesOn)> leave;
        std::function<bool(MainWindow&)> left;  // whether the project was left
    };
    const std::filesystem::path other = scratch_ / "other.txt";
    // Five ways of leaving a project, each with its own test of whether it was left.
    const Action actions[] = {
        {"exit", [](MainWindow& w, DialogAnswers&, bool) { w->FileExit1->trigger(); },
         [](MainWindow& w) { return !w->isVisible(); }},
        {"closing the window", [](MainWindow& w, DialogAnswers&, bool) { w->close(); },
         [](MainWindow& w) { return !w->isVisible(); }},
        {"new", [](MainWindow& w, DialogAnswers&, bool) { w->New2->trigger(); },
         [](MainWindow& w) { return !w->Project().IsStandard(); }},
        {"open",
         [&](MainWindow& w, DialogAnswers& answers, bool goesOn) {
             if (goesOn) answers.PickFile(QString::fromStdString(other.string()));
             w->FileOpen1->trigger();
         },
         [](MainWindow& w) { return w->windowTitle().endsWith("other.txt"); }},
        {"close project", [](MainWindow& w, DialogAnswers&, bool) { w->Close1->trigger(); },
         [](MainWindow& w) { return !w->PageControl1->isVisible(); }},
    };
    struct Answer {
        QMessageBox::StandardButton button;
        bool saved;
        bool left;
    };
    // Save writes "kept" to p.txt and leaves. Discard leaves without writing. Cancel stays.
    const Answer answers[] = {{QMessageBox::Save, true, true},
                              {QMessageBox::Discard, false, true},
                              {QMessageBox::Cancel, false, false}};
    {
        // other.txt is made first, so the open action has a project to open.
        TProject p;
        p.NewProject(true, other.string());
        SaveProject(p);
    }
    for (const Action& action : actions) {
        for (const Answer& answer : answers) {
            // The button is printed by its enum value.
            const std::string row =
                std::string(action.name) + ", answered " + std::to_string(answer.button);
            MainWindow w(program_, MakePlainEditor);
            w->New1->trigger();
            w.Settle();
            // p.txt is saved with no words before "kept" is added. Its word count, 1 or 0, tells
            // whether the answer saved.
            w->SaveProjectAs(path("p.txt"));
            w.AddWord("kept");
            {
                DialogAnswers dialogs;
                dialogs.Answer(answer.button);
                action.leave(w, dialogs, answer.left);
                w.Settle();
            }
            TProject read;
            OpenProject(read, (scratch_ / "p.txt").string());
            EXPECT_EQ(read.Words().size(), answer.saved ? 1u : 0u) << row;
            EXPECT_EQ(action.left(w), answer.left) << row;
            if (!answer.left) {
                EXPECT_EQ(Texts(w->ListWord), QStringList{"kept"}) << row;
                EXPECT_EQ(w->StatusPanel0->text(), "Modified") << row;
            }
        }
    }
    // Nothing to save: no question.
    MainWindow w(program_, MakePlainEditor);
    w->New1->trigger();
    w.Settle();
    // No handlers are queued: an unmodified project must exit without a question.
    DialogAnswers none;
    w->FileExit1->trigger();
    w.Settle();
    EXPECT_FALSE(w->isVisible());
}

// --- Save to file belongs to the page -----------------------------------------------------------

TEST_F(ConstructorMainFormTest, SaveToFileWritesOnlyTheFileOfThePageItCameFrom) {
    const std::filesystem::path loaded =
        scratch_.write("loaded.html", "<html><body><p>from the file</p></body></html>");
    const QString loadedName = QString::fromStdString(loaded.string());
    MainWindow w(program_);
    auto* editor = qobject_cast<THTMLEdit*>(w->HTMLEdit1);
    ASSERT_NE(editor, nullptr);
    w->New1->trigger();
    w.Settle();
    w.AddWord("go");
    w.AddWord("see");
    w.ChooseWord(0);
    {
        DialogAnswers answers;
        answers.PickFile(loadedName);
        // Loading a file into word 0's page records that file as the page's file.
        editor->ToolButton2->trigger();
        w.Settle();
    }
    EXPECT_EQ(w->PageFileName(), loadedName);
    const std::string before = test::readFile(loaded);

    // Another word's page has no file: Save to file asks, and the file stays.
    w.ChooseWord(1);
    // Word 1's page has no file.
    EXPECT_EQ(w->PageFileName(), "");
    {
        DialogAnswers answers;
        answers.Reject();
        editor->btnSave->trigger();
        w.Settle();
        // Save to file on it asks for a file, here rejected, and the loaded file stays byte for
        // byte.
        EXPECT_EQ(answers.Seen(), 1) << "a page without a file asks for one";
    }
    EXPECT_EQ(test::readFile(loaded), before);

    // The page it was loaded into saves there without asking.
    w.ChooseWord(0);
    {
        DialogAnswers none;
        // No handlers are queued: the page with a file saves there without asking.
        editor->btnSave->trigger();
        w.Settle();
    }
    EXPECT_NE(test::readFile(loaded).find("from the file"), std::string::npos);

    // Another project's pages know nothing of it.
    w->SaveProjectAs(path("one.txt"));
    w->New1->trigger();
    w.Settle();
    w.AddWord("go");
    w.ChooseWord(0);
    EXPECT_EQ(w->PageFileName(), "");
    {
        DialogAnswers answers;
        answers.Reject();
        editor->btnSave->trigger();
        w.Settle();
        EXPECT_EQ(answers.Seen(), 1);
    }
    EXPECT_NE(test::readFile(loaded).find("from the file"), std::string::npos);
}

// --- Words the compiler could not store are refused -------------------------------------------

TEST_F(ConstructorMainFormTest, NewWordRefusesWordsTheCompilerCannotStore) {
    struct Case {
        const char* name;
        QString word;
        const char* reason;  // empty: accepted
    };
    // Cases at the 31/32 boundary, characters refused anywhere in a word, blanks at either end and
    // control characters. An accented word and an inner blank are accepted.
    const Case cases[] = {
        {"31 characters", QString(31, 'w'), ""},
        {"32 characters", QString(32, 'w'), "at most 31 characters"},
        {"slash", "and/or", "cannot contain"},
        {"backslash", "a\\b", "cannot contain"},
        {"colon", "a:b", "cannot contain"},
        {"exclamation", "wow!", "cannot contain"},
        {"equals", "x=y", "cannot contain ="},
        {"accented", QStringLiteral("\u00e9t\u00e9"), ""},
        {"blank after", "hablar ", "cannot begin or end with a blank"},
        {"blank before", " comer", "cannot begin or end with a blank"},
        {"blanks only", "  ", "cannot begin or end with a blank"},
        {"tab inside", "ha\tblar", "cannot contain control characters"},
        {"blank inside", "hacer caso", ""},
    };
    for (const Case& c : cases) {
        MainWindow w(program_, MakePlainEditor);
        w->New1->trigger();
        w.Settle();
        w->EditWord->setText(c.word);
        const QStringList shown =
            RunFromEventLoop([&] { QTest::mouseClick(w->ButtonNewWord, Qt::LeftButton); });
        w.Settle();
        // An empty reason marks a word that must be accepted.
        if (std::string(c.reason).empty()) {
            EXPECT_TRUE(shown.isEmpty()) << c.name;
            EXPECT_EQ(Texts(w->ListWord), QStringList{c.word}) << c.name;
            EXPECT_EQ(w->EditWord->text(), "") << c.name << ": the field is ready for the next";
        } else {
            ASSERT_EQ(shown.size(), 1) << c.name;
            EXPECT_TRUE(shown[0].contains(c.word)) << c.name << ": " << shown[0].toStdString();
            EXPECT_TRUE(shown[0].contains(c.reason)) << c.name << ": " << shown[0].toStdString();
            EXPECT_TRUE(Texts(w->ListWord).isEmpty()) << c.name;
            // A refused word stays in the field.
            EXPECT_EQ(w->EditWord->text(), c.word) << c.name << ": kept for correcting";
        }
    }
}

// A word already in the list is not added twice; one that differs from another in letter case
// only is added, with a warning that the compiled file holds the two as one.
TEST_F(ConstructorMainFormTest, NewWordSaysWhenTheWordIsThereAlreadyOrMergesWithAnother) {
    MainWindow w(program_, MakePlainEditor);
    w->New1->trigger();
    w.Settle();
    w.AddWord("hablar");
    // Clears the information from the first add, so the next check sees only the new message.
    w.information.clear();
    w->EditWord->setText("hablar");
    QStringList shown =
        RunFromEventLoop([&] { QTest::mouseClick(w->ButtonNewWord, Qt::LeftButton); });
    w.Settle();
    // An exact duplicate reaches the exception handler with this message and is not added again.
    EXPECT_EQ(shown, QStringList{"The word \"hablar\" is already in the list."});
    EXPECT_EQ(Texts(w->ListWord), QStringList{"hablar"});
    EXPECT_EQ(w->EditWord->text(), "hablar");

    w->EditWord->setText("Hablar");
    // A case-only difference is added, with an information message rather than an error.
    shown = RunFromEventLoop([&] { QTest::mouseClick(w->ButtonNewWord, Qt::LeftButton); });
    w.Settle();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(Texts(w->ListWord), (QStringList{"hablar", "Hablar"}));
    ASSERT_EQ(w.information.size(), 1);
    EXPECT_TRUE(w.information[0].contains("\"Hablar\" differs from \"hablar\" only in letter case"))
        << w.information[0].toStdString();
    EXPECT_TRUE(w.information[0].contains("the compiled file holds them as one word"))
        << w.information[0].toStdString();
}

// The fields of the information page and the tense field, as an author types into them.
TEST_F(ConstructorMainFormTest, CopyrightPlaceholderAndTenseFieldAsTheAuthorTypes) {
    MainWindow w(program_, MakePlainEditor);
    w->New2->trigger();
    w.Settle();
    // The placeholder shows, and typing replaces it.
    EXPECT_EQ(w->EditCopyright->text(), "");
    EXPECT_EQ(w->EditCopyright->placeholderText(), "E.g. Copyright (c) YourCompany 2001-2004");
    w->PageControl1->setCurrentWidget(w->TabInfo);
    w->EditCopyright->setFocus();
    // Typing replaces the placeholder: the text is only what was typed.
    QTest::keyClicks(w->EditCopyright, "(c) Ana");
    EXPECT_EQ(w->EditCopyright->text(), "(c) Ana");
    // Enter twice in the tense field adds the tense once.
    w->PageControl1->setCurrentWidget(w->TabTenses);
    w->EditTense->setFocus();
    QTest::keyClicks(w->EditTense, "present");
    QTest::keyClick(w->EditTense, Qt::Key_Return);
    w.Settle();
    // Enter adds the tense and empties the field, so the second Enter adds nothing.
    EXPECT_EQ(w->EditTense->text(), "");
    QTest::keyClick(w->EditTense, Qt::Key_Return);
    w.Settle();
    EXPECT_EQ(Texts(w->ListTense), QStringList{"#1# -- present"});

    w->SaveProjectAs(path("c.txt"));
    EXPECT_NE(test::readFile(scratch_ / "c.txt")
                  .find(std::string("#\0C\0O\0P\0Y\0R\0I\0G\0H\0T\0:"
                                    "\0(\0c\0)\0 \0A\0n\0a\0\r\0",
                                    38)),
              std::string::npos)
        << "what was typed, nothing of the placeholder";
    // An emptied field is the placeholder again: written as no copyright line at all.
    w->EditCopyright->clear();
    // Saved with the field emptied.
    w->SaveProjectAs(path("d.txt"));
    // The key followed directly by the line end: an emptied field writes no placeholder text.
    EXPECT_NE(test::readFile(scratch_ / "d.txt")
                  .find(std::string("#\0C\0O\0P\0Y\0R\0I\0G\0H\0T\0:\0\r\0", 24)),
              std::string::npos);
    // Read back, the emptied field is empty again, and the typed one keeps its text.
    w->OpenProject(path("d.txt"));
    EXPECT_EQ(w->EditCopyright->text(), "");
    w->OpenProject(path("c.txt"));
    EXPECT_EQ(w->EditCopyright->text(), "(c) Ana");
}

// An untitled project has no folder yet: the question names it by its file name alone.
TEST_F(ConstructorMainFormTest, TheUntitledProjectIsAskedAboutByItsName) {
    MainWindow w(program_, MakePlainEditor);
    w->New1->trigger();
    w.Settle();
    w.AddWord("go");
    QString question;
    {
        DialogAnswers answers;
        // The question for an untitled project gives only its file name, with no folder.
        answers.Answer(QMessageBox::Cancel, &question);
        w->New1->trigger();
        w.Settle();
    }
    EXPECT_EQ(question, "Save changes to untitled.txt?");
}

// --- Two windows on one project --------------------------------------------------------------

// What another window saved is never written over unasked, and coming back to a window whose
// file changed offers to reload it.
TEST_F(ConstructorMainFormTest, AFileChangedOnDiskIsNeitherOverwrittenNorLeftStaleUnasked) {
    MainWindow a(program_, MakePlainEditor);
    a->New1->trigger();
    a.Settle();
    a.AddWord("go");
    a->SaveProjectAs(path("shared.txt"));
    MainWindow b(program_, MakePlainEditor);
    b->OpenProject(path("shared.txt"));
    // The file's current bytes, read each time the lambda is called.
    const auto saved = [this] { return test::readFile(scratch_ / "shared.txt"); };
    // Widens each ASCII character with a zero byte after it, the two-byte form the file is
    // searched in. A three-letter name becomes six bytes, letter and zero in turn.
    const auto holds = [](const std::string& bytes, const std::string& ascii) {
        std::string wide;
        for (const char c : ascii) wide += {c, '\0'};
        return bytes.find(wide) != std::string::npos;
    };

    // A changes the author and saves; B, opened before, changes the e-mail and saves.
    a->EditAuthor->setText("Ann");
    // A records a new author and saves. SaveProject returns whether it wrote.
    a->SaveProject(false);
    b->EditEmail->setText("b@example.org");
    {
        QString question;
        DialogAnswers answers;
        answers.Answer(QMessageBox::Cancel, &question);
        // B opened the file before A's save, so B is asked to overwrite. Cancel returns false and
        // leaves the file as A wrote it.
        EXPECT_FALSE(b->SaveProject(false));
        EXPECT_EQ(question, path("shared.txt") +
                                " changed on disk since this window opened or saved it. "
                                "Overwrite it?");
    }
    EXPECT_TRUE(holds(saved(), "Ann")) << "A's change stays";
    EXPECT_FALSE(holds(saved(), "b@example.org"));
    {
        DialogAnswers answers;
        answers.Answer(QMessageBox::Save);
        // Save overwrites A's version.
        EXPECT_TRUE(b->SaveProject(false));
    }
    EXPECT_TRUE(holds(saved(), "b@example.org")) << "written over when the author says so";
    // B's own save is no change to ask about.
    {
        DialogAnswers none;
        // B's own last write is no outside change, so no question comes.
        EXPECT_TRUE(b->SaveProject(false));
        EXPECT_EQ(none.Seen(), 0);
    }

    // A saves again; B, coming back to the front, offers to reload, once per change.
    a->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.window.get()));
    a->EditAuthor->setText("Bob");
    {
        // B wrote the file since A saved it: A is asked as well.
        DialogAnswers answers;
        // B wrote the file after A's last save, so A is asked as well.
        answers.Answer(QMessageBox::Save);
        EXPECT_TRUE(a->SaveProject(false));
    }
    {
        QString question;
        DialogAnswers answers;
        answers.Answer(QMessageBox::Yes, &question);
        // Coming to the front, B finds the file changed and asks to reload. Yes reloads, and the
        // author field then shows A's new author.
        b->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(b.window.get()));
        // QTRY polls until the dialog was taken, up to 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(answers.Seen(), 1, 5000);
        b.Settle();
        QTRY_COMPARE_WITH_TIMEOUT(b->EditAuthor->text(), QStringLiteral("Bob"), 5000);
        EXPECT_EQ(question, "The file changed on disk. Reload?");
    }
    {
        // Switching between the windows again asks nothing, since both already know the file's
        // current state.
        DialogAnswers none;
        a->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(a.window.get()));
        b->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(b.window.get()));
        QTest::qWait(50);
        EXPECT_EQ(none.Seen(), 0) << "nothing changed since the reload";
    }
}

// --- Saving cleans up after a save that was killed --------------------------------------------

TEST_F(ConstructorMainFormTest, SaveRemovesTemporariesAKilledSaveLeft) {
    MainWindow w(program_, MakePlainEditor);
    w->New1->trigger();
    w.Settle();
    w->SaveProjectAs(path("p.txt"));
    // A leftover temporary of p.txt and one of another file are planted before the save.
    scratch_.write(".p.txt.Killed01", "half a project");
    scratch_.write(".other.txt.Killed02", "another file's");
    // live holds a temporary of p.txt for its lifetime, standing for a save in progress.
    const files::AtomicFile live((scratch_ / "p.txt").string());  // a save under way elsewhere
    w.AddWord("go");
    w->FileSave->trigger();
    w.Settle();
    const std::vector<std::string> names = test::entryNames(scratch_.path());
    // The save removes p.txt's leftover and keeps the other file's. Exactly one ".p.txt." entry
    // remains: live's.
    EXPECT_EQ(std::count(names.begin(), names.end(), ".p.txt.Killed01"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), ".other.txt.Killed02"), 1);
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.starts_with(".p.txt."); }),
              1)
        << "the live save keeps its temporary";
}

// --- Looks and keyboard ---------------------------------------------------------------------

TEST_F(ConstructorMainFormTest, InformationFieldsShowTheirTextAtAnyFontSize) {
    MainWindow w(program_, MakePlainEditor);
    w->New1->trigger();
    w.Settle();
    const QString placeholder = QString::fromStdU16String(std::u16string(kCopyrightPlaceholder));
    // Each size is applied in turn and the fields are measured after it.
    for (const int points : {8, 11, 16, 24}) {
        QFont font = w->ListWord->font();
        font.setPointSize(points);
        w->ApplyFont(font);
        QApplication::processEvents();
        // Activating the layout settles widget widths for the new font before they are measured.
        w->layout()->activate();
        QApplication::processEvents();
        const QFontMetrics metrics(w->EditCopyright->font());
        EXPECT_GE(w->EditCopyright->width(), metrics.horizontalAdvance(placeholder) + 8)
            << points << " pt: the copyright placeholder is clipped";
        // The other fields must fit the width of the placeholder's first 20 characters.
        for (QLineEdit* edit : {w->EditName, w->EditSIL, w->EditFamily, w->EditAuthor})
            EXPECT_GE(edit->width(), metrics.horizontalAdvance(placeholder.left(20)))
                << points << " pt: " << edit->objectName().toStdString();
    }
}

// Every command of both page editors shows in the window as it opens: the toolbars wrap, and
// none hides commands behind an extension button.
TEST_F(ConstructorMainFormTest, EveryPageEditorCommandShowsInTheOpenedWindow) {
    MainWindow w(program_);
    w->New1->trigger();
    w.Settle();
    w.AddWord("be");
    w.ChooseWord(0);
    // One web editor on the information page, one on the word's page.
    const QList<THTMLEdit*> editors = w->findChildren<THTMLEdit*>();
    ASSERT_EQ(editors.size(), 2) << "the information page and the word's page";
    // CheckBox1 is checked in both editors before their toolbars are measured.
    for (THTMLEdit* editor : editors) editor->CheckBox1->setChecked(true);
    for (int tab = 0; tab < w->PageControl1->count(); ++tab) {
        w->PageControl1->setCurrentIndex(tab);
        QApplication::processEvents();
        for (THTMLEdit* editor : editors) {
            if (!editor->isVisible()) continue;
            for (QToolBar* bar : editor->CoolBar1->findChildren<QToolBar*>()) {
                for (QAction* action : bar->actions()) {
                    if (action->isSeparator() || !action->isVisible()) continue;
                    QWidget* button = bar->widgetForAction(action);
                    ASSERT_NE(button, nullptr) << action->toolTip().toStdString();
                    // Labels the row by tab index and the button's accessible name.
                    const std::string where = "tab " + std::to_string(tab) + ": " +
                                              button->accessibleName().toStdString();
                    EXPECT_TRUE(button->isVisible()) << where;
                    // The button's right edge, mapped into the editor, must not pass the editor's
                    // width: no command is cut off at the side.
                    EXPECT_LE(button->mapTo(editor, QPoint(button->width(), 0)).x(),
                              editor->width())
                        << where;
                }
            }
        }
    }
}

TEST_F(ConstructorMainFormTest, CtrlTabSkipsTheHiddenTensesPage) {
    MainWindow w(program_, MakePlainEditor);
    w->New1->trigger();
    w.Settle();
    w->PageControl1->setCurrentWidget(w->TabInfo);
    w->EditAuthor->setFocus();
    // From Info, Ctrl+Tab skips the hidden Tenses tab to Editor. The next Ctrl+Tab comes back to
    // Info.
    QTest::keyClick(w->EditAuthor, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabEditor);
    QTest::keyClick(w->PageControl1->currentWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(w->PageControl1->currentWidget(), w->TabInfo);
}

TEST_F(ConstructorMainFormTest, ScreenReadersHearTheStateAndTheToolWindows) {
    MainWindow w(program_, MakePlainEditor);
    w->New1->trigger();
    w.Settle();
    w.AddWord("go");
    QAccessibleInterface* state = QAccessible::queryAccessibleInterface(w->StatusPanel0);
    ASSERT_NE(state, nullptr);
    // The status panel's accessible name follows its text.
    EXPECT_EQ(state->text(QAccessible::Name), "Modified");
    for (QWidget* tool : std::initializer_list<QWidget*>{&w.compileForm, &w.xmlForm}) {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(tool);
        ASSERT_NE(window, nullptr);
        // Both tool windows announce themselves as windows.
        EXPECT_EQ(window->role(), QAccessible::Window) << tool->metaObject()->className();
    }
}

TEST_F(ConstructorMainFormTest, FileDialogsLeaveNoSettingsBehind) {
    // The run must set XDG_CONFIG_HOME. The settings file is removed first and must not come back
    // there, nor under the home folder's .config.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    QFile::remove(config + "/QtProject.conf");
    MainWindow w(program_, MakePlainEditor);
    w->New1->trigger();
    w.Settle();
    {
        DialogAnswers answers;
        // Two rejects: Save As's dialog first, then Compile's.
        answers.Reject().Reject();
        w->FileSaveAs1->trigger();
        w.Settle();
        w->Compile->trigger();
        w.Settle();
    }
    EXPECT_FALSE(QFileInfo::exists(config + "/QtProject.conf"));
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/.config/QtProject.conf"));
}

}  // namespace
}  // namespace parlan::constructor
