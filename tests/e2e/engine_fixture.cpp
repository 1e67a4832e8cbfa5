/*
 * Implements the fixture's shared steps: a private scratch environment and registry folder per
 * test, and the registration tool run over both engine libraries.
 */
#include "engine_fixture.h"

#include <sys/wait.h>

namespace parlan::testing {

namespace fs = std::filesystem;

int runCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command that ends by a signal answers -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void EngineTest::SetUp() {
    environment_.emplace("parlan-e2e");
    scratch_ = environment_->folder().path();
    registryDir_ = scratch_ / "registry";
    fs::create_directories(registryDir_);
}

void EngineTest::TearDown() {
    CoFreeUnusedLibraries();
    environment_.reset();
}

int EngineTest::registerEngines(const std::string& flags) {
    return runCommand((binDir() / "parlanreg").string() + " " + flags + " " +
                      (binDir() / "lexmon5xml.so").string() + " " +
                      (binDir() / "lexmon5qpm.so").string() + " >/dev/null");
}

}  // namespace parlan::testing
