#ifndef PARLAN_TESTS_DESKTOP_DESKTOP_FIXTURE_H
#define PARLAN_TESTS_DESKTOP_DESKTOP_FIXTURE_H

// Every desktop test runs on a fresh registry, data folder and home of its own.

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <string>

namespace parlan::testing {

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
