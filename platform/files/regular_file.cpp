// Opening and reading files a user names, refusing pipes, devices and the kernel's views so that
// no read blocks or runs on.
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/atomic_file.h"

namespace parlan::files {

namespace {

// The kernel's views of processes and devices show regular files whose size says nothing about
// what reading them gives; some never reach an end.
bool onSystemView(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

NotRegularFileError::NotRegularFileError(const std::filesystem::path& path)
    : std::runtime_error("\"" + path.string() +
                         "\" is not a file stored on disk (it is a folder, a pipe, a device or a "
                         "view of the system) and is not read.") {}

int openRegularFile(const std::filesystem::path& path) {
    // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) throw FileError(path, "open", errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw FileError(path, "read", errno);
    if (!S_ISREG(info.st_mode) || onSystemView(file.get())) throw NotRegularFileError(path);
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw FileError(path, "open", errno);
    return file.release();
}

void requireRegularFile(const std::filesystem::path& path) {
    const Descriptor file(openRegularFile(path));
}

std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path) {
    const Descriptor file(openRegularFile(path));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw FileError(path, "read", errno);
    const auto size = static_cast<std::size_t>(info.st_size);
    std::vector<std::uint8_t> bytes(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(path, "read", errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace parlan::files
