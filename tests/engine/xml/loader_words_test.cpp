// Parts of speech, tenses, dictionary items, groups, transliteration tables and preprocess
// pairs of TXMLVerb.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/xml/loader/xml_names.h"
#include "engine/xml/loader/xml_verb.h"
#include "loader_reference.h"
#include "loader_test_support.h"
#include "platform/text/collation.h"
#include "platform/text/utf.h"

namespace parlan::xml {
namespace {

using testing::Document;
using testing::Language;
using testing::Loaded;
using testing::MessageOf;
using testing::Selected;
using testing::U8;

// A part of speech "verbs" with the given children, inside words.
std::string Verbs(std::string_view children, std::string_view attributes = " published='yes'") {
    // Wraps the children in a words element that holds one part of speech named verbs. The default
    // attributes publish it. Callers that pass their own attributes give a string starting with a
    // blank, such as " published='yes' heuristic='No'".
    return "<words><verbs" + std::string(attributes) + ">" + std::string(children) +
           "</verbs></words>";
}

// Each case loads language L with its own words element, then loads it again naming c.defaultName,
// so the lists are checked both when that load succeeds and when it throws. The lists hold one
// line per child of words, "name\tflag\tdescription\r\n". The flag is 1 only for published='yes',
// so 'Yes' gives 0. Groups are listed like any part, and comments and processing instructions add
// nothing.
TEST(LoaderPartsOfSpeech, Lists) {
    // rest goes after the info element and defaultName is the part of speech passed to
    // LoadLanguage. current is the name PartOfSpeech must report afterwards. several is the
    // expected flag, which in these cases is true exactly where two or more parts are published.
    struct Case {
        const char* name;
        std::string rest;
        std::u16string defaultName;
        std::u16string all;
        std::u16string published;
        std::u16string current;
        bool several;
    };
    const Case cases[] = {
        {"no words", "", u"", u"", u"", u"verbs", false},
        {"empty words", "<words/>", u"", u"", u"", u"verbs", false},
        {"published is exact",
         "<words><verbs published='yes' description='Verbs'/><nouns published='Yes'/></words>", u"",
         u"verbs\t1\tVerbs\r\nnouns\t0\t\r\n", u"verbs\t1\tVerbs\r\n", u"", false},
        {"groups are listed too",
         "<words><groups/><adj published='yes'/><g2 published='yes'/></words>", u"",
         u"groups\t0\t\r\nadj\t1\t\r\ng2\t1\t\r\n", u"adj\t1\t\r\ng2\t1\t\r\n", u"", true},
        {"the default name when published",
         "<words><a published='yes'/><b published='yes'><tenses/><items/><code/></b></words>", u"b",
         u"a\t1\t\r\nb\t1\t\r\n", u"a\t1\t\r\nb\t1\t\r\n", u"b", true},
        {"the default name unpublished is not taken", "<words><a/><b published='yes'/></words>",
         u"a", u"a\t0\t\r\nb\t1\t\r\n", u"b\t1\t\r\n", u"", false},
        {"comments are no parts of speech", "<words><!-- x --><a published='yes'/><?p?></words>",
         u"", u"a\t1\t\r\n", u"a\t1\t\r\n", u"", false},
    };
    for (const auto& c : cases) {
        // Each case runs in its own try, so a throw while building or loading one case is reported
        // under that case's name and the remaining cases still run.
        try {
            auto verb = Loaded(Document(Language("L", "", c.rest)));
            // A default name that is not taken leaves no part of speech to load: the lists are
            // made, the load fails.
            const std::string loaded = MessageOf([&] { verb->LoadLanguage(u"L", c.defaultName); });
            // The load must succeed when no name was asked for, or when the asked name became
            // current. In "the default name unpublished is not taken" the name "a" is asked but
            // current stays empty, so taken is false and LoadLanguage must throw; the lists are
            // still compared after that throw.
            const bool taken = c.defaultName.empty() || c.current == c.defaultName;
            EXPECT_EQ(loaded == "(no exception)", taken) << c.name << ": " << loaded;
            EXPECT_EQ(verb->Info().AllPartsOfSpeech, c.all) << c.name;
            EXPECT_EQ(verb->Info().PublishedPartsOfSpeech, c.published) << c.name;
            // The name starts empty; only a language without words sets "verbs".
            EXPECT_EQ(verb->PartOfSpeech(), c.current) << c.name;
            EXPECT_EQ(verb->Info().severalPartsOfSpeech, c.several) << c.name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

TEST(LoaderPartsOfSpeech, NameSurvivesALanguageChangeUntilSet) {
    // Three languages in one document: A has a complete part v, B has only a part n with no
    // tenses, items or code, and C has no words element at all.
    auto verb = Loaded(Document(
        Language("A", "", "<words><v published='yes'><tenses/><items/><code/></v></words>") +
        Language("B", "", "<words><n published='yes'/></words>") + Language("C")));
    verb->LoadLanguage(u"A", u"v");
    EXPECT_EQ(verb->PartOfSpeech(), u"v");
    // Loading B with an empty name keeps "v" as the current name, although B's words hold no part
    // v; the switch neither throws nor resets the name.
    verb->LoadLanguage(u"B", u"");
    EXPECT_EQ(verb->PartOfSpeech(), u"v");
    // Only C, which has no words element, sets the name to "verbs".
    verb->LoadLanguage(u"C", u"");
    EXPECT_EQ(verb->PartOfSpeech(), u"verbs");
}

// The list joins one entry per t element with '\r'. A t with forms reads "name(id)", and a t
// without forms is a heading with no id. Each indent step adds two blanks; negative indents add
// none and large ones stop at kMaxIndent steps. The verb's tenseMask picks tenses by type:
// character type-1 must be '1', type 0 is always listed, and negative types look at the first
// character. With an empty mask, as these cases show, a type is listed only when it does not
// exceed the number of tense lines, so types 2 and 3 on two lines give only Two(1).
TEST(LoaderTenses, TenseNameList) {
    struct Case {
        const char* name;
        std::string tenses;
        std::u16string mask;
        std::u16string list;
    };
    // Three tenses of types 1, 2 and 3, shared by the mask cases, so each mask reads as one
    // character per type: "101" keeps types 1 and 3.
    const std::string three =
        "<t id='1' forms='6' type='1'>Present</t><t id='2' forms='6' type='2'>Past</t>"
        "<t id='3' forms='6' type='3'>Future</t>";
    const Case cases[] = {
        {"empty tenses", "", u"", u""},
        {"heading without forms and indent",
         "<t>Indicative</t><t id='1' forms='6' indent='1'>Present</t>"
         "<t id='12' forms='3' indent='2'>Deep</t>",
         u"", u"Indicative\r  Present(1)\r    Deep(12)"},
        {"negative indent gives no blanks", "<t id='1' forms='1' indent='-3'>A</t>", u"", u"A(1)"},
        {"huge indent is bounded", "<t id='1' forms='1' indent='2000000000'>A</t>", u"",
         std::u16string(2 * TXMLVerb::kMaxIndent, u' ') + u"A(1)"},
        {"name with a parenthesis stays whole", "<t id='4' forms='2'>Past (simple)</t>", u"",
         u"Past (simple)(4)"},
        {"all types with an empty mask", three, u"", u"Present(1)\rPast(2)\rFuture(3)"},
        {"mask selects types", three, u"101", u"Present(1)\rFuture(3)"},
        {"positions past the mask are off", three, u"01", u"Past(2)"},
        {"type 0 is always listed", "<t id='1' forms='1' type='0'>Zero</t>", u"000", u"Zero(1)"},
        {"negative type tests position 1",
         "<t id='1' forms='1' type='-2'>Neg</t><t id='2' forms='1' type='-1'>Neg2</t>", u"1",
         u"Neg(1)\rNeg2(2)"},
        {"negative type with position 1 off", "<t id='1' forms='1' type='-2'>Neg</t>", u"01", u""},
        {"empty mask counts the tense lines",
         "<t id='1' forms='1' type='2'>Two</t><t id='2' forms='1' type='3'>Three</t>", u"",
         u"Two(1)"},
        {"comments are no tenses", "<!-- no --><t id='1' forms='1'>A</t>", u"", u"A(1)"},
        {"mixed content reads as all its text",
         "<t id='1' forms='1'>Pre<!-- x -->s<b>en<?p?>t</b><![CDATA[ <1>]]></t>", u"",
         u"Present <1>(1)"},
    };
    for (const auto& c : cases) {
        try {
            // Selected loads language L, and SelectPartOfSpeech then reads the tenses, items and
            // code of verbs. The list depends on the verb handed to SetVerb, so SetVerb must come
            // before GetTenseNameList.
            auto verb = Selected("", Verbs("<tenses>" + c.tenses + "</tenses><items/><code/>"));
            verb->SelectPartOfSpeech(u"verbs");
            TVerb word;
            word.tenseMask = c.mask;
            verb->SetVerb(word);
            EXPECT_EQ(verb->GetTenseNameList(), c.list) << c.name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// Tenses() gives one line per t element in document order, "name\tid\tforms\tindent\ttype".
// Missing attributes are written as 0, and a repeated id is kept as a separate line.
TEST(LoaderTenses, TenseLinesAndSelectTense) {
    auto verb = Selected("", Verbs("<tenses><t id='5' forms='6' indent='1' type='2'>Present</t>"
                                   "<t id='7'>Heading</t><t id='5' forms='3'>Again</t></tenses>"
                                   "<items/><code/>"));
    verb->SelectPartOfSpeech(u"verbs");
    EXPECT_EQ(verb->Tenses(),
              (std::vector<std::u16string>{u"Present\t5\t6\t1\t2", u"Heading\t7\t0\t0\t0",
                                           u"Again\t5\t3\t0\t0"}));
    // Right after the part of speech loads, no tense is selected, which reads as id -1.
    EXPECT_EQ(verb->TenseId(), -1);
    struct Step {
        std::int32_t select;
        std::int32_t id;
        std::int32_t forms;
    };
    // Unknown ids leave the tense alone; a repeated id takes the forms of its last line.
    const Step steps[] = {{99, -1, 0}, {5, 5, 3}, {7, 7, 0}, {8, 7, 0}, {-1, 7, 0}};
    // Traced steps: 99 is unknown, so the id stays -1 with 0 forms. 5 takes forms 3 from "Again",
    // the last line with id 5, not 6 from "Present". 7 is a heading with 0 forms. 8 is unknown and
    // -1 is no reset, so both leave id 7 selected.
    for (const auto& s : steps) {
        verb->SelectTense(s.select);
        EXPECT_EQ(verb->TenseId(), s.id) << "select " << s.select;
        EXPECT_EQ(verb->Forms(), s.forms) << "select " << s.select;
    }
}

// An item line has eight tab-separated fields: word, type, checks, imetransducer, setvariable, id,
// context and tensemask. Missing numbers show as 0 and missing texts as empty.
TEST(LoaderItems, ItemLines) {
    struct Case {
        const char* name;
        std::string item;
        std::u16string line;
    };
    // In these cases checks end in '/': an absent or empty value becomes "/", and "a/b" becomes
    // "a/b/". Braces in imetransducer become parentheses, and the parser has already turned &gt;
    // into '>'.
    const Case cases[] = {
        {"bare word", "<i>go</i>", u"go\t0\t/\t\t\t0\t\t"},
        {"every attribute",
         "<i type='3' checks='a/b' imetransducer='x{y}z' setvariable='#x&gt;1' id='9' "
         "context='ctx' tensemask='101'>Run</i>",
         u"Run\t3\ta/b/\tx(y)z\t#x>1\t9\tctx\t101"},
        {"checks ending in a slash stay", "<i checks='a/b/'>w</i>", u"w\t0\ta/b/\t\t\t0\t\t"},
        {"empty checks", "<i checks=''>w</i>", u"w\t0\t/\t\t\t0\t\t"},
    };
    for (const auto& c : cases) {
        auto verb = Selected("", Verbs("<tenses/><items>" + c.item + "</items><code/>"));
        verb->SelectPartOfSpeech(u"verbs");
        ASSERT_EQ(verb->Items().size(), 1u) << c.name;
        EXPECT_EQ(verb->Items()[0], c.line) << c.name;
    }
}

// Six items in mixed case and types, with a comment among them, so the sort, the skipping of
// comments and the per-type word lists are all checked on one dictionary.
TEST(LoaderItems, SortedWithTheSharedComparisonAndListed) {
    auto verb = Selected("", Verbs("<tenses/><items><i type='2'>beta</i><i type='1'>Alpha</i>"
                                   "<!-- skip --><i type='1'>alpha</i><i type='2'>ALPHA</i>"
                                   "<i type='1'>gamma</i><i type='1'>Beta</i></items><code/>"));
    verb->SelectPartOfSpeech(u"verbs");
    const auto& items = verb->Items();
    ASSERT_EQ(items.size(), 6u);
    // is_sorted with TextLess only checks that no line is less than the one before it, so lines
    // that compare equal could sit in any order for this check; the expectations below pin that
    // order.
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), text::TextLess{}));
    // Case variants of one word sit next to each other.
    std::vector<std::u16string> words;
    words.reserve(items.size());
    // The word of a line is everything before its first tab.
    for (const auto& line : items) words.emplace_back(line.substr(0, line.find(u'\t')));
    EXPECT_EQ(words.back(), u"gamma");
    // Lines that compare equal keep the order of the document, so a lookup is repeatable.
    EXPECT_EQ(words[0], u"Alpha");
    EXPECT_EQ(words[1], u"alpha");
    EXPECT_EQ(words[2], u"ALPHA");

    struct Case {
        std::int32_t type;
        std::size_t count;
    };
    // GetWordList(type) lists only the words of items of that type, and type 0 lists all of them.
    // Here type 1 holds four items, type 2 holds two, and no item has type 3.
    for (const Case c : {Case{0, 6}, Case{1, 4}, Case{2, 2}, Case{3, 0}}) {
        const std::u16string list = verb->GetWordList(c.type);
        // Words are separated by '\r', so n words have n-1 separators; an empty list must count as
        // zero words, not one.
        const std::size_t n = list.empty() ? 0 : std::count(list.begin(), list.end(), u'\r') + 1;
        EXPECT_EQ(n, c.count) << "type " << c.type << ": " << U8(list);
    }
    // With type 0 the n-th word is the word of item line n.
    std::u16string expected;
    for (std::size_t i = 0; i < words.size(); ++i) expected += (i ? u"\r" : u"") + words[i];
    // Type 0 thus gives the words in the order of the sorted item lines, not in document order.
    EXPECT_EQ(verb->GetWordList(0), expected);
}

// The sort orders lines by their words first and looks at whole lines only where words compare
// equal; many case and accent variants of few words, with their other fields, must come out in
// the shared comparison's order all the same.
TEST(LoaderItems, ManyVariantsOfFewWordsSortAsWholeLines) {
    // Ten words that differ in case, accent, length and inner punctuation. The fixed seed makes
    // the 300 random items the same on every run.
    static const char* const kWords[] = {"a", "A", "á", "ab", "Ab", "b", "ba", "B", "a b", "a-b"};
    std::mt19937 rng(5);
    std::string items;
    for (int i = 0; i < 300; ++i) {
        const auto pick = std::uniform_int_distribution<std::size_t>(0, std::size(kWords) - 1)(rng);
        // Type, id and context vary at random, so lines with equal words differ only in the rest
        // of the line.
        items += "<i type='" + std::to_string(rng() % 3) + "' id='" + std::to_string(rng() % 4) +
                 "' context='" + std::string(rng() % 2 ? "x" : "") + "'>" + kWords[pick] + "</i>";
    }
    auto verb = Selected("", Verbs("<tenses/><items>" + items + "</items><code/>"));
    verb->SelectPartOfSpeech(u"verbs");
    ASSERT_EQ(verb->Items().size(), 300u);
    // Three types, four ids and two contexts over ten words make many lines share a word, which is
    // where the sort must look past the word.
    EXPECT_TRUE(std::is_sorted(verb->Items().begin(), verb->Items().end(), text::TextLess{}));
}

// The items are held in one buffer, sorted by their words' keys with whole-line keys among
// equal words, and the words' keys move with them; generated dictionaries of case and accent
// variants (many lines that compare equal but read differently), in shuffled and in sorted
// document order, must give the lines of the plain stable sort and, at each position, the key
// of that line's word.
TEST(LoaderItems, LinesAndKeysMatchThePlainStableSort) {
    // The words include the empty word and several case and accent variants of one spelling.
    // kChecks covers an empty value, values with and without a trailing slash, and a bare slash.
    static const char* const kWords[] = {"a", "A",  "á",  "Á",      "ab",     "aB", "Ab",
                                         "b", "ba", "B",  "a b",    "a-b",    "ä",  "é",
                                         "e", "E",  "ée", "parler", "Parler", "",   "z"};
    static const char* const kChecks[] = {"", "c=1", "c=1/", "/", "a/b"};
    std::mt19937 rng(11);
    const auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    // Each document order runs four rounds of 200 random items. The generator keeps going between
    // rounds, so all eight dictionaries differ.
    for (const bool documentSorted : {false, true}) {
        for (int round = 0; round < 4; ++round) {
            std::vector<std::string> items;
            for (int i = 0; i < 200; ++i) {
                std::string item = "<i";
                // Each attribute appears only some of the time, so lines differ in which fields
                // are empty or zero; types range from -1 to 3.
                if (rng() % 4 != 0) item += " type='" + std::to_string(int(rng() % 5) - 1) + "'";
                if (rng() % 3 == 0) item += " checks='" + std::string(kChecks[pick(5)]) + "'";
                if (rng() % 5 == 0) item += " imetransducer='x{" + std::to_string(rng() % 2) + "}'";
                // Written with &gt; so that the item's first literal '>' ends its start tag, which
                // is where the word lambda below looks for the word.
                if (rng() % 5 == 0)
                    item += " setvariable='#v&gt;" + std::to_string(rng() % 2) + "'";
                if (rng() % 2 == 0) item += " id='" + std::to_string(rng() % 3) + "'";
                if (rng() % 4 == 0) item += " context='k" + std::to_string(rng() % 2) + "'";
                if (rng() % 4 == 0) item += " tensemask='1" + std::to_string(rng() % 2) + "'";
                item += ">" + std::string(kWords[pick(std::size(kWords))]) + "</i>";
                items.push_back(std::move(item));
            }
            // This pre-sort compares words only, so lines with equal words stay in the random
            // order of their other fields, and the loader must still order them as whole lines.
            if (documentSorted) {
                // Sorted by word (the lines may still need their other fields to sort).
                std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
                    // The word is the text between the item's first '>' and its last '<'.
                    const auto word = [](const std::string& item) {
                        const std::size_t open = item.find('>') + 1;
                        return text::toUtf16(item.substr(open, item.rfind('<') - open));
                    };
                    return text::compareText(word(a), word(b)) < 0;
                });
            }
            std::string xml;
            for (const std::string& item : items) xml += item;
            const std::string name =
                (documentSorted ? "sorted " : "shuffled ") + std::to_string(round);
            auto verb = Selected("", Verbs("<tenses/><items>" + xml + "</items><code/>"));
            verb->SelectPartOfSpeech(u"verbs");
            // The items element is read back from the loaded document, so the reference sort works
            // on the same nodes the loader read.
            const dom::Node itemsNode =
                verb->LanguageNode().child(names::kWords).child(u"verbs").child(names::kItems);
            // reference::SortedItemLines gives the lines of the plain stable sort. Lines are
            // compared as UTF-8 so a failure prints readable text, and ASSERT stops the round at
            // the first line that differs.
            const std::vector<std::u16string> expected = reference::SortedItemLines(itemsNode);
            const std::vector<std::u16string> lines(verb->Items().begin(), verb->Items().end());
            ASSERT_EQ(lines.size(), expected.size()) << name;
            for (std::size_t i = 0; i < lines.size(); ++i)
                ASSERT_EQ(U8(lines[i]), U8(expected[i])) << name << " line " << i;
            // ItemKeys holds one key per line. At each position the key is the shared collation's
            // sort key of that line's word, not of the whole line, so the keys must move with
            // their lines in the sort.
            ASSERT_EQ(verb->ItemKeys().Size(), lines.size()) << name;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::u16string_view word = verb->Items().Word(i);
                EXPECT_EQ(word, std::u16string_view(lines[i]).substr(0, lines[i].find(u'\t')))
                    << name << " line " << i;
                EXPECT_EQ(verb->ItemKeys()[i], text::sharedCollation().sortKey(word))
                    << name << " line " << i;
            }
        }
    }
}

// Dictionaries written in order, or with a few lines out of place, are put in order by the
// collator alone and make their keys only when asked; any other order is sorted by keys. Each
// document order must give the lines of the plain stable sort (lines that compare equal, such as
// case variants, in document order), the keys of their words, and for every word a lookup start
// at the first line whose word's key is not below the word's.
TEST(LoaderItems, EveryDocumentOrderGivesThePlainStableSortAndLookupStarts) {
    // A word and the type written into its item; the type is the second field of the line and
    // decides the order of equal words.
    struct Item {
        std::string word;
        int type;
    };
    // Case variants of one length compare equal; accents differ at the second level only.
    std::vector<Item> inOrder;
    // Forty stems times three endings give 120 items, so every position used below, up to 89 and
    // last-5, exists.
    for (const char* ending : {"", "ai", "Ons"}) {
        for (const Item& stem : std::initializer_list<Item>{
                 {"a", 1},      {"A", 1},        {"á", 1},        {"ab", 2},      {"aB", 2},
                 {"Ab", 1},     {"asséner", 1},  {"assener", 1},  {"asseoir", 3}, {"b", 1},
                 {"B", 1},      {"ba", 1},       {"é", 1},        {"e", 2},       {"E", 2},
                 {"ée", 1},     {"manger", 1},   {"Manger", 1},   {"mangér", 1},  {"parler", 2},
                 {"Parler", 2}, {"parler", 1},   {"PARLER", 1},   {"parlé", 1},   {"partir", 4},
                 {"plaçer", 1}, {"placer", 1},   {"rançon", 1},   {"ranger", 1},  {"savoir", 5},
                 {"Savoir", 5}, {"se taire", 1}, {"se-taire", 1}, {"taire", 1},   {"tenir", 6},
                 {"venir", 6},  {"Venir", 6},    {"vêtir", 6},    {"z", 1},       {"Z", 1}})
            inOrder.push_back({stem.word + ending, stem.type});
    }
    // The type follows the word in a line: this is the order the lines take.
    std::stable_sort(inOrder.begin(), inOrder.end(), [](const Item& a, const Item& b) {
        // Only "word\ttype" is compared; these items set no other attribute, so the rest of every
        // loaded line is the same.
        const auto line = [](const Item& item) {
            return text::toUtf16(item.word + "\t" + std::to_string(item.type));
        };
        return text::compareText(line(a), line(b)) < 0;
    });
    // Returns a copy of the sorted list with the item at `from` taken out and put back at `to`,
    // where `to` counts positions after the removal; moved(0, last) thus puts the first line at
    // the end.
    const auto moved = [&inOrder](std::size_t from, std::size_t to) {
        std::vector<Item> items = inOrder;
        const Item item = items[from];
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), item);
        return items;
    };
    // Returns a copy in which each listed position is swapped with the next one, in the order
    // given.
    const auto swapped = [&inOrder](std::initializer_list<std::size_t> firsts) {
        std::vector<Item> items = inOrder;
        for (const std::size_t first : firsts) std::swap(items[first], items[first + 1]);
        return items;
    };
    // The index of the last sorted item, 119 for these 120 items.
    const std::size_t last = inOrder.size() - 1;
    struct Case {
        const char* name;
        std::vector<Item> items;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one item", {{"Parler", 2}}},
        {"in order", inOrder},
        {"equal lines the other way round", swapped({0, 9, 19, 60})},
        {"reversed", std::vector<Item>(inOrder.rbegin(), inOrder.rend())},
        {"one line moved to the end", moved(1, last)},
        {"the first line moved to the end", moved(0, last)},
        {"the last line moved to the front", moved(last, 0)},
        {"a line moved far back", moved(last - 1, 2)},
        {"a line moved far ahead", moved(3, last - 5)},
        {"lines moved to the end, the last first",
         [&] {
             // Keeps every line except those at positions 7, 37, 67 and 97, then appends those
             // four from the back, so they follow the sorted run in reverse order.
             std::vector<Item> items;
             for (std::size_t i = 0; i < inOrder.size(); ++i)
                 if (i % 30 != 7) items.push_back(inOrder[i]);
             for (std::size_t i = inOrder.size(); i-- > 0;)
                 if (i % 30 == 7) items.push_back(inOrder[i]);
             return items;
         }()},
        {"neighbours swapped here and there", swapped({3, 12, 20, 30, 47, 88})},
        {"every other line moved",
         [&] {
             // Even positions, then odd positions: two sorted runs of 60 lines, one after the
             // other.
             std::vector<Item> items;
             for (std::size_t i = 0; i < inOrder.size(); i += 2) items.push_back(inOrder[i]);
             for (std::size_t i = 1; i < inOrder.size(); i += 2) items.push_back(inOrder[i]);
             return items;
         }()},
        {"every line twice, in order",
         [&] {
             std::vector<Item> items;
             // Each item twice in a row, so every line has an equal neighbour.
             for (const Item& item : inOrder) items.insert(items.end(), 2, item);
             return items;
         }()},
        {"one word in every case",
         [] {
             std::vector<Item> items;
             items.reserve(40);
             // Forty items of one word in three cases with a single type, so by the note on case
             // variants above all lines compare equal and must keep document order.
             for (int i = 0; i < 40; ++i)
                 items.push_back({i % 3 == 0 ? "parler" : i % 3 == 1 ? "PARLER" : "Parler", 2});
             return items;
         }()},
        {"case variants alternating",
         {{"a", 1}, {"A", 1}, {"a", 1}, {"A", 1}, {"b", 1}, {"B", 1}, {"A", 1}, {"b", 1}}},
    };
    for (const Case& c : cases) {
        std::string xml;
        // Each item sets only its type, so every line's fields after the type are the same.
        for (const Item& item : c.items)
            xml += "<i type='" + std::to_string(item.type) + "'>" + item.word + "</i>";
        auto verb = Selected("", Verbs("<tenses/><items>" + xml + "</items><code/>"));
        verb->SelectPartOfSpeech(u"verbs");
        const dom::Node itemsNode =
            verb->LanguageNode().child(names::kWords).child(u"verbs").child(names::kItems);
        const std::vector<std::u16string> expected = reference::SortedItemLines(itemsNode);
        const TItemLines& items = verb->Items();
        const std::vector<std::u16string> lines(items.begin(), items.end());
        ASSERT_EQ(lines.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(U8(lines[i]), U8(expected[i])) << c.name << " line " << i;

        // wordKeys holds the sort keys of the expected lines' words. The std::lower_bound calls
        // below rely on these keys rising with the lines.
        std::vector<std::string> wordKeys;
        wordKeys.reserve(expected.size());
        for (const std::u16string& line : expected)
            wordKeys.push_back(text::sharedCollation().sortKey(line.substr(0, line.find(u'\t'))));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::u16string_view word = items.Word(i);
            const std::string key = text::sharedCollation().sortKey(word);
            // start is the first line whose word key is not below this word's key. A word whose
            // key equals the keys of earlier lines must therefore be found at the first of those
            // lines, not at its own line.
            const std::size_t start = static_cast<std::size_t>(
                std::lower_bound(wordKeys.begin(), wordKeys.end(), key) - wordKeys.begin());
            // ExactWordPosition must find every word of the dictionary and return that start.
            const std::optional<std::size_t> found =
                verb->ItemKeys().ExactWordPosition(items, word);
            ASSERT_TRUE(found.has_value()) << c.name << " word " << U8(word);
            EXPECT_EQ(*found, start) << c.name << " word " << U8(word);
        }
        // "parlez" is no word of any case, so it has no exact position; for the empty case this is
        // the only lookup.
        EXPECT_FALSE(verb->ItemKeys().ExactWordPosition(items, u"parlez").has_value()) << c.name;
        ASSERT_EQ(verb->ItemKeys().Size(), lines.size()) << c.name;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(verb->ItemKeys()[i], wordKeys[i]) << c.name << " line " << i;
            // LowerBound on the loader's keys must agree with std::lower_bound on the reference
            // keys for every key present.
            EXPECT_EQ(verb->ItemKeys().LowerBound(wordKeys[i]),
                      static_cast<std::size_t>(
                          std::lower_bound(wordKeys.begin(), wordKeys.end(), wordKeys[i]) -
                          wordKeys.begin()))
                << c.name << " line " << i;
        }
    }
}

// Loading a part of speech again keeps the items loaded whole from the same element of the
// same document. Random sequences of selections, reloads, language and document changes (one
// with a bad item) are held against the plain sort of the current element's items.
TEST(LoaderItems, ReloadKeepsItemsOnlyWhileTheirElementIsTheSame) {
    // A fixed seed, so the 200 steps and the documents they load are the same on every run.
    std::mt19937 rng(20261213);
    // Builds an items element of `count` random items, each word followed by a number below 50.
    // With `bad`, a last item of type 'x' makes the load fail.
    const auto items = [&rng](int count, bool bad) {
        static const char* const kWords[] = {"a", "B", "é", "ab", "parler", "Parler", "z", "e"};
        std::string xml = "<items>";
        for (int i = 0; i < count; ++i) {
            xml += "<i type='" + std::to_string(rng() % 3) + "'>" +
                   kWords[rng() % std::size(kWords)] + std::to_string(rng() % 50) + "</i>";
        }
        if (bad) xml += "<i type='x'>bad</i>";
        return xml + "</items>";
    };
    // A document whose language L holds verbs, with 60 items and the bad one only when asked, and
    // nouns with 40 items. Each call draws new random items.
    const auto document = [&](bool bad) {
        return Document(Language("L", "",
                                 "<words><verbs published='yes'><tenses/>" + items(60, bad) +
                                     "<code/></verbs><nouns published='yes'><tenses/>" +
                                     items(40, false) + "<code/></nouns></words>"));
    };
    TXMLVerb verb;
    verb.LoadXml(document(false), "first.xml");
    verb.LoadLanguage(u"L", u"");
    for (int step = 0; step < 200; ++step) {
        const std::string at = "step " + std::to_string(step);
        const std::u16string partOfSpeech = rng() % 2 == 0 ? u"verbs" : u"nouns";
        // sameElement means the same part is chosen again while its items are loaded. Both parts
        // always have items, so non-empty Items means the last load succeeded; after a failed load
        // the part counts as new.
        const bool samePartOfSpeech = partOfSpeech == verb.PartOfSpeech();
        const std::uint64_t before = verb.ItemsGeneration();
        bool sameElement = samePartOfSpeech && !verb.Items().empty();
        // Step kinds: 0 loads a new document, with the bad item one time in four, and loads L
        // again, which makes any element new. 1 reloads only the language from the same document
        // and leaves sameElement as it was. 2 to 5 only select.
        switch (rng() % 6) {
            case 0:
                verb.LoadXml(document(rng() % 4 == 0), "next.xml");
                verb.LoadLanguage(u"L", u"");
                sameElement = false;
                break;
            case 1:
                verb.LoadLanguage(u"L", u"");
                break;
            default:
                break;
        }
        // The selection may throw on the bad document, so its message is captured and checked
        // against the reference below.
        const std::string loaded = MessageOf([&] { verb.SelectPartOfSpeech(partOfSpeech); });
        // The current element's items, read from the document now loaded; the reference throws
        // where the bad item is present.
        const dom::Node itemsNode =
            verb.LanguageNode().child(names::kWords).child(partOfSpeech).child(names::kItems);
        std::vector<std::u16string> expected;
        try {
            expected = reference::SortedItemLines(itemsNode);
        } catch (const std::exception&) {
            // A bad item fails the load and leaves no lines.
            EXPECT_NE(loaded, "(no exception)") << at;
            EXPECT_TRUE(verb.Items().empty()) << at;
            EXPECT_EQ(verb.ItemKeys().Size(), 0U) << at;
            continue;
        }
        EXPECT_EQ(loaded, "(no exception)") << at;
        const std::vector<std::u16string> lines(verb.Items().begin(), verb.Items().end());
        ASSERT_EQ(lines, expected) << at;
        ASSERT_EQ(verb.ItemKeys().Size(), lines.size()) << at;
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(verb.ItemKeys()[i], text::sharedCollation().sortKey(verb.Items().Word(i)))
                << at << " line " << i;
        // Kept items must show no new generation, and a changed part must show one. Selecting the
        // same part after a new document is left unchecked.
        if (sameElement) {
            EXPECT_EQ(verb.ItemsGeneration(), before) << at << ": kept";
        }
        if (!samePartOfSpeech) {
            EXPECT_NE(verb.ItemsGeneration(), before) << at << ": reloaded";
        }
    }
}

// The numbers of an item (and of a rule step) are read as the integer attribute reader reads
// the same attribute: the same number, or the same failure quoting the value.
TEST(LoaderItems, NumbersReadAsTheIntegerAttributeReaderReadsThem) {
    // Each value is written both as the type and as the id of one item. The DOCTYPE defines entity
    // seven, so "&seven;" and the character references are resolved by the parser before the value
    // is read.
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"number", "12"},
        {"negative", "-3"},
        {"plus sign", "+4"},
        {"empty", ""},
        {"blank before", " 5"},
        {"letter", "x"},
        {"other digits", "\u0661\u0662"},
        {"long with zeros", "00000000000000000000012"},
        {"too large", "2147483648"},
        {"character reference", "&#x31;&#x32;"},
        {"entity", "&seven;"},
    };
    for (const Case& c : cases) {
        const std::string xml = "<!DOCTYPE languages [<!ENTITY seven '7'>]><languages>" +
                                Language("L", "",
                                         Verbs(std::string("<tenses/><items><i type='") + c.value +
                                               "' id='" + c.value + "'>w</i></items><code/>")) +
                                "</languages>";
        auto verb = Loaded(xml);
        verb->LoadLanguage(u"L", u"");
        // This selection may throw. It is called to load the part of speech, and its message is
        // dropped because LoadItems is then called on its own for the plain message.
        MessageOf([&] { verb->SelectPartOfSpeech(u"verbs"); });
        const dom::Node item = verb->LanguageNode()
                                   .child(names::kWords)
                                   .child(u"verbs")
                                   .child(names::kItems)
                                   .child("i");
        // The expected result is whatever GetIntAttribute does with the type attribute: the same
        // integer or the same message.
        const std::string expected =
            MessageOf([&] { TXMLVerb::GetIntAttribute(item, names::kType); });
        const std::string loaded = MessageOf([&] { verb->LoadItems(); });
        EXPECT_EQ(loaded, expected) << c.name;
        if (expected == "(no exception)") {
            ASSERT_EQ(verb->Items().size(), 1U) << c.name;
            // On success, the type and id fields hold the number as IntToStr writes it, not the
            // attribute text, and checks show as "/".
            const std::u16string number = IntToStr(TXMLVerb::GetIntAttribute(item, names::kType));
            EXPECT_EQ(U8(verb->Items()[0]), U8(u"w\t" + number + u"\t/\t\t\t" + number + u"\t\t"))
                << c.name;
        }
    }
}

// Called on its own, LoadItems fails with the plain message; the load of the part of speech
// names the file and the element.
TEST(LoaderItems, LoadItemsFailsWithThePlainMessage) {
    auto verb = Selected("", Verbs("<tenses/><code/>"));
    EXPECT_EQ(MessageOf([&] { verb->SelectPartOfSpeech(u"verbs"); }),
              "test.xml:2: part of speech \"verbs\", element \"verbs\": Node \"items\" not found");
    // LoadItems alone gives only the inner message, without the prefix.
    EXPECT_EQ(MessageOf([&] { verb->LoadItems(); }), "Node \"items\" not found");
    // The first item is valid and the second is not; after the failure no line is kept, not even
    // the first.
    auto bad = Selected("", Verbs("<tenses/><items><i>a</i><i type='x'>b</i></items><code/>"));
    EXPECT_EQ(MessageOf([&] { bad->SelectPartOfSpeech(u"verbs"); }),
              "test.xml:2: part of speech \"verbs\", element \"i\": 'x' is not a valid integer "
              "value");
    EXPECT_EQ(MessageOf([&] { bad->LoadItems(); }), "'x' is not a valid integer value");
    EXPECT_TRUE(bad->Items().empty()) << "no lines of a dictionary cut short";
}

// One language with verbs set to heuristic='No', an ime of four entries, an imenative table with a
// processor but no entries, and three preprocess pairs; groups are added inside words below.
TEST(LoaderTables, GroupsTransliterationAndPreprocess) {
    const std::string rest =
        Verbs("<tenses/><items/><code/>", " published='yes' heuristic='No'") +
        "<ime processor='hangul'><e value='0041 00e9' published='Yes'>a</e>"
        "<e value='\\u0041 \\u00e9'>b</e><e value='41'>c</e><e>d</e></ime>"
        "<imenative processor='pinyin'/>"
        "<preprocess><p value='x'></p><p value='y'>ab</p><p>c</p></preprocess>";
    std::string withGroups = rest;
    // The groups element goes just before </words>, so it becomes another child of words next to
    // verbs.
    withGroups.insert(withGroups.find("</words>"),
                      "<groups><g id='[V]'>a,e,i</g><g>x</g><!-- c --></groups>");
    auto verb = Selected("", withGroups);
    verb->SelectPartOfSpeech(u"verbs");

    // One line per g element, "id\ttext", with an empty id where none is given; the comment is
    // skipped.
    EXPECT_EQ(verb->Transducer().Groups(), (std::vector<std::u16string>{u"[V]\ta,e,i", u"\tx"}));
    // heuristic='No' turns it off; the language without the attribute below reads as on.
    EXPECT_FALSE(verb->Heuristic());

    const TTransliterator& ime = verb->Ime();
    EXPECT_EQ(ime.ProcessorName(), u"hangul");
    ASSERT_EQ(ime.Count(), 4u);
    struct Entry {
        std::u16string source, target, published;
    };
    const Entry entries[] = {{u"a", u"\\u0041\\u00e9", u"1"},
                             {u"b", u"\\u0041\\u00e9", u"0"},
                             {u"c", u"\\u41", u"0"},
                             {u"d", u"", u"0"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ime.Source(i), entries[i].source) << "entry " << i;
        EXPECT_EQ(ime.Target(i), entries[i].target) << "entry " << i;
        EXPECT_EQ(ime.Published(i), entries[i].published) << "entry " << i;
    }
    // A table without entries loses its processor too.
    EXPECT_EQ(verb->ImeNative().Count(), 0u);
    EXPECT_EQ(verb->ImeNative().ProcessorName(), u"");

    // One line per p element, "text\tvalue": an empty text shows as one blank and a missing value
    // as empty.
    EXPECT_EQ(verb->Preprocess(), (std::vector<std::u16string>{u" \tx", u"ab\ty", u"c\t"}));

    // The next language without groups or tables empties them on its next load.
    auto plain = Loaded(Document(Language("A", "", withGroups) +
                                 Language("B", "", Verbs("<tenses/><items/><code/>"))));
    // Language A fills every table; B has none, and selecting its verbs must clear them.
    plain->LoadLanguage(u"A", u"");
    plain->SelectPartOfSpeech(u"verbs");
    ASSERT_EQ(plain->Ime().Count(), 4u);
    plain->LoadLanguage(u"B", u"");
    plain->SelectPartOfSpeech(u"verbs");
    EXPECT_TRUE(plain->Transducer().Groups().empty());
    EXPECT_EQ(plain->Ime().Count(), 0u);
    EXPECT_TRUE(plain->Preprocess().empty());
    // Heuristic is on again with B, whose verbs set no heuristic attribute.
    EXPECT_TRUE(plain->Heuristic());
}

// A load that fails part-way leaves nothing of the part of speech: not what its earlier steps
// read, nor what the previous load (of another language) left; the message names the file, the
// line and the element it was reading. The next load that succeeds fills everything again.
TEST(LoaderPartOfSpeech, FailureLeavesThePartOfSpeechEmpty) {
    // A complete part of speech with one tense, one item and one code step, placed before each bad
    // part.
    const std::string good =
        "<good published='yes'><tenses><t id='1' forms='2'>T</t></tenses>"
        "<items><i type='1'>w</i></items><code><s type='1' tense='1' command='add'>x</s></code>"
        "</good>";
    struct Case {
        const char* name;
        std::string bad;  // the part of speech "bad", on line 3 of the document
        std::string message;
    };
    // Each case fails a different step of the load: the tenses, the items, the code or the code's
    // inherited type. The element named in the message is the one being read when the load failed.
    const Case cases[] = {
        {"no tenses", "<bad><items/><code/></bad>",
         "test.xml:3: part of speech \"bad\", element \"bad\": Node \"tenses\" not found"},
        {"tense with a bad id",
         "<bad><tenses><t id='1'>a</t>\n<t id='z'>b</t></tenses><items/><code/></bad>",
         "test.xml:4: part of speech \"bad\", element \"t\": 'z' is not a valid integer value"},
        {"no items", "<bad><tenses/><code/></bad>",
         "test.xml:3: part of speech \"bad\", element \"bad\": Node \"items\" not found"},
        {"item with a bad type",
         "<bad><tenses/><items><i type='1'>a</i>\n<i type='one'>b</i><i>c</i></items><code/></bad>",
         "test.xml:4: part of speech \"bad\", element \"i\": 'one' is not a valid integer value"},
        {"no code", "<bad><tenses/><items/></bad>",
         "test.xml:3: part of speech \"bad\", element \"bad\": Node \"code\" not found"},
        {"step without a type", "<bad><tenses/><items/><code>\n<s tense='1'>x</s></code></bad>",
         "test.xml:4: part of speech \"bad\", element \"s\": '' is not a valid integer value"},
        {"inherited type out of range",
         "<bad><tenses/><items/>\n<code><s type='1' command='add' inherits='5'/></code></bad>",
         "test.xml:4: part of speech \"bad\", element \"code\": inherited verb type out of "
         "range"},
    };
    for (const auto& c : cases) {
        const std::string words = "<words>" + good + "\n" + c.bad + "</words>";
        // B holds only the words. A has the same words plus preprocess and ime, so A leaves tables
        // that B's failed load must not keep.
        auto verb = Loaded(Document(
            Language("B", "", words) +
            Language("A", "",
                     words + "<preprocess><p>a</p></preprocess><ime><e value='41'>a</e></ime>")));
        verb->LoadLanguage(u"A", u"");
        verb->SelectPartOfSpeech(u"good");
        // The counts after good loads in A are checked, so the zero counts later show clearing and
        // not a load that never filled anything.
        ASSERT_EQ(verb->Code().Count(), 2) << c.name;
        ASSERT_EQ(verb->Ime().Count(), 1u) << c.name;
        verb->LoadLanguage(u"B", u"");
        EXPECT_EQ(MessageOf([&] { verb->SelectPartOfSpeech(u"bad"); }), c.message) << c.name;
        EXPECT_TRUE(verb->PartOfSpeechFailed()) << c.name;
        // The failed part stays current by name, with PartOfSpeechFailed set.
        EXPECT_EQ(verb->PartOfSpeech(), u"bad") << c.name;
        EXPECT_TRUE(verb->Tenses().empty()) << c.name;
        EXPECT_TRUE(verb->Items().empty()) << c.name;
        EXPECT_EQ(verb->ItemKeys().Size(), 0u) << c.name;
        EXPECT_EQ(verb->GetWordList(0), u"") << c.name;
        EXPECT_EQ(verb->Code().Count(), 0) << c.name;
        EXPECT_EQ(verb->MaxStep(), 0) << c.name;
        EXPECT_EQ(verb->Ime().Count(), 0u) << c.name;
        EXPECT_TRUE(verb->Preprocess().empty()) << c.name;

        // Selecting good on B after the failure loads its tenses, items and code again.
        verb->SelectPartOfSpeech(u"good");
        EXPECT_FALSE(verb->PartOfSpeechFailed()) << c.name;
        EXPECT_EQ(verb->Tenses().size(), 1u) << c.name;
        EXPECT_EQ(verb->Items().size(), 1u) << c.name;
        EXPECT_EQ(verb->Code().Count(), 2) << c.name;
    }
    // A part of speech the words lack names the words element.
    auto verb = Selected("", "<words>" + good + "</words>");
    // A valid first selection, so the failure that follows has loaded state to clear.
    verb->SelectPartOfSpeech(u"good");
    EXPECT_EQ(MessageOf([&] { verb->SelectPartOfSpeech(u"absent"); }),
              "test.xml:2: part of speech \"absent\", element \"words\": Node \"absent\" not "
              "found");
    EXPECT_TRUE(verb->Tenses().empty());
    EXPECT_TRUE(verb->Items().empty());
}

// LoadXml gets only the document, and no LoadLanguage comes before the other calls.
TEST(LoaderPartOfSpeech, NothingHappensWithoutALanguage) {
    TXMLVerb verb;
    verb.LoadXml(
        Document(Language("A", "", Verbs("<tenses><t id='1'>x</t></tenses><items/><code/>"))));
    // With no language loaded, these calls neither throw nor load anything, though the selection
    // still records the name "verbs".
    verb.SelectPartOfSpeech(u"verbs");
    verb.LoadItems();
    verb.LoadPartsOfSpeech(u"");
    EXPECT_TRUE(verb.Tenses().empty());
    EXPECT_EQ(verb.PartOfSpeech(), u"verbs");
    EXPECT_EQ(verb.GetTenseNameList(), u"");
    EXPECT_EQ(verb.GetWordList(0), u"");
}

}  // namespace
}  // namespace parlan::xml
