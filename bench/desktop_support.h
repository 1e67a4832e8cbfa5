#ifndef PARLAN_BENCH_DESKTOP_SUPPORT_H
#define PARLAN_BENCH_DESKTOP_SUPPORT_H

// What the desktop program's benchmarks share: a scratch home with the engines registered and
// the start of a benchmark program that shows real windows; with what every program's
// benchmarks share (resident memory, the windows' environment).

#include <filesystem>

#include "bench/program_support.h"

namespace parlan::bench {

/// A scratch home with both engines registered, so nothing touches the user's folders. The
/// engines and the registration tool are the ones built next to the running benchmark.
struct DesktopScratch {
    DesktopScratch();
    ScratchHome home;
    std::filesystem::path root = home.root;
};

/// Makes the application object and runs the benchmarks named on the command line.
int RunDesktopBenchmarks(int argc, char** argv);

}  // namespace parlan::bench

#endif
