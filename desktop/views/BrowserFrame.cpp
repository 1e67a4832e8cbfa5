/*
 * Shows one local HTML file at a time in a stacked layout that holds a web view or a text browser.
 * The constructor uses the text browser from the start when WebEngine cannot run in this process.
 * Otherwise, a render process that ends abnormally replaces the web view with a text browser.
 * file_ keeps the last path, so the replacement can show that page again.
 */
#include "desktop/views/BrowserFrame.h"

#include <unistd.h>

#include <QStackedLayout>
#include <QTextBrowser>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace parlan::desktop {

bool WebEngineUsable() {
    // Only a root process needs Chromium's sandbox turned off, either by the disable variable or
    // by the no-sandbox flag.
    if (geteuid() != 0) return true;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return true;
    return qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
        .contains(QLatin1String("--no-sandbox"));
}

Tbrowserframe::Tbrowserframe(QWidget* parent) : QWidget(parent) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    if (!WebEngineUsable()) {
        UseTextBrowser();
        return;
    }
    web_ = new QWebEngineView(this);
    web_->setContextMenuPolicy(Qt::NoContextMenu);
    web_->setAccessibleName(tr("Page"));
    stack_->addWidget(web_);
    connect(web_, &QWebEngineView::loadFinished, this, &Tbrowserframe::PageShown);
    // A render process that dies leaves a blank view; the text browser can still show the page.
    connect(web_->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus) FallBackToTextBrowser();
            });
}

void Tbrowserframe::ShowFile(const QString& path) {
    file_ = path;
    if (web_) {
        web_->load(QUrl::fromLocalFile(path));
        return;
    }
    text_->setSource(QUrl::fromLocalFile(path));
    // The text browser gives no load result, so success is signalled at once.
    emit PageShown(true);
}

void Tbrowserframe::FallBackToTextBrowser() {
    if (!web_) return;
    // The call comes from a signal of the view's own page, so the view is deleted later. web_ is
    // cleared first, so ShowFile goes to the text browser.
    web_->deleteLater();
    web_ = nullptr;
    UseTextBrowser();
    if (!file_.isEmpty()) ShowFile(file_);
}

void Tbrowserframe::UseTextBrowser() {
    text_ = new QTextBrowser(this);
    text_->setOpenLinks(false);
    text_->setAccessibleName(tr("Page"));
    stack_->addWidget(text_);
    stack_->setCurrentWidget(text_);
}

}  // namespace parlan::desktop
