#ifndef PARLAN_PLATFORM_STORAGE_STORAGE_ERROR_H
#define PARLAN_PLATFORM_STORAGE_STORAGE_ERROR_H

// The one error of the compound-file layer.

#include <stdexcept>
#include <string>

namespace parlan::storage {

/// Failure of the compound-file layer; names the file and the part of it that is at fault.
class StorageError : public std::runtime_error {
public:
    /// Builds the message "<file>: <part>: <problem>".
    StorageError(std::string file, std::string part, const std::string& problem);

    /// The file (a path, or a label for bytes in memory) the failure concerns.
    const std::string& file() const noexcept { return file_; }
    /// The offending part: a header field, a sector, a directory entry or an element name.
    const std::string& part() const noexcept { return part_; }

private:
    std::string file_;
    std::string part_;
};

}  // namespace parlan::storage

#endif
