// Cost of the shared collation: sorting dictionary lines and the binary search of a lookup.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/text/collation.h"

namespace {

using parlan::text::TextLess;

// Builds count tab-separated dictionary lines from a fixed seed, so every run sorts and searches
// the same lines.
std::vector<std::u16string> dictionaryLines(std::int64_t count) {
    std::mt19937 random(7);
    const std::u16string letters = u"abcdefghijlmnopqrstuvz\u00e1\u00e9\u00ed\u00f1\u00f3\u00fa";
    std::vector<std::u16string> lines;
    for (std::int64_t i = 0; i < count; ++i) {
        std::u16string word;
        // Words are 4 to 11 letters long.
        const std::size_t length = 4 + random() % 8;
        for (std::size_t k = 0; k < length; ++k) word.push_back(letters[random() % letters.size()]);
        // About one word in four gets its first letter capitalized: subtracting 0x20 maps a to A
        // and á to Á.
        if (random() % 4 == 0) word[0] = static_cast<char16_t>(word[0] - 0x20);
        // The word plus "ar", a tab, a digit from 1 to 9 and fixed trailing fields.
        lines.push_back(word + u"ar\t" + std::u16string(1, u'1' + random() % 9) +
                        u"\t/\t\t\t0\t\t");
    }
    return lines;
}

void BM_SortDictionary(benchmark::State& state) {
    const std::vector<std::u16string> lines = dictionaryLines(state.range(0));
    for (auto _ : state) {
        // Each iteration sorts a fresh unsorted copy; sorting the already sorted vector would time
        // a different case.
        std::vector<std::u16string> copy = lines;
        std::sort(copy.begin(), copy.end(), TextLess());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LookupWord(benchmark::State& state) {
    std::vector<std::u16string> lines = dictionaryLines(state.range(0));
    std::sort(lines.begin(), lines.end(), TextLess());
    std::size_t i = 0;
    for (auto _ : state) {
        // Cycles through every sorted line in turn, wrapping at the end.
        const std::u16string& line = lines[i++ % lines.size()];
        // The key is the line up to its first tab, so lower_bound compares a view against whole
        // lines.
        const std::u16string_view word(line.data(), line.find(u'\t'));
        auto at = std::lower_bound(lines.begin(), lines.end(), word, TextLess());
        benchmark::DoNotOptimize(at);
    }
}

}  // namespace

BENCHMARK(BM_SortDictionary)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupWord)->Arg(1000)->Arg(10000);
