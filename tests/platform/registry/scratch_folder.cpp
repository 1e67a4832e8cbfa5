/*
 * Implements the fixture that gives each registry test its own temporary folder. SetUp records the
 * three environment variables that can decide where the registry lives, creates a uniquely named
 * folder under the system temp directory and points PARLAN_REGISTRY_DIR at its "registry"
 * subfolder. TearDown puts each saved variable back, unsetting those that were absent, and deletes
 * the folder. The static helpers read, write and list files for the tests' checks.
 */
#include "scratch_folder.h"

#include <cstdlib>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace parlan::registry::testing {

namespace {

// These are saved before any change and restored from the same list, so a test may change any of
// them through setEnv and still leave the environment as it found it.
constexpr const char* kDecisive[] = {"PARLAN_REGISTRY_DIR", "XDG_CONFIG_HOME", "HOME"};

std::optional<std::string> current(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

void ScratchFolderTest::SetUp() {
    for (const char* name : kDecisive) saved_.emplace_back(name, current(name));
    std::string pattern =
        (std::filesystem::temp_directory_path() / "parlan-registry-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern holds the created folder's name
    // once the call returns non-null; on failure the assertion ends SetUp before scratch_ or the
    // variable is set.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    setEnv("PARLAN_REGISTRY_DIR", (scratch_ / "registry").string());
}

void ScratchFolderTest::TearDown() {
    for (const auto& [name, value] : saved_) setEnv(name.c_str(), value);
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

void ScratchFolderTest::setEnv(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

std::string ScratchFolderTest::slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char buffer[4096];
    // The gcount check keeps the last partial block, which sets the fail flag and would otherwise
    // be dropped.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

void ScratchFolderTest::spit(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::vector<std::string> ScratchFolderTest::entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace parlan::registry::testing
