// "Add template...": the dialog that names a user's HTML file and its description.

#include "desktop/dialogs/AddTemplateForm.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace parlan::desktop {

// Each caption's buddy is its box, so the caption and the box it names belong together; the lambda
// on Edit2 keeps ownDescription_ in step with the user's own typing.
TAddTemplate::TAddTemplate(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddTemplate"));
    setWindowTitle(tr("Add template"));

    Label1 = new QLabel(tr("Template file"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Button1 = new QPushButton(QStringLiteral("..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(tr("Choose template file"));
    Button1->setToolTip(Button1->accessibleName());
    // Three widths of "..." leave the button room for its text plus margins, whatever the font.
    Button1->setFixedWidth(Button1->fontMetrics().horizontalAdvance(QStringLiteral("...")) * 3);
    Label1->setBuddy(Edit1);
    Label2 = new QLabel(tr("Description"), this);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Label2->setBuddy(Edit2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    BitBtn1 = buttons->button(QDialogButtonBox::Ok);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = buttons->button(QDialogButtonBox::Cancel);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);

    OpenDialog1 = new QFileDialog(this, tr("Template file"));
    OpenDialog1->setNameFilter(tr("HTML files (*.htm *.html)"));
    // ExistingFile lets the open dialog confirm only a file that is already there.
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Edit1, 1, 0);
    grid->addWidget(Button1, 1, 1);
    grid->addWidget(Label2, 2, 0, 1, 2);
    grid->addWidget(Edit2, 3, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addWidget(buttons);
    layout->addWidget(StatusBar1);
    layout->setContentsMargins(8, 8, 8, 0);

    connect(Button1, &QPushButton::clicked, this, &TAddTemplate::Button1Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TAddTemplate::Edit1Change);
    // textEdited fires only on the user's keystrokes, not on setText, so Edit1Change's own fills
    // never mark the description as the user's; emptying the box hands it back to the file name.
    connect(Edit2, &QLineEdit::textEdited, this,
            [this](const QString& text) { ownDescription_ = !text.isEmpty(); });

    setMinimumSize(366, 185);
    resize(366, 185);
}

void TAddTemplate::Button1Click() {
    // An empty box is skipped: its QFileInfo would point at the current folder, not at anything
    // the user chose.
    const QFileInfo current(Edit1->text());
    if (!Edit1->text().isEmpty() && current.dir().exists())
        OpenDialog1->setDirectory(current.dir());
    // Cancel leaves the file box as it was.
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QStringList chosen = OpenDialog1->selectedFiles();
    // setText raises textChanged, so Edit1Change runs and the description follows the chosen file.
    if (!chosen.isEmpty()) Edit1->setText(chosen.constFirst());
}

void TAddTemplate::Edit1Change() {
    // Following the file box keystroke by keystroke, not only while the description is empty:
    // otherwise a path typed by hand leaves its first letter as the description.
    const QString description = Edit2->text();
    // Typing "docs/v" then "docs/ve" turns the description from "v" into "ve", because "v" still
    // equals autoDescription_; a description the user wrote, or one that differs from the last
    // fill, stays.
    if (!description.isEmpty() && (ownDescription_ || description != autoDescription_)) return;
    // fileName keeps the extension: "docs/verbs.htm" gives "verbs.htm".
    autoDescription_ = QFileInfo(Edit1->text()).fileName();
    Edit2->setText(autoDescription_);
}

}  // namespace parlan::desktop
