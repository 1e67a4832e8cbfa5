// The table dialog in which the author sets up a table before the page editor inserts it; one
// instance serves the whole run, so it offers the last values again.
#include "constructor/editor/TableForm.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace parlan::constructor {

// Converts to RGB first, so a colour given as HSV or CMYK still names its red, green and blue.
// Alpha is dropped, and the upper-casing turns Qt's "#ff8000" for (255, 128, 0) into "#FF8000".
QString ColorToHtml(const QColor& color) {
    return color.toRgb().name(QColor::HexRgb).toUpper();
}

namespace {

// The edit starts without a parent; addRow places it in the form's widget, which then owns it. The
// pointer is returned so the dialog can read the text later.
QLineEdit* AddField(QFormLayout* form, const QString& label, const QString& text) {
    auto* edit = new QLineEdit(text);
    form->addRow(label, edit);
    return edit;
}

}  // namespace

// Shared keeps one instance, so the texts set below show only on its first use; later uses offer
// whatever the author left.
TfrmTable::TfrmTable(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Table Properties"));
    setModal(true);

    auto* table = new QGroupBox(tr("Table"));
    auto* tableForm = new QFormLayout(table);
    edRows = AddField(tableForm, tr("Rows:"), QStringLiteral("4"));
    edCols = AddField(tableForm, tr("Cols:"), QStringLiteral("5"));
    edWidth = AddField(tableForm, tr("Width:"), QStringLiteral("100"));
    edWidth->setToolTip(tr("A percentage of the page width"));
    edTBorder = AddField(tableForm, tr("Border:"), QStringLiteral("1"));

    auto* cells = new QGroupBox(tr("Cells"));
    auto* cellsForm = new QFormLayout(cells);
    edCaption = AddField(cellsForm, tr("Caption:"), QString());
    // Editable, so the author may type any name or "#RRGGBB" value besides the listed ones.
    cmbTableBGColor = new QComboBox;
    cmbTableBGColor->setEditable(true);
    // The names go into the page as they stand, so they stay the markup's own words.
    cmbTableBGColor->addItems({QStringLiteral("Black"), QStringLiteral("White"),
                               QStringLiteral("Red"), QStringLiteral("Blue"),
                               QStringLiteral("Yellow"), QStringLiteral("Green")});
    cmbTableBGColor->setCurrentText(QStringLiteral("White"));
    btnTableBGColor = new QToolButton;
    btnTableBGColor->setText(QStringLiteral("..."));
    btnTableBGColor->setToolTip(tr("Choose a colour"));
    btnTableBGColor->setAccessibleName(tr("Choose a colour"));
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(cmbTableBGColor, 1);
    colorRow->addWidget(btnTableBGColor);
    cellsForm->addRow(tr("Background Color:"), colorRow);
    // The row's field is a layout, which cannot take focus, so the label's shortcut is pointed at
    // the combo box. The cast leaves things as they are when no label was made.
    if (auto* label = qobject_cast<QLabel*>(cellsForm->labelForField(colorRow)))
        label->setBuddy(cmbTableBGColor);
    chkWrap = new QCheckBox(tr("No Wrap"));
    chkWrap->setChecked(true);
    // A widget added alone spans both columns, with no label.
    cellsForm->addRow(chkWrap);

    auto* spacing = new QGroupBox(tr("Padding and Spacing"));
    auto* spacingForm = new QFormLayout(spacing);
    edPad = AddField(spacingForm, tr("Padding:"), QStringLiteral("1"));
    edSpace = AddField(spacingForm, tr("Spacing:"), QStringLiteral("1"));

    Button2 = new QPushButton(tr("OK"));
    // Being the default button, Enter in any field accepts the dialog.
    Button2->setDefault(true);
    Button1 = new QPushButton(tr("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table);
    layout->addWidget(cells);
    layout->addWidget(spacing);
    layout->addLayout(buttons);

    connect(btnTableBGColor, &QToolButton::clicked, this, &TfrmTable::btnTableBGColorClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmTable* TfrmTable::Shared(QWidget* owner) {
    // A QPointer turns null once the dialog is destroyed with its parent window, so the next call
    // builds a new dialog rather than handing out a dangling pointer.
    static QPointer<TfrmTable> shared;
    if (shared.isNull()) shared = new TfrmTable(owner != nullptr ? owner->window() : nullptr);
    return shared.data();
}

void TfrmTable::btnTableBGColorClick() {
    // The colour dialog always opens on white. It answers an invalid colour when cancelled, and
    // then the box keeps its text.
    const QColor color = QColorDialog::getColor(Qt::white, this, tr("Background Color"));
    if (color.isValid()) ApplyColor(color);
}

void TfrmTable::ApplyColor(const QColor& color) {
    // On an editable combo box this replaces the edit text with the hex value; the list of names
    // stays as it was.
    cmbTableBGColor->setCurrentText(ColorToHtml(color));
}

}  // namespace parlan::constructor
