// The scratch home and resident-memory readings that the benchmarks of whole programs share.

#include "bench/program_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace parlan::bench {

namespace fs = std::filesystem;

ScratchHome::ScratchHome() {
    char pattern[] = "/tmp/parlan-bench-XXXXXX";
    root = mkdtemp(pattern);
    for (const char* sub : {"data", "home", "cache", "config"}) fs::create_directories(root / sub);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
}

ScratchHome::~ScratchHome() {
    fs::remove_all(root);
}

long StatusField(const fs::path& status, const char* field) {
    std::ifstream in(status);
    const std::string name(field);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name, 0) == 0) return std::strtol(line.c_str() + name.size(), nullptr, 10);
    }
    return -1;
}

long ResidentKiB() {
    return StatusField("/proc/self/status", "VmRSS:");
}

long PeakResidentKiB() {
    return StatusField("/proc/self/status", "VmHWM:");
}

void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::vector<long> ProcessTree() {
    std::map<long, std::vector<long>> children;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const long parent = StatusField(entry.path() / "status", "PPid:");
        if (parent > 0) children[parent].push_back(std::stol(name));
    }
    std::vector<long> tree;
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
        if (rss > 0) result.tree += rss;
    }
    return result;
}

void PrepareDesktopEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Chromium refuses to run as root with its sandbox; a measurement is no reason to refuse.
    if (geteuid() == 0) setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
}

}  // namespace parlan::bench
