#ifndef PARLAN_BENCH_DESKTOP_SUPPORT_H
#define PARLAN_BENCH_DESKTOP_SUPPORT_H

// What the desktop program's benchmarks share: a scratch home, the process's resident memory,
// the main window with a definition open and a word conjugated as a user does it, and the start
// of a benchmark program that shows real windows.

#include <filesystem>
#include <vector>

class QString;

namespace benchmark {
class State;
}  // namespace benchmark

namespace parlan::desktop {
class Tmainform;
class TWordFrame;
}  // namespace parlan::desktop

namespace parlan::bench {

/// A scratch home with both engines registered, so nothing touches the user's folders. The
/// engines and the registration tool are the ones built next to the running benchmark.
struct DesktopScratch {
    DesktopScratch();
    ~DesktopScratch();
    DesktopScratch(const DesktopScratch&) = delete;
    DesktopScratch& operator=(const DesktopScratch&) = delete;
    std::filesystem::path root;
};

/// A number of a /proc status file ("VmRSS:", "PPid:"), or -1.
long StatusField(const std::filesystem::path& status, const char* field);

/// Resident memory of this process, in KiB.
long ResidentKiB();

/// Resident memory in KiB of this process alone and of it with every process it started (the
/// web engine renders in processes of its own).
struct Resident {
    long own = 0;
    long tree = 0;
};
Resident ResidentWithChildren();

/// This process and every process it started, by process id.
std::vector<long> ProcessTree();

/// The counters of a run's resident memory at its start and end, in MiB: this process's
/// ("own_start_MiB", "own_end_MiB") and all its processes' ("all_start_MiB", "all_end_MiB").
void SetResidentCounters(benchmark::State& state, const Resident& start, const Resident& end);

/// Opens the definition `file` in the prepared `window` and shows it; marks `state` with an
/// error when the window was not on screen within ten seconds.
void ShowWithDefinition(desktop::Tmainform& window, const QString& file, benchmark::State& state);

/// Types `word` into the word box of `frame` and presses Enter, then waits until the page is
/// shown, or for `timeoutMs` at the most.
void ConjugateAndWait(desktop::TWordFrame& frame, const QString& word, int timeoutMs);

/// Sets the environment a desktop benchmark runs in (offscreen windows, a web engine that runs
/// as root); before the application object exists.
void PrepareDesktopEnvironment();

/// Makes the application object and runs the benchmarks named on the command line.
int RunDesktopBenchmarks(int argc, char** argv);

}  // namespace parlan::bench

#endif
