#ifndef PARLAN_BENCH_PROGRAM_SUPPORT_H
#define PARLAN_BENCH_PROGRAM_SUPPORT_H

// What the benchmarks of whole programs share: a scratch home, the resident memory of processes
// and the environment a program with real windows runs in.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace parlan::bench {

/// A scratch home and data, cache and configuration folders, set in the environment, so nothing
/// touches the user's folders; removed with everything in it.
struct ScratchHome {
    ScratchHome();
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;
    std::filesystem::path root;
};

/// A number of a /proc status file ("VmRSS:", "PPid:"), or -1.
long StatusField(const std::filesystem::path& status, const char* field);

/// Resident memory of this process, in KiB.
long ResidentKiB();

/// The most memory this process held resident since it started or since ResetPeakResident, in
/// KiB.
long PeakResidentKiB();

/// Makes the peak resident memory start again from what is resident now.
void ResetPeakResident();

/// Resident memory in KiB of this process alone and of it with every process it started (the
/// web engine renders in processes of its own).
struct Resident {
    long own = 0;
    long tree = 0;
};
Resident ResidentWithChildren();

/// This process and every process it started, by process id.
std::vector<long> ProcessTree();

/// Sets the environment a benchmark with windows runs in (offscreen windows, a web engine that
/// runs as root); before the application object exists.
void PrepareDesktopEnvironment();

/// This benchmark program started again in a fresh process, with arguments followed by the
/// number of a pipe's writing end, through which the child sends its report: what it measured.
class ChildProgram {
public:
    explicit ChildProgram(const std::vector<std::string>& arguments);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    /// Reads the child's report of size bytes; false when the child ended without it.
    bool ReadReport(void* report, std::size_t size);
    /// Waits for the child to end; its exit status, or -1 when it did not exit by itself.
    int Wait();

private:
    int pid_ = -1;
    int reportFd_ = -1;
};

}  // namespace parlan::bench

#endif
