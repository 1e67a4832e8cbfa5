#include "desktop/dialogs/AboutBox.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "desktop/report/TechnicalInfo.h"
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

    auto* memo = box.findChild<QPlainTextEdit*>(QStringLiteral("TntMemo1"));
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
    box.show();
    ok->click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace parlan::desktop
