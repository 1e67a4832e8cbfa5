// Opening a language definition and selecting its language and part of speech, by dictionary
// size and number of rule steps. Reports the process's peak resident memory after each run.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/xml/loader/xml_verb.h"
#include "platform/text/collation.h"
#include "platform/text/utf.h"

namespace {

using parlan::xml::TXMLVerb;

// A language with `items` dictionary words over 100 verb types, 24 tenses and `steps` code
// steps (every tenth type inherits from the one before it), with groups and an input table.
// With `ordered`, the words are written in the order of the collation, as real dictionaries are.
std::string Definition(std::int64_t items, std::int64_t steps, bool ordered = false) {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> letter(0, 25), length(3, 9), type(1, 100);
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages>\n"
        "<file><description>bench</description><modified>1.2.2004</modified></file>\n"
        "<language><info><name>Bench</name><code>ben</code><family>f</family>"
        "<created>1.1.2003</created><wherespoken><c>Here</c></wherespoken>"
        "<speakers><s>1000</s></speakers></info>\n<words>\n"
        "<groups><g id='[V]'>a,e,i,o,u</g><g id='[C]'>b,c,d,f,g</g></groups>\n"
        "<verbs published='yes' description='Verbs'>\n<tenses>\n";
    for (int t = 1; t <= 24; ++t) {
        xml += "<t id='" + std::to_string(t) + "' forms='6' indent='" + std::to_string(t % 3) +
               "' type='" + std::to_string(t % 4) + "'>Tense " + std::to_string(t) + "</t>\n";
    }
    xml += "</tenses>\n<items>\n";
    std::vector<std::string> words;
    words.reserve(static_cast<std::size_t>(items));
    for (std::int64_t i = 0; i < items; ++i) {
        std::string word;
        for (int n = length(rng); n > 0; --n) word += static_cast<char>('a' + letter(rng));
        words.push_back(word + "ar");
    }
    if (ordered) {
        std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) {
            return parlan::text::compareText(parlan::text::toUtf16(a), parlan::text::toUtf16(b)) <
                   0;
        });
    }
    for (std::int64_t i = 0; i < items; ++i) {
        xml += "<i type='" + std::to_string(type(rng)) + "' id='" + std::to_string(i) +
               "' checks='c1/c2' tensemask='1111'>" + words[static_cast<std::size_t>(i)] + "</i>\n";
    }
    xml += "</items>\n<code>\n";
    for (std::int64_t s = 0; s < steps; ++s) {
        const std::int64_t t = 1 + s % 100;
        if (t % 10 == 0 && s < 100) {
            xml += "<s type='" + std::to_string(t) + "' command='add' inherits='" +
                   std::to_string(t - 1) + "'/>\n";
            continue;
        }
        static const char* commands[] = {"add", "replace", "clear", "roottransducer"};
        const char* command = commands[s % 4];
        xml += "<s type='" + std::to_string(t) + "' tense='" + std::to_string(1 + (s / 7) % 24) +
               "' command='" + command + "' mask='110110'>" +
               (s % 4 == 1   ? "ar&gt;o"
                : s % 4 == 3 ? "*ar:{o}"
                             : "en") +
               "</s>\n";
    }
    xml +=
        "</code>\n<rules><check/></rules>\n</verbs>\n</words>\n"
        "<ime processor=''><e value='0041'>a</e><e value='00e9'>e'</e></ime>\n"
        "</language>\n</languages>\n";
    return xml;
}

class DefinitionFile {
public:
    DefinitionFile(std::int64_t items, std::int64_t steps, bool ordered = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "benchxmlXXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("mkstemp");
        close(fd);
        path_ = pattern;
        std::ofstream(path_, std::ios::binary) << Definition(items, steps, ordered);
        bytes_ = static_cast<std::int64_t>(std::filesystem::file_size(path_));
    }
    ~DefinitionFile() { std::remove(path_.c_str()); }
    DefinitionFile(const DefinitionFile&) = delete;
    DefinitionFile& operator=(const DefinitionFile&) = delete;
    std::u16string Path() const { return parlan::text::toUtf16(path_); }
    std::int64_t Bytes() const { return bytes_; }

private:
    std::string path_;
    std::int64_t bytes_ = 0;
};

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports KiB
}

void Report(benchmark::State& state, const DefinitionFile& file, const TXMLVerb& verb) {
    state.counters["file_MiB"] = static_cast<double>(file.Bytes()) / (1024.0 * 1024.0);
    state.counters["items"] = static_cast<double>(verb.Items().size());
    state.counters["max_step"] = verb.MaxStep();
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

// The whole path the conjugator takes: open the file, select the language, select the part
// of speech.
void BM_OpenAndSelect(benchmark::State& state) {
    const DefinitionFile file(state.range(0), state.range(1));
    for (auto _ : state) {
        TXMLVerb verb;
        verb.LoadFile(file.Path());
        verb.LoadLanguage(u"Bench", u"");
        verb.SelectPartOfSpeech(u"verbs");
        if (verb.Items().size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("the dictionary did not load");
        benchmark::DoNotOptimize(verb.Items().size());
        state.PauseTiming();
        Report(state, file, verb);
        state.ResumeTiming();
    }
}

// Only the part-of-speech load, on a file already open with its language selected.
void BM_SelectPartOfSpeech(benchmark::State& state) {
    const DefinitionFile file(state.range(0), state.range(1));
    TXMLVerb verb;
    verb.LoadFile(file.Path());
    verb.LoadLanguage(u"Bench", u"");
    for (auto _ : state) {
        verb.SelectPartOfSpeech(u"verbs");
        benchmark::DoNotOptimize(verb.Items().size());
    }
    Report(state, file, verb);
}

// Step lookups the interpreter makes for one tense of one word, through the index.
void BM_StepLookups(benchmark::State& state) {
    const DefinitionFile file(state.range(0), state.range(1));
    TXMLVerb verb;
    verb.LoadFile(file.Path());
    verb.LoadLanguage(u"Bench", u"");
    verb.SelectPartOfSpeech(u"verbs");
    std::u16string mask, part1, part2;
    std::int64_t found = 0;
    for (auto _ : state) {
        for (std::int32_t step = 1; step <= verb.MaxStep(); ++step) {
            for (const char16_t letter : {u'A', u'R', u'C', u'T'}) {
                found += verb.FindCompiledStep(37, parlan::xml::StepKey(5, letter, step), mask,
                                               part1, part2);
            }
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["lookups_per_tense"] = 4.0 * verb.MaxStep();
}

// Sizes: dictionary items, code steps. The order keeps the peak memory of the large case
// from hiding the small one's.
// The first load of the part of speech on a freshly opened file, with the dictionary written in
// collation order (range 1 = 1) or not (0): the load that a client's first word count pays.
void BM_FirstSelectPartOfSpeech(benchmark::State& state) {
    const DefinitionFile file(state.range(0), 2000, state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto verb = std::make_unique<TXMLVerb>();
        verb->LoadFile(file.Path());
        verb->LoadLanguage(u"Bench", u"");
        state.ResumeTiming();
        verb->SelectPartOfSpeech(u"verbs");
        if (verb->Items().size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("the dictionary did not load");
        state.PauseTiming();
        verb.reset();
        state.ResumeTiming();
    }
}

// A file of one element with as many attributes as the argument (200,000 make 2 MB): opening
// it ends with the refusal, in time that follows the file's size.
void BM_OpenElementWithManyAttributes(benchmark::State& state) {
    std::string xml = "<?xml version=\"1.0\"?>\n<languages";
    for (std::int64_t i = 0; i < state.range(0); ++i) xml += " a" + std::to_string(i) + "=\"1\"";
    xml += "/>\n";
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("parlan-bench-attributes-" + std::to_string(getpid()) + ".xml"))
                                 .string();
    std::ofstream(path, std::ios::binary) << xml;
    for (auto _ : state) {
        TXMLVerb verb;
        try {
            verb.LoadFile(parlan::text::toUtf16(path));
            state.SkipWithError("the file was read");
        } catch (const std::exception&) {
        }
    }
    std::filesystem::remove(path);
    state.counters["file_MiB"] = static_cast<double>(xml.size()) / (1024.0 * 1024.0);
}

// A definition whose document type declares the first argument's number of attribute defaults
// for an element that it then uses the second argument's number of times: what the defaults
// cost when the file is opened.
void BM_OpenWithAttributeDefaults(benchmark::State& state) {
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE languages [<!ATTLIST a";
    for (std::int64_t i = 0; i < state.range(0); ++i)
        xml += " d" + std::to_string(i) + " CDATA 'v'";
    xml += ">]>\n<languages>";
    for (std::int64_t i = 0; i < state.range(1); ++i) xml += "<a/>";
    xml += "</languages>\n";
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("parlan-bench-defaults-" + std::to_string(getpid()) + ".xml"))
                                 .string();
    std::ofstream(path, std::ios::binary) << xml;
    for (auto _ : state) {
        TXMLVerb verb;
        verb.LoadFile(parlan::text::toUtf16(path));
    }
    std::filesystem::remove(path);
    state.counters["file_MiB"] = static_cast<double>(xml.size()) / (1024.0 * 1024.0);
}

#define PARLAN_SIZES ->Args({5000, 200})->Args({50000, 2000})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OpenAndSelect) PARLAN_SIZES->Iterations(3);
BENCHMARK(BM_SelectPartOfSpeech) PARLAN_SIZES;
BENCHMARK(BM_FirstSelectPartOfSpeech)
    ->Args({7000, 1})
    ->Args({7000, 0})
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepLookups)->Args({50000, 2000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenWithAttributeDefaults)
    ->Args({300, 10'000})
    ->Args({300, 40'000})
    ->Args({300, 400'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_OpenElementWithManyAttributes)
    ->Arg(200'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
#undef PARLAN_SIZES

}  // namespace
