/*
 * Drives the main window the way the program does, over both engines registered in the test's
 * scratch registry and folders. start() builds a Tmainform and runs TntFormCreate, FileOpen1Accept
 * opens a file, and the checks read the window's state, language list, caption and frames, and the
 * files written to the html folder. Other tests work on ParlanState alone, covering per-program
 * page files, lock files, error reports and the temporary data folder, and on free functions such
 * as RestoredGeometry and WebEngineUsable. Message boxes and dialogs are answered through
 * ModalAnswerer. Messages sent to gui::Application's exception handler are collected by swapping
 * in a handler of the test's own and restoring the previous one afterwards.
 */
#include "desktop/app/MainForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/InfoFrame.h"
#include "desktop/app/views/WordFrame.h"
#include "desktop/core/report/TechnicalInfo.h"
#include "desktop/dialogs/AboutBox.h"
#include "desktop/dialogs/OptionsForm.h"
#include "desktop/wordlist/WordListModel.h"
#include "gui/Application.h"
#include "platform/registry/registry.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/desktop/dialog_fixture.h"
#include "tests/desktop/mainform_fixture.h"

namespace parlan::desktop {
namespace {

namespace fs = std::filesystem;

// The files a first start puts into the html folder.
const char* const kFirstRunFiles[] = {"frontpage_template.html",
                                      "index_template.html",
                                      "logobar.gif",
                                      "refresh.gif",
                                      "style_template.css",
                                      "style.css"};

using parlan::testing::sample;

// Wraps language elements in the XML declaration and a languages root; definition("") is a
// well-formed file with no language.
std::string definition(const std::string& languages) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages>" + languages + "</languages>\n";
}

/// A main window started the way the program starts it, over registered engines.
class DesktopMainFormTest : public parlan::testing::MainWindowTest {
protected:
    // The new window is built while any earlier one still exists, and the assignment destroys the
    // earlier one before TntFormCreate runs. Tests that need the old window gone before the new
    // one is even constructed reset window_ first.
    Tmainform& start() {
        window_ = std::make_unique<Tmainform>();
        window_->TntFormCreate();
        return *window_;
    }

    // Binary mode keeps the text's bytes and line ends as given; the returned path is what
    // FileOpen1Accept takes.
    QString write(const std::string& name, const std::string& text) const {
        const fs::path path = scratch_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return QString::fromStdString(path.string());
    }

    // The html folder the window is expected to use under the scratch data folder;
    // State().HtmlFolder() returns it with a trailing slash.
    QString htmlFolder() const {
        return QString::fromStdString((scratch_ / "data" / "freeparlan" / "html").string());
    }

    // The language names in the combo, in order, as filled from the engine when a file opens.
    QStringList languageEntries() const {
        QStringList entries;
        for (int i = 0; i < window_->LanguageCombo->count(); ++i)
            entries << window_->LanguageCombo->itemText(i);
        return entries;
    }
};

TEST_F(DesktopMainFormTest, FirstStartWritesTheFirstRunFilesAndNoLaterStartDoes) {
    Tmainform& first = start();
    EXPECT_EQ(first.State().HtmlFolder(), htmlFolder() + "/");
    for (const char* name : kFirstRunFiles)
        EXPECT_TRUE(QFileInfo::exists(htmlFolder() + "/" + name)) << name;
    QFile gif(htmlFolder() + "/refresh.gif");
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    // GIF89a is the GIF signature, so the image was written as its binary data.
    EXPECT_TRUE(gif.readAll().startsWith("GIF89a"));
    QFile css(htmlFolder() + "/style.css");
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    EXPECT_TRUE(css.readAll().contains(".irregular")) << "the style sheet styles the forms";
    EXPECT_EQ(first.WordFrame1->HTMLFile(), first.State().PageFile("verb"));
    EXPECT_EQ(first.InfoFrame1->HTMLFile(), first.State().PageFile("info"));
    // Page files carry a per-window part after "verb-", so they are checked by prefix rather than
    // by a fixed name.
    EXPECT_TRUE(first.State().PageFile("verb").startsWith(htmlFolder() + "/verb-"));
    EXPECT_EQ(first.Instructions->CurrentFile(), InstructionsFile());
    EXPECT_TRUE(QFileInfo::exists(InstructionsFile()));

    // A folder that exists is no first run, even with files missing from it; only a missing
    // style sheet is written again, from its template (itself restored when missing too).
    ASSERT_TRUE(QFile::remove(htmlFolder() + "/style.css"));
    ASSERT_TRUE(QFile::remove(htmlFolder() + "/style_template.css"));
    ASSERT_TRUE(QFile::remove(htmlFolder() + "/logobar.gif"));
    // The first window goes before the second start, so that start finds the folder as the
    // removals left it.
    window_.reset();
    start();
    EXPECT_TRUE(QFileInfo::exists(htmlFolder() + "/style.css"));
    EXPECT_FALSE(QFileInfo::exists(htmlFolder() + "/logobar.gif"));

    // Without the html folder the next start writes everything again.
    window_.reset();
    // Removing the whole folder makes the next start a first run again.
    ASSERT_TRUE(QDir(htmlFolder()).removeRecursively());
    start();
    for (const char* name : kFirstRunFiles)
        EXPECT_TRUE(QFileInfo::exists(htmlFolder() + "/" + name)) << name;
}

// With no file open, the caption's file part is <No file> and its language part is empty; the info
// panel and the infinitive group start hidden.
TEST_F(DesktopMainFormTest, StartsWithTheStoredGeometryAndTheNoFileCaption) {
    Tmainform& w = start();
    EXPECT_EQ(w.windowTitle(), "FreeParlan 7.0 - <No file> - ");
    EXPECT_EQ(w.geometry().size(), QSize(800, 600));
    EXPECT_TRUE(w.WordFrame1->WebInfoPanel->isHidden());
    EXPECT_TRUE(w.WordFrame1->FindInfinitiveGroup->isHidden());
}

TEST_F(DesktopMainFormTest, OpeningASampleCreatesItsEngineAndSelectsTheFirstLanguage) {
    struct Case {
        const char* name;
        const char* file;
        const char* progId;
        const char* caption;
    } cases[] = {
        {"XML", "spanish.xml", "lexmon5xml.languages", "FreeParlan 7.0 - spanish.xml - Spanish"},
        {"Korean XML", "korean.xml", "lexmon5xml.languages",
         "FreeParlan 7.0 - korean.xml - Korean"},
        {"QPM", "spanish.qpm", "lexmon5qpm.languages", "FreeParlan 7.0 - spanish.qpm - Spanish"},
    };
    Tmainform& w = start();
    // One window opens each sample in turn. Each sample has one language, so the combo holds one
    // selected entry, and the word frame takes the code and language object of the state's record.
    for (const Case& c : cases) {
        w.FileOpen1Accept(sample(c.file));
        const TParlanLanguage& language = w.State().Language();
        EXPECT_EQ(language.progId, c.progId) << c.name;
        EXPECT_EQ(language.filePath, sample(c.file)) << c.name;
        EXPECT_TRUE(static_cast<bool>(language.languages)) << c.name;
        EXPECT_EQ(w.LanguageCombo->count(), 1) << c.name;
        EXPECT_EQ(w.LanguageCombo->currentIndex(), 0) << c.name;
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(language.contentLevel, 2) << c.name;
        EXPECT_FALSE(language.silcode.isEmpty()) << c.name;
        EXPECT_EQ(w.WordFrame1->SilCode(), language.silcode) << c.name;
        EXPECT_EQ(w.WordFrame1->Language().get(), language.language.get()) << c.name;
        EXPECT_FALSE(w.mainpanel->isHidden()) << c.name;
        EXPECT_TRUE(w.Instructions->isHidden()) << c.name;
    }
}

TEST_F(DesktopMainFormTest, OtherExtensionsSelectNoEngineAndChangeNothingElse) {
    Tmainform& w = start();
    w.FileOpen1Accept(sample("spanish.xml"));
    const QString caption = w.windowTitle();
    const IDispatch* engine = w.State().Language().languages.get();
    // Only the last extension, taken whole, chooses an engine, so .bak, .txt, no extension and
    // .qpmx choose none. The main panel gives way to the instructions, while the engine, the list
    // and the caption of the open file stay.
    for (const char* name : {"spanish.xml.bak", "notes.txt", "noextension", "archive.qpmx"}) {
        w.FileOpen1Accept(write(name, "<languages/>"));
        EXPECT_TRUE(w.mainpanel->isHidden()) << name;
        EXPECT_FALSE(w.Instructions->isHidden()) << name;
        EXPECT_EQ(w.State().Language().languages.get(), engine) << name;
        EXPECT_EQ(languageEntries(), QStringList{"Spanish"}) << name;
        EXPECT_EQ(w.windowTitle(), caption) << name;
    }
}

TEST_F(DesktopMainFormTest, TheExtensionMayBeWrittenInAnyCase) {
    Tmainform& w = start();
    // Spanish.XmL still picks the XML engine, and the caption keeps the name as written.
    const fs::path copy = scratch_ / "Spanish.XmL";
    fs::copy_file(sample("spanish.xml").toStdString(), copy);
    w.FileOpen1Accept(QString::fromStdString(copy.string()));
    EXPECT_EQ(w.State().Language().progId, "lexmon5xml.languages");
    EXPECT_EQ(w.windowTitle(), "FreeParlan 7.0 - Spanish.XmL - Spanish");
}

TEST_F(DesktopMainFormTest, ReopeningMakesANewEngineAndSelectsTheFirstLanguageAgain) {
    Tmainform& w = start();
    const QString file =
        write("two.xml", definition("<language><info><name>Uno</name></info></language>"
                                    "<language><info><name>Dos</name></info></language>"));
    w.FileOpen1Accept(file);
    EXPECT_EQ(languageEntries(), (QStringList{"Uno", "Dos"}));
    // Choosing the second entry selects that language and updates the caption's language part.
    w.LanguageCombo->setCurrentIndex(1);
    EXPECT_EQ(w.windowTitle(), "FreeParlan 7.0 - two.xml - Dos");
    // Holding a reference keeps the old root alive, so a new one cannot reuse its address.
    const ole::Object old = w.State().Language().languages;
    // Reopening the same file builds a new engine object and falls back to the first language.
    w.FileOpen1Accept(file);
    EXPECT_NE(w.State().Language().languages.get(), old.get());
    EXPECT_EQ(w.LanguageCombo->currentIndex(), 0);
    EXPECT_EQ(w.windowTitle(), "FreeParlan 7.0 - two.xml - Uno");
}

TEST_F(DesktopMainFormTest, AFileWithoutLanguagesIsReportedAndChangesNothing) {
    Tmainform& w = start();
    w.FileOpen1Accept(sample("spanish.qpm"));
    const QString caption = w.windowTitle();
    const IDispatch* engine = w.State().Language().languages.get();
    QString message;
    // AcknowledgeMessage stores the text of the message box it closes into `message`; answered()
    // tells that a box did come up.
    parlan::testing::ModalAnswerer ok(parlan::testing::AcknowledgeMessage(message));
    // A well-formed file with no language element is refused before anything shown changes.
    w.FileOpen1Accept(write("empty.xml", definition("")));
    ASSERT_TRUE(ok.answered());
    EXPECT_EQ(message, "\"empty.xml\" holds no language; nothing was changed.");
    EXPECT_EQ(languageEntries(), QStringList{"Spanish"});
    EXPECT_EQ(w.windowTitle(), caption);
    EXPECT_EQ(w.State().Language().languages.get(), engine);
    EXPECT_EQ(w.State().Language().progId, "lexmon5qpm.languages");
    EXPECT_EQ(w.State().Language().filePath, sample("spanish.qpm"));
    // The language shown before is whole and working.
    TWordFrame& frame = *w.WordFrame1;
    // Conjugating hablar proves the earlier engine still answers after the refused open.
    frame.WordEdit->setText("hablar");
    frame.Button1Click();
    QFile page(frame.HTMLFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("hablamos"));
}

// A name that leads to no regular file is said to be none, whatever engine its extension
// names, and what was shown before stays.
TEST_F(DesktopMainFormTest, AFileThatIsNoRegularFileIsSaidToBeNone) {
    Tmainform& w = start();
    w.FileOpen1Accept(sample("spanish.qpm"));
    const IDispatch* engine = w.State().Language().languages.get();
    // Three names that lead to no regular file, each with an engine's extension: a named pipe, a
    // link to /dev/zero and a folder. Each must bring a message that starts with its name, while
    // the engine and the list stay.
    for (const char* name : {"pipe.xml", "pipe.qpm", "zero.xml", "zero.qpm", "folder.xml"}) {
        const fs::path path = scratch_ / name;
        if (std::string(name).starts_with("pipe")) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << name;
        } else if (std::string(name).starts_with("zero")) {
            fs::create_symlink("/dev/zero", path);
        } else {
            fs::create_directories(path);
        }
        QString message;
        parlan::testing::ModalAnswerer ok(parlan::testing::AcknowledgeMessage(message));
        w.FileOpen1Accept(QString::fromStdString(path.string()));
        ASSERT_TRUE(ok.answered()) << name;
        EXPECT_TRUE(message.startsWith(QStringLiteral("\"%1\" is not a regular file").arg(name)))
            << name << ": " << message.toStdString();
        EXPECT_EQ(w.State().Language().languages.get(), engine) << name;
        EXPECT_EQ(languageEntries(), QStringList{"Spanish"}) << name;
    }
}

// A definition that is no well-formed XML is named with the line the parser stopped at, in
// words a user reads, and the language shown before stays.
TEST_F(DesktopMainFormTest, ABrokenDefinitionIsNamedWithItsLine) {
    Tmainform& w = start();
    w.FileOpen1Accept(sample("spanish.qpm"));
    const QString path = write("broken.xml",
                               "<?xml version=\"1.0\"?>\n<languages>\n<language>\n"
                               "</languages>\n");
    // This refusal comes as an exception out of FileOpen1Accept, not as a message box, and it
    // still leaves the earlier file in place.
    try {
        w.FileOpen1Accept(path);
        FAIL() << "a broken file opened";
    } catch (const std::exception& e) {
        const QString said = QString::fromUtf8(e.what());
        EXPECT_TRUE(said.contains(
            QStringLiteral("The file \"%1\" is not a well-formed language file (line 4: ")
                .arg(path)))
            << said.toStdString();
    }
    EXPECT_EQ(languageEntries(), QStringList{"Spanish"});
    EXPECT_EQ(w.State().Language().filePath, sample("spanish.qpm"));
}

// The "Related help topic" link of the pages that say a language has no inflections or no
// information opens the instructions, in a window of their own, at that topic.
TEST_F(DesktopMainFormTest, TheRelatedHelpTopicOpensTheInstructionsThere) {
    Tmainform& w = start();
    // The window is shown so that the help window can open as a visible top-level window beside
    // it.
    w.show();
    w.FileOpen1Accept(
        write("bare.xml", definition("<language><info><name>Uno</name></info></language>")));
    QFile page(w.WordFrame1->HTMLFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    ASSERT_TRUE(page.readAll().contains("<a href=\"help:2001\">"));
    QFile instructions(InstructionsFile());
    ASSERT_TRUE(instructions.open(QIODevice::ReadOnly));
    EXPECT_TRUE(instructions.readAll().contains("id=\"help-2001\"")) << "no such topic";

    // The word frame's and the info frame's browser frames open help the same way. The result is a
    // visible top-level widget named helpwindow whose browser frame shows the instructions file at
    // the topic's anchor, help-2001 for help:2001. Each is closed before the next frame's turn, so
    // the search finds the new one.
    for (Tbrowserframe* frame : {w.WordFrame1->browserframe1, w.InfoFrame1->browserframe1}) {
        frame->ShowHelpTopic(QStringLiteral("help:2001"));
        QWidget* help = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("helpwindow") && top->isVisible()) help = top;
        ASSERT_NE(help, nullptr) << "no instructions window";
        auto* shown = help->findChild<Tbrowserframe*>();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->CurrentFile(), InstructionsFile());
        ASSERT_NE(shown->WebView(), nullptr);
        // The view takes the address once the load starts.
        for (int waited = 0; waited < 20000 && shown->WebView()->url().isEmpty(); waited += 50)
            QTest::qWait(50);
        EXPECT_EQ(shown->WebView()->url().fragment(), QLatin1String("help-2001"));
        EXPECT_EQ(shown->WebView()->url().adjusted(QUrl::RemoveFragment),
                  QUrl::fromLocalFile(InstructionsFile()));
        help->close();
    }
    // The page the link was on stays.
    EXPECT_FALSE(w.mainpanel->isHidden());
}

// Traced with the area from (100,50) to (1100,750). A window at left 900 and 800 wide would end at
// 1700, so it moves left to 1100 - 800 = 300; one far to the bottom right moves to (300,150); the
// largest sizes shrink to the area itself. A width of 0 or a height of -5 grows to the minimum 300
// by 200. Where the area is smaller than the minimum, the window keeps its minimum size at the
// area's top-left corner.
TEST(RestoredGeometry, TheWindowLiesWithinTheAvailableAreaAtLeastAtItsMinimumSize) {
    const QRect screen(100, 50, 1000, 700);
    const QSize minimum(300, 200);
    constexpr int kMax = 0x7fffffff;
    // Written as a difference because the literal 2147483648 does not fit an int.
    constexpr int kMin = -2147483647 - 1;
    struct Case {
        const char* name;
        int left, top, width, height;
        QRect expected;
    } cases[] = {
        {"fits as stored", 150, 60, 800, 600, QRect(150, 60, 800, 600)},
        {"largest sizes", 0, 0, kMax, kMax, QRect(100, 50, 1000, 700)},
        {"far off to the top left", kMin, kMin, 800, 600, QRect(100, 50, 800, 600)},
        {"far off to the bottom right", kMax, kMax, 800, 600, QRect(300, 150, 800, 600)},
        {"partly off the right edge", 900, 60, 800, 600, QRect(300, 60, 800, 600)},
        {"smaller than its minimum", 150, 60, 0, -5, QRect(150, 60, 300, 200)},
        {"no room for its minimum", 150, 60, 400, 300, QRect(100, 50, 300, 200)},
    };
    for (const Case& c : cases) {
        // Only the no-room case uses an area of 250 by 150, smaller than the minimum.
        const QRect area =
            std::string(c.name) == "no room for its minimum" ? QRect(100, 50, 250, 150) : screen;
        EXPECT_EQ(RestoredGeometry(c.left, c.top, c.width, c.height, minimum, area), c.expected)
            << c.name;
    }
}

// Settings from another screen, or made up, never make a window that cannot be shown or reached.
TEST_F(DesktopMainFormTest, AHostileStoredGeometryIsKeptOnTheScreen) {
    const std::string key = "Software\\Parlan\\FreeParlan\\7.0";
    // Stores values from the ends of the 32-bit range under the key the settings come from.
    // Whatever they turn into, the window must come up inside the primary screen's available area
    // and at least at its minimum size.
    registry::writeDword(registry::Root::CurrentUser, key, "window.width", 0x7fffffff);
    registry::writeDword(registry::Root::CurrentUser, key, "window.height", 0x7fffffff);
    registry::writeDword(registry::Root::CurrentUser, key, "window.left", 0x80000000u);
    registry::writeDword(registry::Root::CurrentUser, key, "window.top", 0x80000000u);
    Tmainform& w = start();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(QRect(w.pos(), w.size())))
        << "at " << w.x() << "," << w.y() << " size " << w.width() << "x" << w.height();
    EXPECT_GE(w.width(), w.minimumWidth());
    EXPECT_GE(w.height(), w.minimumHeight());
}

// Two windows of the program on one data folder write their pages to files of their own, so
// neither shows the other's word; the style sheet stays one for both, and a window's pages go
// when it does.
TEST_F(DesktopMainFormTest, TwoInstancesOnOneDataFolderKeepTheirOwnPages) {
    Tmainform& a = start();
    // The fixture's window_ owns a, and this local owns the second window. b.reset() destroys it
    // mid-test to show that its page files go while a's files and the shared style sheet stay.
    auto b = std::make_unique<Tmainform>();
    b->TntFormCreate();
    ASSERT_EQ(a.State().HtmlFolder(), b->State().HtmlFolder());
    EXPECT_NE(a.WordFrame1->HTMLFile(), b->WordFrame1->HTMLFile());
    EXPECT_NE(a.InfoFrame1->HTMLFile(), b->InfoFrame1->HTMLFile());
    a.FileOpen1Accept(sample("spanish.xml"));
    b->FileOpen1Accept(sample("spanish.xml"));
    a.WordFrame1->WordEdit->setText("hablar");
    a.WordFrame1->Button1Click();
    b->WordFrame1->WordEdit->setText("vivir");
    b->WordFrame1->Button1Click();
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray pageA = read(a.WordFrame1->HTMLFile());
    EXPECT_TRUE(pageA.contains("hablamos"));
    EXPECT_FALSE(pageA.contains("vivimos"));
    EXPECT_TRUE(read(b->WordFrame1->HTMLFile()).contains("vivimos"));
    EXPECT_TRUE(pageA.contains("href=\"style.css\""));
    const QString pagesOfB = b->WordFrame1->HTMLFile();
    b.reset();
    EXPECT_FALSE(QFileInfo::exists(pagesOfB));
    EXPECT_TRUE(QFileInfo::exists(a.WordFrame1->HTMLFile()));
    EXPECT_TRUE(QFileInfo::exists(htmlFolder() + "/style.css"));
}

// Pages left by a program that ended without removing them (killed) go at the next start; those
// of a program still running stay.
TEST_F(DesktopMainFormTest, PagesOfProgramsNoLongerRunningAreRemovedAtStart) {
    // One start and stop makes the html folder. Leftovers are then planted: page and lock files
    // named by a number and a counter, a page of 77 with no lock file, and two names outside that
    // pattern.
    start();
    window_.reset();
    const QString html = htmlFolder() + "/";
    const auto put = [&](const QString& name) {
        QFile file(html + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    };
    for (const char* name :
         {"verb-4242-0.html", "info-4242-0.html", ".pages-4242-0.lock", "verb-4343-1.html",
          "info-4343-1.html", ".pages-4343-1.lock", "verb-77-0.html", "verb.html", "verb-x.html"})
        put(QString::fromLatin1(name));
    // 4343 runs: it holds its lock. 77 left its pages without a lock file.
    const int running =
        ::open(QFile::encodeName(html + ".pages-4343-1.lock").constData(), O_RDONLY);
    ASSERT_GE(running, 0);
    // The exclusive lock holds until the descriptor closes, which happens only after start(), so
    // the start finds 4343's lock taken and keeps its files. 4242's lock file is free, so its
    // pages and lock go. 77's page, with no lock at all, goes too.
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    start();
    ::close(running);
    for (const char* gone :
         {"verb-4242-0.html", "info-4242-0.html", ".pages-4242-0.lock", "verb-77-0.html"})
        EXPECT_FALSE(QFileInfo::exists(html + gone)) << gone;
    // verb.html and verb-x.html lack the number and counter, so the sweep leaves them.
    for (const char* kept :
         {"verb-4343-1.html", "info-4343-1.html", ".pages-4343-1.lock", "verb.html", "verb-x.html"})
        EXPECT_TRUE(QFileInfo::exists(html + kept)) << kept;
}

// Two programs on one data folder that both fail write reports of their own, so the browser
// shows each the report of the program that failed. The browser reads a report in its own time:
// it stays when its program ends, and goes at a later start once it is old and its program gone.
TEST_F(DesktopMainFormTest, EachProgramsErrorReportIsItsOwnAndOutlivesIt) {
    // Two states without windows stand for two programs on one data folder. Each gets its own
    // report name, so the two reports differ while both lie in the html folder.
    auto a = std::make_unique<ParlanState>();
    auto b = std::make_unique<ParlanState>();
    a->PrepareFolders();
    b->PrepareFolders();
    const QString reportA = WriteErrorReport(a->ErrorReportFile(), "A failed", "\tfrom A\r\n");
    const QString reportB = WriteErrorReport(b->ErrorReportFile(), "B failed", "\tfrom B\r\n");
    ASSERT_NE(reportA, reportB);
    EXPECT_EQ(QFileInfo(reportA).absolutePath(), QFileInfo(htmlFolder()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(reportB).absolutePath(), QFileInfo(htmlFolder()).absoluteFilePath());
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    EXPECT_TRUE(read(reportA).contains("Error message: A failed."));
    EXPECT_FALSE(read(reportA).contains("B failed"));
    EXPECT_TRUE(read(reportB).contains("Error message: B failed."));
    EXPECT_FALSE(read(reportB).contains("A failed"));

    // A ends, its pages go, its report stays; a program starting meanwhile leaves it too.
    const QString pageA = a->PageFile("verb");
    // Destroying a removes its page files but leaves its report for the browser to read.
    a.reset();
    EXPECT_TRUE(QFileInfo::exists(reportA));
    // A state started while the report is still new must not remove it.
    auto later = std::make_unique<ParlanState>();
    later->PrepareFolders();
    EXPECT_TRUE(QFileInfo::exists(reportA));
    EXPECT_TRUE(QFileInfo::exists(reportB));

    // Once old, the report of the program that ended goes at the next start; the report of the
    // program still running stays, however old.
    const QDateTime old = QDateTime::currentDateTime().addSecs(
        -std::chrono::duration_cast<std::chrono::seconds>(kErrorReportKept).count() - 60);
    // Both reports are dated a minute past kErrorReportKept, so only whether their program still
    // runs decides which one goes.
    for (const QString& report : {reportA, reportB}) {
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Remaking later runs PrepareFolders again. b is still alive, so only A's report goes.
    later.reset();
    later = std::make_unique<ParlanState>();
    later->PrepareFolders();
    EXPECT_FALSE(QFileInfo::exists(reportA));
    EXPECT_TRUE(QFileInfo::exists(reportB));
    EXPECT_FALSE(QFileInfo::exists(pageA));
}

// A session in a temporary folder removes it at exit, but for an error report written there.
TEST_F(DesktopMainFormTest, ATemporaryDataFolderKeepsOnlyTheErrorReportAtExit) {
    const fs::path blocker = scratch_ / "not a folder";
    std::ofstream(blocker) << "x";
    // XDG_DATA_HOME names a regular file, so no data folder can be made below it and the state
    // falls back to a folder under the system temp path.
    environment_->set("XDG_DATA_HOME", blocker.string());
    // One round without an error report and one with it. Without, the whole temporary folder goes
    // with the state; with, only html and the report inside it stay.
    for (const bool failed : {false, true}) {
        auto state = std::make_unique<ParlanState>();
        state->PrepareFolders();
        const QString temporary = state->DataFolder();
        ASSERT_TRUE(temporary.startsWith(QDir::tempPath())) << temporary.toStdString();
        const QString report = state->ErrorReportFile();
        if (failed) WriteErrorReport(report, "failed", "\treport\r\n");
        state.reset();
        EXPECT_EQ(QFileInfo::exists(report), failed) << failed;
        if (!failed) {
            EXPECT_FALSE(QFileInfo::exists(temporary));
            continue;
        }
        // Nothing else of the session stays.
        QStringList left;
        QDirIterator all(temporary,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        while (all.hasNext()) left << QDir(temporary).relativeFilePath(all.next());
        left.sort();
        EXPECT_EQ(left, QStringList({"html", "html/" + QFileInfo(report).fileName()}))
            << left.join(u'|').toStdString();
        // The kept folder is removed here, since the state leaves it on purpose.
        QDir(temporary).removeRecursively();
    }
}

// A data folder that cannot be made is named once with the reason; the session's pages go to a
// private temporary folder, so opening and conjugating still work, and that folder goes at exit.
TEST_F(DesktopMainFormTest, ADataFolderThatCannotBeMadeGivesWayToATemporaryOne) {
    const fs::path blocker = scratch_ / "not a folder";
    std::ofstream(blocker) << "x";
    // Same blocker as above. The handler collects every message shown: start() must not throw, and
    // exactly one message names the folder it tried, blocker/freeparlan, with the system's reason.
    environment_->set("XDG_DATA_HOME", blocker.string());
    QStringList shown;
    const auto previous =
        gui::Application::SetExceptionHandler([&](const QString& message) { shown << message; });
    EXPECT_NO_THROW(start());
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].contains(QString::fromStdString((blocker / "freeparlan").string())))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("Not a directory")) << shown[0].toStdString();
    const QString temporary = window_->State().DataFolder();
    EXPECT_TRUE(temporary.startsWith(QDir::tempPath())) << temporary.toStdString();
    EXPECT_TRUE(window_->WordFrame1->HTMLFile().startsWith(temporary));
    window_->FileOpen1Accept(sample("spanish.xml"));
    window_->WordFrame1->WordEdit->setText("hablar");
    window_->WordFrame1->Button1Click();
    // The handler goes back before the count is checked again, so the count covers the start, the
    // open and the conjugation only.
    gui::Application::SetExceptionHandler(previous);
    EXPECT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    QFile page(window_->WordFrame1->HTMLFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("hablamos"));
    // No report was written, so destroying the window removes the temporary folder.
    window_.reset();
    EXPECT_FALSE(QFileInfo::exists(temporary));
}

TEST_F(DesktopMainFormTest, AnUnregisteredEngineIsNamedWithHowToRegisterIt) {
    struct Case {
        const char* name;
        bool openBefore;
    } cases[] = {{"at start", false}, {"with a file open", true}};
    for (const Case& c : cases) {
        // Each round registers the engines first so its start works, then unregisters them with
        // "-u" after the window is up.
        ASSERT_EQ(registerEngines(), 0) << c.name;
        window_.reset();
        Tmainform& w = start();
        if (c.openBefore) w.FileOpen1Accept(sample("spanish.qpm"));
        ASSERT_EQ(registerEngines("-u"), 0) << c.name;
        QString message;
        parlan::testing::ModalAnswerer ok(parlan::testing::AcknowledgeMessage(message));
        // Now the XML engine cannot be created. The message names its progId, the registration
        // command and the run script.
        w.FileOpen1Accept(sample("spanish.xml"));
        ASSERT_TRUE(ok.answered()) << c.name;
        EXPECT_TRUE(message.contains("lexmon5xml.languages")) << c.name << message.toStdString();
        EXPECT_TRUE(message.contains("build/bin/parlanreg LIBRARY")) << c.name;
        EXPECT_TRUE(message.contains("scripts/run.sh")) << c.name;
        // No dead panel: what was shown before stays, usable.
        EXPECT_EQ(w.Instructions->isHidden(), c.openBefore) << c.name;
        // With nothing open, conjugating must not throw. With a file open, the earlier QPM engine
        // stays loaded and still conjugates.
        if (!c.openBefore) {
            w.WordFrame1->WordEdit->setText("vivir");
            EXPECT_NO_THROW(w.WordFrame1->Button1Click()) << c.name;
            continue;
        }
        EXPECT_EQ(w.State().Language().filePath, sample("spanish.qpm")) << c.name;
        EXPECT_EQ(languageEntries(), QStringList{"Spanish"}) << c.name;
        TWordFrame& frame = *w.WordFrame1;
        frame.WordEdit->setText("vivir");
        frame.Button1Click();
        QFile page(frame.HTMLFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(page.readAll().contains("vivimos")) << c.name;
    }
}

// The engine, the list, the page and the Info tab all come from the file as it is now.
TEST_F(DesktopMainFormTest, OpeningAnEditedFileAgainShowsItAsItIsNow) {
    Tmainform& w = start();
    const fs::path copy = scratch_ / "spanish.xml";
    // Works on a copy so the sample stays unchanged; the edit adds a verb after vivir and renames
    // the language.
    fs::copy_file(sample("spanish.xml").toStdString(), copy);
    const QString file = QString::fromStdString(copy.string());
    w.FileOpen1Accept(file);
    TWordFrame& frame = *w.WordFrame1;
    const int words = frame.WordListModel()->rowCount();

    std::string text;
    {
        std::ifstream in(copy, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Each replacement asserts that its text is found, so a changed sample fails here rather than
    // in a later check.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("<verb type=\"3\">vivir</verb>",
            "<verb type=\"3\">vivir</verb><verb type=\"3\">blivir</verb>");
    replace("<name>Spanish</name>", "<name>Castellano</name>");
    // Truncating rewrites the copy with the edited text before the same path is opened again.
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << text;

    w.FileOpen1Accept(file);
    // One more row than before shows that the word list was read anew from the file.
    EXPECT_EQ(frame.WordListModel()->rowCount(), words + 1);
    bool listed = false;
    for (int row = 0; row < frame.WordListModel()->rowCount(); ++row)
        listed = listed || frame.WordListModel()->Record(row).name == "blivir";
    EXPECT_TRUE(listed);
    frame.WordEdit->setText("blivir");
    frame.Button1Click();
    QFile page(frame.HTMLFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("blivimos"));
    QFile info(w.InfoFrame1->HTMLFile());
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("<h1>Castellano</h1>"));
    EXPECT_EQ(w.windowTitle(), "FreeParlan 7.0 - spanish.xml - Castellano");
}

// The level is 0 for a name only, 1 for information without words, and 2 for published verbs with
// tenses, items and rules. Each case rewrites level.xml and opens it in the same window.
TEST_F(DesktopMainFormTest, ContentLevelSaysWhatALanguageHasToShow) {
    struct Case {
        const char* name;
        std::string language;
        int level;
    } cases[] = {
        {"nothing at all", "<language><info><name>A</name></info></language>", 0},
        {"information only",
         "<language><info><name>B</name><extrainfo><item name=\"History\">Old.</item>"
         "</extrainfo></info></language>",
         1},
        {"words",
         "<language><info><name>C</name></info><words><verbs published=\"yes\">"
         "<tenses><item id=\"1\" forms=\"1\">Present</item></tenses>"
         "<items><item type=\"1\">amar</item></items><code/>"
         "<rules><check><item>*</item></check></rules></verbs></words></language>",
         2},
    };
    Tmainform& w = start();
    for (const Case& c : cases) {
        w.FileOpen1Accept(write("level.xml", definition(c.language)));
        EXPECT_EQ(w.State().Language().contentLevel, c.level) << c.name;
    }
}

// A language without parts of speech selected after one with them: nothing of the first stays.
TEST_F(DesktopMainFormTest, ALanguageWithoutPartsOfSpeechAfterOneWithThemHasNoInflections) {
    QFile spanish(sample("spanish.xml"));
    ASSERT_TRUE(spanish.open(QIODevice::ReadOnly));
    QByteArray both = spanish.readAll();
    const qsizetype end = both.lastIndexOf("</languages>");
    ASSERT_GT(end, 0);
    // A second language with an empty words element is spliced in before the sample's closing
    // </languages>. The name is split across two literals because a hex escape would otherwise
    // take the following "a" as another digit.
    both.insert(end,
                "<language><info><name>Vac\xc3\xad"
                "a</name><code>vac</code></info>"
                "<words></words></language>\n");
    Tmainform& w = start();
    w.FileOpen1Accept(write("two.xml", both.toStdString()));
    ASSERT_EQ(languageEntries(), (QStringList{"Spanish", QString::fromUtf8("Vac\xc3\xad"
                                                                           "a")}));
    EXPECT_EQ(w.State().Language().contentLevel, 2);
    ASSERT_TRUE(w.WordFrame1->Panel2->isVisibleTo(w.WordFrame1));

    // Selecting the second language must clear what the first left: the word panels hide, the list
    // empties, and the page says there are no inflections.
    w.LanguageCombo->setCurrentIndex(1);
    EXPECT_EQ(w.State().Language().contentLevel, 0);
    EXPECT_FALSE(w.WordFrame1->Panel2->isVisibleTo(w.WordFrame1)) << "the word panels hide";
    EXPECT_FALSE(w.WordFrame1->Panel4->isVisibleTo(w.WordFrame1));
    EXPECT_EQ(w.WordFrame1->WordListModel()->rowCount(), 0);
    QFile page(w.WordFrame1->HTMLFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("This language doesn't support inflections."));
}

TEST_F(DesktopMainFormTest, NoDataFolderStopsTheStartWithTheSpecialFolderLocationError) {
    // Without XDG_DATA_HOME and HOME no data folder can be found. TntFormCreate throws and stops
    // there, so the page file name is never set.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    window_ = std::make_unique<Tmainform>();
    try {
        window_->TntFormCreate();
        FAIL() << "the start went on without a data folder";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Error in GetSpecialFolderLocation");
    }
    EXPECT_TRUE(window_->WordFrame1->HTMLFile().isEmpty()) << "later steps did not run";
}

TEST_F(DesktopMainFormTest, AFontStringThatDoesNotConvertIsNamedAndTheStartGoesOnWithItsDefault) {
    // font2 holds a colour value that does not convert to an integer. The start reports it once
    // through the handler and goes on with the default string.
    registry::writeString(registry::Root::CurrentUser, "Software\\Parlan\\FreeParlan\\7.0", "font2",
                          "\"Arial\", 10, [Bold], [$FFFFFFFFF]");
    QStringList shown;
    const auto previous =
        gui::Application::SetExceptionHandler([&](const QString& message) { shown << message; });
    EXPECT_NO_THROW(start());
    gui::Application::SetExceptionHandler(previous);

    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    // The message names the setting, the bad value, the reason and the default used in its place.
    for (const char* part : {"\"font2\"", "$FFFFFFFFF", "is not a valid integer value",
                             "\"Arial\", 10, [Bold], [clRed]"})
        EXPECT_TRUE(shown[0].contains(QLatin1String(part)))
            << part << " in " << shown[0].toStdString();
    ASSERT_NE(window_, nullptr);
    // fonts[1] holds the default here, the same string read back from the registry below.
    EXPECT_EQ(window_->State().Settings().fonts[1], "\"Arial\", 10, [Bold], [clRed]");
    EXPECT_EQ(window_->WordFrame1->HTMLFile(), window_->State().PageFile("verb"));
    QFile css(htmlFolder() + "/style.css");
    ASSERT_TRUE(css.open(QIODevice::ReadOnly)) << "no style sheet";
    const QString text = QString::fromUtf8(css.readAll());
    const qsizetype rule = text.indexOf(QLatin1String(".irregular"));
    ASSERT_GE(rule, 0);
    // The block runs from the .irregular rule's name to its closing brace and must carry the
    // default's bold weight and its colour.
    const QString block = text.mid(rule, text.indexOf(u'}', rule) - rule);
    EXPECT_TRUE(block.contains(QLatin1String("font-weight: bold;"))) << block.toStdString();
    EXPECT_TRUE(block.contains(QLatin1String("color:#FF0000;"))) << block.toStdString();

    // Opening a file writes its page into the html folder.
    window_->FileOpen1Accept(sample("spanish.xml"));
    EXPECT_TRUE(QFileInfo::exists(window_->State().PageFile("info")));

    // Reported once: the default took the bad value's place in the settings, so the next start
    // has nothing to say.
    EXPECT_EQ(registry::readString(registry::Root::CurrentUser, "Software\\Parlan\\FreeParlan\\7.0",
                                   "font2"),
              "\"Arial\", 10, [Bold], [clRed]");
    window_.reset();
    shown.clear();
    gui::Application::SetExceptionHandler([&](const QString& message) { shown << message; });
    // A second start, with the handler collecting again, must show nothing, since the stored value
    // is now the default.
    EXPECT_NO_THROW(start());
    gui::Application::SetExceptionHandler(previous);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

TEST_F(DesktopMainFormTest, OptionsOkSavesTheSettingsAndRewritesTheStyleSheet) {
    Tmainform& w = start();
    w.FileOpen1Accept(sample("spanish.qpm"));
    // The window is moved and resized so the saved geometry differs from the 800 by 600 start. The
    // style sheet is removed so that its return shows OK wrote it.
    w.move(40, 30);
    w.resize(700, 500);
    ASSERT_TRUE(QFile::remove(htmlFolder() + "/style.css"));
    // The answerer checks that the modal is the options dialog and clicks its OkButton.
    parlan::testing::ModalAnswerer ok([](QWidget* modal) {
        ASSERT_NE(qobject_cast<TOptionsForm*>(modal), nullptr);
        auto* button = modal->findChild<QAbstractButton*>(QStringLiteral("OkButton"));
        ASSERT_NE(button, nullptr);
        button->click();
    });
    w.ToolsOptions1->trigger();
    ASSERT_TRUE(ok.answered());
    EXPECT_TRUE(QFileInfo::exists(htmlFolder() + "/style.css"));
    // The next start reads what the dialog stored.
    window_.reset();
    Tmainform& next = start();
    EXPECT_EQ(next.State().Settings().windowWidth, 700);
    EXPECT_EQ(next.State().Settings().windowHeight, 500);
    // comString holds the file that was open when OK was pressed.
    EXPECT_EQ(next.State().Settings().comString, sample("spanish.qpm"));
    EXPECT_EQ(next.size(), QSize(700, 500));
}

TEST_F(DesktopMainFormTest, AboutShowsTheTechnicalReportOfTheOpenedFile) {
    Tmainform& w = start();
    w.FileOpen1Accept(sample("spanish.xml"));
    QString shown;
    // Reads every plain-text box of the About dialog before accepting it. The report must name the
    // opened file and its engine's progId, in any case.
    parlan::testing::ModalAnswerer read([&](QWidget* modal) {
        ASSERT_NE(qobject_cast<Taboutbox*>(modal), nullptr);
        for (const auto* memo : modal->findChildren<QPlainTextEdit*>())
            shown += memo->toPlainText();
        static_cast<QDialog*>(modal)->accept();
    });
    w.HelpAbout->trigger();
    ASSERT_TRUE(read.answered());
    EXPECT_TRUE(shown.contains(sample("spanish.xml"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Lexmon5xml.Languages", Qt::CaseInsensitive)) << shown.toStdString();
}

TEST_F(DesktopMainFormTest, TheSmallestWindowStillShowsThePageAndTheControls) {
    Tmainform& w = start();
    w.FileOpen1Accept(sample("spanish.xml"));
    w.show();
    // Narrowed and flattened as far as the user can drag it.
    w.resize(1, 1);
    // Delivers the pending layout requests and processes events, so the 1 by 1 request is settled
    // against the minimum sizes before anything is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    EXPECT_GE(w.width(), w.minimumWidth());
    QWidget* page = w.WordFrame1->browserframe1;
    ASSERT_TRUE(page->isVisible());
    EXPECT_GE(page->width(), 200) << "page " << page->width() << "x" << page->height();
    EXPECT_GE(page->height(), 150) << "page " << page->width() << "x" << page->height();
    // Nothing of the window lies outside it: the controls keep the room they need.
    for (const QWidget* control : {static_cast<QWidget*>(w.WordFrame1->TenseCombo),
                                   static_cast<QWidget*>(w.WordFrame1->WordEdit), page}) {
        // Each control's rectangle is mapped into window coordinates and must lie within the
        // window.
        const QRect inWindow(control->mapTo(&w, QPoint(0, 0)), control->size());
        EXPECT_TRUE(w.rect().contains(inWindow)) << control->metaObject()->className();
    }
}

// The web engine takes about a second to start: the window paints first, and every page the
// start asked for shows once the views are there.
TEST_F(DesktopMainFormTest, TheWindowPaintsBeforeTheWebEngineStarts) {
    // Notes how often the window had painted when the instructions frame got its web view.
    struct Watch final : QObject {
        int paints = 0;
        // Stays -1 until the instructions frame announces its first new child.
        int paintsWhenMade = -1;
        QWidget* window = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == window && event->type() == QEvent::Paint) ++paints;
            // The frame's only child made after its start is its web view (a child is
            // announced before it is a web view, so its class cannot tell yet).
            if (watched != window && event->type() == QEvent::ChildAdded && paintsWhenMade < 0)
                paintsWhenMade = paints;
            return false;
        }
    } watch;
    // Deferring only around start() makes the frames built then go without web views; frames made
    // later are unaffected.
    Tbrowserframe::DeferWebViews(true);
    Tmainform& w = start();
    Tbrowserframe::DeferWebViews(false);
    // UsesWebEngine is already true though no view exists yet, and the instructions file is
    // already the frame's current file, ready to show once the view comes.
    ASSERT_TRUE(w.Instructions->UsesWebEngine());
    EXPECT_EQ(w.Instructions->WebView(), nullptr);
    EXPECT_EQ(w.WordFrame1->browserframe1->WebView(), nullptr);
    EXPECT_EQ(w.Instructions->CurrentFile(), InstructionsFile());

    watch.window = &w;
    // The filter watches the window for paints and the instructions frame for its new child.
    w.installEventFilter(&watch);
    w.Instructions->installEventFilter(&watch);
    // The spy is made before show() so an early PageShown is counted; count() > 0 covers a signal
    // sent before wait() begins.
    QSignalSpy shown(w.Instructions, &Tbrowserframe::PageShown);
    w.show();
    // Asks for the deferred views to be made once the window has painted, so at least one paint
    // must come first.
    Tbrowserframe::CreateWebViewsAfterFirstPaint(&w);
    ASSERT_TRUE(shown.count() > 0 || shown.wait(20000));
    EXPECT_GT(watch.paintsWhenMade, 0) << "the view was made before the window painted";
    ASSERT_NE(w.Instructions->WebView(), nullptr);
    EXPECT_EQ(w.Instructions->WebView()->url(), QUrl::fromLocalFile(InstructionsFile()));
    EXPECT_NE(w.WordFrame1->browserframe1->WebView(), nullptr);

    // The views work as ever: a word's page shows in the conjugation view.
    w.FileOpen1Accept(sample("spanish.xml"));
    QSignalSpy verb(w.WordFrame1->browserframe1, &Tbrowserframe::PageShown);
    w.WordFrame1->WordEdit->setText(QStringLiteral("hablar"));
    // Return in the word field conjugates, and the view must then show the frame's page file.
    QTest::keyClick(w.WordFrame1->WordEdit, Qt::Key_Return);
    ASSERT_TRUE(verb.count() > 0 || verb.wait(20000));
    EXPECT_EQ(w.WordFrame1->browserframe1->WebView()->url(),
              QUrl::fromLocalFile(w.WordFrame1->HTMLFile()));
}

// Under X the web view composes through an OpenGL surface of its window. The window is made
// with that surface from the start: it is mapped once, and the views that come after its first
// paint find it as it is. (The offscreen platform has no OpenGL, so nothing is made again there
// either way; CTest runs this case under a display as well.)
TEST_F(DesktopMainFormTest, TheMainWindowIsMadeOnceAndKeepsItsNativeWindowWhenTheViewsCome) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (QT_QPA_PLATFORM=xcb under xvfb-run)";
    struct Watch final : QObject {
        int recreations = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            // Each change of the window's native id counts as the window being made again.
            if (event->type() == QEvent::WinIdChange) ++recreations;
            return false;
        }
    } watch;
    Tbrowserframe::DeferWebViews(true);
    Tmainform& w = start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 10000));
    // The native id and window handle are taken after the first exposure; both must be the same
    // after the views come.
    const WId shownId = w.winId();
    const QWindow* shownWindow = w.windowHandle();
    w.installEventFilter(&watch);
    QSignalSpy instructions(w.Instructions, &Tbrowserframe::PageShown);
    Tbrowserframe::CreateWebViewsAfterFirstPaint(&w);
    ASSERT_TRUE(instructions.count() > 0 || instructions.wait(20000));
    // A word's page brings the conjugation view's page in too.
    w.FileOpen1Accept(sample("spanish.xml"));
    QSignalSpy verb(w.WordFrame1->browserframe1, &Tbrowserframe::PageShown);
    w.WordFrame1->WordEdit->setText(QStringLiteral("hablar"));
    QTest::keyClick(w.WordFrame1->WordEdit, Qt::Key_Return);
    ASSERT_TRUE(verb.count() > 0 || verb.wait(20000));
    QTest::qWait(300);  // the views' own widgets settle into the window
    ASSERT_NE(w.Instructions->WebView(), nullptr);
    ASSERT_NE(w.WordFrame1->browserframe1->WebView(), nullptr);
    EXPECT_EQ(watch.recreations, 0);
    EXPECT_EQ(w.winId(), shownId);
    EXPECT_EQ(w.windowHandle(), shownWindow);
}

// The web view draws each page in a window that is never shown; a screen reader that lists the
// program's windows finds the main window and no such one.
TEST_F(DesktopMainFormTest, AssistiveToolsListOnlyTheProgramsOwnWindows) {
    Tmainform& w = start();
    QSignalSpy shown(w.Instructions, &Tbrowserframe::PageShown);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 10000));
    ASSERT_TRUE(shown.count() > 0 || shown.wait(20000));
    ASSERT_NE(w.Instructions->WebView(), nullptr);
    // The application's accessible children are its top-level windows. Each must be a widget, so a
    // hidden window the web view draws in must not show up, and looking an entry up must give back
    // its index.
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    bool mainWindowListed = false;
    for (int i = 0; i < application->childCount(); ++i) {
        QAccessibleInterface* window = application->child(i);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->object(), nullptr);
        const QString name = window->text(QAccessible::Name);
        EXPECT_TRUE(window->object()->isWidgetType())
            << window->object()->metaObject()->className() << " \"" << name.toStdString() << "\"";
        EXPECT_EQ(application->indexOfChild(window), i);
        if (window->object() == &w) mainWindowListed = true;
    }
    EXPECT_TRUE(mainWindowListed);
}

TEST(PageViewer, ChromiumAsRootWithItsSandboxFallsBackToTheTextBrowser) {
    // As root the web engine refuses to start with its sandbox on. WebEngineUsable must say no
    // unless --no-sandbox is among the flags or QTWEBENGINE_DISABLE_SANDBOX is set; other flags
    // alone do not count.
    if (geteuid() != 0) GTEST_SKIP() << "only root makes Chromium refuse to start";
    struct Case {
        const char* name;
        const char* flags;
        const char* disable;
        bool web;
    } cases[] = {
        {"sandbox on", nullptr, nullptr, false},
        {"other flags only", "--disable-gpu", nullptr, false},
        {"sandbox off by flag", "--disable-gpu --no-sandbox", nullptr, true},
        {"sandbox off by variable", nullptr, "1", true},
    };
    for (const Case& c : cases) {
        // Each case gets its own scratch environment, and setting nullopt removes the variable for
        // that case.
        parlan::test::ScratchEnvironment environment("parlan-viewer");
        environment.set("QTWEBENGINE_CHROMIUM_FLAGS",
                        c.flags ? std::optional<std::string>(c.flags) : std::nullopt);
        environment.set("QTWEBENGINE_DISABLE_SANDBOX",
                        c.disable ? std::optional<std::string>(c.disable) : std::nullopt);
        EXPECT_EQ(WebEngineUsable(), c.web) << c.name;
        if (c.web) continue;
        // Without the web engine a frame falls back to the text browser and still records the file
        // it shows.
        Tbrowserframe frame;
        EXPECT_FALSE(frame.UsesWebEngine()) << c.name;
        frame.ShowFile(InstructionsFile());
        EXPECT_EQ(frame.CurrentFile(), InstructionsFile()) << c.name;
    }
}

TEST(DefaultHandler, AnExceptionFromAnEventIsShownAndTheLoopGoesOn) {
    QString shown;
    auto previous =
        gui::Application::SetExceptionHandler([&](const QString& message) { shown = message; });
    bool after = false;
    // The first timer throws inside the event loop. The handler gets its message, the second timer
    // still runs, and the third ends the loop after 10 ms.
    QTimer::singleShot(0, [] { throw std::runtime_error("List index out of bounds (3)"); });
    QTimer::singleShot(0, [&] { after = true; });
    QTimer::singleShot(10, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // Putting the previous handler back keeps later tests on the usual handling.
    gui::Application::SetExceptionHandler(std::move(previous));
    EXPECT_EQ(shown, "List index out of bounds (3)");
    EXPECT_TRUE(after);
}

}  // namespace
}  // namespace parlan::desktop
