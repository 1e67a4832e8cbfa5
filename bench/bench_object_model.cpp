// The XML engine through its object model, as the desktop program drives it: open a language
// definition, then make every word active and read the HTML of every tense of it. Runs over the
// Spanish sample and over a generated definition whose size is the benchmark's argument.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/generated_definition.h"
#include "engine/common/objectmodel/Languages.h"
#include "platform/automation/client.h"
#include "platform/automation/object.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using parlan::ole::Arg;
using parlan::ole::Object;

fs::path sourceDir() {
    return fs::path(PARLAN_SOURCE_DIR);
}

fs::path scratch() {
    static const fs::path folder = [] {
        auto f = fs::temp_directory_path() / ("parlan-bench-om-" + std::to_string(getpid()));
        fs::create_directories(f / "html");
        return f;
    }();
    return folder;
}

fs::path generatedDefinition(int count) {
    return parlan::bench::GeneratedDefinition(sourceDir(), scratch(), count);
}

Object openRoot(const fs::path& file) {
    auto languages = parlan::ole::makeObject<parlan::lexmon::TLanguages>();
    Object root(
        parlan::ole::ComPtr<IDispatch>(static_cast<parlan::lexmon::ILanguages*>(languages.get())));
    root.put(u"htmldir", Arg(parlan::text::toUtf16((scratch() / "html").string() + "/")));
    root.put(u"stringdata", Arg(parlan::text::toUtf16(file.string())));
    return root;
}

// Conjugates every word of the first part of speech; answers the number of words and adds the
// length of the tables read to `characters`.
int64_t conjugateEverything(const Object& language, int64_t& characters) {
    const Object words =
        language.getObject(u"PartsOfSpeech").getObject(u"Item", {0}).getObject(u"Words");
    const Object active = language.getObject(u"ActiveWord");
    active.put(u"partofspeechid", Arg(0));
    const int32_t count = words.get(u"Count").toInt();
    for (int32_t w = 0; w < count; ++w) {
        active.put(u"Name", Arg(words.getObject(u"Item", {w}).get(u"Name").toString()));
        const Object entries = active.getObject(u"TenseNames");
        const int32_t n = entries.get(u"Count").toInt();
        for (int32_t e = 0; e < n; ++e) {
            const Object tenses = entries.getObject(u"Item", {e}).getObject(u"Tenses");
            for (int32_t t = 0; t < tenses.get(u"Count").toInt(); ++t)
                characters += static_cast<int64_t>(
                    tenses.getObject(u"Item", {t}).get(u"HTML").toString().size());
        }
    }
    return count;
}

fs::path definitionFor(const benchmark::State& state) {
    return state.range(0) == 0 ? sourceDir() / "samples/spanish.xml"
                               : generatedDefinition(static_cast<int>(state.range(0)));
}

// Creating the root, loading the file and selecting its language, as opening a file does.
void BM_OpenDefinition(benchmark::State& state) {
    const fs::path file = definitionFor(state);
    for (auto _ : state) {
        Object root = openRoot(file);
        benchmark::DoNotOptimize(root.getObject(u"Item", {0}).get(u"Name").toString());
    }
}

// Every tense of every word; the rate counts words.
void BM_ConjugateAllWords(benchmark::State& state) {
    const fs::path file = definitionFor(state);
    int64_t words = 0;
    int64_t characters = 0;
    for (auto _ : state) {
        Object root = openRoot(file);
        words += conjugateEverything(root.getObject(u"Item", {0}), characters);
    }
    state.counters["verbs/s"] =
        benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsRate);
    // A table read as empty would make the rate meaningless; the average size shows it.
    state.counters["html/verb"] =
        words ? static_cast<double>(characters) / static_cast<double>(words) : 0;
}

// A definition whose language carries `count` small GIF pictures (as a 1.4 MB file holds 10,000).
fs::path definitionWithPictures(int count) {
    fs::path file = scratch() / ("pictures-" + std::to_string(count) + ".xml");
    if (fs::exists(file)) return file;
    const std::string gif =
        "47494638396101000100800000000000ffffff2c00000000010001000002024c01003b";
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages><language><info>"
        "<name>Pictures</name><picture>\n";
    for (int i = 0; i < count; ++i) {
        // Two pictures of one size that differ in a colour, alternating.
        const std::string hex = gif.substr(0, 30) + (i % 2 ? "00" : "ff") + gif.substr(32);
        xml += "<item format=\"gif\" description=\"Picture " + std::to_string(i) + "\">" + hex +
               "</item>\n";
    }
    xml += "</picture></info></language></languages>\n";
    std::ofstream(file, std::ios::binary) << xml;
    return file;
}

void clearHtmlFolder() {
    for (const auto& entry : fs::directory_iterator(scratch() / "html")) fs::remove(entry.path());
}

// The language's HTML with its pictures, into an empty html folder: every picture is written.
void BM_LanguageHtmlFirst(benchmark::State& state) {
    const fs::path file = definitionWithPictures(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        clearHtmlFolder();
        Object root = openRoot(file);
        Object language = root.getObject(u"Item", {0});
        state.ResumeTiming();
        benchmark::DoNotOptimize(language.get(u"HTML").toString());
    }
    clearHtmlFolder();
}

// The same HTML again, the pictures already in the folder: what each later open of the file pays.
void BM_LanguageHtmlAgain(benchmark::State& state) {
    const fs::path file = definitionWithPictures(static_cast<int>(state.range(0)));
    clearHtmlFolder();
    Object root = openRoot(file);
    Object language = root.getObject(u"Item", {0});
    language.get(u"HTML");
    for (auto _ : state) benchmark::DoNotOptimize(language.get(u"HTML").toString());
    clearHtmlFolder();
}

// A definition with a long list of one kind: 0 languages, 1 parts of speech of one language,
// 2 countries where it is spoken, 3 books about it; `count` entries.
fs::path definitionWithLongList(int kind, int count) {
    fs::path file =
        scratch() / ("list-" + std::to_string(kind) + "-" + std::to_string(count) + ".xml");
    if (fs::exists(file)) return file;
    const auto repeated = [count](const std::string& before, const std::string& after) {
        std::string text;
        for (int i = 0; i < count; ++i) text += before + std::to_string(i) + after + "\n";
        return text;
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages>";
    const std::string open = "<language><info><name>Alpha</name>";
    switch (kind) {
        case 0:
            xml += repeated("<language><info><name>L", "</name></info></language>");
            break;
        case 1:
            xml += open + "</info><words>" + repeated("<p", " published=\"yes\"/>") +
                   "</words></language>";
            break;
        case 2:
            xml += open + "<wherespoken>" + repeated("<c>C", "</c>") +
                   "</wherespoken></info></language>";
            break;
        default:
            xml += open + "<books>" + repeated("<b>B", "</b>") + "</books></info></language>";
            break;
    }
    xml += "</languages>\n";
    std::ofstream(file, std::ios::binary) << xml;
    return file;
}

// Opening a definition with a long list as the desktop program opens it, up to its window
// filled: every language's name for the selector, then of the first language every part of
// speech's name, every country and every book for its information page. Arguments: the kind of
// list (see definitionWithLongList) and its length.
void BM_OpenWithLongList(benchmark::State& state) {
    const fs::path file =
        definitionWithLongList(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        Object root = openRoot(file);
        const int32_t languages = root.get(u"Count").toInt();
        for (int32_t i = 0; i < languages; ++i)
            benchmark::DoNotOptimize(
                root.getObject(u"item", {Arg::byRef(i)}).get(u"name").toString());
        const Object language = root.getObject(u"Item", {0});
        const int32_t parts = language.getObject(u"PartsOfSpeech").get(u"Count").toInt();
        for (int32_t i = 0; i < parts; ++i) {
            benchmark::DoNotOptimize(language.getObject(u"PartsOfSpeech")
                                         .getObject(u"Item", {i})
                                         .get(u"Name")
                                         .toString());
        }
        const int32_t countries = language.getObject(u"wherespoken").get(u"count").toInt();
        for (int32_t i = 0; i < countries; ++i) {
            benchmark::DoNotOptimize(
                language.getObject(u"wherespoken").getObject(u"item", {i}).get(u"name").toString());
        }
        const int32_t books = language.getObject(u"references").get(u"count").toInt();
        for (int32_t i = 0; i < books; ++i)
            benchmark::DoNotOptimize(
                language.getObject(u"references", {i}).get(u"name").toString());
        state.counters["entries"] = languages + parts + countries + books;
    }
}

}  // namespace

BENCHMARK(BM_OpenWithLongList)
    ->ArgsProduct({{0, 1, 2, 3}, {10000, 20000, 40000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_LanguageHtmlFirst)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LanguageHtmlAgain)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Argument 0 is the Spanish sample; any other is the number of generated verbs.
BENCHMARK(BM_OpenDefinition)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConjugateAllWords)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
