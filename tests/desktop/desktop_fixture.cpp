/*
 * Gives each desktop test its own scratch folder, named from the process id and the test, with
 * registry, data and home subfolders that PARLAN_REGISTRY_DIR, XDG_DATA_HOME and HOME point at
 * until TearDown removes it.
 */
#include "tests/desktop/desktop_fixture.h"

#include <unistd.h>

#include <QFile>

#include <cstdlib>

#include "platform/automation/com.h"

namespace parlan::testing {

namespace fs = std::filesystem;

void DesktopTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterised test names contain '/', which would otherwise turn one scratch folder into
    // nested ones.
    for (char& c : name)
        if (c == '/') c = '_';
    scratch_ =
        fs::temp_directory_path() / ("parlan-desktop-" + std::to_string(getpid()) + "-" + name);
    // Starts from an empty folder even when one of the same name is left over.
    fs::remove_all(scratch_);
    for (const char* sub : {"registry", "data", "home"}) fs::create_directories(scratch_ / sub);
    setenv("PARLAN_REGISTRY_DIR", (scratch_ / "registry").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
    setenv("HOME", (scratch_ / "home").c_str(), 1);
}

void DesktopTest::TearDown() {
    CoFreeUnusedLibraries();
    fs::remove_all(scratch_);
}

QString DesktopTest::folder(const std::string& name) const {
    const fs::path path = scratch_ / name;
    fs::create_directories(path);
    return QString::fromStdString(path.string());
}

QByteArray DesktopTest::readBytes(const QString& path) {
    QFile file(path);
    // "<missing>" keeps an unreadable file from comparing equal to an empty one.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
}

}  // namespace parlan::testing
