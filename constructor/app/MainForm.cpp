#include "constructor/app/MainForm.h"

#include <QDesktopServices>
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
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <string>
#include <utility>

#include "constructor/app/BusyProgress.h"
#include "constructor/app/Links.h"
#include "constructor/compiler/CompileForm.h"
#include "constructor/project/ProjectFile.h"
#include "constructor/project/html_constants.h"
#include "constructor/snippets/XmlForm.h"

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

QLabel* LinkLabel(const QString& text, const QString& url, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text), parent);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(label, &QLabel::linkActivated,
                     [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    return label;
}

}  // namespace

TMainForm::TMainForm(QString programFolder, QWidget* parent)
    : QMainWindow(parent), programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("MainForm"));
    CreateActions();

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

    StatusPanel0 = new QLabel(this);
    StatusPanel0->setFixedWidth(128);
    StatusPanel0->setAccessibleName(tr("Project state"));
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setFixedWidth(50);
    StatusPanel1->setAccessibleName(tr("Status"));
    statusBar()->setObjectName(QStringLiteral("TntStatusBar1"));
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1);

    // No project yet: the start page shows until one is made or opened.
    ShowPageControl(false);
    SetModified(false);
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
    connect(FileExit1, &QAction::triggered, this, &QWidget::close);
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
    page->setObjectName(QStringLiteral("TabInfo"));

    GroupAuthor = new QGroupBox(tr("Author info:"), page);
    EditAuthor = new QLineEdit;
    EditEmail = new QLineEdit;
    auto* authorForm = new QFormLayout(GroupAuthor);
    authorForm->addRow(tr("Author:"), EditAuthor);
    authorForm->addRow(tr("Author email:"), EditEmail);

    GroupFile = new QGroupBox(tr("File info:"), page);
    EditName = new QLineEdit;
    EditSIL = new QLineEdit;
    EditFamily = new QLineEdit;
    EditCopyright = new QLineEdit;
    editsummary = new QPlainTextEdit;
    editsummary->setTabChangesFocus(true);
    LinkSil = LinkLabel(tr("(SIL)"), QLatin1String(kLanguageCatalogue), GroupFile);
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

    EditAuthor->setObjectName(QStringLiteral("EditAuthor"));
    EditEmail->setObjectName(QStringLiteral("EditEmail"));
    EditName->setObjectName(QStringLiteral("EditName"));
    EditSIL->setObjectName(QStringLiteral("EditSIL"));
    EditFamily->setObjectName(QStringLiteral("EditFamily"));
    EditCopyright->setObjectName(QStringLiteral("EditCopyright"));
    editsummary->setObjectName(QStringLiteral("editsummary"));

    auto* description = new QGroupBox(tr("Language information"), page);
    HTMLProject = CreatePageEditor(description);
    HTMLProject->setObjectName(QStringLiteral("HTMLProject"));
    HTMLProject->setAccessibleName(tr("Language information"));
    auto* descriptionLayout = new QVBoxLayout(description);
    descriptionLayout->addWidget(HTMLProject);

    auto* left = new QVBoxLayout;
    left->addWidget(GroupAuthor);
    left->addWidget(GroupFile, 1);
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 2);
    layout->addWidget(description, 3);
    return page;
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
    TntComboBox1 = new QComboBox(page);
    TntComboBox1->setObjectName(QStringLiteral("TntComboBox1"));
    LabelTense->setBuddy(TntComboBox1);
    HTMLEdit1 = CreatePageEditor(page);
    HTMLEdit1->setObjectName(QStringLiteral("HTMLEdit1"));
    HTMLEdit1->setAccessibleName(tr("Page"));

    connect(ButtonNewWord, &QPushButton::clicked, this, &TMainForm::ButtonNewWordClick);
    connect(EditWord, &QLineEdit::returnPressed, this, &TMainForm::ButtonNewWordClick);
    connect(ButtonDeleteword, &QPushButton::clicked, this, &TMainForm::ButtonDeletewordClick);
    connect(ListWord, &QListWidget::currentRowChanged, this, [this] {
        if (!showing_) ListWordClick();
    });
    connect(TntComboBox1, &QComboBox::activated, this, [this] {
        if (!showing_) TntComboBox1Click();
    });
    connect(HTMLEdit1, &TPageEditor::Exit, this, &TMainForm::HTMLEdit1Exit);

    auto* side = new QVBoxLayout;
    side->addWidget(ListWord, 1);
    side->addWidget(ButtonDeleteword);
    side->addWidget(EditWord);
    side->addWidget(ButtonNewWord);
    auto* tenseRow = new QHBoxLayout;
    tenseRow->addWidget(LabelTense);
    tenseRow->addWidget(TntComboBox1, 1);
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

void TMainForm::NewProject(bool standard, bool clearEditors) {
    project_.NewProject(standard, LocalPath(UntitledFileName()));
    if (clearEditors) {
        HTMLProject->Clear();
        HTMLEdit1->Clear();
    }
    ShowProject();
    EditTense->clear();
    EditWord->clear();
    CheckAllTenses->setChecked(false);
    ShowProjectKind();
    if (standard) ListTense->setCurrentRow(0);
    ShowPageControl(true);
    SetModified(false);
}

void TMainForm::ShowProject() {
    EditAuthor->setText(QString::fromStdU16String(project_.author));
    EditEmail->setText(QString::fromStdU16String(project_.email));
    EditName->setText(QString::fromStdU16String(project_.name));
    EditSIL->setText(QString::fromStdU16String(project_.code));
    EditFamily->setText(QString::fromStdU16String(project_.family));
    EditCopyright->setText(QString::fromStdU16String(project_.copyright));
    // Long texts show from their beginning.
    for (QLineEdit* edit : {EditAuthor, EditEmail, EditName, EditSIL, EditFamily, EditCopyright})
        edit->setCursorPosition(0);
    editsummary->setPlainText(ForWidget(project_.summary));
    ShowTenses();
    ShowWords();
}

void TMainForm::ShowTenses() {
    showing_ = true;
    const int row = ListTense->currentRow();
    ListTense->clear();
    TntComboBox1->clear();
    for (const TTense& tense : project_.Tenses()) {
        const QString name = QString::fromStdU16String(tense.name);
        ListTense->addItem(QStringLiteral("#%1# -- %2").arg(QString::number(tense.number), name));
        TntComboBox1->addItem(name);
    }
    if (row < ListTense->count()) ListTense->setCurrentRow(row);
    TntComboBox1->setCurrentIndex(project_.SelectedTense());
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
    const bool advanced = !project_.IsStandard();
    PageControl1->setTabVisible(PageControl1->indexOf(TabTenses), advanced);
    LabelTense->setVisible(advanced);
    TntComboBox1->setVisible(advanced);
    PageControl1->setTabVisible(PageControl1->indexOf(TabEditor), !project_.Tenses().empty());
}

void TMainForm::LoadPageIntoEditor() {
    const std::u16string page = project_.LoadCurrentPage();
    if (!page.empty()) HTMLEdit1->SetDocumentHTML(ForWidget(page));
}

void TMainForm::TakeFields() {
    project_.author = EditAuthor->text().toStdU16String();
    project_.email = EditEmail->text().toStdU16String();
    project_.name = EditName->text().toStdU16String();
    project_.code = EditSIL->text().toStdU16String();
    project_.family = EditFamily->text().toStdU16String();
    project_.copyright = EditCopyright->text().toStdU16String();
    project_.summary = FromWidget(editsummary->toPlainText());
    project_.description = FromWidget(HTMLProject->DocumentHTML());
}

void TMainForm::OpenProject(const QString& path) {
    // A file that cannot be read throws before the project changes; one that ends early has
    // filled the project with what it held, which the window shows before the error goes on.
    // The file is read beside the window into a project of its own, taken over when read.
    TProject opened;
    const std::string file = LocalPath(path);
    std::exception_ptr shortFile;
    try {
        RunWithProgress(this, tr("Opening %1...").arg(path), [&](FileProgress& progress) {
            try {
                constructor::OpenProject(opened, file, &progress);
            } catch (const ProjectFileError&) {
                shortFile = std::current_exception();
            }
        });
    } catch (const FileOperationCancelled&) {
        return;
    }
    project_ = std::move(opened);
    opened = TProject();
    ReleaseFreedMemory();  // the project replaced
    ShowOpenedProject();
    if (shortFile) std::rethrow_exception(shortFile);
}

void TMainForm::ShowOpenedProject() {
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
    ShowProjectKind();
    PageControl1->setTabVisible(PageControl1->indexOf(TabEditor), true);
    ShowPageControl(true);
    if (project_.SelectedWord() >= 0) LoadPageIntoEditor();
    SetModified(false);
}

void TMainForm::SaveProjectAs(const QString& path) {
    project_.SetFileName(LocalPath(path));
    SaveProject();
}

void TMainForm::SaveProject() {
    HTMLEdit1Exit();
    TakeFields();
    try {
        RunWithProgress(
            this, tr("Saving %1...").arg(QString::fromStdString(project_.FileName())),
            [this](FileProgress& progress) { constructor::SaveProject(project_, &progress); });
    } catch (const FileOperationCancelled&) {
        SetModified(project_.Modified());
        return;
    } catch (...) {
        // The project stays marked modified: it is not on disk.
        SetModified(project_.Modified());
        throw;
    }
    SetModified(false);
    const QString message = tr("File saved.");
    if (information_)
        information_(message);
    else
        QMessageBox::information(this, windowTitle(), message);
}

void TMainForm::CompileFiles(const QStringList& files) {
    if (files.isEmpty() || !compileForm_) return;
    compileForm_->SetAutoCorrect(CompileAutocorrect->isChecked());
    compileForm_->ClearLog();
    compileForm_->show();
    compileForm_->raise();
    for (const QString& file : files) compileForm_->CompileProject(file);
}

void TMainForm::ApplyFont(const QFont& font) {
    for (QWidget* widget : std::initializer_list<QWidget*>{ListWord, EditWord, ListTense, EditTense,
                                                           GroupAuthor, GroupFile})
        widget->setFont(font);
}

void TMainForm::New1Execute() {
    NewProject(true, true);
}

void TMainForm::New2Execute() {
    NewProject(false, true);
}

void TMainForm::FileOpen1Execute() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open"), QString(), DialogFilter(kSourceFileFilter));
    if (!path.isEmpty()) OpenProject(path);
}

void TMainForm::FileSaveExecute() {
    // Before any project is made or opened there is nothing to save.
    if (project_.FileName().empty()) return;
    if (FromLocalPath(project_.FileName()) == UntitledFileName()) {
        FileSaveAs1Execute();
        return;
    }
    SaveProject();
}

void TMainForm::FileSaveAs1Execute() {
    QFileDialog dialog(this, tr("Save As"), QFileInfo(FromLocalPath(project_.FileName())).path(),
                       DialogFilter(kSourceFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    SaveProjectAs(dialog.selectedFiles().constFirst());
}

void TMainForm::Close1Execute() {
    ShowPageControl(false);
}

void TMainForm::FormatFontExecute() {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, ListWord->font(), this);
    if (ok) ApplyFont(font);
}

void TMainForm::CompileExecute() {
    CompileFiles(QFileDialog::getOpenFileNames(this, tr("Compile"), QString(),
                                               DialogFilter(kSourceFileFilter)));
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
    const std::int64_t before = ChosenTenseNumber();
    if (!project_.AddTense(EditTense->text().toStdU16String())) return;
    ShowTenses();
    ShowProjectKind();
    SetModified(true);
    if (ChosenTenseNumber() != before) LoadPageIntoEditor();
}

void TMainForm::ButtonDeleteTenseClick() {
    const std::int64_t chosen = ChosenTenseNumber();
    if (!project_.DeleteTense(ListTense->currentRow())) return;
    ListTense->setCurrentRow(-1);
    ShowTenses();
    ShowProjectKind();
    SetModified(true);
    // The chooser moved to another tense: the editor must show that tense's page, or the page
    // of the deleted one would be stored under it.
    if (ChosenTenseNumber() != chosen) LoadPageIntoEditor();
}

std::int64_t TMainForm::ChosenTenseNumber() const {
    const int chosen = project_.SelectedTense();
    return chosen < 0 ? kNoTense : project_.Tenses()[static_cast<std::size_t>(chosen)].number;
}

void TMainForm::ButtonNewWordClick() {
    if (project_.AddWord(EditWord->text().toStdU16String()) < 0) return;
    ShowWords();
    SetModified(true);
}

void TMainForm::ButtonDeletewordClick() {
    if (!project_.DeleteWord(ListWord->currentRow())) return;
    ShowWords();
    SetModified(true);
}

void TMainForm::ListWordClick() {
    project_.SelectWord(ListWord->currentRow());
    LoadPageIntoEditor();
}

void TMainForm::TntComboBox1Click() {
    project_.SelectTense(TntComboBox1->currentIndex());
    LoadPageIntoEditor();
}

void TMainForm::HTMLEdit1Exit() {
    try {
        const bool stored = project_.SelectedWord() >= 0 && project_.SelectedTense() >= 0;
        project_.StoreCurrentPage(RemoveLineBreaks(HTMLEdit1->DocumentHTML().toStdU16String()));
        if (stored) SetModified(true);
    } catch (...) {
        // Losing the focus must never raise an error over whatever the author clicked next.
    }
}

}  // namespace parlan::constructor
