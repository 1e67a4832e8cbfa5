// The page editor that shows the markup itself, for hosts where the web engine cannot run.
#include "constructor/editor/PlainPageEditor.h"

#include <QEvent>
#include <QFontDatabase>
#include <QVBoxLayout>

#include "constructor/project/html_constants.h"

namespace parlan::constructor {

TPlainPageEditor::TPlainPageEditor(QWidget* parent)
    : TPageEditor(parent), text_(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setAccessibleName(tr("Page markup"));
    setFocusProxy(text_);
    text_->installEventFilter(this);
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        if (!setting_) emit Edited();
    });
}

QString TPlainPageEditor::DocumentHTML() const {
    return text_->toPlainText();
}

void TPlainPageEditor::SetDocumentHTML(const QString& html) {
    setting_ = true;
    text_->setPlainText(html);
    setting_ = false;
}

void TPlainPageEditor::Clear() {
    SetDocumentHTML(QString::fromStdU16String(std::u16string(kNewPageTemplate)));
}

bool TPlainPageEditor::eventFilter(QObject* watched, QEvent* event) {
    // A focus change inside the text box itself (its context menu, say) is no exit.
    if (watched == text_ && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        emit Exit();
    return TPageEditor::eventFilter(watched, event);
}

}  // namespace parlan::constructor
