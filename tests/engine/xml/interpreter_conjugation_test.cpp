// Whole conjugations: a small regular and a small irregular verb from a definition file, every
// tense through Conjugate and every cell through CellHtml; and the indexed interpreter
// cross-checked against the plain one on generated definitions.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/xml_text.h"
#include "engine/common/parlan_strings.h"
#include "engine/xml/interpreter/step_interpreter.h"
#include "engine/xml/interpreter/step_table_html.h"
#include "engine/xml/interpreter/tense_html.h"
#include "engine/xml/interpreter/word_lookup.h"
#include "interpreter_reference.h"
#include "interpreter_test_support.h"

namespace parlan::xml {
namespace {

// A language whose one part of speech "v" has the tenses given and one word of type 1, conjugated
// by the code steps given.
std::string OneVerb(const std::string& steps,
                    const std::string& tenses = "<t id='1' forms='2'>t</t>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages><language><info><name>L"
           "</name></info><words><v published='yes'><tenses>" +
           tenses + "</tenses><items><i id='1' type='1'>v</i></items><code>" + steps +
           "</code></v></words></language></languages>";
}

using itest::Load;
using itest::MessageOf;
using itest::U;
using itest::U8;

std::unique_ptr<TXMLVerb> Mini() {
    auto verb = std::make_unique<TXMLVerb>();
    verb->LoadFile(text::toUtf16((itest::DataFolder() / "mini.xml").string()));
    verb->LoadLanguage(u"Mini", u"");
    verb->SelectPartOfSpeech(u"verbs");
    return verb;
}

// The HTML table of a tense text, laid out as the verb object lays it out: one row per form,
// as many cells in every row as the longest row has.
std::u16string Table(TXMLVerb& verb, const std::u16string& tenseText) {
    const std::int32_t rows = CountSlashes(tenseText);
    std::int32_t columns = 0;
    for (std::int32_t r = 1; r <= rows; ++r) {
        const std::u16string row = PathItem(tenseText, r);
        columns = std::max<std::int32_t>(
            columns, 1 + static_cast<std::int32_t>(std::count(row.begin(), row.end(), u'\t')));
    }
    if (rows == 0 || columns == 0) return {};
    std::u16string html = u"<table cellspacing=0 cellpadding=0>";
    for (std::int32_t r = 1; r <= rows; ++r) {
        html += u"<tr>";
        for (std::int32_t c = 0; c < columns; ++c)
            html += u"<td><p>" + CellHtml(verb, PathItem(tenseText, r), c) + u"&nbsp;</p></td>";
        html += u"</tr>\r\n";
    }
    return html + u"</table>";
}

TEST(InterpreterConjugation, EveryTenseOfARegularAndAnIrregularVerb) {
    struct Case {
        const char* name;
        std::u16string word;
        std::int32_t type;
        bool found;
        std::u16string root;
        std::u16string present;
        std::u16string preterite;
        std::u16string imperative;
    };
    const Case cases[] = {
        {"regular", u"hablar", 1, true, u"habl", U("yo\thablo/tú\thablas/él\thabla/"),
         U("yo\thablé/tú\thablaste/él\thabló/"), U("tú\thabla/vosotros\thablad/")},
        {"irregular", u"andar", 2, true, u"and", U("yo\tando/tú\tandas/él\tanda/"),
         U("yo\tanduve*/tú\tanduviste*/él\tanduvo*;andó½/"), U("tú\tanda/vosotros\tandad/")},
        {"not in the dictionary, regular by the checks", u"cantar", 1, false, u"cant",
         U("yo\tcanto/tú\tcantas/él\tcanta/"), U("yo\tcanté/tú\tcantaste/él\tcantó/"),
         U("tú\tcanta/vosotros\tcantad/")},
    };
    for (const Case& c : cases) {
        auto verb = Mini();
        bool found = !c.found;
        ASSERT_EQ(FindVerb(*verb, c.word, -1, found), c.type) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(verb->Verb().root, c.root) << c.name;
        EXPECT_EQ(Conjugate(*verb, 1, c.word, false), u"") << c.name << ": a heading";
        EXPECT_EQ(U8(Conjugate(*verb, 2, c.word, false)), U8(c.present)) << c.name;
        EXPECT_EQ(U8(Conjugate(*verb, 3, c.word, false)), U8(c.preterite)) << c.name;
        EXPECT_EQ(U8(Conjugate(*verb, 4, c.word, false)), U8(c.imperative)) << c.name;
    }
}

TEST(InterpreterConjugation, TablesOfCells) {
    struct Case {
        const char* name;
        std::u16string word;
        std::int32_t tense;
        std::u16string table;
    };
    const Case cases[] = {
        {"a regular present", u"hablar", 2,
         U("<table cellspacing=0 cellpadding=0>"
           "<tr><td><p><span class=pronoun>yo</span>&nbsp;</p></td>"
           "<td><p><span class=normal>hablo</span>&nbsp;</p></td></tr>\r\n"
           "<tr><td><p><span class=pronoun>tú</span>&nbsp;</p></td>"
           "<td><p><span class=normal>hablas</span>&nbsp;</p></td></tr>\r\n"
           "<tr><td><p><span class=pronoun>él</span>&nbsp;</p></td>"
           "<td><p><span class=normal>habla</span>&nbsp;</p></td></tr>\r\n"
           "</table>")},
        {"an irregular preterite with an archaic variant", u"andar", 3,
         U("<table cellspacing=0 cellpadding=0>"
           "<tr><td><p><span class=pronoun>yo</span>&nbsp;</p></td>"
           "<td><p><span class=irregular>anduve</span>&nbsp;</p></td></tr>\r\n"
           "<tr><td><p><span class=pronoun>tú</span>&nbsp;</p></td>"
           "<td><p><span class=irregular>anduviste</span>&nbsp;</p></td></tr>\r\n"
           "<tr><td><p><span class=pronoun>él</span>&nbsp;</p></td>"
           "<td><p><span class=irregular>anduvo</span>; <span class=archaic>andó</span>"
           "&nbsp;</p></td></tr>\r\n"
           "</table>")},
        {"a heading has no table", u"andar", 1, u""},
    };
    for (const Case& c : cases) {
        auto verb = Mini();
        const std::u16string text = Conjugate(*verb, c.tense, c.word, true);
        EXPECT_EQ(U8(Table(*verb, text)), U8(c.table)) << c.name;
    }
}

// ---- cross-check against the plain interpreter ----------------------------------------------

// Draws the random parts of the generated definitions below.
class Draw {
public:
    explicit Draw(std::mt19937& rng) : rng_(rng) {}

    template <class List>
    auto pick(const List& list) {
        return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng_)];
    }
    int number(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng_); }

    /// The text of a step of `command`: a pattern for a transducer step, a replacement for a
    /// replace step, otherwise one to `most` pieces.
    template <class Pieces, class Replacements, class Patterns>
    std::string stepText(const std::string& command, const Pieces& pieces,
                         const Replacements& replacements, const Patterns& patterns, int most) {
        if (command.find("transducer") != std::string::npos) return pick(patterns);
        if (command == "replace") return pick(replacements);
        std::string text;
        for (int n = number(1, most); n > 0; --n) text += pick(pieces);
        return text;
    }

    /// The tense list's entries for tenses 1 to `count`, each of `fewest` to `most` forms.
    std::string tenses(int count, int fewest, int most) {
        std::string xml;
        for (int t = 1; t <= count; ++t) {
            xml += "<t id='" + std::to_string(t) + "' forms='" +
                   std::to_string(number(fewest, most)) + "'>t</t>";
        }
        return xml;
    }

private:
    std::mt19937& rng_;
};

// The start of a definition of one language whose part of speech "v" lists its tenses next.
constexpr std::string_view kVerbsHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages><language><info><name>L</name>"
    "</info><words><v published='yes'><tenses>";

// One step of verb type `type` for `tense`.
std::string StepXml(int type, int tense, const std::string& command, const std::string& mask,
                    const std::string& text) {
    return "<s type='" + std::to_string(type) + "' tense='" + std::to_string(tense) +
           "' command='" + command + "'" + (mask.empty() ? "" : " mask='" + mask + "'") + ">" +
           parlan::bench::XmlEscaped(text) + "</s>";
}

// A random definition: three tenses, items for the rule functions of two parts of speech, and
// steps of three verb types mixing every command, mask and kind of substitution, sometimes
// with an inheriting type.
std::string Generated(std::mt19937& rng) {
    Draw draw(rng);
    static const char* const kPieces[] = {
        "o",         "as",       "%root%",   "%root[2]%", "%tab%", "#a",        "#b", "en",
        "%pr(i,1)%", "%v(1,2)%", "%v(i,1)%", "%pr(2,i)%", "a>e",   "%root[9]%", "#",  "ab"};
    static const char* const kPatterns[] = {"*{:s}", "*{ar:o}", "*[V]{r:d}",      "*er|*{ar:e}",
                                            "{h:}*", "*{:#a}",  "?*{:%root[1]%}", "*"};
    static const char* const kReplacements[] = {"a>e", "o>u", "s>", "b>v", "l>ll", ">x"};
    static const char* const kCommands[] = {
        "add", "add", "clear", "replace", "roottransducer", "transducer", "bogus"};
    static const char* const kMasks[] = {"", "", "1", "01", "110", "0101", "2"};

    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages><language><info><name>L</name>"
        "</info><words><groups><g id='[V]'>a,e,i,o,u</g></groups><pr><items>";
    for (int id = 1; id <= 4; ++id) {
        xml += "<p id='" + std::to_string(id) + "' type='" + std::to_string(1 + id % 2) + "'>p" +
               std::to_string(id) + "</p>";
    }
    xml += "</items></pr><v published='yes'><tenses>";
    xml += draw.tenses(3, 1, 4);
    xml +=
        "</tenses><items><i id='1' type='2'>v12</i><i id='1' type='1'>v11</i>"
        "<i id='2' type='1'>v21</i></items><code>";
    int tense = 1;
    const int steps = draw.number(5, 40);
    for (int s = 0; s < steps; ++s) {
        // Frequent changes of tense make separated runs, whose steps share numbers.
        if (draw.number(0, 1) == 0) tense = draw.number(1, 3);
        if (draw.number(0, 25) == 0) {
            xml += "<s type='3' command='" + std::string(draw.number(0, 1) ? "add" : "clear") +
                   "' inherits='" + std::to_string(draw.number(1, 2)) + "'/>";
            continue;
        }
        const std::string command = draw.pick(kCommands);
        std::string text = draw.stepText(command, kPieces, kReplacements, kPatterns, 3);
        const std::string mask = draw.pick(kMasks);
        xml += StepXml(draw.number(1, 2), tense, command, mask, text);
    }
    return xml + "</code></v></words></language></languages>";
}

TEST(InterpreterConjugation, IndexedStepsAgreeWithThePlainScan) {
    std::mt19937 rng(20040501);
    static const char16_t* const kWords[] = {u"hablar", u"comer", u"ar", u"vivir", u"h"};
    static const char16_t* const kVariables[] = {u"#a>x", u"#a>%root%", u"#b>#a", u"#a>i"};
    int compared = 0;
    int failures = 0;
    int conjugated = 0;
    for (int round = 0; round < 150; ++round) {
        const std::string xml = Generated(rng);
        const auto verb = Load(xml, u"v");
        for (const char16_t* word : kWords) {
            TVerb current;
            current.word = word;
            // The root drops a two-letter ending, as the checks of such languages do.
            current.root = current.word.size() > 2 ? current.word.substr(0, current.word.size() - 2)
                                                   : current.word;
            current.verbType = std::uniform_int_distribution<int>(1, 3)(rng);
            verb->SetVerb(current);
            verb->Variables() = {kVariables[std::uniform_int_distribution<int>(0, 3)(rng)]};
            for (std::int32_t tense = 1; tense <= 3; ++tense) {
                verb->SelectTense(tense);
                std::u16string indexed, plain;
                const std::string indexedError = MessageOf([&] { indexed = RunSteps(*verb); });
                const std::string plainError =
                    MessageOf([&] { plain = reference::RunSteps(*verb); });
                ASSERT_EQ(indexedError, plainError) << "round " << round << "\n" << xml;
                ASSERT_EQ(U8(indexed), U8(plain)) << "round " << round << "\n" << xml;
                ++compared;
                if (indexedError != "(no exception)") ++failures;
                if (plain.find_first_not_of(u'/') != std::u16string::npos) ++conjugated;
            }
        }
    }
    // The generator must mostly make definitions that conjugate to something.
    EXPECT_LT(failures, compared / 4);
    EXPECT_GT(conjugated, compared / 2);
}

// A definition whose step texts are made of the marks that split texts are built from and of
// what the rewrites could read as marks around them: brackets, "root" after a tab or a root
// character, stray "%", rule-function calls and references.
std::string SplitTextDefinition(std::mt19937& rng) {
    Draw draw(rng);
    static const char* const kPieces[] = {
        "%root%",    "%root%",     "%tab%",     "%tab%",     "%root[1]%", "%root[2]%",
        "%root[0]%", "%root[-1]%", "%root[7]%", "root",      "ro",        "ot",
        "r",         "e",          "[",         "]",         "%",         "#a",
        "(",         "%ta",        "b%",        "%root[x]%", "%v(1,1)%",  "%v(i,1)%"};
    static const char* const kReplacements[] = {
        "a>%root%", "e>%tab%", "l>x", "o>%root[1]%", "b>[", "r>", "%>o", "t>%tab%root", "o>#a"};
    static const char* const kPatterns[] = {"*{:s}",  "*{:%root[1]%}", "*{:#a}", "*",
                                            "r*{:o}", "*{:%v(i,1)%}",  "*{t:d}"};
    static const char* const kCommands[] = {"add",       "add",     "add",     "clear",
                                            "clear",     "replace", "replace", "roottransducer",
                                            "transducer"};
    static const char* const kMasks[] = {"", "", "1", "01", "110", "1111111", "0"};

    std::string xml(kVerbsHead);
    xml += draw.tenses(2, 1, 4);
    xml +=
        "</tenses><items><i id='1' type='1'>v[1]</i><i id='2' type='1'>%root%</i>"
        "<i id='3' type='1'>%tab%</i><i id='4' type='1'>#a</i></items><code>";
    for (int s = draw.number(3, 12); s > 0; --s) {
        const std::string command = draw.pick(kCommands);
        std::string text = draw.stepText(command, kPieces, kReplacements, kPatterns, 5);
        const std::string mask = draw.pick(kMasks);
        xml += StepXml(1, draw.number(1, 2), command, mask, text);
    }
    return xml + "</code></v></words></language></languages>";
}

// Conjugates tenses 1 and 2 of verb type 1 for every root, with variables picked at random,
// through the engine and through the plain interpreter: the same text or the same error.
struct Tally {
    int compared = 0;
    int failures = 0;
    int conjugated = 0;
};
template <std::size_t Roots, std::size_t Variables>
void CompareWithThePlainInterpreter(TXMLVerb& verb, const char16_t* const (&roots)[Roots],
                                    const char16_t* const (&variables)[Variables],
                                    std::mt19937& rng, Tally& tally) {
    for (const char16_t* root : roots) {
        TVerb current;
        current.root = root;
        current.word = current.root + u"ar";
        current.verbType = 1;
        verb.SetVerb(current);
        verb.Variables() = {
            variables[std::uniform_int_distribution<std::size_t>(0, Variables - 1)(rng)]};
        for (std::int32_t tense = 1; tense <= 2; ++tense) {
            verb.SelectTense(tense);
            std::u16string compiled, plain;
            const std::string compiledError = MessageOf([&] { compiled = RunSteps(verb); });
            const std::string plainError = MessageOf([&] { plain = reference::RunSteps(verb); });
            ASSERT_EQ(compiledError, plainError) << "root " << U8(root);
            ASSERT_EQ(U8(compiled), U8(plain)) << "root " << U8(root);
            ++tally.compared;
            if (plainError != "(no exception)") ++tally.failures;
            if (plain.find_first_not_of(u'/') != std::u16string::npos) ++tally.conjugated;
        }
    }
}

// Forms built from split step texts must read as the plain rewrites make them, whatever the root
// and the forms the texts are added to; where the pieces cannot give that, the general
// substitution must take over with the same text or the same error.
TEST(InterpreterConjugation, SplitStepTextsAgreeWithThePlainRewrites) {
    static const char16_t* const kRoots[] = {u"habl",  u"root", u"ro", u"otr",       u"a%b",
                                             u"a[1]b", u"x]",   u"r",  u"%root%",    u"rootroot",
                                             u"[",     u"oot",  u"ab", u"%tab%root", u"h#a"};
    static const char16_t* const kVariables[] = {u"#a>x", u"#a>%root%", u"#a>%tab%", u"#a>r",
                                                 u"#a>[2]"};
    std::mt19937 rng(1987);
    Tally tally;
    int splitTexts = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string xml = SplitTextDefinition(rng);
        const auto verb = Load(xml, u"v");
        for (std::int32_t tense = 1; tense <= 2; ++tense) {
            for (const TStepRef& step : verb->Code().Index(1).Program(tense)) {
                if (step.text.split) ++splitTexts;
            }
        }
        CompareWithThePlainInterpreter(*verb, kRoots, kVariables, rng, tally);
        ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "round " << round << "\n" << xml;
    }
    // Most steps must take the split road, and most conjugations must give something.
    EXPECT_GT(splitTexts, 300);
    EXPECT_LT(tally.failures, tally.compared / 4);
    EXPECT_GT(tally.conjugated, tally.compared / 2);
}

// A definition whose tenses mostly set each form with a C step of its own, as most real tenses
// do, with now and then two steps on one form, a step on every form, or a step of another kind.
std::string FormByFormDefinition(std::mt19937& rng) {
    Draw draw(rng);
    static const char* const kPieces[] = {"%root%",    "%root%",    "%tab%", "%tab%",
                                          "%root[1]%", "%root[9]%", "root",  "e",
                                          "ons",       "[",         "#a",    "#a"};
    // Texts that are not split: substituted in full, they make the tense run step by step.
    static const char* const kUnsplit[] = {"%", "%v(1,1)%", "%root[x]%"};
    static const char* const kOneForm[] = {"1", "01", "001", "0001", "00001"};
    static const char* const kOthers[] = {"", "11", "0", "1010"};

    std::string xml(kVerbsHead);
    xml += draw.tenses(2, 1, 5);
    xml += "</tenses><items><i id='1' type='1'>v#a</i></items><code>";
    for (int t = 1; t <= 2; ++t) {
        // Each step mostly takes a form no other step of the tense has taken.
        std::vector<std::size_t> forms = {0, 1, 2, 3, 4};
        std::shuffle(forms.begin(), forms.end(), rng);
        for (int s = draw.number(0, 5); s > 0; --s) {
            std::string text;
            for (int n = draw.number(1, 4); n > 0; --n) text += draw.pick(kPieces);
            if (draw.number(0, 11) == 0) text += draw.pick(kUnsplit);
            // Now and then a text past the bound, whose step fails even where a later step
            // would write the form again.
            if (draw.number(0, 30) == 0) text = std::string(8300, 'e');
            const std::string mask =
                draw.number(0, 7) == 0 ? draw.pick(kOthers) : std::string(kOneForm[forms[s - 1]]);
            const std::string command = draw.number(0, 15) == 0 ? "add" : "clear";
            xml += StepXml(1, t, command, mask, text);
        }
    }
    return xml + "</code></v></words></language></languages>";
}

// Tenses whose forms are each written by one step are written form after form; the text and the
// error must be the plain interpreter's, whatever the root, the variables and the step texts.
TEST(InterpreterConjugation, FormByFormTensesAgreeWithThePlainScan) {
    static const char16_t* const kRoots[] = {u"habl", u"root", u"ro", u"a%b", u"a[1]b",
                                             u"x]",   u"h#a",  u"#",  u"oot", u"r"};
    static const char16_t* const kVariables[] = {u"#a>je", u"#a>j'#a", u"#a>%root%", u"#a>%tab%",
                                                 u"#b>x"};
    std::mt19937 rng(777);
    Tally tally;
    int direct = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string xml = FormByFormDefinition(rng);
        const auto verb = Load(xml, u"v");
        for (std::int32_t tense = 1; tense <= 2; ++tense) {
            if (verb->Code().Count() > 1 && verb->Code().Index(1).Compiled(tense).direct) ++direct;
        }
        CompareWithThePlainInterpreter(*verb, kRoots, kVariables, rng, tally);
        ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "round " << round << "\n" << xml;
    }
    // Most tenses must be written form after form, and most must conjugate.
    EXPECT_GT(direct, 250);
    EXPECT_LT(tally.failures, tally.compared / 4);
}

// A definition whose tenses build their forms as real ones do beside a replacement: a C step for
// every form or one, A steps, transducer steps and R steps whose old text the forms often hold,
// from texts with what the rewrites and references treat specially around them.
std::string ReplacementDefinition(std::mt19937& rng) {
    Draw draw(rng);
    static const char* const kPieces[] = {"%root%", "%root%", "%tab%", "#a%tab%",   "e",
                                          "el",     "ons",    "[",     "%root[2]%", "r"};
    // Old and new texts: the new ones with "%" (and the forms with one) take the general run.
    static const char* const kReplacements[] = {"el>ell+", "el>ell+",   "e>è",  "et>ett+", "ca>ça+",
                                                "l>",      ">x",        "e>#a", "a>%tab%", "r>ro",
                                                "o>ot",    "el>%root%", "#a>b", "%>"};
    static const char* const kPatterns[] = {"*{:s}", "%root%*{l:ll}", "%root%*{:#a}", "*{r:%}",
                                            "%root%*{:%v(i,1)%}"};
    static const char* const kCommands[] = {"add",     "clear",          "replace",   "replace",
                                            "replace", "roottransducer", "transducer"};
    static const char* const kMasks[] = {"", "", "1", "01", "110", "0011", "111001"};

    std::string xml(kVerbsHead);
    xml += draw.tenses(2, 1, 6);
    xml += "</tenses><items><i id='1' type='1'>v#a</i></items><code>";
    for (int t = 1; t <= 2; ++t) {
        // Most tenses start their forms afresh, as real ones do.
        std::string first;
        for (int n = draw.number(1, 3); n > 0; --n) first += draw.pick(kPieces);
        xml += "<s type='1' tense='" + std::to_string(t) + "' command='clear'>" +
               parlan::bench::XmlEscaped(first) + "</s>";
        for (int s = draw.number(1, 5); s > 0; --s) {
            const std::string command = draw.pick(kCommands);
            std::string text = draw.stepText(command, kPieces, kReplacements, kPatterns, 3);
            // Now and then a text past the bound.
            if (draw.number(0, 40) == 0)
                text =
                    command == "replace" ? "e>" + std::string(8300, 'e') : std::string(8300, 'e');
            const std::string mask = draw.pick(kMasks);
            xml += StepXml(1, t, command, mask, text);
        }
    }
    return xml + "</code></v></words></language></languages>";
}

// Tenses whose steps only set, add to, replace in and transduce forms are run form after form;
// the text and the error must be the plain interpreter's, whatever the root and the variables.
TEST(InterpreterConjugation, ReplacementsRunFormAfterFormAgreeWithThePlainScan) {
    static const char16_t* const kRoots[] = {u"appel", u"jet", u"el",   u"plac", u"r",  u"a%b",
                                             u"h#a",   u"ell", u"x]el", u"oot",  u"eee"};
    static const char16_t* const kVariables[] = {u"#a>je", u"#a>j'#a", u"#a>el", u"#a>%root%",
                                                 u"#b>x"};
    std::mt19937 rng(1642);
    Tally tally;
    int formwise = 0;
    int replacing = 0;
    for (int round = 0; round < 300; ++round) {
        const std::string xml = ReplacementDefinition(rng);
        const auto verb = Load(xml, u"v");
        for (std::int32_t tense = 1; tense <= 2; ++tense) {
            const TStepProgram& program = verb->Code().Index(1).Compiled(tense);
            if (!program.formwise || program.direct) continue;
            ++formwise;
            replacing += std::any_of(program.steps.begin(), program.steps.end(),
                                     [](const TStepRef& step) { return step.letter == u'R'; });
        }
        CompareWithThePlainInterpreter(*verb, kRoots, kVariables, rng, tally);
        ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "round " << round << "\n" << xml;
    }
    // Most tenses must be run form after form, most of them with a replacement, and most must
    // conjugate.
    EXPECT_GT(formwise, 300);
    EXPECT_GT(replacing, 200);
    EXPECT_LT(tally.failures, tally.compared / 4);
    EXPECT_GT(tally.conjugated, tally.compared / 2);
}

// Whether a program runs form by form is decided by the size its lists of steps per form would
// have, before they are made; the lists made later must be of that size, on either side of the
// bound of 65,536 entries. Here `every` steps on every form come before one on form `far`, so
// the lists hold every + (far + 1) * every + 1 entries.
TEST(InterpreterConjugation, StepListsAreSizedBeforeTheyAreMade) {
    struct Case {
        const char* name;
        int every;
        int far;
        bool formwise;
    };
    const Case cases[] = {
        {"far below the bound", 3, 5, true},       {"just below the bound", 64, 1021, true},
        {"just above the bound", 64, 1022, false}, {"one step on every form", 1, 0, true},
        {"none on every form", 0, 1023, true},
    };
    for (const Case& c : cases) {
        std::string steps;
        for (int s = 0; s < c.every; ++s) steps += "<s type='1' tense='1' command='add'>e</s>";
        steps += "<s type='1' tense='1' command='add' mask='" +
                 std::string(static_cast<std::size_t>(c.far), '0') + "1'>x</s>";
        const auto verb = Load(OneVerb(steps), u"v");
        const TStepProgram& program = verb->Code().Index(1).Compiled(1);
        EXPECT_EQ(program.formwise, c.formwise) << c.name;
        EXPECT_TRUE(program.stepsOfForm.empty() && program.stepsOfLaterForms.empty())
            << c.name << ": the lists are made before the program is run";
        program.MakeFormLists();
        if (!c.formwise) {
            EXPECT_TRUE(program.stepsOfForm.empty()) << c.name;
            continue;
        }
        std::size_t entries = program.stepsOfLaterForms.size();
        for (const auto& list : program.stepsOfForm) entries += list.size();
        const auto every = static_cast<std::size_t>(c.every);
        EXPECT_EQ(entries, every + (static_cast<std::size_t>(c.far) + 1) * every + 1) << c.name;
        ASSERT_EQ(program.stepsOfForm.size(), static_cast<std::size_t>(c.far) + 1) << c.name;
        EXPECT_EQ(program.stepsOfForm.back().back(), c.every) << c.name << ": the far step";
    }
}

// A tense of many steps on every form and one on a far form would need long lists of steps per
// form: it runs step by step instead, with the same text.
TEST(InterpreterConjugation, ATenseOfHugeStepListsRunsStepByStep) {
    std::string steps;
    for (int s = 0; s < 100; ++s) steps += "<s type='1' tense='1' command='add'>e</s>";
    steps +=
        "<s type='1' tense='1' command='replace' mask='" + std::string(999, '0') + "1'>e&gt;x</s>";
    const auto verb = Load(OneVerb(steps), u"v");
    const TStepProgram& program = verb->Code().Index(1).Compiled(1);
    EXPECT_FALSE(program.formwise);
    EXPECT_TRUE(program.stepsOfForm.empty());
    TVerb current;
    current.word = u"parler";
    current.root = u"parl";
    current.verbType = 1;
    verb->SetVerb(current);
    verb->SelectTense(1);
    std::u16string text, plain;
    EXPECT_EQ(MessageOf([&] { text = RunSteps(*verb); }),
              MessageOf([&] { plain = reference::RunSteps(*verb); }));
    EXPECT_EQ(U8(text), U8(plain));
    EXPECT_EQ(text.size(), 2 * (100 + 1));
}

// A step fails even where a later step writes its form again: the form is not just the last
// step's text.
TEST(InterpreterConjugation, AStepWrittenOverStillFails) {
    const std::string xml = OneVerb("<s type='1' tense='1' command='clear' mask='11'>" +
                                    std::string(kMaxFormLength + 1, 'e') +
                                    "</s><s type='1' tense='1' command='clear' mask='1'>%root%e</s>"
                                    "<s type='1' tense='1' command='clear' mask='01'>%root%a</s>");
    const auto verb = Load(xml, u"v");
    TVerb current;
    current.word = u"parler";
    current.root = u"parl";
    current.verbType = 1;
    verb->SetVerb(current);
    verb->SelectTense(1);
    std::u16string text;
    EXPECT_EQ(MessageOf([&] { text = RunSteps(*verb); }), "Range check error");
    EXPECT_EQ(MessageOf([&] { text = reference::RunSteps(*verb); }), "Range check error");
}

// A tense whose forms each have a step of their own knows it; two steps on one form, a step on
// every form beside another, or a step of another kind make it run step by step.
TEST(InterpreterConjugation, WhichTensesAreWrittenFormAfterForm) {
    struct Case {
        const char* name;
        const char* steps;
        bool direct;
        std::vector<std::int32_t> stepOfForm;
        bool formwise = true;
        // Where not empty: the steps of each form, and then those of the forms past them.
        std::vector<std::vector<std::int32_t>> stepsOfForm = {};
    };
    const Case cases[] = {
        {"one step per form",
         "<s type='1' tense='1' command='clear' mask='01'>b%tab%%root%</s>"
         "<s type='1' tense='1' command='clear' mask='1'>a%tab%%root%</s>",
         true,
         {1, 0}},
        {"a form without a step",
         "<s type='1' tense='1' command='clear' mask='001'>c</s>",
         true,
         {-1, -1, 0}},
        {"one step on every form", "<s type='1' tense='1' command='clear'>%root%e</s>", true, {0}},
        {"no steps", "<s type='1' tense='2' command='clear'>x</s>", true, {}},
        {"two steps on one form",
         "<s type='1' tense='1' command='clear' mask='11'>a</s>"
         "<s type='1' tense='1' command='clear' mask='01'>b</s>",
         false,
         {}},
        {"every form and one more",
         "<s type='1' tense='1' command='clear'>a</s>"
         "<s type='1' tense='1' command='clear' mask='1'>b</s>",
         false,
         {}},
        {"an add step", "<s type='1' tense='1' command='add' mask='1'>a</s>", false, {}},
        {"a rule-function call",
         "<s type='1' tense='1' command='clear' mask='1'>%v(1,1)%</s>",
         false,
         {},
         false},
        {"a replacement of plain text",
         "<s type='1' tense='1' command='clear'>%root%e</s>"
         "<s type='1' tense='1' command='replace' mask='01'>el&gt;ell+</s>",
         false,
         {},
         true,
         {{0}, {0, 1}, {0}}},
        {"a replacement by a root",
         "<s type='1' tense='1' command='clear'>%root%e</s>"
         "<s type='1' tense='1' command='replace' mask='01'>el&gt;%root%</s>",
         false,
         {},
         false},
        {"a transducer step", "<s type='1' tense='1' command='transducer'>*{:s}</s>", false, {}},
    };
    for (const Case& c : cases) {
        const auto verb =
            Load(OneVerb(c.steps, "<t id='1' forms='3'>t</t><t id='2' forms='3'>u</t>"), u"v");
        const TStepProgram& program = verb->Code().Index(1).Compiled(1);
        EXPECT_EQ(program.direct, c.direct) << c.name;
        EXPECT_EQ(program.formwise, c.formwise) << c.name;
        if (!c.stepsOfForm.empty()) {
            program.MakeFormLists();
            std::vector<std::vector<std::int32_t>> steps;
            for (const auto& list : program.stepsOfForm)
                steps.emplace_back(list.begin(), list.end());
            steps.emplace_back(program.stepsOfLaterForms.begin(), program.stepsOfLaterForms.end());
            EXPECT_EQ(steps, c.stepsOfForm) << c.name;
        }
        if (c.direct) {
            EXPECT_EQ(
                std::vector<std::int32_t>(program.stepOfForm.begin(), program.stepOfForm.end()),
                c.stepOfForm)
                << c.name;
            EXPECT_EQ(program.everyForm, std::string_view(c.name) == "one step on every form")
                << c.name;
        }
    }
}

// A definition whose tenses set each form with a C step of its own (now and then not), from
// texts that hold what the table writer and the rewrites treat specially: markers, variants,
// tabs, references, root characters, "root" after a mark, and texts past the bounds.
std::string TableDefinition(std::mt19937& rng) {
    Draw draw(rng);
    static const char* const kPieces[] = {
        "%root%", "%root%", "%root%", "%tab%", "%tab%",     "%tab%",     "e",         "ons",
        "nous ",  "#a",     "#a",     "#b",    "*",         "+",         ";",         "_",
        "\u00BD", "root",   "oot",    "r",     "%root[1]%", "%root[3]%", "%root[9]%", "[",
        "#",      "##a",    "\\",     "}",     "%",         "%v(1,1)%"};
    static const char* const kOneForm[] = {"1", "01", "001", "0001", "00001", "000001"};
    static const char* const kOthers[] = {"", "11", "0", "1010", "111001"};
    // Transducer patterns whose outputs are plain, marked, empty, or hold what the steps after
    // them or the references would read: "%", "#", brackets.
    static const char* const kPatterns[] = {"*{:s}",  "*{:e*}", "*{:;x}",    "*",
                                            "r*{:o}", "*{:#a}", "*{:[}",     "*{l:d}",
                                            "*{:%}",  "*{:\t}", "*{:%root%}"};
    static const char* const kReplacements[] = {"e>é", "a>%root%"};

    std::string xml(kVerbsHead);
    xml += draw.tenses(2, 0, 6);
    xml += "</tenses><items><i id='1' type='1'>v#a</i></items><code>";
    for (int t = 1; t <= 2; ++t) {
        std::vector<std::size_t> forms = {0, 1, 2, 3, 4, 5};
        std::shuffle(forms.begin(), forms.end(), rng);
        for (int s = draw.number(0, 6); s > 0; --s) {
            std::string text;
            // Mostly texts shaped like real ones: a pronoun, a tab, the root and an ending.
            if (draw.number(0, 2) != 0) {
                text = std::string(draw.number(0, 1) == 0 ? "#a" : "tu") + "%tab%%root%" +
                       (draw.number(0, 3) == 0 ? draw.pick(kPieces) : "es");
            } else {
                for (int n = draw.number(1, 5); n > 0; --n) text += draw.pick(kPieces);
            }
            if (draw.number(0, 40) == 0) text += std::string(300, 'e');
            if (draw.number(0, 60) == 0) text = std::string(8300, 'e');
            std::string mask =
                draw.number(0, 9) == 0 ? draw.pick(kOthers) : std::string(kOneForm[forms[s - 1]]);
            // Now and then steps that add to the forms: texts, transducer outputs, and seldom a
            // replacement, which leaves the tense to its tense text.
            std::string command = "clear";
            switch (draw.number(0, 11)) {
                case 0:
                case 1:
                case 2:
                    command = "add";
                    break;
                case 3:
                    command = "roottransducer";
                    text = draw.pick(kPatterns);
                    break;
                case 4:
                    command = "transducer";
                    text = draw.pick(kPatterns);
                    break;
                case 5:
                    if (draw.number(0, 3) == 0) {
                        command = "replace";
                        text = draw.pick(kReplacements);
                    }
                    break;
                default:
                    break;
            }
            if (command != "clear" && draw.number(0, 1) == 0) mask = draw.pick(kOthers);
            xml += StepXml(1, t, command, mask, text);
        }
    }
    return xml + "</code></v></words></language></languages>";
}

// A room that remembers how often it was asked and holds a character no table has in every
// place until the writer fills it, so a place left unwritten shows.
class TRecordingRoom final : public TTextRoom {
public:
    char16_t* Room(std::size_t length) override {
        ++asked;
        text.assign(length, u'\uFFFF');
        return text.data();
    }
    int asked = 0;
    std::u16string text;
};

// Tables written straight from the steps must be what the table writer makes of the plain
// interpreter's tense text, whatever the root, the variables and the step texts; where the
// plain interpreter or the writer fails, or the table cannot be written so, none is written.
TEST(InterpreterConjugation, TablesFromTheStepsAgreeWithThePlainInterpreter) {
    static const char16_t* const kRoots[] = {
        u"parl", u"cant",  u"fin", u"dorm", u"mang", u"jet", u"vend", u"r", u"root", u"ro", u"oot",
        u"a%b",  u"a[1]b", u"x]",  u"h#a",  u"a+b",  u"a;b", u"a\tb", u"é", u"a\\b", u"a}", u"ab"};
    static const char16_t* const kVariables[] = {u"#a>je",     u"#a>j'",   u"#a>j'#a",
                                                 u"#a>x;y",    u"#a>*",    u"#b>x",
                                                 u"#a>%root%", u"#a>root", u"#a>\t"};
    std::mt19937 rng(2718);
    int compared = 0;
    int written = 0;
    for (int round = 0; round < 400; ++round) {
        const std::string xml = TableDefinition(rng);
        const auto verb = Load(xml, u"v");
        const std::u16string longRoot(rng() % 2 == 0 ? 120 : 40, u'l');
        for (int r = 0; r <= static_cast<int>(std::size(kRoots)); ++r) {
            TVerb current;
            current.root = r < static_cast<int>(std::size(kRoots)) ? kRoots[r] : longRoot;
            current.word = current.root + u"ar";
            current.verbType = 1;
            verb->SetVerb(current);
            verb->Variables() = {kVariables[std::uniform_int_distribution<std::size_t>(
                0, std::size(kVariables) - 1)(rng)]};
            for (std::int32_t tense = 1; tense <= 2; ++tense) {
                const std::u16string before = r % 2 == 0 ? u"" : u"<p>before</p>";
                std::u16string html = before;
                const bool direct = AppendStepTableHtml(*verb, tense, html);
                // Written into a room of its own, the table is the same, and the room is asked
                // once, for its whole length, only where the table is written.
                TRecordingRoom room;
                ASSERT_EQ(WriteStepTableHtml(*verb, tense, room), direct)
                    << "root " << U8(current.root) << "\n"
                    << xml;
                ASSERT_EQ(room.asked, direct ? 1 : 0) << "root " << U8(current.root) << "\n" << xml;
                if (direct) {
                    ASSERT_EQ(U8(before + room.text), U8(html))
                        << "root " << U8(current.root) << "\n"
                        << xml;
                }
                verb->SelectTense(tense);
                std::u16string plain;
                const std::string error = MessageOf(
                    [&] { plain = reference::TenseHtml(*verb, reference::RunSteps(*verb)); });
                ++compared;
                if (!direct) {
                    ASSERT_EQ(U8(html), U8(before)) << "root " << U8(current.root) << "\n" << xml;
                    continue;
                }
                ++written;
                ASSERT_EQ(error, "(no exception)") << "root " << U8(current.root) << "\n" << xml;
                ASSERT_EQ(U8(html), U8(before + plain)) << "root " << U8(current.root) << "\n"
                                                        << xml;
            }
        }
    }
    // Many tables must be written from the steps, or the comparison proves little.
    EXPECT_GT(written, compared / 5);
}

// The shape of real tenses: each form a pronoun or a reference, a tab, the root and an ending.
// Their tables are written from the steps, except for the roots and variables the layout does
// not hold for.
TEST(InterpreterConjugation, WhichTablesAreWrittenFromTheSteps) {
    struct Case {
        const char* name;
        const char16_t* root;
        const char16_t* variable;
        const char* steps;
        bool direct;
    };
    const char* const regular =
        "<s type='1' tense='1' command='clear' mask='10'>#j%tab%%root%e</s>"
        "<s type='1' tense='1' command='clear' mask='01'>tu%tab%%root%es</s>";
    const Case cases[] = {
        {"a regular tense", u"parl", u"#j>je", regular, true},
        {"a root that reads as \"root\" after the tab", u"rootl", u"#j>je", regular, false},
        {"a root that only starts like it", u"rapl", u"#j>je", regular, true},
        {"a root that goes on like it for three letters", u"rook", u"#j>je", regular, true},
        {"a root that is \"root\"", u"root", u"#j>je", regular, false},
        {"a root that ends before \"root\" is told", u"ro", u"#j>je", regular, false},
        {"a root that ends \"root\" begun after the tab", u"otl", u"#j>je",
         "<s type='1' tense='1' command='clear' mask='1'>#j%tab%ro%root%e</s>", false},
        {"a root that does not end \"root\" begun after the tab", u"apl", u"#j>je",
         "<s type='1' tense='1' command='clear' mask='1'>#j%tab%ro%root%e</s>", true},
        {"a root shorter than the rest of \"root\" begun after the tab", u"o", u"#j>je",
         "<s type='1' tense='1' command='clear' mask='1'>#j%tab%ro%root%e</s>", false},
        {"a root the table writer marks", u"pa*rl", u"#j>je", regular, false},
        {"a value the table writer takes apart", u"parl", u"#j>je;tu", regular, false},
        {"a value that refers on", u"parl", u"#j>#k", regular, false},
        {"a marked ending", u"parl", u"#j>je",
         "<s type='1' tense='1' command='clear' mask='1'>#j%tab%%root%e*</s>", true},
        {"an escape for the input table", u"parl", u"#j>je",
         "<s type='1' tense='1' command='clear' mask='1'>#j%tab%\\%root%</s>", false},
        {"a reference at the end of a literal", u"parl", u"#j>je",
         "<s type='1' tense='1' command='clear' mask='1'>%root%#%root%</s>", false},
        {"a form cleared, then added to", u"parl", u"#j>je",
         "<s type='1' tense='1' command='clear' mask='1'>#j%tab%</s>"
         "<s type='1' tense='1' command='add' mask='1'>%root%e</s>",
         true},
        {"a transducer's output", u"parl", u"#j>je",
         "<s type='1' tense='1' command='clear' mask='1'>#j%tab%</s>"
         "<s type='1' tense='1' command='roottransducer' mask='1'>*(l:ll)</s>"
         "<s type='1' tense='1' command='add' mask='1'>e</s>",
         true},
        {"a replacement, which depends on the root", u"parl", u"#j>je",
         "<s type='1' tense='1' command='clear' mask='1'>#j%tab%%root%e</s>"
         "<s type='1' tense='1' command='replace' mask='1'>le&gt;lle</s>",
         false},
    };
    for (const Case& c : cases) {
        const auto verb = Load(OneVerb(c.steps), u"v");
        TVerb current;
        current.root = c.root;
        current.word = current.root + u"er";
        current.verbType = 1;
        verb->SetVerb(current);
        verb->Variables() = {c.variable};
        std::u16string html;
        EXPECT_EQ(AppendStepTableHtml(*verb, 1, html), c.direct) << c.name;
        verb->SelectTense(1);
        std::u16string plain;
        MessageOf([&] { plain = reference::TenseHtml(*verb, reference::RunSteps(*verb)); });
        if (c.direct) {
            EXPECT_EQ(U8(html), U8(plain)) << c.name;
        }
    }
}

// Verb types whose tense has the same steps share its table, kept apart from a type whose steps
// differ in one text; each writes what the plain interpreter writes for its words, the second
// type's transducer step read from its own steps.
TEST(InterpreterConjugation, VerbTypesOfTheSameStepsShareTheirTable) {
    const auto steps = [](int type, const std::string& ending) {
        const std::string open = "<s type='" + std::to_string(type) + "' tense='1' ";
        return open + "command='clear' mask='10'>#j%tab%</s>" + open +
               "command='roottransducer' mask='10'>*(l:ll)</s>" + open +
               "command='add' mask='10'>e</s>" + open + "command='clear' mask='01'>tu%tab%%root%" +
               ending + "</s>";
    };
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages><language><info><name>L"
        "</name></info><words><v published='yes'><tenses><t id='1' forms='2'>t</t></tenses>"
        "<items><i id='1' type='1'>v</i><i id='2' type='2'>w</i><i id='3' type='3'>x</i>"
        "</items><code>" +
        steps(1, "es") + steps(2, "es") + steps(3, "ez") +
        "</code></v></words></language></languages>";
    const auto verb = Load(xml, u"v");
    const auto expectPlain = [&verb](std::int32_t type, const std::u16string& root,
                                     const std::string& when) {
        TVerb current;
        current.root = root;
        current.word = root + u"er";
        current.verbType = type;
        verb->SetVerb(current);
        verb->Variables() = {u"#j>je"};
        std::u16string html;
        ASSERT_TRUE(AppendStepTableHtml(*verb, 1, html)) << when << ", type " << type;
        verb->SelectTense(1);
        std::u16string plain;
        MessageOf([&] { plain = reference::TenseHtml(*verb, reference::RunSteps(*verb)); });
        EXPECT_EQ(U8(html), U8(plain)) << when << ", type " << type;
    };
    expectPlain(1, u"parl", "laid out");
    expectPlain(2, u"appel", "shared");
    expectPlain(3, u"mangl", "its own");
    const TStepTable* shared = verb->Code().Index(1).Compiled(1).table.get();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(verb->Code().Index(2).Compiled(1).table.get(), shared);
    EXPECT_NE(verb->Code().Index(3).Compiled(1).table.get(), shared);
}

}  // namespace
}  // namespace parlan::xml
