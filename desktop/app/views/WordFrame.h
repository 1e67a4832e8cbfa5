#ifndef PARLAN_DESKTOP_APP_VIEWS_WORDFRAME_H
#define PARLAN_DESKTOP_APP_VIEWS_WORDFRAME_H

// The conjugation view on the "Conjugations" tab: the word box and word list on the left, the
// part-of-speech and tense selectors above the page on the right. It shows the state's active
// language (and shows it anew whenever the state says it changed), turns a word into a
// conjugation page through the engine's active word and has the page writer write "verb.html",
// which its page viewer shows.

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "platform/automation/client.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListView;
class QSplitter;
class QTimer;
class QToolButton;

namespace parlan::desktop {

struct TParlanLanguage;
class Tbrowserframe;
class TCustomTemplates;
class TMorphology;
class TPageWriter;
class TWordInfoFrame;
class TViewState;
class TWordListModel;

/// The conjugation view of the main window.
class TWordFrame : public QWidget {
    Q_OBJECT
public:
    /// The view reads the settings and the active-language record of state, which must outlive
    /// it, and follows the state's language changes.
    explicit TWordFrame(TViewState& state, QWidget* parent = nullptr);
    ~TWordFrame() override;

    /// The file the view writes its pages into.
    void SetHTMLFile(const QString& path) { htmlFile_ = path; }
    QString HTMLFile() const { return htmlFile_; }
    /// Shows the language that the active-language record names, from scratch, and conjugates
    /// word when it is not empty.
    void SetLanguage(const QString& word);
    /// Selects the part of speech with that index.
    void SetPartOfSpeechIndex(int index);
    /// The conjugate action: the word in the word box.
    void Button1Click();
    /// Refills the tense selector for the active word.
    void FillTenseCombo();
    /// Writes and shows the page for the selected tense selector entry.
    void TenseComboChange();
    /// A link of a page that the page viewer did not handle itself.
    void LinkClicked(const QString& link);
    /// The user picked another part of speech.
    void PartOfSpeechListChange();
    /// "Add template...": asks for a file and a description and adds the file as a template of
    /// the language and part of speech shown.
    void Addtemplate1Click();
    /// "Delete template": deletes the template selected in the tense selector, without asking.
    void Deletetemplate1Click();
    /// "Get tense list": puts the template tags of the word on the clipboard.
    void Gettenselist1Click();

    /// Whether the machine is online: the web information box looks words up, and is shown,
    /// only then. The system's connection state unless replaced.
    std::function<bool()> IsInternetConnected;
    /// Receives the two fields of a "$code$word" link; none is attached by default.
    std::function<void(const QString& code, const QString& word)> OnForeignWordLink;
    /// The user's templates (the main window attaches the data folder's once it is known);
    /// without a list, template mode lists none and no template can be added.
    TCustomTemplates* Templates = nullptr;

    /// The shown language's engine, file and code: the active-language record's.
    QString ProgId() const;
    QString FilePath() const;
    QString SilCode() const;
    int PartOfSpeechIndex() const { return partOfSpeechIndex_; }
    /// The shown language's object, which the state owns.
    const ole::Object& Language() const;
    TWordListModel* WordListModel() const { return words_; }

    QGroupBox* WordGroup = nullptr;
    QLineEdit* WordEdit = nullptr;
    QToolButton* BitBtn1 = nullptr;
    QListView* WordList = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* PartOfSpeechPanel = nullptr;
    QComboBox* PartOfSpeechList = nullptr;
    QComboBox* TenseCombo = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QAction* Addtemplate1 = nullptr;
    QAction* Deletetemplate1 = nullptr;
    QAction* Gettenselist1 = nullptr;
    /// The web information panel, shown only by the view's own timer, and its box.
    QWidget* WebInfoPanel = nullptr;
    TWordInfoFrame* WordInfoFrame1 = nullptr;
    /// The find-infinitive group and its splitter; hidden for good at start.
    QGroupBox* FindInfinitiveGroup = nullptr;
    QSplitter* Splitter2 = nullptr;
    /// The find-infinitive pane in FindInfinitiveGroup, kept up to date with the language shown.
    TMorphology* Morphology1 = nullptr;
    Tbrowserframe* browserframe1 = nullptr;
    QTimer* Timer1 = nullptr;

private:
    void CreateLayout();
    /// The word box and the word list, in WordGroup.
    void CreateWordBox();
    /// The find-infinitive group, FindInfinitiveGroup.
    void CreateFindBox();
    /// What the word box, the list and the list's search answer to.
    void ConnectWordBox();
    /// The bar above the page: part of speech, tenses, the template button.
    void CreateSelectorBar(QWidget* parent);
    /// The template button and its menu, in the selector bar.
    void CreateTemplateButton();
    void ShowPage();
    void FillWordList();
    void WordEditChange();
    void WordListFocusChanged(int row);
    void WordListClicked(int row);
    void SearchDone(int row, bool exact);
    void AddTenseEntry(const QString& caption, int icon, int indent);
    void SelectTemplateContext();
    void ReportFatalError(const QString& message);
    /// The word the engine is given for the text of the word box.
    QString EngineWord(const QString& text);
    /// SetLanguage's steps from the language object on.
    void ShowLanguage(const TParlanLanguage& record, const QString& word);
    void Timer1Timer();
    ole::Object ActiveWord() const;

    TViewState& state_;
    QString htmlFile_;
    int languageIndex_ = 0;
    int partOfSpeechCount_ = 0;
    int partOfSpeechIndex_ = -1;
    std::unique_ptr<TPageWriter> pageWriter_;
    TWordListModel* words_ = nullptr;
    std::map<int, QIcon> tenseIcons_;
    /// Set while a search result moves the list's selection, which is no pick.
    bool selectingFound_ = false;
    /// Set while a pick puts its word into the word box: the row is selected already, and a
    /// search would only move the list.
    bool picking_ = false;
    /// The row the last pick conjugated, until a press of the mouse on it or another
    /// conjugation: a click that made its row current has conjugated it already.
    int pickedRow_ = -1;
    /// Whether the press of the click under way made its row current.
    bool pressPicked_ = false;
    /// The display name and the name of the word last picked in the list: the box shows the
    /// one, the engine is given the other (words listed alike may have names of their own).
    QString pickedDisplay_;
    QString pickedName_;
};

}  // namespace parlan::desktop

#endif
