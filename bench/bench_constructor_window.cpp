// The constructor's main window as a user meets it with a large project: File > Open's accept
// (the window's OpenProject, as the open dialog calls it) up to the project shown, its word list
// filled and the first word's page complete in the page editor; and the same open replacing a
// project of the same size that the window shows already.
//
// Each iteration runs in a child process of this program (the same binary with --child-open),
// so every open meets a fresh program: its libraries and web engine loaded, its window shown and
// settled, and for the replacing case the first project opened and shown. The child measures
// and reports through a pipe: the time to the shown project, the processor time of the main
// thread (the file is read on a worker thread beside it), the resident memory before the open,
// the peak during it (reset just before the open) and what stays resident with the project
// shown. The project files are written once, by this program, in a scratch folder. Run it on a
// display (xvfb-run -a with QT_QPA_PLATFORM=xcb) for the composed window a user gets; offscreen
// is the default.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "bench/generated_project.h"
#include "bench/program_support.h"
#include "constructor/app/MainForm.h"
#include "constructor/compileform/CompileForm.h"
#include "constructor/editor/HTMLEdit.h"
#include "constructor/project/ProjectFile.h"
#include "constructor/snippets/XmlForm.h"
#include "gui/Application.h"

namespace {

namespace fs = std::filesystem;

/// What a user takes to reach for the menu after the program started, or after a project
/// showed: the window's own work has settled by then.
constexpr int kSettleMilliseconds = 1500;
constexpr int kShownWaitMilliseconds = 120000;

/// What a child reports.
struct Report {
    double seconds = 0;    // from the accept to the shown project
    double processor = 0;  // of the main thread, in seconds
    double beforeMiB = 0;  // resident before the open
    double peakMiB = 0;    // the peak during the open
    double shownMiB = 0;   // resident with the project shown
    double words = 0;      // rows of the word list
};

double ThreadProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// Opens file in the window as the open dialog's accept does and waits until the project is
/// shown: the word list filled (it is filled before the open returns) and the page editor's
/// document complete. Answers false when the page never completed or the open failed.
bool OpenShown(parlan::constructor::TMainForm& window, const QString& file) {
    auto* editor = qobject_cast<parlan::constructor::THTMLEdit*>(window.HTMLEdit1);
    if (!editor) return false;
    bool complete = false;
    QEventLoop wait;
    const auto connection =
        QObject::connect(editor, &parlan::constructor::THTMLEdit::DocumentComplete, &wait, [&] {
            complete = true;
            wait.quit();
        });
    try {
        window.OpenProject(file);
    } catch (const std::exception&) {
        QObject::disconnect(connection);
        return false;
    }
    window.ListWord->repaint();
    if (!complete) {
        QTimer::singleShot(kShownWaitMilliseconds, &wait, &QEventLoop::quit);
        wait.exec();
    }
    QObject::disconnect(connection);
    return complete;
}

int childOpen(const char* first, const char* file, int reportFd) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int argc = 1;
    char name[] = "parlan6qpm";
    char* argv[] = {name, nullptr};
    parlan::gui::Application app(argc, argv);
    auto window = std::make_unique<parlan::constructor::TMainForm>();
    auto compileForm = std::make_unique<parlan::constructor::TCompileForm>();
    auto xmlForm = std::make_unique<parlan::constructor::TXMLform>();
    window->SetToolWindows(compileForm.get(), xmlForm.get());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get(), 10000)) return 2;
    QTest::qWait(kSettleMilliseconds);
    if (*first) {
        if (!OpenShown(*window, QString::fromLocal8Bit(first))) return 4;
        QTest::qWait(kSettleMilliseconds);
    }
    parlan::bench::ResetPeakResident();
    Report report;
    report.beforeMiB = static_cast<double>(parlan::bench::ResidentKiB()) / 1024.0;
    const double processorStart = ThreadProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (!OpenShown(*window, QString::fromLocal8Bit(file))) return 5;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    report.seconds = took.count();
    report.processor = ThreadProcessorSeconds() - processorStart;
    report.peakMiB = static_cast<double>(parlan::bench::PeakResidentKiB()) / 1024.0;
    report.shownMiB = static_cast<double>(parlan::bench::ResidentKiB()) / 1024.0;
    report.words = window->ListWord->count();
    if (write(reportFd, &report, sizeof report) != static_cast<ssize_t>(sizeof report)) return 3;
    // Web views' pages must go before their profile, which lives until the application ends.
    window.reset();
    compileForm.reset();
    xmlForm.reset();
    return 0;
}

/// The project files, written once per size and kept for the run.
class ProjectFiles {
public:
    ~ProjectFiles() {
        for (const auto& [size, file] : files_) fs::remove(file);
    }
    /// A project of words x tenses; copy 1 is a second project of that size.
    const std::string& File(int words, int tenses, int copy) {
        std::string& file = files_[{words, tenses, copy}];
        if (file.empty()) {
            file = (home_.root / ("project-" + std::to_string(words) + "x" +
                                  std::to_string(tenses) + "-" + std::to_string(copy) + ".txt"))
                       .string();
            parlan::constructor::TProject project =
                parlan::bench::GeneratedProject(words, tenses, file);
            parlan::constructor::SaveProject(project);
        }
        return file;
    }

private:
    parlan::bench::ScratchHome home_;
    std::map<std::tuple<int, int, int>, std::string> files_;
};

ProjectFiles& Files() {
    static ProjectFiles files;
    return files;
}

/// Runs one child that opens file (after first, when given) and answers its report.
bool RunChild(const std::string& first, const std::string& file, Report& report) {
    parlan::bench::ChildProgram child({"--child-open", first, file});
    const bool reported = child.ReadReport(&report, sizeof report);
    return child.Wait() == 0 && reported;
}

void OpenInTheWindow(benchmark::State& state, bool replacing) {
    const int words = static_cast<int>(state.range(0));
    const int tenses = static_cast<int>(state.range(1));
    const std::string file = Files().File(words, tenses, 0);
    const std::string first = replacing ? Files().File(words, tenses, 1) : std::string();
    Report report;
    Report peak;
    double processor = 0;
    for (auto _ : state) {
        if (!RunChild(first, file, report) || report.words != words) {
            state.SkipWithError("the child showed no project");
            break;
        }
        state.SetIterationTime(report.seconds);
        processor += report.processor;
        if (report.peakMiB > peak.peakMiB) peak = report;
    }
    const double fileMiB = static_cast<double>(fs::file_size(file)) / (1 << 20);
    state.counters["file_MiB"] = fileMiB;
    state.counters["main_thread_cpu_ms"] =
        1000.0 * processor / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    // Of the iteration with the highest peak.
    state.counters["rss_before_MiB"] = peak.beforeMiB;
    state.counters["peak_rss_MiB"] = peak.peakMiB;
    state.counters["rss_shown_MiB"] = peak.shownMiB;
    state.counters["peak_per_file"] = peak.peakMiB / fileMiB;
}

// A fresh program opens the project.
void BM_OpenProjectInTheWindow(benchmark::State& state) {
    OpenInTheWindow(state, false);
}
BENCHMARK(BM_OpenProjectInTheWindow)
    ->Args({1000, 10})
    ->Args({15000, 20})
    ->Args({20000, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The program shows a project of the same size already; its peak is the one to compare with the
// fresh program's.
void BM_ReplaceProjectInTheWindow(benchmark::State& state) {
    OpenInTheWindow(state, true);
}
BENCHMARK(BM_ReplaceProjectInTheWindow)
    ->Args({15000, 20})
    ->Args({20000, 20})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    parlan::bench::PrepareDesktopEnvironment();
    if (argc == 5 && std::strcmp(argv[1], "--child-open") == 0)
        return childOpen(argv[2], argv[3], std::atoi(argv[4]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
