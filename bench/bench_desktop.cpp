// The desktop program as a user meets it: how long a cold start takes until the main window is
// shown and how much memory the process holds then, how long opening the Spanish sample takes
// from the open dialog's accept to a filled language selector, and how long the "Info" tab takes
// to write and show a sample's information page.
//
// The cold start runs in a child process of this program per iteration (the same binary with
// --child-start), so every iteration loads the libraries and the web engine afresh. The child
// reports through a pipe once its window has painted; the parent stops the clock there. The
// child then waits for its web views and fails the run if they made the window anew, so the
// figure is the first paint of the window the user keeps. Run it on a display (xvfb-run -a
// with QT_QPA_PLATFORM=xcb) for the composed window a user gets; offscreen is the default.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/desktop_support.h"
#include "bench/generated_definition.h"
#include "desktop/app/MainForm.h"
#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/InfoFrame.h"
#include "desktop/app/views/WordFrame.h"
#include "desktop/wordlist/WordListModel.h"
#include "gui/Application.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSettleMilliseconds = 1500;

/// Notes a window's first paint and ends the loop that waits for it.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget* window) { window->installEventFilter(this); }
    bool done = false;
    QEventLoop wait;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done) {
            done = true;
            wait.quit();
        }
        return QObject::eventFilter(watched, event);
    }
};

/// The child's exit status when its window was destroyed and made again after the first paint.
constexpr int kWindowMadeAgain = 5;

int childStart(int reportFd) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    parlan::desktop::RegisterPageSchemes();
    int argc = 1;
    char name[] = "freeparlan";
    char* argv[] = {name, nullptr};
    parlan::gui::Application app(argc, argv);
    // As the program starts: the window first, the web views once it has painted.
    parlan::desktop::Tbrowserframe::DeferWebViews(true);
    auto window = std::make_unique<parlan::desktop::Tmainform>();
    window->TntFormCreate();
    FirstPaint painted(window.get());
    window->show();
    parlan::desktop::Tbrowserframe::CreateWebViewsAfterFirstPaint(window.get());
    if (!painted.done) {
        QTimer::singleShot(10000, &painted.wait, &QEventLoop::quit);
        painted.wait.exec();
    }
    if (!painted.done) return 2;
    const long rss = parlan::bench::ResidentKiB();
    if (write(reportFd, &rss, sizeof rss) != static_cast<ssize_t>(sizeof rss)) return 3;
    // The figure counts only if the painted window is the one the user keeps: the web views,
    // which come after the first paint, must find it as it is.
    const WId paintedId = window->winId();
    QSignalSpy instructions(window->Instructions, &parlan::desktop::Tbrowserframe::PageShown);
    if (instructions.count() == 0 && !instructions.wait(20000)) return 4;
    QTest::qWait(200);
    if (window->winId() != paintedId) return kWindowMadeAgain;
    window.reset();
    return 0;
}

void BM_ColdStartToShownWindow(benchmark::State& state) {
    const parlan::bench::DesktopScratch scratch;
    long rss = 0;
    for (auto _ : state) {
        parlan::bench::ChildProgram child({"--child-start"});
        const bool reported = child.ReadReport(&rss, sizeof rss);
        state.PauseTiming();
        const int status = child.Wait();
        if (!reported) {
            state.SkipWithError("the child reported no shown window");
            break;
        }
        if (status == kWindowMadeAgain) {
            state.SkipWithError("the window was made again after its first paint");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rss_MiB"] = static_cast<double>(rss) / 1024.0;
}
BENCHMARK(BM_ColdStartToShownWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_OpenSpanishSample(benchmark::State& state) {
    const parlan::bench::DesktopScratch scratch;
    parlan::desktop::Tmainform window;
    window.TntFormCreate();
    const QString file = QStringLiteral(PARLAN_SOURCE_DIR "/samples/spanish.xml");
    for (auto _ : state) {
        window.FileOpen1Accept(file);
        if (window.LanguageCombo->count() != 1) state.SkipWithError("no language listed");
    }
}
BENCHMARK(BM_OpenSpanishSample)->Unit(benchmark::kMillisecond)->UseRealTime();

/// A definition of 100,000 words, written once into the scratch folder.
QString longDefinition(const parlan::bench::DesktopScratch& scratch) {
    return QString::fromStdString(
        parlan::bench::GeneratedDefinition(fs::path(PARLAN_SOURCE_DIR), scratch.root, 100000)
            .string());
}

// From the open dialog's accept of a 100,000-word definition to its list painted on the shown
// window: the engine's load, the language's selection and the first rows of the list.
void BM_OpenLongDefinitionToPaintedList(benchmark::State& state) {
    const parlan::bench::DesktopScratch scratch;
    const QString file = longDefinition(scratch);
    parlan::desktop::Tmainform window;
    window.TntFormCreate();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) state.SkipWithError("no window");
    QListView* list = window.WordFrame1->WordList;
    for (auto _ : state) {
        window.FileOpen1Accept(file);
        list->repaint();
    }
    if (window.WordFrame1->WordListModel()->rowCount() != 100000)
        state.SkipWithError("the list does not hold the definition's words");
    state.counters["rss_MiB"] = static_cast<double>(parlan::bench::ResidentKiB()) / 1024.0;
}
BENCHMARK(BM_OpenLongDefinitionToPaintedList)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// The processor time of the calling thread.
double ThreadProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The first open of the 100,000-word definition in a fresh program, as a user meets it: the
// program started as it starts (window first, web views after its first paint), left a moment
// to settle, then the open dialog's accept up to the list painted. Each iteration is a new
// process (this binary with --child-open), which reports the time it measured.
int childOpen(const char* file, int reportFd) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    parlan::desktop::RegisterPageSchemes();
    int argc = 1;
    char name[] = "freeparlan";
    char* argv[] = {name, nullptr};
    parlan::gui::Application app(argc, argv);
    parlan::desktop::Tbrowserframe::DeferWebViews(true);
    auto window = std::make_unique<parlan::desktop::Tmainform>();
    window->TntFormCreate();
    window->show();
    parlan::desktop::Tbrowserframe::CreateWebViewsAfterFirstPaint(window.get());
    if (!QTest::qWaitForWindowExposed(window.get(), 10000)) return 2;
    // What a user takes to reach for the menu: the program's start has settled by then.
    QTest::qWait(kSettleMilliseconds);
    QListView* list = window->WordFrame1->WordList;
    const double processorStart = ThreadProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    window->FileOpen1Accept(QString::fromLocal8Bit(file));
    list->repaint();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double processor = ThreadProcessorSeconds() - processorStart;
    if (window->WordFrame1->WordListModel()->rowCount() != 100000) return 4;
    const double report[3] = {took.count(), processor,
                              static_cast<double>(parlan::bench::ResidentKiB()) / 1024.0};
    if (write(reportFd, report, sizeof report) != static_cast<ssize_t>(sizeof report)) return 3;
    window.reset();
    return 0;
}

void BM_FirstOpenOfLongDefinitionInFreshProcess(benchmark::State& state) {
    const parlan::bench::DesktopScratch scratch;
    const std::string file = longDefinition(scratch).toStdString();
    double report[3] = {0, 0, 0};
    double processor = 0;
    for (auto _ : state) {
        parlan::bench::ChildProgram child({"--child-open", file});
        if (!child.ReadReport(report, sizeof report))
            state.SkipWithError("the child reported no painted list");
        child.Wait();
        state.SetIterationTime(report[0]);
        processor += report[1];
    }
    // The processor time of the open on the program's main thread, where it runs: on a busy
    // machine the time to the painted list is much waiting for a processor.
    state.counters["main_thread_cpu_ms"] =
        1000.0 * processor / static_cast<double>(state.iterations());
    state.counters["rss_MiB"] = report[2];
}
BENCHMARK(BM_FirstOpenOfLongDefinitionInFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

// The first keystroke in the word box after opening the 100,000-word definition, up to the
// search's result on the main thread; then a later keystroke.
void BM_FirstKeystrokeInLongDefinition(benchmark::State& state) {
    const parlan::bench::DesktopScratch scratch;
    const QString file = longDefinition(scratch);
    parlan::desktop::Tmainform window;
    window.TntFormCreate();
    parlan::desktop::TWordFrame& frame = *window.WordFrame1;
    parlan::desktop::TWordListModel* model = frame.WordListModel();
    const auto type = [&](const QString& text) {
        QEventLoop loop;
        QObject::connect(model, &parlan::desktop::TWordListModel::searchFinished, &loop,
                         &QEventLoop::quit);
        frame.WordEdit->setText(text);
        if (model->Searching()) loop.exec();
    };
    // 0: right after the open; 1: after the list was on screen long enough for the search to
    // be prepared; 2: a later keystroke.
    const auto kind = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        window.FileOpen1Accept(file);
        frame.WordEdit->clear();
        if (kind == 1) {
            while (!model->SearchPrepared()) QCoreApplication::processEvents();
        }
        if (kind == 2) type(QStringLiteral("b"));
        state.ResumeTiming();
        type(kind == 2 ? QStringLiteral("bl") : QStringLiteral("b"));
    }
    state.counters["rss_MiB"] = static_cast<double>(parlan::bench::ResidentKiB()) / 1024.0;
    const char* const labels[] = {"first keystroke at once", "first keystroke after a moment",
                                  "later keystroke"};
    state.SetLabel(labels[kind]);
}
BENCHMARK(BM_FirstKeystrokeInLongDefinition)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

/// A main window with the Spanish sample open and its language selected.
struct OpenSpanish {
    OpenSpanish() {
        window.TntFormCreate();
        window.FileOpen1Accept(QStringLiteral(PARLAN_SOURCE_DIR "/samples/spanish.xml"));
    }
    parlan::desktop::Tmainform window;
};

// From Enter in the word box to "verb.html" written for "<All inflections>": the engine's
// conjugation and the page writer, without the web view's work. The argument is the online
// option on an online machine: 1 adds starting the web lookup (its answer comes later).
void BM_EnterToVerbPage(benchmark::State& state) {
    const parlan::bench::DesktopScratch scratch;
    OpenSpanish open;
    parlan::desktop::TWordFrame& frame = *open.window.WordFrame1;
    frame.IsInternetConnected = [] { return true; };
    open.window.State().Settings().onlineOptions = state.range(0) != 0;
    const QString words[] = {QStringLiteral("hablar"), QStringLiteral("tener")};
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        frame.WordEdit->setText(words[i++ % 2]);
        state.ResumeTiming();
        QTest::keyClick(frame.WordEdit, Qt::Key_Return);
    }
    if (frame.TenseCombo->currentText() != QLatin1String("<All inflections>"))
        state.SkipWithError("the page is not the one of every tense");
}
BENCHMARK(BM_EnterToVerbPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// From Enter to the page loaded and painted by the web view.
void BM_EnterToPaintedPage(benchmark::State& state) {
    const parlan::bench::DesktopScratch scratch;
    OpenSpanish open;
    parlan::desktop::TWordFrame& frame = *open.window.WordFrame1;
    open.window.show();
    if (!QTest::qWaitForWindowExposed(&open.window, 10000)) state.SkipWithError("no window");
    const QString words[] = {QStringLiteral("hablar"), QStringLiteral("tener")};
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        frame.WordEdit->setText(words[i++ % 2]);
        QEventLoop loop;
        QObject::connect(frame.browserframe1, &parlan::desktop::Tbrowserframe::PageShown, &loop,
                         [&](bool) { loop.quit(); });
        state.ResumeTiming();
        QTest::keyClick(frame.WordEdit, Qt::Key_Return);
        loop.exec();
        // One more frame so the loaded page is on the screen.
        frame.browserframe1->repaint();
    }
}
BENCHMARK(BM_EnterToPaintedPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

/// The samples whose information page is measured, by benchmark argument.
const char* const kInfoSamples[] = {"spanish.xml", "korean.xml", "spanish.qpm"};

/// A main window with a sample open, its "Info" tab in front.
struct OpenSample {
    explicit OpenSample(const char* sample) {
        window.TntFormCreate();
        window.FileOpen1Accept(QStringLiteral(PARLAN_SOURCE_DIR "/samples/") +
                               QLatin1String(sample));
        window.PageTabs->setCurrentWidget(window.InfoFrame1);
    }
    /// The frame builds the page on every change the state reports.
    void changeLanguage() { window.InfoFrame1->ShowLanguage(); }
    /// Whether the frame wrote a whole page; its size in bytes goes into size.
    bool pageWritten(qint64& size) const {
        QFile page(window.InfoFrame1->HTMLFile());
        if (!page.open(QIODevice::ReadOnly)) return false;
        const QByteArray bytes = page.readAll();
        size = bytes.size();
        return bytes.contains("<h1>") && bytes.endsWith("</body></html>\r\n");
    }
    parlan::desktop::Tmainform window;
};

// A language change to "info.html" written and handed to the viewer: the engine's reads, the
// page text and the file, without the web view's work.
void BM_InfoPageWritten(benchmark::State& state) {
    const parlan::bench::DesktopScratch scratch;
    OpenSample open(kInfoSamples[state.range(0)]);
    for (auto _ : state) open.changeLanguage();
    qint64 size = 0;
    if (!open.pageWritten(size)) state.SkipWithError("no information page written");
    state.counters["page_bytes"] = static_cast<double>(size);
    state.SetLabel(kInfoSamples[state.range(0)]);
}
BENCHMARK(BM_InfoPageWritten)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A language change until the web view has loaded the page on the shown "Info" tab.
void BM_InfoPageShown(benchmark::State& state) {
    const parlan::bench::DesktopScratch scratch;
    OpenSample open(kInfoSamples[state.range(0)]);
    open.window.show();
    if (!QTest::qWaitForWindowExposed(&open.window, 10000)) state.SkipWithError("no window");
    parlan::desktop::Tbrowserframe* viewer = open.window.InfoFrame1->browserframe1;
    for (auto _ : state) {
        state.PauseTiming();
        QEventLoop loop;
        QObject::connect(viewer, &parlan::desktop::Tbrowserframe::PageShown, &loop,
                         [&](bool) { loop.quit(); });
        state.ResumeTiming();
        open.changeLanguage();
        loop.exec();
        viewer->repaint();
    }
    qint64 size = 0;
    if (!open.pageWritten(size)) state.SkipWithError("no information page written");
    state.SetLabel(kInfoSamples[state.range(0)]);
}
BENCHMARK(BM_InfoPageShown)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    parlan::bench::PrepareDesktopEnvironment();
    if (argc == 3 && std::strcmp(argv[1], "--child-start") == 0)
        return childStart(std::atoi(argv[2]));
    if (argc == 4 && std::strcmp(argv[1], "--child-open") == 0)
        return childOpen(argv[2], std::atoi(argv[3]));
    return parlan::bench::RunDesktopBenchmarks(argc, argv);
}
