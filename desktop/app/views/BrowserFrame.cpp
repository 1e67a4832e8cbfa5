// The page viewer: the web view or, where it cannot render, the text browser, with every link
// answered by the link protocol.

#include "desktop/app/views/BrowserFrame.h"

#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPaintEngine>
#include <QPalette>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedLayout>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "desktop/links/LinkProtocol.h"
#include "platform/files/atomic_file.h"

namespace parlan::desktop {

namespace {

constexpr const char* kHelpScheme = "help";
constexpr int kPlainScreenResolution = 96;

// The web view's page. A page comes from a language file or a template that anyone can write,
// so it only ever shows: a navigation that the user did not start by clicking a link (a
// refresh, a redirect, a form, a frame, a script) goes nowhere and reaches no one.
class TPage : public QWebEnginePage {
public:
    using Decide = std::function<bool(const QUrl& url, NavigationType type)>;

    TPage(Decide decide, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), decide_(std::move(decide)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!isMainFrame) return false;
        return decide_(url, type);
    }

private:
    Decide decide_;
};

// What a shown page may load besides itself: its pictures and its style sheet, from this
// machine's files. Nothing of a page goes out to the network, and no other kind of resource
// (frames, scripts, fonts, objects, pings, prefetches) is fetched at all.
class TResourceGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const bool local = info.requestUrl().isLocalFile();
        switch (info.resourceType()) {
            case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
            case QWebEngineUrlRequestInfo::ResourceTypeImage:
            case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
                if (local) return;
                break;
            default:
                break;
        }
        info.block(true);
    }
};

// The engine starts a navigation to a registered scheme only when someone serves it. Help links
// never load (the link protocol refuses them first), so the server has nothing to give.
class THelpSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
};

// The one profile of the program's pages: nothing kept on disk, no HTTP cache (pages are local
// files that change under the same name), the guard on every request and no page script.
QWebEngineProfile* PageProfile() {
    static QPointer<QWebEngineProfile> profile;
    if (profile) return profile;
    // Off the record: cookies, cache and storage live in memory only, and end with the program.
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setUrlRequestInterceptor(new TResourceGuard(profile));
    profile->installUrlSchemeHandler(kHelpScheme, new THelpSchemeHandler(profile));
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    return profile;
}

// The text browser's resources: like the web view's, a page's pictures and style sheets from
// this machine's files, nothing else and nothing from the network. It reads them on the main
// thread, so only plain files: a pipe or a device under a picture's name would hold the program.
class TTextBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource)
            return {};
        const QUrl resolved = document()->baseUrl().resolved(name);
        if (!resolved.isLocalFile() || !QFileInfo(resolved.toLocalFile()).isFile()) return {};
        return QTextBrowser::loadResource(type, name);
    }
};

// Qt's HTML reader loads a linked style sheet only when the link names its type, which the
// program's pages leave out as browsers allow.
QString TypeStyleSheetLinks(QString page) {
    static const QRegularExpression kUntypedSheet(
        QStringLiteral("<link\\b(?![^>]*\\btype\\s*=)(?=[^>]*\\brel\\s*=\\s*[\"']?stylesheet)"),
        QRegularExpression::CaseInsensitiveOption);
    return page.replace(kUntypedSheet, QStringLiteral("<link type=\"text/css\""));
}

// Fine enough for the screen the frame is on, sharp pixels included.
int PreviewResolution(const QWidget* widget) {
    const QScreen* screen = widget->screen();
    if (screen == nullptr) return kPlainScreenResolution;
    return std::max(kPlainScreenResolution,
                    qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
}

QIcon ThemeIcon(const QWidget* widget, const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(QLatin1String(name), widget->style()->standardIcon(fallback));
}

}  // namespace

void RegisterPageSchemes() {
    QWebEngineUrlScheme help(kHelpScheme);
    help.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    help.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(help);
}

bool WebEngineUsable() {
    if (geteuid() != 0) return true;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return true;
    return qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
        .contains(QLatin1String("--no-sandbox"));
}

namespace {

bool gDeferWebViews = false;
// The frames waiting for their web views; a frame destroyed meanwhile leaves a null pointer.
std::vector<QPointer<Tbrowserframe>>& WaitingFrames() {
    static std::vector<QPointer<Tbrowserframe>> frames;
    return frames;
}

// Lets the waiting frames make their web views once the window has been painted; the window
// may never paint (hidden, or a platform without expose), so a timer lets them go in any case.
class FirstPaintWatch final : public QObject {
public:
    explicit FirstPaintWatch(QWidget* window) : QObject(window) {
        window->installEventFilter(this);
        QTimer::singleShot(kLongestWait, this, &FirstPaintWatch::Release);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Queued, so the views are made after the painted window has reached the screen.
        if (event->type() == QEvent::Paint && !released_) {
            released_ = true;
            QMetaObject::invokeMethod(this, &FirstPaintWatch::Release, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kLongestWait = 2000;

    void Release() {
        std::vector<QPointer<Tbrowserframe>> frames;
        frames.swap(WaitingFrames());
        for (const QPointer<Tbrowserframe>& frame : frames) {
            if (frame) QMetaObject::invokeMethod(frame.data(), "CreateDeferredWebView");
        }
        deleteLater();
    }

    bool released_ = false;
};

}  // namespace

void Tbrowserframe::DeferWebViews(bool on) {
    gDeferWebViews = on;
}

void Tbrowserframe::CreateWebViewsAfterFirstPaint(QWidget* window) {
    gDeferWebViews = false;
    new FirstPaintWatch(window);
}

void Tbrowserframe::CreateDeferredWebView() {
    if (!placeholder_) return;
    delete placeholder_;
    placeholder_ = nullptr;
    if (producer_ != kWebViewProducer) return;
    SelectProducer();
    if (web_ && !file_.isEmpty()) web_->load(PageUrl());
}

Tbrowserframe::Tbrowserframe(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolBar();
    layout->addWidget(ToolBar1);
    stack_ = new QStackedLayout;
    layout->addLayout(stack_, 1);
    producer_ = WebEngineUsable() ? kWebViewProducer : kTextBrowserProducer;
    if (producer_ == kWebViewProducer) ClaimComposedSurface();
    SelectProducer();
}

void Tbrowserframe::ClaimComposedSurface() {
    // The web view draws through an OpenGL surface of its window, and it adds the widget that
    // does so only once its first page loads. A window already shown with a plain surface is
    // then destroyed and made again (it flashes, loses its place and focus, and keys typed
    // meanwhile are lost). A GL widget among the frame's children, never shown, makes the
    // window choose that surface when it is first created. Where the platform has no OpenGL
    // the view draws without it, and the window must keep its plain surface.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (shared == nullptr || !shared->isValid()) return;
    auto* claim = new QOpenGLWidget(this);
    claim->setObjectName(QStringLiteral("composedSurfaceClaim"));
    claim->hide();
}

Tbrowserframe::~Tbrowserframe() = default;

void Tbrowserframe::CreateToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setIconSize(QSize(16, 16));
    const auto add = [this](const QString& hint, const QIcon& icon) {
        QAction* action = ToolBar1->addAction(icon, hint);
        action->setToolTip(hint);
        ToolBar1->widgetForAction(action)->setAccessibleName(hint);
        return action;
    };
    BackBtn = add(tr("Back"), ThemeIcon(this, "go-previous", QStyle::SP_ArrowBack));
    ForwardBtn = add(tr("Forward"), ThemeIcon(this, "go-next", QStyle::SP_ArrowForward));
    navigationEnd_ = ToolBar1->addSeparator();
    ToolButton4 = add(tr("Refresh"), ThemeIcon(this, "view-refresh", QStyle::SP_BrowserReload));
    ToolBar1->addSeparator();
    ToolButton1 = add(tr("Print preview"),
                      ThemeIcon(this, "document-print-preview", QStyle::SP_FileDialogContentsView));
    ToolButton2 = add(tr("Print"), ThemeIcon(this, "document-print", QStyle::SP_FileIcon));
    connect(ToolButton4, &QAction::triggered, this, &Tbrowserframe::RefreshPage);
    connect(ToolButton1, &QAction::triggered, this, &Tbrowserframe::PrintPreview);
    connect(ToolButton2, &QAction::triggered, this, &Tbrowserframe::PrintPage);
    connect(BackBtn, &QAction::triggered, this, [this] {
        if (web_) web_->back();
    });
    connect(ForwardBtn, &QAction::triggered, this, [this] {
        if (web_) web_->forward();
    });
}

bool Tbrowserframe::SelectProducer() {
    if (viewer_) {
        delete viewer_;
        viewer_ = nullptr;
    }
    bool ok = true;
    if (producer_ == kWebViewProducer && gDeferWebViews && !web_ && !placeholder_) {
        placeholder_ = new QWidget(this);
        placeholder_->setAutoFillBackground(true);
        QPalette palette = placeholder_->palette();
        palette.setColor(QPalette::Window, Qt::white);
        placeholder_->setPalette(palette);
        stack_->addWidget(placeholder_);
        stack_->setCurrentWidget(placeholder_);
        WaitingFrames().emplace_back(this);
    } else if (producer_ == kWebViewProducer) {
        if (!web_) CreateWebView();
        ok = web_ != nullptr;
        if (ok) stack_->setCurrentWidget(web_);
    } else {
        if (web_) {
            // A crashed view may still be inside one of its own signals.
            web_->hide();
            web_->deleteLater();
            web_ = nullptr;
        }
        viewer_ = new TTextBrowser(this);
        viewer_->setOpenLinks(false);
        viewer_->setAccessibleName(tr("Page"));
        QPalette palette = viewer_->palette();
        palette.setColor(QPalette::Base, Qt::white);
        viewer_->setPalette(palette);
        connect(viewer_, &QTextBrowser::anchorClicked, this,
                [this](const QUrl& link) { Carry(HotSpotAction(link.toString())); });
        stack_->addWidget(viewer_);
        stack_->setCurrentWidget(viewer_);
    }
    // The frame shows one page and no history: back and forward stay hidden.
    BackBtn->setVisible(false);
    ForwardBtn->setVisible(false);
    navigationEnd_->setVisible(false);
    return ok;
}

void Tbrowserframe::CreateWebView() {
    web_ = new QWebEngineView(this);
    web_->setContextMenuPolicy(Qt::NoContextMenu);
    web_->setAccessibleName(tr("Page"));
    auto* page = new TPage(
        [this](const QUrl& url, QWebEnginePage::NavigationType type) {
            if (type != QWebEnginePage::NavigationTypeLinkClicked) {
                // Only the frame's own load of its file (and a reload of it) goes on.
                const bool own = type == QWebEnginePage::NavigationTypeTyped ||
                                 type == QWebEnginePage::NavigationTypeReload;
                return own && !file_.isEmpty() &&
                       url.adjusted(QUrl::RemoveFragment) == QUrl::fromLocalFile(file_);
            }
            const LinkAction action = NavigationAction(url.toString(QUrl::FullyEncoded), file_);
            if (action.kind == LinkKind::Follow) return true;
            // The owner may show another page in answer; that must not happen inside the
            // engine's own navigation call.
            QMetaObject::invokeMethod(
                this, [this, action] { Carry(action); }, Qt::QueuedConnection);
            return false;
        },
        PageProfile(), web_);
    web_->setPage(page);
    stack_->addWidget(web_);
    connect(web_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        // The frame shows one page and has no back or forward: a history of every page shown
        // would only grow with each conjugation.
        if (web_) web_->history()->clear();
        emit PageShown(ok);
    });
    connect(web_, &QWebEngineView::printFinished, this, [this](bool) {
        printer_.reset();
        SetPrintActionsEnabled(!Printing());
    });
    connect(page->action(QWebEnginePage::Back), &QAction::changed, this,
            [this, page] { BackBtn->setEnabled(page->action(QWebEnginePage::Back)->isEnabled()); });
    connect(page->action(QWebEnginePage::Forward), &QAction::changed, this, [this, page] {
        ForwardBtn->setEnabled(page->action(QWebEnginePage::Forward)->isEnabled());
    });
    // A render process that dies leaves a blank view; the text browser can still show the page.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus) FallBackToTextBrowser();
            });
}

void Tbrowserframe::ShowFile(const QString& path) {
    ShowFile(path, QString());
}

void Tbrowserframe::ShowFile(const QString& path, const QString& fragment) {
    file_ = path;
    fragment_ = fragment;
    if (web_) {
        web_->load(PageUrl());
        return;
    }
    if (placeholder_) return;  // the view loads it once it is made
    ShowInViewer();
}

QUrl Tbrowserframe::PageUrl() const {
    QUrl url = QUrl::fromLocalFile(file_);
    if (!fragment_.isEmpty()) url.setFragment(fragment_);
    return url;
}

void Tbrowserframe::ShowInViewer() {
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly)) {
        const int error = errno != 0 ? errno : ENOENT;
        throw files::FileError(file_.toStdString(), "open", error);
    }
    const QString page = TypeStyleSheetLinks(LimitLinkLines(QString::fromUtf8(file.readAll())));
    // Relative references (pictures, the style sheet) are the page's folder's files.
    viewer_->setSearchPaths({FolderOf(file_)});
    viewer_->document()->setBaseUrl(QUrl::fromLocalFile(file_));
    viewer_->setHtml(page);
    if (!fragment_.isEmpty()) viewer_->scrollToAnchor(fragment_);
    emit PageShown(true);
}

void Tbrowserframe::FallBackToTextBrowser() {
    if (producer_ == kTextBrowserProducer) return;
    producer_ = kTextBrowserProducer;
    SelectProducer();
    if (!file_.isEmpty()) ShowInViewer();
}

void Tbrowserframe::RefreshPage() {
    if (web_) {
        if (!web_->url().isEmpty()) web_->reload();
        return;
    }
    if (!file_.isEmpty() && viewer_) ShowInViewer();
}

void Tbrowserframe::PrintPage() {
    if (Printing()) return;
    if (!web_ && !viewer_) return;
    if (web_ && web_->url().isEmpty()) return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const BusyPrinting busy(this);
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(tr("Print"));
    if (dialog.exec() != QDialog::Accepted) return;
    if (web_) {
        printer_ = std::move(printer);
        web_->print(printer_.get());
        return;
    }
    viewer_->document()->print(printer.get());
}

void Tbrowserframe::PrintPreview() {
    if (Printing()) return;
    if (!web_ && !viewer_) return;
    if (web_ && web_->url().isEmpty()) return;
    QPrinter printer(QPrinter::HighResolution);
    const int paperResolution = printer.resolution();
    // The web view hands each page over as a picture at the printer's resolution: at 1200 dots
    // an inch a page is half a gigabyte, while the preview shows it no finer than the screen.
    printer.setResolution(PreviewResolution(this));
    const int previewResolution = printer.resolution();
    const BusyPrinting busy(this);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(tr("Print preview"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* target) {
        // The preview's own print button paints on paper through the same printer.
        const bool onPaper = target->paintEngine()->type() != QPaintEngine::Picture;
        const int resolution = onPaper ? paperResolution : previewResolution;
        if (target->resolution() != resolution) target->setResolution(resolution);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (!web_) {
            viewer_->document()->print(target);
        } else {
            // The preview paints synchronously; the web view prints in its own time.
            QEventLoop wait;
            connect(web_, &QWebEngineView::printFinished, &wait, &QEventLoop::quit);
            connect(web_, &QObject::destroyed, &wait, &QEventLoop::quit);
            web_->print(target);
            wait.exec();
        }
        QGuiApplication::restoreOverrideCursor();
    });
    preview.exec();
}

bool Tbrowserframe::Printing() const {
    return printer_ != nullptr || printDialogs_ > 0;
}

void Tbrowserframe::SetPrintActionsEnabled(bool enabled) {
    ToolButton1->setEnabled(enabled);
    ToolButton2->setEnabled(enabled);
}

Tbrowserframe::BusyPrinting::BusyPrinting(Tbrowserframe* frame) : frame_(frame) {
    ++frame_->printDialogs_;
    frame_->SetPrintActionsEnabled(false);
}

Tbrowserframe::BusyPrinting::~BusyPrinting() {
    if (!frame_) return;
    --frame_->printDialogs_;
    frame_->SetPrintActionsEnabled(!frame_->Printing());
}

bool Tbrowserframe::OpenExternalLink(const QString& link) {
    if (!IsExternalLink(link)) return false;
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
    return true;
}

void Tbrowserframe::ShowHelpTopic(const QString& link) {
    if (const auto context = HelpContext(link)) emit HelpRequested(*context);
}

void Tbrowserframe::Carry(const LinkAction& action) {
    switch (action.kind) {
        case LinkKind::Follow:
            break;
        case LinkKind::OpenExternal:
            OpenExternalLink(action.text);
            break;
        case LinkKind::Help:
            ShowHelpTopic(action.text);
            break;
        case LinkKind::LinkEvent:
            emit LinkClicked(action.text);
            break;
    }
}

}  // namespace parlan::desktop
