// The options' font dialog, which gives back an unchanged font string exactly as it came.

#include "desktop/dialogs/FontDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace parlan::desktop {

namespace {

// The largest size the font string's readers on the other platform accept.
constexpr int kMaxPointSize = 1638;

// A face that the font string cannot hold: its reader ends the face at the first '",'.
bool FaceFits(const QString& face) {
    return !face.trimmed().isEmpty() && !face.contains(u'"') && !face.contains(u',');
}

}  // namespace

TFontDialog::TFontDialog(const ParlanFont& initial, QWidget* parent)
    : QDialog(parent), initial_(initial), color_(initial.color) {
    setObjectName(QStringLiteral("FontDialog"));
    setWindowTitle(tr("Font"));

    FontName = new QComboBox(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setEditable(true);
    FontName->setInsertPolicy(QComboBox::NoInsert);
    FontName->addItems(QFontDatabase::families());
    // The face as the font string names it, installed or not: a face missing here may be
    // there on the next machine, and the user did not ask for another one.
    FontName->setEditText(initial.font.family());

    FontSize = new QSpinBox(this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setRange(1, kMaxPointSize);
    FontSize->setSuffix(tr(" pt"));
    FontSize->setValue(initial.font.pointSize() > 0 ? initial.font.pointSize() : 10);

    QGroupBox* styles = CreateStyleGroup(initial.font);

    ColorButton = new QPushButton(this);
    ColorButton->setObjectName(QStringLiteral("ColorButton"));
    connect(ColorButton, &QPushButton::clicked, this, &TFontDialog::ChooseColor);

    Sample = new QLabel(tr("AaBbYyZz"), this);
    Sample->setObjectName(QStringLiteral("Sample"));
    Sample->setAlignment(Qt::AlignCenter);
    Sample->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Sample->setMinimumHeight(Sample->fontMetrics().height() * 4);
    Sample->setAccessibleName(tr("Sample"));

    auto* form = new QFormLayout;
    form->addRow(tr("&Font:"), FontName);
    form->addRow(tr("&Size:"), FontSize);
    form->addRow(styles);
    form->addRow(tr("&Colour:"), ColorButton);
    form->addRow(Sample);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(FontName, &QComboBox::editTextChanged, this, &TFontDialog::ShowFont);
    connect(FontSize, &QSpinBox::valueChanged, this, &TFontDialog::ShowFont);
    ShowFont();
}

QGroupBox* TFontDialog::CreateStyleGroup(const QFont& font) {
    auto* styles = new QGroupBox(tr("Style"), this);
    auto* styleRow = new QHBoxLayout(styles);
    const auto styleBox = [&](const QString& caption, const char* name, bool checked) {
        auto* box = new QCheckBox(caption, styles);
        box->setObjectName(QLatin1String(name));
        box->setChecked(checked);
        styleRow->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &TFontDialog::ShowFont);
        return box;
    };
    Bold = styleBox(tr("&Bold"), "Bold", font.bold());
    Italic = styleBox(tr("&Italic"), "Italic", font.italic());
    Underline = styleBox(tr("&Underline"), "Underline", font.underline());
    Strikeout = styleBox(tr("Stri&keout"), "Strikeout", font.strikeOut());
    return styles;
}

ParlanFont TFontDialog::Font() const {
    // Built on the initial font, so that whatever the dialog does not show stays as it was.
    ParlanFont font = initial_;
    if (FontName->currentText() != initial_.font.family())
        font.font.setFamily(FontName->currentText().trimmed());
    if (FontSize->value() != initial_.font.pointSize()) font.font.setPointSize(FontSize->value());
    font.font.setBold(Bold->isChecked());
    font.font.setItalic(Italic->isChecked());
    font.font.setUnderline(Underline->isChecked());
    font.font.setStrikeOut(Strikeout->isChecked());
    font.color = color_;
    return font;
}

void TFontDialog::ChooseColor() {
    const QColor chosen = QColorDialog::getColor(ToQColor(color_), this, tr("Colour"));
    if (!chosen.isValid()) return;
    // The same colour picked again keeps its stored form, a named or a system colour.
    if (chosen.rgb() != ToQColor(color_).rgb()) color_ = FromQColor(chosen);
    ShowFont();
}

void TFontDialog::ShowFont() {
    const ParlanFont font = Font();
    const QColor shown = ToQColor(font.color);
    QPixmap swatch(16, 16);
    swatch.fill(shown);
    ColorButton->setIcon(QIcon(swatch));
    ColorButton->setText(ColorToString(font.color));
    ColorButton->setAccessibleName(tr("Colour: %1").arg(ColorToString(font.color)));

    QFont sampleFont = font.font;
    // The sample shows the size in points whatever the screen; far larger would not fit.
    sampleFont.setPointSize(std::min(font.font.pointSize(), 48));
    Sample->setFont(sampleFont);
    QPalette palette = Sample->palette();
    palette.setColor(QPalette::WindowText, shown);
    Sample->setPalette(palette);

    ok_->setEnabled(FaceFits(FontName->currentText()));
}

}  // namespace parlan::desktop
