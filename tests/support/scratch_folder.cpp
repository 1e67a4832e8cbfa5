/*
 * Creates temporary folders that remove themselves, and a guard that redirects environment
 * variables into one while remembering each prior value so its destructor can restore it.
 * prepareProgramEnvironment builds on that guard with Qt's cache and runtime folders and platform
 * settings. writeFile, readFile and entryNames are plain file helpers for tests.
 */
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace parlan::test {

namespace {

// Unset is kept apart from an empty value, so restoring an unset variable unsets it again.
std::optional<std::string> current(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void setVariable(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

}  // namespace

ScratchFolder::ScratchFolder(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X's inside pattern's own buffer, so afterwards pattern holds the
    // real folder name.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder " + pattern);
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Errors are swallowed so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::filesystem::path& name,
                                           std::string_view bytes) const {
    std::filesystem::path file = path_ / name;
    writeFile(file, bytes);
    return file;
}

ScratchEnvironment::ScratchEnvironment(std::string_view prefix) : folder_(prefix) {
    const std::pair<const char*, const char*> variables[] = {
        {"PARLAN_REGISTRY_DIR", "registry"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_DATA_HOME", "data"},
        {"HOME", "home"},
    };
    // Only the variables are set here; the folders themselves are made by
    // prepareProgramEnvironment.
    for (const auto& [name, folder] : variables) set(name, (folder_ / folder).string());
}

ScratchEnvironment::~ScratchEnvironment() {
    // Backwards, so a variable set twice ends with the value it had before the first change.
    for (size_t i = saved_.size(); i-- > 0;) setVariable(saved_[i].first.c_str(), saved_[i].second);
}

void ScratchEnvironment::set(const char* name, const std::optional<std::string>& value) {
    // The old value is saved before each change, even for a name already saved, so every call gets
    // its own entry to undo.
    saved_.emplace_back(name, current(name));
    setVariable(name, value);
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed flush show in the stream's state.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char buffer[4096];
    // The last partial block fails read but leaves gcount set: a 5000-byte file appends 4096, then
    // 904, then stops at gcount 0.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    return text;
}

std::vector<std::string> entryNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting gives tests a stable list.
    std::sort(names.begin(), names.end());
    return names;
}

void prepareProgramEnvironment(ScratchEnvironment& environment) {
    const auto& folder = environment.folder();
    for (const char* sub : {"registry", "config", "data", "home", "cache", "runtime"})
        std::filesystem::create_directories(folder / sub);
    // Runtime folders under the XDG base directory specification must be accessible to their owner
    // only.
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    environment.set("XDG_CACHE_HOME", (folder / "cache").string());
    environment.set("XDG_RUNTIME_DIR", (folder / "runtime").string());
    // A platform the caller already chose is left alone.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) environment.set("QT_QPA_PLATFORM", "offscreen");
    environment.set("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
}

}  // namespace parlan::test
