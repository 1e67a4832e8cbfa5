#ifndef PARLAN_TESTS_DESKTOP_DESKTOP_FIXTURE_H
#define PARLAN_TESTS_DESKTOP_DESKTOP_FIXTURE_H

// Every desktop test runs on a fresh registry, data folder and home of its own.

#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace parlan::testing {

/// The path of a file in the source tree's samples folder (the tests run with
/// PARLAN_TEST_SOURCE_DIR set to the source tree).
inline QString sample(const char* name) {
    return QString::fromUtf8(std::getenv("PARLAN_TEST_SOURCE_DIR")) + QStringLiteral("/samples/") +
           QLatin1String(name);
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// A folder of the scratch area, created on demand.
    QString folder(const std::string& name) const;
    /// The whole contents of a file, as bytes.
    static QByteArray readBytes(const QString& path);

    std::filesystem::path scratch_;
};

}  // namespace parlan::testing

#endif
