// The desktop tests run real widgets, the web view included, on the offscreen platform unless
// the caller names another. Qt's own files (caches, runtime) and the registry, data folder and
// home go into one scratch folder for the whole run; tests add their own on top. Chromium
// refuses to run as root with its sandbox, so the tests switch it off; the program never does.
// Web lookups go to a closed port on the loopback unless a test points them at its own server:
// no test's conjugation asks the maker's endpoint.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "gui/Application.h"
#ifdef PARLAN_PAGE_SCHEMES
#include "desktop/app/views/BrowserFrame.h"
#endif
#ifdef PARLAN_WEB_LOOKUPS
#include "desktop/webinfo/WebLookup.h"
#endif
#include "tests/support/scratch_folder.h"

int main(int argc, char** argv) {
    parlan::test::ScratchEnvironment environment("parlan-desktop-run");
    parlan::test::prepareProgramEnvironment(environment);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#ifdef PARLAN_PAGE_SCHEMES
    parlan::desktop::RegisterPageSchemes();
#endif
#ifdef PARLAN_WEB_LOOKUPS
    parlan::desktop::SetWebEndpoint(QUrl(QStringLiteral("http://127.0.0.1:1")));
#endif
    int result = 0;
    {
        parlan::gui::Application app(argc, argv);
        // An exception that reaches the event loop would open a message box nobody answers;
        // a test that expects one installs a handler of its own.
        parlan::gui::Application::SetExceptionHandler([](const QString& message) {
            ADD_FAILURE() << "unhandled exception reached the event loop: "
                          << message.toStdString();
        });
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
