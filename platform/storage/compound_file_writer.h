#ifndef PARLAN_PLATFORM_STORAGE_COMPOUND_FILE_WRITER_H
#define PARLAN_PLATFORM_STORAGE_COMPOUND_FILE_WRITER_H

// Building a compound file in memory and writing it out whole.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/compound_file.h"

namespace parlan::storage {

namespace detail {
struct WriterNode;
struct WriterState;
}  // namespace detail

/// How a compound file is laid out on disk.
struct WriteOptions {
    /// 3 (512-byte sectors, what the project's writers use) or 4 (4096-byte sectors).
    int majorVersion = 3;
};

/// A storage of a compound file being built; the handle stays usable after its storage has been
/// removed from the tree, but nothing written through it then reaches the file.
class StorageBuilder {
public:
    /// The storage's own name ("Root Entry" for the root).
    std::u16string name() const;
    /// The children in directory order (shorter names first, then without regard to case).
    std::vector<EntryInfo> children() const;
    /// The child of that name (compared without regard to case), if there is one.
    std::optional<EntryInfo> find(std::u16string_view name) const;
    /// True when a stream of that name is a child of this storage.
    bool hasStream(std::u16string_view name) const;
    /// The bytes of the child stream of that name; StorageError when there is none.
    const std::vector<std::uint8_t>& streamData(std::u16string_view name) const;

    /// The child storage of that name, if there is one.
    std::optional<StorageBuilder> findStorage(std::u16string_view name) const;
    /// Opens the child storage of that name or creates it; a stream of that name is replaced.
    StorageBuilder openOrCreateStorage(std::u16string_view name);
    /// Creates the child stream with that content, replacing any element of the same name.
    void writeStream(std::u16string_view name, std::vector<std::uint8_t> bytes);
    /// Removes the child of that name with everything below it; false when there is none.
    bool remove(std::u16string_view name);

private:
    friend class CompoundFileWriter;
    StorageBuilder(std::shared_ptr<detail::WriterNode> node,
                   std::shared_ptr<const detail::WriterState> state);

    std::shared_ptr<detail::WriterNode> node_;
    std::shared_ptr<const detail::WriterState> state_;
};

/// Builds a compound file in memory and writes it out whole.
class CompoundFileWriter {
public:
    /// An empty file: a root storage without children.
    CompoundFileWriter();
    /// Loads every storage and stream of an existing file, to change it and write it again.
    static CompoundFileWriter load(const std::filesystem::path& path);
    /// Loads every storage and stream of an opened file.
    static CompoundFileWriter load(const CompoundFile& file);

    CompoundFileWriter(CompoundFileWriter&&) noexcept;
    CompoundFileWriter& operator=(CompoundFileWriter&&) noexcept;
    ~CompoundFileWriter();

    /// The root storage.
    StorageBuilder root();

    /// Writes the file to path atomically: a temporary file beside it, then a rename, so a
    /// reader sees either the old file or the whole new one. A check, when given, reads the
    /// complete file (by the path it is handed) before it replaces path; what it throws leaves
    /// path as it was.
    void commit(const std::filesystem::path& path, const WriteOptions& options = {},
                const std::function<void(const std::filesystem::path& written)>& check = {}) const;
    /// The bytes of the file as commit would write them.
    std::vector<std::uint8_t> toBytes(const WriteOptions& options = {}) const;

private:
    std::shared_ptr<detail::WriterNode> root_;
    std::shared_ptr<detail::WriterState> state_;
};

}  // namespace parlan::storage

#endif
