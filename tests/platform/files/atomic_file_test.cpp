/*
 * Tests for writeFileAtomically, AtomicFile, removeLeftoverTemporaries and holdsExactly, each run
 * against a fresh ScratchFolder. Every test prepares files, makes the call, then checks the
 * content with readFile and the folder listing with entryNames, so a stray temporary shows up as
 * an extra name. The AtomicFile tests follow the required order: construct, write through write()
 * or the raw fd, then commit, optionally with a check callback; dropping the object without commit
 * leaves the target alone. Other tests check that failures throw FileError carrying errno, the
 * operation and the path, that modes follow the options and the umask, that links are replaced,
 * and that concurrent readers never see a mixed file.
 */
#include "platform/files/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace parlan::files {
namespace {

namespace fs = std::filesystem;
using test::entryNames;
using test::readFile;
using test::ScratchFolder;

// Uses lstat rather than stat so that a link reports its own mode. Masking with 07777 keeps the
// permission, setuid, setgid and sticky bits and drops the file-type bits. If lstat fails, EXPECT
// records the failure, info stays zeroed and the result is 0.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets the process umask for one test and puts the old one back.
class UmaskScope {
public:
    // umask returns the previous mask, which is stored so the destructor can put it back. The mask
    // is process-wide, so while the scope lives it also applies to any other thread.
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }
    // Copying is deleted so that two objects can never restore the same old mask.
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t old_;
};

struct ReplaceCase {
    const char* name;
    std::optional<std::string> before;  // nothing: no file yet
    std::string after;
};

TEST(AtomicFile, WritesOrReplacesTheWholeFile) {
    // The 100000-byte rows catch a leftover tail from the longer text or a cut-off longer write.
    // The last row is built with an explicit length of 4 so the embedded NUL is kept, which checks
    // that bytes pass through unchanged.
    const ReplaceCase cases[] = {
        {"new file", std::nullopt, "fresh"},
        {"longer text over shorter", "ab", std::string(100000, 'x')},
        {"shorter text over longer", std::string(100000, 'y'), "z"},
        {"empty text", "something", ""},
        {"bytes that are not text", "old", std::string("\0\r\n\xff", 4)},
    };
    for (const ReplaceCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets its own folder, so the listing check below sees only this row's files.
        ScratchFolder folder("parlan-files");
        if (row.before) folder.write("target", *row.before);
        writeFileAtomically(folder / "target", row.after);
        EXPECT_EQ(readFile(folder / "target"), row.after);
        // A listing of exactly one name shows that no temporary was left next to the target.
        EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"target"});
    }
}

TEST(AtomicFile, StreamedWritesReachTheFileOnlyOnCommit) {
    ScratchFolder folder("parlan-files");
    folder.write("target", "old");
    {
        AtomicFile file(folder / "target");
        file.write(std::string_view("new "));
        const std::string more = "and more";
        // Writing straight to the descriptor after write() gives "new and more" below. That shows
        // the bytes from write() had already reached the descriptor, in order, before the raw
        // write.
        ASSERT_EQ(::write(file.fd(), more.data(), more.size()), static_cast<ssize_t>(more.size()));
        // Before commit the target still holds the old bytes.
        EXPECT_EQ(readFile(folder / "target"), "old");
        EXPECT_EQ(entryNames(folder.path()).size(), 2u) << "the temporary sits beside the target";
        // commit runs inside the block, so the destructor that follows must not undo it.
        file.commit();
    }
    EXPECT_EQ(readFile(folder / "target"), "new and more");
    EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"target"});
}

TEST(AtomicFile, WithoutCommitTheTargetIsUntouchedAndNoTemporaryRemains) {
    ScratchFolder folder("parlan-files");
    folder.write("target", "old");
    {
        AtomicFile file(folder / "target");
        file.write(std::string(70000, 'n'));
        // An exception from the middle of a writer unwinds through here.
    }
    // The destructor, reached without commit, discards the written bytes and removes its
    // temporary.
    EXPECT_EQ(readFile(folder / "target"), "old");
    EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"target"});
}

TEST(AtomicFile, LeftoverTemporariesGoAndALiveWritersStays) {
    ScratchFolder folder("parlan-files");
    folder.write("target", "old");
    // Temporaries are named with a dot, the target name, a dot and a suffix. Only the entry with
    // this suffix shape is removed; a shorter suffix and another target's prefix are kept.
    folder.write(".target.Killed01", "what a killed writer left");
    folder.write(".target.short", "only looks alike");
    folder.write(".other.Killed02", "another file's");
    // This writer's temporary already exists when the cleanup runs and must survive it.
    AtomicFile live(folder / "target");
    live.write(std::string_view("in progress"));
    removeLeftoverTemporaries(folder / "target");
    std::vector<std::string> names = entryNames(folder.path());
    EXPECT_EQ(std::count(names.begin(), names.end(), ".target.Killed01"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), ".target.short"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), ".other.Killed02"), 1);
    // The four names are target, .target.short, .other.Killed02 and the live writer's temporary.
    EXPECT_EQ(names.size(), 4u) << "the live writer's temporary stays";
    // Commit still succeeds after the cleanup ran beside it.
    live.commit();
    EXPECT_EQ(readFile(folder / "target"), "in progress");
}

TEST(AtomicFile, ACheckThatFailsLeavesTheTargetAsItWas) {
    ScratchFolder folder("parlan-files");
    folder.write("target", "old");
    AtomicFile file(folder / "target");
    file.write(std::string_view("new"));
    std::string seen;
    // The check receives the path of the complete temporary before it replaces the target. An
    // exception thrown by the check leaves commit and reaches the caller.
    EXPECT_THROW(file.commit([&](const fs::path& written) {
        seen = readFile(written);
        throw std::runtime_error("not good");
    }),
                 std::runtime_error);
    EXPECT_EQ(seen, "new") << "the check reads the complete new file";
    EXPECT_EQ(readFile(folder / "target"), "old");
}

struct FailureCase {
    const char* name;
    // Each row builds its own bad situation inside the folder and returns the path to write.
    std::function<fs::path(const ScratchFolder&)> target;  // prepares the folder, names the target
    const char* operation;                                 // the message names it
    int error;
};

TEST(AtomicFile, AFailedWriteLeavesEverythingAsItWasAndSaysWhy) {
    // The rows fail at different steps. A missing folder fails when the temporary is created
    // (ENOENT). A non-empty directory as target fails at the replace step (EISDIR). A regular file
    // used as the parent gives ENOTDIR. A path ending in a separator has no file name and gives
    // EISDIR.
    const FailureCase cases[] = {
        {"folder does not exist", [](const ScratchFolder& f) { return f / "missing" / "target"; },
         "create a temporary file for", ENOENT},
        {"target is a folder",
         [](const ScratchFolder& f) {
             f.write("target/inside", "kept");
             return f / "target";
         },
         "replace", EISDIR},
        {"folder is a file",
         [](const ScratchFolder& f) {
             f.write("plain", "kept");
             return f / "plain" / "target";
         },
         "create a temporary file for", ENOTDIR},
        {"no file name", [](const ScratchFolder& f) { return f.path() / ""; }, "create", EISDIR},
    };
    for (const FailureCase& row : cases) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder("parlan-files");
        const fs::path target = row.target(folder);
        // Taking the listing first lets the check below detect any temporary that a failed write
        // left behind.
        const std::vector<std::string> before = entryNames(folder.path());
        try {
            writeFileAtomically(target, std::string_view("new"));
            // This line runs only if no exception was thrown.
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            // The exception carries the errno value, and its message names the operation, the path
            // and the strerror text.
            EXPECT_EQ(error.error(), row.error);
            const std::string message = error.what();
            EXPECT_NE(message.find(row.operation), std::string::npos) << message;
            EXPECT_NE(message.find(target.string()), std::string::npos) << message;
            EXPECT_NE(message.find(std::strerror(row.error)), std::string::npos) << message;
        }
        EXPECT_EQ(entryNames(folder.path()), before);
        // The contents of pre-existing files are checked only in the rows that created them.
        if (fs::exists(folder / "target" / "inside")) {
            EXPECT_EQ(readFile(folder / "target" / "inside"), "kept");
        }
        if (fs::exists(folder / "plain")) {
            EXPECT_EQ(readFile(folder / "plain"), "kept");
        }
    }
}

struct ModeCase {
    const char* name;
    std::optional<mode_t> existing;  // nothing: no file yet
    AtomicFileOptions options;
    mode_t expected;
};

TEST(AtomicFile, PermissionsOfNewAndReplacedFiles) {
    // Fixing the umask at 022 makes the expected modes independent of the environment that runs
    // the test.
    const UmaskScope umask(022);
    // With the default options, an existing file's mode wins over newFileMode (0640 stays 0640).
    // With keepExistingMode false, the replacement gets the same mode as a new default file.
    const ModeCase cases[] = {
        {"new file, default", std::nullopt, {}, 0644},
        {"new file, private", std::nullopt, {.newFileMode = 0600}, 0600},
        {"existing mode kept", 0640, {.newFileMode = 0600}, 0640},
        {"existing mode replaced", 0640, {.keepExistingMode = false}, 0644},
    };
    for (const ModeCase& row : cases) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder("parlan-files");
        if (row.existing) {
            folder.write("target", "old");
            // chmod sets the exact starting mode, which the umask cannot trim.
            ASSERT_EQ(::chmod((folder / "target").c_str(), *row.existing), 0);
        }
        writeFileAtomically(folder / "target", std::string_view("new"), row.options);
        EXPECT_EQ(modeOf(folder / "target"), row.expected);
    }
}

TEST(AtomicFile, ALinkIsReplacedAndItsTargetKept) {
    ScratchFolder folder("parlan-files");
    folder.write("elsewhere", "kept");
    // The target is a link pointing at the file that must stay untouched.
    fs::create_symlink(folder / "elsewhere", folder / "target");
    writeFileAtomically(folder / "target", std::string_view("new"));
    // The link itself is replaced by a regular file instead of the write going through it.
    EXPECT_FALSE(fs::is_symlink(folder / "target"));
    EXPECT_EQ(readFile(folder / "target"), "new");
    EXPECT_EQ(readFile(folder / "elsewhere"), "kept");
}

TEST(AtomicFile, ConcurrentWritersLeaveOneWholeFile) {
    ScratchFolder folder("parlan-files");
    const fs::path target = folder / "target";
    constexpr int kWriters = 4;
    constexpr int kRounds = 25;
    std::vector<std::string> versions;
    versions.reserve(kWriters);
    // Each version has its own length (200000, 201000, …) and its own fill letter. Any truncated
    // or mixed read therefore matches none of them.
    for (int i = 0; i < kWriters; ++i) versions.emplace_back(200000 + i * 1000, char('a' + i));
    folder.write("target", versions[0]);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // The reader keeps reading until the writers finish and counts every read that is not exactly
    // one of the versions.
    std::thread reader([&] {
        while (!done) {
            const std::string seen = readFile(target);
            if (std::find(versions.begin(), versions.end(), seen) == versions.end()) ++torn;
        }
    });
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) writeFileAtomically(target, versions[i]);
        });
    }
    // All writers are joined before done is set, so the reader overlaps every write.
    for (std::thread& writer : writers) writer.join();
    done = true;
    reader.join();

    EXPECT_EQ(torn, 0) << "a reader saw a file that no writer wrote";
    EXPECT_NE(std::find(versions.begin(), versions.end(), readFile(target)), versions.end());
    // No temporary from any of the 100 writes remains.
    EXPECT_EQ(entryNames(folder.path()), std::vector<std::string>{"target"});
}

TEST(AtomicFile, HoldsExactlyOnlyAPlainFileOfTheSameBytes) {
    ScratchFolder folder;
    const fs::path file = folder / "picture";
    const fs::path other = folder / "other";
    std::vector<std::uint8_t> big(200'000);
    // Multiplying by 7 and truncating to a byte gives a repeating pattern without long runs.
    // bigOff differs from big only in the lowest bit of byte 150000.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint8_t> bigOff = big;
    bigOff[150'000] ^= 1;
    const std::vector<std::uint8_t> small = {'G', 'I', 'F'};
    // make prepares the path, bytes is what holdsExactly compares against, and holds is the
    // expected answer.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::uint8_t> bytes;
        bool holds;
    };
    // Only a regular file with identical length and bytes counts. A missing file, shorter or
    // longer content, a link to identical bytes and a folder all give false. An empty file matches
    // an empty byte list.
    const Case cases[] = {
        {"no file", [] {}, small, false},
        {"the same bytes", [&] { writeFileAtomically(file, small); }, small, true},
        {"an empty file and no bytes",
         [&] { writeFileAtomically(file, std::string_view()); },
         {},
         true},
        {"shorter", [&] { writeFileAtomically(file, std::string_view("GI")); }, small, false},
        {"longer", [&] { writeFileAtomically(file, std::string_view("GIFF")); }, small, false},
        {"one byte differs past the first read", [&] { writeFileAtomically(file, bigOff); }, big,
         false},
        {"the same large bytes", [&] { writeFileAtomically(file, big); }, big, true},
        {"a link to the same bytes",
         [&] {
             writeFileAtomically(other, small);
             fs::create_symlink(other, file);
         },
         small, false},
        {"a folder", [&] { fs::create_directory(file); }, {}, false},
    };
    for (const Case& c : cases) {
        // remove_all clears whatever the previous row left, including a folder. On a link it
        // removes the link, not the file it points to.
        fs::remove_all(file);
        fs::remove_all(other);
        c.make();
        EXPECT_EQ(holdsExactly(file, c.bytes), c.holds) << c.name;
    }
}

}  // namespace
}  // namespace parlan::files
