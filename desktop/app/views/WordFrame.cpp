// The conjugation view: the word box and list, the selectors and the conjugation page of the
// word the user picks.

#include "desktop/app/views/WordFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/MorphologyFrame.h"
#include "desktop/app/views/ViewState.h"
#include "desktop/core/report/TechnicalInfo.h"
#include "desktop/dialogs/AddTemplateForm.h"
#include "desktop/dialogs/FatalError.h"
#include "desktop/pages/CustomTemplates.h"
#include "desktop/pages/PageWriter.h"
#include "desktop/webinfo/WebLookup.h"
#include "desktop/webinfo/WordInfoFrame.h"
#include "desktop/wordlist/WordListModel.h"
#include "gui/Accessibility.h"
#include "gui/ole_bridge.h"

namespace parlan::desktop {

namespace {

/// The icons of the tense selector's entries.
enum TenseIcon : int { kNoIcon = -1, kAllIcon = 0, kInfoIcon = 3, kLineIcon = 5 };

/// The entries' indent, kept beside the caption so the closed selector shows the caption alone.
constexpr int kIndentRole = Qt::UserRole + 1;

/// The hourglass for the time of a scope, restored on every way out.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

/// Pixels an entry of the tense selector moves right per step of its indent.
constexpr int kIndentStep = 12;

/// Draws the tense selector's entries moved right by their indent.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem moved(option);
        moved.rect.adjust(index.data(kIndentRole).toInt() * kIndentStep, 0, 0, 0);
        QStyledItemDelegate::paint(painter, moved, index);
    }
    // The indent comes on top of the entry's own width, so an indented caption keeps the same
    // room before the popup's edge as one without.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) +
               QSize(index.data(kIndentRole).toInt() * kIndentStep, 0);
    }
};

}  // namespace

TWordFrame::TWordFrame(TViewState& state, QWidget* parent)
    : QWidget(parent),
      IsInternetConnected([] { return desktop::IsInternetConnected(); }),
      state_(state),
      pageWriter_(std::make_unique<TPageWriter>(state.Settings())) {
    CreateLayout();
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TWordFrame::Timer1Timer);
    Timer1->start();
    connect(&state_, &TViewState::languageChanged, this, [this] { SetLanguage(QString()); });
}

TWordFrame::~TWordFrame() {
    // The state may be gone already (the main window's members go before its children): the
    // list lets go of its words without reporting back to the view or reading the record.
    disconnect(words_, nullptr, this, nullptr);
    words_->SetLanguageCheck({}, {});
    words_->Clear();
}

QString TWordFrame::ProgId() const {
    return state_.Language().progId;
}

QString TWordFrame::FilePath() const {
    return state_.Language().filePath;
}

QString TWordFrame::SilCode() const {
    return state_.Language().silcode;
}

const ole::Object& TWordFrame::Language() const {
    return state_.Language().language;
}

void TWordFrame::CreateLayout() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter1 = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter1, 1);

    // Left: the word box and the word list over the find-infinitive group.
    Panel2 = new QWidget(splitter1);
    auto* left = new QVBoxLayout(Panel2);
    left->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Vertical, Panel2);
    left->addWidget(Splitter2);
    CreateWordBox();
    CreateFindBox();
    Splitter2->addWidget(WordGroup);
    Splitter2->addWidget(FindInfinitiveGroup);
    Splitter2->setStretchFactor(0, 1);
    ConnectWordBox();

    // Right: the selectors above the page, the web information panel below it.
    auto* panel3 = new QWidget(splitter1);
    auto* right = new QVBoxLayout(panel3);
    right->setContentsMargins(0, 0, 0, 0);
    CreateSelectorBar(panel3);
    right->addWidget(Panel4);
    browserframe1 = new Tbrowserframe(panel3);
    right->addWidget(browserframe1, 1);
    connect(browserframe1, &Tbrowserframe::LinkClicked, this, &TWordFrame::LinkClicked);
    // The page's view comes after the window's first paint, and the widget it draws with joins
    // the window's tab order at its end: each shown page puts the web box's link after it.
    connect(browserframe1, &Tbrowserframe::PageShown, this, [this] {
        QWidget* page = browserframe1->WebView();
        if (page != nullptr && page->focusProxy() != nullptr) page = page->focusProxy();
        if (page == nullptr) page = browserframe1->Viewer();
        if (page != nullptr) QWidget::setTabOrder(page, WordInfoFrame1->WordLink);
    });
    WebInfoPanel = new QWidget(panel3);
    auto* webBox = new QVBoxLayout(WebInfoPanel);
    webBox->setContentsMargins(0, 0, 0, 0);
    WordInfoFrame1 = new TWordInfoFrame(state_.Settings(), WebInfoPanel);
    webBox->addWidget(WordInfoFrame1);
    right->addWidget(WebInfoPanel);

    splitter1->addWidget(Panel2);
    splitter1->addWidget(panel3);
    splitter1->setStretchFactor(1, 1);
    splitter1->setSizes({180, 620});
}

void TWordFrame::CreateWordBox() {
    WordGroup = new QGroupBox(tr("Enter infinitive:"), Splitter2);
    auto* wordBox = new QVBoxLayout(WordGroup);
    auto* panel5 = new QHBoxLayout;
    WordEdit = new QLineEdit(WordGroup);
    WordEdit->setAccessibleName(tr("Word"));
    BitBtn1 = new QToolButton(WordGroup);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    BitBtn1->setToolTip(tr("Conjugate"));
    BitBtn1->setAccessibleName(tr("Conjugate"));
    panel5->addWidget(WordEdit, 1);
    panel5->addWidget(BitBtn1);
    wordBox->addLayout(panel5);
    WordList = new QListView(WordGroup);
    WordList->setAccessibleName(tr("Words"));
    WordList->setUniformItemSizes(true);
    WordList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WordList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    words_ = new TWordListModel(this);
    WordList->setModel(words_);
    wordBox->addWidget(WordList, 1);
}

void TWordFrame::CreateFindBox() {
    FindInfinitiveGroup = new QGroupBox(tr("Find infinitive:"), Splitter2);
    auto* findBox = new QVBoxLayout(FindInfinitiveGroup);
    Morphology1 = new TMorphology(FindInfinitiveGroup);
    findBox->addWidget(Morphology1);
}

void TWordFrame::ConnectWordBox() {
    connect(BitBtn1, &QToolButton::clicked, this, [this] { Button1Click(); });
    connect(WordEdit, &QLineEdit::returnPressed, this, [this] { Button1Click(); });
    connect(WordEdit, &QLineEdit::textChanged, this, [this] { WordEditChange(); });
    connect(WordList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!selectingFound_ && current.isValid()) WordListFocusChanged(current.row());
            });
    // A click on the row that is current already changes nothing in the selection; it is a
    // pick all the same, unless its own press just made the row current.
    connect(WordList, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        pressPicked_ = index.row() == pickedRow_;
        pickedRow_ = -1;
    });
    connect(WordList, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) WordListClicked(index.row());
    });
    connect(words_, &TWordListModel::searchStarted, this, [this] {
        QPalette tinted = WordList->palette();
        tinted.setColor(QPalette::Base, tinted.color(QPalette::ToolTipBase));
        WordList->setPalette(tinted);
    });
    connect(words_, &TWordListModel::searchFinished, this, &TWordFrame::SearchDone);
}

void TWordFrame::CreateSelectorBar(QWidget* parent) {
    Panel4 = new QWidget(parent);
    auto* bar = new QHBoxLayout(Panel4);
    bar->setContentsMargins(2, 2, 2, 2);
    PartOfSpeechPanel = new QWidget(Panel4);
    auto* partOfSpeech = new QHBoxLayout(PartOfSpeechPanel);
    partOfSpeech->setContentsMargins(0, 0, 0, 0);
    PartOfSpeechList = new QComboBox(PartOfSpeechPanel);
    PartOfSpeechList->setAccessibleName(tr("Part of speech"));
    partOfSpeech->addWidget(PartOfSpeechList);
    bar->addWidget(PartOfSpeechPanel);
    TenseCombo = new QComboBox(Panel4);
    TenseCombo->setAccessibleName(tr("Tenses"));
    TenseCombo->setMaxVisibleItems(8);
    TenseCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    TenseCombo->setItemDelegate(new IndentDelegate(TenseCombo));
    bar->addWidget(TenseCombo);
    CreateTemplateButton();
    bar->addWidget(ToolButton2);
    bar->addStretch(1);
    connect(PartOfSpeechList, &QComboBox::activated, this,
            [this](int) { PartOfSpeechListChange(); });
    connect(TenseCombo, &QComboBox::activated, this, [this](int) { TenseComboChange(); });
}

void TWordFrame::CreateTemplateButton() {
    ToolButton2 = new QToolButton(Panel4);
    ToolButton2->setToolTip(tr("Customize verbtable templates"));
    ToolButton2->setAccessibleName(tr("Customize verbtable templates"));
    ToolButton2->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ToolButton2->setPopupMode(QToolButton::InstantPopup);
    auto* popup = new QMenu(ToolButton2);
    Addtemplate1 = popup->addAction(tr("Add template..."));
    Deletetemplate1 = popup->addAction(tr("Delete template"));
    popup->addSeparator();
    Gettenselist1 = popup->addAction(tr("Get tense list"));
    // Adding needs the template list, deleting a template listed in the selector; each refill
    // of the selector decides.
    Addtemplate1->setEnabled(false);
    Deletetemplate1->setEnabled(false);
    connect(Addtemplate1, &QAction::triggered, this, [this] { Addtemplate1Click(); });
    connect(Deletetemplate1, &QAction::triggered, this, [this] { Deletetemplate1Click(); });
    connect(Gettenselist1, &QAction::triggered, this, [this] { Gettenselist1Click(); });
    ToolButton2->setMenu(popup);
    gui::MakeMenuButtonAccessible(ToolButton2);
    ToolButton2->setEnabled(false);
}

void TWordFrame::ShowPage() {
    browserframe1->ShowFile(htmlFile_);
}

ole::Object TWordFrame::ActiveWord() const {
    return Language().getObject(u"activeword");
}

void TWordFrame::ReportFatalError(const QString& message) {
    ReportFacts facts;
    facts.webEngine = browserframe1->UsesWebEngine();
    FatalError(this, message, state_.ErrorReportFile(),
               TechnicalReport(state_.Settings(), state_.Language(), facts));
}

void TWordFrame::SetLanguage(const QString& word) {
    const TParlanLanguage& record = state_.Language();
    // Nothing of the language shown before stays: a file opened again may hold other words
    // under the same name.
    words_->Clear();
    partOfSpeechIndex_ = -1;
    PartOfSpeechList->clear();
    TenseCombo->setCurrentIndex(-1);
    TenseCombo->clear();
    ToolButton2->setEnabled(false);
    pickedRow_ = -1;
    pickedDisplay_.clear();
    pickedName_.clear();
    if (record.contentLevel < 2) {
        pageWriter_->WriteNoInflectionsPage(htmlFile_);
        ShowPage();
        Panel4->hide();
        Panel2->hide();
        Morphology1->SetLanguage(ole::Object());
        return;
    }
    Panel2->show();
    Panel4->show();
    languageIndex_ = record.selectedIndex;
    if (languageIndex_ == -1) return;
    // The find-infinitive pane follows the language however far the view gets with it.
    try {
        ShowLanguage(record, word);
    } catch (...) {
        Morphology1->SetLanguage(record.language);
        throw;
    }
    Morphology1->SetLanguage(record.language);
}

void TWordFrame::ShowLanguage(const TParlanLanguage& record, const QString& word) {
    const ole::Object& language = record.language;
    if (!language) {
        ReportFatalError(tr("Error in setting fvLanguage in WordFrame"));
        return;
    }
    bool rightToLeft = false;
    try {
        rightToLeft = gui::toBool(language.get(u"isRTL"));
    } catch (const std::exception&) {
        rightToLeft = false;  // the QPM engine has no such member
    }
    WordGroup->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Read one after the other: function arguments are evaluated in no fixed order.
    const int languageId = gui::getInt(language, u"NLSlangid");
    const int subLanguageId = gui::getInt(language, u"NLSsublangid");
    const int sortId = gui::getInt(language, u"NLSsortid");
    SetComparisonLocale(MakeLCID(MakeLangID(languageId, subLanguageId), sortId));
    partOfSpeechCount_ = gui::getInt(language.getObject(u"PartsOfSpeech"), u"Count");
    for (int i = 0; i < partOfSpeechCount_; ++i) {
        PartOfSpeechList->addItem(
            gui::getString(language.getObject(u"PartsOfSpeech").getObject(u"Item", {i}), u"Name"));
    }
    PartOfSpeechPanel->setVisible(partOfSpeechCount_ > 1);
    SetPartOfSpeechIndex(0);
    pageWriter_->SetLanguageName(record.name);
    pageWriter_->SetRightToLeft(rightToLeft);

    WordEdit->setText(word);
    if (!word.isEmpty()) {
        Button1Click();
        return;
    }
    FillTenseCombo();
    pageWriter_->WriteSelectWordPage(htmlFile_);
    ShowPage();
}

void TWordFrame::SetPartOfSpeechIndex(int index) {
    if (index == partOfSpeechIndex_) return;
    partOfSpeechIndex_ = index;
    PartOfSpeechList->setCurrentIndex(index);
    const QString name = PartOfSpeechList->currentText();
    state_.SetPartOfSpeechText(name);
    pageWriter_->SetPartOfSpeechName(name);
    std::int32_t byReference = partOfSpeechIndex_;
    ActiveWord().put(u"partofspeechid", ole::Arg::byRef(byReference));
    FillWordList();
    TenseCombo->setCurrentIndex(-1);
    TenseCombo->clear();
    if (!gui::toBool(Language().get(u"isSorted"))) words_->Sort();
    // The words' display names are read for the search while the user looks at the list.
    words_->PrepareSearch();
    WordEdit->clear();
}

void TWordFrame::FillWordList() {
    const TParlanLanguage& record = state_.Language();
    pickedDisplay_.clear();
    pickedName_.clear();
    std::int32_t count = 0;
    try {
        count = state_.WordCount(partOfSpeechIndex_);
    } catch (const std::exception&) {
        words_->Clear();
        ReportFatalError(
            tr("Could not read "
               "fvlanguage.partsofspeech.item[fpartofspeechindex].words.count in "
               "WordFrame"));
        return;
    }
    // The list remembers the language it was filled for; the record is the one that counts.
    words_->SetLanguageCheck(
        [code = record.silcode, progId = record.progId, file = record.filePath] {
            return LanguageIdentity{code, progId, file};
        },
        [this] {
            const TParlanLanguage& active = state_.Language();
            return LanguageIdentity{active.silcode, active.progId, active.filePath};
        });
    words_->FillWordList(std::make_shared<EngineWordSource>(record.language, partOfSpeechIndex_),
                         partOfSpeechIndex_, count);
}

void TWordFrame::PartOfSpeechListChange() {
    SetPartOfSpeechIndex(PartOfSpeechList->currentIndex());
    state_.SetPartOfSpeechText(PartOfSpeechList->currentText());
    pageWriter_->WriteSelectWordPage(htmlFile_);
    ShowPage();
}

void TWordFrame::WordEditChange() {
    if (picking_ || WordEdit->text().isEmpty()) return;
    const BusyCursor busy;
    words_->StartSearch(WordEdit->text());
}

void TWordFrame::SearchDone(int row, bool exact) {
    if (row >= 0) {
        const QModelIndex found = words_->index(row);
        WordList->scrollTo(found, QAbstractItemView::EnsureVisible);
        if (exact) {
            selectingFound_ = true;
            WordList->setCurrentIndex(found);
            selectingFound_ = false;
        }
    }
    WordList->setPalette(QPalette());
}

void TWordFrame::WordListFocusChanged(int row) {
    // The box shows the word as the list shows it (a language written in its own script lists
    // it in that script); the engine is given the word's name when it conjugates.
    const TWordRecord& record = words_->Record(row);
    picking_ = true;
    WordEdit->setText(record.displayName.isEmpty() ? record.name : record.displayName);
    picking_ = false;
    pickedDisplay_ = WordEdit->text();
    pickedName_ = record.name;
    Button1Click();
    pickedRow_ = row;
}

QString TWordFrame::EngineWord(const QString& text) {
    if (!pickedName_.isEmpty() && text == pickedDisplay_) return pickedName_;
    const int row = words_->FindDisplayName(text);
    if (row < 0) return text;
    const QString name = words_->Record(row).name;
    return name.isEmpty() ? text : name;
}

void TWordFrame::WordListClicked(int row) {
    const bool pickedByThisPress = pressPicked_;
    pressPicked_ = false;
    if (!pickedByThisPress) WordListFocusChanged(row);
}

void TWordFrame::Button1Click() {
    pickedRow_ = -1;
    // Without a language (no file opened, or none the engine could give) there is nothing to
    // conjugate with.
    if (!Language()) return;
    const QString word = WordEdit->text();
    if (IsInternetConnected()) {
        try {
            WordInfoFrame1->LookupWord(SilCode(), word);
        } catch (const std::exception&) {
            // The web box is an extra; the conjugation goes on without it.
        }
    }
    QString given = EngineWord(word);
    ActiveWord().put(u"name", gui::arg(given));
    const QString engineForm = gui::getString(ActiveWord(), u"name");
    if (engineForm != given) {
        const QString question =
            tr("You did not enter a verb correctly.\rDid you try to conjugate: %1?\rThe accents "
               "are an essecial part of the letters\rand should not be forgotten!\rPress 'yes' "
               "to conjugate %1.")
                .arg(engineForm);
        if (QMessageBox::information(this, QApplication::applicationName(), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            WordEdit->setText(engineForm);
            given = engineForm;
            ActiveWord().put(u"name", gui::arg(given));
        }
    }
    if (gui::getInt(ActiveWord(), u"typeid") <= 0) {
        QMessageBox::information(this, QApplication::applicationName(),
                                 tr("Can't conjugate '%1' ").arg(engineForm), QMessageBox::Ok);
        return;
    }
    if (!gui::toBool(ActiveWord().get(u"verbexists")) && state_.Settings().warnNonExistent) {
        const QString question =
            tr("%1 is an unknown word for Parlan.\rConjugate anyway?").arg(WordEdit->text());
        if (QMessageBox::warning(this, QApplication::applicationName(), question,
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    {
        const BusyCursor busy;
        // The page is the same however the word was chosen: by its name or as the list
        // shows it.
        pageWriter_->SetWord(given, Language());
        pageWriter_->SetListsBuilt(false);
    }
    FillTenseCombo();
    TenseComboChange();
}

void TWordFrame::AddTenseEntry(const QString& caption, int icon, int indent) {
    // The icons are made once: every refill adds an entry per tense-list line, and making a
    // standard icon decodes its picture again.
    if (tenseIcons_.empty()) {
        tenseIcons_[kAllIcon] = style()->standardIcon(QStyle::SP_FileDialogListView);
        tenseIcons_[kInfoIcon] = style()->standardIcon(QStyle::SP_FileDialogInfoView);
        tenseIcons_[kLineIcon] = style()->standardIcon(QStyle::SP_FileIcon);
    }
    const auto found = tenseIcons_.find(icon);
    TenseCombo->addItem(found == tenseIcons_.end() ? QIcon() : found->second, caption);
    TenseCombo->setItemData(TenseCombo->count() - 1, indent, kIndentRole);
    // The popup takes the width of the captions without their indent; the list's minimum width
    // makes room for the indent and the scroll bar too.
    QAbstractItemView* list = TenseCombo->view();
    const int wanted =
        list->sizeHintForIndex(TenseCombo->model()->index(TenseCombo->count() - 1, 0)).width() +
        2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (wanted > list->minimumWidth()) list->setMinimumWidth(wanted);
}

void TWordFrame::FillTenseCombo() {
    const int remembered = TenseCombo->currentIndex();
    TenseCombo->setCurrentIndex(-1);
    TenseCombo->clear();
    TenseCombo->view()->setMinimumWidth(0);
    const int n = gui::getInt(ActiveWord().getObject(u"tensenames"), u"count");
    ToolButton2->setEnabled(n > 0);
    Addtemplate1->setEnabled(Templates != nullptr);
    // The selector's entries are templates only in template mode; deleting "the selected
    // template" while it lists tenses would delete whichever template has that index.
    Deletetemplate1->setEnabled(false);
    if (n == 0) return;
    const auto selectRemembered = [&](int otherwise) {
        TenseCombo->setCurrentIndex(
            remembered > -1 && remembered < TenseCombo->count() ? remembered : otherwise);
    };
    if (state_.Settings().verbTableCustomization) {
        // Template mode: the entries are the user's templates for this context.
        int templates = 0;
        if (Templates) {
            SelectTemplateContext();
            templates = Templates->TemplateCount();
        }
        Deletetemplate1->setEnabled(templates > 0);
        for (int i = 0; i < templates; ++i)
            AddTenseEntry(Templates->TemplateDescription(i), kAllIcon, 0);
        if (templates > 0) selectRemembered(0);
        return;
    }
    pageWriter_->SetSpecialEntries(2);
    try {
        if (gui::toBool(ActiveWord().get(u"pageexist"))) {
            pageWriter_->SetSpecialEntries(3);
            AddTenseEntry(tr("Page layout"), kInfoIcon, 0);
        }
    } catch (const std::exception&) {
        // Neither engine has page layouts: no entry for them.
    }
    AddTenseEntry(tr("<Complete info>"), kInfoIcon, 0);
    AddTenseEntry(tr("<All inflections>"), kAllIcon, 0);
    for (int i = 0; i < n; ++i) {
        // Each value is read anew through the active word, the index applied to tensenames.
        const auto line = [&] { return ActiveWord().getObject(u"tensenames", {i}); };
        const QString caption = gui::getString(line(), u"name");
        const int indent = gui::getInt(line(), u"indent");
        const bool hasTenses = gui::getInt(line().getObject(u"tenses"), u"count") != 0;
        AddTenseEntry(caption, hasTenses ? kLineIcon : kNoIcon, indent);
    }
    selectRemembered(pageWriter_->SpecialEntries() - 1);
}

void TWordFrame::TenseComboChange() {
    const int selected = TenseCombo->currentIndex();
    if (selected < 0) return;
    const BusyCursor busy;
    if (state_.Settings().verbTableCustomization && Templates && Templates->TemplateCount() > 0) {
        pageWriter_->FillTemplate(Templates->TemplatePath(selected), htmlFile_);
        ShowPage();
        return;
    }
    if (pageWriter_->SpecialEntries() == 3 && selected == 0) {
        pageWriter_->AddPageLayout(gui::getString(ActiveWord(), u"page"));
    } else {
        pageWriter_->SelectTenses(selected, TenseCombo->count());
    }
    const QString failure = pageWriter_->WritePage(htmlFile_);
    if (!failure.isEmpty()) {
        QMessageBox::information(this, QApplication::applicationName(), failure);
        return;
    }
    ShowPage();
}

void TWordFrame::SelectTemplateContext() {
    Templates->SelectContext(ProgId(), FilePath(), SilCode(), partOfSpeechIndex_);
}

void TWordFrame::Addtemplate1Click() {
    if (!Templates) return;
    TAddTemplate dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The list may still speak of another part of speech, or of none when the selector lists
    // tenses; a template added there would never be listed.
    SelectTemplateContext();
    QString why;
    if (!Templates->AddTemplate(dialog.Edit1->text(), dialog.Edit2->text(), &why)) {
        // Closing the dialog as if it had worked would leave the user looking for a template
        // that is not there.
        QMessageBox::warning(this, QApplication::applicationName(),
                             tr("The template could not be added from \"%1\".\n\n%2")
                                 .arg(dialog.Edit1->text(), why));
    }
    FillTenseCombo();
}

void TWordFrame::Deletetemplate1Click() {
    const int selected = TenseCombo->currentIndex();
    if (!Templates || !state_.Settings().verbTableCustomization || selected < 0) return;
    Templates->DeleteTemplate(selected);
    FillTenseCombo();
}

void TWordFrame::Gettenselist1Click() {
    const QString tags = pageWriter_->GetTagList();
    if (tags.isEmpty()) return;
    QGuiApplication::clipboard()->setText(tags);
    QMessageBox::information(this, QApplication::applicationName(),
                             tr("Parlan template tags copied to clipboard"), QMessageBox::Ok);
}

void TWordFrame::LinkClicked(const QString& link) {
    if (link.startsWith(u'$')) {
        if (OnForeignWordLink)
            OnForeignWordLink(link.section(u'$', 1, 1), link.section(u'$', 2, 2));
        return;
    }
    WordEdit->setText(link);
    Button1Click();
}

void TWordFrame::Timer1Timer() {
    WebInfoPanel->setVisible(IsInternetConnected() && state_.Settings().onlineOptions);
}

}  // namespace parlan::desktop
