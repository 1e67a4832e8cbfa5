/*
 * Tests FatalError and ShowErrorReport on real message boxes, answered through ModalAnswerer, with
 * browser openings caught by the fixture's UrlRecorder. FatalError must ask a critical Yes/No
 * question, and only on Yes write the HTML report into the html folder and open it as a file URL.
 * ShowErrorReport writes and opens directly. When the file cannot be written, it throws
 * std::runtime_error and opens nothing.
 */
#include "desktop/dialogs/FatalError.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <stdexcept>

#include "tests/desktop/dialog_fixture.h"

namespace parlan::desktop {
namespace {

// Passed through to the report; the tests only look for its "full installation." line in the
// written page.
const QString kReport = QStringLiteral("Versions:\r\n\tfull installation.\r\n");

class FatalErrorTest : public testing::DialogTest {
protected:
    QString reportPath() const {
        // Both answer cases share this file, which is why each case removes it first.
        return QDir(html_).filePath(QStringLiteral("errorreport-4242-0.html"));
    }
};

TEST_F(FatalErrorTest, AsksAndOnYesWritesTheReportAndOpensIt) {
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        bool sends;
    };
    const Case cases[] = {
        {"yes", QMessageBox::Yes, true},
        {"no", QMessageBox::No, false},
    };
    for (const Case& c : cases) {
        // Clearing the file and the recorded URLs keeps each case's checks free of what the
        // previous case left.
        QFile::remove(reportPath());
        browser_.urls.clear();
        QString asked;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons offered;
        // Everything about the box is captured before the click, since the box is gone once
        // FatalError returns.
        testing::ModalAnswerer user([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr) << c.name;
            asked = box->text();
            icon = box->icon();
            offered = box->standardButtons();
            box->button(c.answer)->click();
        });

        // FatalError blocks inside the box's event loop until the answerer clicks; its result
        // tells whether the report was sent.
        const bool sent =
            FatalError(nullptr, QStringLiteral("cannot read \"verbs\""), reportPath(), kReport);

        ASSERT_TRUE(user.answered()) << c.name;
        // The prefix, the error with its double quotes, and the question are joined with CRLF.
        EXPECT_EQ(
            asked,
            "Fatal error in Parlan: cannot read \"verbs\"\r\nSend report to Parlan about this?")
            << c.name;
        EXPECT_EQ(icon, QMessageBox::Critical) << c.name;
        EXPECT_EQ(offered, QMessageBox::Yes | QMessageBox::No) << c.name;
        EXPECT_EQ(sent, c.sends) << c.name;
        EXPECT_EQ(QFile::exists(reportPath()), c.sends) << c.name;
        if (c.sends) {
            ASSERT_EQ(browser_.urls.size(), 1u) << c.name;
            EXPECT_EQ(browser_.urls[0], QUrl::fromLocalFile(reportPath())) << c.name;
            // The report names the announced error, quotes made apostrophes.
            const QString page = QString::fromUtf8(readBytes(reportPath()));
            // In the page, the double quotes of the error become apostrophes and a full stop
            // closes the message.
            EXPECT_TRUE(page.contains(
                QStringLiteral("Error message: Fatal error in Parlan: cannot read 'verbs'.")))
                << page.toStdString();
            EXPECT_TRUE(page.contains(QStringLiteral("full installation."))) << c.name;
        } else {
            EXPECT_TRUE(browser_.urls.empty()) << c.name;
        }
    }
}

// Two programs that fail one after the other: the browser opens each its own report, and the
// second leaves the first as it was.
TEST_F(FatalErrorTest, EachProgramsReportOpensWithItsOwnMessage) {
    const QString first = QDir(html_).filePath(QStringLiteral("errorreport-4242-0.html"));
    const QString second = QDir(html_).filePath(QStringLiteral("errorreport-4343-0.html"));
    // Two report names that differ only in the number after "errorreport-" stand for two programs
    // writing into the same folder.
    ShowErrorReport(QStringLiteral("first failed"), first, kReport);
    ShowErrorReport(QStringLiteral("second failed"), second, kReport);
    ASSERT_EQ(browser_.urls.size(), 2u);
    EXPECT_EQ(browser_.urls[0], QUrl::fromLocalFile(first));
    EXPECT_EQ(browser_.urls[1], QUrl::fromLocalFile(second));
    const QString pageOfFirst = QString::fromUtf8(readBytes(first));
    EXPECT_TRUE(pageOfFirst.contains(QStringLiteral("Error message: first failed.")));
    // The second call must leave the first page as it was written.
    EXPECT_FALSE(pageOfFirst.contains(QStringLiteral("second failed")));
    EXPECT_TRUE(QString::fromUtf8(readBytes(second))
                    .contains(QStringLiteral("Error message: second failed.")));
}

TEST_F(FatalErrorTest, AReportThatCannotBeWrittenOpensNothing) {
    // The "gone" subfolder is never created, so writing the report fails.
    const QString missing = QDir(html_).filePath(QStringLiteral("gone/errorreport-4242-0.html"));
    EXPECT_THROW(ShowErrorReport(QStringLiteral("boom"), missing, kReport), std::runtime_error);
    EXPECT_TRUE(browser_.urls.empty());
}

}  // namespace
}  // namespace parlan::desktop
