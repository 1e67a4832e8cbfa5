#include "desktop/dialogs/AboutBox.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/report/TechnicalInfo.h"

namespace parlan::desktop {

Taboutbox::Taboutbox(const QString& report, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutbox"));
    setWindowTitle(tr("About FreeParlan"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* title = new QLabel(ProgramTitle(), this);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);

    TntMemo1 = new QPlainTextEdit(this);
    TntMemo1->setObjectName(QStringLiteral("TntMemo1"));
    TntMemo1->setAccessibleName(tr("Technical information"));
    TntMemo1->setReadOnly(true);
    TntMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    TntMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The report lines up in columns; the system's fixed font does not always say it is one.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setFixedPitch(true);
    fixed.setStyleHint(QFont::TypeWriter);
    TntMemo1->setFont(fixed);
    QPalette grey = TntMemo1->palette();
    grey.setColor(QPalette::Text, Qt::darkGray);
    TntMemo1->setPalette(grey);
    // Wide enough for the engine lines of the report without scrolling sideways.
    const QFontMetrics metrics(TntMemo1->font());
    TntMemo1->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('x')) * 80,
                             metrics.lineSpacing() * 18);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setAutoFillBackground(true);
    QPalette navy = panel->palette();
    navy.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
    panel->setPalette(navy);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, panel);
    // The button keeps the dialog's own colours on the navy panel.
    buttons->button(QDialogButtonBox::Ok)->setPalette(QDialog::palette());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->addWidget(title);
    body->addWidget(TntMemo1);
    layout->addLayout(body);
    layout->addWidget(panel);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate(report);
}

void Taboutbox::FormCreate(const QString& report) {
    // The memo breaks lines at LF; a CR left in would show as a stray character.
    QString text = report;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    TntMemo1->setPlainText(text);
}

}  // namespace parlan::desktop
