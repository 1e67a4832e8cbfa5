#ifndef PARLAN_DESKTOP_APP_VIEWS_BROWSERFRAME_H
#define PARLAN_DESKTOP_APP_VIEWS_BROWSERFRAME_H

// The page viewer: Qt WebEngine shows the program's pages, and the text browser takes over
// when the web view cannot render. Every link of a page goes through the link protocol
// (LinkProtocol.h), whichever of the two shows it.

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QAction;
class QPrinter;
class QStackedLayout;
class QTextBrowser;
class QToolBar;
class QWebEngineView;

namespace parlan::desktop {

struct LinkAction;

/// Makes the schemes of the program's own links ("help:") known to Qt WebEngine, so that a
/// click on such a link reaches the link protocol; call it before the application exists.
void RegisterPageSchemes();

/// Whether Qt WebEngine can run in this process. Chromium ends the whole process when it is
/// started as root with its sandbox on, so there the text browser shows the pages.
bool WebEngineUsable();

/// Shows one HTML file of the html folder at a time and turns link clicks into actions.
class Tbrowserframe : public QWidget {
    Q_OBJECT
public:
    /// The producers of pages: the web view, or the text browser that stands in for it.
    enum Producer { kWebViewProducer = 1, kTextBrowserProducer = 2 };

    explicit Tbrowserframe(QWidget* parent = nullptr);
    ~Tbrowserframe() override;

    /// While on, frames made from then on wait with their web views (and the pages they are
    /// asked to show) until CreateWebViewsAfterFirstPaint lets them go: the web engine's start
    /// costs about a second, which the program's window should not wait for.
    static void DeferWebViews(bool on);
    /// Once `window` has painted for the first time, every waiting frame makes its web view and
    /// loads the page it was asked for; turns the deferral off.
    static void CreateWebViewsAfterFirstPaint(QWidget* window);

    /// Shows the file at path (an absolute path); with the text browser a file that cannot be
    /// read throws files::FileError.
    void ShowFile(const QString& path);
    /// Shows the file at path scrolled to the element of that id (an anchor of the page).
    void ShowFile(const QString& path, const QString& fragment);
    /// The file shown last.
    QString CurrentFile() const { return file_; }
    /// Whether the web view (rather than the text browser) shows the pages.
    bool UsesWebEngine() const { return producer_ == kWebViewProducer; }
    /// The producer in use.
    Producer CurrentProducer() const { return producer_; }
    /// The web view while it is the producer and made, else null.
    QWebEngineView* WebView() const { return web_; }
    /// The text browser once it is the producer, else null.
    QTextBrowser* Viewer() const { return viewer_; }

    /// Shows the current page again (the tool bar's "Refresh").
    void RefreshPage();
    /// Prints the current page after the print dialog (the tool bar's "Print").
    void PrintPage();
    /// Shows the current page in the print preview (the tool bar's "Print preview").
    void PrintPreview();
    /// Whether a print or a print preview of this frame is under way; another is refused
    /// meanwhile (the web view prints one page at a time).
    bool Printing() const;

    /// Hands a link of an outside scheme to the desktop's opener; false for any other link.
    bool OpenExternalLink(const QString& link);
    /// Asks for the help context of a "help:" link; a link without a number does nothing.
    void ShowHelpTopic(const QString& link);

    QToolBar* ToolBar1 = nullptr;
    QAction* BackBtn = nullptr;
    QAction* ForwardBtn = nullptr;
    QAction* ToolButton4 = nullptr;  // Refresh
    QAction* ToolButton1 = nullptr;  // Print preview
    QAction* ToolButton2 = nullptr;  // Print

signals:
    /// A page finished loading. ok is false when the load stopped, which a refused link
    /// navigation reports as well: it is no sign that the web view is broken.
    void PageShown(bool ok);
    /// A link that is the owner's business: a word, or a word link "$CODE$word".
    void LinkClicked(const QString& link);
    /// A "help:" link asked for a help context. The program ships no help file, so nothing
    /// answers it; an owner that has help to show connects here.
    void HelpRequested(int context);

private slots:
    void CreateDeferredWebView();

private:
    bool SelectProducer();
    void ClaimComposedSurface();
    void CreateToolBar();
    void CreateWebView();
    void FallBackToTextBrowser();
    QUrl PageUrl() const;
    void ShowInViewer();
    void Carry(const LinkAction& action);
    void SetPrintActionsEnabled(bool enabled);

    // Holds the frame's print actions off while a print dialog or preview is open.
    class BusyPrinting {
    public:
        explicit BusyPrinting(Tbrowserframe* frame);
        ~BusyPrinting();
        BusyPrinting(const BusyPrinting&) = delete;
        BusyPrinting& operator=(const BusyPrinting&) = delete;

    private:
        QPointer<Tbrowserframe> frame_;
    };

    Producer producer_ = kWebViewProducer;
    QStackedLayout* stack_ = nullptr;
    QWebEngineView* web_ = nullptr;
    QTextBrowser* viewer_ = nullptr;
    // Holds the web view's place while the view waits for the window's first paint.
    QWidget* placeholder_ = nullptr;
    QString file_;
    QString fragment_;  // the anchor the file was asked to show, if any
    // The separator after back and forward, hidden with them.
    QAction* navigationEnd_ = nullptr;
    // The web view prints asynchronously; the printer lives until it reports the end.
    std::unique_ptr<QPrinter> printer_;
    // The print dialogs and previews open now.
    int printDialogs_ = 0;
};

}  // namespace parlan::desktop

#endif
