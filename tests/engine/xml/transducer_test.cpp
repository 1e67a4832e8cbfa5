/*
 * Tests `TTransducer` with table cases for the pattern language, the skip counter, group lookup,
 * bar-separated alternatives, runaway patterns and shared work budgets. Two randomized comparisons
 * follow, on fixed seeds so that failures repeat. One compares the transducer with
 * `plain::Transducer` on answer and output. The other compares it with
 * `reference::RewritingTransducer` on answer, output, units spent and the point where a budget
 * runs dry.
 */
#include "engine/xml/transducer/transducer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "plain_transducer.h"
#include "platform/text/utf.h"
#include "rewriting_transducer.h"

namespace parlan::xml {
namespace {

using text::toUtf8;

// One group "V" whose five elements are single letters.
const std::vector<std::u16string> kVowels = {u"[V]\ta,e,i,o,u"};
// A group whose elements are "read:write" pairs, used through "[(acc)]" to rewrite a vowel to its
// accented form.
const std::vector<std::u16string> kAccents = {u"[acc]\ta:\u00e1,e:\u00e9"};

struct ApplyCase {
    const char* name;
    std::vector<std::u16string> groups;
    std::u16string pattern;
    std::u16string input;
    bool matches;
    std::u16string output;  // checked only on a match
};

// Each case builds its own transducer, and the output starts as "stale" to show that `Apply`
// clears it before matching.
void expectApply(const ApplyCase& c) {
    TTransducer transducer;
    transducer.SetGroups(c.groups);
    std::u16string output = u"stale";
    const bool matched = transducer.Apply(c.pattern, c.input, output);
    EXPECT_EQ(matched, c.matches) << c.name;
    // The output is compared only when both the expectation and the result are a match.
    if (c.matches && matched) {
        EXPECT_EQ(toUtf8(output), toUtf8(c.output)) << c.name;
    }
    // A failed trial leaves no trace of what it wrote.
    if (!matched) {
        EXPECT_EQ(toUtf8(output), "") << c.name;
    }
}

// Notable cases: "*b" on "abb" succeeds only after the one-character split fails, and "[(acc)x]"
// looks up "acc", dropping the "x", so input "a" writes the accented vowel.
TEST(Transducer, PatternLanguage) {
    const std::vector<ApplyCase> cases = {
        {"*ar matches hablar", {}, u"*ar", u"hablar", true, u"hablar"},
        {"* needs at least one character", {}, u"*ar", u"ar", false, u""},
        {"*(ar:o) rewrites the ending", {}, u"*(ar:o)", u"hablar", true, u"hablo"},
        {"(re:)* drops a prefix", {}, u"(re:)*", u"rehacer", true, u"hacer"},
        {"*b: failed splits leave no trace", {}, u"*b", u"abb", true, u"abb"},
        {"*[V]r on comer", kVowels, u"*[V]r", u"comer", true, u"comer"},
        {"*[V]r on vivir", kVowels, u"*[V]r", u"vivir", true, u"vivir"},
        {"*[V]r on ver", kVowels, u"*[V]r", u"ver", true, u"ver"},
        {"*[V]r not on comr", kVowels, u"*[V]r", u"comr", false, u""},
        {"[V] not on b", kVowels, u"[V]", u"b", false, u""},
        {"pair group [(acc)] writes the accent", kAccents, u"*[(acc)]s", u"cortes", true,
         u"cort\u00e9s"},
        {"unknown group fails", kVowels, u"*[X]", u"abc", false, u""},
        {"group with empty element list fails", {u"[E]\t"}, u"[E]", u"a", false, u""},
        {"group line without TAB has no elements", {u"[E]"}, u"[E]", u"a", false, u""},
        {"ab? on ab: ? takes nothing at the end", {}, u"ab?", u"ab", true, u"ab"},
        {"ab? on abc", {}, u"ab?", u"abc", true, u"abc"},
        {"ab? not on abcd", {}, u"ab?", u"abcd", false, u""},
        {"(a)* reads a and writes nothing", {}, u"(a)*", u"abc", true, u"bc"},
        {"(:x)* writes without reading", {}, u"(:x)*", u"abc", true, u"xabc"},
        {"[abc without ] is literal", {}, u"[abc", u"[abc", true, u"[abc"},
        {"[abc without ] does not match abc", {}, u"[abc", u"abc", false, u""},
        {"( without ) is literal", {}, u"(ab", u"(ab", true, u"(ab"},
        {"empty pattern on empty input", {}, u"", u"", true, u""},
        {"empty pattern on a word", {}, u"", u"a", false, u""},
        {"pattern longer than input", {}, u"abc", u"ab", false, u""},
        {"input longer than pattern", {}, u"ab", u"abc", false, u""},
        {"literals compare case-sensitively", {}, u"Ab", u"ab", false, u""},
        {"* never matches empty input", {}, u"*", u"", false, u""},
        {"pair y stops at a second colon", {}, u"*(ar:o:ignored)", u"hablar", true, u"hablo"},
        {"pair in the middle", {}, u"c(o:ue)nt*", u"contar", true, u"cuentar"},
        {"* and ? copy while the pair skips", {}, u"(a?c:X)", u"abc", true, u"Xb"},
        {"group element with pattern syntax", {u"[S]\t*s,*z"}, u"[S]", u"luz", true, u"luz"},
        {"construct spliced across a group element",
         {u"[P]\t(ar"},
         u"*[P]:o)",
         u"hablar",
         true,
         u"hablo"},
        {"elements end at the first empty one", {u"[V]\ta,,e"}, u"*[V]", u"me", false, u""},
        {"leading comma empties the group", {u"[V]\t,a"}, u"[V]", u"a", false, u""},
        {"first of two equal group lines wins", {u"[V]\ta", u"[V]\te"}, u"[V]", u"e", false, u""},
        {"group key needs its brackets", {u"V\ta"}, u"[V]", u"a", false, u""},
        {"pair group keeps the name between the parentheses", kAccents, u"[(acc)x]", u"a", true,
         u"\u00e1"},
        {"non-Latin letters are plain literals",
         {},
         u"*\u3059\u308b",
         u"\u3059\u308b\u3059\u308b",
         true,
         u"\u3059\u308b\u3059\u308b"},
    };
    // Each case runs against a fresh transducer with its own groups.
    for (const ApplyCase& c : cases) expectApply(c);
}

// Calls `Match` directly with a starting skip count; the output starts as "pre:" to show that
// `Match` appends instead of clearing.
TEST(Transducer, SkipCounter) {
    struct Case {
        const char* name;
        std::u16string pattern;
        std::u16string input;
        std::int32_t skip;
        bool matches;
        std::u16string output;
    };
    // With "?b" and skip 2, "?" copies "a" regardless and "b" is counted down uncopied; with
    // "(x:Y)z" and skip 5, the pair resets the count to 1, so only "z" is copied after "Y".
    const std::vector<Case> cases = {
        {"skip 2 swallows two literals", u"abc", u"abc", 2, true, u"c"},
        {"* copies whatever the counter says", u"a*", u"abc", 1, true, u"bc"},
        {"? copies whatever the counter says", u"?b", u"ab", 2, true, u"a"},
        {"negative counter neither copies nor counts", u"ab", u"ab", -1, true, u""},
        {"a pair resets the counter to its own length", u"(x:Y)z", u"xz", 5, true, u"Yz"},
    };
    for (const Case& c : cases) {
        TTransducer transducer;
        std::u16string output = u"pre:";
        EXPECT_EQ(transducer.Match(c.pattern, c.input, output, c.skip), c.matches) << c.name;
        EXPECT_EQ(toUtf8(output), toUtf8(u"pre:" + c.output)) << c.name;
    }
}

TEST(Transducer, FindGroup) {
    TTransducer transducer;
    // Two lines share the name V, and the C line has a third TAB field, so lookup must take the
    // first line and stop at the next TAB.
    transducer.SetGroups({u"[V]\ta,e,i", u"[C]\tb,c\textra", u"[V]\tx"});
    struct Case {
        const char* name;
        std::u16string group;
        bool found;
        std::u16string elements;
    };
    const std::vector<Case> cases = {
        {"first line of a name", u"V", true, u"a,e,i"},
        {"elements stop at the next TAB", u"C", true, u"b,c"},
        {"unknown name", u"X", false, u""},
        {"name with brackets is not looked up twice", u"[V]", false, u""},
    };
    for (const Case& c : cases) {
        std::u16string elements;
        EXPECT_EQ(transducer.FindGroup(c.group, elements), c.found) << c.name;
        EXPECT_EQ(toUtf8(elements), toUtf8(c.elements)) << c.name;
    }
    transducer.SetGroups({});
    std::u16string elements;
    // An empty `SetGroups` list must drop every earlier group.
    EXPECT_FALSE(transducer.FindGroup(u"V", elements)) << "SetGroups replaces the list";
    EXPECT_TRUE(transducer.Groups().empty());
}

// The patterns are separated by "|" and tried in order; the first that matches supplies the
// output.
TEST(Transducer, ApplyAlternatives) {
    struct Case {
        const char* name;
        std::u16string patterns;
        std::u16string input;
        bool matches;
        std::u16string output;
    };
    // An empty first alternative is still tried and matches only an empty input, while an empty
    // later alternative ends the list.
    const std::vector<Case> cases = {
        {"second alternative answers", u"*as|*(es:\u00e9is)", u"comes", true, u"com\u00e9is"},
        {"empty alternative ends the list", u"*as||*es", u"comes", false, u""},
        {"first alternative wins", u"*s|*(s:S)", u"comes", true, u"comes"},
        {"empty first alternative is still tried", u"|*s", u"comes", true, u"comes"},
        {"empty first alternative matches empty input", u"|*s", u"", true, u""},
        {"trailing bar adds nothing", u"*x|", u"comes", false, u""},
        {"no alternative matches", u"*x|*y", u"comes", false, u""},
        {"single pattern", u"(ha:)*", u"hablar", true, u"blar"},
    };
    for (const Case& c : cases) {
        TTransducer transducer;
        std::u16string output;
        EXPECT_EQ(transducer.ApplyAlternatives(c.patterns, c.input, output), c.matches) << c.name;
        if (c.matches) {
            EXPECT_EQ(toUtf8(output), toUtf8(c.output)) << c.name;
        }
    }
}

// Patterns whose plain backtracking would run for ages or recurse without end give up and fail.
TEST(Transducer, RunawayPatternsFailPromptly) {
    struct Case {
        const char* name;
        std::vector<std::u16string> groups;
        std::u16string pattern;
        std::u16string input;
    };
    // The 200-character word makes the backtracking run long enough to need a limit.
    const std::u16string longWord(200, u'a');
    // The self-referring groups recurse without consuming input, so only the depth or work limits
    // can end them.
    const std::vector<Case> cases = {
        {"many stars against a long word", {}, std::u16string(40, u'*') + u"b", longWord},
        {"stars between groups", kVowels, u"*[V]*[V]*[V]*[V]*[V]*[V]*[V]*[V]*[V]*[V]*b", longWord},
        {"self-referring group", {u"[A]\t[A]x,y"}, u"[A]", u"zzz"},
        {"group growing the pattern", {u"[A]\t[A][A]"}, u"[A]", u"q"},
        {"pair group referring to itself", {u"[P]\ta:[(P)]"}, u"[(P)]", u"b"},
    };
    for (const Case& c : cases) {
        TTransducer transducer;
        transducer.SetGroups(c.groups);
        std::u16string output;
        // Each of these must fail and leave the output empty.
        EXPECT_FALSE(transducer.Apply(c.pattern, c.input, output)) << c.name;
        EXPECT_EQ(output, u"") << c.name;
    }
}

// A budget shared by several matches bounds them together: each match spends from it, a match
// that runs it dry fails, and every later one fails at once, even one that would match.
TEST(Transducer, SharedBudgetBoundsSeveralMatches) {
    TTransducer transducer;
    std::u16string output;
    // 1,000 units is far more than one short match needs.
    TWorkBudget ample(1'000);
    EXPECT_TRUE(transducer.Apply(u"ab*", u"abcd", output, ample));
    EXPECT_EQ(output, u"abcd");
    EXPECT_FALSE(ample.Exhausted());
    // The units of one match are the unit against which the tighter budgets below are sized.
    const std::int64_t one = ample.Used();
    EXPECT_GT(one, 0);
    EXPECT_TRUE(transducer.Apply(u"ab*", u"abcd", output, ample));
    EXPECT_EQ(ample.Used(), 2 * one) << "the same match costs the same again";

    // Enough for one match of this kind, not for two.
    TWorkBudget tight(one + one / 2);
    // A budget of one and a half matches leaves half a match after the first, so the second runs
    // dry part way and fails.
    EXPECT_TRUE(transducer.Apply(u"ab*", u"abcd", output, tight));
    EXPECT_FALSE(transducer.Apply(u"ab*", u"abcd", output, tight));
    EXPECT_EQ(output, u"");
    EXPECT_TRUE(tight.Exhausted());
    EXPECT_FALSE(transducer.Apply(u"a", u"a", output, tight)) << "nothing left after exhaustion";

    // A runaway pattern stops at the per-match limit, so it costs the shared budget at most that.
    const std::u16string longWord(200, u'a');
    // Three times the default budget leaves room for several runaway matches, each capped by the
    // per-match limit.
    TWorkBudget lookup(3 * TTransducer::kWorkBudget);
    EXPECT_FALSE(transducer.Apply(std::u16string(40, u'*') + u"b", longWord, output, lookup));
    EXPECT_FALSE(lookup.Exhausted());
    EXPECT_LE(lookup.Used(), TTransducer::kWorkBudget);
    // The lookup counts on that limit to know when its rules cannot run its budget out.
    EXPECT_EQ(lookup.Used(), TTransducer::kMaxUnitsPerMatch);
    // After three capped runaways, the cheap pattern that follows is expected to find too little
    // left and to exhaust the budget.
    EXPECT_FALSE(transducer.Apply(std::u16string(40, u'*') + u"b", longWord, output, lookup));
    EXPECT_FALSE(transducer.Apply(std::u16string(40, u'*') + u"b", longWord, output, lookup));
    EXPECT_FALSE(transducer.Apply(u"a*", longWord, output, lookup)) << "the lookup's work is spent";
    EXPECT_TRUE(lookup.Exhausted());
}

// The budget is far above what real recursion through groups needs.
TEST(Transducer, RecursiveGroupsWithinBudget) {
    // The group recurses once per leading "a", about 250 levels deep, which the limits must allow.
    TTransducer transducer;
    transducer.SetGroups({u"[A]\ta[A],b"});
    std::u16string output;
    const std::u16string word = std::u16string(250, u'a') + u"b";
    EXPECT_TRUE(transducer.Apply(u"[A]", word, output));
    EXPECT_EQ(output, word);
}

// The engine's transducer against the plain recursive reference on generated patterns, groups and
// words: same answer, same output.
TEST(Transducer, AgreesWithPlainReference) {
    // A fixed seed keeps the generated rounds the same on every run.
    std::mt19937 random(115);
    // Draws between zero and `maxCount` tokens, each chosen uniformly; zero tokens gives an empty
    // string.
    const auto pick = [&](const std::vector<std::u16string>& tokens, std::size_t maxCount) {
        std::u16string text;
        const std::size_t count = random() % (maxCount + 1);
        for (std::size_t i = 0; i < count; ++i) text += tokens[random() % tokens.size()];
        return text;
    };
    // Stray brackets, parentheses and colons make the patterns test unclosed constructs read as
    // literals.
    const std::vector<std::u16string> patternTokens = {
        u"a",   u"b",        u"*", u"?", u"[V]", u"[(P)]", u"(a:b)", u"(:a)",
        u"(b)", u"(ab:b:x)", u"[", u"(", u")",   u"]",     u":",     u"[X]"};
    const std::vector<std::u16string> elementTokens = {u"a",   u"b",     u"?", u"*",
                                                       u"[V]", u"(a:b)", u"(b"};
    const std::vector<std::u16string> pairTokens = {u"a", u"b", u":", u"ab", u"?"};
    const std::vector<std::u16string> letters = {u"a", u"b"};

    int compared = 0;
    int matches = 0;
    for (int round = 0; round < 5000; ++round) {
        // The V group gets zero to three elements; an empty drawn element ends the list for both
        // implementations alike.
        std::u16string vowels = u"[V]\t";
        const std::size_t vowelCount = random() % 4;
        for (std::size_t i = 0; i < vowelCount; ++i) {
            if (i > 0) vowels += u",";
            vowels += pick(elementTokens, 3);
        }
        std::u16string pairs = u"[P]\t";
        const std::size_t pairCount = random() % 3;
        for (std::size_t i = 0; i < pairCount; ++i) {
            if (i > 0) pairs += u",";
            pairs += pick(pairTokens, 3);
        }
        const std::vector<std::u16string> groups = {vowels, pairs};
        const std::u16string pattern = pick(patternTokens, 6);
        const std::u16string input = pick(letters, 5);

        // A fresh reference per round, with 1500 steps, so one round's cost never affects the
        // next.
        plain::Transducer reference(groups, 1500);
        std::u16string expected;
        bool expectedMatch = false;
        try {
            expectedMatch = reference.apply(pattern, input, expected);
        } catch (const plain::StepsExhausted&) {
            continue;  // recurses for ever; the budget test covers these
        }
        // Only rounds the reference finishes are counted and compared.
        ++compared;
        TTransducer transducer;
        transducer.SetGroups(groups);
        std::u16string output;
        const bool matched = transducer.Apply(pattern, input, output);
        // A shared budget that is not run dry changes nothing.
        TWorkBudget shared(TTransducer::kWorkBudget);
        std::u16string sharedOutput;
        ASSERT_EQ(transducer.Apply(pattern, input, sharedOutput, shared), matched);
        ASSERT_EQ(sharedOutput, output);
        // The failure message carries the pattern, the input and both group lines, so a failing
        // round can be rebuilt by hand.
        const std::string row = "pattern \"" + toUtf8(pattern) + "\" on \"" + toUtf8(input) +
                                "\" with " + toUtf8(vowels) + " | " + toUtf8(pairs);
        ASSERT_EQ(matched, expectedMatch) << row;
        if (matched) {
            ASSERT_EQ(toUtf8(output), toUtf8(expected)) << row;
            ++matches;
        }
    }
    // The thresholds check that most rounds finished and that enough of them matched for the
    // output comparison to mean something.
    EXPECT_GT(compared, 3500);
    EXPECT_GT(matches, 200) << "the generated cases must exercise successful matches";
}

// Pairs whose read part is all literals are matched in place. Against the walk that rewrites the
// pattern for every pair, on generated patterns rich in pairs and under shared budgets from ample
// to a few units: same answer, same output, the same units spent and exhaustion at the same point,
// so a lookup's rules stop where the general walk would stop them.
TEST(Transducer, SpendsItsWorkAsTheRewritingWalkDoes) {
    // A different fixed seed from the plain comparison.
    std::mt19937 random(2026);
    const auto pick = [&](const std::vector<std::u16string>& tokens, std::size_t maxCount) {
        std::u16string text;
        const std::size_t count = random() % (maxCount + 1);
        for (std::size_t i = 0; i < count; ++i) text += tokens[random() % tokens.size()];
        return text;
    };
    // The tokens mix pairs with all-literal read parts, such as "(er:)" and "(ab:b)", with pairs
    // whose read part holds a construct, such as "([V]:)", "(?:x)" and "(a*:)", and with the
    // unclosed "(ba".
    const std::vector<std::u16string> patternTokens = {
        u"a",     u"b",    u"*",   u"?",     u"[V]",    u"[(P)]",     u"(er:)",
        u"(a:b)", u"(:a)", u"(b)", u"(ab:)", u"(ba",    u"([V]:)",    u"(?:x)",
        u"(a*:)", u"(",    u")",   u"[",     u"(ab:b)", u"(e:\u00e8)"};
    const std::vector<std::u16string> elementTokens = {u"a", u"b", u"e", u"(er:)", u"*", u"[V]"};
    const std::vector<std::u16string> letters = {u"a", u"b", u"e", u"r"};

    int compared = 0;
    int exhausted = 0;
    for (int round = 0; round < 6000; ++round) {
        std::u16string vowels = u"[V]\t";
        const std::size_t vowelCount = 1 + random() % 3;
        for (std::size_t i = 0; i < vowelCount; ++i) {
            if (i > 0) vowels += u",";
            vowels += pick(elementTokens, 2);
        }
        // The P group is fixed and holds two pairs and a plain letter.
        const std::vector<std::u16string> groups = {vowels, u"[P]\ta:b,er:,e"};
        const std::u16string pattern = pick(patternTokens, 6);
        const std::u16string input = pick(letters, 7);
        // One round in three gets the default budget; the others get 1 to 60 units, so many run
        // dry part way through.
        const std::int64_t units = round % 3 == 0 ? TTransducer::kWorkBudget
                                                  : static_cast<std::int64_t>(1 + random() % 60);

        TTransducer transducer;
        transducer.SetGroups(groups);
        // Each implementation spends from its own budget, which starts at the same size.
        const reference::RewritingTransducer rewriting(groups);
        TWorkBudget budget(units);
        TWorkBudget expectedBudget(units);
        std::u16string output;
        std::u16string expected;
        // Two matches on one budget: the second starts where the first left off.
        for (int trial = 0; trial < 2; ++trial) {
            // Output and budget carry over into the second trial, so any drift in units spent
            // shows up as a different exhaustion point.
            const bool expectedMatch = rewriting.Apply(pattern, input, expected, expectedBudget);
            const bool matched = transducer.Apply(pattern, input, output, budget);
            const std::string row = "pattern \"" + toUtf8(pattern) + "\" on \"" + toUtf8(input) +
                                    "\" with " + toUtf8(vowels) + ", budget " +
                                    std::to_string(units) + ", trial " + std::to_string(trial);
            ASSERT_EQ(matched, expectedMatch) << row;
            ASSERT_EQ(toUtf8(output), toUtf8(expected)) << row;
            ASSERT_EQ(budget.Used(), expectedBudget.Used()) << row;
            ASSERT_EQ(budget.Exhausted(), expectedBudget.Exhausted()) << row;
        }
        ++compared;
        // A round counts as exhausted if the engine's budget ran dry in either trial.
        if (budget.Exhausted()) ++exhausted;
    }
    EXPECT_GT(exhausted, 500) << "the generated cases must run budgets dry";
    EXPECT_GT(compared - exhausted, 1500);

    // Walks that reach the deepest nesting allowed, where a star's positions stop at the depth
    // check, and long words that take the per-match limit.
    struct Deep {
        std::vector<std::u16string> groups;
        std::u16string pattern;
        std::u16string input;
    };
    // Long enough that recursing once per letter reaches the nesting limit before the word ends.
    const std::u16string longWord = std::u16string(1100, u'a') + u"er";
    const std::vector<Deep> deep = {
        {{u"[A]\ta[A],*(er:)"}, u"[A]", longWord},
        {{u"[A]\t[A]a,*(er:)x"}, u"*[A]", std::u16string(40, u'a') + u"er"},
        {{u"[A]\ta[A],*b"}, u"[A]", longWord},
        {{}, std::u16string(30, u'*') + u"(er:)", std::u16string(300, u'a')},
        {{}, std::u16string(30, u'*') + u"b", std::u16string(300, u'a')},
        // Most of the work passes over letters of a large group.
        {{u"[C]\tb,c,d,f,g,h,j,k,l,m,n,p,q,r,s,t,v,w,x,z"},
         u"*[C]*[C]*[C]*[C]*[C]*[C]*[C]*[C]*[C]*[C]a",
         std::u16string(200, u'z')},
    };
    for (const Deep& d : deep) {
        TTransducer transducer;
        transducer.SetGroups(d.groups);
        const reference::RewritingTransducer rewriting(d.groups);
        // Three times the default budget lets the per-match limit and the depth limit act before
        // the shared budget does.
        TWorkBudget budget(3 * TTransducer::kWorkBudget);
        TWorkBudget expectedBudget(3 * TTransducer::kWorkBudget);
        std::u16string output;
        std::u16string expected;
        // Only answer, output and units are compared here, because this budget is not expected to
        // run dry.
        const bool expectedMatch = rewriting.Apply(d.pattern, d.input, expected, expectedBudget);
        EXPECT_EQ(transducer.Apply(d.pattern, d.input, output, budget), expectedMatch)
            << toUtf8(d.pattern);
        EXPECT_EQ(output, expected) << toUtf8(d.pattern);
        EXPECT_EQ(budget.Used(), expectedBudget.Used()) << toUtf8(d.pattern);
    }
}

}  // namespace
}  // namespace parlan::xml
