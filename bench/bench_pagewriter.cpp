// Writing the verb page of "<All inflections>" the way the conjugation view does it: the word set
// on the engine's active word, handed to the page writer, every tense group read late-bound
// through the registered XML engine and the page written as "verb.html". The argument picks the
// verb; its page size is reported as a counter.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "desktop/pages/PageWriter.h"
#include "platform/automation/client.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using parlan::ole::Arg;
using parlan::ole::Object;

const char16_t* const kVerbs[] = {u"hablar", u"comer", u"ser", u"tener"};

/// A scratch home with the XML engine registered, so nothing touches the user's folders.
struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/parlan-bench-XXXXXX";
        root = mkdtemp(pattern);
        for (const char* sub : {"registry", "data", "home", "config", "html"})
            fs::create_directories(root / sub);
        setenv("PARLAN_REGISTRY_DIR", (root / "registry").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("HOME", (root / "home").c_str(), 1);
        const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
        const std::string command =
            (bin / "parlanreg").string() + " " + (bin / "lexmon5xml.so").string() + " >/dev/null";
        if (std::system(command.c_str()) != 0) std::abort();
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { fs::remove_all(root); }
    fs::path root;
};

/// The Spanish language of the sample with its verbs loaded, as the view has it before a word.
Object openSpanish(Object& root, const fs::path& htmlDir) {
    root = parlan::ole::createObject(u"lexmon5xml.languages");
    root.put(u"htmldir", Arg(parlan::text::toUtf16(htmlDir.string() + "/")));
    root.put(u"stringdata",
             Arg(parlan::text::toUtf16(
                 (fs::path(PARLAN_SOURCE_DIR) / "samples" / "spanish.xml").string())));
    const std::int32_t count = root.get(u"Count").toInt();
    for (std::int32_t i = 0; i < count; ++i) {
        Object language = root.getObject(u"Item", {Arg(i)});
        if (language.get(u"Name").toString() != u"Spanish") continue;
        language.getObject(u"ActiveWord").put(u"partofspeechid", Arg(std::int32_t{0}));
        language.getObject(u"PartsOfSpeech")
            .getObject(u"Item", {Arg(std::int32_t{0})})
            .getObject(u"Words")
            .get(u"Count");
        return language;
    }
    std::abort();
}

void BM_WriteAllInflections(benchmark::State& state) {
    const Scratch scratch;
    Object root;
    const Object language = openSpanish(root, scratch.root / "html");
    const std::u16string verb = kVerbs[state.range(0)];
    const QString word = QString::fromStdU16String(verb);
    const QString page = QString::fromStdString((scratch.root / "html" / "verb.html").string());
    parlan::desktop::TParlanSettings settings;
    parlan::desktop::TPageWriter writer(settings);
    writer.SetLanguageName(QStringLiteral("Spanish"));
    writer.SetPartOfSpeechName(QStringLiteral("Verb"));
    writer.SetSpecialEntries(2);
    for (auto _ : state) {
        const Object active = language.getObject(u"ActiveWord");
        active.put(u"Name", Arg(verb));
        writer.SetWord(word, language);
        writer.SetListsBuilt(false);
        const std::int32_t lines = active.getObject(u"TenseNames").get(u"Count").toInt();
        writer.SelectTenses(1, 2 + lines);
        if (!writer.WritePage(page).isEmpty()) state.SkipWithError("page not written");
    }
    state.SetLabel(parlan::text::toUtf8(verb));
    state.counters["page_bytes"] =
        static_cast<double>(fs::file_size(scratch.root / "html" / "verb.html"));
}
BENCHMARK(BM_WriteAllInflections)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
