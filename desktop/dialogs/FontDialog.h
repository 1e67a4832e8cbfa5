#ifndef PARLAN_DESKTOP_DIALOGS_FONTDIALOG_H
#define PARLAN_DESKTOP_DIALOGS_FONTDIALOG_H

// The font dialog of the options: face, size, styles and colour of one font string. It starts
// from the font it is given and gives back exactly that font where the user changed nothing,
// also when the face is not installed here or the colour is a system colour: a font string
// comes from the registry and must not be rewritten by the mere opening of a dialog.

#include <QDialog>

#include "desktop/core/settings/FontString.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace parlan::desktop {

/// The modal dialog behind the "..." buttons of the options dialog.
class TFontDialog : public QDialog {
    Q_OBJECT

public:
    explicit TFontDialog(const ParlanFont& initial, QWidget* parent = nullptr);

    /// The initial font with what the user changed in the dialog.
    ParlanFont Font() const;

    QComboBox* FontName = nullptr;
    QSpinBox* FontSize = nullptr;
    QCheckBox* Bold = nullptr;
    QCheckBox* Italic = nullptr;
    QCheckBox* Underline = nullptr;
    QCheckBox* Strikeout = nullptr;
    QPushButton* ColorButton = nullptr;
    QLabel* Sample = nullptr;

private:
    /// The style check boxes (bold, italic, underline, strikeout), set as `font` has them.
    QGroupBox* CreateStyleGroup(const QFont& font);
    void ChooseColor();
    void ShowFont();

    ParlanFont initial_;
    TColor color_ = 0;
    QPushButton* ok_ = nullptr;
};

}  // namespace parlan::desktop

#endif
