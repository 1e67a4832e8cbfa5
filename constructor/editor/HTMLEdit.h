#ifndef PARLAN_CONSTRUCTOR_EDITOR_HTMLEDIT_H
#define PARLAN_CONSTRUCTOR_EDITOR_HTMLEDIT_H

// The WYSIWYG page editor: a web view whose document is in design mode, with the toolbars that
// format it. Commands go to the page as editing commands or as small scripts of our own
// (editor.js); the page pushes its markup back on every change, so that reading the document
// never waits for the browser.

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "constructor/editor/PageEditor.h"

class QAction;
class QCheckBox;
class QComboBox;
class QToolBar;
class QWebEngineView;

namespace parlan::constructor {

class TfrmTable;
class THTMLEdit;

/// What the editor inserts a table from, spelled as the table dialog's fields give it.
struct TableParameters {
    int Rows = 0;
    int Columns = 0;
    /// Blank-separated attributes of the table element, each preceded by one blank.
    QString TableAttrs;
    /// Blank-separated attributes of every cell, each preceded by one blank.
    QString CellAttrs;
    QString Caption;
};

/// Reads the table dialog's fields; rows and columns that are not integers throw ConvertError.
TableParameters MakeTableParameters(const TfrmTable& form);

namespace detail {

/// The page's way back to the editor; one per editor, known to the page as "editorBridge".
class EditorBridge final : public QObject {
    Q_OBJECT
public:
    explicit EditorBridge(THTMLEdit* editor) : QObject(nullptr), editor_(editor) {}

public slots:
    void documentLoaded(int generation, const QJsonArray& blockTags, const QJsonObject& state);
    void markupChanged(int generation, const QString& markup);
    void stateChanged(int generation, const QJsonObject& state);

private:
    THTMLEdit* editor_;
};

}  // namespace detail

/// The WYSIWYG page editor with its toolbars.
class THTMLEdit final : public TPageEditor {
    Q_OBJECT
public:
    /// The script world the editor's own scripts run in, apart from the page's.
    static constexpr unsigned kScriptWorld = 1;  // QWebEngineScript::ApplicationWorld

    explicit THTMLEdit(QWidget* parent = nullptr);
    ~THTMLEdit() override;

    QString DocumentHTML() const override { return markup_; }
    void SetDocumentHTML(const QString& html) override;
    void Clear() override;

    /// Whether the document has completed loading; before that no command reaches it.
    bool DocumentReady() const { return ready_; }
    /// The names of the paragraph styles the document offers, filled at its first completion.
    const QStringList& BlockFormats() const { return blockFormats_; }
    /// The file the document was loaded from or saved to last, empty before either.
    const QString& FileName() const { return fileName_; }

    virtual void SetBold(bool on);
    virtual void SetBullets(bool on);
    virtual void SetFontName(const QString& name);
    virtual void SetFontSize(int size);
    virtual void SetBlockFormat(const QString& name);
    virtual void SetItalic(bool on);
    /// kind: 0 left, 1 right, 2 centre.
    virtual void SetAlignment(int kind);
    virtual void SetForeColor(const QColor& color);
    virtual void SetNumbering(bool on);
    virtual void SetUnderline(bool on);

    /// Loads a web page from a file; throws std::runtime_error when it cannot be read.
    void LoadFromFile(const QString& path);
    /// Writes the document to a file; throws files::FileError when that fails.
    void SaveToFile(const QString& path);
    /// Turns the selection into a link to url.
    void InsertHyperlink(const QString& url);
    /// Inserts the picture at path (an absolute path, kept as the picture's source).
    void InsertImage(const QString& path);
    /// Inserts a table at the selection.
    void InsertTable(const TableParameters& parameters);
    /// Selects the next occurrence of text after the selection.
    void Find(const QString& text);
    /// Sends one of the commands that take no value (see the toolbar's buttons).
    void Execute(const QString& command);

    /// The button handlers that ask the user first.
    void LoadClick();
    void SaveClick();
    void ColorClick();
    void HyperlinkClick();
    void ImageClick();
    void TableClick();
    void FindClick();

    QWebEngineView* DHTML = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // Show HTML toolbars
    QWidget* CoolBar1 = nullptr;
    QToolBar* ToolBar1 = nullptr;  // Standard
    QToolBar* ToolBar2 = nullptr;  // Formatting
    QToolBar* ToolBar3 = nullptr;  // Table
    QToolBar* ToolBar4 = nullptr;

    QAction* ToolButton1 = nullptr;  // Clear
    QAction* ToolButton2 = nullptr;  // Load from file...
    QAction* btnSave = nullptr;
    QAction* btnPrint = nullptr;
    QAction* btnCut = nullptr;
    QAction* btnCopy = nullptr;
    QAction* btnPaste = nullptr;
    QAction* ToolButton10 = nullptr;  // Undo
    QAction* ToolButton11 = nullptr;  // Redo
    QAction* ToolButton13 = nullptr;  // Find

    QComboBox* cbFontName = nullptr;
    QComboBox* cbFontSize = nullptr;
    QComboBox* cbFontStyle = nullptr;
    QAction* btnBold = nullptr;
    QAction* btnItalic = nullptr;
    QAction* btnUnderline = nullptr;
    QAction* btnLeft = nullptr;
    QAction* btnCenter = nullptr;  // "Justify"
    QAction* btnRight = nullptr;
    QAction* btnNumList = nullptr;
    QAction* btnBullet = nullptr;
    QAction* ToolButton25 = nullptr;  // Outdent
    QAction* ToolButton26 = nullptr;  // Indent
    QAction* btnColor = nullptr;
    QAction* ToolButton15 = nullptr;  // Insert hyperlink...
    QAction* ToolButton16 = nullptr;  // Insert image...
    QAction* btnHR = nullptr;

    QAction* ToolButton14 = nullptr;  // Insert/edit table
    QAction* ToolButton8 = nullptr;   // Insert row
    QAction* ToolButton17 = nullptr;  // Delete rows
    QAction* ToolButton19 = nullptr;  // Insert column
    QAction* ToolButton24 = nullptr;  // Merge cells

signals:
    /// The document completed loading and the toolbar shows its state.
    void DocumentComplete();
    /// The page pushed a new copy of its markup.
    void MarkupChanged();
    /// The toolbar shows the state the page reported last.
    void ToolbarUpdated();

private:
    friend class detail::EditorBridge;

    void CreateToolBars();
    void CreateStandardBar();
    void CreateFormattingBar();
    void CreateTableBar();
    void Command(QAction* action, const QString& command);
    void Load(const QString& html, const QUrl& base);
    void RunScript(const QString& call);
    void SetBoolean(const QString& command, bool on);
    void SetValue(const QString& command, const QString& argument, const QString& wanted);
    void UpdateToolbar(const QJsonObject& state);
    void OnFocusChanged(QWidget* old, QWidget* now);
    void OnDocumentLoaded(int generation, const QJsonArray& blockTags, const QJsonObject& state);
    void OnMarkupChanged(int generation, const QString& markup);
    void OnStateChanged(int generation, const QJsonObject& state);

    detail::EditorBridge bridge_{this};
    QString scriptSource_;
    QString markup_;
    QString fileName_;
    QStringList blockFormats_;
    int generation_ = 0;
    bool ready_ = false;
};

}  // namespace parlan::constructor

#endif
