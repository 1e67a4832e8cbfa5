// The main window: opening a language extension, selecting its language, and the menus.

#include "desktop/app/MainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>

#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/InfoFrame.h"
#include "desktop/app/views/WordFrame.h"
#include "desktop/core/report/TechnicalInfo.h"
#include "desktop/core/settings/Settings.h"
#include "desktop/dialogs/AboutBox.h"
#include "desktop/dialogs/OptionsForm.h"
#include "gui/Application.h"

namespace parlan::desktop {

QString InstructionsFile() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/readme/index.html");
}

QRect RestoredGeometry(int left, int top, int width, int height, const QSize& minimum,
                       const QRect& available) {
    // In 64 bits: stored values reach the ends of the 32-bit range.
    const auto fit = [](qint64 value, qint64 low, qint64 high) {
        return static_cast<int>(std::clamp(value, low, std::max(low, high)));
    };
    const int w = fit(width, minimum.width(), available.width());
    const int h = fit(height, minimum.height(), available.height());
    return {fit(left, available.left(), qint64{available.left()} + available.width() - w),
            fit(top, available.top(), qint64{available.top()} + available.height() - h), w, h};
}

Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainform"));
    CreateActions();
    CreateLayout();
    // The controls keep their own minimum sizes; without a minimum of its own the window could
    // be made so small that they take all its room and the page is squeezed to nothing.
    const QSize page(240, 180);
    const QSize pageHas = WordFrame1->browserframe1->minimumSizeHint().expandedTo(QSize(0, 0));
    setMinimumSize(minimumSizeHint() + (page - pageHas).expandedTo(QSize(0, 0)));
}

void Tmainform::TntFormCreate() {
    state_.LoadSettings();
    // A font string that does not convert would stop the start at the style sheet, before the
    // pages have their files; its default stands in, and the user is told once all is set up.
    const QStringList fontProblems = state_.RepairFonts();
    const TParlanSettings& s = state_.Settings();
    // The options dialog stores the frame's position and the inner size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect restored =
        screen ? RestoredGeometry(s.windowLeft, s.windowTop, s.windowWidth, s.windowHeight,
                                  minimumSize(), screen->availableGeometry())
               : QRect(s.windowLeft, s.windowTop, s.windowWidth, s.windowHeight);
    move(restored.topLeft());
    resize(restored.size());
    setWindowTitle(ParlanState::StartCaption(tr("<No file>")));

    // The find-infinitive pane waits for an engine that implements morphology, and the web
    // information panel for the view's own timer.
    WordFrame1->WebInfoPanel->hide();
    WordFrame1->FindInfinitiveGroup->hide();
    if (QSplitterHandle* handle = WordFrame1->Splitter2->handle(1)) handle->hide();

    state_.PrepareFolders();
    WordFrame1->Templates = state_.Templates();
    WordFrame1->SetHTMLFile(state_.PageFile(QStringLiteral("verb")));
    InfoFrame1->SetHTMLFile(state_.PageFile(QStringLiteral("info")));
    Instructions->ShowFile(InstructionsFile());
    for (const QString& problem : state_.StartProblems()) gui::Application::ShowException(problem);
    for (const QString& problem : fontProblems) gui::Application::ShowException(problem);
}

Tmainform::~Tmainform() {
    // The view outlives the state it was given as a child widget; the list goes with the state.
    WordFrame1->Templates = nullptr;
    state_.ReleaseEngine();
}

void Tmainform::CreateActions() {
    // Icons come from the desktop's theme; the style's own pictures stand in where it has none.
    const auto icon = [this](const char* name, QStyle::StandardPixmap fallback) {
        return QIcon::fromTheme(QLatin1String(name), style()->standardIcon(fallback));
    };
    FileOpen1 =
        new QAction(icon("document-open", QStyle::SP_DialogOpenButton), tr("&Open..."), this);
    FileOpen1->setShortcut(QKeySequence::Open);
    FileOpen1->setStatusTip(tr("Opens an existing file"));
    FileOpen1->setToolTip(tr("Open"));
    connect(FileOpen1, &QAction::triggered, this, &Tmainform::FileOpen1Execute);

    FileExit1 =
        new QAction(icon("application-exit", QStyle::SP_DialogCloseButton), tr("E&xit"), this);
    FileExit1->setShortcut(QKeySequence::Quit);
    connect(FileExit1, &QAction::triggered, this, &QWidget::close);

    ToolsOptions1 = new QAction(icon("preferences-system", QStyle::SP_FileDialogDetailedView),
                                tr("Options..."), this);
    connect(ToolsOptions1, &QAction::triggered, this, &Tmainform::ToolsOptions1Execute);

    HelpAbout =
        new QAction(icon("help-about", QStyle::SP_MessageBoxInformation), tr("&About..."), this);
    connect(HelpAbout, &QAction::triggered, this, &Tmainform::HelpAboutExecute);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(FileOpen1);
    file->addSeparator();
    file->addAction(FileExit1);
    menuBar()->addMenu(tr("&Tools"))->addAction(ToolsOptions1);
    menuBar()->addMenu(tr("&Help"))->addAction(HelpAbout);
}

void Tmainform::CreateLayout() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);

    mainpanel = new QWidget(central);
    auto* panelLayout = new QVBoxLayout(mainpanel);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(tr("&Language:"), mainpanel);
    LanguageCombo = new QComboBox(mainpanel);
    LanguageCombo->setEditable(false);
    LanguageCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label->setBuddy(LanguageCombo);
    top->addWidget(label);
    top->addWidget(LanguageCombo);
    top->addStretch(1);
    panelLayout->addLayout(top);
    connect(LanguageCombo, &QComboBox::currentIndexChanged, this,
            [this](int) { LanguageComboChange(); });

    PageTabs = new QTabWidget(mainpanel);
    WordFrame1 = new TWordFrame(state_, PageTabs);
    InfoFrame1 = new TInfoFrame(state_.Language(), PageTabs);
    connect(&state_, &ParlanState::languageChanged, InfoFrame1, &TInfoFrame::ShowLanguage);
    PageTabs->addTab(WordFrame1, tr("Conjugations"));
    PageTabs->addTab(InfoFrame1,
                     QIcon::fromTheme(QStringLiteral("dialog-information"),
                                      style()->standardIcon(QStyle::SP_MessageBoxInformation)),
                     tr("Info"));
    panelLayout->addWidget(PageTabs, 1);

    // The instructions lie over the main panel in the same place; while both are visible the
    // instructions are what the user sees.
    Instructions = new Tbrowserframe(central);
    // Its tool bar leaves gaps between the buttons; painted over, the panel below would show
    // through them.
    Instructions->setAutoFillBackground(true);
    // The pages' "Related help topic" links.
    for (Tbrowserframe* pages : {WordFrame1->browserframe1, InfoFrame1->browserframe1})
        connect(pages, &Tbrowserframe::HelpRequested, this, &Tmainform::ShowHelpTopic);
    grid->addWidget(mainpanel, 0, 0);
    grid->addWidget(Instructions, 0, 0);
    Instructions->raise();
    setCentralWidget(central);
    statusBar();
}

void Tmainform::FileOpen1Execute() {
    QFileDialog dialog(this, tr("Open"));
    dialog.setNameFilter(
        tr("Any Parlan language extension (*.xml *.qpm);;"
           "Parlan XML language extension (*.xml);;"
           "Parlan Quick Paradigm Module (*.qpm)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    FileOpen1Accept(dialog.selectedFiles().constFirst());
}

void Tmainform::FileOpen1Accept(const QString& path) {
    const QString progId = ParlanState::EngineProgId(path);
    if (progId.isEmpty()) {
        mainpanel->hide();
        Instructions->show();
        return;
    }
    switch (state_.OpenFile(progId, path)) {
        case ParlanState::OpenResult::NoEngine:
            QMessageBox::warning(
                this, QApplication::applicationName(),
                tr("\"%1\" cannot be opened: the engine for this kind of file (%2) is not "
                   "registered.\n\n%3\n\nRegister the engine with\n    build/bin/parlanreg "
                   "LIBRARY\n(for example build/bin/parlanreg build/bin/lexmon5xml.so "
                   "build/bin/lexmon5qpm.so), or start the program with scripts/run.sh, which "
                   "registers both engines.")
                    .arg(QFileInfo(path).fileName(), progId, state_.EngineError()));
            return;
        case ParlanState::OpenResult::NoLanguages:
            QMessageBox::information(this, QApplication::applicationName(),
                                     tr("\"%1\" holds no language; nothing was changed.")
                                         .arg(QFileInfo(path).fileName()));
            return;
        case ParlanState::OpenResult::NotRegular:
            QMessageBox::information(this, QApplication::applicationName(),
                                     tr("\"%1\" is not a regular file (it is a folder, a pipe, a "
                                        "device or a view of the system); nothing was changed.")
                                         .arg(QFileInfo(path).fileName()));
            return;
        case ParlanState::OpenResult::Opened:
            break;
    }
    mainpanel->show();
    Instructions->hide();

    // The selector is filled from the engine; its change signal would select each language
    // on the way.
    const QSignalBlocker block(LanguageCombo);
    LanguageCombo->clear();
    const int count = state_.LanguageCount();
    for (int i = 0; i < count; ++i) LanguageCombo->addItem(state_.LanguageName(i));
    LanguageCombo->setCurrentIndex(0);
    LanguageComboChange();
}

void Tmainform::LanguageComboChange() {
    const int index = LanguageCombo->currentIndex();
    if (index < 0) return;
    // The views follow the state's signal.
    state_.SelectLanguage(index);
    setWindowTitle(state_.Caption());
}

void Tmainform::ToolsOptions1Execute() {
    TOptionsForm options(this, state_.Settings(), state_.Language(),
                         QString::fromLatin1(kSettingsKey), state_.HtmlFolder());
    options.exec();
}

void Tmainform::ShowHelpTopic(int context) {
    // A window of its own, so the page the link was on stays where the user left it.
    if (!HelpWindow) {
        HelpWindow = new QWidget(this, Qt::Window);
        HelpWindow->setObjectName(QStringLiteral("helpwindow"));
        HelpWindow->setWindowTitle(tr("FreeParlan instructions"));
        auto* layout = new QVBoxLayout(HelpWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        HelpFrame = new Tbrowserframe(HelpWindow);
        layout->addWidget(HelpFrame);
        HelpWindow->resize(640, 480);
    }
    HelpFrame->ShowFile(InstructionsFile(), QStringLiteral("help-%1").arg(context));
    HelpWindow->show();
    HelpWindow->raise();
    HelpWindow->activateWindow();
}

void Tmainform::HelpAboutExecute() {
    ReportFacts facts;
    facts.webEngine = Instructions->UsesWebEngine();
    Taboutbox about(TechnicalReport(state_.Settings(), state_.Language(), facts), this);
    about.exec();
}

}  // namespace parlan::desktop
