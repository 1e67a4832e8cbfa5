// The print preview as a user meets it: the Spanish sample open in the main window, "hablar"
// conjugated (a page of two printed pages), then the conjugation page's "Print preview" until
// the preview shows its pages, and closed again. The counters give the preview's pages, the
// processor time this process spent on it, and how far the memory of this process rose above
// what it held before the preview (its peak), and of all its processes (the sum of their peaks:
// the web engine makes the page's printed form in a process of its own).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "bench/desktop_support.h"
#include "desktop/app/MainForm.h"
#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/WordFrame.h"

namespace {

double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string ProcFile(long pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// Starts the peak resident memory (VmHWM) of the processes afresh from what they hold now.
void ResetPeakResident(const std::vector<long>& processes) {
    for (const long pid : processes) std::ofstream(ProcFile(pid, "clear_refs")) << "5";
}

// The processes' peaks since the last reset, in KiB: this process's, and the sum of all.
parlan::bench::Resident PeakResident(const std::vector<long>& processes) {
    parlan::bench::Resident peak;
    for (const long pid : processes) {
        const long kib = parlan::bench::StatusField(ProcFile(pid, "status"), "VmHWM:");
        if (kib <= 0) continue;
        if (pid == getpid()) peak.own = kib;
        peak.tree += kib;
    }
    return peak;
}

void BM_PrintPreviewOfVerbPage(benchmark::State& state) {
    const parlan::bench::DesktopScratch scratch;
    parlan::desktop::Tmainform window;
    parlan::bench::ShowWithDefinition(
        window, QStringLiteral(PARLAN_SOURCE_DIR "/samples/spanish.xml"), state);
    parlan::desktop::TWordFrame& frame = *window.WordFrame1;
    parlan::desktop::Tbrowserframe& page = *frame.browserframe1;
    parlan::bench::ConjugateAndWait(frame, QStringLiteral("hablar"), 20000);
    const parlan::bench::Resident before = parlan::bench::ResidentWithChildren();
    const std::vector<long> processes = parlan::bench::ProcessTree();
    long ownPeak = 0;
    long treePeak = 0;
    int pages = 0;
    double processor = 0;
    for (auto _ : state) {
        ResetPeakResident(processes);
        const double processorStart = ProcessorSeconds();
        // Closes the preview once it shows its pages.
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            const auto* preview = dialog->findChild<QPrintPreviewWidget*>();
            if (preview == nullptr || preview->pageCount() == 0) return;
            pages = preview->pageCount();
            dialog->close();
        });
        poll.start();
        page.ToolButton1->trigger();
        poll.stop();
        processor += ProcessorSeconds() - processorStart;
        const parlan::bench::Resident peak = PeakResident(processes);
        ownPeak = std::max(ownPeak, peak.own);
        treePeak = std::max(treePeak, peak.tree);
    }
    if (pages == 0) state.SkipWithError("the preview showed no pages");
    state.counters["pages"] = pages;
    state.counters["cpu_s"] = processor / static_cast<double>(state.iterations());
    state.counters["own_before_MiB"] = static_cast<double>(before.own) / 1024.0;
    state.counters["own_peak_above_MiB"] = static_cast<double>(ownPeak - before.own) / 1024.0;
    state.counters["all_peak_above_MiB"] = static_cast<double>(treePeak - before.tree) / 1024.0;
}
BENCHMARK(BM_PrintPreviewOfVerbPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    parlan::bench::PrepareDesktopEnvironment();
    return parlan::bench::RunDesktopBenchmarks(argc, argv);
}
