#ifndef PARLAN_CONSTRUCTOR_APP_MAINFORM_H
#define PARLAN_CONSTRUCTOR_APP_MAINFORM_H

// The constructor's main window. It shows one project (TProject) and hands every change of
// tenses, words and pages to it; the dialogs it opens only pick file names and fonts, and the
// work behind them is done by the methods that take those names, so tests drive them directly.
//
// A web page editor learns what the author typed a moment after the keystroke. Every action
// that reads a page therefore first asks both editors for their documents and runs in their
// answer (WithPages); actions that come meanwhile wait their turn, so the word and tense the
// pending page belongs to stay chosen until it is stored.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTabWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "constructor/app/FrameStart.h"
#include "constructor/editor/PageEditor.h"
#include "constructor/project/Project.h"
#include "platform/storage/compound_file.h"

namespace parlan::constructor {

class TCompileForm;
class TXMLform;

/// The constructor's main window: the project's information, tenses, words and pages.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    /// Builds the window; programFolder is where the program lives (new projects are named
    /// "untitled.txt" there, the help guide lies beside it).
    /// Makes each page editor; the web editor, or the plain one where the web engine cannot run.
    using EditorFactory = std::function<TPageEditor*(QWidget* parent)>;

    explicit TMainForm(QString programFolder = QCoreApplication::applicationDirPath(),
                       QWidget* parent = nullptr, const EditorFactory& makeEditor = {});

    /// The compile and snippet windows, created after this one; both stay owned by the caller.
    void SetToolWindows(TCompileForm* compileForm, TXMLform* xmlForm);

    /// How a message for the user's information ("File saved.", a warning on a word added) is
    /// shown; tests replace it.
    using InformationHandler = std::function<void(const QString& message)>;
    void SetInformationHandler(InformationHandler handler);

    /// The project the window shows.
    const TProject& Project() const { return project_; }
    /// The help guide's page; the Help menu shows only when it exists.
    QString HelpFile() const { return helpFile_; }
    /// The name a new project gets: "untitled.txt" in the program's folder.
    QString UntitledFileName() const;

    /// Starts a new project; clearEditors gives both page editors the new-page template.
    void NewProject(bool standard, bool clearEditors);
    /// Reads the project source file at path into the window; the callers ask about unsaved
    /// changes first. A file that cannot be opened or does not begin as a project throws and
    /// leaves the window as it was. Otherwise the project shown is given back before the file is
    /// read on, so that two large projects are never in memory side by side: when the file then
    /// cannot be read whole, or the read is cancelled, the window opens the project's file again
    /// (as it stands on disk), or shows no project when it had none on disk. A file that ends
    /// early throws after showing what it held.
    void OpenProject(const QString& path);
    /// Saves the project under path and makes path the project's file name.
    void SaveProjectAs(const QString& path);
    /// Saves the project under its file name, then tells the user it is saved when tell is set.
    /// A file changed on disk since this window opened or saved it is written over only when the
    /// author says so; answers whether the project was saved.
    bool SaveProject(bool tell = true);
    /// Runs work once both page editors hold what the author sees and the page and the
    /// description are taken into the project; work asked for meanwhile runs after it, in order.
    /// An error of work is shown by the application's default handler.
    void WithPages(std::function<void()> work);
    /// Whether work waits for the editors' answer or runs.
    bool Busy() const { return flushing_ || running_ || !pending_.empty(); }
    /// How long the window waits for the editors with only the busy cursor before it shows a
    /// progress window whose Cancel gives up the actions that wait.
    static constexpr int kPageWaitProgressMs = 1500;
    /// The progress window shown while the editors have not answered, null at other times.
    QProgressDialog* PageWaitDialog() const { return pageWait_; }
    /// Asks whether to save a modified project ("Save changes to ...?"); answers whether the
    /// caller may go on: saved, changes discarded, or nothing to save.
    bool MaySaveChanges();
    /// The file the chosen word's page was loaded from or saved to ("Save to file"), empty when
    /// it has none.
    QString PageFileName() const;
    /// The toolbar's "Save to file" and "Load from file" for a page editor.
    void SaveEditorToFile(TPageEditor* editor);
    void LoadEditorFromFile(TPageEditor* editor);
    /// Compiles each project source file in order in the compile window; the first failure
    /// throws and ends the batch.
    void CompileFiles(const QStringList& files);
    /// Gives the word and tense lists, their edits and the two information groups a font.
    void ApplyFont(const QFont& font);

    // The window's widgets, named as the project's other windows and the tests know them.
    QAction* New1;
    QAction* New2;
    QAction* FileOpen1;
    QAction* FileSave;
    QAction* FileSaveAs1;
    QAction* Close1;
    QAction* FileExit1;
    QAction* FormatFont;
    QAction* CompileAutocorrect;
    QAction* Compile;
    QAction* Action1;
    QAction* Action2;
    QMenu* HelpMenu;

    QStackedWidget* Pages;
    TFrameStart* FrameStart1;
    QTabWidget* PageControl1;
    QWidget* TabInfo;
    QWidget* TabTenses;
    QWidget* TabEditor;

    QGroupBox* GroupAuthor;
    QGroupBox* GroupFile;
    QLineEdit* EditAuthor;
    QLineEdit* EditEmail;
    QLineEdit* EditName;
    QLineEdit* EditSIL;
    QLineEdit* EditFamily;
    QLineEdit* EditCopyright;
    QPlainTextEdit* editsummary;
    QLabel* LinkSilCode;
    QLabel* LinkSilClassification;
    QLabel* LinkSil;
    TPageEditor* HTMLProject;

    QListWidget* ListTense;
    QLineEdit* EditTense;
    QPushButton* ButtonNewTense;
    QPushButton* ButtonDeleteTense;
    QCheckBox* CheckAllTenses;

    QListWidget* ListWord;
    QLineEdit* EditWord;
    QPushButton* ButtonNewWord;
    QPushButton* ButtonDeleteword;
    QLabel* LabelTense;
    QComboBox* TenseChooser;
    TPageEditor* HTMLEdit1;

    QLabel* StatusPanel0;
    QLabel* StatusPanel1;

signals:
    /// All work asked for through WithPages has run.
    void Settled();

public slots:
    void New1Execute();
    void New2Execute();
    void FileOpen1Execute();
    void FileSaveExecute();
    void FileSaveAs1Execute();
    void Close1Execute();
    void FormatFontExecute();
    void CompileExecute();
    void Action1Execute();
    void Action2Execute();
    void ButtonNewTenseClick();
    void ButtonDeleteTenseClick();
    void ButtonNewWordClick();
    void ButtonDeletewordClick();
    void ListWordClick();
    void TntComboBox1Click();
    void HTMLEdit1Exit();

protected:
    /// Closing asks to save a modified project first, with the pages as the author sees them.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Coming back to the window offers to reload a file changed on disk meanwhile.
    void changeEvent(QEvent* event) override;

private:
    void CreateActions();
    QWidget* CreateInfoPage();
    void CreateAuthorGroup(QWidget* page);
    void CreateFileGroup(QWidget* page);
    QGroupBox* CreateDescriptionGroup(QWidget* page);
    QWidget* CreateTensesPage();
    QWidget* CreateWordsPage();
    void SetModified(bool value);
    void ShowPageControl(bool on);
    /// Shows the project's fields, lists and chosen word and tense; the page editors stay.
    void ShowProject();
    /// Shows a project just read, whole or up to where its file ended.
    void ShowOpenedProject();
    void ShowTenses();
    void ShowWords();
    /// Tenses page, "Tense:" and the chooser for advanced projects, Words page once there are
    /// tenses.
    void ShowProjectKind();
    /// Puts the chosen word's page for the chosen tense into HTMLEdit1.
    void LoadPageIntoEditor();
    /// The number of the tense the chooser shows, kNoTense when it shows none.
    std::int64_t ChosenTenseNumber() const;
    static constexpr std::int64_t kNoTense = INT64_MIN;
    /// Takes the information fields into the project.
    void TakeFields();
    /// Takes the chosen page and the description into the project when the author changed them.
    void TakePages();
    void FlushNext();
    void RunNext();
    /// The busy cursor, and past kPageWaitProgressMs the progress window, while the editors
    /// have not answered round.
    void StartPageWait(int round);
    void EndPageWait();
    /// Cancel in the progress window: the actions that wait are given up; the editors keep
    /// their text, and their late answer changes nothing.
    void CancelPageWait();
    bool HasProject() const { return !project_.FileName().empty(); }
    bool PageChosen() const {
        return project_.SelectedWord() >= 0 && project_.SelectedTense() >= 0;
    }
    /// Save, Save As, Close project and Compile need a project; the page editor a chosen page.
    void UpdateEnabled();
    /// Forgets the project: nothing to save, the start page shows.
    void CloseProject();
    /// Lets the project go, and what the window keeps of it, while a file is opened in its place.
    void GiveBackProject();
    /// After a file failed to open in place of the project shown: that project's file opened
    /// again, else no project shown.
    void ShowPreviousProject(const std::string& previous);
    /// Saves under the project's name, asking for one when it is untitled; false when the
    /// author cancels.
    bool SaveAskingForName();
    /// The name Save As chose, empty when cancelled.
    QString ChooseSaveName();
    /// Where a file dialog starts: the project's folder, else the last folder used, else home.
    QString StartFolder() const;
    /// The new word of EditWord into the list, refused with the reason when the compiler could
    /// not store it.
    void AddWordFromEdit();
    /// The "Save to file" path of the page an editor shows; null without a chosen page.
    QString* FileSlot(TPageEditor* editor);
    void ConnectFileButtons(TPageEditor* editor);
    void KeepFieldsReadable();
    /// Whether the save may write over the file: unchanged on disk since this window opened or
    /// saved it, or the author says so.
    bool MayOverwrite();
    /// The file on disk is the project as this window last read or wrote it.
    void RememberDiskState();
    void CheckDiskOnFocus();
    /// Shows a message through the information handler, else in a box with icon.
    void Inform(const QString& message, QMessageBox::Icon icon = QMessageBox::Information);

    TProject project_;
    EditorFactory makeEditor_;
    QString programFolder_;
    QString helpFile_;
    TCompileForm* compileForm_ = nullptr;
    TXMLform* xmlForm_ = nullptr;
    InformationHandler information_;
    bool showing_ = false;
    // The queue of WithPages: flushing_ while the editors have not answered, running_ while
    // work runs (it may show a dialog, whose event loop lets more work be asked for).
    std::deque<std::function<void()>> pending_;
    bool flushing_ = false;
    bool running_ = false;
    // Which asking of the editors is the current one; a cancelled one's answers are ignored.
    int flushRound_ = 0;
    bool waitCursor_ = false;
    QPointer<QProgressDialog> pageWait_;
    bool closeApproved_ = false;
    // What the editors held when the window filled them: a document that still equals it was
    // not edited.
    QString pageBaseline_;
    QString descriptionBaseline_;
    // "Save to file" paths, per page (word, tense number) and for the description.
    std::map<std::pair<std::u16string, std::int32_t>, QString> pageFiles_;
    QString descriptionFile_;
    QString lastFolder_;
    // The project's file as this window last read or wrote it, and the change on disk that the
    // reload question was last asked about.
    std::string diskFile_;
    std::optional<storage::FileStamp> diskStamp_;
    std::optional<storage::FileStamp> reloadAsked_;
    bool askingReload_ = false;
};

}  // namespace parlan::constructor

#endif
