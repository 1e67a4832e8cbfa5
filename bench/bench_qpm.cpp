// Reading a large QPM file: creating the reader (the five root streams, the index sorted) and
// reading random pages through the file the reader keeps open, each read checking first that the
// file on disk is still the one it has open.
#include <benchmark/benchmark.h>
#include <cstdlib>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench/syllable_words.h"
#include "engine/qpm/reader/qpm.h"
#include "engine/qpm/reader/qpm_writer.h"
#include "platform/text/utf.h"

namespace {

using parlan::qpm::QpmWriter;
using parlan::qpm::Tqpm;

constexpr int kTenses = 20;
constexpr int kPagesPerRound = 1000;

std::u16string u16(const std::string& s) {
    return parlan::text::toUtf16(s);
}

std::u16string wordName(int i) {
    return parlan::bench::SyllableWord(i);
}

// A page the size the editor makes for a table of six forms.
std::u16string page(const std::u16string& word, int tense) {
    std::u16string html =
        u"<HTML><HEAD><META content=\"text/html; charset=unicode\" http-equiv=Content-Type>"
        u"<LINK rel=stylesheet type=text/css href=\"style.css\"></HEAD><BODY><P "
        u"class=tense>Tense " +
        u16(std::to_string(tense)) + u"</P><TABLE class=forms>";
    static const char16_t* const persons[] = {u"I", u"you", u"he/she", u"we", u"you", u"they"};
    for (int p = 0; p < 6; ++p)
        html += u"<TR><TD class=person>" + std::u16string(persons[p]) + u"</TD><TD class=form>" +
                word + u"-" + u16(std::to_string(tense * 6 + p)) + u"</TD></TR>";
    return html + u"</TABLE></BODY></HTML>";
}

// One file per word count, built on first use and removed when the program ends.
class Fixture {
public:
    static const std::string& file(int words) {
        static Fixture fixture;
        auto found = fixture.files_.find(words);
        if (found == fixture.files_.end())
            found = fixture.files_.emplace(words, fixture.build(words)).first;
        return found->second;
    }

private:
    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "parlan-bench-qpm-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder");
        folder_ = pattern;
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string build(int words) const {
        QpmWriter writer;
        std::vector<std::u16string> index;
        std::vector<std::u16string> tenses;
        tenses.reserve(kTenses);
        for (int t = 0; t < kTenses; ++t)
            tenses.push_back(u16(std::to_string(t)) + u":Tense " + u16(std::to_string(t)));
        for (int w = 0; w < words; ++w) {
            const std::u16string word = wordName(w);
            index.push_back(word);
            for (int t = 0; t < kTenses; ++t)
                writer.WriteStream(word, u16(std::to_string(t)), {page(word, t)}, true);
        }
        writer.WriteRootStreams({u"NAME=Bench", u"SIL=bch"}, tenses, index);
        std::string path = (folder_ / ("words" + std::to_string(words) + ".qpm")).string();
        writer.Commit(path);
        return path;
    }

    std::filesystem::path folder_;
    std::map<int, std::string> files_;
};

void BM_QpmOpen(benchmark::State& state) {
    const std::string& path = Fixture::file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const Tqpm qpm(path);
        benchmark::DoNotOptimize(qpm.WordCount());
    }
    state.counters["file_MB"] =
        static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
}

void BM_QpmReadRandomPages(benchmark::State& state) {
    const std::string& path = Fixture::file(static_cast<int>(state.range(0)));
    const Tqpm qpm(path);
    std::mt19937 random(42);
    std::uniform_int_distribution<std::int32_t> anyWord(0, qpm.WordCount() - 1);
    std::uniform_int_distribution<std::int32_t> anyTense(0, kTenses - 1);
    std::vector<std::pair<std::u16string, std::int32_t>> picks;
    picks.reserve(kPagesPerRound);
    for (int i = 0; i < kPagesPerRound; ++i)
        picks.emplace_back(qpm.WordAt(anyWord(random)), qpm.TenseNumber(anyTense(random)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& [word, tense] : picks) {
            const std::u16string text = qpm.ReadNumberedText(word, tense);
            if (text.empty()) state.SkipWithError("a page did not read");
            bytes += text.size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["per_page"] =
        benchmark::Counter(kPagesPerRound, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

// A page that names one 1 MiB picture again and again, read as the engine reads a page: the
// picture comes out into the html folder, where it is already from the page's reads before.
void BM_QpmExtractPicturesOfAPage(benchmark::State& state) {
    const int references = static_cast<int>(state.range(0));
    std::string folder =
        (std::filesystem::temp_directory_path() / "parlan-bench-pictures-XXXXXX").string();
    if (!::mkdtemp(folder.data())) throw std::runtime_error("cannot make a folder");
    const std::string path = folder + "/pictures.qpm";
    {
        QpmWriter writer;
        writer.AddPicture(u"lexmon5qpm0.gif", std::vector<std::uint8_t>(std::size_t{1} << 20, 'G'));
        writer.WriteStream(u"go", u"0", {u"<p>go</p>"}, true);
        writer.WriteRootStreams({u"NAME=Bench", u"SIL=bch"}, {u"0:Tense"}, {u"go"});
        writer.Commit(path);
    }
    std::u16string pageText = u"<html><body>";
    for (int i = 0; i < references; ++i) pageText += u"<img src=\"lexmon5qpm0.gif\">";
    pageText += u"</body></html>";
    const Tqpm qpm(path);
    const std::string html = folder + "/";
    qpm.ExtractPictures(pageText, html);
    for (auto _ : state) qpm.ExtractPictures(pageText, html);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// A page that names many distinct pictures the file lacks, once each, as a crafted page does:
// the time grows with the page's length.
void BM_QpmExtractPicturesOfManyNames(benchmark::State& state) {
    const int names = static_cast<int>(state.range(0));
    std::string folder =
        (std::filesystem::temp_directory_path() / "parlan-bench-names-XXXXXX").string();
    if (!::mkdtemp(folder.data())) throw std::runtime_error("cannot make a folder");
    const std::string path = folder + "/pictures.qpm";
    {
        QpmWriter writer;
        writer.AddPicture(u"lexmon5qpm0.gif", {'G', 'I', 'F'});
        writer.WriteStream(u"go", u"0", {u"<p>go</p>"}, true);
        writer.WriteRootStreams({u"NAME=Bench", u"SIL=bch"}, {u"0:Tense"}, {u"go"});
        writer.Commit(path);
    }
    std::u16string pageText = u"<html><body>";
    for (int i = 0; i < names; ++i)
        pageText += u"<img src=\"lexmon5qpm" + u16(std::to_string(i)) + u".gif\">";
    pageText += u"</body></html>";
    const Tqpm qpm(path);
    const std::string html = folder + "/";
    for (auto _ : state) qpm.ExtractPictures(pageText, html);
    state.counters["page_KiB"] = static_cast<double>(pageText.size()) / 1024.0;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Opening a file whose index holds as many lines as a file may, long words that differ only at
// their ends, in no order: the reader's sort of the index is the cost that grows with the file.
void BM_QpmOpenOfALongShuffledIndex(benchmark::State& state) {
    const int words = static_cast<int>(state.range(0));
    std::string folder =
        (std::filesystem::temp_directory_path() / "parlan-bench-index-XXXXXX").string();
    if (!::mkdtemp(folder.data())) throw std::runtime_error("cannot make a folder");
    const std::string path = folder + "/index.qpm";
    {
        std::vector<std::u16string> index;
        index.reserve(static_cast<std::size_t>(words));
        for (int i = 0; i < words; ++i)
            index.push_back(std::u16string(24, u'a') + u16(std::to_string(i * 7919 % words)));
        QpmWriter writer;
        writer.WriteRootStreams({u"NAME=Bench", u"SIL=bch"}, {u"0:Tense"}, index);
        writer.Commit(path);
    }
    for (auto _ : state) {
        const Tqpm qpm(path);
        benchmark::DoNotOptimize(qpm.WordCount());
    }
    state.counters["file_KiB"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace

BENCHMARK(BM_QpmOpenOfALongShuffledIndex)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_QpmExtractPicturesOfManyNames)
    ->Arg(100000)
    ->Arg(260000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_QpmExtractPicturesOfAPage)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpmOpen)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QpmReadRandomPages)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
