// Conjugating every tense of every word of a generated definition: the word lookup with its
// checks, the rule steps of 12 tenses of 6 forms, and the HTML of every cell, as the verb
// object asks for them. The argument is the number of verbs; items per second are verbs per
// second. For comparison the steps alone run through the indexed interpreter and through the
// plain one, which scans the compiled step text for every step number and letter. Last, the
// tense tables of the walk's French-like definition, written from the steps where they allow it
// and, for comparison, always through the tense text.

#include <benchmark/benchmark.h>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/french_like_definition.h"
#include "engine/common/parlan_strings.h"
#include "engine/xml/interpreter/step_interpreter.h"
#include "engine/xml/interpreter/step_table_html.h"
#include "engine/xml/interpreter/tense_html.h"
#include "engine/xml/interpreter/word_lookup.h"
#include "engine/xml/loader/xml_verb.h"
#include "interpreter_reference.h"
#include "platform/text/utf.h"

namespace {

using parlan::xml::TXMLVerb;

constexpr int kTenses = 12;
constexpr int kForms = 6;

const char* const kEndings[3][kForms] = {
    {"o", "as", "a", "amos", "áis", "an"},
    {"o", "es", "e", "emos", "éis", "en"},
    {"o", "es", "e", "imos", "ís", "en"},
};

std::string Mask(int form) {
    std::string mask(kForms, '0');
    mask[static_cast<std::size_t>(form)] = '1';
    return mask;
}

// A language of `verbs` verbs in -ar, -er and -ir: three regular types with the same twelve
// tenses, and three irregular types that inherit one of them and redo two tenses, marked.
std::string Definition(std::int64_t verbs) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> letter(0, 25), length(2, 7), group(0, 2), irregular(0, 4);
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages><language><info><name>Bench"
        "</name><code>ben</code></info>\n<words><groups><g id='[V]'>a,e,i,o,u</g></groups>\n"
        "<pronouns><items>";
    static const char* const kPronouns[kForms] = {"yo",       "tú",       "él",
                                                  "nosotros", "vosotros", "ellos"};
    for (int p = 0; p < kForms; ++p) {
        xml += "<p id='" + std::to_string(p + 1) + "' type='1'>" + kPronouns[p] + "</p>";
    }
    xml += "</items></pronouns>\n<verbs published='yes'><tenses>";
    for (int t = 1; t <= kTenses; ++t) {
        xml += "<t id='" + std::to_string(t) + "' forms='" + std::to_string(kForms) + "'>Tense " +
               std::to_string(t) + "</t>";
    }
    xml += "</tenses>\n<items>\n";
    static const char* const kInfinitives[3] = {"ar", "er", "ir"};
    for (std::int64_t v = 0; v < verbs; ++v) {
        std::string stem;
        for (int n = length(rng); n > 0; --n) stem += static_cast<char>('a' + letter(rng));
        const int g = group(rng);
        const int type = 1 + g + (irregular(rng) == 0 ? 3 : 0);
        xml += "<v type='" + std::to_string(type) + "' id='" + std::to_string(v) + "'>" + stem +
               kInfinitives[g] + "</v>\n";
    }
    xml += "</items>\n<code>\n";
    for (int g = 0; g < 3; ++g) {
        const std::string type = std::to_string(g + 1);
        for (int t = 1; t <= kTenses; ++t) {
            const std::string tense = std::to_string(t);
            xml += "<s type='" + type + "' tense='" + tense +
                   "' command='clear'>%pronouns(i,1)%%tab%%root%</s>\n";
            for (int f = 0; f < kForms; ++f) {
                xml += "<s type='" + type + "' tense='" + tense + "' command='add' mask='" +
                       Mask(f) + "'>" + kEndings[g][f] + (t > 1 ? std::to_string(t) : "") +
                       "</s>\n";
            }
            if (t % 4 == 0) {
                xml += "<s type='" + type + "' tense='" + tense +
                       "' command='replace' mask='110000'>o&gt;ó</s>\n";
            }
            if (t % 6 == 0) {
                xml += "<s type='" + type + "' tense='" + tense +
                       "' command='roottransducer' mask='000111'>*[V]{:s}|*{:z}</s>\n";
            }
        }
    }
    for (int g = 0; g < 3; ++g) {
        const std::string type = std::to_string(g + 4);
        xml +=
            "<s type='" + type + "' command='clear' inherits='" + std::to_string(g + 1) + "'/>\n";
        for (const int t : {2, 5}) {
            const std::string tense = std::to_string(t);
            xml += "<s type='" + type + "' tense='" + tense +
                   "' command='clear'>%pronouns(i,1)%%tab%%root%ig</s>\n";
            for (int f = 0; f < kForms; ++f) {
                xml += "<s type='" + type + "' tense='" + tense + "' command='add' mask='" +
                       Mask(f) + "'>" + kEndings[g][f] + "*</s>\n";
            }
        }
    }
    xml +=
        "</code>\n<rules><check><r replace='1'>*{ar:}</r><r replace='1'>*{er:}</r>"
        "<r replace='1'>*{ir:}</r></check></rules></verbs></words></language></languages>\n";
    return xml;
}

// The definition loaded from a file, as the engine loads it, with its word list.
struct Loaded {
    TXMLVerb verb;
    std::vector<std::u16string> words;

    explicit Loaded(std::int64_t verbs) {
        std::string folder =
            (std::filesystem::temp_directory_path() / "bench-conj-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("no scratch folder");
        const std::filesystem::path file = std::filesystem::path(folder) / "bench.xml";
        std::ofstream(file, std::ios::binary) << Definition(verbs);
        verb.LoadFile(parlan::text::toUtf16(file.string()));
        std::filesystem::remove_all(folder);
        verb.LoadLanguage(u"Bench", u"");
        verb.SelectPartOfSpeech(u"verbs");
        for (const std::u16string_view item : verb.Items())
            words.push_back(parlan::WideField(0, u'\t', item));
    }
};

void BM_ConjugateEveryTenseWithCells(benchmark::State& state) {
    Loaded loaded(state.range(0));
    TXMLVerb& verb = loaded.verb;
    std::size_t cells = 0;
    for (auto _ : state) {
        for (const std::u16string& word : loaded.words) {
            bool found = false;
            parlan::xml::FindVerb(verb, word, -1, found);
            for (int tense = 1; tense <= kTenses; ++tense) {
                const std::u16string text = parlan::xml::Conjugate(verb, tense, word, false);
                const std::int32_t rows = parlan::CountSlashes(text);
                for (std::int32_t r = 1; r <= rows; ++r) {
                    const std::u16string row = parlan::PathItem(text, r);
                    for (std::int32_t c = 0; c < 2; ++c) {
                        benchmark::DoNotOptimize(parlan::xml::CellHtml(verb, row, c));
                        ++cells;
                    }
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(loaded.words.size()));
    state.counters["cells"] = static_cast<double>(cells) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ConjugateEveryTenseWithCells)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

template <std::u16string (*Run)(TXMLVerb&)>
void ConjugateSteps(benchmark::State& state) {
    Loaded loaded(state.range(0));
    TXMLVerb& verb = loaded.verb;
    for (auto _ : state) {
        for (const std::u16string& word : loaded.words) {
            bool found = false;
            parlan::xml::FindVerb(verb, word, -1, found);
            for (int tense = 1; tense <= kTenses; ++tense) {
                verb.SelectTense(tense);
                benchmark::DoNotOptimize(Run(verb));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(loaded.words.size()));
}

void BM_StepsIndexed(benchmark::State& state) {
    ConjugateSteps<parlan::xml::RunSteps>(state);
}
BENCHMARK(BM_StepsIndexed)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_StepsPlainScan(benchmark::State& state) {
    ConjugateSteps<parlan::xml::reference::RunSteps>(state);
}
BENCHMARK(BM_StepsPlainScan)->Arg(300)->Unit(benchmark::kMillisecond);

// The French-like definition of the walk, loaded from a file as the engine loads it, with its
// word list: tenses written by a step per form, tenses that add to their forms and run
// transducers, and tenses that replace within them.
struct LoadedFrench {
    TXMLVerb verb;
    std::vector<std::u16string> words;

    explicit LoadedFrench(std::int64_t verbs) {
        std::string folder =
            (std::filesystem::temp_directory_path() / "bench-tables-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) throw std::runtime_error("no scratch folder");
        const std::filesystem::path file = std::filesystem::path(folder) / "french.xml";
        std::ofstream(file, std::ios::binary)
            << parlan::bench::FrenchLikeDefinitionText(static_cast<int>(verbs));
        verb.LoadFile(parlan::text::toUtf16(file.string()));
        std::filesystem::remove_all(folder);
        verb.LoadLanguage(parlan::text::toUtf16(parlan::bench::kFrenchLanguageName), u"");
        verb.SelectPartOfSpeech(u"verbes");
        for (const std::u16string_view item : verb.Items())
            words.push_back(parlan::WideField(0, u'\t', item));
    }
};

// Every tense's HTML table as the verb object makes it: straight from the steps where they allow
// it (`fromSteps`), otherwise through the tense text, which is what the second variant always
// does.
void TenseTables(benchmark::State& state, bool fromSteps) {
    LoadedFrench loaded(state.range(0));
    TXMLVerb& verb = loaded.verb;
    std::u16string text;
    std::u16string html;
    for (auto _ : state) {
        for (const std::u16string& word : loaded.words) {
            bool found = false;
            parlan::xml::FindVerb(verb, word, -1, found);
            for (int tense = parlan::bench::kFrenchPresent;
                 tense <= parlan::bench::kFrenchPastParticiple; ++tense) {
                html.clear();
                if (!fromSteps || !parlan::xml::AppendStepTableHtml(verb, tense, html)) {
                    parlan::xml::ConjugateInto(verb, tense, word, false, text);
                    parlan::xml::AppendTenseHtml(verb, text, html);
                }
                benchmark::DoNotOptimize(html.data());
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(loaded.words.size()));
}

void BM_TablesFromSteps(benchmark::State& state) {
    TenseTables(state, true);
}
BENCHMARK(BM_TablesFromSteps)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TablesThroughTenseText(benchmark::State& state) {
    TenseTables(state, false);
}
BENCHMARK(BM_TablesThroughTenseText)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
