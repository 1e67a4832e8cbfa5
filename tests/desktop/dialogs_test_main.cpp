// The dialogs are real widgets: a QApplication on the offscreen platform gives them one without
// a display. Qt's own files (caches, runtime) go into a scratch folder for the whole run; each
// test adds its own scratch registry, data folder and home on top.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>

#include "tests/support/scratch_folder.h"

int main(int argc, char** argv) {
    parlan::test::ScratchEnvironment environment("parlan-dialogs-run");
    const auto& folder = environment.folder();
    for (const char* sub : {"registry", "config", "data", "home", "cache", "runtime"})
        std::filesystem::create_directories(folder / sub);
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    environment.set("XDG_CACHE_HOME", (folder / "cache").string());
    environment.set("XDG_RUNTIME_DIR", (folder / "runtime").string());
    environment.set("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
