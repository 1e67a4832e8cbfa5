// The constructor's window tests run real widgets on the offscreen platform unless the caller
// names another, with the registry, data folder and home in one scratch folder for the run.
// Chromium refuses to run as root with its sandbox, so the tests switch it off; the program
// never does.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "gui/Application.h"
#include "tests/support/scratch_folder.h"

int main(int argc, char** argv) {
    parlan::test::ScratchEnvironment environment("parlan-constructor-run");
    parlan::test::prepareProgramEnvironment(environment);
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
