/*
 * Tests Tbrowserframe, the view that shows the program's local HTML pages in a QWebEngineView and
 * switches to a QTextBrowser once the renderer crashes. Each test writes pages into a scratch html
 * folder and shows them through ShowFile, waiting for PageShown. It then drives scripted and real
 * mouse clicks, toolbar actions, refresh and print preview, and reads LinkClicked, HelpRequested
 * and the URLs that reach the desktop opener. The trap table checks that a page's scripts,
 * refreshes, frames, forms and outside resources never reach a local HTTP stub, a FIFO standing
 * for a private file, or the frame's owner. crashRenderer forces the text browser; that switch
 * lasts for the rest of a frame's life.
 */
#include "desktop/app/views/BrowserFrame.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/files/atomic_file.h"
#include "tests/desktop/dialog_fixture.h"
#include "tests/desktop/http_stub_server.h"
#include "tests/desktop/url_opener.h"
#include "tests/support/scratch_folder.h"

namespace parlan::desktop {
namespace {

/// Whether the spy has heard its signal, waiting for it when it has not yet.
bool Heard(QSignalSpy& spy) {
    // A spy keeps signals emitted before wait is called, so the isEmpty check first catches an
    // emission that has already happened. Otherwise it waits up to 20 seconds for the next one.
    return !spy.isEmpty() || spy.wait(20000);
}

// A verb page the way the program writes them: a word link, a query link, the outside catalogue
// and a help link, each with an id for scripted clicks.
const char* const kPage =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
    "<title>gehen</title></head>\r\n<body><h1>gehen</h1>\r\n"
    "<p><a id=\"word\" href=\"ging\">ging</a></p>\r\n"
    "<p><a id=\"query\" href=\"?silcode=deu&amp;verb=gegangen\">gegangen</a></p>\r\n"
    "<p><a id=\"external\" href=\"https://www.example.org/show_language.asp?code=deu\">deu</a>"
    "</p>\r\n<p><a id=\"help\" href=\"help:2001\">How to filter language list</a></p>\r\n"
    "<p id=\"end\">Ende</p></body></html>\r\n";

class BrowserFrameTest : public ::testing::Test {
protected:
    // Creates data/freeparlan/html under the scratch folder, where every page is written. It
    // routes https URLs passed to QDesktopServices into opener_'s open slot, so outside links are
    // recorded and no browser starts.
    BrowserFrameTest() {
        const auto html = environment_.folder() / "data" / "freeparlan" / "html";
        std::filesystem::create_directories(html);
        html_ = QString::fromStdString(html.string());
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener_, "open");
    }
    // Removes the handler so that no later test calls into this fixture's opener after it is
    // destroyed.
    ~BrowserFrameTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    // Writes text to name in the html folder, truncating any older content, and returns the path.
    // A failed open is recorded as a failure but still returns the path.
    QString write(const QString& name, const QByteArray& text) const {
        QString path = QDir(html_).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(text);
        return path;
    }

    /// A frame on screen (offscreen) that shows the page at path.
    std::unique_ptr<Tbrowserframe> show(const QString& path) {
        auto frame = std::make_unique<Tbrowserframe>();
        frame->resize(640, 480);
        frame->show();
        // The spy is created before ShowFile, so a PageShown emitted during the call itself is
        // still caught.
        QSignalSpy shown(frame.get(), &Tbrowserframe::PageShown);
        frame->ShowFile(path);
        EXPECT_TRUE(Heard(shown)) << "page not shown";
        if (!shown.isEmpty()) {
            // PageShown's first argument must be true, meaning the page was shown.
            EXPECT_TRUE(shown.first().first().toBool());
        }
        return frame;
    }

    /// What a script of the test's own gives in the shown page. It runs in the application's
    /// world, which the page's own scripts never reach and which runs while they may not.
    static QVariant evaluate(Tbrowserframe& frame, const QString& script) {
        // runJavaScript delivers its result through the callback. If the callback has already run,
        // done skips the loop, because a quit before exec would not stop it. Otherwise the loop
        // ends on the callback or after 20 seconds, leaving result invalid.
        QVariant result;
        QEventLoop wait;
        bool done = false;
        frame.WebView()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                               [&](const QVariant& value) {
                                                   result = value;
                                                   done = true;
                                                   wait.quit();
                                               });
        if (!done) {
            QTimer::singleShot(20000, &wait, &QEventLoop::quit);
            wait.exec();
        }
        return result;
    }

    /// A real mouse click on the middle of the element with this id in the web view.
    static bool clickElement(Tbrowserframe& frame, const QString& id) {
        // The script returns the element's centre as "x,y" in page pixels; a rect with left 10,
        // width 50, top 20 and height 10 gives "35,25". A missing id makes the script fail, and
        // the empty string splits into one item, so the function returns false.
        const QStringList xy =
            evaluate(frame, QStringLiteral("(function(){var r=document.getElementById('%1')."
                                           "getBoundingClientRect();return Math.round(r.left+"
                                           "r.width/2)+','+Math.round(r.top+r.height/2);})()")
                                .arg(id))
                .toString()
                .split(',');
        // The focus proxy is the child widget that takes input for the web view. Mouse events go
        // there at page coordinates.
        QWidget* target = frame.WebView()->focusProxy();
        if (xy.size() != 2 || target == nullptr) return false;
        const QPoint at(xy[0].toInt(), xy[1].toInt());
        // Moving the pointer first gives the page a hover before the press, as a user's click
        // would.
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        return true;
    }

    /// Makes the web view's render process end the way a crash ends it.
    static void crashRenderer(Tbrowserframe& frame) {
        QWebEnginePage* page = frame.WebView()->page();
        // Emitting the page's own signal with a crashed status and an exit code makes the frame
        // react as it would to a real termination, and no process is killed.
        emit page->renderProcessTerminated(QWebEnginePage::CrashedTerminationStatus, 11);
    }

    // Scratch folder named "parlan-viewer" that holds every page the fixture writes.
    test::ScratchEnvironment environment_{"parlan-viewer"};
    QString html_;
    testing::UrlOpener opener_;
};

// One row per link in kPage, giving what each producer reports for it. The web view and the text
// browser report the query link differently.
struct Click {
    const char* name;
    const char* id;
    const char* webLink;   // what the owner hears from the web view; null: nothing
    const char* textLink;  // what the owner hears from the text browser; null: nothing
    const char* opened;    // what reaches the desktop's opener; null: nothing
    int help;              // the help context asked for; 0: none
};

// The query link reaches the owner as "$DEU$gegangen" from the web view and as its decoded href
// from the text browser. The outside link only reaches the opener, and help:2001 only reaches
// HelpRequested with 2001.
const Click kClicks[] = {
    {"word link", "word", "ging", "ging", nullptr, 0},
    {"query link", "query", "$DEU$gegangen", "?silcode=deu&verb=gegangen", nullptr, 0},
    {"outside catalogue", "external", nullptr, nullptr,
     "https://www.example.org/show_language.asp?code=deu", 0},
    {"help link", "help", nullptr, nullptr, nullptr, 2001},
};

// What a click gave, collected until the expected signal arrived.
struct Signals {
    // The spies listen from construction on, so each counts only what follows this point.
    explicit Signals(Tbrowserframe& frame)
        : links(&frame, &Tbrowserframe::LinkClicked), help(&frame, &Tbrowserframe::HelpRequested) {}
    QSignalSpy links;
    QSignalSpy help;
};

// For each channel (owner link, desktop opener, help), expects exactly one result with the listed
// value when one is listed, and none otherwise. The URL is compared both as a QUrl and as a
// string, so any re-encoding of its text fails the check.
void ExpectHeard(const Click& c, const char* link, Signals& heard,
                 const testing::UrlOpener& opener) {
    if (link != nullptr) {
        ASSERT_EQ(heard.links.count(), 1) << c.name;
        EXPECT_EQ(heard.links.first().first().toString(), QString::fromUtf8(link)) << c.name;
    } else {
        EXPECT_EQ(heard.links.count(), 0) << c.name;
    }
    if (c.opened != nullptr) {
        ASSERT_EQ(opener.urls.size(), 1u) << c.name;
        EXPECT_EQ(opener.urls[0], QUrl(QString::fromUtf8(c.opened))) << c.name;
        EXPECT_EQ(opener.urls[0].toString(), QString::fromUtf8(c.opened)) << c.name;
    } else {
        EXPECT_TRUE(opener.urls.empty()) << c.name;
    }
    if (c.help != 0) {
        ASSERT_EQ(heard.help.count(), 1) << c.name;
        EXPECT_EQ(heard.help.first().first().toInt(), c.help) << c.name;
    } else {
        EXPECT_EQ(heard.help.count(), 0) << c.name;
    }
}

// Waits for whatever the click should give; the page is shown again by the frame's owner.
void WaitFor(const Click& c, const char* link, Signals& heard, testing::UrlOpener& opener) {
    // Waits only on the channel the click should use; extra signals on other channels are counted
    // only if they have already arrived. For an outside link it waits on the opener's signal
    // unless a URL is already recorded.
    if (link != nullptr) {
        Heard(heard.links);
    } else if (c.help != 0) {
        Heard(heard.help);
    } else if (opener.urls.empty()) {
        QSignalSpy opened(&opener, &testing::UrlOpener::opened);
        opened.wait(20000);
    }
}

// Clicks each link in kPage from a script in the application world. After every click the frame
// must still show the same file at the same URL, so no click navigates the view.
TEST_F(BrowserFrameTest, ClicksInTheWebViewGoThroughTheLinkProtocol) {
    const QString page = write("verb.html", kPage);
    auto frame = show(page);
    ASSERT_TRUE(frame->UsesWebEngine());
    for (const Click& c : kClicks) {
        Signals heard(*frame);
        opener_.urls.clear();
        frame->WebView()->page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').click()").arg(c.id),
            QWebEngineScript::ApplicationWorld);
        WaitFor(c, c.webLink, heard, opener_);
        ExpectHeard(c, c.webLink, heard, opener_);
        EXPECT_EQ(frame->CurrentFile(), page) << c.name;
        EXPECT_EQ(frame->WebView()->url(), QUrl::fromLocalFile(page)) << c.name;
    }
}

// A link of the program's own scheme reaches the page only through the registered scheme; a
// real click is what users do, and the path the engine treats apart from scripted ones.
TEST_F(BrowserFrameTest, AMouseClickOnAHelpLinkInTheWebViewAsksForItsContext) {
    auto frame = show(write("verb.html", kPage));
    ASSERT_TRUE(frame->UsesWebEngine());
    // Where the link is on screen, in the view's coordinates.
    QSignalSpy help(frame.get(), &Tbrowserframe::HelpRequested);
    QSignalSpy links(frame.get(), &Tbrowserframe::LinkClicked);
    // clickElement fails when the help element has no bounding box or the view has no focus proxy.
    ASSERT_TRUE(clickElement(*frame, QStringLiteral("help")));
    ASSERT_TRUE(Heard(help));
    EXPECT_EQ(help.first().first().toInt(), 2001);
    // The help link must not also reach the owner as a word link.
    EXPECT_EQ(links.count(), 0);
}

// A page comes from a file anyone can write. Each of these would, if the viewer ran the page's
// script or followed what the user did not click, ask the server on the loopback, open the pipe
// that stands for a private file, hand a link to the owner or the desktop, or change the page.
struct Trap {
    const char* name;
    const char* body;     // %1: the server's address, %2: the private file's address
    const char* clickOn;  // the id of what the user clicks once the page shows; null: nothing
};

// Each trap tries a different route out of the page: running a script, a refresh, frames and
// objects, outside pictures and styles, or submitting a form to the network or to a word.
const Trap kTraps[] = {
    {"script",
     "<script>document.title='ran';var x=new XMLHttpRequest();try{x.open('GET','%2',false);"
     "x.send();}catch(e){}new Image().src='%1/script?'+encodeURIComponent(x.responseText);"
     "location.href='gehen';</script>",
     nullptr},
    {"script clicking a link",
     "<a id=\"w\" href=\"gehen\">gehen</a><script>document.getElementById('w').click();</script>",
     nullptr},
    {"script opening a window", "<script>window.open('%1/window');</script>", nullptr},
    {"refresh to the network", "<meta http-equiv=\"refresh\" content=\"0; url=%1/refresh\">",
     nullptr},
    {"refresh to a word", "<meta http-equiv=\"refresh\" content=\"0; url=gehen\">", nullptr},
    {"refresh to a private file", "<meta http-equiv=\"refresh\" content=\"0; url=%2\">", nullptr},
    {"frame from the network", "<iframe src=\"%1/frame\"></iframe>", nullptr},
    {"frame of a private file", "<iframe src=\"%2\"></iframe>", nullptr},
    {"frame of a word", "<iframe src=\"gehen\"></iframe>", nullptr},
    {"object of a private file", "<object data=\"%2\" type=\"text/html\"></object>", nullptr},
    {"picture from the network", "<img src=\"%1/picture.png\">", nullptr},
    {"style sheet from the network", "<link rel=\"stylesheet\" href=\"%1/style.css\">", nullptr},
    {"background from the network", "<p style=\"background:url(%1/back.png)\">x</p>", nullptr},
    {"form to the network",
     "<form action=\"%1/form\"><input name=\"q\" value=\"x\"><input type=\"submit\" "
     "id=\"send\" value=\"Send it\"></form>",
     "send"},
    {"form to a word",
     "<form action=\"gehen\"><input type=\"submit\" id=\"send\" value=\"Send it\"></form>", "send"},
};

TEST_F(BrowserFrameTest, APageShowsAndNeverRuns) {
    testing::HttpStubServer server;
    // Also routes http URLs to the opener, so a window or form that went through the desktop would
    // be recorded.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &opener_, "open");
    const QString secret = QDir(QString::fromStdString(environment_.folder().path().string()))
                               .filePath(QStringLiteral("secret"));
    // A pipe: whoever opens it to read is seen by a writer that looks, and reads nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(secret).constData(), 0600), 0);
    const QString serverUrl = server.Url().toString();
    const QString secretUrl = QUrl::fromLocalFile(secret).toString();
    // Counter that gives each trap its own file name: trap1.html, trap2.html, and so on.
    int number = 0;
    for (const Trap& t : kTraps) {
        // The placeholders are swapped with replace rather than arg, and the body is then placed
        // into the outer %1, so the inserted URLs are never scanned for further placeholders.
        const QString page = write(QStringLiteral("trap%1.html").arg(++number),
                                   QStringLiteral("<html><head><title>trap</title></head><body>"
                                                  "<h1>trap</h1>%1</body></html>")
                                       .arg(QString::fromUtf8(t.body)
                                                .replace(QStringLiteral("%1"), serverUrl)
                                                .replace(QStringLiteral("%2"), secretUrl))
                                       .toUtf8());
        opener_.urls.clear();
        auto frame = show(page);
        ASSERT_TRUE(frame->UsesWebEngine()) << t.name;
        Signals heard(*frame);
        // This spy exists only to wait; requests made while the page loaded are already in
        // server.targets, which is what the checks read.
        QSignalSpy requests(&server, &testing::HttpStubServer::requestReceived);
        if (t.clickOn != nullptr) {
            EXPECT_TRUE(clickElement(*frame, QString::fromUtf8(t.clickOn))) << t.name;
        }
        // Whatever the page would do, it has done by now.
        requests.wait(1500);
        EXPECT_TRUE(server.targets.empty())
            << t.name << ": " << server.targets.front().toStdString();
        EXPECT_EQ(heard.links.count(), 0) << t.name;
        EXPECT_EQ(heard.help.count(), 0) << t.name;
        EXPECT_TRUE(opener_.urls.empty()) << t.name;
        EXPECT_EQ(frame->WebView()->url(), QUrl::fromLocalFile(page)) << t.name;
        EXPECT_EQ(frame->WebView()->title(), "trap") << t.name;
        // POSIX makes a non-blocking, write-only open of a FIFO fail when no reader holds it open.
        // A success means the page opened the private file for reading.
        const int reader = ::open(QFile::encodeName(secret).constData(), O_WRONLY | O_NONBLOCK);
        EXPECT_LT(reader, 0) << t.name << ": the private file was opened";
        if (reader >= 0) ::close(reader);
        // Clears the recorded targets so each trap is judged only on its own requests.
        server.targets.clear();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

// The text browser that stands in for the web view fetches nothing from the network either.
TEST_F(BrowserFrameTest, TheTextBrowserFetchesNothingFromTheNetwork) {
    testing::HttpStubServer server;
    const QString body =
        QStringLiteral(
            "<html><head><link rel=\"stylesheet\" href=\"%1/style.css\"></head><body>"
            "<img src=\"%1/picture.png\"><h1>gehen</h1></body></html>")
            .arg(server.Url().toString());
    auto frame = show(write("verb.html", body.toUtf8()));
    // Crashing the renderer forces the text browser; without a web engine the frame already uses
    // it.
    if (frame->UsesWebEngine()) crashRenderer(*frame);
    ASSERT_NE(frame->Viewer(), nullptr);
    QSignalSpy requests(&server, &testing::HttpStubServer::requestReceived);
    // Shows the file again once the spy exists, so requests from this load are waited for as well.
    frame->ShowFile(frame->CurrentFile());
    requests.wait(1000);
    EXPECT_TRUE(server.targets.empty()) << server.targets.front().toStdString();
    EXPECT_TRUE(frame->Viewer()->toPlainText().contains("gehen"));
}

// Pictures that a language file brings (extracted beside the page) and the style sheet still
// show with the page's script off and every other resource refused.
TEST_F(BrowserFrameTest, TheWebViewShowsThePagesOwnPictureAndStyleSheet) {
    write("style.css", "h1 { color: rgb(160, 0, 0); }");
    // Copies a GIF from the source tree, found through PARLAN_TEST_SOURCE_DIR, next to the page
    // under the name the page uses.
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(std::getenv("PARLAN_TEST_SOURCE_DIR")) +
                                "/desktop/app/firstrun/logobar.gif",
                            QDir(html_).filePath("lexmon5qpm0.gif")));
    auto frame = show(write("verb.html",
                            "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
                            "<body><img id=\"p\" src=\"lexmon5qpm0.gif\"><h1 id=\"h\">gehen</h1>"
                            "</body></html>"));
    ASSERT_TRUE(frame->UsesWebEngine());
    // naturalWidth is greater than 0 only when the picture was loaded and decoded.
    EXPECT_GT(evaluate(*frame, "document.getElementById('p').naturalWidth").toInt(), 0);
    EXPECT_EQ(evaluate(*frame, "getComputedStyle(document.getElementById('h')).color").toString(),
              "rgb(160, 0, 0)");
}

// Any data folder works: a page in a folder whose name holds characters that URLs encode shows,
// and its links reach the owner as the words they name.
TEST_F(BrowserFrameTest, PagesShowFromFoldersOfAnyName) {
    // Folders and file names holding characters that have a meaning or must be escaped in URLs.
    // The last case puts them all into the file name.
    struct Case {
        const char* name;
        const char* folder;  // UTF-8
        const char* file;
    } cases[] = {
        {"blank", "da ta", "verb.html"},
        {"plus", "da+ta", "verb.html"},
        {"percent", "da%41ta", "verb.html"},
        {"hash", "da#ta", "verb.html"},
        {"ampersand", "da&ta", "verb.html"},
        {"question mark", "da?ta", "verb.html"},
        {"letters beyond ASCII", "d\xC3\xA4t\xC3\xA0", "verb.html"},
        {"every sign in the file's name", "data", "v e+r%b#&?\xC3\xA4.html"},
    };
    for (const Case& c : cases) {
        // Each case gets its own data tree inside html_, named c.folder followed by
        // /freeparlan/html.
        const QString folder =
            QDir(html_).filePath(QString::fromUtf8(c.folder) + QStringLiteral("/freeparlan/html"));
        ASSERT_TRUE(QDir().mkpath(folder)) << c.name;
        const QString page = QDir(folder).filePath(QString::fromUtf8(c.file));
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.name;
        file.write(kPage);
        file.close();
        auto frame = std::make_unique<Tbrowserframe>();
        frame->resize(640, 480);
        frame->show();
        // Unlike show, this attaches the link spy before ShowFile, so a link emitted while the
        // page loads is caught.
        Signals heard(*frame);
        QSignalSpy shown(frame.get(), &Tbrowserframe::PageShown);
        frame->ShowFile(page);
        ASSERT_TRUE(Heard(shown)) << c.name;
        EXPECT_TRUE(shown.first().first().toBool()) << c.name;
        EXPECT_EQ(heard.links.count(), 0) << c.name;
        ASSERT_TRUE(frame->UsesWebEngine()) << c.name;
        EXPECT_EQ(frame->WebView()->url(), QUrl::fromLocalFile(page)) << c.name;
        // A real click on the word link must reach the owner as "ging", whatever the encoding of
        // the path.
        ASSERT_TRUE(clickElement(*frame, QStringLiteral("word"))) << c.name;
        ASSERT_TRUE(Heard(heard.links)) << c.name;
        EXPECT_EQ(heard.links.first().first().toString(), "ging") << c.name;
    }
}

TEST_F(BrowserFrameTest, ClicksInTheTextBrowserGoThroughTheLinkProtocol) {
    const QString page = write("verb.html", kPage);
    auto frame = show(page);
    // The crash makes the following clicks land in the text browser; the assert checks that the
    // switch happened.
    if (frame->UsesWebEngine()) crashRenderer(*frame);
    ASSERT_FALSE(frame->UsesWebEngine());
    QTextBrowser* viewer = frame->Viewer();
    ASSERT_NE(viewer, nullptr);
    for (const Click& c : kClicks) {
        Signals heard(*frame);
        opener_.urls.clear();
        // A real click on the middle of the link's text.
        const QString text = viewer->document()->toPlainText();
        QTextCursor cursor(viewer->document());
        // Text inside each link in kPage; the help link is found by "filter" in "How to filter
        // language list".
        const QString anchorText = c.id == QLatin1String("word")       ? "ging"
                                   : c.id == QLatin1String("query")    ? "gegangen"
                                   : c.id == QLatin1String("external") ? "deu"
                                                                       : "filter";
        // One character past the start of the anchor text, so the cursor rectangle lies within the
        // link and not on the boundary with the text before it.
        cursor.setPosition(static_cast<int>(text.indexOf(anchorText) + 1));
        const QPoint at = viewer->cursorRect(cursor).center();
        QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, at);
        // Checked at once, with no WaitFor, as in the web view test.
        ExpectHeard(c, c.textLink, heard, opener_);
    }
}

TEST_F(BrowserFrameTest, ACrashedRendererHandsThePageToTheTextBrowser) {
    const QString page = write("verb.html", kPage);
    auto frame = show(page);
    ASSERT_TRUE(frame->UsesWebEngine());
    EXPECT_EQ(frame->CurrentProducer(), Tbrowserframe::kWebViewProducer);
    // The QPointer turns null once the crashed view is deleted, which the last check relies on.
    QPointer<QWebEngineView> web = frame->WebView();
    crashRenderer(*frame);
    EXPECT_EQ(frame->CurrentProducer(), Tbrowserframe::kTextBrowserProducer);
    EXPECT_EQ(frame->WebView(), nullptr);
    ASSERT_NE(frame->Viewer(), nullptr);
    EXPECT_TRUE(frame->Viewer()->isVisible());
    EXPECT_TRUE(frame->Viewer()->toPlainText().contains("Ende"));
    EXPECT_EQ(frame->CurrentFile(), page);
    // It never goes back: the next page is the text browser's too.
    const QString other = write("other.html", "<p>zweite Seite</p>");
    frame->ShowFile(other);
    EXPECT_TRUE(frame->Viewer()->toPlainText().contains("zweite Seite"));
    // Processing events and then deferred deletes destroys a view scheduled with deleteLater, so
    // web must be null if the frame released it.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(web.isNull()) << "the crashed web view stays alive";
}

TEST_F(BrowserFrameTest, TheTextBrowserShowsAHundredLinksAndTheRestAsText) {
    // 150 links w0 to w149, one per line.
    QByteArray page = "<html><body>\r\n";
    for (int i = 0; i < 150; ++i)
        page += QStringLiteral("<a href=\"w%1\">w%1</a><br>\r\n").arg(i).toUtf8();
    page += "</body></html>\r\n";
    auto frame = show(write("list.html", page));
    if (frame->UsesWebEngine()) crashRenderer(*frame);
    ASSERT_NE(frame->Viewer(), nullptr);
    QStringList anchors;
    // Walks every fragment of every block and collects the href of each anchor, in document order.
    for (QTextBlock block = frame->Viewer()->document()->begin(); block.isValid();
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                anchors << it.fragment().charFormat().anchorHref();
    // Only w0 to w99 stay links; w100 to w149 appear as plain text, each followed by ", ".
    ASSERT_EQ(anchors.size(), 100);
    EXPECT_EQ(anchors.front(), "w0");
    EXPECT_EQ(anchors.back(), "w99");
    const QString text = frame->Viewer()->toPlainText();
    EXPECT_TRUE(text.contains("w100, ")) << text.toStdString();
    EXPECT_TRUE(text.contains("w149, ")) << text.toStdString();
}

TEST_F(BrowserFrameTest, TheTextBrowserUsesThePagesStyleSheetAndPictures) {
    write("style.css", "h1 { color: #a00000; }");
    // Any failure of this copy shows up in the picture check at the end.
    QFile::copy(QString::fromUtf8(std::getenv("PARLAN_TEST_SOURCE_DIR")) +
                    "/desktop/app/firstrun/logobar.gif",
                QDir(html_).filePath("logobar.gif"));
    auto frame = show(write("verb.html",
                            "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
                            "<body><img src=\"logobar.gif\"><h1>gehen</h1></body></html>"));
    if (frame->UsesWebEngine()) crashRenderer(*frame);
    QTextDocument* document = frame->Viewer()->document();
    // The heading's colour shows whether the page's style sheet reached the text browser.
    const QTextCursor heading = document->find("gehen");
    ASSERT_FALSE(heading.isNull());
    EXPECT_EQ(heading.charFormat().foreground().color(), QColor(0xa0, 0, 0));
    // The picture counts as found when the document can load it as an image resource under the
    // page's relative name.
    const QVariant picture = document->resource(QTextDocument::ImageResource, QUrl("logobar.gif"));
    EXPECT_TRUE(picture.isValid()) << "the picture beside the page is not found";
}

TEST_F(BrowserFrameTest, TheTextBrowserRaisesAMissingFile) {
    auto frame = show(write("verb.html", kPage));
    if (frame->UsesWebEngine()) crashRenderer(*frame);
    const QString missing = QDir(html_).filePath("missing.html");
    // In the text browser a missing file raises files::FileError, with the path in its message and
    // ENOENT as its error.
    try {
        frame->ShowFile(missing);
        ADD_FAILURE() << "no error";
    } catch (const files::FileError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(missing)) << e.what();
        EXPECT_EQ(e.error(), ENOENT);
    }
    // CurrentFile still moves to the missing path although showing it failed.
    EXPECT_EQ(frame->CurrentFile(), missing);
}

TEST_F(BrowserFrameTest, RefreshShowsTheFileAsItIsNow) {
    for (const bool web : {true, false}) {
        const char* name = web ? "web view" : "text browser";
        const QString page = write("verb.html", "<p id=\"end\">vorher</p>");
        auto frame = show(page);
        // For the text-browser pass the renderer is crashed first; the assert checks which
        // producer is in use.
        if (!web && frame->UsesWebEngine()) crashRenderer(*frame);
        ASSERT_EQ(frame->UsesWebEngine(), web) << name;
        write("verb.html", "<p id=\"end\">nachher</p>");
        QSignalSpy shown(frame.get(), &Tbrowserframe::PageShown);
        // ToolButton4 is the refresh action; it must read the file again after its content has
        // been rewritten.
        frame->ToolButton4->trigger();
        ASSERT_TRUE(Heard(shown)) << name;
        QString text;
        if (web) {
            // The page's text arrives asynchronously, so the callback stores it in objectName, and
            // this spy turns that into a signal to wait on.
            QSignalSpy read(frame.get(), &QObject::objectNameChanged);
            frame->WebView()->page()->toPlainText(
                [&frame](const QString& plain) { frame->setObjectName(plain); });
            ASSERT_TRUE(Heard(read)) << name;
            text = frame->objectName();
        } else {
            text = frame->Viewer()->toPlainText();
        }
        EXPECT_TRUE(text.contains("nachher")) << name << ": " << text.toStdString();
    }
}

TEST_F(BrowserFrameTest, TheToolBarOffersRefreshAndPrintingOnly) {
    auto frame = show(write("verb.html", kPage));
    struct Case {
        const char* name;
        QAction* action;
        const char* hint;
        bool visible;
    } cases[] = {
        {"back", frame->BackBtn, "Back", false},
        {"forward", frame->ForwardBtn, "Forward", false},
        {"refresh", frame->ToolButton4, "Refresh", true},
        {"print preview", frame->ToolButton1, "Print preview", true},
        {"print", frame->ToolButton2, "Print", true},
    };
    // Each action needs its tooltip, an icon, and a toolbar button whose accessible name and
    // visibility match. Back and forward exist but stay hidden.
    for (const Case& c : cases) {
        EXPECT_EQ(c.action->toolTip(), c.hint) << c.name;
        EXPECT_EQ(c.action->isVisible(), c.visible) << c.name;
        EXPECT_FALSE(c.action->icon().isNull()) << c.name;
        QWidget* button = frame->ToolBar1->widgetForAction(c.action);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->accessibleName(), c.hint) << c.name;
        EXPECT_EQ(button->isVisible(), c.visible) << c.name;
    }
    // Left to right: back, forward, refresh, print preview, print.
    QList<QAction*> order;
    // Separators are skipped, so only the order of the actions is compared.
    for (QAction* action : frame->ToolBar1->actions())
        if (!action->isSeparator()) order << action;
    EXPECT_EQ(order, (QList<QAction*>{frame->BackBtn, frame->ForwardBtn, frame->ToolButton4,
                                      frame->ToolButton1, frame->ToolButton2}));
}

TEST_F(BrowserFrameTest, PrintPreviewShowsThePageOnBothProducers) {
    for (const bool web : {true, false}) {
        const char* name = web ? "web view" : "text browser";
        auto frame = show(write("verb.html", kPage));
        if (!web && frame->UsesWebEngine()) crashRenderer(*frame);
        ASSERT_EQ(frame->UsesWebEngine(), web) << name;
        int pages = -1;
        // Records the preview's page count and closes it. At least one page must be drawn on both
        // producers.
        testing::ModalAnswerer answer([&](QWidget* modal) {
            ASSERT_NE(qobject_cast<QPrintPreviewDialog*>(modal), nullptr) << name;
            const auto* preview = modal->findChild<QPrintPreviewWidget*>();
            if (preview != nullptr) pages = preview->pageCount();
            modal->close();
        });
        frame->ToolButton1->trigger();
        EXPECT_TRUE(answer.answered()) << name;
        EXPECT_GE(pages, 1) << name;
    }
}

// A request for a preview while one is being made is refused, with the busy cursor up meanwhile,
// and the preview shows every page at no finer than the screen's resolution.
TEST_F(BrowserFrameTest, PrintPreviewIsMadeOnceAtTheScreensResolution) {
    // 45 blocks of 30 pixels each make 1350 pixels of content, which the preview must lay out as 2
    // pages.
    QByteArray page = "<html><head><style>div{height:30px;margin:0}</style></head><body>";
    for (int line = 0; line < 45; ++line) page += "<div>hablo hablas habla</div>";
    page += "</body></html>";
    auto frame = show(write("verb.html", page));
    ASSERT_TRUE(frame->UsesWebEngine());
    QWidget* previewButton = frame->ToolBar1->widgetForAction(frame->ToolButton1);
    ASSERT_NE(previewButton, nullptr);

    int mostDialogs = 0;
    bool clicked = false;
    bool busyCursor = false;
    bool printEnabledWhileMade = true;
    int pages = -1;
    int resolution = -1;
    // A zero-interval timer keeps firing during the preview's modal loop. It watches the dialogs,
    // clicks a second time while the first preview is still being made, and closes the preview
    // once it is drawn.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QList<QPrintPreviewDialog*> dialogs;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(widget)) dialogs << dialog;
        }
        // The most preview dialogs seen at once; a refused second request keeps this at 1.
        mostDialogs = std::max(mostDialogs, static_cast<int>(dialogs.size()));
        if (dialogs.isEmpty()) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (dialogs.size() > 1) {
            // A second preview got through: close it, whatever it shows.
            if (modal != nullptr) modal->close();
            return;
        }
        const auto* preview = dialogs.first()->findChild<QPrintPreviewWidget*>();
        // A page count of 0 means the preview is still being made. That is when the cursor and the
        // print button are sampled and the second click is sent.
        if (preview != nullptr && preview->pageCount() == 0) {
            // Being made: a hasty user clicks again.
            if (clicked) return;
            clicked = true;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busyCursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
            printEnabledWhileMade = frame->ToolButton2->isEnabled();
            // The second click is posted through the event loop, not made inside this handler.
            QTimer::singleShot(0, previewButton, [previewButton] {
                QTest::mouseClick(previewButton, Qt::LeftButton);
            });
            return;
        }
        if (modal == nullptr) return;
        // Page count and printer resolution are read once, from the first drawn preview.
        if (pages < 0 && preview != nullptr) {
            pages = preview->pageCount();
            resolution = dialogs.first()->printer()->resolution();
        }
        modal->close();
    });
    poll.start();
    // trigger returns only after the poll has closed the preview.
    frame->ToolButton1->trigger();
    poll.stop();

    EXPECT_TRUE(clicked) << "the preview was never seen being made";
    EXPECT_EQ(mostDialogs, 1);
    EXPECT_TRUE(busyCursor);
    EXPECT_FALSE(printEnabledWhileMade);
    EXPECT_EQ(pages, 2);
    const QScreen* screen = frame->screen();
    ASSERT_NE(screen, nullptr);
    // The ceiling is the logical DPI times the pixel ratio, but never under 96: 96 DPI at ratio 2
    // gives 192, and 72 DPI at ratio 1 gives 96.
    const int screenResolution =
        std::max(96, qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
    EXPECT_GT(resolution, 0);
    EXPECT_LE(resolution, screenResolution);
    // Once the preview is closed, both can be asked for again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(frame->ToolButton1->isEnabled());
    EXPECT_TRUE(frame->ToolButton2->isEnabled());
}

}  // namespace
}  // namespace parlan::desktop
