// What assistive tools are told about the desktop program's windows: a dialog is a dialog, a
// message box an alert, any other top-level widget a window, each named by its caption,
// whether it has an owner or not.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <memory>

#include "desktop/core/settings/FontString.h"
#include "desktop/core/settings/Settings.h"
#include "desktop/dialogs/AboutBox.h"
#include "desktop/dialogs/AddTemplateForm.h"
#include "desktop/dialogs/FontDialog.h"
#include "desktop/dialogs/OptionsForm.h"
#include "tests/desktop/dialog_fixture.h"

namespace parlan::desktop {
namespace {

// The fixture supplies html_, which the options form below takes.
class WindowRolesTest : public testing::DialogTest {};

TEST_F(WindowRolesTest, EveryWindowHasTheRoleOfItsKindAndIsNamedByItsCaption) {
    // Declared before the loop so it outlives every owned window that each iteration builds and
    // then destroys.
    QWidget owner;
    TParlanSettings settings;
    TParlanLanguage language;
    ParlanFont font;
    // The font dialog is built from this font, so it is parsed from its settings string first.
    StringToFont(QStringLiteral("\"Arial\", 10, [Bold], [clRed]"), font);
    struct Case {
        const char* name;
        // Takes the parent so that every kind of window can be built both owned and unowned.
        std::function<std::unique_ptr<QWidget>(QWidget* parent)> make;
        QAccessible::Role role;
    };
    const Case cases[] = {
        {"options",
         [&](QWidget* parent) {
             return std::make_unique<TOptionsForm>(parent, settings, language,
                                                   QString::fromLatin1(kSettingsKey), html_);
         },
         QAccessible::Dialog},
        {"font", [&](QWidget* parent) { return std::make_unique<TFontDialog>(font, parent); },
         QAccessible::Dialog},
        {"about",
         [](QWidget* parent) { return std::make_unique<Taboutbox>(QStringLiteral("r"), parent); },
         QAccessible::Dialog},
        {"add template", [](QWidget* parent) { return std::make_unique<TAddTemplate>(parent); },
         QAccessible::Dialog},
        {"open",
         [](QWidget* parent) {
             auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Open"));
             // Keeps the Qt-built file dialog, so the widget that is queried is the one that is
             // shown.
             dialog->setOption(QFileDialog::DontUseNativeDialog);
             return dialog;
         },
         QAccessible::Dialog},
        {"message",
         [](QWidget* parent) {
             return std::make_unique<QMessageBox>(
                 QMessageBox::Information, QStringLiteral("FreeParlan"),
                 QStringLiteral("Something to know."), QMessageBox::Ok, parent);
         },
         QAccessible::AlertMessage},
        {"plain window",
         [](QWidget*) {
             auto window = std::make_unique<QWidget>();
             window->setWindowTitle(QStringLiteral("Plain"));
             return window;
         },
         QAccessible::Window},
    };
    for (const Case& c : cases) {
        // Each case runs once with the owner and once with no owner. The cast gives the braced
        // list a single element type, QWidget*.
        for (QWidget* parent : {&owner, static_cast<QWidget*>(nullptr)}) {
            const char* owned = parent != nullptr ? "owned" : "without owner";
            std::unique_ptr<QWidget> window = c.make(parent);
            window->show();
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window.get());
            ASSERT_NE(face, nullptr) << c.name << ", " << owned;
            EXPECT_EQ(face->role(), c.role) << c.name << ", " << owned;
            // The accessible name must equal the caption exactly, for example "Plain" for the
            // plain window.
            EXPECT_EQ(face->text(QAccessible::Name), window->windowTitle())
                << c.name << ", " << owned;
            // Hidden before the unique_ptr destroys the window at the end of the iteration.
            window->hide();
        }
    }
}

}  // namespace
}  // namespace parlan::desktop
