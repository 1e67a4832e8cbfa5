// The contract the main window relies on, checked on the editor the program creates.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "constructor/editor/PageEditor.h"
#include "constructor/project/html_constants.h"

namespace parlan::constructor {
namespace {

struct EditorWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TPageEditor* editor = CreatePageEditor(window.get());
    QLineEdit* other = new QLineEdit(window.get());

    EditorWindow() {
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(editor);
        layout->addWidget(other);
        window->show();
        window->activateWindow();
    }
};

TEST(PageEditor, ClearGivesTheNewPageTemplateThatLinksTheStyleSheet) {
    EditorWindow w;
    w.editor->SetDocumentHTML(QStringLiteral("<html><body>old</body></html>"));
    w.editor->Clear();
    EXPECT_EQ(w.editor->DocumentHTML().toStdU16String(), kNewPageTemplate);
    EXPECT_TRUE(w.editor->DocumentHTML().contains(QStringLiteral("href=\"style.css\"")));
}

TEST(PageEditor, ReadsBackWhatWasSet) {
    EditorWindow w;
    const QString page = QStringLiteral("<html><body><p>caf\u00e9 \u4e2d</p></body></html>");
    w.editor->SetDocumentHTML(page);
    EXPECT_EQ(w.editor->DocumentHTML(), page);
}

TEST(PageEditor, LosingTheFocusToAnotherWidgetIsAnExit) {
    EditorWindow w;
    QSignalSpy exits(w.editor, &TPageEditor::Exit);
    w.editor->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(exits.count(), 0);
    w.other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(exits.count(), 1);
}

}  // namespace
}  // namespace parlan::constructor
