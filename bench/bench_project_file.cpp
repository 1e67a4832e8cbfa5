// Writing and reading the project source file of a large project: words of several tenses, each
// page the size the editor makes for a table of six forms. Saving runs every page through the
// picture fix-up; reading inserts every word into the sorted list. The arguments are the number
// of words and of tenses.
#include <benchmark/benchmark.h>

#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/generated_project.h"
#include "bench/syllable_words.h"
#include "constructor/project/Project.h"
#include "constructor/project/ProjectFile.h"
#include "platform/text/collation.h"
#include "platform/text/utf.h"

namespace {

using parlan::constructor::TProject;

TProject makeProject(int words, int tenses, const std::string& fileName) {
    return parlan::bench::GeneratedProject(words, tenses, fileName);
}

std::string scratchFile() {
    return (std::filesystem::temp_directory_path() /
            ("parlan-bench-project-" + std::to_string(::getpid()) + ".txt"))
        .string();
}

void BM_SaveProject(benchmark::State& state) {
    const std::string file = scratchFile();
    TProject project =
        makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), file);
    for (auto _ : state) parlan::constructor::SaveProject(project);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_SaveProject)->Args({1000, 10})->Args({20000, 20})->Unit(benchmark::kMillisecond);

// A field of /proc/self/status in kB, or -1.
long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Memory: the peak resident size is reset before each opening (writing 5 to
// /proc/self/clear_refs), so peak_rss_mb is that of opening alone, over rss_before_mb;
// rss_open_mb is what is resident with the project open (the project and anything left over).
void BM_OpenProject(benchmark::State& state) {
    const std::string file = scratchFile();
    {
        TProject saved =
            makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), file);
        parlan::constructor::SaveProject(saved);
    }
#ifdef __GLIBC__
    malloc_trim(0);  // the project that wrote the file is no part of what opening costs
#endif
    long peakKb = 0;
    long beforeKb = 0;
    long openKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        beforeKb = statusKb("VmRSS");
        state.ResumeTiming();
        {
            TProject project;
            parlan::constructor::OpenProject(project, file);
            benchmark::DoNotOptimize(project.Words().data());
            state.PauseTiming();
            openKb = statusKb("VmRSS");
        }
        peakKb = std::max(peakKb, statusKb("VmHWM"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
    state.counters["rss_before_mb"] = static_cast<double>(beforeKb) / 1024;
    state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024;
    state.counters["rss_open_mb"] = static_cast<double>(openKb) / 1024;
    std::filesystem::remove(file);
}
BENCHMARK(BM_OpenProject)
    ->Args({1000, 10})
    ->Args({2000, 20})
    ->Args({20000, 20})
    ->Unit(benchmark::kMillisecond);

// Saving a project whose one page is a single long line (the argument in megabytes of file):
// peak_rss_mb over rss_before_mb is what saving costs beside the project in memory.
void BM_SaveOneLongLine(benchmark::State& state) {
    const std::string file = scratchFile();
    TProject project;
    project.NewProject(true, file);
    project.SelectWord(project.AddWord(u"w"));
    project.StoreCurrentPage(
        std::u16string(static_cast<std::size_t>(state.range(0)) << 19, u'p'));  // 2 bytes a unit
    long peakKb = 0;
    long beforeKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        beforeKb = statusKb("VmRSS");
        state.ResumeTiming();
        parlan::constructor::SaveProject(project);
        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM"));
        state.ResumeTiming();
    }
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);
    state.counters["rss_before_mb"] = static_cast<double>(beforeKb) / 1024;
    state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024;
    std::filesystem::remove(file);
}
BENCHMARK(BM_SaveOneLongLine)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);

// Refusing a large file that is no project: its first bytes (random, or zeros) decide, the rest
// is never read. The file is sparse beyond its first megabyte, so making it costs no disk; the
// argument is its size in megabytes. peak_rss_mb is the peak over rss_before_mb, as above.
void BM_RefuseNonProject(benchmark::State& state) {
    const std::string file = scratchFile();
    const bool zeros = state.range(1) != 0;
    {
        std::ofstream out(file, std::ios::binary);
        std::mt19937 random(3);
        std::string start(1 << 20, '\0');
        if (!zeros)
            for (char& c : start) c = static_cast<char>(random());
        out.write(start.data(), static_cast<std::streamsize>(start.size()));
    }
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(state.range(0)) << 20);
    long peakKb = 0;
    long beforeKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        beforeKb = statusKb("VmRSS");
        state.ResumeTiming();
        TProject project;
        try {
            parlan::constructor::OpenProject(project, file);
            state.SkipWithError("a file that is no project was opened");
        } catch (const parlan::constructor::NotProjectFileError&) {
        }
        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM"));
        state.ResumeTiming();
    }
    state.counters["rss_before_mb"] = static_cast<double>(beforeKb) / 1024;
    state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024;
    std::filesystem::remove(file);
}
BENCHMARK(BM_RefuseNonProject)->Args({600, 0})->Args({3072, 1})->Unit(benchmark::kMillisecond);

// A file whose words come in reverse order (sorted another way, or by another tool): every word
// read sorts before all those read so far. Each word has one short page; the argument is the
// number of words.
void BM_OpenReversedWords(benchmark::State& state) {
    const std::string file = scratchFile();
    std::vector<std::u16string> words;
    words.reserve(static_cast<std::size_t>(state.range(0)));
    for (int i = 0; i < state.range(0); ++i) words.push_back(parlan::bench::SyllableWord(i));
    // Sorted the other way round.
    std::sort(words.begin(), words.end(), [](const std::u16string& a, const std::u16string& b) {
        return parlan::text::compareText(b, a) < 0;
    });
    {
        std::ofstream out(file, std::ios::binary);
        const auto put = [&out](std::u16string_view line) {
            std::string bytes;
            for (const char16_t c : line)
                bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            bytes.append("\r\0\n\0", 4);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        };
        out.write("\xFF\xFE", 2);
        for (const char16_t* line : {u"#NAME:Reversed", u"#TENSES", u"0:All tenses", u"#WORDS"})
            put(line);
        for (const std::u16string& word : words) {
            put(word);
            put(u"0:<p>" + word + u"</p>");
            put(u"#");
        }
    }
    for (auto _ : state) {
        TProject project;
        parlan::constructor::OpenProject(project, file);
        benchmark::DoNotOptimize(project.Words().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_OpenReversedWords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Adding words one by one in shuffled order: each lands in its sorted place.
void BM_AddWords(benchmark::State& state) {
    for (auto _ : state) {
        TProject project =
            makeProject(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), "");
        benchmark::DoNotOptimize(project.Words().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddWords)->Args({1000, 10})->Args({20000, 20})->Unit(benchmark::kMillisecond);

}  // namespace
