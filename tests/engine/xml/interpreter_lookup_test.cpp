// Word lookup: the homograph prefix, preprocessing, the dictionary search with its run of exact
// matches and the homograph choice, the check rules and the variables they set.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "engine/xml/dialog/homograph_dialog.h"
#include "engine/xml/interpreter/word_lookup.h"
#include "interpreter_reference.h"
#include "interpreter_test_support.h"
#include "platform/text/utf.h"

namespace parlan::xml {
namespace {

using itest::Document;
using itest::Load;
using itest::MessageOf;
using itest::U;
using itest::U8;
using itest::Words;

// Sorted, the dictionary reads: hablar, ir, mar (sea), mar (to mark), poner, rehacer, zurrar.
constexpr std::string_view kItems =
    "<items>"
    "<i type='2' context='to mark' id='2' tensemask='10'>mar</i>"
    "<i type='1' context='sea' id='1'>mar</i>"
    "<i type='1' id='3'>hablar</i>"
    "<i type='3' id='4'>zurrar</i>"
    "<i type='1' checks='check=7' id='5'>ir</i>"
    "<i type='2' id='6'>rehacer</i>"
    "<i type='2' setvariable='#a&gt;z' id='7'>poner</i>"
    "</items>";

// A definition whose check rules are `checks` (the children of rules/check).
std::string Definition(std::string_view checks, std::string_view preprocess = {}) {
    // The preprocess text is appended to the document after the words section, not inside it.
    return Document(Words("<tenses/>" + std::string(kItems) + "<code/><rules><check>" +
                          std::string(checks) + "</check></rules>") +
                    std::string(preprocess));
}

// The type-9 rule only matches words beginning with "qqq", which none of the words looked up here
// do, so the checks leave the dictionary's type as it is.
constexpr std::string_view kNoMatch = "<r resulttype='9'>qqq*</r>";
// This sentinel choice marks a case in which the chooser must not be called at all.
constexpr std::int32_t kNotAsked = -99;

// A homograph number counts entries from 1 in sorted order: "2@mar" gives "mar (to mark)", type 2,
// tense mask "10". An index is a position in the sorted dictionary: index 3 is that same entry
// (hablar 0, ir 1, mar 2 and 3), and 7 is past the seven entries. A word no entry holds still
// takes a type from a matching check rule, but found stays false.
TEST(InterpreterFindVerb, LookupAndChecks) {
    struct Case {
        const char* name;
        std::string_view checks;
        std::u16string word;
        std::int32_t index;
        std::int32_t choice;  // what the chooser answers; kNotAsked: it must not be asked
        std::int32_t result;
        bool found;
        std::u16string recordWord;
        std::u16string root;
        std::int32_t homograph;
        std::u16string tenseMask;
        std::vector<std::u16string> asked;  // the entries the chooser was shown
        std::vector<std::u16string> variables;
    };
    const std::vector<std::u16string> marEntries = {u"mar\tsea", u"mar\tto mark"};
    // clang-format off
    const Case cases[] = {
        {"a homograph number takes that entry", kNoMatch, u"2@mar", -1, kNotAsked, 2, true, u"mar",
         u"mar", 2, u"10", {}, {}},
        {"a homograph number past the entries finds nothing", kNoMatch, u"3@mar", -1, kNotAsked, 0,
         false, u"mar", u"mar", 3, u"", {}, {}},
        {"a prefix that is no number belongs to the word", kNoMatch, u"x@mar", -1, kNotAsked, 0,
         false, u"x@mar", u"x@mar", 0, u"", {}, {}},
        {"text after a second @ is dropped", kNoMatch, u"1@mar@x", -1, kNotAsked, 1, true, u"mar",
         u"mar", 1, u"", {}, {}},
        {"a negative number takes the last entry", kNoMatch, u"-1@mar", -1, kNotAsked, 2, true,
         u"mar", u"mar", -1, u"10", {}, {}},
        {"several entries ask the chooser: the second", kNoMatch, u"mar", -1, 2, 2, true, u"mar",
         u"mar", 0, u"10", marEntries, {}},
        {"several entries ask the chooser: the first", kNoMatch, u"mar", -1, 1, 1, true, u"mar",
         u"mar", 0, u"", marEntries, {}},
        {"a choice of no entry finds nothing", kNoMatch, u"mar", -1, 0, 0, false, u"mar", u"mar", 0,
         u"", marEntries, {}},
        {"number 0 is no number", kNoMatch, u"0@mar", -1, 2, 2, true, u"mar", u"mar", 0, u"10",
         marEntries, {}},
        {"a single entry", kNoMatch, u"hablar", -1, kNotAsked, 1, true, u"hablar", u"hablar", 0,
         u"", {}, {}},
        {"the last line of the dictionary is found", kNoMatch, u"zurrar", -1, kNotAsked, 3, true,
         u"zurrar", u"zurrar", 0, u"", {}, {}},
        {"a word after every line is not found", kNoMatch, u"zzz", -1, kNotAsked, 0, false, u"zzz",
         u"zzz", 0, u"", {}, {}},
        {"a word before every line is not found", kNoMatch, u"aaa", -1, kNotAsked, 0, false, u"aaa",
         u"aaa", 0, u"", {}, {}},
        {"entries match in their own case only", kNoMatch, u"Hablar", -1, kNotAsked, 0, false,
         u"Hablar", u"Hablar", 0, u"", {}, {}},
        {"an index takes that entry without a search", kNoMatch, u"whatever", 3, kNotAsked, 2, true,
         u"whatever", u"whatever", 0, u"10", {}, {}},
        {"an index past the end names no entry", kNoMatch, u"whatever", 7, kNotAsked, 0, false,
         u"whatever", u"whatever", 0, u"", {}, {}},
        {"a missing word takes its type from a check rule", "<r resulttype='1'>*ar</r>", u"cantar",
         -1, kNotAsked, 1, false, u"cantar", u"cantar", 0, u"", {}, {}},
        {"a word of type 2 is passed over by a rule of type 3",
         "<r resulttype='3' replace='1'>{re:}*</r>", u"rehacer", -1, kNotAsked, 2, true, u"rehacer",
         u"rehacer", 0, u"", {}, {}},
        {"a rule of type 0 rewrites the root of a word of type 2",
         "<r resulttype='0' replace='1'>{re:}*</r>", u"rehacer", -1, kNotAsked, 2, true, u"rehacer",
         u"hacer", 0, u"", {}, {}},
        {"a rule of the word's own type rewrites its root",
         "<r resulttype='2' replace='1'>{re:}*</r>", u"rehacer", -1, kNotAsked, 2, true, u"rehacer",
         u"hacer", 0, u"", {}, {}},
        {"a named check runs only its rule, even a private one",
         "<r resulttype='5' id='3'>*</r><r resulttype='4' id='7' private='1'>*</r>", u"ir", -1,
         kNotAsked, 4, true, u"ir", u"ir", 0, u"", {}, {}},
        {"a named check that does not match changes nothing",
         "<r resulttype='5' id='3'>*</r><r resulttype='4' id='7'>x*</r>", u"ir", -1, kNotAsked, 1,
         true, u"ir", u"ir", 0, u"", {}, {}},
        {"a named check with an unknown id changes nothing", "<r resulttype='5' id='3'>*</r>",
         u"ir", -1, kNotAsked, 1, true, u"ir", u"ir", 0, u"", {}, {}},
        {"private rules stay out of the scan",
         "<r resulttype='4' private='1'>*</r><r resulttype='5'>*</r>", u"cantar", -1, kNotAsked, 5,
         false, u"cantar", u"cantar", 0, u"", {}, {}},
        {"the scan stops at the first rule that gives a type",
         "<r resulttype='4'>*</r><r resulttype='5' replace='1'>{c:}*</r>", u"cantar", -1, kNotAsked,
         4, false, u"cantar", u"cantar", 0, u"", {}, {}},
        {"a later rule sees the root an earlier one rewrote",
         "<r replace='1'>{c:k}*</r><r resulttype='6'>k*</r>", u"cantar", -1, kNotAsked, 6, false,
         u"cantar", u"kantar", 0, u"", {}, {}},
        {"a replace other than 1 keeps the root", "<r resulttype='1' replace='yes'>{c:k}*</r>",
         u"cantar", -1, kNotAsked, 1, false, u"cantar", u"cantar", 0, u"", {}, {}},
        {"the item's assignments come after the rules'", "<r setvariable='#a&gt;x/#b&gt;y'>*</r>",
         u"poner", -1, kNotAsked, 2, true, u"poner", u"poner", 0, u"", {}, {u"#a>z", u"#b>y"}},
        {"a rule's assignments without an item", "<r resulttype='1' setvariable='#q&gt;1'>*</r>",
         u"cantar", -1, kNotAsked, 1, false, u"cantar", u"cantar", 0, u"", {}, {u"#q>1"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case is wrapped in a try block, so a case that throws reports its name and the
        // remaining cases still run.
        try {
            auto verb = Load(Definition(c.checks));
            std::vector<std::u16string> asked;
            // The chooser records the entries it is shown. It fails the case when it is asked
            // while the sentinel says it must not be.
            const THomographChooser choose = [&](const std::vector<std::u16string>& entries) {
                asked = entries;
                EXPECT_NE(c.choice, kNotAsked) << c.name << ": the chooser was asked";
                return c.choice;
            };
            // found starts at the value the case does not expect, so the check proves that
            // FindVerb set it.
            bool found = !c.found;
            EXPECT_EQ(FindVerb(*verb, c.word, c.index, found, choose), c.result) << c.name;
            EXPECT_EQ(found, c.found) << c.name;
            // The current word record holds what the lookup and the checks produced, including the
            // root a rule may have rewritten.
            const TVerb& current = verb->Verb();
            EXPECT_EQ(U8(current.word), U8(c.recordWord)) << c.name;
            EXPECT_EQ(U8(current.root), U8(c.root)) << c.name;
            EXPECT_EQ(current.verbType, c.result) << c.name;
            EXPECT_EQ(current.homographNumber, c.homograph) << c.name;
            EXPECT_EQ(U8(current.tenseMask), U8(c.tenseMask)) << c.name;
            EXPECT_EQ(asked, c.asked) << c.name;
            EXPECT_EQ(verb->Variables(), c.variables) << c.name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// The search finds a word that is exactly some line's word through an index of the words and
// any other by comparing sort keys, where the plain lookup compares the word with each line. On
// a dictionary of words that collate alike without being the same (case, canonically equivalent
// spellings, ignorable characters, ligatures), whose case variants the sort puts between the
// lines of one word, both must take the same entry, offer the chooser the same entries and fail
// alike, for words in it and near it, with and without a homograph number; also after a load
// that failed half way, which leaves no lines to search.
TEST(InterpreterFindVerb, KeyedSearchTakesTheEntryThePlainSearchTakes) {
    const std::vector<std::string> words = {
        "oe",  "\xc5\x93", "OE",        "\xc5\x92", "ae",        "\xc3\xa6",
        "ss",  "\xc3\x9f", "e\xcc\x81", "\xc3\xa9", "E\xcc\x81", "\xc3\x89",
        "e",   "E",        "a\xc2\xad", "a",        "A",         "a\xe2\x80\x8d",
        "ab",  "Ab",       "aB",        "a b",      "a-b",       "\xc2\xad",
        "mar", "Mar",      "MAR",       "mar",      "ma",        "mara"};
    // The seed is fixed, so every run builds the same 120-item dictionary.
    std::mt19937 random(4242);
    std::string items;
    for (int i = 0; i < 120; ++i) {
        const std::string& word = words[random() % words.size()];
        // An item's tense mask is its own position in the document. It tells afterwards which item
        // a search took.
        items += "<i type='" + std::to_string(1 + random() % 3) + "' id='" + std::to_string(i) +
                 "' context='c" + std::to_string(random() % 3) + "' tensemask='" +
                 std::to_string(i) + "'>" + word + "</i>";
    }
    // These probes cover an empty word, words holding the tab that separates a line's fields, a
    // word after every entry and short prefixes.
    std::vector<std::u16string> probes = {u"", u"\t", u"a\tb", u"zzz", u"0", u"m", u"mar\t"};
    // Each word is probed as it is, with a letter added, and with its last UTF-16 unit removed, to
    // land on and next to every line.
    for (const std::string& word : words) {
        probes.push_back(U(word));
        probes.push_back(U(word) + u"x");
        probes.push_back(U(word).substr(0, U(word).size() - 1));
    }
    const auto crossCheck = [&](TXMLVerb& verb, const char* what) {
        for (const std::u16string& probe : probes) {
            // The numbers include none (0), ones within and past the entries, and -1. The
            // chooser's answers include none (0) and 7, which is past any run of entries.
            for (const std::int32_t number : {0, 1, 2, 3, -1}) {
                for (const std::int32_t choice : {0, 1, 2, 7}) {
                    std::vector<std::u16string> asked;
                    std::vector<std::u16string> plainAsked;
                    // The reference lookup returns the index of the line it took, or a negative
                    // value when it finds nothing.
                    const std::int32_t plain = reference::LookupItem(
                        verb, probe, number, [&](const std::vector<std::u16string>& entries) {
                            plainAsked = entries;
                            return choice;
                        });
                    TVerb record;
                    record.word = probe;
                    record.homographNumber = number;
                    const bool found = LookupItems(verb, record, -1,
                                                   [&](const std::vector<std::u16string>& entries) {
                                                       asked = entries;
                                                       return choice;
                                                   });
                    const std::string name = std::string(what) + ": \"" + U8(probe) + "\" #" +
                                             std::to_string(number) + " choice " +
                                             std::to_string(choice);
                    // found must agree with the reference lookup before anything else is compared,
                    // so a disagreement stops this cross-check at once.
                    ASSERT_EQ(found, plain >= 0) << name;
                    EXPECT_EQ(asked, plainAsked) << name;
                    if (plain >= 0) {
                        // The tense mask is the item's number in the document.
                        const std::u16string_view line =
                            verb.Items()[static_cast<std::size_t>(plain)];
                        EXPECT_EQ(U8(record.tenseMask), U8(WideField(kItemTenseMask, u'\t', line)))
                            << name;
                    }
                }
            }
        }
    };
    auto verb = Load(Document(Words("<tenses/><items>" + items + "</items><code/>")));
    // Both the lines and the key index must hold all 120 items, or the keyed search would be
    // checked against a partial index.
    ASSERT_EQ(verb->Items().size(), 120u);
    ASSERT_EQ(verb->ItemKeys().Size(), 120u);
    crossCheck(*verb, "keyed");

    // A bad number ends the load after some lines were read: they go with it.
    TXMLVerb broken;
    // The item with type 'x' stops reading part way, after the first copy of the items has already
    // been read.
    broken.LoadXml(Document(Words("<tenses/><items>" + items + "<i type='x'>mar</i>" + items +
                                  "</items><code/>")),
                   "test.xml");
    broken.LoadLanguage(u"L", u"");
    // Selecting the part of speech loads the items and throws. A second, explicit load throws
    // again, and in both cases no lines and no keys are left.
    EXPECT_THROW(broken.SelectPartOfSpeech(u"verbs"), std::exception);
    EXPECT_THROW(broken.LoadItems(), std::exception);
    ASSERT_EQ(broken.Items().size(), 0u);
    EXPECT_EQ(broken.ItemKeys().Size(), 0u);
    // With nothing to search, both lookups must find nothing and ask nothing for every probe.
    crossCheck(broken, "after a failed load");
}

// This test runs without a QApplication, so the default chooser takes entry 1, both inside
// FindVerb and when ChooseHomograph is called directly.
TEST(InterpreterFindVerb, WithoutAWidgetApplicationTheFirstEntryIsTaken) {
    auto verb = Load(Definition(kNoMatch));
    bool found = false;
    EXPECT_EQ(FindVerb(*verb, u"mar", -1, found), 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(ChooseHomograph({u"a\tx", u"a\ty"}), 1);
}

// Loading an item appends "/" to its checks and turns braces in its transducer into parentheses
// ("x{y}" becomes "x(y)"). Its assignments reach the verb's variables.
TEST(InterpreterFindVerb, ItemFieldsReachTheCurrentWord) {
    auto verb = Load(Document(
        Words("<tenses/><items><i type='4' checks='a/b' imetransducer='x{y}' setvariable='#v&gt;1' "
              "tensemask='0110'>w</i></items><code/><rules><check>" +
              std::string(kNoMatch) + "</check></rules>")));
    bool found = false;
    ASSERT_EQ(FindVerb(*verb, u"w", -1, found), 4);
    const TVerb& current = verb->Verb();
    EXPECT_EQ(current.checks, u"a/b/");
    EXPECT_EQ(current.itemTransducer, u"x(y)");
    EXPECT_EQ(current.variableAssignments, u"#v>1");
    EXPECT_EQ(current.tenseMask, u"0110");
    EXPECT_EQ(verb->Variables(), std::vector<std::u16string>{u"#v>1"});
}

TEST(InterpreterFindVerb, PreprocessedWordsAreLookedUp) {
    auto verb =
        Load(Definition(kNoMatch, "<preprocess><p value='h'>H</p><p value='a'>á</p></preprocess>"));
    bool found = false;
    EXPECT_EQ(FindVerb(*verb, u"Háblar", -1, found), 1);
    EXPECT_TRUE(found);
    EXPECT_EQ(verb->Verb().word, u"hablar");
    // The homograph prefix survives preprocessing: "2@már" becomes "2@mar", which gives the second
    // entry.
    EXPECT_EQ(FindVerb(*verb, u"2@már", -1, found), 2);
    EXPECT_EQ(verb->Verb().word, u"mar");
}

// A lookup that cannot run its checks keeps the previous word and variables; one that fails
// with an error leaves the variables cleared.
TEST(InterpreterFindVerb, FailedChecks) {
    struct Case {
        const char* name;
        std::u16string partOfSpeech;
        std::string error;
        std::vector<std::u16string> variablesAfter;
    };
    // The part of speech "verbs" has a check rule that sets #k>1. The other three parts hold the
    // same items but have no check group, an empty check group, or no rules element.
    const std::string xml =
        Document("<words><verbs><tenses/>" + std::string(kItems) +
                 "<code/><rules><check><r setvariable='#k&gt;1'>*</r></check></rules></verbs>"
                 "<nocheck><tenses/>" +
                 std::string(kItems) +
                 "<code/><rules><other><r resulttype='1'>*</r></other></rules></nocheck>"
                 "<emptycheck><tenses/>" +
                 std::string(kItems) +
                 "<code/><rules><check/></rules></emptycheck>"
                 "<norules><tenses/>" +
                 std::string(kItems) + "<code/></norules></words>");
    const Case cases[] = {
        {"no check group", u"nocheck", "(no exception)", {u"#k>1"}},
        {"an empty check group", u"emptycheck", "(no exception)", {u"#k>1"}},
        {"no rules element", u"norules", "Node \"rules\" not found", {}},
    };
    for (const Case& c : cases) {
        auto verb = Load(xml);
        bool found = false;
        // The first lookup, under "verbs", sets the word to "hablar" and the variables to #k>1.
        // This is the state the failing lookup must keep or clear.
        ASSERT_EQ(FindVerb(*verb, u"hablar", -1, found), 1) << c.name;
        ASSERT_EQ(verb->Variables(), std::vector<std::u16string>{u"#k>1"}) << c.name;
        verb->SelectPartOfSpeech(c.partOfSpeech);
        std::int32_t result = -1;
        // MessageOf gives the exception's message, or "(no exception)" when the call returns
        // normally.
        EXPECT_EQ(MessageOf([&] { result = FindVerb(*verb, u"2@mar", -1, found); }), c.error)
            << c.name;
        if (c.error == "(no exception)") {
            // Without check rules to run, the lookup returns 0 even though the entry is found, and
            // the record still names "hablar".
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_TRUE(found) << c.name;
        }
        EXPECT_EQ(verb->Verb().word, u"hablar") << c.name;
        EXPECT_EQ(verb->Verb().verbType, 1) << c.name;
        EXPECT_EQ(verb->Variables(), c.variablesAfter) << c.name;
    }
}

// Every rule's match spends from one work budget per lookup. Rules that backtrack without end
// cost at most the per-match limit each; once their sum passes the lookup's budget the remaining
// rules are not tried, and the lookup answers as for a word that no rule matches, without the
// variables or root of the rules applied before. A later lookup starts afresh.
TEST(InterpreterFindVerb, CheckRulesShareOneWorkBudget) {
    // Each of these spends the whole per-match limit on a word of "a"s and fails.
    std::string runaway = "<r resulttype='8'>";
    // Twenty "*a" then "b" can never match a word of only "a"s. Each "*" retries every split, so
    // the match runs into the per-match limit.
    for (int i = 0; i < 20; ++i) runaway += "*a";
    runaway += "b</r>";
    const auto runaways = [&](std::int64_t count) {
        std::string rules;
        for (std::int64_t i = 0; i < count; ++i) rules += runaway;
        return rules;
    };
    // This is how many runaway rules, each spending the full per-match limit, fit in one lookup's
    // budget.
    const std::int64_t perLookup = kLookupWorkBudget / TTransducer::kWorkBudget;
    // The word is 61 "a"s, long enough for each runaway rule to exhaust its limit.
    const std::u16string word(61, u'a');
    struct Case {
        const char* name;
        std::string checks;
        std::u16string word;
        std::int32_t result;
        std::u16string root;
        std::vector<std::u16string> variables;
        std::int32_t next;  // what the next lookup, of "zzb", answers
    };
    // The rule gives no type (0) but rewrites the first "a" to "e" and sets #seen. Both effects
    // must disappear when the budget runs out.
    const std::string early = "<r resulttype='0' replace='1' setvariable='#seen&gt;1'>(a:e)*</r>";
    // The rule matches any word and gives type 7. It is reached only if every rule before it is
    // tried.
    const std::string typed = "<r resulttype='7' setvariable='#late&gt;1'>*</r>";
    // Within half the budget, all rules run: type 7, the root rewritten, and both variables in
    // sorted order. Past the budget, the lookup gives 0 with the root and variables untouched.
    // When "zz*" matches first, the scan stops before any runaway rule is tried.
    const Case cases[] = {
        {"runaway rules within the budget",
         early + runaways(perLookup / 2) + typed,
         word,
         7,
         u"e" + word.substr(1),
         {u"#late>1", u"#seen>1"},
         7},
        {"runaway rules past the budget",
         early + runaways(perLookup + 4) + typed,
         word,
         0,
         word,
         {},
         7},
        {"a rule before them gives the type",
         "<r resulttype='3'>zz*</r>" + runaways(perLookup + 4) + typed,
         u"zzb",
         3,
         u"zzb",
         {},
         3},
    };
    for (const Case& c : cases) {
        auto verb = Load(Definition(c.checks));
        // found starts true, and "zzb" and the word of "a"s are not in the dictionary, so found
        // must come back false.
        bool found = true;
        EXPECT_EQ(FindVerb(*verb, c.word, -1, found), c.result) << c.name;
        EXPECT_FALSE(found) << c.name;
        EXPECT_EQ(U8(verb->Verb().root), U8(c.root)) << c.name;
        EXPECT_EQ(verb->Variables(), c.variables) << c.name;
        // The budget belongs to one lookup: the next one runs its rules in full.
        EXPECT_EQ(FindVerb(*verb, u"zzb", -1, found), c.next) << c.name;
    }
}

// The checks pass over a rule whose result type differs from the word's without trying its
// pattern, and keep nothing for undoing, only when the rules to try cannot spend the lookup's
// budget together. Generated rule lists on both sides of that line, with patterns that spend a
// match's whole limit, must leave the word and the variables as trying every rule does.
TEST(InterpreterFindVerb, ChecksAgreeWithTryingEveryRule) {
    std::string runaway;
    for (int i = 0; i < 20; ++i) runaway += "*a";
    runaway += "b";
    // The runaway pattern is last, so pick(size - 1) draws only from the others for the ordinary
    // rules.
    const std::string patterns[] = {"*",   "[V]*", "*(er:)", "*(ir:)", "(a:e)*",
                                    "zz*", "*b",   "p*",     runaway};
    const std::u16string longWord(61, u'a');
    const std::vector<std::u16string> probes = {u"parler", u"finir", longWord, u"zzb",
                                                u"abri",   u"rien",  u"aaa"};
    const std::string items =
        "<items><i type='1'>parler</i><i type='2'>finir</i>"
        "<i type='3'>" +
        U8(longWord) +
        "</i><i type='1'>zzb</i>"
        "<i type='4'>abri</i><i type='2'>aaa</i></items>";
    // The group names [V] as the vowels used by the pattern "[V]*".
    const std::string groups = "<groups><item id='[V]'>a,e,i,o,u</item></groups>";
    std::mt19937 rng(17);
    const auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    for (int round = 0; round < 40; ++round) {
        // Every sixth list has more runaway rules than the budget affords after a rule that
        // rewrites the word of "a"s and sets a variable, so that trying them all runs out of
        // the budget on that word and undoes the rewrite.
        const bool runaways = round % 6 == 0;
        // A runaway list holds 20 to 25 rules, more than the budget affords. Any other list holds
        // 1 to 12.
        const std::size_t count = runaways ? 20 + pick(6) : 1 + pick(12);
        std::string rules;
        if (runaways) rules = "<r resulttype='0' replace='1' setvariable='#seen&gt;1'>(a:e)*</r>";
        for (std::size_t i = 0; i < count; ++i) {
            // In a runaway list, only the final rule is ordinary. The rest all use the runaway
            // pattern.
            const bool ordinary = !runaways || i + 1 == count;
            const std::string& pattern =
                ordinary ? patterns[pick(std::size(patterns) - 1)] : runaway;
            // Result types run from -1 to 4, including none (0), negative, and ones equal to or
            // different from the items' types.
            rules += "<r resulttype='" + std::to_string(int(pick(6)) - 1) + "'";
            if (pick(6) == 0) rules += " private='1'";
            if (pick(2) == 0) rules += " replace='1'";
            if (pick(3) == 0) rules += " setvariable='#v" + std::to_string(pick(3)) + "&gt;x'";
            rules += ">" + pattern + "</r>";
        }
        auto verb = Load(Document(Words(
            "<tenses/>" + items + "<code/><rules><check>" + rules + "</check></rules>", groups)));
        for (std::size_t p = 0; p < probes.size(); ++p) {
            const std::u16string& probe = probes[p];
            {
                // Half the probes start with variables already set, including #v0, which the rules
                // may overwrite.
                const bool withVariables = (p + static_cast<std::size_t>(round)) % 2 == 0;
                const std::vector<std::u16string> start =
                    withVariables ? std::vector<std::u16string>{u"#v0>y", u"#w>1"}
                                  : std::vector<std::u16string>{};
                TVerb record;
                record.word = probe;
                record.root = probe;
                // The dictionary lookup sets the word's type first. The copy gives the reference
                // checks the same starting record.
                LookupItems(*verb, record, -1);
                TVerb plainRecord = record;
                verb->Variables() = start;
                const bool ran = ApplyChecks(*verb, record);
                const std::vector<std::u16string> variables = verb->Variables();
                // The variables are reset between the two runs, so each starts from the same list.
                // The reference run's result is then compared with the recorded one.
                verb->Variables() = start;
                const bool plainRan = reference::ApplyChecks(*verb, plainRecord);
                const std::string name = "round " + std::to_string(round) + " \"" +
                                         U8(probe.substr(0, 8)) + "\"" +
                                         (withVariables ? " with variables" : "");
                ASSERT_EQ(ran, plainRan) << name;
                EXPECT_EQ(record.verbType, plainRecord.verbType) << name;
                EXPECT_EQ(U8(record.root), U8(plainRecord.root)) << name;
                EXPECT_EQ(variables, verb->Variables()) << name;
            }
        }
    }
}

TEST(InterpreterFindVerb, MalformedRulesFailTheLookup) {
    // The result type is read as an integer, so 'x' makes the lookup throw with the parse error's
    // message.
    auto verb = Load(Definition("<r resulttype='x'>*</r>"));
    bool found = false;
    EXPECT_EQ(MessageOf([&] { FindVerb(*verb, u"hablar", -1, found); }),
              "'x' is not a valid integer value");
}

TEST(InterpreterFindVerb, TheWordChangedHookFollowsTheTenseMask) {
    auto verb = Load(Definition(kNoMatch));
    int calls = 0;
    verb->OnWordChanged() = [&](TXMLVerb& sender) {
        EXPECT_EQ(&sender, verb.get());
        ++calls;
    };
    bool found = false;
    struct Step {
        std::u16string word;
        int callsAfter;
    };
    // "2@mar" changes the tense mask from empty to "10" (one call). Repeating it changes nothing.
    // "hablar" changes it back to empty (a second call), and "zurrar" keeps it empty (still two).
    const Step steps[] = {{u"2@mar", 1}, {u"2@mar", 1}, {u"hablar", 2}, {u"zurrar", 2}};
    for (const Step& s : steps) {
        FindVerb(*verb, s.word, -1, found);
        EXPECT_EQ(calls, s.callsAfter) << U8(s.word);
    }
}

TEST(InterpreterPreprocess, Pairs) {
    struct Case {
        const char* name;
        std::string pairs;
        std::u16string text;
        std::u16string expected;
    };
    // At each position, the pairs are tried in the order they are listed, and the replacement text
    // is not scanned again. A key beginning with a tab is never matched.
    const Case cases[] = {
        {"ph before p", "<p value='f'>ph</p><p value='b'>p</p>", u"phpa", u"fba"},
        {"p before ph", "<p value='b'>p</p><p value='f'>ph</p>", u"phpa", u"bhba"},
        {"values are not scanned again", "<p value='b'>a</p><p value='c'>b</p>", u"ab", u"bc"},
        {"an empty key is one blank", "<p value='_'></p>", u"a b ", u"a_b_"},
        {"an empty value removes the key", "<p>h</p>", u"hola", u"ola"},
        {"no pairs", "", u"hola", u"hola"},
        {"an empty text", "<p value='x'>a</p>", u"", u""},
        {"a key beginning with a TAB takes no part", "<p value='x'>&#9;</p><p value='y'>a</p>",
         u"a\tb", u"y\tb"},
    };
    for (const Case& c : cases) {
        auto verb = Load(Document(Words("<tenses/><items/><code/>") + "<preprocess>" + c.pairs +
                                  "</preprocess>"));
        EXPECT_EQ(U8(Preprocess(*verb, c.text)), U8(c.expected)) << c.name;
    }
}

TEST(InterpreterVariables, SetVariables) {
    struct Case {
        const char* name;
        std::vector<std::u16string> before;
        std::u16string assignments;
        std::vector<std::u16string> after;
    };
    // Assignments are split at "/" and at the first ">". A name replaces an earlier value of the
    // same name, case counts, and the list is kept sorted.
    const Case cases[] = {
        {"a name is replaced", {u"#a>1"}, u"#a>2/#b>3", {u"#a>2", u"#b>3"}},
        {"the list is sorted", {}, u"#c>1/#a>2", {u"#a>2", u"#c>1"}},
        {"empty items set nothing", {}, u"#a>1//", {u"#a>1"}},
        {"an assignment without a value", {}, u"#a", {u"#a"}},
        {"the last assignment of a name wins", {}, u"#a>1/#a>2", {u"#a>2"}},
        {"names differing in case are two names", {}, u"#a>1/#A>2", {u"#a>1", u"#A>2"}},
        {"a value may hold further >", {}, u"#a>x>y", {u"#a>x>y"}},
    };
    for (const Case& c : cases) {
        auto verb = Load(Document(Words("<tenses/><items/><code/>")));
        verb->Variables() = c.before;
        SetVariables(*verb, c.assignments);
        EXPECT_EQ(verb->Variables(), c.after) << c.name;
    }
}

TEST(InterpreterRules, FindRule) {
    // A rule line's fields are pattern, result type, replace, assignments, id and private,
    // separated by tabs. These two rules have ids 3 and 7.
    const std::vector<std::u16string> rules = {u"a\t0\t\t\t3\t0", u"b\t0\t\t\t7\t1"};
    struct Case {
        const char* name;
        std::u16string checks;
        std::int32_t expected;
    };
    // The value of the last "/"-separated item that contains "check" is compared, as text, with
    // each rule's id. The index of the matching rule is returned, or -1 when no rule matches.
    const Case cases[] = {
        {"the named id", u"check=7/", 1},
        {"the last item naming the group wins", u"check=3/check=7/", 1},
        {"other groups are not read", u"other=3/check=7/", 1},
        {"no item names the group", u"other=7/", -1},
        {"an unknown id", u"check=9/", -1},
        {"the id compares as text", u"check=07/", -1},
        {"any item holding the name counts", u"xcheck=3/", 0},
        {"the value ends at a second =", u"check=3=9/", 0},
    };
    for (const Case& c : cases) {
        TVerb record;
        record.checks = c.checks;
        EXPECT_EQ(FindRule(record, u"check", rules), c.expected) << c.name;
    }
}

// The rule table's index of ids answers as the plain scan of the lines does, over generated
// tables with repeated, empty, signed and non-numeric ids and checks that name them in every way.
TEST(InterpreterRules, FindRuleByIndexAgreesWithTheScan) {
    const std::u16string ids[] = {u"0", u"1", u"2", u"7", u"07", u"-3", u"", u"x", u"12"};
    std::mt19937 random(20261213);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::u16string> lines;
        // A table holds from no lines up to eleven, so an empty table is probed as well.
        const std::size_t count = pick(12);
        for (std::size_t i = 0; i < count; ++i) {
            // Some lines are short: their id field is missing.
            std::u16string line = u"p" + std::u16string(1, static_cast<char16_t>(u'a' + i));
            // One line in eight keeps only its pattern and has no id field.
            if (pick(8) != 0) line += u"\t0\t\t\t" + ids[pick(std::size(ids))] + u"\t0";
            lines.push_back(std::move(line));
        }
        // The table and its index of ids are built from the same lines that the plain overload
        // scans.
        const TRuleTable table = TRuleTable::Of(lines);
        for (int probe = 0; probe < 10; ++probe) {
            TVerb record;
            const std::size_t items = pick(3);
            for (std::size_t k = 0; k < items; ++k) {
                // "check" with no "=" and "xcheck=" exercise the containment and field splitting
                // that FindRule applies.
                const char16_t* const names[] = {u"check=", u"other=", u"xcheck=", u"check"};
                record.checks += names[pick(std::size(names))];
                record.checks += ids[pick(std::size(ids))];
                if (pick(4) == 0) record.checks += u"=9";
                record.checks += u'/';
            }
            EXPECT_EQ(FindRule(record, u"check", table), FindRule(record, u"check", lines))
                << "checks " << text::toUtf8(record.checks) << ", " << lines.size() << " lines";
        }
    }
}

TEST(InterpreterRules, ApplyRuleResult) {
    struct Case {
        const char* name;
        std::u16string rule;
        bool gaveType;
        std::int32_t type;
        std::u16string root;
        std::vector<std::u16string> variables;
    };
    // Only a positive result type counts as giving a type. Type 0 or a negative type with replace
    // 1 sets the root to the matched output. Assignments apply whatever the type.
    const Case cases[] = {
        {"a result type", u"p\t3\t\t\t0\t0", true, 3, u"root", {}},
        {"result type 0 rewrites the root", u"p\t0\t1\t\t0\t0", false, 7, u"out", {}},
        {"a negative result type gives none", u"p\t-2\t1\t\t0\t0", false, 7, u"out", {}},
        {"variables", u"p\t0\t\t#a>1/#b>2\t0\t0", false, 7, u"root", {u"#a>1", u"#b>2"}},
    };
    for (const Case& c : cases) {
        auto verb = Load(Document(Words("<tenses/><items/><code/>")));
        TVerb record;
        record.root = u"root";
        record.verbType = 7;
        EXPECT_EQ(ApplyRuleResult(*verb, record, c.rule, u"out"), c.gaveType) << c.name;
        EXPECT_EQ(record.verbType, c.type) << c.name;
        EXPECT_EQ(U8(record.root), U8(c.root)) << c.name;
        EXPECT_EQ(verb->Variables(), c.variables) << c.name;
    }
}

TEST(InterpreterRules, LoadRules) {
    auto verb = Load(Document(
        Words("<tenses/><items/><code/><rules><check><!-- c --><r resulttype='2' replace='1' "
              "setvariable='#a&gt;b' id='5' private='1'>*{ar:}</r><x>?</x></check><none/>"
              "</rules>")));
    // The stale line proves that LoadRules replaces the vector's contents rather than appending to
    // them.
    std::vector<std::u16string> rules = {u"stale"};
    EXPECT_TRUE(LoadRules(*verb, u"check", rules));
    // The comment is skipped, but any element in the group, even "x", becomes a rule. Braces turn
    // into parentheses and absent attributes give 0 or empty fields.
    EXPECT_EQ(rules, (std::vector<std::u16string>{u"*(ar:)\t2\t1\t#a>b\t5\t1", u"?\t0\t\t\t0\t0"}));
    // A group that exists but holds no rules returns false and leaves the vector empty.
    EXPECT_FALSE(LoadRules(*verb, u"none", rules));
    EXPECT_TRUE(rules.empty());
    // Group names are matched with their case.
    EXPECT_FALSE(LoadRules(*verb, u"Check", rules));
}

// The rules are read once per language and part of speech; every switch of either, and every new
// document, must give the rules the document holds there, as reading it anew does.
TEST(InterpreterRules, RulesFollowTheLanguageAndThePartOfSpeech) {
    // The second noun rule's pattern holds a tab, the character that separates a rule line's
    // fields. The "adj" part of speech has no rules element at all.
    const auto language = [](const char* name, const char* verbRule, const char* nounRule) {
        return std::string("<language><info><name>") + name +
               "</name></info><words><verbs published='yes'><tenses/><items/><code/><rules>"
               "<check><r resulttype='1'>" +
               verbRule +
               "</r></check></rules></verbs><nouns published='yes'><tenses/><items/><code/>"
               "<rules><check><r id='7'>" +
               nounRule +
               "</r><r>b\tc</r></check></rules></nouns><adj><tenses/><items/><code/></adj>"
               "</words></language>";
    };
    const std::string first =
        "<languages>" + language("L", "*ar", "*o") + language("M", "*er", "*a") + "</languages>";
    const std::string second = "<languages>" + language("L", "*ir", "*e") + "</languages>";
    auto verb = std::make_unique<TXMLVerb>();
    // For each group, the cached rules must equal a fresh reading. This includes the exception
    // message and the return value when reading fails.
    const auto agrees = [&](const char* step) {
        for (const char16_t* group : {u"check", u"none"}) {
            std::vector<std::u16string> cached, plain;
            bool cachedOk = false, plainOk = false;
            EXPECT_EQ(MessageOf([&] { cachedOk = LoadRules(*verb, group, cached); }),
                      MessageOf([&] { plainOk = reference::LoadRules(*verb, group, plain); }))
                << step;
            EXPECT_EQ(cachedOk, plainOk) << step;
            EXPECT_EQ(cached, plain) << step;
        }
    };
    verb->LoadXml(first, "first.xml");
    verb->LoadLanguage(u"L", u"");
    verb->SelectPartOfSpeech(u"verbs");
    agrees("L verbs");
    std::vector<std::u16string> rules;
    ASSERT_TRUE(LoadRules(*verb, u"check", rules));
    EXPECT_EQ(rules.front(), u"*ar\t1\t\t\t0\t0");
    verb->SelectPartOfSpeech(u"nouns");
    agrees("L nouns");
    verb->SelectPartOfSpeech(u"adj");
    agrees("L adj, which has no rules element: both fail");
    verb->SelectPartOfSpeech(u"verbs");
    verb->LoadLanguage(u"M", u"");
    agrees("M verbs");
    // A new document under a language name already seen must not reuse the rules cached from the
    // first document.
    verb->LoadXml(second, "second.xml");
    verb->LoadLanguage(u"L", u"");
    agrees("L verbs of another document");
    ASSERT_TRUE(LoadRules(*verb, u"check", rules));
    EXPECT_EQ(rules.front(), u"*ir\t1\t\t\t0\t0");
}

// Whether a library of that soname or file name is loaded in this process.
bool IsLoaded(const char* name) {
    // With RTLD_NOLOAD, dlopen only returns a handle to a library that is already loaded and never
    // loads one. The dlclose undoes the reference this call added.
    void* handle = ::dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr) ::dlclose(handle);
    return handle != nullptr;
}

TEST(InterpreterFindVerb, AConsoleClientTakesTheFirstHomographWithoutLoadingAnyWidget) {
    // The rule matches every word and gives no type, so "mar" keeps its first entry's type 1.
    auto verb = Load(Definition("<r>*</r>"));
    bool found = false;
    EXPECT_EQ(FindVerb(*verb, u"mar", -1, found), 1);
    EXPECT_TRUE(found);
    // Neither the dialog library nor Qt's widgets come into a process that shows no window.
    EXPECT_FALSE(IsLoaded(kHomographDialogLibrary));
    EXPECT_FALSE(IsLoaded(kQtWidgetsLibrary));
}

}  // namespace
}  // namespace parlan::xml
