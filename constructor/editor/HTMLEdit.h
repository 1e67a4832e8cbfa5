#ifndef PARLAN_CONSTRUCTOR_EDITOR_HTMLEDIT_H
#define PARLAN_CONSTRUCTOR_EDITOR_HTMLEDIT_H

// The WYSIWYG page editor: a web view whose document is in design mode, with the toolbars that
// format it. Commands go to the page as editing commands or as small scripts of our own
// (editor.js). Pages are served to the view through a URL scheme of the editor's own, so their
// size has no limit and they reach nothing but their pictures; their own scripts never run.
// The page makes its markup only when the editor asks for it (FlushDocument), so a keystroke
// costs the same on a large page as on a small one.

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>

#include "constructor/editor/PageEditor.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolBar;
class QVBoxLayout;
class QWebEnginePage;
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
    void edited(int generation, int version);
    void flushed(int generation, int request, int version, const QString& markup, bool fresh);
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
    /// How often a read that waits for keys given to the view asks the page whether it still
    /// has input to handle.
    static constexpr int kKeyWaitMs = 1000;
    /// The URL scheme pages are served through.
    static constexpr const char* kPageScheme = "parlan-page";

    explicit THTMLEdit(QWidget* parent = nullptr);
    ~THTMLEdit() override;

    /// The markup as the page gave it at the last read (FlushDocument); until the author
    /// edits, the markup that was set, as it was set.
    QString DocumentHTML() const override { return markup_; }
    void SetDocumentHTML(const QString& html) override;
    void Clear() override;
    /// Asks the page for its markup and calls done in its answer, after the keys given to the
    /// view so far have reached the page, however long that takes: a caller that cannot wait
    /// gives up its action, never reads an older copy. Calls are answered in the order they
    /// were made; a document that is not ready yet answers at once. Setting another document
    /// answers the waiting calls at once with the markup known before, and so does a page
    /// whose renderer is gone. done is never called after the editor is destroyed, and may
    /// itself destroy the editor.
    void FlushDocument(std::function<void()> done) override;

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

    /// Whether the document, as last read, may be replaced by another: at once when it shows
    /// nothing, else when the author says so to question. A replaced document is out of reach
    /// of Undo, so nothing on it goes without a word.
    bool MayReplaceDocument(const QString& question);
    /// The question before a file replaces the document.
    static QString ReplaceByFileQuestion();

    /// The button handlers that ask the user first.
    void ClearClick();
    void LoadClick();
    void SaveClick();
    void ColorClick();
    void HyperlinkClick();
    void ImageClick();
    void TableClick();
    void FindClick();

    QWebEngineView* DHTML = nullptr;
    /// Covers the view while a document loads, so that no page shows under another's name.
    QLabel* LoadingCover = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // Show HTML toolbars
    QWidget* CoolBar1 = nullptr;
    QToolBar* ToolBar1 = nullptr;          // Standard: clear, load, save, print
    QToolBar* ToolBarEdit = nullptr;       // cut, copy, paste, undo, redo, find
    QToolBar* ToolBar2 = nullptr;          // Formatting: font boxes, bold, italic, underline
    QToolBar* ToolBarParagraph = nullptr;  // alignment, lists, indent
    QToolBar* ToolBarInsert = nullptr;     // colour, link, picture, rule
    QToolBar* ToolBar3 = nullptr;          // Table: the table dialog, merge cells
    QToolBar* ToolBarRows = nullptr;       // insert row, delete rows, insert column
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
    /// DocumentHTML() took a new copy of the page's markup.
    void MarkupChanged();
    /// The toolbar shows the state the page reported last.
    void ToolbarUpdated();

private:
    friend class detail::EditorBridge;

    void CreateToolBarSwitch(QVBoxLayout* layout);
    void CreatePageArea(QVBoxLayout* layout);
    void ConfigurePage(QWebEnginePage* page);
    // The toolbars (HTMLEditToolBars.cpp), one builder a toolbar or group of buttons.
    void CreateToolBars();
    void FillFontNames();
    void CreateStandardBar();
    void CreateFormattingBar();
    void CreateFontBoxes();
    void CreateStyleButtons();
    void CreateAlignmentButtons();
    void CreateListButtons();
    void CreateInsertBar();
    void CreateTableBar();
    void CreateUserBar();
    void Command(QAction* action, const QString& command);
    void Load(const QString& html, const QString& folder);
    void RunScript(const QString& call);
    void SetBoolean(const QString& command, bool on);
    void SetValue(const QString& command, const QString& argument, const QString& wanted);
    void UpdateToolbar(const QJsonObject& state);
    void OnFocusChanged(QWidget* old, QWidget* now);
    void OnDocumentLoaded(int generation, const QJsonArray& blockTags, const QJsonObject& state);
    void OnEdited(int generation, int version);
    void OnFlushed(int generation, int request, int version, const QString& markup, bool fresh);
    void OnStateChanged(int generation, const QJsonObject& state);
    /// Calls the waiting reads up to request, in order; false when that destroyed the editor.
    bool AnswerFlushes(int request);
    void AskForMarkup(int keys);
    /// Keeps a read for request waiting while the page still handles input; once the page has
    /// neither handled a key since keysBefore nor any input pending, lets it answer with what
    /// it has (a key the engine keeps for itself never reaches the page).
    void WaitForKeys(int request, int keysBefore);
    void WatchInput();
    // Shows the page that was hidden while it loaded, unless the editor itself is hidden.
    void RevealPage();
    bool eventFilter(QObject* watched, QEvent* event) override;

    struct PendingFlush {
        int request;
        std::function<void()> done;
    };

    detail::EditorBridge bridge_{this};
    QString scriptSource_;
    QString markup_;
    QString fileName_;
    QString pageHost_;
    QStringList blockFormats_;
    std::deque<PendingFlush> flushes_;
    QObject* watchedInput_ = nullptr;
    int generation_ = 0;
    int markupVersion_ = 0;
    int lastRequest_ = 0;
    int keysReleased_ = 0;
    bool ready_ = false;
    bool showingState_ = false;
};

}  // namespace parlan::constructor

#endif
