// The constructor's main window: the project's information, tenses and words pages, the menus
// and the file, compile and snippet commands, every change handed to the project model.
#include "constructor/app/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "constructor/app/BusyProgress.h"
#include "constructor/app/Links.h"
#include "constructor/compileform/CompileForm.h"
#include "constructor/compiler/QpmCompiler.h"
#include "constructor/editor/HTMLEdit.h"
#include "constructor/project/ProjectFile.h"
#include "constructor/project/html_constants.h"
#include "constructor/snippets/XmlForm.h"
#include "gui/Application.h"
#include "gui/Files.h"
#include "gui/Links.h"
#include "platform/files/atomic_file.h"
#include "platform/storage/compound_file.h"
#include "platform/storage/element_name.h"

namespace parlan::constructor {

namespace {

/// The guide's folder beside the program and its first page.
constexpr const char* kHelpFolder = "parlan6qpm-help";
constexpr const char* kHelpPage = "index.html";

/// A "description|pattern|description|pattern" filter in the form Qt's file dialogs take.
QString DialogFilter(std::u16string_view filter) {
    const QStringList parts = QString::fromStdU16String(std::u16string(filter)).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    return filters.join(QStringLiteral(";;"));
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString FromLocalPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

/// Pages and the summary keep CR LF between lines, as the file has them; widgets break with LF.
QString ForWidget(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::u16string FromWidget(const QString& text) {
    QString copy = text;
    return copy.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdU16String();
}

/// The widest text an information field is made to show whole: the copyright placeholder.
QString WidestFieldText() {
    return QString::fromStdU16String(std::u16string(kCopyrightPlaceholder));
}

QLabel* LinkLabel(const QString& text, const QString& url, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text), parent);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(label, &QLabel::linkActivated,
                     [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    return label;
}

}  // namespace

TMainForm::TMainForm(QString programFolder, QWidget* parent, const EditorFactory& makeEditor)
    : QMainWindow(parent), programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("MainForm"));
    // The constructor keeps no settings, and its file dialogs must not keep theirs.
    gui::StoreNoQtSettings();
    CreateActions();
    makeEditor_ = makeEditor ? makeEditor : EditorFactory(CreatePageEditor);

    Pages = new QStackedWidget(this);
    FrameStart1 = new TFrameStart(Pages);
    PageControl1 = new QTabWidget(Pages);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabInfo = CreateInfoPage();
    TabTenses = CreateTensesPage();
    TabEditor = CreateWordsPage();
    PageControl1->addTab(TabInfo, tr("Project info"));
    PageControl1->addTab(TabTenses, tr("Tenses/inflections"));
    PageControl1->addTab(TabEditor, tr("Words"));
    Pages->addWidget(FrameStart1);
    Pages->addWidget(PageControl1);
    setCentralWidget(Pages);

    // The panel's text is its accessible name, so a screen reader reads "Modified" itself.
    StatusPanel0 = new QLabel(this);
    StatusPanel0->setFixedWidth(128);
    StatusPanel0->setAccessibleDescription(tr("Project state"));
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setFixedWidth(50);
    StatusPanel1->setAccessibleName(tr("Status"));
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1);

    // No project yet: the start page shows until one is made or opened.
    ShowPageControl(false);
    SetModified(false);
    ConnectFileButtons(HTMLProject);
    ConnectFileButtons(HTMLEdit1);
    UpdateEnabled();
    helpFile_ =
        programFolder_ + u'/' + QLatin1String(kHelpFolder) + u'/' + QLatin1String(kHelpPage);
    HelpMenu->menuAction()->setVisible(QFileInfo::exists(helpFile_));
    resize(900, 640);
}

void TMainForm::CreateActions() {
    auto action = [this](QAction*& target, const char* name, const QString& text,
                         const QKeySequence& key, void (TMainForm::*slot)()) {
        target = new QAction(text, this);
        target->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) target->setShortcut(key);
        if (slot) connect(target, &QAction::triggered, this, slot);
    };
    action(New1, "New1", tr("New standard project"), {}, &TMainForm::New1Execute);
    action(New2, "New2", tr("New advanced project"), {}, &TMainForm::New2Execute);
    action(FileOpen1, "FileOpen1", tr("Open..."), QKeySequence(Qt::CTRL | Qt::Key_O),
           &TMainForm::FileOpen1Execute);
    action(FileSave, "FileSave", tr("Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
           &TMainForm::FileSaveExecute);
    action(FileSaveAs1, "FileSaveAs1", tr("Save As..."), QKeySequence(Qt::Key_F12),
           &TMainForm::FileSaveAs1Execute);
    action(Close1, "Close1", tr("Close project"), {}, &TMainForm::Close1Execute);
    action(FileExit1, "FileExit1", tr("Exit"), {}, nullptr);
    connect(FileExit1, &QAction::triggered, this, [this] { close(); });
    action(FormatFont, "FormatFont", tr("Font..."), {}, &TMainForm::FormatFontExecute);
    action(CompileAutocorrect, "CompileAutocorrect", tr("Auto-correct compile errors."), {},
           nullptr);
    CompileAutocorrect->setCheckable(true);
    CompileAutocorrect->setChecked(true);
    action(Compile, "Compile", tr("Compile..."), QKeySequence(Qt::Key_F9),
           &TMainForm::CompileExecute);
    action(Action1, "Action1", tr("Help contents"), {}, &TMainForm::Action1Execute);
    action(Action2, "Action2", tr("XMLaid"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X),
           &TMainForm::Action2Execute);
    // The snippet aid has no menu entry; its shortcut works because the window holds the action.
    addAction(Action2);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(New1);
    file->addAction(New2);
    file->addAction(FileOpen1);
    file->addSeparator();
    file->addAction(FileSave);
    file->addAction(FileSaveAs1);
    file->addAction(Close1);
    file->addSeparator();
    file->addAction(FileExit1);
    QMenu* format = menuBar()->addMenu(tr("F&ormat"));
    format->addAction(FormatFont);
    QMenu* project = menuBar()->addMenu(tr("&Project"));
    project->addAction(CompileAutocorrect);
    project->addSeparator();
    project->addAction(Compile);
    HelpMenu = menuBar()->addMenu(tr("&Help"));
    HelpMenu->addAction(Action1);
}

QWidget* TMainForm::CreateInfoPage() {
    auto* page = new QWidget;
    CreateAuthorGroup(page);
    CreateFileGroup(page);
    KeepFieldsReadable();
    for (QLineEdit* edit : {EditAuthor, EditEmail, EditName, EditSIL, EditFamily, EditCopyright})
        connect(edit, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    connect(editsummary, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_) SetModified(true);
    });
    QGroupBox* description = CreateDescriptionGroup(page);

    auto* left = new QVBoxLayout;
    left->addWidget(GroupAuthor);
    left->addWidget(GroupFile, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 2);
    layout->addWidget(description, 3);
    // The fields never shrink below their text; a window too narrow for them at a large font
    // scrolls the page rather than clip them.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("TabInfo"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    return scroll;
}

void TMainForm::CreateAuthorGroup(QWidget* page) {
    GroupAuthor = new QGroupBox(tr("Author info:"), page);
    EditAuthor = new QLineEdit;
    EditEmail = new QLineEdit;
    EditAuthor->setObjectName(QStringLiteral("EditAuthor"));
    EditEmail->setObjectName(QStringLiteral("EditEmail"));
    auto* authorForm = new QFormLayout(GroupAuthor);
    authorForm->addRow(tr("Author:"), EditAuthor);
    authorForm->addRow(tr("Author email:"), EditEmail);
}

void TMainForm::CreateFileGroup(QWidget* page) {
    GroupFile = new QGroupBox(tr("File info:"), page);
    EditName = new QLineEdit;
    EditSIL = new QLineEdit;
    EditFamily = new QLineEdit;
    EditCopyright = new QLineEdit;
    editsummary = new QPlainTextEdit;
    editsummary->setTabChangesFocus(true);
    EditName->setObjectName(QStringLiteral("EditName"));
    EditSIL->setObjectName(QStringLiteral("EditSIL"));
    EditFamily->setObjectName(QStringLiteral("EditFamily"));
    EditCopyright->setObjectName(QStringLiteral("EditCopyright"));
    EditCopyright->setPlaceholderText(WidestFieldText());
    editsummary->setObjectName(QStringLiteral("editsummary"));
    LinkSil = LinkLabel(tr("(SIL)"), QLatin1String(gui::kLanguageCatalogue), GroupFile);
    LinkSilCode = LinkLabel(tr("(SIL-code)"), QLatin1String(kCatalogueCodes), GroupFile);
    LinkSilClassification =
        LinkLabel(tr("(SIL classification)"), QLatin1String(kCatalogueFamilies), GroupFile);
    // Labels, fields and the catalogue links in three columns, so the fields line up.
    auto* fileGrid = new QGridLayout(GroupFile);
    auto addRow = [fileGrid](int row, const QString& text, QWidget* field, QLabel* link) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        // A one-line field's label sits beside its text, the summary's at the top of the box.
        const bool tall = qobject_cast<QPlainTextEdit*>(field) != nullptr;
        fileGrid->addWidget(label, row, 0,
                            Qt::AlignLeft | (tall ? Qt::AlignTop : Qt::AlignVCenter));
        if (link) {
            fileGrid->addWidget(field, row, 1);
            fileGrid->addWidget(link, row, 2);
        } else {
            fileGrid->addWidget(field, row, 1, 1, 2);
        }
    };
    addRow(0, tr("Language name:"), EditName, LinkSil);
    addRow(1, tr("Language code:"), EditSIL, LinkSilCode);
    addRow(2, tr("Language family:"), EditFamily, LinkSilClassification);
    addRow(3, tr("Copyright:"), EditCopyright, nullptr);
    addRow(4, tr("Summary:"), editsummary, nullptr);
    fileGrid->setColumnStretch(1, 1);
    fileGrid->setRowStretch(4, 1);
}

QGroupBox* TMainForm::CreateDescriptionGroup(QWidget* page) {
    auto* description = new QGroupBox(tr("Language information"), page);
    HTMLProject = makeEditor_(description);
    HTMLProject->setObjectName(QStringLiteral("HTMLProject"));
    HTMLProject->setAccessibleName(tr("Language information"));
    connect(HTMLProject, &TPageEditor::Edited, this, [this] {
        if (HasProject()) SetModified(true);
    });
    auto* descriptionLayout = new QVBoxLayout(description);
    descriptionLayout->addWidget(HTMLProject);
    return description;
}

QWidget* TMainForm::CreateTensesPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabTenses"));
    ListTense = new QListWidget(page);
    ListTense->setObjectName(QStringLiteral("ListTense"));
    ListTense->setAccessibleName(tr("Tenses"));
    EditTense = new QLineEdit(page);
    EditTense->setObjectName(QStringLiteral("EditTense"));
    EditTense->setAccessibleName(tr("Name of a new tense"));
    EditTense->setPlaceholderText(tr("Tense name"));
    ButtonNewTense = new QPushButton(tr("New tense"), page);
    ButtonDeleteTense = new QPushButton(tr("Delete tense"), page);
    CheckAllTenses = new QCheckBox(tr("Enable all tenses view"), page);
    // Shown as the pages have it, but there is no all-tenses view to enable.
    CheckAllTenses->setEnabled(false);
    connect(ButtonNewTense, &QPushButton::clicked, this, &TMainForm::ButtonNewTenseClick);
    connect(ButtonDeleteTense, &QPushButton::clicked, this, &TMainForm::ButtonDeleteTenseClick);
    connect(EditTense, &QLineEdit::returnPressed, this, &TMainForm::ButtonNewTenseClick);

    auto* side = new QVBoxLayout;
    side->addWidget(EditTense);
    side->addWidget(ButtonNewTense);
    side->addWidget(ButtonDeleteTense);
    side->addSpacing(12);
    side->addWidget(CheckAllTenses);
    side->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(ListTense, 2);
    layout->addLayout(side, 1);
    return page;
}

QWidget* TMainForm::CreateWordsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabEditor"));
    ListWord = new QListWidget(page);
    ListWord->setObjectName(QStringLiteral("ListWord"));
    ListWord->setAccessibleName(tr("Words"));
    ButtonDeleteword = new QPushButton(tr("Delete word"), page);
    EditWord = new QLineEdit(page);
    EditWord->setObjectName(QStringLiteral("EditWord"));
    EditWord->setAccessibleName(tr("New word"));
    EditWord->setPlaceholderText(tr("Word"));
    ButtonNewWord = new QPushButton(tr("New word"), page);
    LabelTense = new QLabel(tr("Tense:"), page);
    TenseChooser = new QComboBox(page);
    TenseChooser->setObjectName(QStringLiteral("TenseChooser"));
    LabelTense->setBuddy(TenseChooser);
    HTMLEdit1 = makeEditor_(page);
    HTMLEdit1->setObjectName(QStringLiteral("HTMLEdit1"));
    HTMLEdit1->setAccessibleName(tr("Page"));

    connect(ButtonNewWord, &QPushButton::clicked, this, &TMainForm::ButtonNewWordClick);
    connect(EditWord, &QLineEdit::returnPressed, this, &TMainForm::ButtonNewWordClick);
    connect(ButtonDeleteword, &QPushButton::clicked, this, &TMainForm::ButtonDeletewordClick);
    connect(ListWord, &QListWidget::currentRowChanged, this, [this] {
        if (!showing_) ListWordClick();
    });
    connect(TenseChooser, &QComboBox::activated, this, [this] {
        if (!showing_) TntComboBox1Click();
    });
    connect(HTMLEdit1, &TPageEditor::Exit, this, &TMainForm::HTMLEdit1Exit);
    // The page is the project's as soon as it is typed into, not only once it is stored.
    connect(HTMLEdit1, &TPageEditor::Edited, this, [this] {
        if (HasProject() && PageChosen()) SetModified(true);
    });

    auto* side = new QVBoxLayout;
    side->addWidget(ListWord, 1);
    side->addWidget(ButtonDeleteword);
    side->addWidget(EditWord);
    side->addWidget(ButtonNewWord);
    auto* tenseRow = new QHBoxLayout;
    tenseRow->addWidget(LabelTense);
    tenseRow->addWidget(TenseChooser, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(tenseRow);
    right->addWidget(HTMLEdit1, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(side, 1);
    layout->addLayout(right, 3);
    return page;
}

void TMainForm::SetToolWindows(TCompileForm* compileForm, TXMLform* xmlForm) {
    compileForm_ = compileForm;
    xmlForm_ = xmlForm;
}

void TMainForm::SetInformationHandler(InformationHandler handler) {
    information_ = std::move(handler);
}

QString TMainForm::UntitledFileName() const {
    return programFolder_ + QStringLiteral("/untitled.txt");
}

void TMainForm::SetModified(bool value) {
    project_.SetModified(value);
    StatusPanel0->setText(value ? tr("Modified") : QString());
    setWindowTitle(tr("Parlan Quick Paradigm Module (QPM) Constructor - %1")
                       .arg(QFileInfo(FromLocalPath(project_.FileName())).fileName()));
}

void TMainForm::ShowPageControl(bool on) {
    Pages->setCurrentWidget(on ? static_cast<QWidget*>(PageControl1) : FrameStart1);
}

void TMainForm::KeepFieldsReadable() {
    for (QLineEdit* edit : {EditAuthor, EditEmail, EditName, EditSIL, EditFamily, EditCopyright})
        edit->installEventFilter(this);
    // The filter sizes them at their first font change; until then the window's font holds.
    for (QLineEdit* edit : {EditAuthor, EditEmail, EditName, EditSIL, EditFamily, EditCopyright}) {
        QEvent fontChange(QEvent::FontChange);
        eventFilter(edit, &fontChange);
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            // The copyright field shows its placeholder whole, the others a good part of it,
            // at whatever size the author's font has; the window grows rather than clip them.
            const QFontMetrics metrics(edit->font());
            const QString text = WidestFieldText();
            const int wanted = edit == EditCopyright
                                   ? metrics.horizontalAdvance(text)
                                   : metrics.horizontalAdvance(text.left(text.size() / 2));
            edit->setMinimumWidth(wanted + 4 * metrics.averageCharWidth());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::UpdateEnabled() {
    const bool open = HasProject();
    for (QAction* action : {FileSave, FileSaveAs1, Close1, Compile}) action->setEnabled(open);
    // Without a chosen word and tense there is no page to type into.
    HTMLEdit1->setEnabled(open && PageChosen());
}

void TMainForm::NewProject(bool standard, bool clearEditors) {
    project_.NewProject(standard, LocalPath(UntitledFileName()));
    diskFile_.clear();
    diskStamp_.reset();
    pageFiles_.clear();
    descriptionFile_.clear();
    if (clearEditors) {
        HTMLProject->Clear();
        HTMLEdit1->Clear();
        project_.description = FromWidget(HTMLProject->DocumentHTML());
    }
    descriptionBaseline_ = HTMLProject->DocumentHTML();
    pageBaseline_ = HTMLEdit1->DocumentHTML();
    ShowProject();
    EditTense->clear();
    EditWord->clear();
    CheckAllTenses->setChecked(false);
    ShowProjectKind();
    if (standard) ListTense->setCurrentRow(0);
    ShowPageControl(true);
    SetModified(false);
    UpdateEnabled();
}

void TMainForm::CloseProject() {
    project_ = TProject();
    diskFile_.clear();
    diskStamp_.reset();
    pageFiles_.clear();
    descriptionFile_.clear();
    HTMLProject->Clear();
    HTMLEdit1->Clear();
    descriptionBaseline_ = HTMLProject->DocumentHTML();
    pageBaseline_ = HTMLEdit1->DocumentHTML();
    ShowProject();
    EditTense->clear();
    EditWord->clear();
    ShowPageControl(false);
    SetModified(false);
    UpdateEnabled();
}

void TMainForm::ShowProject() {
    EditAuthor->setText(QString::fromStdU16String(project_.author));
    EditEmail->setText(QString::fromStdU16String(project_.email));
    EditName->setText(QString::fromStdU16String(project_.name));
    EditSIL->setText(QString::fromStdU16String(project_.code));
    EditFamily->setText(QString::fromStdU16String(project_.family));
    // The placeholder is shown, never held: typing replaces it, and an empty field is the
    // project's placeholder again.
    EditCopyright->setText(project_.copyright == kCopyrightPlaceholder
                               ? QString()
                               : QString::fromStdU16String(project_.copyright));
    // Long texts show from their beginning.
    for (QLineEdit* edit : {EditAuthor, EditEmail, EditName, EditSIL, EditFamily, EditCopyright})
        edit->setCursorPosition(0);
    {
        const QSignalBlocker quiet(editsummary);
        editsummary->setPlainText(ForWidget(project_.summary));
    }
    ShowTenses();
    ShowWords();
}

void TMainForm::ShowTenses() {
    showing_ = true;
    const int row = ListTense->currentRow();
    ListTense->clear();
    TenseChooser->clear();
    for (const TTense& tense : project_.Tenses()) {
        const QString name = QString::fromStdU16String(tense.name);
        ListTense->addItem(QStringLiteral("#%1# -- %2").arg(QString::number(tense.number), name));
        TenseChooser->addItem(name);
    }
    if (row < ListTense->count()) ListTense->setCurrentRow(row);
    TenseChooser->setCurrentIndex(project_.SelectedTense());
    showing_ = false;
}

void TMainForm::ShowWords() {
    showing_ = true;
    ListWord->clear();
    for (const TWord& word : project_.Words())
        ListWord->addItem(QString::fromStdU16String(word.word));
    ListWord->setCurrentRow(project_.SelectedWord());
    showing_ = false;
}

void TMainForm::ShowProjectKind() {
    // A hidden tab stays reachable through Ctrl+Tab unless it is disabled as well.
    const auto showTab = [this](QWidget* tab, bool on) {
        const int index = PageControl1->indexOf(tab);
        PageControl1->setTabVisible(index, on);
        PageControl1->setTabEnabled(index, on);
    };
    const bool advanced = !project_.IsStandard();
    showTab(TabTenses, advanced);
    LabelTense->setVisible(advanced);
    TenseChooser->setVisible(advanced);
    showTab(TabEditor, !project_.Tenses().empty());
}

void TMainForm::LoadPageIntoEditor() {
    const std::u16string page = project_.LoadCurrentPage();
    // Without a chosen page the editor shows an empty one, and takes no typing.
    if (page.empty())
        HTMLEdit1->Clear();
    else
        HTMLEdit1->SetDocumentHTML(ForWidget(page));
    pageBaseline_ = HTMLEdit1->DocumentHTML();
    UpdateEnabled();
}

void TMainForm::TakeFields() {
    project_.author = EditAuthor->text().toStdU16String();
    project_.email = EditEmail->text().toStdU16String();
    project_.name = EditName->text().toStdU16String();
    project_.code = EditSIL->text().toStdU16String();
    project_.family = EditFamily->text().toStdU16String();
    project_.copyright = EditCopyright->text().isEmpty() ? std::u16string(kCopyrightPlaceholder)
                                                         : EditCopyright->text().toStdU16String();
    project_.summary = FromWidget(editsummary->toPlainText());
}

void TMainForm::TakePages() {
    if (!HasProject()) return;
    const QString page = HTMLEdit1->DocumentHTML();
    if (PageChosen() && page != pageBaseline_) {
        project_.StoreCurrentPage(RemoveLineBreaks(page.toStdU16String()));
        pageBaseline_ = page;
        SetModified(true);
    }
    const QString description = HTMLProject->DocumentHTML();
    if (description != descriptionBaseline_) {
        project_.description = FromWidget(description);
        descriptionBaseline_ = description;
        SetModified(true);
    }
}

void TMainForm::WithPages(std::function<void()> work) {
    pending_.push_back(std::move(work));
    if (!flushing_ && !running_) FlushNext();
}

void TMainForm::FlushNext() {
    if (flushing_ || running_) return;
    if (pending_.empty()) {
        emit Settled();
        return;
    }
    flushing_ = true;
    const int round = ++flushRound_;
    // Both editors answer, at once or later, each exactly once.
    auto waiting = std::make_shared<int>(2);
    const QPointer<TMainForm> self(this);
    const auto answered = [self, waiting, round] {
        if (self && self->flushRound_ == round && --*waiting == 0) self->RunNext();
    };
    HTMLEdit1->FlushDocument(answered);
    HTMLProject->FlushDocument(answered);
    if (self && flushing_ && flushRound_ == round) StartPageWait(round);
}

void TMainForm::StartPageWait(int round) {
    if (!waitCursor_) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        waitCursor_ = true;
    }
    QTimer::singleShot(kPageWaitProgressMs, this, [this, round] {
        if (!flushing_ || flushRound_ != round || pageWait_) return;
        pageWait_ =
            new QProgressDialog(tr("Waiting for the page editor to take in what was typed..."),
                                tr("Cancel"), 0, 0, this);
        pageWait_->setObjectName(QStringLiteral("PageWaitDialog"));
        pageWait_->setWindowTitle(windowTitle());
        pageWait_->setWindowModality(Qt::WindowModal);
        pageWait_->setAutoClose(false);
        pageWait_->setAutoReset(false);
        pageWait_->setMinimumDuration(0);
        connect(pageWait_, &QProgressDialog::canceled, this, &TMainForm::CancelPageWait);
        pageWait_->show();
    });
}

void TMainForm::EndPageWait() {
    if (waitCursor_) {
        QApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
    if (pageWait_) {
        pageWait_->disconnect(this);
        pageWait_->deleteLater();
        pageWait_ = nullptr;
    }
}

void TMainForm::CancelPageWait() {
    if (!flushing_) return;
    ++flushRound_;
    flushing_ = false;
    pending_.clear();
    EndPageWait();
    emit Settled();
}

void TMainForm::RunNext() {
    EndPageWait();
    flushing_ = false;
    running_ = true;
    std::function<void()> work = std::move(pending_.front());
    pending_.pop_front();
    gui::RunGuarded([&] {
        TakePages();
        work();
    });
    running_ = false;
    FlushNext();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (closeApproved_) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    // The answer closes the window again, which must happen outside this close: the work is
    // queued here and started from the event loop.
    pending_.emplace_back([this] {
        if (!MaySaveChanges()) return;
        closeApproved_ = true;
        close();
        closeApproved_ = false;
    });
    QTimer::singleShot(0, this, &TMainForm::FlushNext);
}

bool TMainForm::MaySaveChanges() {
    if (!HasProject()) return true;
    TakeFields();
    if (!project_.Modified()) return true;
    // An untitled project has no place on disk yet: it goes by its name alone.
    const QString file = FromLocalPath(project_.FileName());
    const QString named =
        file == UntitledFileName() ? QFileInfo(file).fileName() : QDir::toNativeSeparators(file);
    QMessageBox box(QMessageBox::Warning, windowTitle(), tr("Save changes to %1?").arg(named),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("SaveChangesBox"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveAskingForName();
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

bool TMainForm::SaveAskingForName() {
    if (FromLocalPath(project_.FileName()) == UntitledFileName()) {
        const QString path = ChooseSaveName();
        if (path.isEmpty()) return false;
        project_.SetFileName(LocalPath(path));
    }
    return SaveProject(false);
}

QString TMainForm::StartFolder() const {
    if (HasProject() && FromLocalPath(project_.FileName()) != UntitledFileName())
        return QFileInfo(FromLocalPath(project_.FileName())).absolutePath();
    return lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_;
}

QString TMainForm::ChooseSaveName() {
    QFileDialog dialog(this, tr("Save As"), StartFolder(), DialogFilter(kSourceFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

void TMainForm::OpenProject(const QString& path) {
    const std::string file = LocalPath(path);
    // Taken before the file is read: a change made meanwhile shows as a change later.
    const std::optional<storage::FileStamp> stamp = storage::stampOf(file);
    const QString label = tr("Opening %1...").arg(path);
    // A file that cannot be opened or does not begin as a project is refused from its first
    // bytes, the window as it was. The file is read beside the window.
    std::optional<TProjectSource> source;
    RunWithProgress(this, label, [&](FileProgress&) { source.emplace(file); });
    // The file is read on: the project shown goes first, so that two large projects are never
    // in memory side by side. The callers have asked about its unsaved changes; what is left of
    // it is its file, which the window opens again should this one fail from here.
    const std::string previous =
        HasProject() && diskFile_ == project_.FileName() && diskFile_ != file ? diskFile_
                                                                              : std::string();
    GiveBackProject();
    // Read into a project of its own, taken over when read; one that ends early has been filled
    // with what it held, which the window shows before the error goes on.
    TProject opened;
    std::exception_ptr shortFile;
    try {
        RunWithProgress(this, label, [&](FileProgress& progress) {
            try {
                source->Read(opened, &progress);
            } catch (const ProjectFileError&) {
                shortFile = std::current_exception();
            }
        });
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        source.reset();
        ShowPreviousProject(previous);
        try {
            std::rethrow_exception(failure);
        } catch (const FileOperationCancelled&) {
            return;
        }
    }
    source.reset();
    project_ = std::move(opened);
    diskFile_ = file;
    diskStamp_ = stamp;
    reloadAsked_.reset();
    ShowOpenedProject();
    if (shortFile) std::rethrow_exception(shortFile);
}

void TMainForm::GiveBackProject() {
    project_ = TProject();
    diskFile_.clear();
    diskStamp_.reset();
    reloadAsked_.reset();
    pageFiles_.clear();
    // The list's copies of the words go with them.
    ShowWords();
    ReleaseFreedMemory();
}

void TMainForm::ShowPreviousProject(const std::string& previous) {
    if (!previous.empty()) {
        // As it stands on disk; should it fail as well, the first failure is the one told.
        try {
            OpenProject(FromLocalPath(previous));
        } catch (...) {
        }
        if (HasProject()) return;
    }
    CloseProject();
}

void TMainForm::ShowOpenedProject() {
    pageFiles_.clear();
    descriptionFile_.clear();
    lastFolder_ = QFileInfo(FromLocalPath(project_.FileName())).absolutePath();
    EditTense->clear();
    EditWord->clear();
    CheckAllTenses->setChecked(false);
    ShowProject();
    ListTense->setCurrentRow(project_.Tenses().empty() ? -1 : 0);
    // The description is the file's; a file without one does not inherit the project before.
    if (project_.description.empty())
        HTMLProject->Clear();
    else
        HTMLProject->SetDocumentHTML(ForWidget(project_.description));
    descriptionBaseline_ = HTMLProject->DocumentHTML();
    ShowProjectKind();
    PageControl1->setTabVisible(PageControl1->indexOf(TabEditor), true);
    PageControl1->setTabEnabled(PageControl1->indexOf(TabEditor), true);
    ShowPageControl(true);
    LoadPageIntoEditor();
    SetModified(false);
    UpdateEnabled();
}

void TMainForm::SaveProjectAs(const QString& path) {
    // A name the project could not be saved under does not become its name.
    const std::string before = project_.FileName();
    project_.SetFileName(LocalPath(path));
    try {
        if (!SaveProject()) {
            project_.SetFileName(before);
            SetModified(project_.Modified());
            return;
        }
    } catch (...) {
        project_.SetFileName(before);
        SetModified(true);
        throw;
    }
    lastFolder_ = QFileInfo(path).absolutePath();
}

bool TMainForm::MayOverwrite() {
    if (diskFile_ != project_.FileName() || !diskStamp_) return true;
    const std::optional<storage::FileStamp> now = storage::stampOf(diskFile_);
    // A file gone from disk holds nothing to lose.
    if (!now || *now == *diskStamp_) return true;
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    tr("%1 changed on disk since this window opened or saved it. Overwrite it?")
                        .arg(QDir::toNativeSeparators(FromLocalPath(diskFile_))),
                    QMessageBox::Save | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("OverwriteBox"));
    box.button(QMessageBox::Save)->setText(tr("Overwrite"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

void TMainForm::RememberDiskState() {
    diskFile_ = project_.FileName();
    diskStamp_ = diskFile_.empty() ? std::nullopt : storage::stampOf(diskFile_);
    reloadAsked_.reset();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Asked from the event loop: the question's own window changes the activation again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &TMainForm::CheckDiskOnFocus);
}

void TMainForm::CheckDiskOnFocus() {
    if (askingReload_ || Busy() || QApplication::activeModalWidget() || !HasProject() ||
        !diskStamp_ || diskFile_ != project_.FileName())
        return;
    const std::optional<storage::FileStamp> now = storage::stampOf(diskFile_);
    // Each change is asked about once: an author who keeps his own copy is not asked again at
    // every return to the window (his next save asks before writing over it).
    if (!now || *now == *diskStamp_ || (reloadAsked_ && *reloadAsked_ == *now)) return;
    reloadAsked_ = now;
    askingReload_ = true;
    QMessageBox box(QMessageBox::Question, windowTitle(), tr("The file changed on disk. Reload?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("ReloadBox"));
    box.setDefaultButton(QMessageBox::Yes);
    const bool reload = box.exec() == QMessageBox::Yes;
    askingReload_ = false;
    if (!reload) return;
    const QString path = FromLocalPath(diskFile_);
    WithPages([this, path] { OpenProject(path); });
}

bool TMainForm::SaveProject(bool tell) {
    TakePages();
    TakeFields();
    // Another window or program may have written the file since: its work is not lost unasked.
    if (!MayOverwrite()) return false;
    try {
        RunWithProgress(
            this, tr("Saving %1...").arg(QString::fromStdString(project_.FileName())),
            [this](FileProgress& progress) { constructor::SaveProject(project_, &progress); });
    } catch (const FileOperationCancelled&) {
        SetModified(project_.Modified());
        return false;
    } catch (...) {
        // The project stays marked modified: it is not on disk.
        SetModified(true);
        throw;
    }
    // A save killed before its rename left its temporary beside the file; no live save of
    // this file can own one now that ours is done, and a live one of another program holds
    // the lock that keeps its temporary.
    files::removeLeftoverTemporaries(project_.FileName());
    RememberDiskState();
    SetModified(false);
    UpdateEnabled();
    if (tell) Inform(tr("File saved."));
    return true;
}

void TMainForm::Inform(const QString& message, QMessageBox::Icon icon) {
    if (information_) {
        information_(message);
        return;
    }
    QMessageBox box(icon, windowTitle(), message, QMessageBox::Ok, this);
    box.exec();
}

void TMainForm::CompileFiles(const QStringList& files) {
    if (files.isEmpty() || !compileForm_) return;
    compileForm_->SetAutoCorrect(CompileAutocorrect->isChecked());
    compileForm_->ClearLog();
    compileForm_->BatchStarted();
    compileForm_->show();
    compileForm_->raise();
    try {
        for (const QString& file : files) {
            if (!compileForm_->CompileProject(file)) {
                compileForm_->BatchCancelled();
                return;
            }
        }
    } catch (...) {
        compileForm_->BatchEnded(false);
        throw;
    }
    compileForm_->BatchEnded(true);
}

void TMainForm::ApplyFont(const QFont& font) {
    for (QWidget* widget : std::initializer_list<QWidget*>{ListWord, EditWord, ListTense, EditTense,
                                                           GroupAuthor, GroupFile})
        widget->setFont(font);
}

void TMainForm::New1Execute() {
    WithPages([this] {
        if (MaySaveChanges()) NewProject(true, true);
    });
}

void TMainForm::New2Execute() {
    WithPages([this] {
        if (MaySaveChanges()) NewProject(false, true);
    });
}

void TMainForm::FileOpen1Execute() {
    WithPages([this] {
        if (!MaySaveChanges()) return;
        const QString path = QFileDialog::getOpenFileName(this, tr("Open"), StartFolder(),
                                                          DialogFilter(kSourceFileFilter));
        if (!path.isEmpty()) OpenProject(path);
    });
}

void TMainForm::FileSaveExecute() {
    WithPages([this] {
        // Without a project (none made yet, or closed) there is nothing to save.
        if (!HasProject()) return;
        if (FromLocalPath(project_.FileName()) == UntitledFileName()) {
            const QString path = ChooseSaveName();
            if (!path.isEmpty()) SaveProjectAs(path);
            return;
        }
        SaveProject();
    });
}

void TMainForm::FileSaveAs1Execute() {
    WithPages([this] {
        if (!HasProject()) return;
        const QString path = ChooseSaveName();
        if (!path.isEmpty()) SaveProjectAs(path);
    });
}

void TMainForm::Close1Execute() {
    WithPages([this] {
        if (HasProject() && MaySaveChanges()) CloseProject();
    });
}

void TMainForm::FormatFontExecute() {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, ListWord->font(), this);
    if (ok) ApplyFont(font);
}

void TMainForm::CompileExecute() {
    WithPages([this] {
        if (!HasProject()) return;
        const QStringList files = QFileDialog::getOpenFileNames(this, tr("Compile"), StartFolder(),
                                                                DialogFilter(kSourceFileFilter));
        // The project's own file compiles as the author sees the project, or not at all.
        const QString own = QFileInfo(FromLocalPath(project_.FileName())).absoluteFilePath();
        const bool ownChosen = std::any_of(files.begin(), files.end(), [&](const QString& f) {
            return QFileInfo(f).absoluteFilePath() == own;
        });
        if (ownChosen && !MaySaveChanges()) return;
        CompileFiles(files);
    });
}

void TMainForm::Action1Execute() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile_));
}

void TMainForm::Action2Execute() {
    if (!xmlForm_) return;
    xmlForm_->show();
    xmlForm_->raise();
    xmlForm_->activateWindow();
}

void TMainForm::ButtonNewTenseClick() {
    WithPages([this] {
        const std::int64_t before = ChosenTenseNumber();
        if (!project_.AddTense(EditTense->text().toStdU16String())) return;
        // Cleared as the word field is, so a second Enter adds nothing twice.
        EditTense->clear();
        ShowTenses();
        ShowProjectKind();
        SetModified(true);
        if (ChosenTenseNumber() != before) LoadPageIntoEditor();
    });
}

void TMainForm::ButtonDeleteTenseClick() {
    WithPages([this] {
        const int row = ListTense->currentRow();
        if (row < 0 || row >= static_cast<int>(project_.Tenses().size())) return;
        const std::int32_t number = project_.Tenses()[static_cast<std::size_t>(row)].number;
        const std::int64_t chosen = ChosenTenseNumber();
        if (!project_.DeleteTense(row)) return;
        std::erase_if(pageFiles_,
                      [number](const auto& entry) { return entry.first.second == number; });
        ListTense->setCurrentRow(-1);
        ShowTenses();
        ShowProjectKind();
        SetModified(true);
        // The chooser moved to another tense: the editor must show that tense's page, or the
        // page of the deleted one would be stored under it.
        if (ChosenTenseNumber() != chosen) LoadPageIntoEditor();
    });
}

std::int64_t TMainForm::ChosenTenseNumber() const {
    const int chosen = project_.SelectedTense();
    return chosen < 0 ? kNoTense : project_.Tenses()[static_cast<std::size_t>(chosen)].number;
}

void TMainForm::ButtonNewWordClick() {
    WithPages([this] { AddWordFromEdit(); });
}

void TMainForm::AddWordFromEdit() {
    const QString word = EditWord->text();
    if (word.isEmpty()) return;
    // The compiler's own rule: a word the QPM file cannot hold is refused here, with the
    // reason, rather than stopping a later compilation.
    if (const std::string problem = QpmWordProblem(word.toStdU16String()); !problem.empty())
        throw std::runtime_error(tr("The word \"%1\" cannot be added: %2.")
                                     .arg(word, QString::fromStdString(problem))
                                     .toStdString());
    const std::u16string text = word.toStdU16String();
    const std::vector<TWord>& words = project_.Words();
    if (std::any_of(words.begin(), words.end(), [&](const TWord& w) { return w.word == text; }))
        throw std::runtime_error(
            tr("The word \"%1\" is already in the list.").arg(word).toStdString());
    // Words that differ in letter case only are one word of the compiled file.
    const auto other = std::find_if(words.begin(), words.end(), [&](const TWord& w) {
        return storage::sameElementName(w.word, text);
    });
    const QString merged =
        other == words.end() ? QString() : QString::fromStdU16String(other->word);
    if (project_.AddWord(text) < 0) return;
    ShowWords();
    SetModified(true);
    EditWord->clear();
    if (!merged.isEmpty())
        Inform(tr("The word \"%1\" differs from \"%2\" only in letter case: the compiled file "
                  "holds them as one word, the pages of the later one replacing those of the "
                  "earlier one.")
                   .arg(word, merged),
               QMessageBox::Warning);
}

void TMainForm::ButtonDeletewordClick() {
    WithPages([this] {
        const int row = ListWord->currentRow();
        if (row < 0 || row >= static_cast<int>(project_.Words().size())) return;
        const std::u16string word = project_.Words()[static_cast<std::size_t>(row)].word;
        if (!project_.DeleteWord(row)) return;
        const bool another = std::any_of(project_.Words().begin(), project_.Words().end(),
                                         [&](const TWord& w) { return w.word == word; });
        if (!another)
            std::erase_if(pageFiles_, [&](const auto& entry) { return entry.first.first == word; });
        ShowWords();
        SetModified(true);
        LoadPageIntoEditor();
    });
}

void TMainForm::ListWordClick() {
    // The row is read when the pending page has been stored under the word it belongs to.
    WithPages([this] {
        project_.SelectWord(ListWord->currentRow());
        LoadPageIntoEditor();
    });
}

void TMainForm::TntComboBox1Click() {
    WithPages([this] {
        project_.SelectTense(TenseChooser->currentIndex());
        LoadPageIntoEditor();
    });
}

void TMainForm::HTMLEdit1Exit() {
    // Leaving the editor stores its page; the answer of the editor does it.
    WithPages([] {});
}

QString TMainForm::PageFileName() const {
    if (!PageChosen()) return {};
    const std::pair key{project_.Words()[static_cast<std::size_t>(project_.SelectedWord())].word,
                        static_cast<std::int32_t>(ChosenTenseNumber())};
    const auto found = pageFiles_.find(key);
    return found == pageFiles_.end() ? QString() : found->second;
}

QString* TMainForm::FileSlot(TPageEditor* editor) {
    if (editor == HTMLProject) return &descriptionFile_;
    if (editor != HTMLEdit1 || !PageChosen()) return nullptr;
    return &pageFiles_[{project_.Words()[static_cast<std::size_t>(project_.SelectedWord())].word,
                        static_cast<std::int32_t>(ChosenTenseNumber())}];
}

void TMainForm::SaveEditorToFile(TPageEditor* editor) {
    auto* web = qobject_cast<THTMLEdit*>(editor);
    if (!web) return;
    WithPages([this, web] {
        QString* slot = FileSlot(web);
        if (!slot) return;
        // A page saves to the file it came from or went to before; any other page asks.
        QString path = *slot;
        if (path.isEmpty())
            path = QFileDialog::getSaveFileName(this, tr("Save to file"), StartFolder(),
                                                tr("Web pages (*.htm *.html)"));
        if (path.isEmpty()) return;
        web->SaveToFile(path);
        *slot = QFileInfo(path).absoluteFilePath();
    });
}

void TMainForm::LoadEditorFromFile(TPageEditor* editor) {
    auto* web = qobject_cast<THTMLEdit*>(editor);
    if (!web) return;
    WithPages([this, web] {
        QString* slot = FileSlot(web);
        if (!slot) return;
        const QString path = QFileDialog::getOpenFileName(this, tr("Load from file"), StartFolder(),
                                                          tr("Web pages (*.htm *.html)"));
        if (path.isEmpty() || !web->MayReplaceDocument(THTMLEdit::ReplaceByFileQuestion())) return;
        web->LoadFromFile(path);
        *slot = QFileInfo(path).absoluteFilePath();
    });
}

void TMainForm::ConnectFileButtons(TPageEditor* editor) {
    // The editor keeps one file name for whatever page it shows; the window keeps one per page,
    // so these two buttons run here, after the page is taken.
    auto* web = qobject_cast<THTMLEdit*>(editor);
    if (!web) return;
    disconnect(web->btnSave, &QAction::triggered, web, &THTMLEdit::SaveClick);
    disconnect(web->ToolButton2, &QAction::triggered, web, &THTMLEdit::LoadClick);
    connect(web->btnSave, &QAction::triggered, this, [this, web] { SaveEditorToFile(web); });
    connect(web->ToolButton2, &QAction::triggered, this, [this, web] { LoadEditorFromFile(web); });
}

}  // namespace parlan::constructor
