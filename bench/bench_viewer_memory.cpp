// The desktop program's memory over a long session: a sample open in the main window on screen
// (offscreen), then one conjugation after another, each until the web view has shown its page.
// The counters give the resident memory of the program and of all its processes (the web
// engine renders in processes of its own) at the start, half way and at the end, and what one
// conjugation adds over the whole run and over its second half, where a bounded program has
// levelled off.

#include <benchmark/benchmark.h>

#include <QDir>

#include <vector>

#include "bench/desktop_support.h"
#include "desktop/app/MainForm.h"
#include "desktop/app/views/WordFrame.h"

namespace {

using parlan::bench::Resident;

Resident resident() {
    return parlan::bench::ResidentWithChildren();
}

/// The samples, by benchmark argument, with words each of them conjugates.
struct Sample {
    const char* file;
    std::vector<const char*> words;
};
const Sample kSamples[] = {
    {"spanish.xml", {"hablar", "tener", "comer", "vivir", "ser", "pensar"}},
    {"spanish.qpm", {"hablar", "tener", "comer", "vivir", "ser", "hacer"}},
};

void BM_MemoryOverConjugations(benchmark::State& state) {
    const Sample& sample = kSamples[state.range(0)];
    const auto conjugations = static_cast<int>(state.range(1));
    const parlan::bench::DesktopScratch scratch;
    parlan::desktop::Tmainform window;
    parlan::bench::ShowWithDefinition(
        window, QStringLiteral(PARLAN_SOURCE_DIR "/samples/") + QLatin1String(sample.file), state);
    parlan::desktop::TWordFrame& frame = *window.WordFrame1;
    const auto conjugate = [&](int i) {
        parlan::bench::ConjugateAndWait(
            frame, QString::fromUtf8(sample.words[i % sample.words.size()]), 10000);
    };
    // The first pages load what every later one uses (fonts, the style sheet, the engine's
    // tables); the run starts after them.
    for (int i = 0; i < 20; ++i) conjugate(i);
    Resident start;
    Resident half;
    Resident end;
    for (auto _ : state) {
        start = resident();
        for (int i = 0; i < conjugations; ++i) {
            if (i == conjugations / 2) half = resident();
            conjugate(i);
        }
        end = resident();
    }
    const double n = conjugations;
    parlan::bench::SetResidentCounters(state, start, end);
    state.counters["all_KiB_per_conjugation"] = static_cast<double>(end.tree - start.tree) / n;
    state.counters["all_KiB_per_conjugation_2nd_half"] =
        static_cast<double>(end.tree - half.tree) / (n / 2);
    state.counters["own_KiB_per_conjugation_2nd_half"] =
        static_cast<double>(end.own - half.own) / (n / 2);
    state.SetLabel(sample.file);
}
BENCHMARK(BM_MemoryOverConjugations)
    ->Args({0, 600})
    ->Args({1, 600})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    parlan::bench::PrepareDesktopEnvironment();
    return parlan::bench::RunDesktopBenchmarks(argc, argv);
}
