// The error of the compound-file layer, naming the file and the part of it at fault.
#include "platform/storage/storage_error.h"

#include <utility>

namespace parlan::storage {

StorageError::StorageError(std::string file, std::string part, const std::string& problem)
    : std::runtime_error(file + ": " + part + ": " + problem),
      file_(std::move(file)),
      part_(std::move(part)) {}

}  // namespace parlan::storage
