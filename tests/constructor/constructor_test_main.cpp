// The constructor's window tests run real widgets on the offscreen platform unless the caller
// names another, with the registry, data folder and home in one scratch folder for the run.
// Chromium refuses to run as root with its sandbox, so the tests switch it off; the program
// never does.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>

#include "gui/Application.h"
#include "tests/support/scratch_folder.h"

int main(int argc, char** argv) {
    parlan::test::ScratchEnvironment environment("parlan-constructor-run");
    const auto& folder = environment.folder();
    for (const char* sub : {"registry", "config", "data", "home", "cache", "runtime"})
        std::filesystem::create_directories(folder / sub);
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    environment.set("XDG_CACHE_HOME", (folder / "cache").string());
    environment.set("XDG_RUNTIME_DIR", (folder / "runtime").string());
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) environment.set("QT_QPA_PLATFORM", "offscreen");
    environment.set("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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
