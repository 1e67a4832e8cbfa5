// What assistive tools are told about the desktop program's dialogs: each is a window, named by
// its caption, whether it has an owner or not.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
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

class WindowRolesTest : public testing::DialogTest {};

TEST_F(WindowRolesTest, EveryDialogIsAWindowNamedByItsCaption) {
    QWidget owner;
    TParlanSettings settings;
    TParlanLanguage language;
    ParlanFont font;
    StringToFont(QStringLiteral("\"Arial\", 10, [Bold], [clRed]"), font);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>(QWidget* parent)> make;
    };
    const Case cases[] = {
        {"options",
         [&](QWidget* parent) {
             return std::make_unique<TOptionsForm>(parent, settings, language,
                                                   QString::fromLatin1(kSettingsKey), html_);
         }},
        {"font", [&](QWidget* parent) { return std::make_unique<TFontDialog>(font, parent); }},
        {"about",
         [](QWidget* parent) { return std::make_unique<Taboutbox>(QStringLiteral("r"), parent); }},
        {"add template", [](QWidget* parent) { return std::make_unique<TAddTemplate>(parent); }},
        {"plain window",
         [](QWidget*) {
             auto window = std::make_unique<QWidget>();
             window->setWindowTitle(QStringLiteral("Plain"));
             return window;
         }},
    };
    for (const Case& c : cases) {
        for (QWidget* parent : {&owner, static_cast<QWidget*>(nullptr)}) {
            const char* owned = parent != nullptr ? "owned" : "without owner";
            std::unique_ptr<QWidget> window = c.make(parent);
            window->show();
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window.get());
            ASSERT_NE(face, nullptr) << c.name << ", " << owned;
            EXPECT_EQ(face->role(), QAccessible::Window) << c.name << ", " << owned;
            EXPECT_EQ(face->text(QAccessible::Name), window->windowTitle())
                << c.name << ", " << owned;
            window->hide();
        }
    }
}

}  // namespace
}  // namespace parlan::desktop
