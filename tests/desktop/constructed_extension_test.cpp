// The whole road of an extension: a page written in the constructor's editor with a picture put
// in, saved in a project, compiled into a QPM file and read in the desktop program, whose viewer
// must show the picture.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "constructor/compiler/QpmCompiler.h"
#include "constructor/editor/HTMLEdit.h"
#include "constructor/project/Project.h"
#include "constructor/project/ProjectFile.h"
#include "desktop/app/MainForm.h"
#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/WordFrame.h"
#include "tests/e2e/engine_fixture.h"

namespace parlan::desktop {
namespace {

constexpr int kWaitMs = 15000;

QVariant RunScript(QWebEnginePage* page, const QString& script, unsigned world) {
    QVariant result;
    QEventLoop loop;
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    page->runJavaScript(script, world, [&](const QVariant& value) {
        result = value;
        loop.quit();
    });
    loop.exec();
    return result;
}

class ConstructedExtensionTest : public parlan::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(registerEngines(), 0);
    }
    // The whole road for a picture file of that name, in a folder of its own.
    void ShowsPicture(const std::filesystem::path& folder, const char* file);
};

TEST_F(ConstructedExtensionTest, APictureInsertedInTheEditorShowsInTheViewer) {
    // The markup writes some characters of a path otherwise ("&" as "&amp;"); the picture must
    // come through all the same.
    struct Row {
        const char* name;
        const char* file;
    };
    const Row rows[] = {
        {"plain name", "stem.png"},
        {"name with &, #, %, blanks and letters beyond ASCII",
         "stem & #1 %41 \xC3\xB1"
         "a.png"},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(rows[r].name);
        ShowsPicture(scratch_ / ("road" + std::to_string(r)), rows[r].file);
    }
}

void ConstructedExtensionTest::ShowsPicture(const std::filesystem::path& folder, const char* file) {
    // A picture of the author's, somewhere outside the project.
    const std::filesystem::path pictures = folder / "pictures";
    std::filesystem::create_directories(pictures);
    const QString picture = QString::fromStdString((pictures / file).string());
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture));

    // The author writes the page and puts the picture in after the forms.
    QWidget window;
    auto* editor = new constructor::THTMLEdit(&window);
    (new QVBoxLayout(&window))->addWidget(editor);
    window.resize(800, 500);
    window.show();
    QSignalSpy complete(editor, &constructor::THTMLEdit::DocumentComplete);
    editor->SetDocumentHTML(
        QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
                       "<body><p id=\"forms\">hablo, hablas</p></body></html>"));
    ASSERT_TRUE(editor->DocumentReady() || complete.wait(kWaitMs));
    RunScript(editor->DHTML->page(),
              QStringLiteral("(function(){var r=document.createRange();"
                             "r.selectNodeContents(document.getElementById('forms'));"
                             "r.collapse(false);var s=getSelection();s.removeAllRanges();"
                             "s.addRange(r);return true;})()"),
              constructor::THTMLEdit::kScriptWorld);
    editor->InsertImage(picture);
    // The editor hands its markup over only when asked, as the window asks before a save.
    QEventLoop flushing;
    bool flushed = false;
    editor->FlushDocument([&] {
        flushed = true;
        flushing.quit();
    });
    if (!flushed) {
        QTimer::singleShot(kWaitMs, &flushing, &QEventLoop::quit);
        flushing.exec();
    }
    ASSERT_TRUE(flushed);
    QString markup = picture;
    markup.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    ASSERT_TRUE(editor->DocumentHTML().contains(markup)) << editor->DocumentHTML().toStdString();

    // Stored in a standard project, saved, and compiled beside it.
    const std::string projectFile = (folder / "project" / "hablar.txt").string();
    std::filesystem::create_directories(folder / "project");
    constructor::TProject project;
    project.NewProject(true, projectFile);
    project.name = u"Castellano";
    project.AddWord(u"hablar");
    project.SelectWord(0);
    project.SelectTense(0);
    project.StoreCurrentPage(
        constructor::RemoveLineBreaks(editor->DocumentHTML().toStdU16String()));
    constructor::SaveProject(project);
    std::vector<std::u16string> log;
    constructor::TQpmCompiler compiler(
        [&log](std::u16string_view line) { log.emplace_back(line); });
    compiler.CompileProject(projectFile);
    ASSERT_NE(std::find(log.begin(), log.end(), u"\t" + picture.toStdU16String()), log.end())
        << "the compiler found the picture";
    const QString qpm = QString::fromStdString((folder / "project" / "hablar.qpm").string());

    // The reader opens it, conjugates the word and shows the stored page with its picture.
    auto reader = std::make_unique<Tmainform>();
    reader->TntFormCreate();
    reader->FileOpen1Accept(qpm);
    TWordFrame& frame = *reader->WordFrame1;
    Tbrowserframe& viewer = *frame.browserframe1;
    ASSERT_TRUE(viewer.UsesWebEngine());
    QSignalSpy loaded(viewer.WebView(), &QWebEngineView::loadFinished);
    frame.WordEdit->setText(QStringLiteral("hablar"));
    QTest::keyClick(frame.WordEdit, Qt::Key_Return);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(kWaitMs));
    const QString shown =
        RunScript(viewer.WebView()->page(),
                  QStringLiteral(
                      "(function(){var i=document.images;if(!i.length)return 'no picture';"
                      "return new Promise(function(done){function tell(){done(i[0].naturalWidth"
                      "+'x'+i[0].naturalHeight);}if(i[0].complete)tell();else i[0].onload=i[0]."
                      "onerror=tell;});})()"),
                  QWebEngineScript::ApplicationWorld)
            .toString();
    // A promise is answered by its value only in newer engines; ask once more when it is not.
    const QString size =
        shown.isEmpty() || shown.startsWith(QLatin1Char('['))
            ? RunScript(viewer.WebView()->page(),
                        QStringLiteral("document.images.length ? document.images[0]"
                                       ".naturalWidth+'x'+document.images[0]"
                                       ".naturalHeight : 'no picture'"),
                        QWebEngineScript::ApplicationWorld)
                  .toString()
            : shown;
    EXPECT_EQ(size.toStdString(), "24x16") << "the page holds the picture and shows it";
    reader.reset();
}

}  // namespace
}  // namespace parlan::desktop
