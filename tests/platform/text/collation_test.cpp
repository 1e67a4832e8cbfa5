/*
 * Tests the locale-aware ordering of texts and of TAB-separated dictionary lines. Collation
 * objects built per locale name are checked pairwise against fixed expectations, against random
 * texts for prefix order and strict weak ordering, and against the C order for ASCII words;
 * collationLocaleFrom turns environment values into the name a Collation reports. The process-wide
 * sharedCollation, compareText and TextLess are checked in child processes for their environment,
 * with sort and lower_bound, and from several threads, and sortKey and appendSortKey must order
 * bytes exactly as compare orders texts.
 */
#include "platform/text/collation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/utf.h"

namespace parlan::text {
namespace {

// compare only promises a sign, so results are reduced to -1, 0 or 1 before checking, e.g.
// sign(-7) is 0 - 1 = -1.
int sign(int v) {
    return (v > 0) - (v < 0);
}

// The locales the ordering guarantees are checked in; ICU data is built in, so all exist.
const std::vector<std::string> kLocales = {"C", "en_US.UTF-8", "de_DE.UTF-8", "tr_TR.UTF-8"};

struct OrderCase {
    const char* name;
    std::u16string a;
    std::u16string b;
    int expected;  // sign of compare(a, b)
};

// Fields of a dictionary line are split by TAB, which sorts before everything, so "hablar\t9"
// comes before "hablara\t1" even though 9 is above 1; digits are not read as numbers, so "n\t\t9"
// follows "n\t\t10" because 9 follows 1.
const std::vector<OrderCase> kOrderCases = {
    {"case is ignored", u"hablar", u"Hablar", 0},
    {"all capitals", u"HABLAR", u"hablar", 0},
    {"dotted capital I in every locale", u"IR", u"ir", 0},
    {"identical", u"comer", u"comer", 0},
    {"empty texts", u"", u"", 0},
    {"empty before anything", u"", u"a", -1},
    {"prefix first", u"habla", u"hablar", -1},
    {"TAB before a letter", u"ab\tx", u"abc\tx", -1},
    {"TAB before a blank", u"ab\tz", u"ab z", -1},
    {"TAB before punctuation", u"ab\tz", u"ab!", -1},
    {"TAB before a control character", u"ab\tz", u"ab\u0001", -1},
    {"line after the bare word", u"hablar\t1\t/", u"hablar", 1},
    {"dictionary lines of one word stay together", u"hablar\t9", u"hablara\t1", -1},
    {"accents count", u"e", u"\u00e9", -1},
    {"accent is not case", u"\u00c9", u"\u00e9", 0},
    {"ignorable character after a prefix", u"ab", u"ab\u0001", -1},
    {"digits compare as characters", u"n\t\t9", u"n\t\t10", 1},
    {"context after no context", u"n\t{x}\t0", u"n\t\t1", 1},
    {"word-end context after no context", u"n\t{E}\t0", u"n\t\t1", 1},
    {"longer source wins", u"ab\t\t0", u"a\t{x}\t1", 1},
    {"letters in alphabetical order", u"apple", u"Banana", -1},
    {"punctuation counts", u"a-b", u"ab", -1},
    {"blank counts", u"a b", u"ab", -1},
};

// Every case is checked in every locale, and again with a and b swapped, where the sign must flip.
TEST(Collation, OrderInEveryLocale) {
    for (const std::string& locale : kLocales) {
        const Collation collation(locale);
        for (const OrderCase& c : kOrderCases) {
            EXPECT_EQ(sign(collation.compare(c.a, c.b)), c.expected) << locale << ": " << c.name;
            EXPECT_EQ(sign(collation.compare(c.b, c.a)), -c.expected)
                << locale << ": " << c.name << " (swapped)";
        }
    }
}

// TAB must sort before every other code unit, whatever the collator does with it.
TEST(Collation, TabBeforeEveryCodeUnit) {
    for (const std::string& locale : kLocales) {
        const Collation collation(locale);
        int failures = 0;
        // Tries every BMP code unit but TAB, lone surrogates included, and stops a locale after
        // five failures to keep the report short.
        for (char32_t unit = 1; unit <= 0xFFFF && failures < 5; ++unit) {
            if (unit == u'\t') continue;
            std::u16string other = u"ab";
            other.push_back(static_cast<char16_t>(unit));
            // TAB followed by the highest code point must still sort before "ab" followed by any
            // other unit, so nothing after the TAB can lift a line past its neighbour.
            if (collation.compare(u"ab\t\U0010FFFF", other) >= 0) {
                ADD_FAILURE() << locale << ": TAB does not sort before U+" << std::hex
                              << static_cast<unsigned>(unit);
                ++failures;
            }
        }
    }
}

// Random texts over letters of both cases, accents, combining marks, blanks, punctuation, digits,
// ignorable controls and TAB: every text sorts after its prefixes and the order is consistent.
TEST(Collation, PrefixFirstAndStrictWeakOrder) {
    // Mixes case pairs, dotless and dotted i, ß, a combining acute, blank, hyphen, underscore,
    // braces, TAB, digits and U+0001, so the random texts reach the kinds of cases listed above.
    const std::u16string alphabet = u"aAbBiIzZ\u00e9\u00c9\u0131\u0130\u00df\u0301 -_{}\t09\u0001";
    // Fixed seed, so every run draws the same texts.
    std::mt19937 random(20240611);
    const auto randomText = [&](std::size_t maxLength) {
        std::u16string t;
        // Length from 0 to maxLength inclusive.
        const std::size_t length = random() % (maxLength + 1);
        for (std::size_t i = 0; i < length; ++i) t.push_back(alphabet[random() % alphabet.size()]);
        return t;
    };
    for (const std::string& locale : kLocales) {
        const Collation collation(locale);
        for (int i = 0; i < 2000; ++i) {
            const std::u16string base = randomText(6);
            std::u16string longer = base + randomText(4);
            // An empty extension would leave longer equal to base, so one letter is appended to
            // keep it strictly longer.
            if (longer == base) longer.push_back(u'x');
            // Every proper extension must sort strictly after its prefix, even when the added
            // units are ignorable controls or TAB.
            EXPECT_LT(collation.compare(base, longer), 0)
                << locale << ": \"" << toUtf8(base) << "\" vs \"" << toUtf8(longer) << "\"";
        }
        std::vector<std::u16string> texts;
        texts.reserve(60);
        // 60 texts give 60 * 60 = 3600 pairs for antisymmetry and 216000 triples for transitivity
        // per locale.
        for (int i = 0; i < 60; ++i) texts.push_back(randomText(5));
        for (const auto& a : texts) {
            for (const auto& b : texts) {
                const int ab = sign(collation.compare(a, b));
                ASSERT_EQ(ab, -sign(collation.compare(b, a))) << locale << ": antisymmetry";
                for (const auto& c : texts) {
                    const int bc = sign(collation.compare(b, c));
                    // If a <= b and b <= c then a <= c must hold; ASSERT stops at the first broken
                    // triple.
                    if (ab <= 0 && bc <= 0) {
                        ASSERT_LE(collation.compare(a, c), 0)
                            << locale << ": transitivity of \"" << toUtf8(a) << "\", \""
                            << toUtf8(b) << "\", \"" << toUtf8(c) << "\"";
                    }
                }
            }
        }
    }
}

// ASCII texts sort the same in every locale that does not reorder ASCII letters by design.
TEST(Collation, AsciiOrderDoesNotDependOnTheLocale) {
    // Only ASCII, chosen around the rules above: case, TAB-separated lines, digits, blanks,
    // punctuation, braces and letter pairs such as ch and cz.
    std::vector<std::u16string> words = {
        u"hablar\t1\t/", u"Hablar\t2\t/", u"hablara", u"habla", u"IR",  u"ir",   u"isla",
        u"Isla\t3",      u"id",           u"zeta",    u"Z9",    u"10",  u"9",    u"a b",
        u"a-b",          u"a\tb",         u"_x",      u"{e}",   u"{E}", u"#x>1", u"n\t{x}\t3",
        u"n\t\t10",      u"n\t\t9",       u"ch",      u"cz",    u"ci",  u"aa",   u"ab"};
    // The order of "C" is the reference every locale must match pair by pair.
    const Collation reference("C");
    for (const std::string& locale : kLocales) {
        const Collation collation(locale);
        for (const auto& a : words) {
            for (const auto& b : words) {
                EXPECT_EQ(sign(collation.compare(a, b)), sign(reference.compare(a, b)))
                    << locale << ": \"" << toUtf8(a) << "\" vs \"" << toUtf8(b) << "\"";
            }
        }
    }
}

// The user's locale does take part: Swedish sorts "ä" after "z", English next to "a".
TEST(Collation, UsesTheLocalesOwnRules) {
    struct Case {
        const char* name;
        std::string locale;
        int expected;
    };
    // German is given without a codeset, and the empty name stands for the root order.
    const std::vector<Case> cases = {
        {"Swedish", "sv_SE.UTF-8", 1},
        {"English", "en_US.UTF-8", -1},
        {"German", "de_DE", -1},
        {"root", "", -1},
    };
    for (const Case& c : cases) {
        const Collation collation(c.locale);
        EXPECT_EQ(sign(collation.compare(u"\u00e4r", u"zon")), c.expected) << c.name;
    }
}

TEST(Collation, LocaleFromEnvironmentVariables) {
    struct Case {
        const char* name;
        const char* lcAll;
        const char* lcCollate;
        const char* lang;
        std::string expected;
    };
    // Precedence is LC_ALL, then LC_COLLATE, then LANG; an empty value counts as unset, C, C.UTF-8
    // and POSIX give the empty root name, and the codeset and an @ modifier are dropped.
    const std::vector<Case> cases = {
        {"nothing set", nullptr, nullptr, nullptr, ""},
        {"LANG only", nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {"LC_COLLATE over LANG", nullptr, "sv_SE.UTF-8", "de_DE.UTF-8", "sv_SE"},
        {"LC_ALL over everything", "tr_TR.UTF-8", "sv_SE", "de_DE", "tr_TR"},
        {"empty values are unset", "", "", "en_GB", "en_GB"},
        {"C is the root order", "C", nullptr, "de_DE", ""},
        {"C.UTF-8 is the root order", nullptr, nullptr, "C.UTF-8", ""},
        {"POSIX is the root order", nullptr, "POSIX", nullptr, ""},
        {"modifier dropped", nullptr, nullptr, "sr_RS@latin", "sr_RS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(collationLocaleFrom(c.lcAll, c.lcCollate, c.lang), c.expected) << c.name;
        // A Collation built from the derived name reports it back unchanged as locale().
        EXPECT_EQ(Collation(collationLocaleFrom(c.lcAll, c.lcCollate, c.lang)).locale(), c.expected)
            << c.name;
    }
    // A codeset other than UTF-8 is dropped the same way.
    EXPECT_EQ(Collation("nl_NL.ISO-8859-1").locale(), "nl_NL");
    // An unknown name still yields a working Collation; this check wants exactly -1, not just a
    // negative value.
    EXPECT_EQ(Collation("xx_unknown").compare(u"a", u"B"), -1) << "unknown locale falls back";
}

// The shared collation follows the environment of the process that first uses it.
TEST(CollationDeathTest, SharedCollationFollowsTheEnvironment) {
    // The threadsafe style re-runs the test binary for each death test, so each child first
    // touches sharedCollation after its own setenv.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("LC_ALL", "sv_SE.UTF-8", 1);
            const bool swedish = sharedCollation().locale() == "sv_SE" &&
                                 compareText(u"\u00e4r", u"zon") > 0 &&
                                 compareText(u"Hablar", u"hablar") == 0;
            std::exit(swedish ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // In a separate child, LC_ALL=C gives the empty root name and ä sorts before z.
    EXPECT_EXIT(
        {
            setenv("LC_ALL", "C", 1);
            std::exit(
                sharedCollation().locale().empty() && compareText(u"\u00e4r", u"zon") < 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Collation, TextLessSortsAndSearches) {
    std::vector<std::u16string> lines = {u"comer\t2", u"Hablar\t1", u"abrir\t3", u"hablar\t4",
                                         u"vivir\t3"};
    // After sorting, abrir and comer come first, then the two hablar lines side by side whatever
    // their case, then vivir.
    std::sort(lines.begin(), lines.end(), TextLess());
    EXPECT_EQ(toUtf8(lines.front()), "abrir\t3");
    EXPECT_EQ(toUtf8(lines.back()), "vivir\t3");
    // A bare word lands right before the lines of that word, whatever their case.
    const auto at =
        std::lower_bound(lines.begin(), lines.end(), std::u16string_view(u"HABLAR"), TextLess());
    // Index 2 is the first hablar line, right after abrir and comer.
    ASSERT_EQ(at - lines.begin(), 2);
    EXPECT_EQ(compareText(u"hablar", lines[2].substr(0, 6)), 0);
    EXPECT_EQ(compareText(u"hablar", lines[3].substr(0, 6)), 0);
}

// Searches compare bytes of sort keys where the order is defined by compare; the two must
// answer alike for every pair, including texts the collator finds equal without their being
// the same (case, canonically equivalent spellings, ignorable characters), ligatures against
// their letters, TAB-separated fields and words long enough to outgrow a key's first guess.
TEST(Collation, SortKeysOrderAsCompareDoes) {
    // Besides case pairs, the alphabet holds the ligatures œ, Œ and æ, ß, a combining acute, a
    // soft hyphen, a zero-width joiner, U+0001, dotless and dotted i, blank, hyphen and TAB.
    const std::u16string alphabet =
        u"aAeEoOsS\u00e9\u00c9\u0301\u0153\u0152\u00e6\u00df\u00ad\u200d\u0001\u0131\u0130 -\t";
    // 28 fixed texts cover spellings that compare equal without being the same units, such as e
    // with a combining acute against é, and texts of about 70 units, long enough to exceed a key's
    // first size.
    const std::vector<std::u16string> fixed = {u"",
                                               u"\t",
                                               u"oe",
                                               u"\u0153",
                                               u"OE",
                                               u"\u0152",
                                               u"ae",
                                               u"\u00e6",
                                               u"ss",
                                               u"\u00df",
                                               u"e\u0301",
                                               u"\u00e9",
                                               u"E\u0301",
                                               u"\u00c9",
                                               u"\u00ad",
                                               u"a\u00ad",
                                               u"a",
                                               u"a\u200d",
                                               u"a\t",
                                               u"a\tb",
                                               u"A\tB",
                                               u"a\t\t",
                                               u"\u0001",
                                               std::u16string(70, u'e'),
                                               std::u16string(69, u'e') + u"\u00e9",
                                               std::u16string(69, u'E') + u"\u00c9",
                                               std::u16string(41, u'\u0153') + u"\tx",
                                               std::u16string(41, u'\u0153') + u"\ty"};
    std::mt19937 random(977);
    const auto randomText = [&] {
        std::u16string t;
        // One text in four is 30 to 49 units long, the rest 0 to 5.
        const std::size_t length = random() % 4 == 0 ? 30 + random() % 20 : random() % 6;
        for (std::size_t i = 0; i < length; ++i) t.push_back(alphabet[random() % alphabet.size()]);
        return t;
    };
    for (const std::string& locale : kLocales) {
        const Collation collation(locale);
        std::vector<std::u16string> texts = fixed;
        for (int i = 0; i < 150; ++i) texts.push_back(randomText());
        std::vector<std::string> keys;
        keys.reserve(texts.size());
        for (const auto& text : texts) keys.push_back(collation.sortKey(text));
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Appending writes the same key after whatever the buffer held.
            std::string appended = "prefix";
            collation.appendSortKey(texts[i], appended);
            ASSERT_EQ(appended, "prefix" + keys[i]) << locale << ": \"" << toUtf8(texts[i]) << "\"";
            for (std::size_t j = 0; j < texts.size(); ++j) {
                // std::string::compare orders keys as raw bytes; its sign must equal compare's for
                // all 178 * 178 pairs, so texts that compare treats as equal must get identical
                // keys.
                ASSERT_EQ(sign(keys[i].compare(keys[j])),
                          sign(collation.compare(texts[i], texts[j])))
                    << locale << ": \"" << toUtf8(texts[i]) << "\" vs \"" << toUtf8(texts[j])
                    << "\"";
            }
        }
    }
}

TEST(Collation, SharedCollationIsSafeAcrossThreads) {
    std::vector<std::u16string> words;
    words.reserve(500);
    for (int i = 0; i < 500; ++i) {
        // The number is i * 7919 mod 1000, and 7919 mod 1000 is 919, coprime to 1000, so the 500
        // numbers are distinct; odd i end in A, even i in a, e.g. i = 1 gives w919A.
        words.push_back(u"w" + toUtf16(std::to_string((i * 7919) % 1000)) + (i % 2 ? u"A" : u"a"));
    }
    std::vector<std::u16string> expected = words;
    // The reference order is computed on this thread before any other thread starts.
    std::stable_sort(expected.begin(), expected.end(), TextLess());
    std::vector<std::vector<std::u16string>> results(8, words);
    std::vector<std::thread> threads;
    threads.reserve(results.size());
    // Eight threads each sort their own copy at the same time, so among them only what TextLess
    // uses behind it is shared.
    for (auto& result : results) {
        threads.emplace_back(
            [&result] { std::stable_sort(result.begin(), result.end(), TextLess()); });
    }
    for (auto& t : threads) t.join();
    // Every thread must reach the single-threaded order.
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace parlan::text
