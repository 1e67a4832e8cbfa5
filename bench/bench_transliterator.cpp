// Cost of turning romanised Korean into Hangul syllables through a context table, by text length.

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/xml/transducer/transliterator.h"

namespace {

using parlan::xml::TTransliterator;

// A romanisation table as a language file would hold it: initials, vowels and finals, a final
// chosen before another consonant ("{C}", consumed with the next initial) or at the word end.
std::u16string hangulTable() {
    const std::vector<std::pair<std::u16string, std::u16string>> initials = {
        {u"g", u"1100"},  {u"kk", u"1101"}, {u"n", u"1102"}, {u"d", u"1103"},  {u"tt", u"1104"},
        {u"r", u"1105"},  {u"m", u"1106"},  {u"b", u"1107"}, {u"pp", u"1108"}, {u"s", u"1109"},
        {u"ss", u"110A"}, {u"x", u"110B"},  {u"j", u"110C"}, {u"jj", u"110D"}, {u"ch", u"110E"},
        {u"k", u"110F"},  {u"t", u"1110"},  {u"p", u"1111"}, {u"h", u"1112"}};
    const std::vector<std::pair<std::u16string, std::u16string>> vowels = {
        {u"a", u"1161"},   {u"ae", u"1162"},  {u"ya", u"1163"}, {u"yae", u"1164"}, {u"eo", u"1165"},
        {u"e", u"1166"},   {u"yeo", u"1167"}, {u"ye", u"1168"}, {u"o", u"1169"},   {u"wa", u"116A"},
        {u"wae", u"116B"}, {u"oe", u"116C"},  {u"yo", u"116D"}, {u"u", u"116E"},   {u"wo", u"116F"},
        {u"we", u"1170"},  {u"wi", u"1171"},  {u"yu", u"1172"}, {u"eu", u"1173"},  {u"ui", u"1174"},
        {u"i", u"1175"}};
    const std::vector<std::pair<std::u16string, std::u16string>> finals = {
        {u"g", u"11A8"}, {u"n", u"11AB"}, {u"d", u"11AE"},  {u"l", u"11AF"}, {u"m", u"11B7"},
        {u"b", u"11B8"}, {u"s", u"11BA"}, {u"ng", u"11BC"}, {u"j", u"11BD"}, {u"ch", u"11BE"},
        {u"k", u"11BF"}, {u"t", u"11C0"}, {u"p", u"11C1"},  {u"h", u"11C2"}};
    std::u16string table;
    const auto add = [&](const std::u16string& source, const std::u16string& target) {
        table += source + u"\t\\u" + target + u"\t1\r\n";
    };
    // Each initial goes in twice, alone and behind "{C}", the form that pairs with the finals'
    // "{C}" entries below.
    for (const auto& [source, target] : initials) {
        add(source, target);
        add(u"{C}" + source, target);
    }
    for (const auto& [source, target] : vowels) add(source, target);
    // Each final goes in twice, once before "{C}" and once before "{e}", so one is chosen before
    // another consonant and one at a word's end.
    for (const auto& [source, target] : finals) {
        add(source + u"{C}", target);
        add(source + u"{e}", target);
    }
    return table;
}

std::u16string textOfLength(std::int64_t length) {
    const std::vector<std::u16string> words = {u"hangeul",      u"seoxul", u"saram",  u"xanyeong",
                                               u"gamsahamnida", u"chingu", u"hakgyo", u"sarang"};
    std::u16string text;
    // Words are appended, space-separated, until the text reaches the length, then cut to it:
    // length 8 gives "hangeul seoxul" (14), cut to "hangeul ".
    for (std::size_t i = 0; static_cast<std::int64_t>(text.size()) < length; ++i) {
        if (!text.empty()) text.push_back(u' ');
        text += words[i % words.size()];
    }
    return text.substr(0, static_cast<std::size_t>(length));
}

void BM_HangulApplyProcessor(benchmark::State& state) {
    // The table is parsed once, outside the loop, so only ApplyProcessor is timed.
    const TTransliterator transliterator(hangulTable(), u"hangul");
    const std::u16string text = textOfLength(state.range(0));
    for (auto _ : state) {
        std::u16string out = transliterator.ApplyProcessor(text);
        benchmark::DoNotOptimize(out.data());
    }
    // Bytes are those of the input text, two per UTF-16 unit, not of the output.
    state.SetBytesProcessed(state.iterations() * state.range(0) *
                            static_cast<std::int64_t>(sizeof(char16_t)));
}

void BM_HangulSetTable(benchmark::State& state) {
    const std::u16string table = hangulTable();
    for (auto _ : state) {
        // Building the transliterator inside the loop times the parsing of the whole table.
        TTransliterator transliterator(table, u"hangul");
        benchmark::DoNotOptimize(&transliterator);
    }
}

}  // namespace

// A word of 10 characters through a table of as many entries as the argument, all of one source:
// each character has every entry as a candidate.
void BM_WordThroughEntriesOfOneSource(benchmark::State& state) {
    std::u16string table;
    // Every entry has the same source "a" and target, so the table holds exactly as many entries
    // as the argument.
    for (std::int64_t i = 0; i < state.range(0); ++i) table += u"a\t\\u0062\t1\r\n";
    const parlan::xml::TTransliterator transliterator(table, u"");
    const std::u16string word(10, u'a');
    for (auto _ : state) benchmark::DoNotOptimize(transliterator.ApplyProcessor(word));
}

// Arguments are entry counts, from a thousand to a hundred thousand.
BENCHMARK(BM_WordThroughEntriesOfOneSource)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
// Arguments are text lengths in UTF-16 units.
BENCHMARK(BM_HangulApplyProcessor)->Arg(8)->Arg(32)->Arg(128)->Arg(255)->Arg(1024);
BENCHMARK(BM_HangulSetTable);
