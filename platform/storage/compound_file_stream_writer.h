#ifndef PARLAN_PLATFORM_STORAGE_COMPOUND_FILE_STREAM_WRITER_H
#define PARLAN_PLATFORM_STORAGE_COMPOUND_FILE_STREAM_WRITER_H

// Writing a compound file to disk while it is built, for files too large to build in memory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/storage/compound_file_writer.h"

namespace parlan::storage {

/// Writes a compound file to disk while it is built, for files too large to build in memory.
///
/// Each stream's bytes go to the file when the stream is written (a stream of 4096 bytes or
/// more straight to its own sectors, a smaller one into the mini stream, which reaches the file
/// in runs of sectors); only the directory and the allocation tables stay in memory until
/// commit writes them. The file is written under a temporary name beside the target and renamed
/// into place by commit, so the target holds the old file or the whole new one; a writer
/// destroyed without commit leaves nothing behind.
///
/// Names follow the in-memory writer: compared without regard to case, checked when an element
/// is made, and an element written again under a name in use replaces the old one (whose bytes
/// stay in the file, unreferenced).
class CompoundFileStreamWriter {
public:
    /// A storage of the file being written, by its place in the writer.
    using StorageId = std::uint32_t;
    /// The root storage.
    static constexpr StorageId kRoot = 0;

    /// Starts the new file; StorageError when its temporary cannot be created.
    explicit CompoundFileStreamWriter(std::filesystem::path target,
                                      const WriteOptions& options = {});
    CompoundFileStreamWriter(const CompoundFileStreamWriter&) = delete;
    CompoundFileStreamWriter& operator=(const CompoundFileStreamWriter&) = delete;
    ~CompoundFileStreamWriter();

    /// The child storage of that name, if there is one.
    std::optional<StorageId> findStorage(StorageId parent, std::u16string_view name) const;
    /// Opens the child storage of that name or creates it; a stream of that name is replaced.
    StorageId openOrCreateStorage(StorageId parent, std::u16string_view name);
    /// Writes the child stream with that content, replacing any element of the same name.
    void writeStream(StorageId parent, std::u16string_view name,
                     std::span<const std::uint8_t> bytes);

    /// Writes the directory, the tables and the header and renames the file into place. The
    /// writer cannot be used afterwards. A check, when given, reads the complete file (by the
    /// path it is handed) before it replaces the target; what it throws leaves the target as it
    /// was.
    void commit(const std::function<void(const std::filesystem::path& written)>& check = {});

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace parlan::storage

#endif
