#ifndef PARLAN_PLATFORM_FILES_REGULAR_FILE_H
#define PARLAN_PLATFORM_FILES_REGULAR_FILE_H

// Reading the files a user names. A name may lead to a pipe, a device or one of the kernel's
// views of the system, where opening blocks or reading never ends; only regular files stored on
// disk are read, and reading stops at the size the file had when it was opened.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace parlan::files {

/// The file is no regular file stored on disk; the message names it.
class NotRegularFileError : public std::runtime_error {
public:
    explicit NotRegularFileError(const std::filesystem::path& path);
};

/// Opens path for reading without blocking on it and answers the descriptor (close-on-exec,
/// in blocking mode). FileError when it cannot be opened, NotRegularFileError when it is no
/// regular file stored on disk.
int openRegularFile(const std::filesystem::path& path);

/// Throws as openRegularFile does; the file is not kept open.
void requireRegularFile(const std::filesystem::path& path);

/// The bytes of a regular file, up to the size it had when it was opened; throws as
/// openRegularFile does and FileError when reading fails.
std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path);

}  // namespace parlan::files

#endif
