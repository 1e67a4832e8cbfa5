#include "engine/xml/transducer/transliterator.h"

#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "plain_transliterator.h"
#include "platform/text/utf.h"

namespace parlan::xml {
namespace {

using text::toUtf8;

using Entries = std::vector<std::pair<std::u16string, std::u16string>>;

// Table text as the loader writes it: source TAB target TAB published, CR LF after each line.
std::u16string tableOf(const Entries& entries) {
    std::u16string table;
    for (const auto& [source, target] : entries) {
        // The third field is always 1; the SetTable test reads this field back through Published.
        table += source + u"\t" + target + u"\t1\r\n";
    }
    return table;
}

// Readable form of a result: code units outside printable ASCII as <XXXX>.
std::string show(std::u16string_view text) {
    std::string out;
    // Digit table for the four-digit escape; static so it is set up once.
    static const char* hex = "0123456789ABCDEF";
    for (char16_t c : text) {
        // Only 0x20..0x7E is kept as it is, so NUL, line breaks, accents, jamo and surrogate
        // halves all print as escapes, e.g. U+00E9 as <00E9>.
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '<';
            // Shifts 12, 8, 4 and 0 take the four nibbles of the 16-bit unit from the highest
            // down, so 0x1112 writes 1, 1, 1, 2.
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(c >> shift) & 0xF]);
            out += '>';
        }
    }
    return out;
}

// One table case: the entries become table text through tableOf, processor names the
// post-processing step, and name labels a failure.
struct Case {
    const char* name;
    Entries entries;
    std::u16string processor;
    std::u16string input;
    std::u16string expected;
};

// Builds a fresh transliterator for every case, so no table or processor setting carries over from
// one case to the next.
void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const TTransliterator transliterator(tableOf(c.entries), c.processor);
        // ApplyProcessor runs the table and then the named processor; with an empty processor name
        // the table output comes back unchanged, as the Hangul cases show.
        EXPECT_EQ(show(transliterator.ApplyProcessor(c.input)), show(c.expected)) << c.name;
    }
}

TEST(Transliterator, CandidateChoice) {
    // Nine filler q entries push the two a entries to indices 9 and 10; with equal sources the
    // case expects the lower index 9 to win, which ordering indices as decimal text would reverse.
    Entries nineVersusTen;
    for (int i = 0; i < 9; ++i) nineVersusTen.push_back({u"q", u"\\u0071"});
    nineVersusTen.push_back({u"a", u"\\u0039"});         // entry 9
    nineVersusTen.push_back({u"a", u"\\u0031\\u0030"});  // entry 10

    const std::vector<Case> cases = {
        {"longest source wins", {{u"a", u"\\u0031"}, {u"ab", u"\\u0032"}}, u"", u"abc", u"2c"},
        {"word end: n alone", {{u"n{e}", u"\\u0045"}, {u"n", u"\\u004E"}}, u"", u"n", u"E"},
        {"word end: n before a", {{u"n{e}", u"\\u0045"}, {u"n", u"\\u004E"}}, u"", u"na", u"Na"},
        {"marker put back and consumed",
         {{u"n{x}", u"\\u004E"}, {u"{x}a", u"\\u0058"}, {u"a", u"\\u0041"}},
         u"",
         u"na",
         u"NX"},
        {"only candidate with an unconsumable context",
         {{u"n{q}", u"\\u004E"}},
         u"",
         u"nab",
         u"Nab"},
        {"context that does not hold falls back to the plain entry",
         {{u"n{x}", u"\\u0058"}, {u"n", u"\\u004E"}},
         u"",
         u"na",
         u"Na"},
        {"fallback is the next lower line",
         {{u"a", u"\\u0031"}, {u"ab", u"\\u0032"}, {u"ab{z}", u"\\u0033"}},
         u"",
         u"abc",
         u"2c"},
        {"fallback context is not tested and is put back",
         {{u"ab{y}", u"\\u0030"}, {u"ab{z}", u"\\u0031"}},
         u"",
         u"abc",
         u"0c"},
        {"entry 9 beats entry 10", nineVersusTen, u"", u"a", u"9"},
        {"{e} marker consumed mid-word",
         {{u"n{e}", u"\\u0045"}, {u"{e}", u"\\u002D"}},
         u"",
         u"nb",
         u"E-b"},
        {"{E} is never put back", {{u"n{e}", u"\\u0045"}, {u"{E}", u"\\u0021"}}, u"", u"n", u"E"},
        {"comparison is case-sensitive", {{u"A", u"\\u0078"}}, u"", u"aA", u"ax"},
        {"empty target removes the source", {{u"h", u""}}, u"", u"hola", u"ola"},
        {"empty source never matches", {{u"", u"\\u0058"}}, u"", u"ab", u"ab"},
        {"target of two code units", {{u"e", u"\\u0041\\u0301"}}, u"", u"e", u"A\u0301"},
        {"target without escapes", {{u"e", u"41"}}, u"", u"e", u"A"},
        {"target with text before the first escape", {{u"e", u"41\\u0042"}}, u"", u"e", u"AB"},
        {"non-hex digits count zero", {{u"e", u"\\u00G1"}}, u"", u"e", u"\u0001"},
        {"seven digits wrap to 16 bits", {{u"e", u"\\u1234567"}}, u"", u"e", u"\u4567"},
        {"lone escape marker gives nothing", {{u"e", u"\\u"}}, u"", u"e", u""},
        {"source ending with } and no { matches as written",
         {{u"ab}", u"\\u0058"}},
         u"",
         u"ab}ab}",
         u"XX"},
    };
    // Each case is checked on its own; a failure names the case and continues with the next.
    expectCases(cases);
}

TEST(Transliterator, EscapesAndUnknownCharacters) {
    // The table maps 0 and u, so if the engine looked up an escape's characters in the table, Z or
    // U would appear in the output.
    const Entries letters = {{u"0", u"\\u005A"}, {u"u", u"\\u0055"}};
    const std::vector<Case> cases = {
        {"escape bypasses the table", letters, u"", u"x\\u0041y", u"xAy"},
        {"escapes in a row", letters, u"", u"\\u0041\\u00e9", u"A\u00e9"},
        {"short escape at the end", letters, u"", u"\\u41", u"A"},
        {"bare escape at the end gives U+0000", letters, u"", u"a\\u", std::u16string(u"a\0", 2)},
        {"empty table copies", {}, u"", u"abc", u"abc"},
        {"empty input", letters, u"hangul", u"", u""},
        {"} drops what is not yet copied", {}, u"", u"ab}cd", u"cd"},
        {"each } drops up to itself", {}, u"", u"a}b}c", u"bc"},
        {"leading }", {}, u"", u"}x", u"x"},
        {"non-Latin text is copied", {}, u"", u"\u3042\u00bd", u"\u3042\u00bd"},
    };
    expectCases(cases);
}

// Markers that are put back without consuming the caller's text must not hang the engine.
TEST(Transliterator, MarkerLoopsEnd) {
    // Only the start and end of each output are fixed, because what a looping marker leaves in
    // between is not pinned by these cases.
    struct LoopCase {
        const char* name;
        Entries entries;
        std::u16string input;
        std::u16string prefix;  // what the output must start with
        std::u16string suffix;  // and end with
    };
    // In the first case a{x} turns a into A and leaves the marker {x}; {x}{x} then consumes that
    // marker and puts the same marker back, so nothing advances unless the engine ends the loop.
    const std::vector<LoopCase> cases = {
        {"marker put back unchanged", {{u"{x}{x}", u""}, {u"a{x}", u"\\u0041"}}, u"ab", u"A", u"b"},
        {"two markers handing over to each other",
         {{u"{x}{y}", u""}, {u"{y}{x}", u""}, {u"a{x}", u"\\u0041"}},
         u"abc",
         u"A",
         u"bc"},
        {"growing marker", {{u"q{a}", u"\\u0051"}, {u"{a}{a}}", u""}}, u"qz", u"Q", u"z"},
        {"marker loop on every character",
         {{u"{x}{x}", u""}, {u"a{x}", u"\\u0041"}},
         std::u16string(200, u'a'),
         u"Aa",
         u"Aa"},
    };
    for (const LoopCase& c : cases) {
        const TTransliterator transliterator(tableOf(c.entries), u"");
        const std::u16string out = transliterator.Transliterate(c.input);
        // Checked first so that the suffix substr below cannot start before the beginning:
        // out.size() - suffix.size() would wrap on a too-short output.
        ASSERT_GE(out.size(), c.prefix.size() + c.suffix.size()) << c.name << ": " << show(out);
        EXPECT_EQ(out.substr(0, c.prefix.size()), c.prefix) << c.name << ": " << show(out);
        EXPECT_EQ(out.substr(out.size() - c.suffix.size()), c.suffix)
            << c.name << ": " << show(out);
    }
    // The looping marker is then handled like one that no entry consumes: it is dropped and the
    // next character copied unchanged; after that the table applies again.
    const TTransliterator looping(tableOf({{u"{x}{x}", u""}, {u"a{x}", u"\\u0041"}}), u"");
    // First a gives A plus the looping marker; the marker is dropped and the second a copied as a;
    // the third a maps to A again.
    EXPECT_EQ(show(looping.Transliterate(u"aaa")), "AaA");
}

// The a target has eight hex digits, which raises IntegerOverflowError, unlike the seven digits
// that only wrap in CandidateChoice; the error appears only when that entry's target is needed.
TEST(Transliterator, TargetOverflow) {
    const TTransliterator transliterator(tableOf({{u"a", u"\\u12345678"}, {u"b", u"\\u0042"}}),
                                         u"");
    // bb never uses entry 0, so building the transliterator with it and applying other entries
    // throws nothing.
    EXPECT_EQ(show(transliterator.ApplyProcessor(u"bb")), "BB") << "unused entry is harmless";
    try {
        // b converts first, then a needs the overflowing target; the call must throw, and the
        // message must read exactly Integer overflow.
        transliterator.ApplyProcessor(u"ba");
        FAIL() << "no overflow";
    } catch (const IntegerOverflowError& e) {
        EXPECT_STREQ(e.what(), "Integer overflow");
    }
    // TargetText decodes one entry's target by index: entry 0 overflows, entry 1 gives B, and
    // index 5, beyond the two entries, throws std::out_of_range naming the index.
    EXPECT_THROW(transliterator.TargetText(0), IntegerOverflowError);
    EXPECT_EQ(transliterator.TargetText(1), u"B");
    try {
        transliterator.TargetText(5);
        FAIL() << "no index error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
}

TEST(Transliterator, SetTable) {
    // A default-constructed transliterator has no entries and copies its input unchanged.
    TTransliterator transliterator;
    EXPECT_EQ(transliterator.Count(), 0u);
    EXPECT_EQ(show(transliterator.ApplyProcessor(u"abc")), "abc");

    // One text holds a CR LF line, a line without TAB after a lone CR, a b line with only two
    // fields ended by a lone LF, a c line with a fourth field, and an empty last line; only the
    // three lines with a TAB become entries.
    transliterator.SetTable(u"a\t\\u0041\t1\r\nno tab here\rb\t\\u0042\nc\t\\u0043\t0\t9\r\n\r\n",
                            u"pinyin");
    EXPECT_EQ(transliterator.ProcessorName(), u"pinyin");
    ASSERT_EQ(transliterator.Count(), 3u) << "lines without TAB are no entries";
    struct Row {
        const char* name;
        std::size_t index;
        std::u16string source, target, published;
    };
    // Line b has no third field, so Published is empty; line c keeps 0 and drops its fourth field
    // 9.
    const std::vector<Row> rows = {
        {"CR LF line", 0, u"a", u"\\u0041", u"1"},
        {"after a lone CR and a line without TAB", 1, u"b", u"\\u0042", u""},
        {"after a lone LF, fourth field ignored", 2, u"c", u"\\u0043", u"0"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(transliterator.Source(r.index), r.source) << r.name;
        EXPECT_EQ(transliterator.Target(r.index), r.target) << r.name;
        EXPECT_EQ(transliterator.Published(r.index), r.published) << r.name;
    }

    // The new text needs no line end on its last line; afterwards only x is mapped, so xa gives Ya
    // with a copied.
    transliterator.SetTable(u"x\t\\u0059", u"");
    EXPECT_EQ(transliterator.Count(), 1u) << "SetTable replaces the entries";
    EXPECT_EQ(show(transliterator.ApplyProcessor(u"xa")), "Ya");
}

TEST(Transliterator, ContextHolds) {
    // The entries give the checks something to consume markers with: {x}a takes a marker together
    // with a, {y} a lone marker, ab} is a source ending in } without {, and c{d}{z} has two
    // contexts.
    const TTransliterator transliterator(
        tableOf({{u"n{e}", u""}, {u"{x}a", u""}, {u"{y}", u""}, {u"ab}", u""}, {u"c{d}{z}", u""}}),
        u"");
    struct HoldCase {
        const char* name;
        std::u16string sourceProper, remaining, context;
        bool holds;
    };
    // Trace for the third case: after the source n, the remaining na leaves a, and the entry {x}a
    // consumes the marker with that a, so the context holds; with nb the b has no such entry.
    const std::vector<HoldCase> cases = {
        {"word end reached", u"n", u"n", u"{E}", true},
        {"{E} needs the whole input", u"n", u"na", u"{E}", false},
        {"marker consumed together with the next letter", u"n", u"na", u"{x}", true},
        {"marker consumer needs its letter", u"n", u"nb", u"{x}", false},
        {"source ending in } shortened to nothing is used whole", u"n", u"nb", u"{y}", true},
        {"source shortened before its last {", u"q", u"q{d}x", u"c", true},
        {"shortened source no longer holds the last context", u"q", u"q{z}", u"c", false},
        {"shortened source n matches a following n", u"q", u"qn", u"", true},
        {"source ending in } without { is used whole", u"q", u"qab}", u"", true},
        {"without its } it does not match", u"q", u"qab", u"", false},
        {"nothing left", u"q", u"q", u"", false},
        {"remaining shorter than the source", u"abc", u"a", u"{x}", false},
    };
    for (const HoldCase& c : cases) {
        // The arguments are the source without its context, the input remaining from the match
        // position, and the context to test.
        EXPECT_EQ(transliterator.ContextHolds(c.sourceProper, c.remaining, c.context), c.holds)
            << c.name;
    }
}

TEST(Transliterator, Hangul) {
    // A small romanisation: final consonants before another consonant or at the word end.
    const Entries romanisation = {
        {u"h", u"\\u1112"},    {u"a", u"\\u1161"}, {u"n", u"\\u1102"},  {u"n{C}", u"\\u11AB"},
        {u"{C}g", u"\\u1100"}, {u"g", u"\\u1100"}, {u"eu", u"\\u1173"}, {u"l", u"\\u1105"},
        {u"l{e}", u"\\u11AF"}, {u"s", u"\\u1109"}, {u"eo", u"\\u1165"}, {u"u", u"\\u110B\\u116E"},
        {u" ", u"\\u0020"},
    };
    // The processor name must match hangul exactly: Hangul and the empty name both leave the jamo
    // uncomposed.
    const std::vector<Case> cases = {
        {"hangeul", romanisation, u"hangul", u"hangeul", u"\uD55C\uAE00"},
        {"seoul", romanisation, u"hangul", u"seoul", u"\uC11C\uC6B8"},
        {"blanks and other characters are dropped", romanisation, u"hangul", u" ha!ngeul",
         u"\uD55C\uAE00"},
        {"processor name compares exactly", romanisation, u"Hangul", u"ha", u"\u1112\u1161"},
        {"no processor leaves jamo", romanisation, u"", u"ha", u"\u1112\u1161"},
    };
    expectCases(cases);

    struct ComposeCase {
        const char* name;
        std::u16string jamo;
        std::u16string expected;
    };
    // The composed syllable is 0xAC00 + L·588 + V·28 + T, counting from U+1100, U+1161 and U+11A7;
    // for the last case L=18, V=20, T=27 gives 0xAC00 + 10584 + 560 + 27 = U+D7A3.
    const std::vector<ComposeCase> compose = {
        {"L V", u"\u1100\u1161", u"\uAC00"},
        {"L V T", u"\u1100\u1161\u11A8", u"\uAC01"},
        {"last L V T", u"\u1112\u1175\u11C2", u"\uD7A3"},
        {"lone vowel stays", u"\u1161", u"\u1161"},
        {"lone final stays", u"\u11A8", u"\u11A8"},
        {"L L V", u"\u1100\u1100\u1161", u"\u1100\uAC00"},
        {"LVT does not take another final", u"\u1100\u1161\u11A8\u11A8", u"\uAC01\u11A8"},
        {"old jamo outside the composable range stay", u"\u1113\u1161\u11F9",
         u"\u1113\u1161\u11F9"},
        {"TBase itself is no final", u"\u1100\u1161\u11A7", u"\uAC00\u11A7"},
        {"precomposed syllables are dropped", u"\uAC00\u1100\u1161", u"\uAC00"},
        {"everything outside U+1100..U+11F9 is dropped", u"a \u11FA\u10FF", u""},
    };
    for (const ComposeCase& c : compose) {
        // ComposeHangul is static and first drops every unit outside U+1100..U+11F9, so the
        // precomposed U+AC00 in the input vanishes and the following L V pair composes anew.
        EXPECT_EQ(show(TTransliterator::ComposeHangul(c.jamo)), show(c.expected)) << c.name;
    }
}

TEST(Transliterator, Pinyin) {
    struct ToneCase {
        const char* name;
        std::u16string syllable;
        int tone;
        std::u16string expected;
    };
    // Tones 1 to 4 append U+0304, U+0301, U+030C and U+0300 after the chosen vowel; tones 0 and 5
    // add nothing. Lower-case vowels, including ü and ö, count; capitals do not, so hAo gets its
    // mark after o.
    const std::vector<ToneCase> tones = {
        {"hao 3 marks a", u"hao", 3, u"ha\u030Co"},
        {"xian marks i", u"xian", 1, u"xi\u0304an"},
        {"gui marks u", u"gui", 2, u"gu\u0301i"},
        {"liu marks i", u"liu", 4, u"li\u0300u"},
        {"lü marks ü", u"l\u00fc", 3, u"l\u00fc\u030C"},
        {"ng gets no mark", u"ng", 2, u"ng"},
        {"first letter vowel", u"a", 4, u"a\u0300"},
        {"er marks e", u"er", 2, u"e\u0301r"},
        {"ö is a vowel", u"n\u00f6", 1, u"n\u00f6\u0304"},
        {"capital vowels are no vowels", u"hAo", 3, u"hAo\u030C"},
        {"tone 5 adds nothing", u"ma", 5, u"ma"},
        {"tone 0 adds nothing", u"ma", 0, u"ma"},
        {"empty syllable", u"", 3, u""},
    };
    for (const ToneCase& c : tones) {
        EXPECT_EQ(show(TTransliterator::PlaceToneMark(c.syllable, c.tone)), show(c.expected))
            << c.name;
    }

    // With the pinyin processor, a digit ends a syllable and applies its tone, a second digit
    // finds no syllable left, a blank comes out before the pending letters, capitals are emitted
    // at once, and table output such as v to ü is processed before the tone.
    const std::vector<Case> cases = {
        {"ni3hao3", {}, u"pinyin", u"ni3hao3", u"ni\u030Cha\u030Co"},
        {"second digit adds nothing", {}, u"pinyin", u"ni33", u"ni\u030C"},
        {"blank comes out before the syllable it interrupts",
         {},
         u"pinyin",
         u"ni hao3",
         u" niha\u030Co"},
        {"capitals come out at once", {}, u"pinyin", u"Ma1", u"Ma\u0304"},
        {"letters without a tone digit are kept", {}, u"pinyin", u"ni3hao", u"ni\u030Chao"},
        {"table output is processed", {{u"v", u"\\u00FC"}}, u"pinyin", u"lv4", u"l\u00fc\u0300"},
    };
    expectCases(cases);
}

// The engine's transliterator against the plain reference on generated tables and inputs.
TEST(Transliterator, AgreesWithPlainReference) {
    // A fixed seed makes every run generate the same tables and inputs, so a failure can be
    // reproduced.
    std::mt19937 random(119);
    // Joins 0 to maxCount random tokens, so empty sources, targets and inputs all occur.
    const auto pick = [&](const std::vector<std::u16string>& tokens, std::size_t maxCount) {
        std::u16string text;
        const std::size_t count = random() % (maxCount + 1);
        for (std::size_t i = 0; i < count; ++i) text += tokens[random() % tokens.size()];
        return text;
    };
    const std::vector<std::u16string> sourceTokens = {u"a",   u"b",   u"n", u"ab", u"{x}",
                                                      u"{e}", u"{E}", u"{", u"}",  u"{y}"};
    const std::vector<std::u16string> targetTokens = {u"\\u0041", u"\\u00e9", u"\\u",
                                                      u"42",      u"\\u1100", u"\\u12345678"};
    const std::vector<std::u16string> inputTokens = {u"a",   u"b",       u"n",    u"x", u"}",
                                                     u"{x}", u"\\u0041", u"\\u4", u"ab"};
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::u16string> sources, targets;
        // 0 to 6 entries per table, so empty tables occur too.
        const std::size_t count = random() % 7;
        std::u16string table;
        for (std::size_t i = 0; i < count; ++i) {
            sources.push_back(pick(sourceTokens, 3));
            targets.push_back(pick(targetTokens, 2));
            // Same line format as tableOf, with the same sources and targets passed to the
            // reference below.
            table += sources.back() + u"\t" + targets.back() + u"\t1\r\n";
        }
        const TTransliterator transliterator(table, u"");
        const plain::Transliterator reference(sources, targets);
        for (int k = 0; k < 4; ++k) {
            const std::u16string input = pick(inputTokens, 6);
            const std::string row =
                "table \"" + toUtf8(table) + "\" input \"" + toUtf8(input) + "\"";
            std::u16string expected;
            bool expectedOverflow = false;
            try {
                // A reference run reported as runaway is skipped; an overflow in the reference
                // means the engine must throw the same error.
                expected = reference.transliterate(input, 300);
            } catch (const plain::TransliterationRunaway&) {
                continue;  // never ends; covered by MarkerLoopsEnd
            } catch (const IntegerOverflowError&) {
                expectedOverflow = true;
            }
            // Up to 3000 rounds × 4 inputs = 12000 comparisons; the final check needs more than
            // 9000, so at most 3000 runs may be skipped as runaway.
            ++compared;
            if (expectedOverflow) {
                ASSERT_THROW(transliterator.Transliterate(input), IntegerOverflowError) << row;
            } else {
                ASSERT_EQ(show(transliterator.Transliterate(input)), show(expected)) << row;
            }
            for (const auto& source : sources) {
                // ContextHolds is compared for every source of the table and every marker kind,
                // with the whole generated input as the remaining text.
                for (const std::u16string context : {u"", u"{x}", u"{e}", u"{E}"}) {
                    ASSERT_EQ(transliterator.ContextHolds(source, input, context),
                              reference.contextHolds(source, input, context))
                        << row << " source " << toUtf8(source) << " context " << toUtf8(context);
                }
            }
        }
    }
    EXPECT_GT(compared, 9000);
}

// A table whose entries share their source offers every one of them at each character of a
// word: the choice among them costs the same however many there are (a choice that ordered the
// candidates at every character would keep this test from ending). Every character of the word
// takes what the reference chooses for one.
TEST(Transliterator, ManyEntriesOfOneSourceAreChosenAmongAtEveryCharacter) {
    // Every entry has source a; targets cycle through the units 0x4E00 to 0x9DFF, wrapping after
    // 0x5000 entries.
    constexpr int kEntries = 100'000;
    std::vector<std::u16string> sources;
    std::vector<std::u16string> targets;
    std::u16string table;
    for (int i = 0; i < kEntries; ++i) {
        static const char16_t* hex = u"0123456789abcdef";
        const int unit = 0x4E00 + i % 0x5000;
        std::u16string target = u"\\u";
        for (int shift = 12; shift >= 0; shift -= 4) target += hex[(unit >> shift) & 0xF];
        sources.emplace_back(u"a");
        targets.push_back(target);
        table += u"a\t" + target + u"\t1\r\n";
    }
    const TTransliterator transliterator(table, u"");
    // The reference orders every candidate, which is affordable for one character.
    const std::u16string one = plain::Transliterator(sources, targets).transliterate(u"a");
    // The reference must produce exactly one code unit for the single a.
    ASSERT_EQ(one.size(), 1U);
    // Each of the 8000 characters must turn into the unit the reference chose, so the choice is
    // the same at every position.
    EXPECT_EQ(show(transliterator.Transliterate(std::u16string(8000, u'a'))),
              show(std::u16string(8000, one[0])));
}

// The own Hangul composition gives exactly what ICU's NFC makes of the kept jamo.
TEST(Transliterator, HangulCompositionMatchesNfc) {
    UErrorCode status = U_ZERO_ERROR;
    // The NFC normalizer is fetched once; a failing status stops the test before any comparison.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::mt19937 random(1112);
    for (int round = 0; round < 20000; ++round) {
        std::u16string jamo;
        const std::size_t length = random() % 8;
        for (std::size_t i = 0; i < length; ++i) {
            // Mostly modern L, V and T jamo, some old ones and some non-jamo to be dropped.
            switch (random() % 5) {
                case 0:
                    // One of the 19 leading consonants U+1100..U+1112.
                    jamo.push_back(static_cast<char16_t>(0x1100 + random() % 19));
                    break;
                case 1:
                    // One of the 21 vowels U+1161..U+1175.
                    jamo.push_back(static_cast<char16_t>(0x1161 + random() % 21));
                    break;
                case 2:
                    // U+11A7, which is no final, or one of the 28 finals U+11A8..U+11C3.
                    jamo.push_back(static_cast<char16_t>(0x11A7 + random() % 29));
                    break;
                case 3:
                    // Any unit in U+1100..U+11F9, which includes old jamo that NFC does not
                    // compose.
                    jamo.push_back(static_cast<char16_t>(0x1100 + random() % 0xFA));
                    break;
                default:
                    // One of the four units a, blank, U+AC00 and U+3131, all outside the kept
                    // range; the index never reaches the terminator.
                    jamo.push_back(static_cast<char16_t>(u"a \uAC00\u3131"[random() % 4]));
            }
        }
        std::u16string kept;
        for (char16_t c : jamo) {
            // Keeps the same range ComposeHangul keeps, so NFC sees the same jamo the engine
            // composes.
            if (c >= 0x1100 && c <= 0x11F9) kept.push_back(c);
        }
        icu::UnicodeString normalized = nfc->normalize(
            icu::UnicodeString(kept.data(), static_cast<int32_t>(kept.size())), status);
        ASSERT_TRUE(U_SUCCESS(status));
        // getBuffer points into normalized, so the units are copied before normalized is
        // destroyed.
        const std::u16string expected(normalized.getBuffer(),
                                      static_cast<std::size_t>(normalized.length()));
        ASSERT_EQ(show(TTransliterator::ComposeHangul(jamo)), show(expected)) << show(jamo);
    }
}

}  // namespace
}  // namespace parlan::xml
