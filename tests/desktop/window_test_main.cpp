// The program's windows under test: real widgets on the offscreen platform, the web view
// included. Chromium refuses to run as root with its sandbox, so tests switch it off; the
// program itself never does.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>

#include "gui/Application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    parlan::gui::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
