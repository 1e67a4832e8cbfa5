// Help > About: the program title over the technical report.

#include "desktop/dialogs/AboutBox.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

#include "desktop/core/report/TechnicalInfo.h"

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

    TechnicalInfoText_ = new QPlainTextEdit(this);
    TechnicalInfoText_->setObjectName(QStringLiteral("TechnicalInfoText"));
    TechnicalInfoText_->setAccessibleName(tr("Technical information"));
    TechnicalInfoText_->setReadOnly(true);
    TechnicalInfoText_->setLineWrapMode(QPlainTextEdit::NoWrap);
    TechnicalInfoText_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The report lines up in columns; the system's fixed font does not always say it is one.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setFixedPitch(true);
    fixed.setStyleHint(QFont::TypeWriter);
    TechnicalInfoText_->setFont(fixed);
    QPalette grey = TechnicalInfoText_->palette();
    grey.setColor(QPalette::Text, Qt::darkGray);
    TechnicalInfoText_->setPalette(grey);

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
    body->addWidget(TechnicalInfoText_);
    layout->addLayout(body);
    layout->addWidget(panel);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate(report);
}

void Taboutbox::FormCreate(const QString& report) {
    // The memo breaks lines at LF; a CR left in would show as a stray character.
    QString text = report;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    TechnicalInfoText_->setPlainText(text);
    FitReport();
}

void Taboutbox::FitReport() {
    // The memo takes the room of its longest line and of all its lines, so the report reads
    // without scrolling, up to what the screen can give; beyond that its scroll bars serve.
    const QFontMetrics metrics(TechnicalInfoText_->font());
    const QTextDocument* document = TechnicalInfoText_->document();
    // Each line measured as the memo lays it out, its tabs at the memo's tab stops.
    qreal widest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextLayout line(block.text(), TechnicalInfoText_->font());
        line.setTextOption(document->defaultTextOption());
        line.beginLayout();
        if (QTextLine row = line.createLine(); row.isValid()) {
            row.setLineWidth(1e7);
            widest = std::max(widest, row.naturalTextWidth());
        }
        line.endLayout();
    }
    const int margins = 2 * (TechnicalInfoText_->frameWidth() + qCeil(document->documentMargin()));
    const int scrollBar =
        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, TechnicalInfoText_);
    // The caret's width and a pixel of rounding keep the longest line clear of the edge.
    QSize wanted(
        qCeil(widest) + margins + scrollBar + TechnicalInfoText_->cursorWidth() + 2,
        document->blockCount() * qCeil(QFontMetricsF(TechnicalInfoText_->font()).lineSpacing()) +
            margins + 2);
    wanted = wanted.expandedTo(
        QSize(metrics.horizontalAdvance(QLatin1Char('x')) * 80, metrics.lineSpacing() * 18));
    if (const QScreen* screen = this->screen()) {
        // The title, the button panel and the window frame take the rest of the screen.
        const QSize room = screen->availableGeometry().size() - QSize(64, 200);
        wanted = wanted.boundedTo(room);
    }
    TechnicalInfoText_->setMinimumSize(wanted);
}

}  // namespace parlan::desktop
