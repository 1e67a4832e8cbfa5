// freeparlan: open a language extension, pick a language and a word, read its conjugation.

#include <QIcon>

#include <cstdlib>
#include <memory>

#include "desktop/app/MainForm.h"
#include "desktop/app/views/BrowserFrame.h"
#include "desktop/core/report/TechnicalInfo.h"
#include "desktop/webinfo/WebLookup.h"
#include "gui/Application.h"

int main(int argc, char** argv) {
    // The web view shares its graphics context with the widgets; it must be said before the
    // application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    parlan::desktop::RegisterPageSchemes();
    parlan::gui::Application app(argc, argv);
    QCoreApplication::setApplicationName(parlan::desktop::ProgramTitle());
    QGuiApplication::setDesktopFileName(QStringLiteral("freeparlan"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/desktop/app/freeparlan.svg")));

    // Another web endpoint for the information box, for a server of the developer's own; an
    // address that is not http or https leaves the maker's.
    if (const char* endpoint = std::getenv("PARLAN_WEB_ENDPOINT"))
        parlan::desktop::SetWebEndpoint(QUrl(QString::fromLocal8Bit(endpoint)));

    // The window shows first; the web engine, which takes about a second to start, comes after.
    parlan::desktop::Tbrowserframe::DeferWebViews(true);
    auto window = std::make_unique<parlan::desktop::Tmainform>();
    parlan::gui::RunGuarded([&] { window->TntFormCreate(); });
    window->show();
    parlan::desktop::Tbrowserframe::CreateWebViewsAfterFirstPaint(window.get());
    const int result = app.exec();
    // The web views' pages must go before their profile, which lives until the application ends.
    window.reset();
    return result;
}
