/*
 * ModalAnswerer polls on a zero-interval timer until some modal widget is active, then hands it to
 * its answer exactly once. DialogTest builds a per-test scratch layout and copies the style
 * template into data/freeparlan/html. It also routes "file" URLs to its UrlRecorder until it is
 * destroyed, so code that opens pages in a browser only adds them to browser_.urls.
 */
#include "tests/desktop/dialog_fixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <filesystem>

#include "desktop/core/settings/StyleSheet.h"

namespace parlan::testing {

ModalAnswerer::ModalAnswerer(std::function<void(QWidget* modal)> answer)
    : answer_(std::move(answer)) {
    // A zero interval fires on each pass of whatever event loop runs, the dialog's own modal loop
    // included, so the answer comes once the dialog is up.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        // Stopping before calling answer_ keeps a second modal opened by the answer from being
        // answered too.
        timer_.stop();
        answered_ = true;
        answer_(modal);
    });
    timer_.start();
}

std::function<void(QWidget* modal)> AcknowledgeMessage(QString& message) {
    return [&message](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        message = box->text();
        box->button(QMessageBox::Ok)->click();
    };
}

DialogTest::DialogTest() {
    const auto& folder = environment_.folder();
    for (const char* sub : {"registry", "config", "data", "home"})
        std::filesystem::create_directories(folder / sub);
    const auto html = folder / "data" / "freeparlan" / "html";
    std::filesystem::create_directories(html);
    html_ = QString::fromStdString(html.string());
    QFile::copy(QString::fromLatin1(desktop::kStyleTemplateResource),
                QDir(html_).filePath(QStringLiteral("style_template.css")));
    // Unset in the destructor, so no test's recorder outlives its fixture as the handler.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser_, "open");
}

DialogTest::~DialogTest() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QByteArray DialogTest::readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace parlan::testing
