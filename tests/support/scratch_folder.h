#ifndef PARLAN_TESTS_SUPPORT_SCRATCH_FOLDER_H
#define PARLAN_TESTS_SUPPORT_SCRATCH_FOLDER_H

// Scratch folders and a scratch environment, so tests never reach the user's own folders.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace parlan::test {

/// A fresh folder of its own under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    /// Creates the folder; the prefix shows in its name which suite left it, should one remain.
    explicit ScratchFolder(std::string_view prefix = "parlan");
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    /// The folder's path.
    const std::filesystem::path& path() const { return path_; }
    /// A path inside the folder.
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

    /// Writes a file of exactly these bytes inside the folder (folders created as needed).
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

/// Points PARLAN_REGISTRY_DIR, XDG_CONFIG_HOME, XDG_DATA_HOME and HOME into a scratch folder,
/// so nothing a test does reaches the user's own folders, and puts them back on destruction.
class ScratchEnvironment {
public:
    /// The variables point at "registry", "config", "data" and "home" in a new scratch folder;
    /// none of these folders exists yet.
    explicit ScratchEnvironment(std::string_view prefix = "parlan");
    ScratchEnvironment(const ScratchEnvironment&) = delete;
    ScratchEnvironment& operator=(const ScratchEnvironment&) = delete;
    ~ScratchEnvironment();

    /// The scratch folder the variables point into.
    const ScratchFolder& folder() const { return folder_; }
    /// Sets or (with nothing) unsets a variable until the guard ends.
    void set(const char* name, const std::optional<std::string>& value);

private:
    ScratchFolder folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// Makes the environment's folders and points the rest of what a Qt program reads into them:
/// caches, the runtime folder, the offscreen platform unless the caller named another, and a
/// web engine that runs as root (Chromium refuses its sandbox there; the programs never do
/// this).
void prepareProgramEnvironment(ScratchEnvironment& environment);

/// Writes a file of exactly these bytes, creating its folders; throws when that fails.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
/// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);
/// Names of the entries of a folder, sorted.
std::vector<std::string> entryNames(const std::filesystem::path& folder);

}  // namespace parlan::test

#endif
