/*
 * Tests the about box built from a report string. The report shows line for line, with CR LF
 * turned into line breaks, in a read-only, unwrapped, fixed-pitch text box named
 * TechnicalInfoText, and a label shows the program title. Ok accepts and hides the box. Short,
 * wide and long reports must all show in full without scroll bars while the box stays inside the
 * screen's available area.
 */
#include "desktop/dialogs/AboutBox.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "desktop/core/report/TechnicalInfo.h"
#include "tests/desktop/dialog_fixture.h"

namespace parlan::desktop {
namespace {

using AboutBoxTest = testing::DialogTest;

TEST_F(AboutBoxTest, ShowsTheTitleAndTheReportReadOnly) {
    const QString report = QStringLiteral(
        "Versions:\r\n\tfull installation.\r\nActive language:\r\n\tDEU (German): "
        "lexmon5xml.languages[/ext/\"german\".xml] \r\n\r\n");
    Taboutbox box(report);
    EXPECT_EQ(box.windowTitle(), "About FreeParlan");

    auto* memo = box.findChild<QPlainTextEdit*>(QStringLiteral("TechnicalInfoText"));
    ASSERT_NE(memo, nullptr);
    // Line for line the report, without a CR left over at any line's end.
    EXPECT_EQ(memo->toPlainText().split(u'\n'), report.split(QStringLiteral("\r\n")));
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The font asked for is a fixed-pitch one; which face the machine's fonts resolve it to is
    // theirs to say (some monospaced faces do not call themselves fixed-pitch).
    EXPECT_TRUE(memo->font().fixedPitch()) << memo->font().family().toStdString();
    EXPECT_FALSE(memo->accessibleName().isEmpty());

    const auto labels = box.findChildren<QLabel*>();
    // At least one label's text must equal the program title exactly.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->text() == ProgramTitle();
    })) << ProgramTitle().toStdString();
}

TEST_F(AboutBoxTest, OkClosesTheBox) {
    Taboutbox box(QStringLiteral("Versions:\r\n"));
    auto* buttons = box.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    // Shown first, so not being visible after the click proves the click hid it.
    box.show();
    ok->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(AboutBoxTest, TheWholeReportShowsWithoutScrollingWhereTheScreenHasRoom) {
    // A report as a machine with several engines in deep folders gives it.
    QString engines;
    // Six long lines, each with a deep path, to test the width.
    for (int i = 0; i < 6; ++i)
        engines += QStringLiteral(
                       "\tlexmon%1xml.languages: /home/parlan/engines/"
                       "version-7.0.%1/lexmon%1xml.so (created)\r\n")
                       .arg(i);
    struct Case {
        const char* name;
        QString report;
    };
    const Case cases[] = {
        {"short", QStringLiteral("Versions:\r\n\tfull installation.\r\nlast line\r\n")},
        {"long lines", QStringLiteral("Engines:\r\n") + engines + QStringLiteral("last line")},
        {"many lines", QStringLiteral("Usage:\r\n") +
                           QStringLiteral("\tstarted 12 times\r\n").repeated(24) +
                           QStringLiteral("last line\r\n\r\n")},
    };
    for (const Case& c : cases) {
        Taboutbox box(c.report);
        box.show();
        auto* memo = box.findChild<QPlainTextEdit*>(QStringLiteral("TechnicalInfoText"));
        ASSERT_NE(memo, nullptr) << c.name;
        const QRect screen = box.screen()->availableGeometry();
        // The box must fit the screen's available area before the scroll bars are checked.
        ASSERT_LE(box.frameGeometry().width(), screen.width()) << c.name;
        ASSERT_LE(box.frameGeometry().height(), screen.height()) << c.name;
        // A scroll bar maximum of 0 means there is nothing to scroll in that direction.
        EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0) << c.name << ": scrolls sideways";
        EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0) << c.name << ": scrolls down";
        // The last line of text lies wholly inside the memo's visible area.
        QTextCursor last(memo->document()->lastBlock());
        const QStringList lines = memo->toPlainText().split(u'\n');
        // The index of the last non-empty line, since trailing line breaks leave empty entries at
        // the end.
        const qsizetype lastText = lines.lastIndexOf(QRegularExpression(QStringLiteral(".+")));
        ASSERT_GE(lastText, 0) << c.name;
        // In a plain text box each line break starts a new block, so the line index is also the
        // block number.
        last = QTextCursor(memo->document()->findBlockByNumber(static_cast<int>(lastText)));
        last.movePosition(QTextCursor::EndOfBlock);
        const QRect end = memo->cursorRect(last);
        // The cursor rectangle at the end of that line must lie inside the visible viewport.
        EXPECT_TRUE(memo->viewport()->rect().contains(end))
            << c.name << ": the end of \"" << lines[lastText].toStdString() << "\" at "
            << end.right() << "," << end.bottom() << " outside " << memo->viewport()->width() << "x"
            << memo->viewport()->height();
    }
}

}  // namespace
}  // namespace parlan::desktop
