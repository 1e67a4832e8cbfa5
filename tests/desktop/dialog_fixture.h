#ifndef PARLAN_TESTS_DESKTOP_DIALOG_FIXTURE_H
#define PARLAN_TESTS_DESKTOP_DIALOG_FIXTURE_H

// What the dialog tests share: a scratch registry, data folder and home per test with an html
// folder holding the style-sheet template, a stand-in for the user answering a modal dialog,
// and a recorder for what would go to the web browser.

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <vector>

#include "tests/support/scratch_folder.h"

class QWidget;

namespace parlan::testing {

/// Stands in for the user's web browser: records every URL QDesktopServices would open.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> urls;

public slots:
    /// The handler QDesktopServices calls for a "file" URL.
    void open(const QUrl& url) { urls.push_back(url); }
};

/// Answers the next modal dialog that opens while it lives, the way a user would.
///
/// The answer runs inside the dialog's own event loop, so the code under test runs the real
/// dialog and gets back what the user chose.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget* modal)> answer);
    /// Whether a modal dialog appeared and was answered.
    bool answered() const { return answered_; }

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    bool answered_ = false;
};

/// An answer for ModalAnswerer: the dialog must be a message box; its text goes into `message`
/// (which must outlive the answerer) and the box is closed with OK.
std::function<void(QWidget* modal)> AcknowledgeMessage(QString& message);

class DialogTest : public ::testing::Test {
protected:
    DialogTest();
    ~DialogTest() override;

    /// The html folder, with "style_template.css" written as the first run writes it.
    QString htmlFolder() const { return html_; }
    /// The whole contents of a file; empty when it does not exist.
    static QByteArray readBytes(const QString& path);

    test::ScratchEnvironment environment_{"parlan-dialogs"};
    QString html_;
    UrlRecorder browser_;
};

}  // namespace parlan::testing

#endif
