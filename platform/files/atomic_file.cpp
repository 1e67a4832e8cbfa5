// Writing a file whole or not at all: a locked temporary beside the target, fsync, then rename;
// leftovers of killed writers are cleared.
#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <random>
#include <system_error>
#include <utility>

namespace parlan::files {

namespace {

namespace fs = std::filesystem;

std::string errnoText(int error) {
    return std::generic_category().message(error);
}

// A hidden name beside the target, so a listing of the folder does not show half-written files
// and the rename never crosses a file system.
constexpr std::string_view kLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kSuffixLength = 8;

std::string temporaryPrefix(const fs::path& target) {
    return "." + target.filename().string() + ".";
}

fs::path temporaryName(const fs::path& target, std::mt19937_64& random) {
    std::string suffix(kSuffixLength, '0');
    for (char& c : suffix) c = kLetters[random() % kLetters.size()];
    return target.parent_path() / (temporaryPrefix(target) + suffix);
}

bool isTemporaryOf(const fs::path& target, const std::string& name) {
    const std::string prefix = temporaryPrefix(target);
    return name.size() == prefix.size() + kSuffixLength && name.starts_with(prefix) &&
           name.find_first_not_of(kLetters, prefix.size()) == std::string::npos;
}

}  // namespace

FileError::FileError(const fs::path& path, std::string_view operation, int error)
    : std::runtime_error("cannot " + std::string(operation) + " \"" + path.string() +
                         "\": " + errnoText(error)),
      path_(path),
      error_(error) {}

std::string FileError::reason() const {
    return errnoText(error_);
}

AtomicFile::AtomicFile(fs::path target, const AtomicFileOptions& options)
    : target_(std::move(target)), keepExistingMode_(options.keepExistingMode) {
    if (target_.filename().empty()) throw FileError(target_, "create", EISDIR);
    // Like mkostemp, but with the caller's permissions so that the umask applies as it would to
    // a file opened in place.
    std::random_device entropy;
    std::mt19937_64 random((std::uint64_t{entropy()} << 32) ^ entropy() ^
                           static_cast<std::uint64_t>(::getpid()));
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = temporaryName(target_, random);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     options.newFileMode);
        if (fd_ < 0) {
            if (errno != EEXIST && errno != EINTR) break;
            continue;
        }
        // The lock tells removeLeftoverTemporaries that a live writer owns the file. A remover
        // may have taken the file between its creation and the lock: then its lock is busy or
        // the file has no name left, and the next name is tried.
        struct stat info {};
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd_, &info) == 0 && info.st_nlink > 0) {
            lockFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
            if (lockFd_ >= 0) break;
            const int error = errno;
            ::close(fd_);
            ::unlink(temporary_.c_str());
            fd_ = -1;
            errno = error;
            break;
        }
        ::close(fd_);
        fd_ = -1;
        errno = EEXIST;
    }
    if (fd_ < 0) throw FileError(target_, "create a temporary file for", errno);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
    if (lockFd_ >= 0) ::close(lockFd_);
}

void AtomicFile::write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) throw FileError(target_, "write", EBADF);
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            throw FileError(target_, "write", errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
}

void AtomicFile::write(std::string_view text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void AtomicFile::commit() {
    commit({});
}

void AtomicFile::commit(const std::function<void(const fs::path& written)>& check) {
    if (fd_ < 0) throw FileError(target_, "write", EBADF);
    if (keepExistingMode_) {
        struct stat info {};
        if (::stat(target_.c_str(), &info) == 0 && ::fchmod(fd_, info.st_mode & 07777) != 0)
            throw FileError(target_, "set the mode of", errno);
    }
    if (::fsync(fd_) != 0) throw FileError(target_, "flush", errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) throw FileError(target_, "close", errno);
    if (check) check(temporary_);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw FileError(target_, "replace", errno);
    committed_ = true;
    ::close(std::exchange(lockFd_, -1));
    // Make the rename itself durable; once the new file is in place a folder that cannot be
    // synced is not worth a failure.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

namespace {

// Removes a temporary file that no live writer holds. A live writer holds the lock; one that
// died let go of it. The lock is held while the name goes, so a writer that locks the file
// afterwards finds it nameless and moves on.
void removeIfNoWriterHolds(const fs::directory_entry& entry) {
    std::error_code ignored;
    if (!entry.is_regular_file(ignored)) return;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) fs::remove(entry.path(), ignored);
    ::close(fd);
}

}  // namespace

void removeLeftoverTemporaries(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!isTemporaryOf(target, it->path().filename().string())) continue;
        removeIfNoWriterHolds(*it);
    }
}

void removeLeftoverTemporariesIn(const fs::path& folder,
                                 const std::function<bool(std::string_view name)>& isTarget) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // ".<target>.<suffix>": the target's name lies between the leading dot and the last one.
        if (name.size() < kSuffixLength + 3 || name.front() != '.' ||
            name[name.size() - kSuffixLength - 1] != '.')
            continue;
        const std::string_view target =
            std::string_view(name).substr(1, name.size() - kSuffixLength - 2);
        if (!isTarget(target) || !isTemporaryOf(folder / std::string(target), name)) continue;
        removeIfNoWriterHolds(*it);
    }
}

void writeFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes,
                         const AtomicFileOptions& options) {
    AtomicFile file(path, options);
    file.write(bytes);
    file.commit();
}

void writeFileAtomically(const fs::path& path, std::string_view text,
                         const AtomicFileOptions& options) {
    AtomicFile file(path, options);
    file.write(text);
    file.commit();
}

bool holdsExactly(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<std::uint64_t>(st.st_size) == bytes.size();
    std::array<std::uint8_t, 64 * 1024> chunk{};
    std::size_t at = 0;
    while (same && at < bytes.size()) {
        const ssize_t got = ::read(fd, chunk.data(), std::min(chunk.size(), bytes.size() - at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            same = false;
            break;
        }
        const auto count = static_cast<std::size_t>(got);
        same = std::equal(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at));
        at += count;
    }
    // A file that grew since its size was read is not the same either.
    if (same) {
        std::uint8_t extra = 0;
        ssize_t got = 0;
        do {
            got = ::read(fd, &extra, 1);
        } while (got < 0 && errno == EINTR);
        same = got == 0;
    }
    ::close(fd);
    return same;
}

}  // namespace parlan::files
