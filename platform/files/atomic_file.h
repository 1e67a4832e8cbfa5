#ifndef PARLAN_PLATFORM_FILES_ATOMIC_FILE_H
#define PARLAN_PLATFORM_FILES_ATOMIC_FILE_H

// Writing a file whole or not at all: a temporary beside it, renamed over it on commit.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace parlan::files {

/// Failure to write or replace a file; the message names the file, the operation and the cause.
class FileError : public std::runtime_error {
public:
    /// Builds the message "cannot <operation> "<path>": <errno text>".
    FileError(const std::filesystem::path& path, std::string_view operation, int error);

    /// The file the failure concerns (the target or its temporary).
    const std::filesystem::path& path() const noexcept { return path_; }
    /// The errno value of the failed call.
    int error() const noexcept { return error_; }
    /// The errno text alone, for writers that word their own messages.
    std::string reason() const;

private:
    std::filesystem::path path_;
    int error_;
};

/// How the replacement of a file is created.
struct AtomicFileOptions {
    /// Permissions of a new file (the process umask applies), as open(2) takes them.
    mode_t newFileMode = 0666;
    /// An existing target passes its permission bits on to the file that replaces it.
    bool keepExistingMode = true;
};

/// A new version of a file, written beside it under a unique name and renamed over it by commit,
/// so readers see the whole old file or the whole new one; without commit the target is untouched.
class AtomicFile {
public:
    /// Creates the temporary file in the target's folder; FileError when that fails.
    explicit AtomicFile(std::filesystem::path target, const AtomicFileOptions& options = {});
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    /// Removes the temporary file unless commit has renamed it into place.
    ~AtomicFile();

    /// The descriptor of the temporary file, for writers that stream through it.
    int fd() const noexcept { return fd_; }
    /// The file that commit replaces.
    const std::filesystem::path& target() const noexcept { return target_; }
    /// Appends bytes to the temporary file; FileError on failure.
    void write(std::span<const std::uint8_t> bytes);
    /// Appends text to the temporary file; FileError on failure.
    void write(std::string_view text);
    /// Flushes the temporary file to disk and renames it over the target; FileError on failure,
    /// in which case the temporary is removed and the target left as it was.
    void commit();
    /// As commit, but check reads the complete temporary (by its path) before it replaces the
    /// target; whatever check throws goes on to the caller with the target left as it was.
    void commit(const std::function<void(const std::filesystem::path& written)>& check);

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    // A second descriptor of the temporary that holds its lock until the rename is done.
    int lockFd_ = -1;
    bool keepExistingMode_ = true;
    bool committed_ = false;
};

/// Removes the temporaries of target that writers killed before their commit left behind.
///
/// Every AtomicFile holds a lock on its temporary from its creation until its rename, which the
/// system releases when the writer dies; a temporary whose lock is held belongs to a live writer
/// and stays. Files that cannot be removed are left.
void removeLeftoverTemporaries(const std::filesystem::path& target);

/// As removeLeftoverTemporaries, for every target in folder whose file name isTarget accepts, in
/// one pass over the folder.
void removeLeftoverTemporariesIn(const std::filesystem::path& folder,
                                 const std::function<bool(std::string_view name)>& isTarget);

/// Replaces the file at path with bytes in one step (see AtomicFile).
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         const AtomicFileOptions& options = {});
/// Replaces the file at path with text in one step (see AtomicFile).
void writeFileAtomically(const std::filesystem::path& path, std::string_view text,
                         const AtomicFileOptions& options = {});

/// Whether the file at path is a regular file (not a link to one) that holds exactly bytes. A
/// writer that would put the same bytes there again leaves it as it is: no write, no sync.
bool holdsExactly(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace parlan::files

#endif
