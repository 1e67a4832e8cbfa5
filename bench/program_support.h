#ifndef PARLAN_BENCH_PROGRAM_SUPPORT_H
#define PARLAN_BENCH_PROGRAM_SUPPORT_H

// What the benchmarks of whole programs share: a scratch home, the resident memory of processes
// and the environment a program with real windows runs in.

#include <filesystem>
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

}  // namespace parlan::bench

#endif
