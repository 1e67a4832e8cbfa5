// The registry on disk: one text file per root, read without a lock and rewritten whole under
// the root's lock file.
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/files/atomic_file.h"
#include "platform/registry/text_format.h"

namespace parlan::registry {

namespace {

namespace fs = std::filesystem;

std::string errnoText(int error) {
    return std::generic_category().message(error);
}

[[noreturn]] void failOn(const fs::path& path, std::string_view action, int error) {
    throw RegistryError("cannot " + std::string(action) + " \"" + path.string() +
                        "\": " + errnoText(error));
}

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }

private:
    int fd_;
};

// Returns the file's text, or nothing when there is no file (an empty root).
std::optional<std::string> readFile(const fs::path& path) {
    int fd = -1;
    do {
        // Non-blocking, so that a pipe put in the file's place cannot stall the reader.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        failOn(path, "open", errno);
    }
    const FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) failOn(path, "examine", errno);
    if (!S_ISREG(info.st_mode)) {
        throw RegistryError("\"" + path.string() + "\" is not a regular file");
    }
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            failOn(path, "read", errno);
        }
        if (got == 0) break;
        // A file may grow while it is read (someone editing it by hand), hence the check here
        // rather than on its size alone.
        if (text.size() + static_cast<std::size_t>(got) > kMaxFileSize) {
            throw RegistryError("\"" + path.string() + "\" is larger than " +
                                std::to_string(kMaxFileSize) + " bytes");
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

Tree loadFile(const fs::path& path, Root root, std::vector<std::string>* ignored = nullptr) {
    const std::optional<std::string> text = readFile(path);
    if (!text) return Tree();
    if (ignored) return parseTextKeepingGood(*text, root, path.string(), *ignored);
    return parseText(*text, root, path.string());
}

// Replaces the file in one rename, so a reader sees the whole old text or the whole new one and
// a crash leaves at worst a stray temporary file beside an intact registry. Called under the
// root's lock.
void replaceFile(const fs::path& link, std::string_view text) {
    fs::path path = link;
    std::error_code error;
    if (fs::is_symlink(link, error)) {
        path = fs::canonical(link, error);
        if (error) failOn(link, "follow the link", error.value());
    }
    // Settings may hold secrets (a connection string), so a new file is private to its user;
    // an existing file keeps whatever mode its owner gave it.
    // A text the reader would refuse must never replace a file it accepts: every later read,
    // and so every later write, of the root would fail until someone edited the file by hand.
    if (text.size() > kMaxFileSize) {
        throw RegistryError("cannot write \"" + path.string() + "\": the registry would grow to " +
                            std::to_string(text.size()) + " bytes, more than the " +
                            std::to_string(kMaxFileSize) +
                            " bytes a registry file may hold; nothing was changed");
    }
    try {
        files::writeFileAtomically(path, text, files::AtomicFileOptions{.newFileMode = 0600});
    } catch (const files::FileError& failure) {
        throw RegistryError(failure.what());
    }
    // A writer killed between creating its temporary and renaming it leaves the temporary
    // behind. Every temporary of this file is made by a writer holding the root's lock, which
    // the caller holds now, so none of them belongs to a live writer and all can go.
    files::removeLeftoverTemporaries(path);
}

// Holds the exclusive lock of one root. flock locks belong to the open file, so writers in
// other threads of this process wait for it as much as writers in other processes.
class RootLock {
public:
    explicit RootLock(const fs::path& path)
        : file_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (file_.get() < 0) failOn(path, "open", errno);
        while (::flock(file_.get(), LOCK_EX) != 0) {
            if (errno != EINTR) failOn(path, "lock", errno);
        }
    }

private:
    FileDescriptor file_;
};

}  // namespace

fs::path directory() {
    if (const char* dir = environment("PARLAN_REGISTRY_DIR")) return fs::path(dir);
    // The XDG base directory rules say a relative XDG_CONFIG_HOME is to be ignored.
    if (const char* config = environment("XDG_CONFIG_HOME"); config && *config == '/') {
        return fs::path(config) / "parlan" / "registry";
    }
    if (const char* home = environment("HOME")) {
        return fs::path(home) / ".config" / "parlan" / "registry";
    }
    throw RegistryError(
        "no registry folder: none of PARLAN_REGISTRY_DIR, XDG_CONFIG_HOME and HOME is set");
}

fs::path filePath(Root root) {
    return directory() / (std::string(rootName(root)) + ".reg");
}

Tree load(Root root) {
    return loadFile(filePath(root), root);
}

Tree loadKeepingGood(Root root, std::vector<std::string>& ignored) {
    return loadFile(filePath(root), root, &ignored);
}

static void editRoot(Root root, const std::function<void(Tree&)>& change, bool keepingGood) {
    const fs::path path = filePath(root);
    const fs::path folder = path.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw RegistryError("cannot create the folder \"" + folder.string() +
                            "\": " + error.message());
    }
    const RootLock lock(folder / (std::string(rootName(root)) + ".lock"));
    std::vector<std::string> ignored;
    Tree tree = loadFile(path, root, keepingGood ? &ignored : nullptr);
    const std::uint64_t before = tree.revision();
    change(tree);
    if (tree.revision() == before) return;
    replaceFile(path, formatText(tree, root));
}

void edit(Root root, const std::function<void(Tree&)>& change) {
    editRoot(root, change, false);
}

void editKeepingGood(Root root, const std::function<void(Tree&)>& change) {
    editRoot(root, change, true);
}

bool exists(Root root, std::string_view path) {
    return load(root).exists(path);
}

std::vector<std::string> subkeyNames(Root root, std::string_view path) {
    return load(root).subkeyNames(path);
}

std::vector<std::string> valueNames(Root root, std::string_view path) {
    return load(root).valueNames(path);
}

std::optional<ValueType> valueType(Root root, std::string_view path, std::string_view name) {
    return load(root).valueType(path, name);
}

std::optional<std::string> readString(Root root, std::string_view path, std::string_view name) {
    return load(root).readString(path, name);
}

std::optional<std::uint32_t> readDword(Root root, std::string_view path, std::string_view name) {
    return load(root).readDword(path, name);
}

std::optional<std::vector<std::uint8_t>> readBinary(Root root, std::string_view path,
                                                    std::string_view name) {
    return load(root).readBinary(path, name);
}

void createKey(Root root, std::string_view path) {
    edit(root, [&](Tree& tree) { tree.createKey(path); });
}

void writeString(Root root, std::string_view path, std::string_view name, std::string_view value) {
    edit(root, [&](Tree& tree) { tree.writeString(path, name, value); });
}

void writeDword(Root root, std::string_view path, std::string_view name, std::uint32_t value) {
    edit(root, [&](Tree& tree) { tree.writeDword(path, name, value); });
}

void writeBinary(Root root, std::string_view path, std::string_view name,
                 std::span<const std::uint8_t> value) {
    edit(root, [&](Tree& tree) { tree.writeBinary(path, name, value); });
}

bool deleteValue(Root root, std::string_view path, std::string_view name) {
    bool removed = false;
    edit(root, [&](Tree& tree) { removed = tree.deleteValue(path, name); });
    return removed;
}

bool deleteKey(Root root, std::string_view path) {
    bool removed = false;
    edit(root, [&](Tree& tree) { removed = tree.deleteKey(path); });
    return removed;
}

}  // namespace parlan::registry
