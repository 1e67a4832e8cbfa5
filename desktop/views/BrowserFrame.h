#ifndef PARLAN_DESKTOP_VIEWS_BROWSERFRAME_H
#define PARLAN_DESKTOP_VIEWS_BROWSERFRAME_H

// The page viewer: Qt WebEngine shows the program's pages, and the text browser takes over
// when the web view cannot render.

#include <QString>
#include <QWidget>

class QStackedLayout;
class QTextBrowser;
class QWebEngineView;

namespace parlan::desktop {

/// Whether Qt WebEngine can run in this process. Chromium ends the whole process when it is
/// started as root with its sandbox on, so there the text browser shows the pages.
bool WebEngineUsable();

/// Shows one HTML file of the html folder at a time.
class Tbrowserframe : public QWidget {
    Q_OBJECT
public:
    explicit Tbrowserframe(QWidget* parent = nullptr);

    /// Shows the file at path (an absolute path).
    void ShowFile(const QString& path);
    /// The file shown last.
    QString CurrentFile() const { return file_; }
    /// Whether the web view (rather than the text browser) shows the pages.
    bool UsesWebEngine() const { return web_ != nullptr; }

signals:
    /// A page finished loading (ok is false when it could not be shown).
    void PageShown(bool ok);

private:
    void FallBackToTextBrowser();
    void UseTextBrowser();

    QStackedLayout* stack_ = nullptr;
    QWebEngineView* web_ = nullptr;
    QTextBrowser* text_ = nullptr;
    QString file_;
};

}  // namespace parlan::desktop

#endif
