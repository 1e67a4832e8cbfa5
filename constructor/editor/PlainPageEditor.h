#ifndef PARLAN_CONSTRUCTOR_EDITOR_PLAINPAGEEDITOR_H
#define PARLAN_CONSTRUCTOR_EDITOR_PLAINPAGEEDITOR_H

// A page editor that shows the markup itself: what the author types is the document.

#include <QPlainTextEdit>

#include "constructor/editor/PageEditor.h"

namespace parlan::constructor {

/// The markup of the page in a plain text box.
class TPlainPageEditor final : public TPageEditor {
    Q_OBJECT
public:
    explicit TPlainPageEditor(QWidget* parent = nullptr);

    QString DocumentHTML() const override;
    void SetDocumentHTML(const QString& html) override;
    void Clear() override;

    /// The text box, for tests that type into it.
    QPlainTextEdit* TextBox() const { return text_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* text_;
    bool setting_ = false;
};

}  // namespace parlan::constructor

#endif
