// Compiling a generated project of N words x 20 tenses (pages of a few hundred bytes) into a
// QPM file, through the streaming writer (what the program uses) or the in-memory one.
//
// Time: the CPU column is the bench thread's, where the source is read; cpu_all_s adds the
// threads that compress and write the pages.
//
// Memory: before each compilation the process's peak resident size is reset (writing 5 to
// /proc/self/clear_refs), so the counter peak_rss_mb is the peak of that compilation alone, the
// source file being generated beforehand without holding it in memory. rss_before_mb is the
// resident size the compilation started from.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/syllable_words.h"
#include "constructor/compiler/QpmCompiler.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using parlan::constructor::QpmOutputKind;
using parlan::constructor::TQpmCompiler;

constexpr int kTenses = 20;

std::u16string u16(const std::string& s) {
    return parlan::text::toUtf16(s);
}

std::u16string wordName(int i) {
    return parlan::bench::SyllableWord(i);
}

// About 300 characters: a small table of forms.
std::u16string page(const std::u16string& word, int tense) {
    std::u16string html = u"<html><head><link rel=stylesheet href=\"style.css\"></head><body><p>" +
                          u16(std::to_string(tense)) + u"</p><table>";
    static const char16_t* const persons[] = {u"I", u"you", u"he", u"we", u"you", u"they"};
    for (int p = 0; p < 6; ++p)
        html += u"<tr><td>" + std::u16string(persons[p]) + u"</td><td>" + word + u"-" +
                u16(std::to_string(tense * 6 + p)) + u"</td></tr>";
    return html + u"</table></body></html>";
}

void putLine(std::ofstream& out, std::u16string_view line) {
    std::string bytes;
    bytes.reserve(2 * line.size() + 4);
    for (const char16_t c : line) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    bytes.append("\r\0\n\0", 4);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One project per word count, written line by line and removed when the program ends.
class Fixture {
public:
    static std::string source(int words) {
        static Fixture fixture;
        auto found = fixture.files_.find(words);
        if (found == fixture.files_.end())
            found = fixture.files_.emplace(words, fixture.build(words)).first;
        return found->second;
    }

private:
    Fixture()
        : folder_(fs::temp_directory_path() / ("bench-compiler-" + std::to_string(getpid()))) {
        fs::create_directories(folder_);
    }
    ~Fixture() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string build(int words) const {
        const fs::path path = folder_ / ("project" + std::to_string(words) + ".txt");
        std::ofstream out(path, std::ios::binary);
        out.write("\xFF\xFE", 2);
        for (const char16_t* line : {u"#AUTHOR:Bench", u"#EMAIL:", u"#FAMILY:Generated",
                                     u"#SUMMARY:A generated language", u"#SIL:gen", u"#COPYRIGHT:",
                                     u"#NAME:Generated", u"#DESCRIPTION:<html></html>", u"#TENSES"})
            putLine(out, line);
        for (int t = 0; t < kTenses; ++t) putLine(out, u16(std::to_string(t)) + u":Tense");
        putLine(out, u"#WORDS");
        for (int w = 0; w < words; ++w) {
            const std::u16string word = wordName(w);
            putLine(out, word);
            for (int t = 0; t < kTenses; ++t)
                putLine(out, u16(std::to_string(t)) + u":" + page(word, t));
            putLine(out, u"#");
        }
        return path.string();
    }

    fs::path folder_;
    std::map<int, std::string> files_;
};

// CPU seconds of every thread of the process so far.
double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A field of /proc/self/status in kB, or -1.
long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

void BM_CompileProject(benchmark::State& state) {
    const auto words = static_cast<int>(state.range(0));
    const auto output = state.range(1) == 0 ? QpmOutputKind::Streaming : QpmOutputKind::InMemory;
    const std::string source = Fixture::source(words);
    long peakKb = 0;
    long beforeKb = 0;
    double cpuAll = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        beforeKb = statusKb("VmRSS");
        const double cpuBefore = processCpuSeconds();
        state.ResumeTiming();
        TQpmCompiler compiler([](std::u16string_view) {}, output);
        compiler.CompileProject(source);
        state.PauseTiming();
        cpuAll += processCpuSeconds() - cpuBefore;
        peakKb = std::max(peakKb, statusKb("VmHWM"));
        state.ResumeTiming();
    }
    state.counters["cpu_all_s"] = cpuAll / static_cast<double>(state.iterations());
    const fs::path qpm = fs::path(source).replace_extension(".qpm");
    state.counters["source_mb"] = static_cast<double>(fs::file_size(source)) / (1 << 20);
    state.counters["qpm_mb"] = static_cast<double>(fs::file_size(qpm)) / (1 << 20);
    state.counters["rss_before_mb"] = static_cast<double>(beforeKb) / 1024;
    state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024;
}
BENCHMARK(BM_CompileProject)
    ->ArgNames({"words", "in_memory"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A source file of one long line and nothing else: the line is read and looked at for pictures
// like any other. The argument is the line's size in MB of UTF-16.
void BM_CompileLongLine(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("bench-long-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path source = folder / "long.txt";
    {
        std::ofstream out(source, std::ios::binary);
        out.write("\xFF\xFE", 2);
        std::string wide;  // 1 MB of UTF-16LE
        for (std::size_t i = 0; i < (std::size_t{1} << 19); ++i) wide += {'x', '\0'};
        for (std::int64_t mb = 0; mb < state.range(0); ++mb)
            out.write(wide.data(), static_cast<std::streamsize>(wide.size()));
        out.write("\r\0\n\0", 4);
    }
    long peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream("/proc/self/clear_refs") << "5";
        state.ResumeTiming();
        TQpmCompiler compiler([](std::u16string_view) {});
        try {
            compiler.CompileProject(source.string());
        } catch (const std::exception& error) {
            state.SetLabel(error.what());
        }
        state.PauseTiming();
        peakKb = std::max(peakKb, statusKb("VmHWM"));
        state.ResumeTiming();
    }
    state.counters["source_mb"] = static_cast<double>(fs::file_size(source)) / (1 << 20);
    state.counters["peak_rss_mb"] = static_cast<double>(peakKb) / 1024;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(BM_CompileLongLine)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
