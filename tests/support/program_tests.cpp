// The run behind every program test main: the scratch environment, one application for all the
// tests, and a loud failure for an exception nobody caught.

#include "tests/support/program_tests.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "gui/Application.h"
#include "tests/support/scratch_folder.h"

namespace parlan::test {

int runProgramTests(int argc, char** argv, const ProgramTestRun& run) {
    ScratchEnvironment environment(run.scratchPrefix);
    prepareProgramEnvironment(environment);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (run.beforeApplication != nullptr) run.beforeApplication();
    int result = 0;
    {
        gui::Application app(argc, argv);
        // An exception that reaches the event loop would open a message box nobody answers;
        // a test that expects one installs a handler of its own.
        gui::Application::SetExceptionHandler([](const QString& message) {
            ADD_FAILURE() << "unhandled exception reached the event loop: "
                          << message.toStdString();
        });
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}

}  // namespace parlan::test
