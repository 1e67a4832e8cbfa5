// The word list over the real XML engine, in process, with a generated part of speech whose
// number of words is the benchmark's argument: filling the list up to the first painted rows of
// a list view offscreen (with the engine reading its count, and with the count known), the first
// keystroke (which reads every word and makes the sort keys), every later keystroke up to the
// search result on the main thread, and sorting a list that the engine does not keep sorted. Each
// reports the process's resident memory with the list open.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QListView>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/generated_definition.h"
#include "desktop/wordlist/WordListModel.h"
#include "engine/common/objectmodel/Languages.h"
#include "platform/automation/client.h"
#include "platform/automation/object.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using parlan::desktop::EngineWordSource;
using parlan::desktop::TWordListModel;
using parlan::ole::Arg;
using parlan::ole::Object;

fs::path scratch() {
    static const fs::path folder = [] {
        auto f = fs::temp_directory_path() / ("parlan-bench-wordlist-" + std::to_string(getpid()));
        fs::create_directories(f / "html");
        return f;
    }();
    return folder;
}

fs::path generatedDefinition(int count) {
    return parlan::bench::GeneratedDefinition(fs::path(PARLAN_SOURCE_DIR), scratch(), count);
}

// The root and its first language; the language holds only a weak link to its root.
struct OpenLanguage {
    Object root;
    Object language;
};

OpenLanguage openLanguage(int count) {
    auto languages = parlan::ole::makeObject<parlan::lexmon::TLanguages>();
    Object root(
        parlan::ole::ComPtr<IDispatch>(static_cast<parlan::lexmon::ILanguages*>(languages.get())));
    root.put(u"htmldir", Arg(parlan::text::toUtf16((scratch() / "html").string() + "/")));
    root.put(u"stringdata", Arg(parlan::text::toUtf16(generatedDefinition(count).string())));
    Object language = root.getObject(u"Item", {0});
    return {std::move(root), std::move(language)};
}

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Runs the event loop until the model reports its search's result.
void awaitResult(TWordListModel& model) {
    if (!model.Searching()) return;
    QEventLoop loop;
    QObject::connect(&model, &TWordListModel::searchFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

// A part of speech opened in a list view: fill, then the view paints its first rows.
void BM_FillToFirstPaint(benchmark::State& state) {
    const OpenLanguage opened = openLanguage(static_cast<int>(state.range(0)));
    const Object& language = opened.language;
    QListView view;
    view.setUniformItemSizes(true);
    view.resize(160, 480);
    TWordListModel model;
    view.setModel(&model);
    view.show();
    for (auto _ : state) {
        if (!model.FillWordList(std::make_shared<EngineWordSource>(language, 0), 0))
            state.SkipWithError("the word count could not be read");
        view.grab();
    }
    state.counters["rows"] = model.rowCount();
    state.counters["rss_MiB"] = residentMiB();
}

// The same with the count already known: the list's own share of the time, without the
// engine's reload of the part of speech that every read of its word count makes.
void BM_GivenCountToFirstPaint(benchmark::State& state) {
    const OpenLanguage opened = openLanguage(static_cast<int>(state.range(0)));
    const std::int32_t count = EngineWordSource(opened.language, 0).count();
    QListView view;
    view.setUniformItemSizes(true);
    view.resize(160, 480);
    TWordListModel model;
    view.setModel(&model);
    view.show();
    for (auto _ : state) {
        model.FillWordList(std::make_shared<EngineWordSource>(opened.language, 0), 0, count);
        view.grab();
    }
    state.counters["rows"] = model.rowCount();
    state.counters["rss_MiB"] = residentMiB();
}

// The first keystroke after a fill: every word is read on the main thread and keyed.
void BM_FirstKeystroke(benchmark::State& state) {
    const OpenLanguage opened = openLanguage(static_cast<int>(state.range(0)));
    const Object& language = opened.language;
    TWordListModel model;
    for (auto _ : state) {
        state.PauseTiming();
        model.FillWordList(std::make_shared<EngineWordSource>(language, 0), 0);
        state.ResumeTiming();
        model.StartSearch(QStringLiteral("bm"));
        awaitResult(model);
    }
    state.counters["rss_MiB"] = residentMiB();
}

// Every later keystroke: from the word box's change to the result on the main thread. The texts
// are prefixes of words spread over the whole list.
void BM_Keystroke(benchmark::State& state) {
    const OpenLanguage opened = openLanguage(static_cast<int>(state.range(0)));
    const Object& language = opened.language;
    TWordListModel model;
    model.FillWordList(std::make_shared<EngineWordSource>(language, 0), 0);
    model.StartSearch(QStringLiteral("b"));
    awaitResult(model);
    std::mt19937 rng(3);
    std::vector<QString> texts;
    for (int i = 0; i < 64; ++i) {
        const int row = std::uniform_int_distribution<int>(0, model.rowCount() - 1)(rng);
        const QString word = model.Record(row).displayName;
        texts.push_back(word.left(std::max<qsizetype>(1, word.size() - 2)));
    }
    texts.push_back(QStringLiteral("zzz"));  // after every word: the whole list is walked
    std::size_t next = 0;
    for (auto _ : state) {
        model.StartSearch(texts[next++ % texts.size()]);
        awaitResult(model);
    }
    state.counters["rss_MiB"] = residentMiB();
}

// A list that the engine does not keep sorted is read whole and sorted before it is shown.
void BM_ReadAndSort(benchmark::State& state) {
    const OpenLanguage opened = openLanguage(static_cast<int>(state.range(0)));
    const Object& language = opened.language;
    TWordListModel model;
    for (auto _ : state) {
        model.FillWordList(std::make_shared<EngineWordSource>(language, 0), 0);
        model.Sort();
    }
    state.counters["rss_MiB"] = residentMiB();
}

}  // namespace

BENCHMARK(BM_FillToFirstPaint)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GivenCountToFirstPaint)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstKeystroke)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Keystroke)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndSort)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
    return 0;
}
