#ifndef PARLAN_TESTS_E2E_ENGINE_FIXTURE_H
#define PARLAN_TESTS_E2E_ENGINE_FIXTURE_H

// A test that meets the engines as a client process does: a fresh registry of its own, both
// engine libraries registered with the registration tool, and a scratch folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/automation/com.h"
#include "tests/support/scratch_folder.h"

namespace parlan::testing {

inline std::filesystem::path binDir() {
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

/// Runs a shell command and answers its exit status (-1 when it did not exit).
int runCommand(const std::string& command);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Runs the registration tool over both engine libraries; flags "-u" unregisters.
    int registerEngines(const std::string& flags = "");

    std::optional<test::ScratchEnvironment> environment_;  ///< keeps the test out of user folders
    std::filesystem::path scratch_;                        ///< a fresh folder for the test's files
    std::filesystem::path registryDir_;  ///< the registry the test's engines are registered in
};

}  // namespace parlan::testing

#endif
