// Tools > Options...: the eight fonts and whether the window's place is remembered.

#include "desktop/dialogs/OptionsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "desktop/core/settings/Settings.h"
#include "desktop/core/settings/StyleSheet.h"
#include "desktop/dialogs/FontDialog.h"

namespace parlan::desktop {

namespace {

struct FontRow {
    const char* caption;
    const char* labelName;
    const char* buttonName;
};

// In the order of the settings' fonts; the first seven style the conjugation tables.
constexpr std::array<FontRow, TOptionsForm::kFontCount> kRows{{
    {QT_TRANSLATE_NOOP("parlan::desktop::TOptionsForm", "Regular inflections"), "Label8",
     "FontButton1"},
    {QT_TRANSLATE_NOOP("parlan::desktop::TOptionsForm", "Irregular inflections"), "Label9",
     "FontButton2"},
    {QT_TRANSLATE_NOOP("parlan::desktop::TOptionsForm", "Ortograhpic/phonetic changes"), "Label10",
     "FontButton3"},
    {QT_TRANSLATE_NOOP("parlan::desktop::TOptionsForm", "Archaic/dialectal forms"), "Label11",
     "FontButton4"},
    {QT_TRANSLATE_NOOP("parlan::desktop::TOptionsForm", "Forms not in use"), "Label12",
     "FontButton5"},
    {QT_TRANSLATE_NOOP("parlan::desktop::TOptionsForm", "Pronoun font"), "Label13", "FontButton6"},
    {QT_TRANSLATE_NOOP("parlan::desktop::TOptionsForm", "Font for other information"), "Label14",
     "FontButton7"},
    {QT_TRANSLATE_NOOP("parlan::desktop::TOptionsForm", "Font in word lists"), "Label18",
     "FontButton8"},
}};

constexpr int kTableFonts = 7;

}  // namespace

TOptionsForm::TOptionsForm(QWidget* owner, TParlanSettings& settings,
                           const TParlanLanguage& language, QString settingsKey, QString htmlFolder)
    : QDialog(owner),
      owner_(owner),
      settings_(settings),
      language_(language),
      settingsKey_(std::move(settingsKey)),
      htmlFolder_(std::move(htmlFolder)),
      fontChooser_(&TOptionsForm::ChooseFontWithDialog) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(tr("Options"));

    const auto [tableGroup, listGroup] = CreateFontGroups();
    QHBoxLayout* lower = CreateLowerRow();
    QDialogButtonBox* buttons = CreateButtons();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tableGroup);
    layout->addWidget(listGroup);
    layout->addLayout(lower);
    layout->addWidget(buttons);
    // A dialog border: the size follows the contents and the user cannot drag it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
}

std::array<QGroupBox*, 2> TOptionsForm::CreateFontGroups() {
    auto* tableGroup = new QGroupBox(tr("Fonts for conjugation tables"), this);
    auto* tableGrid = new QGridLayout(tableGroup);
    auto* listGroup = new QGroupBox(tr("Font in lists"), this);
    auto* listGrid = new QGridLayout(listGroup);

    std::array<QLabel*, kFontCount> captions{};
    for (int i = 0; i < kFontCount; ++i) {
        const QString caption = tr(kRows[i].caption);
        auto* captionLabel = new QLabel(caption, this);
        auto* fontLabel = new QLabel(this);
        fontLabel->setObjectName(QLatin1String(kRows[i].labelName));
        // A font string is data, never markup, whatever its face name holds.
        fontLabel->setTextFormat(Qt::PlainText);
        fontLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        fontLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Room for a long face with several styles; the frame and margins come on top.
        fontLabel->setMinimumWidth(
            fontLabel->fontMetrics().horizontalAdvance(
                QStringLiteral("\"Times New Roman\", 12, [Bold|Italic|Underline], [clPurple]")) +
            4 * fontLabel->frameWidth() + 2 * fontLabel->fontMetrics().averageCharWidth());
        auto* button = new QPushButton(QStringLiteral("..."), this);
        button->setObjectName(QLatin1String(kRows[i].buttonName));
        button->setAccessibleName(tr("Choose font for %1").arg(caption));
        button->setToolTip(button->accessibleName());
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) * 3);
        captionLabel->setBuddy(button);
        connect(button, &QPushButton::clicked, this, &TOptionsForm::TntButton1Click);

        QGridLayout* grid = i < kTableFonts ? tableGrid : listGrid;
        const int row = i < kTableFonts ? i : i - kTableFonts;
        grid->addWidget(captionLabel, row, 0);
        grid->addWidget(fontLabel, row, 1);
        grid->addWidget(button, row, 2);
        grid->setColumnStretch(1, 1);
        captions[i] = captionLabel;
        fontLabels_[i] = fontLabel;
        fontButtons_[i] = button;
    }
    // The two groups are separate grids; one caption width keeps their columns in line.
    int captionWidth = 0;
    for (QLabel* caption : captions)
        captionWidth = std::max(captionWidth, caption->sizeHint().width());
    for (QLabel* caption : captions) caption->setMinimumWidth(captionWidth);

    return {tableGroup, listGroup};
}

QHBoxLayout* TOptionsForm::CreateLowerRow() {
    auto* setAll = new QPushButton(tr("Set all fonts..."), this);
    setAll->setObjectName(QStringLiteral("SetAllButton"));
    connect(setAll, &QPushButton::clicked, this, &TOptionsForm::TntBitBtn3Click);

    SaveWindowCheck_ = new QCheckBox(tr("Save Window size and position"), this);
    SaveWindowCheck_->setObjectName(QStringLiteral("SaveWindowCheck"));
    SaveWindowCheck_->setChecked(true);

    auto* lower = new QHBoxLayout;
    lower->addWidget(setAll);
    lower->addSpacing(12);
    lower->addWidget(SaveWindowCheck_);
    lower->addStretch(1);
    return lower;
}

QDialogButtonBox* TOptionsForm::CreateButtons() {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("OkButton"));
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(ok, &QPushButton::clicked, this, &TOptionsForm::TntBitBtn1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return buttons;
}

void TOptionsForm::setFontChooser(FontChooser chooser) {
    fontChooser_ = std::move(chooser);
}

std::optional<ParlanFont> TOptionsForm::ChooseFontWithDialog(const ParlanFont& initial,
                                                             QWidget* parent) {
    TFontDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Font();
}

void TOptionsForm::FormCreate() {
    for (int i = 0; i < kFontCount; ++i) fontLabels_[i]->setText(settings_.fonts[i]);
}

bool TOptionsForm::chooseFontFor(QLabel* label) {
    // A string that does not parse throws here, before the dialog opens, and the row keeps it.
    ParlanFont font;
    StringToFont(label->text(), font);
    const std::optional<ParlanFont> chosen = fontChooser_(font, this);
    if (!chosen) return false;
    label->setText(FontToString(*chosen));
    return true;
}

void TOptionsForm::TntButton1Click() {
    const auto it = std::find(fontButtons_.begin(), fontButtons_.end(), sender());
    if (it == fontButtons_.end()) return;
    chooseFontFor(fontLabels_[static_cast<std::size_t>(it - fontButtons_.begin())]);
}

void TOptionsForm::TntBitBtn3Click() {
    if (!chooseFontFor(fontLabels_[0])) return;
    for (int i = 1; i < kFontCount; ++i) fontLabels_[i]->setText(fontLabels_[0]->text());
}

void TOptionsForm::TntBitBtn1Click() {
    for (int i = 0; i < kFontCount; ++i) settings_.fonts[i] = fontLabels_[i]->text();
    if (SaveWindowCheck_->isChecked() && owner_) {
        // The pair the main window restores with resize() and move() at the next start.
        settings_.windowWidth = owner_->width();
        settings_.windowHeight = owner_->height();
        settings_.windowLeft = owner_->x();
        settings_.windowTop = owner_->y();
    }
    QString why;
    if (!SaveSettings(settingsKey_, settings_, language_, &why)) {
        // The dialog closing as if all were well would leave the user to find the old settings
        // back at the next start.
        QMessageBox::warning(this, QApplication::applicationName(),
                             tr("The settings could not be saved.\n\n%1").arg(why));
    }
    // Closed first: the settings are stored by now, so a style sheet that cannot be written is
    // reported once by the default handler instead of holding the dialog open on every OK.
    accept();
    QString templateProblem;
    WriteStyleSheet(htmlFolder_, settings_, &templateProblem);
    if (!templateProblem.isEmpty())
        QMessageBox::warning(parentWidget(), QApplication::applicationName(), templateProblem);
}

}  // namespace parlan::desktop
