// Fonts need a GUI application; the offscreen platform gives one without a display. The whole
// process runs with a scratch home so nothing Qt or a test does lands in the user's folders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path home =
        fs::temp_directory_path() / ("parlan-desktop-home-" + std::to_string(getpid()));
    fs::create_directories(home / "registry");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("PARLAN_REGISTRY_DIR", (home / "registry").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    fs::remove_all(home);
    return result;
}
