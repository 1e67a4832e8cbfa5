#ifndef PARLAN_DESKTOP_DIALOGS_OPTIONSFORM_H
#define PARLAN_DESKTOP_DIALOGS_OPTIONSFORM_H

// Tools > Options...: the eight fonts of the settings and whether the main window's size and
// position are remembered. The font-string labels are the dialog's working copy; the settings
// change only on OK.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <optional>

#include "desktop/core/settings/ActiveLanguage.h"
#include "desktop/core/settings/FontString.h"
#include "desktop/core/settings/SettingsRecord.h"

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace parlan::desktop {

/// The modal options dialog: edits the fonts and stores them, with the window geometry, on OK.
class TOptionsForm : public QDialog {
    Q_OBJECT

public:
    /// Asks the user for a font starting from `initial`; nothing when the user cancels.
    using FontChooser =
        std::function<std::optional<ParlanFont>(const ParlanFont& initial, QWidget* parent)>;

    /// Fonts 1 to 8 of the settings, one row each.
    static constexpr int kFontCount = 8;

    /// A dialog over `settings`, centred on `owner` (the main window, whose geometry OK reads).
    TOptionsForm(QWidget* owner, TParlanSettings& settings, const TParlanLanguage& language,
                 QString settingsKey, QString htmlFolder);

    /// Replaces the font dialog that the "..." buttons and "Set all fonts..." run.
    void setFontChooser(FontChooser chooser);

    /// The font dialog's answer: `initial` with what the user changed in face, size, styles and
    /// colour.
    static std::optional<ParlanFont> ChooseFontWithDialog(const ParlanFont& initial,
                                                          QWidget* parent);

private slots:
    /// One of the eight "..." buttons: a new font for the sender's row.
    void TntButton1Click();
    /// "Set all fonts...": a new font for the first row, copied into every row on confirm.
    void TntBitBtn3Click();
    /// OK: stores the fonts and the window geometry, saves the settings, rewrites "style.css".
    void TntBitBtn1Click();

private:
    /// The two groups of font rows: the conjugation tables' fonts and the lists' font.
    std::array<QGroupBox*, 2> CreateFontGroups();
    /// "Set all fonts..." and the window-size check box below the groups.
    QHBoxLayout* CreateLowerRow();
    /// OK and Cancel.
    QDialogButtonBox* CreateButtons();
    void FormCreate();
    bool chooseFontFor(QLabel* label);

    QPointer<QWidget> owner_;
    TParlanSettings& settings_;
    const TParlanLanguage& language_;
    QString settingsKey_;
    QString htmlFolder_;
    FontChooser fontChooser_;

    /// Label8 to Label14 and Label18, in the order of the settings' fonts.
    std::array<QLabel*, kFontCount> fontLabels_{};
    /// FontButton1 to FontButton8, beside the label of the same index.
    std::array<QPushButton*, kFontCount> fontButtons_{};
    QCheckBox* SaveWindowCheck_ = nullptr;
};

}  // namespace parlan::desktop

#endif
