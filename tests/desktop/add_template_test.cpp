// The "Add template" dialog on real widgets offscreen: its controls, the description that
// follows the file box, the open dialog behind "...", and how it closes.

#include "desktop/dialogs/AddTemplateForm.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "tests/desktop/dialog_fixture.h"

namespace parlan::desktop {
namespace {

using namespace Qt::StringLiterals;

// Fixture for the dialog tests; file writes a small HTML document with the given name into the
// scratch folder and returns its full path as a QString, so a test can point the open dialog at a
// file that exists.
class AddTemplateTest : public testing::DialogTest {
protected:
    QString file(const char* name) {
        return QString::fromStdString(environment_.folder().write(name, "<html></html>").string());
    }
};

// Checks the captions, that both boxes and the status bar start empty, that the open dialog
// accepts only existing .htm or .html files, and that a shown dialog is at least its 366 by 185
// minimum.
TEST_F(AddTemplateTest, OpensEmptyWithItsControls) {
    TAddTemplate dialog;
    EXPECT_EQ(dialog.windowTitle(), "Add template");
    EXPECT_EQ(dialog.Label1->text(), "Template file");
    EXPECT_EQ(dialog.Label2->text(), "Description");
    EXPECT_EQ(dialog.Button1->text(), "...");
    EXPECT_EQ(dialog.Edit1->text(), QString());
    EXPECT_EQ(dialog.Edit2->text(), QString());
    EXPECT_EQ(dialog.StatusBar1->currentMessage(), QString());
    EXPECT_EQ(dialog.OpenDialog1->nameFilters(), QStringList{u"HTML files (*.htm *.html)"_s});
    EXPECT_EQ(dialog.OpenDialog1->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.minimumSize(), QSize(366, 185));
    dialog.show();
    EXPECT_GE(dialog.width(), 366);
    EXPECT_GE(dialog.height(), 185);
}

// Edit2 copies the name part of Edit1's path, such as "Verbs page.html" from "/home/user/Verbs
// page.html", until the user types there; emptying it makes it follow again.
TEST_F(AddTemplateTest, TheDescriptionFollowsTheFileUntilTheUserWritesOne) {
    TAddTemplate dialog;
    dialog.show();
    // Typed by hand, key by key: the description ends as the whole file name, not its first
    // letter.
    QTest::keyClicks(dialog.Edit1, u"/home/user/Verbs page.html"_s);
    EXPECT_EQ(dialog.Edit2->text(), "Verbs page.html");
    dialog.Edit1->setText(u"/elsewhere/other.htm"_s);
    EXPECT_EQ(dialog.Edit2->text(), "other.htm");

    // Typing appends to the copied name, giving "other.htm mine". From here the description is the
    // user's, so the new path must leave it alone.
    QTest::keyClicks(dialog.Edit2, u" mine"_s);
    dialog.Edit1->setText(u"/third/third.html"_s);
    EXPECT_EQ(dialog.Edit2->text(), "other.htm mine") << "the user's description stays";

    // Emptied by the user, the box takes the file's name again.
    dialog.Edit2->selectAll();
    // With all the text selected, Delete leaves the box empty, which the ASSERT confirms before
    // the next path is set.
    QTest::keyClick(dialog.Edit2, Qt::Key_Delete);
    ASSERT_EQ(dialog.Edit2->text(), QString());
    dialog.Edit1->setText(u"/fourth/fourth.html"_s);
    EXPECT_EQ(dialog.Edit2->text(), "fourth.html");

    // A description set before the file box is ever touched is never replaced.
    TAddTemplate preset;
    // Set in code on a dialog never shown, with Edit1 still empty; setting Edit1 next must keep
    // "Preset".
    preset.Edit2->setText(u"Preset"_s);
    preset.Edit1->setText(u"/x/y.html"_s);
    EXPECT_EQ(preset.Edit2->text(), "Preset");
}

// "..." opens OpenDialog1 modally, and the answerer acts inside that dialog. Confirming fills
// Edit1 with the path and Edit2 with its name; cancelling leaves both empty.
TEST_F(AddTemplateTest, TheOpenDialogFillsTheFileBoxOnlyWhenConfirmed) {
    const QString chosen = file("chosen.html");
    struct Case {
        const char* name;
        bool confirm;
        QString file, description;
    } cases[] = {
        {"confirmed", true, chosen, u"chosen.html"_s},
        {"cancelled", false, QString(), QString()},
    };
    for (const Case& c : cases) {
        TAddTemplate dialog;
        // Forces Qt's own file dialog, so the modal the answerer receives is a QFileDialog widget
        // it can cast and drive.
        dialog.OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
        testing::ModalAnswerer user([&](QWidget* modal) {
            auto* files = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(files, nullptr) << c.name;
            if (c.confirm) {
                files->selectFile(chosen);
                static_cast<QDialog*>(files)->accept();  // as the Open button does
            } else {
                files->reject();
            }
        });
        // The click returns only after the answerer has closed the open dialog, so the checks
        // below see the final state.
        dialog.Button1->click();
        EXPECT_TRUE(user.answered()) << c.name;
        EXPECT_EQ(dialog.Edit1->text(), c.file) << c.name;
        EXPECT_EQ(dialog.Edit2->text(), c.description) << c.name;
    }
}

// For each button the answerer fills Edit1 from inside the modal loop and clicks that button; exec
// must return that button's result.
TEST_F(AddTemplateTest, OkAndCancelCloseWithTheirAnswer) {
    struct Case {
        const char* name;
        // Pointer to the button member, applied to each new dialog with .*.
        QPushButton* TAddTemplate::*button;
        int result;
    } cases[] = {
        {"OK", &TAddTemplate::BitBtn1, QDialog::Accepted},
        {"Cancel", &TAddTemplate::BitBtn2, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        TAddTemplate dialog;
        testing::ModalAnswerer user([&](QWidget* modal) {
            // The first modal must be the dialog that exec runs below.
            ASSERT_EQ(modal, &dialog) << c.name;
            dialog.Edit1->setText(u"/a/b.html"_s);
            (dialog.*c.button)->click();
        });
        EXPECT_EQ(dialog.exec(), c.result) << c.name;
        EXPECT_TRUE(user.answered()) << c.name;
        // The description was derived from "/a/b.html" while the dialog was open, and it remains
        // readable after either button closes it.
        EXPECT_EQ(dialog.Edit2->text(), "b.html") << c.name << ": the boxes stay readable";
    }
}

}  // namespace
}  // namespace parlan::desktop
