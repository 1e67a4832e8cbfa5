#ifndef PARLAN_CONSTRUCTOR_EDITOR_PAGEEDITOR_H
#define PARLAN_CONSTRUCTOR_EDITOR_PAGEEDITOR_H

// The main window exchanges pages with its editors only as whole documents: it reads the markup
// when the editor loses the focus and when the project is saved, and sets it when the author
// picks another word or tense. Any editor that keeps this contract can sit in the window.

#include <QString>
#include <QWidget>

#include <functional>

namespace parlan::constructor {

/// A page editor as the main window sees it.
class TPageEditor : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    /// The whole document as markup, current at the moment of the call.
    virtual QString DocumentHTML() const = 0;
    /// Replaces the document by a new one made from markup.
    virtual void SetDocumentHTML(const QString& html) = 0;
    /// Starts a new document holding the new-page template.
    virtual void Clear() = 0;
    /// Calls `done` once DocumentHTML() holds the document exactly as the author sees it now:
    /// at once for an editor that holds the markup itself, in the page's answer for one that
    /// has to ask its page. Never calls `done` after the editor is destroyed.
    // Taken by value: an editor that asks its page keeps the callback until the page answers.
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    virtual void FlushDocument(std::function<void()> done) { done(); }

signals:
    /// The editor lost the keyboard focus to another widget.
    void Exit();
    /// The author changed the document (not the program, by setting or clearing it).
    void Edited();
};

/// The page editor the constructor's windows use.
TPageEditor* CreatePageEditor(QWidget* parent);

}  // namespace parlan::constructor

#endif
