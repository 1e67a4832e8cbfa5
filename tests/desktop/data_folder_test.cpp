// The desktop program over a data folder and a language file whose names hold the characters
// that URLs encode: the conjugation view shows its page and hears no link from the viewer's own
// load of it.

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include <filesystem>
#include <memory>
#include <string>

#include "desktop/app/MainForm.h"
#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/WordFrame.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/desktop/dialog_fixture.h"
#include "tests/desktop/mainform_fixture.h"

namespace parlan::desktop {
namespace {

namespace fs = std::filesystem;

class DataFolderTest : public parlan::testing::MainWindowTest {};

TEST_F(DataFolderTest, EveryDataFolderAndLanguageFileWorks) {
    struct Case {
        const char* name;
        const char* folder;  // UTF-8, the data folder's own name
        const char* file;    // UTF-8, the language file's name
    } cases[] = {
        {"blank", "da ta", "spa nish.xml"},
        {"plus", "da+ta", "spa+nish.xml"},
        {"percent", "da%41ta", "spa%41nish.xml"},
        {"hash", "da#ta", "spa#nish.xml"},
        {"ampersand", "da&ta", "spa&nish.xml"},
        {"question mark", "da?ta", "spa?nish.xml"},
        {"letters beyond ASCII", "d\xC3\xA4t\xC3\xA0", "espa\xC3\xB1ol.xml"},
        {"compiled file, every sign", "d a+%#&?\xC3\xA4", "s p+%#&?\xC3\xB1.qpm"},
    };
    for (const Case& c : cases) {
        const fs::path data = scratch_ / fs::u8path(c.folder);
        fs::create_directories(data);
        environment_->set("XDG_DATA_HOME", data.string());
        const fs::path file = scratch_ / fs::u8path(c.file);
        const bool compiled = file.extension() == ".qpm";
        fs::copy_file(
            parlan::testing::sample(compiled ? "spanish.qpm" : "spanish.xml").toStdString(), file,
            fs::copy_options::overwrite_existing);
        // A message the program should not have to show is answered, and the row fails.
        bool messaged = false;
        testing::ModalAnswerer answer([&](QWidget* modal) {
            messaged = true;
            modal->close();
        });
        window_ = std::make_unique<Tmainform>();
        window_->TntFormCreate();
        window_->show();
        window_->FileOpen1Accept(QString::fromStdString(file.string()));
        TWordFrame& frame = *window_->WordFrame1;
        Tbrowserframe& viewer = *frame.browserframe1;
        ASSERT_TRUE(viewer.UsesWebEngine()) << c.name;
        QSignalSpy links(&viewer, &Tbrowserframe::LinkClicked);
        QSignalSpy shown(&viewer, &Tbrowserframe::PageShown);
        frame.WordEdit->setText(QStringLiteral("hablar"));
        QTest::keyClick(frame.WordEdit, Qt::Key_Return);
        ASSERT_TRUE(!shown.isEmpty() || shown.wait(20000)) << c.name;
        EXPECT_TRUE(shown.first().first().toBool()) << c.name;
        // A refused own load would come back as a link; give it the time to.
        links.wait(500);
        EXPECT_EQ(links.count(), 0)
            << c.name << ": " << links.value(0).value(0).toString().toStdString();
        EXPECT_FALSE(messaged) << c.name;
        EXPECT_TRUE(frame.HTMLFile().startsWith(QString::fromStdString(data.string()))) << c.name;
        EXPECT_EQ(viewer.WebView()->url(), QUrl::fromLocalFile(frame.HTMLFile())) << c.name;
        QFile page(frame.HTMLFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(page.readAll().contains("habl")) << c.name;
        window_.reset();
    }
}

}  // namespace
}  // namespace parlan::desktop
