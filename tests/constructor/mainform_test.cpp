// The constructor's main window on real widgets: projects made, edited, saved and read back the
// way an author does it, the actions and their shortcuts, and errors shown by the default handler.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "constructor/app/BusyProgress.h"
#include "constructor/app/MainForm.h"
#include "constructor/compiler/CompileForm.h"
#include "constructor/editor/HTMLEdit.h"
#include "constructor/project/ProjectFile.h"
#include "constructor/project/html_constants.h"
#include "constructor/snippets/XmlForm.h"
#include "gui/Application.h"
#include "parlan_version.h"
#include "tests/desktop/url_opener.h"
#include "tests/support/scratch_folder.h"

namespace parlan::constructor {
namespace {

const QString kCaption = QStringLiteral("Parlan Quick Paradigm Module (QPM) Constructor - ");

QStringList Texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

QStringList Texts(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

/// A window with its tool windows, in a program folder of its own.
class MainWindow {
public:
    explicit MainWindow(const std::filesystem::path& programFolder)
        : window(std::make_unique<TMainForm>(QString::fromStdString(programFolder.string()))) {
        window->SetToolWindows(&compileForm, &xmlForm);
        window->SetInformationHandler([this](const QString& m) { information << m; });
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    TMainForm& operator*() const { return *window; }
    TMainForm* operator->() const { return window.get(); }

    /// Types a page into the page editor and leaves it, as an author does.
    void WritePage(const QString& html) const {
        window->HTMLEdit1->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        window->HTMLEdit1->SetDocumentHTML(html);
        window->EditWord->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    void AddTense(const QString& name) const {
        window->EditTense->setText(name);
        QTest::mouseClick(window->ButtonNewTense, Qt::LeftButton);
    }

    void AddWord(const QString& word) const {
        window->EditWord->setText(word);
        QTest::mouseClick(window->ButtonNewWord, Qt::LeftButton);
    }

    bool TabShown(QWidget* tab) const {
        return window->PageControl1->isTabVisible(window->PageControl1->indexOf(tab));
    }

    TCompileForm compileForm;
    TXMLform xmlForm;
    std::unique_ptr<TMainForm> window;
    QStringList information;
};

/// Runs work from the event loop, where an escaping exception reaches the default handler, and
/// answers the messages the handler was given.
QStringList RunFromEventLoop(const std::function<void()>& work) {
    QStringList shown;
    auto previous =
        gui::Application::SetExceptionHandler([&](const QString& message) { shown << message; });
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] {
        ran = true;
        work();
    });
    while (!ran) QApplication::processEvents(QEventLoop::AllEvents);
    QApplication::processEvents();
    gui::Application::SetExceptionHandler(std::move(previous));
    return shown;
}

class MainFormTest : public ::testing::Test {
protected:
    test::ScratchFolder scratch_{"parlan-constructor-window"};
    std::filesystem::path program_ = scratch_ / "bin";

    void SetUp() override { std::filesystem::create_directories(program_); }
    QString path(const std::string& name) const {
        return QString::fromStdString((scratch_ / name).string());
    }
};

TEST_F(MainFormTest, StartsOnTheStartPageWithNothingToSave) {
    MainWindow w(program_);
    EXPECT_FALSE(w->PageControl1->isVisible());
    EXPECT_TRUE(w->FrameStart1->isVisible());
    EXPECT_EQ(w->windowTitle(), kCaption);
    EXPECT_EQ(w->StatusPanel0->text(), "");
    EXPECT_EQ(w->StatusPanel0->width(), 128);
    EXPECT_EQ(w->StatusPanel1->width(), 50);
    EXPECT_TRUE(w->CompileAutocorrect->isChecked());
    EXPECT_EQ(w->FrameStart1->VersionLabel->text(),
              QStringLiteral("parlan6qpm ") + QLatin1String(PARLAN_VERSION_STRING));
    EXPECT_FALSE(w->FrameStart1->Picture->pixmap().isNull());

    w->FileSave->trigger();
    EXPECT_TRUE(w.information.isEmpty());
    EXPECT_TRUE(test::entryNames(program_).empty());
}

TEST_F(MainFormTest, MenusShortcutsAndSeparators) {
    MainWindow w(program_);
    QStringList menus;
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

TEST_F(MainFormTest, StandardProjectHasOneTenseAndNoChooser) {
    MainWindow w(program_);
    w->New1->trigger();
    EXPECT_TRUE(w->PageControl1->isVisible());
    EXPECT_FALSE(w.TabShown(w->TabTenses));
    EXPECT_TRUE(w.TabShown(w->TabEditor));
    EXPECT_EQ(Texts(w->ListTense), QStringList{"#0# -- All tenses"});
    EXPECT_EQ(w->EditCopyright->text(), "E.g. Copyright (c) YourCompany 2001-2004");
    EXPECT_EQ(w->windowTitle(), kCaption + "untitled.txt");
    EXPECT_EQ(w->HTMLEdit1->DocumentHTML().toStdU16String(), kNewPageTemplate);

    w->PageControl1->setCurrentWidget(w->TabEditor);
    EXPECT_FALSE(w->TntComboBox1->isVisible());
    EXPECT_FALSE(w->LabelTense->isVisible());
    w.AddWord("walk");
    w.AddWord("");  // an empty edit adds nothing
    EXPECT_EQ(Texts(w->ListWord), QStringList{"walk"});
    EXPECT_EQ(w->StatusPanel0->text(), "Modified");

    w->ListWord->setCurrentRow(0);
    EXPECT_EQ(w->HTMLEdit1->DocumentHTML().toStdU16String(), kNewPageTemplate);
    w.WritePage("<p>walked</p>");
    ASSERT_EQ(w->Project().Words().size(), 1u);
    const std::u16string stored =
        u"0:" + RemoveLineBreaks(w->HTMLEdit1->DocumentHTML().toStdU16String());
    EXPECT_EQ(w->Project().Words()[0].pages, std::vector<std::u16string>{stored});
    EXPECT_NE(stored.find(u"walked"), std::u16string::npos);
}

TEST_F(MainFormTest, AdvancedProjectTensesAndTheChooser) {
    MainWindow w(program_);
    w->New2->trigger();
    EXPECT_TRUE(w.TabShown(w->TabTenses));
    EXPECT_FALSE(w.TabShown(w->TabEditor));
    EXPECT_TRUE(Texts(w->ListTense).isEmpty());

    w.AddTense("");  // nothing
    EXPECT_FALSE(w.TabShown(w->TabEditor));
    for (const char* name : {"present", "past", "future"}) w.AddTense(name);
    EXPECT_TRUE(w.TabShown(w->TabEditor));
    EXPECT_EQ(Texts(w->ListTense), (QStringList{"#1# -- present", "#2# -- past", "#3# -- future"}));
    EXPECT_EQ(Texts(w->TntComboBox1), (QStringList{"present", "past", "future"}));

    QTest::mouseClick(w->ButtonDeleteTense, Qt::LeftButton);  // nothing selected
    EXPECT_EQ(w->ListTense->count(), 3);
    w->ListTense->setCurrentRow(1);
    QTest::mouseClick(w->ButtonDeleteTense, Qt::LeftButton);
    EXPECT_EQ(Texts(w->TntComboBox1), (QStringList{"present", "future"}));
    w.AddTense("perfect");
    w.AddTense("pluperfect");
    EXPECT_EQ(Texts(w->ListTense), (QStringList{"#1# -- present", "#3# -- future", "#2# -- perfect",
                                                "#4# -- pluperfect"}));
    w.AddTense("%1 and %2");  // placeholders in a name are text
    EXPECT_EQ(w->ListTense->item(4)->text(), "#5# -- %1 and %2");

    // Each tense has a page of its own; choosing a tense shows its page.
    w->PageControl1->setCurrentWidget(w->TabEditor);
    EXPECT_TRUE(w->TntComboBox1->isVisible());
    w.AddWord("go");
    w->ListWord->setCurrentRow(0);
    w->TntComboBox1->setCurrentIndex(0);
    w->TntComboBox1Click();
    w.WritePage("<p>goes</p>");
    w->TntComboBox1->setCurrentIndex(1);
    w->TntComboBox1Click();
    EXPECT_EQ(w->HTMLEdit1->DocumentHTML().toStdU16String(), kNewPageTemplate);
    w.WritePage("<p>will go</p>");
    w->TntComboBox1->setCurrentIndex(0);
    w->TntComboBox1Click();
    EXPECT_TRUE(w->HTMLEdit1->DocumentHTML().contains("goes"));
    ASSERT_EQ(w->Project().Words()[0].pages.size(), 2u);
    EXPECT_TRUE(w->Project().Words()[0].pages[1].starts_with(u"3:"));
}

TEST_F(MainFormTest, SavedProjectReadsBackIntoAFreshWindow) {
    const QString file = path("spanish.txt");
    {
        MainWindow w(program_);
        w->New2->trigger();
        w->EditAuthor->setText(QStringLiteral("Ana P\u00e9rez"));
        w->EditEmail->setText("ana@example.org");
        w->EditName->setText(QStringLiteral("Espa\u00f1ol"));
        w->EditSIL->setText("spa");
        w->EditFamily->setText("Indo-European");
        w->EditCopyright->setText("(c) Ana");
        w->editsummary->setPlainText("first\n\nsecond");
        w->HTMLProject->SetDocumentHTML("<html><body><p>About</p></body></html>");
        w.AddTense("presente");
        w.AddTense("pasado");
        w->PageControl1->setCurrentWidget(w->TabEditor);
        w.AddWord("ir");
        w.AddWord("comer");
        w->ListWord->setCurrentRow(1);  // ir
        w->TntComboBox1->setCurrentIndex(1);
        w->TntComboBox1Click();
        w.WritePage("<p>fui</p>");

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
    EXPECT_EQ(Texts(w->TntComboBox1), (QStringList{"presente", "pasado"}));
    EXPECT_EQ(Texts(w->ListWord), (QStringList{"comer", "ir"}));
    EXPECT_TRUE(w.TabShown(w->TabTenses));
    EXPECT_EQ(w->StatusPanel0->text(), "");
    EXPECT_EQ(w->windowTitle(), kCaption + "spanish.txt");
    // Word 0 and tense 0 are chosen: comer has no page yet.
    EXPECT_EQ(w->ListWord->currentRow(), 0);
    EXPECT_EQ(w->HTMLEdit1->DocumentHTML().toStdU16String(), kNewPageTemplate);
    w->ListWord->setCurrentRow(1);
    w->TntComboBox1->setCurrentIndex(1);
    w->TntComboBox1Click();
    EXPECT_TRUE(w->HTMLEdit1->DocumentHTML().contains("fui"));
    EXPECT_EQ(w->Project().Words()[1].pages, std::vector<std::u16string>{u"2:<p>fui</p>"});
}

TEST_F(MainFormTest, SaveAsksForANameOnlyForAnUntitledProject) {
    MainWindow w(program_);
    w->New1->trigger();
    w->PageControl1->setCurrentWidget(w->TabEditor);
    w.AddWord("walk");
    const QString chosen = path("chosen");
    bool answered = false;
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Parlan HTML Inflection Source (*.txt)"});
        dialog->selectFile(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
        answered = true;
    });
    w->FileSave->trigger();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(std::filesystem::exists(scratch_ / "chosen.txt"));
    EXPECT_EQ(w->windowTitle(), kCaption + "chosen.txt");
    EXPECT_EQ(w.information, QStringList{"File saved."});

    // Now the project has a name: Save writes it without asking.
    w.AddWord("talk");
    w->FileSave->trigger();
    EXPECT_EQ(w.information, (QStringList{"File saved.", "File saved."}));
    TProject read;
    OpenProject(read, (scratch_ / "chosen.txt").string());
    EXPECT_EQ(read.Words().size(), 2u);
    EXPECT_TRUE(read.IsStandard());
}

TEST_F(MainFormTest, AFailedSaveIsShownAndLeavesTheProjectModified) {
    MainWindow w(program_);
    w->New1->trigger();
    w->PageControl1->setCurrentWidget(w->TabEditor);
    w.AddWord("walk");
    const QString bad = path("no-such-folder/x.txt");
    const QStringList shown = RunFromEventLoop([&] { w->SaveProjectAs(bad); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(bad)) << shown[0].toStdString();
    EXPECT_TRUE(w.information.isEmpty());
    EXPECT_EQ(w->StatusPanel0->text(), "Modified");
    EXPECT_EQ(Texts(w->ListWord), QStringList{"walk"});
}

TEST_F(MainFormTest, AFileThatCannotBeReadIsShownAndTheProjectStays) {
    MainWindow w(program_);
    w->New1->trigger();
    w->EditAuthor->setText("kept");
    w->PageControl1->setCurrentWidget(w->TabEditor);
    w.AddWord("walk");
    const QString missing = path("missing.txt");
    const QStringList shown = RunFromEventLoop([&] { w->OpenProject(missing); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(missing)) << shown[0].toStdString();
    EXPECT_EQ(w->EditAuthor->text(), "kept");
    EXPECT_EQ(Texts(w->ListWord), QStringList{"walk"});
    EXPECT_EQ(w->windowTitle(), kCaption + "untitled.txt");
    EXPECT_EQ(w->StatusPanel0->text(), "Modified");
}

TEST_F(MainFormTest, AFileThatEndsInsideAWordShowsWhatItHeld) {
    MainWindow w(program_);
    const std::string text =
        "#AUTHOR:me\r\n#TENSES\r\n1:one\r\n#WORDS\r\ngo\r\n1:<p>went</p>\r\n#\r\nsee\r\n1:saw";
    scratch_.write("short.txt", text);
    const QStringList shown = RunFromEventLoop([&] { w->OpenProject(path("short.txt")); });
    EXPECT_EQ(shown, QStringList{"List index out of bounds (9)"});
    EXPECT_TRUE(w->PageControl1->isVisible());
    EXPECT_EQ(w->EditAuthor->text(), "me");
    EXPECT_EQ(Texts(w->ListWord), (QStringList{"go", "see"}));
    EXPECT_TRUE(w->HTMLEdit1->DocumentHTML().contains("went"));
    EXPECT_EQ(w->windowTitle(), kCaption + "short.txt");
}

TEST_F(MainFormTest, CloseProjectHidesItAndKeepsEverything) {
    MainWindow w(program_);
    w->New1->trigger();
    w->EditAuthor->setText("kept");
    w->Close1->trigger();
    EXPECT_FALSE(w->PageControl1->isVisible());
    EXPECT_TRUE(w->FrameStart1->isVisible());
    EXPECT_EQ(w->EditAuthor->text(), "kept");
    EXPECT_EQ(w->windowTitle(), kCaption + "untitled.txt");
}

TEST_F(MainFormTest, CtrlAltXShowsTheSnippetWindow) {
    MainWindow w(program_);
    EXPECT_FALSE(w.xmlForm.isVisible());
    QTest::keyClick(w.window.get(), Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(w.xmlForm.isVisible());
}

TEST_F(MainFormTest, HelpMenuFollowsTheGuideBesideTheProgram) {
    {
        MainWindow w(program_);
        EXPECT_FALSE(w->HelpMenu->menuAction()->isVisible());
    }
    scratch_.write("bin/parlan6qpm-help/index.html", "<html><body>guide</body></html>");
    MainWindow w(program_);
    EXPECT_TRUE(w->HelpMenu->menuAction()->isVisible());
    testing::UrlOpener recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    w->Action1->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(recorder.urls, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(
                                 (program_ / "parlan6qpm-help" / "index.html").string()))});
}

TEST_F(MainFormTest, CatalogueAndContactLinksOpenOutside) {
    MainWindow w(program_);
    testing::UrlOpener recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    for (QLabel* link :
         {w->LinkSil, w->LinkSilCode, w->LinkSilClassification, w->FrameStart1->ContactLink})
        emit link->linkActivated(link->text().section('"', 1, 1));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(recorder.urls.size(), 4);
    for (const QUrl& url : recorder.urls) EXPECT_EQ(url.scheme(), "https");
}

TEST_F(MainFormTest, CompileRunsEachFileAndStopsAtTheFirstError) {
    MainWindow w(program_);
    w->CompileFiles({});
    EXPECT_FALSE(w.compileForm.isVisible());

    w->CompileAutocorrect->trigger();
    EXPECT_FALSE(w->CompileAutocorrect->isChecked());
    const QStringList shown = RunFromEventLoop([&] {
        w->CompileFiles({path("missing.txt"), path("other.txt")});
    });
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(w.compileForm.isVisible());
    EXPECT_FALSE(w.compileForm.AutoCorrect());
}

// What an author does from start to end: a standard project, a word, its page typed into the
// page editor, saved, opened again and compiled; the compiler's own check reads the page back.
TEST_F(MainFormTest, ATypedPageIsSavedReopenedAndCompiled) {
    const QString file = path("english.txt");
    {
        MainWindow w(program_);
        w->New1->trigger();
        w->EditName->setText("English");
        w.AddWord("be");
        w->ListWord->setCurrentRow(0);
        w->ListWordClick();
        auto* editor = qobject_cast<THTMLEdit*>(w->HTMLEdit1);
        ASSERT_NE(editor, nullptr) << "the window edits pages in the web editor";
        if (!editor->DocumentReady()) {
            QSignalSpy complete(editor, &THTMLEdit::DocumentComplete);
            ASSERT_TRUE(complete.wait(15000));
        }
        editor->DHTML->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        QTest::keyClicks(editor->DHTML->focusProxy(), QStringLiteral("was"));
        // The editor's copy of the markup holds the typing once the page has answered a read.
        bool answered = false;
        QEventLoop flushed;
        QTimer::singleShot(15000, &flushed, &QEventLoop::quit);
        editor->FlushDocument([&] {
            answered = true;
            flushed.quit();
        });
        if (!answered) flushed.exec();
        ASSERT_TRUE(editor->DocumentHTML().contains("was"));
        w->EditWord->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(w->Project().Words().size(), 1u);
        ASSERT_EQ(w->Project().Words()[0].pages.size(), 1u) << "leaving the editor stored the page";
        w->SaveProjectAs(file);
    }
    MainWindow w(program_);
    w->OpenProject(file);
    EXPECT_TRUE(w->HTMLEdit1->DocumentHTML().contains("was")) << "word 0 is shown with its page";

    w->CompileFiles({file});
    const QStringList log = w.compileForm.Log();
    ASSERT_GE(log.size(), 3);
    EXPECT_TRUE(log.contains("OK.")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.last().contains("was")) << "the check reads the page of \"be\" back";
    EXPECT_TRUE(std::filesystem::exists(scratch_ / "english.qpm"));
}

TEST_F(MainFormTest, FontGoesToTheListsTheirEditsAndTheInformationGroups) {
    MainWindow w(program_);
    QFont font = w->ListWord->font();
    font.setPointSize(font.pointSize() + 7);
    w->ApplyFont(font);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             w->ListWord, w->EditWord, w->ListTense, w->EditTense, w->EditAuthor, w->EditName})
        EXPECT_EQ(widget->font().pointSize(), font.pointSize())
            << widget->objectName().toStdString();
    EXPECT_NE(w->TntComboBox1->font().pointSize(), font.pointSize());
}

// Long file work runs beside the window: past the delay a progress dialog shows, and its Cancel
// reaches the work. Short work never shows one.
TEST(BusyProgress, LongWorkShowsADialogWhoseCancelReachesTheWork) {
    bool dialogSeen = false;
    QTimer::singleShot(kProgressDelayMs + 300, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QProgressDialog*>(widget);
            if (!dialog || !dialog->isVisible()) continue;
            dialogSeen = true;
            if (auto* cancel = dialog->findChild<QPushButton*>())
                QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    std::atomic<bool> cancelSeen = false;
    EXPECT_THROW(RunWithProgress(nullptr, QStringLiteral("Working"),
                                 [&](FileProgress& progress) {
                                     progress.total = 10;
                                     // Ends by itself after a while should no Cancel come.
                                     for (int i = 0; i < 1000 && !progress.cancel; ++i)
                                         std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                     cancelSeen = progress.cancel.load();
                                     throw FileOperationCancelled();
                                 }),
                 FileOperationCancelled);
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(cancelSeen);

    bool shortWorkDialog = false;
    RunWithProgress(nullptr, QStringLiteral("Quick"), [](FileProgress&) {});
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) shortWorkDialog = true;
    EXPECT_FALSE(shortWorkDialog);
}

}  // namespace
}  // namespace parlan::constructor
