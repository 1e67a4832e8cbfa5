// The scratch home and resident-memory readings that the benchmarks of whole programs share.

#include "bench/program_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace parlan::bench {

namespace fs = std::filesystem;

ScratchHome::ScratchHome() {
    // mkdtemp fills in the X's in place, which is why the pattern is a writable array.
    char pattern[] = "/tmp/parlan-bench-XXXXXX";
    root = mkdtemp(pattern);
    for (const char* sub : {"data", "home", "cache", "config"}) fs::create_directories(root / sub);
    // The last argument 1 overwrites any value already set, so programs started after this resolve
    // their data, cache and configuration folders under root.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
}

ScratchHome::~ScratchHome() {
    // Removes root and everything the benchmarks wrote below it.
    fs::remove_all(root);
}

long StatusField(const fs::path& status, const char* field) {
    std::ifstream in(status);
    const std::string name(field);
    for (std::string line; std::getline(in, line);) {
        // Only a line that begins with the field matches; strtol skips the spaces after the colon
        // and stops at the unit, so "VmRSS:   1234 kB" gives 1234.
        if (line.rfind(name, 0) == 0) return std::strtol(line.c_str() + name.size(), nullptr, 10);
    }
    // Also -1 when the file cannot be opened, as for a process that has ended meanwhile.
    return -1;
}

long ResidentKiB() {
    return StatusField("/proc/self/status", "VmRSS:");
}

long PeakResidentKiB() {
    return StatusField("/proc/self/status", "VmHWM:");
}

void ResetPeakResident() {
    // Writing 5 to clear_refs makes the kernel start VmHWM again from the current VmRSS.
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::vector<long> ProcessTree() {
    std::map<long, std::vector<long>> children;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const long parent = StatusField(entry.path() / "status", "PPid:");
        // A parent of 0 or -1, as for a process that ended before its status was read, links no
        // child.
        if (parent > 0) children[parent].push_back(std::stol(name));
    }
    std::vector<long> tree;
    // A depth-first walk with pending as a stack: this process comes first, then its descendants
    // in no sorted order.
    std::vector<long> pending{static_cast<long>(getpid())};
    while (!pending.empty()) {
        const long pid = pending.back();
        pending.pop_back();
        tree.push_back(pid);
        for (const long child : children[pid]) pending.push_back(child);
    }
    return tree;
}

Resident ResidentWithChildren() {
    Resident result;
    result.own = ResidentKiB();
    for (const long pid : ProcessTree()) {
        const long rss = StatusField(fs::path("/proc") / std::to_string(pid) / "status", "VmRSS:");
        // The sum includes this process, since ProcessTree starts with it; processes that ended in
        // between read -1 and are skipped.
        if (rss > 0) result.tree += rss;
    }
    return result;
}

void PrepareDesktopEnvironment() {
    // The 0 keeps a value the caller already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Chromium refuses to run as root with its sandbox; a measurement is no reason to refuse.
    if (geteuid() == 0) setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
}

ChildProgram::ChildProgram(const std::vector<std::string>& arguments) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    // Everything the child is given is made before the fork: between fork and exec only
    // async-signal-safe calls.
    const std::string self = fs::canonical("/proc/self/exe").string();
    // The child gets the writing end's number as its last argument.
    const std::string fd = std::to_string(fds[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(const_cast<char*>(fd.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        execv(self.c_str(), argv.data());
        // Reached only when exec fails; _exit leaves the parent's buffers and destructors alone.
        _exit(127);
    }
    // With the parent's writing end closed, read returns end of file once the child's copy closes,
    // which is how ReadReport returns false.
    close(fds[1]);
    if (pid_ < 0) std::abort();
    reportFd_ = fds[0];
}

ChildProgram::~ChildProgram() {
    Wait();
}

bool ChildProgram::ReadReport(void* report, std::size_t size) {
    auto* at = static_cast<char*>(report);
    while (size > 0) {
        const ssize_t got = read(reportFd_, at, size);
        // 0 is end of file and a negative value an error; either way the report is incomplete.
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

int ChildProgram::Wait() {
    if (reportFd_ >= 0) close(reportFd_);
    reportFd_ = -1;
    // Wait runs again from the destructor; pid_ reset to -1 makes that second call return -1.
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace parlan::bench
