#ifndef PARLAN_TESTS_PLATFORM_REGISTRY_SCRATCH_FOLDER_H
#define PARLAN_TESTS_PLATFORM_REGISTRY_SCRATCH_FOLDER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace parlan::registry::testing {

/// Gives each test a fresh registry folder in PARLAN_REGISTRY_DIR and puts back the
/// environment variables that decide the folder afterwards.
class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Sets or (with nothing) unsets an environment variable until the test ends.
    static void setEnv(const char* name, const std::optional<std::string>& value);

    /// The whole content of a file.
    static std::string slurp(const std::filesystem::path& path);
    /// Writes a file with exactly these bytes.
    static void spit(const std::filesystem::path& path, const std::string& bytes);
    /// Names of the entries of a folder, sorted.
    static std::vector<std::string> entries(const std::filesystem::path& folder);

    std::filesystem::path scratch_;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace parlan::registry::testing

#endif
