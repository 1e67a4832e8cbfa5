#ifndef PARLAN_CONSTRUCTOR_EDITOR_TABLEFORM_H
#define PARLAN_CONSTRUCTOR_EDITOR_TABLEFORM_H

// The dialog in which the author sets up a table before the page editor inserts it. The program
// keeps one for its whole run, so each use offers the values of the last one; the dialog checks
// nothing, the editor reads the texts as they stand.

#include <QColor>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace parlan::constructor {

/// The colour as "#RRGGBB", two upper-case hexadecimal digits each.
QString ColorToHtml(const QColor& color);

/// The modal "Table Properties" dialog.
class TfrmTable final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTable(QWidget* parent = nullptr);

    /// The program's one dialog. It is created on first use as a child of owner's window and
    /// lives as long as that window; the editors of one main window share it.
    static TfrmTable* Shared(QWidget* owner);

    /// Asks for a colour and gives it to the background-colour box.
    void btnTableBGColorClick();
    /// What choosing a colour in the colour dialog does.
    void ApplyColor(const QColor& color);

    QLineEdit* edRows = nullptr;
    QLineEdit* edCols = nullptr;
    QLineEdit* edWidth = nullptr;
    QLineEdit* edTBorder = nullptr;
    QLineEdit* edCaption = nullptr;
    QComboBox* cmbTableBGColor = nullptr;
    QToolButton* btnTableBGColor = nullptr;
    QCheckBox* chkWrap = nullptr;
    QLineEdit* edPad = nullptr;
    QLineEdit* edSpace = nullptr;
    QPushButton* Button2 = nullptr;  // OK
    QPushButton* Button1 = nullptr;  // Cancel
};

}  // namespace parlan::constructor

#endif
