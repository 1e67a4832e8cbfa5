#ifndef PARLAN_BENCH_DESKTOP_SUPPORT_H
#define PARLAN_BENCH_DESKTOP_SUPPORT_H

// What the desktop program's benchmarks share: a scratch home with the engines registered,
// the main window with a definition open and a word conjugated as a user does it, and the start
// of a benchmark program that shows real windows; with what every program's benchmarks share
// (resident memory, the windows' environment).

#include <filesystem>

#include "bench/program_support.h"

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
    ScratchHome home;
    std::filesystem::path root = home.root;
};

/// The counters of a run's resident memory at its start and end, in MiB: this process's
/// ("own_start_MiB", "own_end_MiB") and all its processes' ("all_start_MiB", "all_end_MiB").
void SetResidentCounters(benchmark::State& state, const Resident& start, const Resident& end);

/// Opens the definition `file` in the prepared `window` and shows it; marks `state` with an
/// error when the window was not on screen within ten seconds.
void ShowWithDefinition(desktop::Tmainform& window, const QString& file, benchmark::State& state);

/// Types `word` into the word box of `frame` and presses Enter, then waits until the page is
/// shown, or for `timeoutMs` at the most.
void ConjugateAndWait(desktop::TWordFrame& frame, const QString& word, int timeoutMs);

/// Makes the application object and runs the benchmarks named on the command line.
int RunDesktopBenchmarks(int argc, char** argv);

}  // namespace parlan::bench

#endif
