/*
 * Tests the options dialog: its eight font rows, the set-all button, the save-window box, OK and
 * Cancel, names for assistive tools, and the real font dialog. Most tests build a TOptionsForm
 * over the fixture's settings and language record with a fake font chooser, then click buttons
 * found by object name. Results are read back from the row labels, from `settings_`, from registry
 * values under `kKey`, and from `style.css` in the `html_` folder. Fonts are compared as strings
 * through `FontToString`, so a font that round-trips unchanged gives an identical string.
 */
#include "desktop/dialogs/OptionsForm.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/core/settings/FontString.h"
#include "desktop/core/settings/Settings.h"
#include "desktop/core/settings/StyleSheet.h"
#include "platform/registry/registry.h"
#include "platform/text/convert.h"
#include "tests/desktop/dialog_fixture.h"

namespace parlan::desktop {
namespace {

using registry::Root;

// The key under the current user where the tests read back what OK saved.
const std::string kKey = "Software\\Parlan\\FreeParlan\\7.0";

// Ties one font of the settings to its visible caption, the label that shows its font string and
// the button that opens the font dialog for it.
struct Row {
    const char* name;
    int font;  ///< index into the settings' fonts
    const char* caption;
    const char* label;
    const char* button;
};

// The captions must match the dialog's label texts exactly, because the assistive-tools test finds
// each caption label by its text.
constexpr std::array<Row, 8> kRows{{
    {"regular", 0, "Regular inflections", "Label8", "FontButton1"},
    {"irregular", 1, "Irregular inflections", "Label9", "FontButton2"},
    {"orthographic", 2, "Ortograhpic/phonetic changes", "Label10", "FontButton3"},
    {"archaic", 3, "Archaic/dialectal forms", "Label11", "FontButton4"},
    {"not in use", 4, "Forms not in use", "Label12", "FontButton5"},
    {"pronoun", 5, "Pronoun font", "Label13", "FontButton6"},
    {"other information", 6, "Font for other information", "Label14", "FontButton7"},
    {"word lists", 7, "Font in word lists", "Label18", "FontButton8"},
}};

// Answers the font dialog with a fixed choice (or a cancel) and remembers what it was shown.
struct FakeFontDialog {
    // An empty answer acts as a cancel. `shown` gets one font string per opening, so tests can
    // count the openings and see which row's font was passed in.
    std::optional<ParlanFont> answer;
    std::vector<QString> shown;

    // The chooser captures `this`, so the FakeFontDialog has to outlive every form it is given to;
    // as a fixture member it does.
    TOptionsForm::FontChooser chooser() {
        return [this](const ParlanFont& initial, QWidget*) {
            shown.push_back(FontToString(initial));
            return answer;
        };
    }
};

// A font unlike all eight fixture fonts, which are all Arial at sizes 8 to 15, so a row that took
// it is easy to spot.
ParlanFont courier() {
    ParlanFont font;
    StringToFont(QStringLiteral("\"Courier New\", 14, [Bold|Italic], [clNavy]"), font);
    return font;
}

class OptionsFormTest : public testing::DialogTest {
protected:
    // The window geometry stays apart from the owner's 100, 120, 640 by 480, so the OK test can
    // tell a stored owner geometry from the untouched one.
    OptionsFormTest() {
        // Eight different fonts, so a row that shows or stores another row's font is seen.
        const char* colours[] = {"clBlack", "clRed",   "clBlue", "clPurple",
                                 "clGray",  "clGreen", "clTeal", "clMaroon"};
        for (int i = 0; i < 8; ++i)
            settings_.fonts[i] =
                QStringLiteral("\"Arial\", %1, [], [%2]").arg(8 + i).arg(colours[i]);
        settings_.windowLeft = 11;
        settings_.windowTop = 22;
        settings_.windowWidth = 333;
        settings_.windowHeight = 444;
        settings_.silCode = QStringLiteral("DEU");
        settings_.fontsCSS = QStringLiteral("ignored");
        language_.progId = QStringLiteral("lexmon5xml.languages");
        language_.filePath = QStringLiteral("/ext/german.xml");
        language_.silcode = QStringLiteral("DEU");
        owner_.move(100, 120);
        owner_.resize(640, 480);
    }

    // The form works on `settings_` itself: after OK the tests find the changed fonts and geometry
    // there. Tests that need the real font dialog build the form directly, without the fake
    // chooser.
    std::unique_ptr<TOptionsForm> makeForm() {
        auto form = std::make_unique<TOptionsForm>(&owner_, settings_, language_,
                                                   QString::fromLatin1(kSettingsKey), html_);
        form->setFontChooser(fonts_.chooser());
        return form;
    }
    // A missing label gives a text naming it rather than a null dereference, so the failing
    // comparison shows which label is absent.
    static QString labelText(const TOptionsForm& form, const char* name) {
        auto* label = form.findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no label %1>").arg(name);
    }
    // An ASSERT in a void helper only returns from the helper, so the calling test goes on after a
    // missing button.
    static void click(const TOptionsForm& form, const char* name) {
        auto* button = form.findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    // Ordered by font index, not by row, so the result compares directly with `settings_.fonts`.
    static std::array<QString, 8> labels(const TOptionsForm& form) {
        std::array<QString, 8> texts;
        for (const Row& row : kRows) texts[row.font] = labelText(form, row.label);
        return texts;
    }
    static std::array<int, 4> geometry(const TParlanSettings& s) {
        return {s.windowLeft, s.windowTop, s.windowWidth, s.windowHeight};
    }
    QString styleSheet() const {
        return QString::fromUtf8(readBytes(QDir(html_).filePath(QStringLiteral("style.css"))));
    }

    QWidget owner_;
    TParlanSettings settings_;
    TParlanLanguage language_;
    FakeFontDialog fonts_;
};

TEST_F(OptionsFormTest, OpensWithEveryFontInItsRowAndTheBoxTicked) {
    auto form = makeForm();
    EXPECT_EQ(form->windowTitle(), "Options");
    for (const Row& row : kRows)
        EXPECT_EQ(labelText(*form, row.label), settings_.fonts[row.font]) << row.name;
    auto* box = form->findChild<QCheckBox*>(QStringLiteral("SaveWindowCheck"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Save Window size and position");
    EXPECT_TRUE(box->isChecked());
}

// A fresh form for each row, so one row's change cannot carry into the next pass. The dialog must
// open once, with that row's own font, and only that row's label may change.
TEST_F(OptionsFormTest, EachButtonChangesOnlyItsOwnRow) {
    fonts_.answer = courier();
    for (const Row& row : kRows) {
        auto form = makeForm();
        fonts_.shown.clear();
        click(*form, row.button);
        ASSERT_EQ(fonts_.shown.size(), 1u) << row.name;
        EXPECT_EQ(fonts_.shown[0], settings_.fonts[row.font]) << row.name;
        for (const Row& other : kRows) {
            const QString expected =
                other.font == row.font ? FontToString(courier()) : settings_.fonts[other.font];
            EXPECT_EQ(labelText(*form, other.label), expected)
                << "after " << row.name << ", row " << other.name;
        }
    }
}

// `fonts_.answer` is empty by default, so the dialog answers with a cancel.
TEST_F(OptionsFormTest, CancelInTheFontDialogKeepsTheRow) {
    auto form = makeForm();
    click(*form, "FontButton2");
    ASSERT_EQ(fonts_.shown.size(), 1u);
    EXPECT_EQ(labels(*form), settings_.fonts);
}

// Set-all opens the dialog once, seeded with the first row's font (index 0). Confirming copies the
// choice into all eight labels; cancelling leaves each label as it was.
TEST_F(OptionsFormTest, SetAllFontsStartsFromTheFirstRowAndCopiesOnlyOnConfirm) {
    struct Case {
        const char* name;
        std::optional<ParlanFont> answer;
    };
    for (const Case& c : {Case{"cancel", std::nullopt}, Case{"confirm", courier()}}) {
        auto form = makeForm();
        fonts_.shown.clear();
        fonts_.answer = c.answer;
        click(*form, "SetAllButton");
        ASSERT_EQ(fonts_.shown.size(), 1u) << c.name;
        EXPECT_EQ(fonts_.shown[0], settings_.fonts[0]) << c.name;
        for (const Row& row : kRows) {
            const QString expected = c.answer ? FontToString(*c.answer) : settings_.fonts[row.font];
            EXPECT_EQ(labelText(*form, row.label), expected) << c.name << ", row " << row.name;
        }
    }
}

// One row holds a font string that does not parse. The click throws ConvertError before the dialog
// opens, and the label keeps the bad text. Set-all fails on the first row, since that row seeds
// its dialog.
TEST_F(OptionsFormTest, AFontStringThatDoesNotParseThrowsFromTheClickAndStays) {
    struct Case {
        const char* name;
        int font;
        const char* button;
        const char* bad;
    };
    const Case cases[] = {
        {"size of row 3", 2, "FontButton3", "\"Arial\", big, [], [clBlue]"},
        {"colour of row 8", 7, "FontButton8", "\"Arial\", 10, [], [clNoSuchColour]"},
        {"set all with row 1", 0, "SetAllButton", "\"Arial\", , [], [clBlack]"},
    };
    fonts_.answer = courier();
    for (const Case& c : cases) {
        // Restored at the end of each pass, so the next case starts from the eight good fonts.
        TParlanSettings original = settings_;
        settings_.fonts[c.font] = QString::fromLatin1(c.bad);
        auto form = makeForm();
        fonts_.shown.clear();
        auto* button = form->findChild<QAbstractButton*>(QLatin1String(c.button));
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_THROW(button->click(), ConvertError) << c.name;
        EXPECT_TRUE(fonts_.shown.empty()) << c.name << ": the font dialog opened";
        std::array<QString, 8> expected = original.fonts;
        expected[c.font] = QString::fromLatin1(c.bad);
        EXPECT_EQ(labels(*form), expected) << c.name;
        settings_ = original;
    }
}

// Ticked, OK copies the owner's geometry (100, 120, 640, 480) into the settings and the registry.
// Cleared, the fixture's 11, 22, 333, 444 stay, yet they are still written.
TEST_F(OptionsFormTest, OkStoresTheOwnersGeometryOnlyWhenTicked) {
    struct Case {
        const char* name;
        bool ticked;
        std::array<int, 4> expected;  ///< left, top, width, height
    };
    const Case cases[] = {
        {"ticked", true, {100, 120, 640, 480}},
        {"cleared", false, {11, 22, 333, 444}},
    };
    for (const Case& c : cases) {
        // Reset on each pass because the ticked pass overwrote these fields.
        settings_.windowLeft = 11, settings_.windowTop = 22;
        settings_.windowWidth = 333, settings_.windowHeight = 444;
        auto form = makeForm();
        form->findChild<QCheckBox*>(QStringLiteral("SaveWindowCheck"))->setChecked(c.ticked);
        click(*form, "OkButton");
        EXPECT_EQ(form->result(), QDialog::Accepted) << c.name;
        EXPECT_EQ(geometry(settings_), c.expected) << c.name;
        const std::pair<const char*, int> stored[] = {{"window.left", c.expected[0]},
                                                      {"window.top", c.expected[1]},
                                                      {"window.width", c.expected[2]},
                                                      {"window.height", c.expected[3]}};
        // readDword gives an optional, so a value that is missing fails the comparison instead of
        // reading as zero.
        for (const auto& [name, value] : stored)
            EXPECT_EQ(registry::readDword(Root::CurrentUser, kKey, name),
                      std::optional<std::uint32_t>(static_cast<std::uint32_t>(value)))
                << c.name << ": " << name;
    }
}

// Even with nothing changed, OK writes every value and a style sheet built from the fonts.
TEST_F(OptionsFormTest, OkWithoutChangeWritesEverySettingAndTheStyleSheet) {
    auto form = makeForm();
    click(*form, "OkButton");
    EXPECT_EQ(form->result(), QDialog::Accepted);

    // Every value a save writes, whatever the dialog itself touched: the same names as a save
    // of the same record into a key of its own.
    SaveSettings(QStringLiteral("\\Software\\Reference"), settings_, language_);
    // A save of the same record into a separate key gives the full list of value names a save
    // writes; each of them must also be under `kKey`.
    const auto reference = registry::valueNames(Root::CurrentUser, "Software\\Reference");
    ASSERT_FALSE(reference.empty());
    const auto names = registry::valueNames(Root::CurrentUser, kKey);
    for (const std::string& name : reference)
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    // Font values are stored as `font1` to `font8`, that is the font index plus one.
    for (const Row& row : kRows)
        EXPECT_EQ(
            registry::readString(Root::CurrentUser, kKey, "font" + std::to_string(row.font + 1)),
            settings_.fonts[row.font].toStdString())
            << row.name;
    // `comobject` and `comstring` come from the language's progId and filePath.
    EXPECT_EQ(registry::readString(Root::CurrentUser, kKey, "comobject"), "lexmon5xml.languages");
    EXPECT_EQ(registry::readString(Root::CurrentUser, kKey, "comstring"), "/ext/german.xml");

    const QString css = styleSheet();
    EXPECT_TRUE(css.contains(FontStringToCSS(settings_.fonts[0]))) << css.toStdString();
}

// A style sheet already exists before OK, so this checks that OK rewrites it rather than only
// creating one.
TEST_F(OptionsFormTest, OkRewritesTheStyleSheetWithTheChosenFont) {
    // A style sheet from before, as the first run left it.
    ASSERT_NO_THROW(WriteStyleSheet(html_, settings_));
    fonts_.answer = courier();
    auto form = makeForm();
    // The second button sets font index 1, the irregular row, whose style rule is `.irregular`.
    click(*form, "FontButton2");
    click(*form, "OkButton");

    EXPECT_EQ(settings_.fonts[1], FontToString(courier()));
    EXPECT_EQ(registry::readString(Root::CurrentUser, kKey, "font2"),
              FontToString(courier()).toStdString());
    const QString css = styleSheet();
    const qsizetype rule = css.indexOf(QLatin1String(".irregular"));
    ASSERT_GE(rule, 0) << css.toStdString();
    // The block runs from the start of `.irregular` up to but not including the next closing
    // brace: its length is the brace's position minus the rule's.
    const QString block = css.mid(rule, css.indexOf(u'}', rule) - rule);
    EXPECT_TRUE(block.contains(FontStringToCSS(FontToString(courier())))) << block.toStdString();
}

// With the template gone, writing the style sheet fails. The runtime_error escapes the click, yet
// the dialog is already accepted and `font1` is already in the registry, so the registry is
// written before the style sheet.
TEST_F(OptionsFormTest, OkStillSavesAndClosesWhenTheStyleSheetCannotBeWritten) {
    QFile::remove(QDir(html_).filePath(QStringLiteral("style_template.css")));
    fonts_.answer = courier();
    auto form = makeForm();
    click(*form, "FontButton1");
    auto* ok = form->findChild<QAbstractButton*>(QStringLiteral("OkButton"));
    EXPECT_THROW(ok->click(), std::runtime_error);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(registry::readString(Root::CurrentUser, kKey, "font1"),
              FontToString(courier()).toStdString());
}

// A settings folder that cannot be made (its place taken by a file) saves nothing: the user is
// told that the settings were not saved and why, and the dialog still closes.
TEST_F(OptionsFormTest, OkWithASettingsFolderThatCannotBeWrittenSaysSoAndWhy) {
    // A plain file stands where the registry folder's parent should be, so no folder can be made
    // under it.
    const QString blocker = QDir(html_).filePath(QStringLiteral("a file, not a folder"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QByteArray registryDir = qgetenv("PARLAN_REGISTRY_DIR");
    qputenv("PARLAN_REGISTRY_DIR", QFile::encodeName(blocker + QStringLiteral("/registry")));
    QString said;
    testing::ModalAnswerer user(testing::AcknowledgeMessage(said));
    auto form = makeForm();
    click(*form, "OkButton");
    // The variable is restored straight after the click, before any assertion can end the test and
    // leave it set for later tests.
    qputenv("PARLAN_REGISTRY_DIR", registryDir);
    EXPECT_TRUE(user.answered());
    EXPECT_TRUE(said.contains(QLatin1String("The settings could not be saved.")))
        << said.toStdString();
    // The message carries the system's reason as well as the fixed sentence.
    EXPECT_TRUE(said.contains(QLatin1String("Not a directory"))) << said.toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

// Set-all has changed the labels, yet Cancel leaves the fonts and geometry in `settings_` as they
// were and creates no registry key and no `style.css`.
TEST_F(OptionsFormTest, CancelStoresNothing) {
    const TParlanSettings original = settings_;
    fonts_.answer = courier();
    auto form = makeForm();
    click(*form, "SetAllButton");
    ASSERT_EQ(labelText(*form, "Label8"), FontToString(courier()));
    click(*form, "CancelButton");
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(settings_.fonts, original.fonts);
    EXPECT_EQ(geometry(settings_), geometry(original));
    EXPECT_FALSE(registry::exists(Root::CurrentUser, kKey));
    EXPECT_FALSE(QFile::exists(QDir(html_).filePath(QStringLiteral("style.css"))));
}

// Each font button's accessible name is "Choose font for" plus its caption, and the caption label
// has the button as its buddy. After that, every button in the form must have a name that is
// neither empty nor "...".
TEST_F(OptionsFormTest, EveryControlHasANameForAssistiveTools) {
    auto form = makeForm();
    for (const Row& row : kRows) {
        auto* button = form->findChild<QPushButton*>(QLatin1String(row.button));
        ASSERT_NE(button, nullptr) << row.name;
        EXPECT_EQ(button->accessibleName(), QStringLiteral("Choose font for %1").arg(row.caption))
            << row.name;
        // The caption is the button's visible label too.
        const auto captions = form->findChildren<QLabel*>();
        const auto caption = std::find_if(captions.begin(), captions.end(), [&](QLabel* label) {
            return label->text() == QLatin1String(row.caption);
        });
        ASSERT_NE(caption, captions.end()) << row.name;
        EXPECT_EQ((*caption)->buddy(), button) << row.name;
    }
    for (QAbstractButton* control : form->findChildren<QAbstractButton*>()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(face, nullptr) << control->objectName().toStdString();
        const QString name = face->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty() || name == QLatin1String("..."))
            << control->objectName().toStdString() << " is named \"" << name.toStdString() << "\"";
    }
}

// The real font dialog, answered the way a user would; `touch` runs before OK, with the dialog.
std::optional<ParlanFont> chooseWithRealDialog(const QString& fontString, bool accept,
                                               const std::function<void(QDialog*)>& touch = {}) {
    // The callback meets the modal dialog, runs `touch` while the dialog is open, then accepts or
    // rejects it. `answered` fails the test if no modal dialog ever opened.
    ParlanFont initial;
    StringToFont(fontString, initial);
    bool answered = false;
    testing::ModalAnswerer user([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        answered = true;
        if (touch) touch(dialog);
        accept ? dialog->accept() : dialog->reject();
    });
    std::optional<ParlanFont> chosen = TOptionsForm::ChooseFontWithDialog(initial, nullptr);
    EXPECT_TRUE(answered) << fontString.toStdString();
    return chosen;
}

// Accepting the dialog without changes must give back the same string for a face that may be
// missing, a face that is surely missing with every style, an installed face with a system colour
// name, and a numeric colour. Rejecting gives no font.
TEST_F(OptionsFormTest, TheRealFontDialogGivesBackWhatTheUserLeftAlone) {
    // A face the machine has, and faces it has not: the default face of the settings is not
    // installed everywhere.
    const QString installed = QFontInfo(QFont()).family();
    struct Case {
        const char* name;
        QString font;
    };
    const Case cases[] = {
        {"default irregular, face maybe missing", "\"Arial\", 10, [Bold], [clRed]"},
        {"missing face, every style",
         "\"No Such Face\", 13, [Bold|Italic|Underline|Strikeout], "
         "[clNavy]"},
        {"installed face, system colour",
         QStringLiteral("\"%1\", 9, [Italic], [clBtnFace]").arg(installed)},
        {"numeric colour", "\"Courier New\", 24, [Underline], [$00123456]"},
    };
    for (const Case& c : cases) {
        const std::optional<ParlanFont> kept = chooseWithRealDialog(c.font, true);
        ASSERT_TRUE(kept.has_value()) << c.name;
        EXPECT_EQ(FontToString(*kept), c.font) << c.name;
        EXPECT_FALSE(chooseWithRealDialog(c.font, false).has_value()) << c.name << ", cancelled";
    }
}

// A nested answerer picks red 0x12, green 0x34, blue 0x56 in the colour dialog. The string writes
// blue, green, red after `$00`, giving `$00563412`. Italic joins Bold, and the face and size stay
// as they were.
TEST_F(OptionsFormTest, TheRealFontDialogChangesColourAndStylesAndKeepsTheRest) {
    const std::optional<ParlanFont> chosen = chooseWithRealDialog(
        QStringLiteral("\"No Such Face\", 10, [Bold], [clRed]"), true, [](QDialog* dialog) {
            auto* colour = dialog->findChild<QAbstractButton*>(QStringLiteral("ColorButton"));
            ASSERT_NE(colour, nullptr) << "the dialog offers no colour";
            testing::ModalAnswerer picker([](QWidget* modal) {
                auto* colours = qobject_cast<QColorDialog*>(modal);
                ASSERT_NE(colours, nullptr);
                colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
                colours->accept();
            });
            colour->click();
            EXPECT_TRUE(picker.answered());
            auto* italic = dialog->findChild<QCheckBox*>(QStringLiteral("Italic"));
            ASSERT_NE(italic, nullptr);
            italic->setChecked(true);
        });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(FontToString(*chosen), "\"No Such Face\", 10, [Bold|Italic], [$00563412]");
}

// No fake chooser is set, so the real dialog opens and is accepted untouched. OK must then store
// `font2` unchanged, and the `.irregular` rule must show the Arial family list, bold, and red as
// `#FF0000`.
TEST_F(OptionsFormTest, OkAfterTheRealFontDialogKeepsTheRowInTheRegistryAndTheStyleSheet) {
    settings_.fonts[1] = QStringLiteral("\"Arial\", 10, [Bold], [clRed]");
    auto form = std::make_unique<TOptionsForm>(&owner_, settings_, language_,
                                               QString::fromLatin1(kSettingsKey), html_);
    testing::ModalAnswerer user([](QWidget* modal) { qobject_cast<QDialog*>(modal)->accept(); });
    click(*form, "FontButton2");
    EXPECT_TRUE(user.answered());
    click(*form, "OkButton");

    EXPECT_EQ(registry::readString(Root::CurrentUser, kKey, "font2"),
              "\"Arial\", 10, [Bold], [clRed]");
    const QString css = styleSheet();
    const qsizetype rule = css.indexOf(QLatin1String(".irregular"));
    ASSERT_GE(rule, 0) << css.toStdString();
    const QString block = css.mid(rule, css.indexOf(u'}', rule) - rule);
    for (const char* line :
         {"font-family: Arial, Helvetica, sans-serif;", "font-weight: bold;", "color:#FF0000;"})
        EXPECT_TRUE(block.contains(QLatin1String(line))) << line << " in " << block.toStdString();
}

}  // namespace
}  // namespace parlan::desktop
