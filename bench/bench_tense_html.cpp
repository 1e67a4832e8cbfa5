// Writing tense tables: the HTML of generated conjugation tables (rows of a pronoun and a form,
// now and then an irregular or orthographic marker or a second variant) as the verb object
// writes each into one reused string, and the reference writer of the test tree, which renders
// every cell on its own, for comparison. The argument is the number of tables; items per second
// are tables per second, bytes per second those of the HTML written.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/xml/interpreter/tense_html.h"
#include "engine/xml/loader/xml_verb.h"
#include "interpreter_reference.h"

namespace {

using parlan::xml::TXMLVerb;

// A language without input table, so that every cell goes out as it stands.
void LoadPlainLanguage(TXMLVerb& verb) {
    verb.LoadXml(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages><language><info><name>Bench"
        "</name></info><words><verbs published='yes'><tenses/><items/><code/></verbs></words>"
        "</language></languages>");
    verb.LoadLanguage(u"Bench", u"");
    verb.SelectPartOfSpeech(u"verbs");
}

std::vector<std::u16string> Tables(std::int64_t count) {
    static constexpr std::array<const char16_t*, 6> kPronouns = {u"je",   u"tu",   u"il",
                                                                 u"nous", u"vous", u"ils"};
    static constexpr std::u16string_view kLetters = u"abcdefghijlmnoprstuvéè";
    std::mt19937 rng(11);
    const auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    const auto form = [&] {
        std::u16string text;
        for (int n = number(4, 10); n > 0; --n)
            text += kLetters[static_cast<std::size_t>(number(0, kLetters.size() - 1))];
        if (number(0, 9) == 0) text += u'*';
        if (number(0, 29) == 0) text.insert(0, 1, u'+');
        return text;
    };
    std::vector<std::u16string> tables;
    for (std::int64_t t = 0; t < count; ++t) {
        std::u16string text;
        const int rows = number(0, 3) == 0 ? number(1, 4) : 6;
        for (int row = 0; row < rows; ++row) {
            text += rows == 6 ? kPronouns[static_cast<std::size_t>(row)] : u"";
            text += u'\t';
            text += form();
            if (number(0, 19) == 0) text += u";" + form();
            text += u'/';
        }
        tables.push_back(std::move(text));
    }
    return tables;
}

void BM_TenseTables(benchmark::State& state) {
    TXMLVerb verb;
    LoadPlainLanguage(verb);
    const std::vector<std::u16string> tables = Tables(state.range(0));
    std::u16string html;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::u16string& text : tables) {
            html.clear();
            parlan::xml::AppendTenseHtml(verb, text, html);
            bytes += static_cast<std::int64_t>(html.size() * sizeof(char16_t));
            benchmark::DoNotOptimize(html.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_TenseTables)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TenseTablesReference(benchmark::State& state) {
    TXMLVerb verb;
    LoadPlainLanguage(verb);
    const std::vector<std::u16string> tables = Tables(state.range(0));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::u16string& text : tables) {
            const std::u16string html = parlan::xml::reference::TenseHtml(verb, text);
            bytes += static_cast<std::int64_t>(html.size() * sizeof(char16_t));
            benchmark::DoNotOptimize(html.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_TenseTablesReference)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
