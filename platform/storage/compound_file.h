#ifndef PARLAN_PLATFORM_STORAGE_COMPOUND_FILE_H
#define PARLAN_PLATFORM_STORAGE_COMPOUND_FILE_H

// Reading compound files: storages, streams and the stamp of the file on disk.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/storage_error.h"

namespace parlan::storage {

/// What a directory element is.
enum class EntryKind { Storage, Stream };

/// One element of a storage as a listing shows it.
struct EntryInfo {
    std::u16string name;
    EntryKind kind = EntryKind::Stream;
    std::uint64_t size = 0;  ///< byte count of a stream; 0 for a storage
};

class Storage;

/// What tells two states of a file on disk apart: another file put in its place under the same
/// name (device, inode) or the same file written since (size, modification time).
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

/// The stamp of the file that path names now (symbolic links followed); nothing when there is
/// no such file or it cannot be looked up.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);

/// A compound file opened for reading (versions 3 and 4).
///
/// Opening reads the header and the allocation table only; directory entries, the mini stream
/// and stream data are read when asked for, so opening a large file to read one stream is cheap.
/// Every structure is checked as it is read: a damaged file gives a StorageError, never a crash,
/// a hang or an allocation larger than the file. A file and the Storage handles taken from it
/// are used from one thread at a time.
class CompoundFile {
public:
    /// Opens a file read-only; other readers and writers may have it open at the same time.
    static CompoundFile open(const std::filesystem::path& path);
    /// Reads a compound file held in memory; label names it in error messages.
    static CompoundFile fromBytes(std::vector<std::uint8_t> bytes, std::string label = "<memory>");

    CompoundFile(CompoundFile&&) noexcept;
    CompoundFile& operator=(CompoundFile&&) noexcept;
    ~CompoundFile();

    /// The root storage.
    Storage root() const;
    /// The format version of the file: 3 (512-byte sectors) or 4 (4096-byte sectors).
    int majorVersion() const;
    /// The path or label the file was opened under.
    const std::string& label() const;
    /// The stamp the file had when it was opened, taken from the open handle, so a file renamed
    /// into place between a look-up of the path and the open cannot be mistaken for the one
    /// opened; nothing for a file read from memory.
    const std::optional<FileStamp>& stamp() const;
    /// An estimate of the memory the file holds in what it has read and kept to read faster
    /// (allocation table, directory, which stream owns which sector). It grows with every part
    /// of the file met for the first time and never shrinks: a file kept open for many reads
    /// holds, in the end, about as much as the metadata of everything read through it.
    std::size_t cacheBytes() const;

    /// Visits every element once, parents before their children, each storage's children in
    /// directory order; an element linked from two places, or two elements of one name in a
    /// storage, are reported as damage.
    void walk(
        const std::function<void(const Storage& parent, const EntryInfo& entry)>& visit) const;

    class Impl;

private:
    explicit CompoundFile(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

/// A storage of an open compound file; the handle keeps the file open.
class Storage {
public:
    /// The storage's own name ("Root Entry" for the root).
    std::u16string name() const;
    /// Names from the root's first child down to this storage; empty for the root.
    const std::vector<std::u16string>& path() const { return path_; }

    /// The children in directory order; two children of one name are reported as damage.
    std::vector<EntryInfo> children() const;
    /// The child of that name (compared without regard to case), if there is one.
    std::optional<EntryInfo> find(std::u16string_view name) const;
    /// True when a stream of that name is a child of this storage.
    bool hasStream(std::u16string_view name) const;
    /// True when a storage of that name is a child of this storage.
    bool hasStorage(std::u16string_view name) const;

    /// The child storage of that name; StorageError when there is none.
    Storage storage(std::u16string_view name) const;
    /// The child storage of that name, if there is one.
    std::optional<Storage> findStorage(std::u16string_view name) const;

    /// Byte count of the child stream of that name; StorageError when there is none.
    std::uint64_t streamSize(std::u16string_view name) const;
    /// The whole content of the child stream of that name; StorageError when there is none.
    std::vector<std::uint8_t> readStream(std::u16string_view name) const;

private:
    friend class CompoundFile;
    Storage(std::shared_ptr<CompoundFile::Impl> file, std::uint32_t id,
            std::vector<std::uint32_t> ancestry, std::vector<std::u16string> path);

    std::shared_ptr<CompoundFile::Impl> file_;
    std::uint32_t id_;
    std::vector<std::uint32_t> ancestry_;  // directory ids from the root down to this storage
    std::vector<std::u16string> path_;
};

}  // namespace parlan::storage

#endif
