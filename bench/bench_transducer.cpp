// Cost of matching word-ending patterns with groups, by word length.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/xml/transducer/transducer.h"

namespace {

using parlan::xml::TTransducer;

// Each entry is a group name in brackets, a tab, then its members separated by commas; [acc] pairs
// each plain vowel with its accented form and [stem] holds the pairs e:ie and o:ue.
const std::vector<std::u16string> kGroups = {
    u"[V]\ta,e,i,o,u",
    u"[C]\tb,c,d,f,g,h,j,k,l,m,n,p,q,r,s,t,v,w,x,y,z",
    u"[acc]\ta:\u00e1,e:\u00e9,i:\u00ed,o:\u00f3,u:\u00fa",
    u"[stem]\t(e:ie),(o:ue)",
};

// A word of the given length ending in "ar", its stem alternating consonants and vowels and
// ending in a consonant, like "...bacod" + "ar".
std::u16string wordOfLength(std::int64_t length) {
    const std::u16string cycle = u"bacodefiguhalemonipusotave";
    // A length below 3 leaves an empty stem, so the word is just "ar".
    const std::size_t stem = length > 2 ? static_cast<std::size_t>(length - 2) : 0;
    std::u16string word;
    // The cycle has consonants at even indices and vowels at odd ones, and its size of 26 is even,
    // so starting at 1 for an even stem and 0 for an odd one always ends the stem on a consonant:
    // length 6 gives stem 4, "acod" + "ar"; length 7 gives stem 5, "bacod" + "ar".
    for (std::size_t i = 0; i < stem; ++i) word.push_back(cycle[(i + 1 - stem % 2) % cycle.size()]);
    return word + u"ar";
}

void runPattern(benchmark::State& state, const std::u16string& pattern) {
    TTransducer transducer;
    // Groups are set once, outside the loop, so only Apply is timed; the output string is reused
    // across iterations.
    transducer.SetGroups(kGroups);
    const std::u16string word = wordOfLength(state.range(0));
    std::u16string output;
    for (auto _ : state) {
        const bool matched = transducer.Apply(pattern, word, output);
        benchmark::DoNotOptimize(matched);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EndingPair(benchmark::State& state) {
    runPattern(state, u"*(ar:o)");
}
void BM_GroupBeforeEnding(benchmark::State& state) {
    runPattern(state, u"*[C][V][C](ar:aba)");
}
void BM_AccentGroup(benchmark::State& state) {
    runPattern(state, u"*[(acc)]r");
}
// The word always ends in "ar", never "er", so this pattern measures the cost of a failing match.
void BM_NoMatch(benchmark::State& state) {
    runPattern(state, u"*[V][V](er:o)");
}

void BM_Alternatives(benchmark::State& state) {
    TTransducer transducer;
    transducer.SetGroups(kGroups);
    const std::u16string word = wordOfLength(state.range(0));
    std::u16string output;
    for (auto _ : state) {
        const bool matched =
            transducer.ApplyAlternatives(u"*(er:o)|*(ir:o)|*[C](ar:\u00e9)|*(ar:o)", word, output);
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations());
}

// How long a runaway pattern takes to give up (the whole work budget).
void BM_RunawayGivesUp(benchmark::State& state) {
    TTransducer transducer;
    const std::u16string word(static_cast<std::size_t>(state.range(0)), u'a');
    // Thirty stars then "b" against a word of only 'a', with no groups set: nothing can match, so
    // every Apply spends the whole work budget.
    const std::u16string pattern = std::u16string(30, u'*') + u"b";
    std::u16string output;
    for (auto _ : state) {
        const bool matched = transducer.Apply(pattern, word, output);
        benchmark::DoNotOptimize(matched);
    }
}

}  // namespace

// Arguments are word lengths, passed to wordOfLength.
BENCHMARK(BM_EndingPair)->Arg(6)->Arg(12)->Arg(24)->Arg(64);
BENCHMARK(BM_GroupBeforeEnding)->Arg(6)->Arg(12)->Arg(24)->Arg(64);
BENCHMARK(BM_AccentGroup)->Arg(6)->Arg(12)->Arg(24)->Arg(64);
BENCHMARK(BM_NoMatch)->Arg(6)->Arg(12)->Arg(24)->Arg(64);
BENCHMARK(BM_Alternatives)->Arg(6)->Arg(12)->Arg(24)->Arg(64);
BENCHMARK(BM_RunawayGivesUp)->Arg(64)->Arg(255)->Unit(benchmark::kMillisecond);
