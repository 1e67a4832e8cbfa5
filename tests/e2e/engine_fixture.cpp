#include "engine_fixture.h"

#include <sys/wait.h>

namespace parlan::testing {

namespace fs = std::filesystem;

int runCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void EngineTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    scratch_ = fs::temp_directory_path() /
               ("parlan-e2e-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(scratch_);
    registryDir_ = scratch_ / "registry";
    fs::create_directories(registryDir_);
    setenv("PARLAN_REGISTRY_DIR", registryDir_.c_str(), 1);
}

void EngineTest::TearDown() {
    CoFreeUnusedLibraries();
    fs::remove_all(scratch_);
}

int EngineTest::registerEngines(const std::string& flags) {
    return runCommand((binDir() / "parlanreg").string() + " " + flags + " " +
                      (binDir() / "lexmon5xml.so").string() + " " +
                      (binDir() / "lexmon5qpm.so").string() + " >/dev/null");
}

}  // namespace parlan::testing
