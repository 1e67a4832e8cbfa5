// The generated French-like definition of the benchmarks, read by the XML loader and conjugated
// by the interpreter: the dictionary it writes, and the forms of each class written out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/french_like_definition.h"
#include "engine/common/parlan_strings.h"
#include "engine/xml/interpreter/step_interpreter.h"
#include "engine/xml/interpreter/tense_html.h"
#include "engine/xml/interpreter/word_lookup.h"
#include "engine/xml/loader/xml_verb.h"
#include "platform/text/utf.h"
#include "tests/support/scratch_folder.h"

namespace parlan::bench {
namespace {

using xml::TXMLVerb;

// Enough verbs for every class to appear several times, vowel-initial ones included.
constexpr int kVerbCount = 120;

// Each test that conjugates builds its own verb from freshly generated text for count verbs. It
// then chooses the language and the "verbes" part of speech that lookups and conjugations work in.
std::unique_ptr<TXMLVerb> Load(int count) {
    auto verb = std::make_unique<TXMLVerb>();
    verb->LoadXml(FrenchLikeDefinitionText(count), "french-like.xml");
    verb->LoadLanguage(text::toUtf16(kFrenchLanguageName), u"");
    verb->SelectPartOfSpeech(u"verbes");
    return verb;
}

// A tense text as a reader sees it: one line per row, the cells without their markers joined by
// blanks (an empty pronoun cell left out), each form followed by its class when it has one.
std::vector<std::string> Rows(const std::u16string& tenseText) {
    // Only these four classes are written after a form; a form of any other class, such as a plain
    // regular one, gets no label.
    static const std::map<std::int32_t, std::string> kClassNames = {
        {xml::kFormOrto, " (orto)"},
        {xml::kFormIrregular, " (irregular)"},
        {xml::kFormArchaic, " (archaic)"},
        {xml::kFormNotUsed, " (notused)"}};
    std::vector<std::string> rows;
    // Rows are taken one by one as items 1 to CountSlashes of the tense text, the same numbering
    // the tests below use.
    for (std::int32_t r = 1; r <= CountSlashes(tenseText); ++r) {
        const std::u16string row = PathItem(tenseText, r);
        // A row of n cells holds n-1 tabs.
        const auto cells = 1 + std::count(row.begin(), row.end(), u'\t');
        std::string line;
        for (std::int32_t c = 0; c < cells; ++c) {
            std::u16string cell = Field(c, u"\t", row);
            // FormMarkers strips the markers from cell and answers its class, so the emptiness
            // test has to come after it: a cell of markers alone is left out.
            const std::int32_t cls = xml::FormMarkers(cell);
            if (cell.empty()) continue;
            if (!line.empty()) line += ' ';
            line += text::toUtf8(cell);
            // So the cells "j'" and "asajite" make "j' asajite", and an orto-class form
            // "doigrailène" makes "je doigrailène (orto)".
            if (kClassNames.contains(cls)) line += kClassNames.at(cls);
        }
        // An empty row still gives an empty line, so row positions stay aligned with the expected
        // lists.
        rows.push_back(line);
    }
    return rows;
}

TEST(FrenchLikeDefinition, VerbsAreUniqueStableAndMixTheClasses) {
    // 2000 verbs are asked for so the class shares come out whole: 800 + 300 + 200 + 7 × 100 =
    // 2000, which leaves no room for any class not listed.
    const std::vector<FrenchVerb> verbs = FrenchVerbs(2000);
    ASSERT_EQ(verbs.size(), 2000U);
    std::set<std::string> names;
    std::map<FrenchClass, int> perClass;
    for (const FrenchVerb& v : verbs) {
        // insert answers false on a repeated name, and the message then names it.
        EXPECT_TRUE(names.insert(v.name).second) << "repeated: " << v.name;
        ++perClass[v.type];
    }
    EXPECT_EQ(perClass[FrenchClass::Parler], 800);
    EXPECT_EQ(perClass[FrenchClass::Finir], 300);
    EXPECT_EQ(perClass[FrenchClass::Vendre], 200);
    for (const FrenchClass c :
         {FrenchClass::Lever, FrenchClass::Appeler, FrenchClass::Jeter, FrenchClass::Placer,
          FrenchClass::Manger, FrenchClass::Dormir, FrenchClass::Faillir})
        EXPECT_EQ(perClass[c], 100) << static_cast<int>(c);

    // A smaller definition holds the first verbs of a larger one.
    const std::vector<FrenchVerb> fewer = FrenchVerbs(150);
    // The 150 verbs of the smaller list must match the first 150 of the larger one in name and
    // class, so definitions of different sizes are prefixes of each other.
    for (std::size_t i = 0; i < fewer.size(); ++i) {
        EXPECT_EQ(fewer[i].name, verbs[i].name) << i;
        EXPECT_EQ(fewer[i].type, verbs[i].type) << i;
    }
}

TEST(FrenchLikeDefinition, EveryVerbIsFoundWithItsClass) {
    auto verb = Load(kVerbCount);
    // There is one item per generated verb, and eleven tenses whatever the verb count.
    ASSERT_EQ(verb->Items().size(), static_cast<std::size_t>(kVerbCount));
    ASSERT_EQ(verb->Tenses().size(), 11U);
    for (const FrenchVerb& v : FrenchVerbs(kVerbCount)) {
        bool found = false;
        // FindVerb answers the verb's class number, which must equal the FrenchClass value the
        // generator chose, and it sets found.
        EXPECT_EQ(xml::FindVerb(*verb, text::toUtf16(v.name), -1, found),
                  static_cast<std::int32_t>(v.type))
            << v.name;
        EXPECT_TRUE(found) << v.name;
    }
}

TEST(FrenchLikeDefinition, EveryClassFillsEveryTense) {
    auto verb = Load(kVerbCount);
    // Rows expected per tense, in tense order: six persons for each of the seven personal tenses,
    // then 3, 1, 1 and 4. The 3 and 4 match the imperative and past participle rows written out in
    // FormsWrittenOutByHand.
    static constexpr std::array<int, 11> kForms = {6, 6, 6, 6, 6, 6, 6, 3, 1, 1, 4};
    std::set<FrenchClass> seen;
    for (const FrenchVerb& v : FrenchVerbs(kVerbCount)) {
        // Only the first verb of each class is conjugated, which keeps the test to ten verbs'
        // worth of tenses.
        if (!seen.insert(v.type).second) continue;
        const std::u16string word = text::toUtf16(v.name);
        bool found = false;
        // ASSERT ends the test at a verb that is not found, since conjugating it would show
        // nothing.
        ASSERT_GT(xml::FindVerb(*verb, word, -1, found), 0) << v.name;
        for (int tense = 1; tense <= 11; ++tense) {
            // Each tense is conjugated from the infinitive itself.
            const std::u16string tenseText = xml::Conjugate(*verb, tense, word, false);
            ASSERT_EQ(CountSlashes(tenseText), kForms[tense - 1]) << v.name << " tense " << tense;
            // Rows beyond the expected count are already ruled out by the count check above.
            for (std::int32_t r = 1; r <= kForms[tense - 1]; ++r) {
                const std::u16string row = PathItem(tenseText, r);
                // Field 1 is the form column, which every row of every tense fills.
                EXPECT_FALSE(Field(1, u"\t", row).empty()) << v.name << " tense " << tense;
                // The personal tenses have a subject; the "#" variable is always resolved.
                if (tense <= kFrenchImperfectSubjunctive) {
                    // Field 0 holds the pronoun, and every tense numbered up to
                    // kFrenchImperfectSubjunctive must have one. Tenses after it have no pronoun
                    // to check.
                    EXPECT_FALSE(Field(0, u"\t", row).empty()) << v.name << " tense " << tense;
                }
                EXPECT_EQ(row.find(u'#'), std::u16string::npos) << v.name << " tense " << tense;
            }
        }
    }
    // Ten distinct classes among the first kVerbCount verbs means every class counted in the first
    // test was conjugated here.
    EXPECT_EQ(seen.size(), 10U);
}

TEST(FrenchLikeDefinition, FormsWrittenOutByHand) {
    // Each case gives the verb, the class FindVerb must answer, the tense, and the rows as Rows
    // renders them: pronoun and form joined by a blank, with the class label in parentheses.
    struct Case {
        const char* word;
        FrenchClass type;
        FrenchTense tense;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // Regular -er, beginning with a vowel: "je" is elided.
        {"asajiter",
         FrenchClass::Parler,
         kFrenchPresent,
         {"j' asajite", "tu asajites", "il asajite", "nous asajitons", "vous asajitez",
          "ils asajitent"}},
        {"asajiter",
         FrenchClass::Parler,
         kFrenchSubjunctive,
         {"que j' asajite", "que tu asajites", "qu'il asajite", "que nous asajitions",
          "que vous asajitiez", "qu'ils asajitent"}},
        {"asajiter",
         FrenchClass::Parler,
         kFrenchSimplePast,
         {"j' asajitai", "tu asajitas", "il asajita", "nous asajitâmes", "vous asajitâtes",
          "ils asajitèrent"}},
        {"asajiter",
         FrenchClass::Parler,
         kFrenchPastParticiple,
         {"asajité", "asajités", "asajitée", "asajitées"}},
        {"maidunir",
         FrenchClass::Finir,
         kFrenchPresent,
         {"je maidunis", "tu maidunis", "il maidunit", "nous maidunissons", "vous maidunissez",
          "ils maidunissent"}},
        {"vaufrendre",
         FrenchClass::Vendre,
         kFrenchPresent,
         {"je vaufrends", "tu vaufrends", "il vaufrend", "nous vaufrendons", "vous vaufrendez",
          "ils vaufrendent"}},
        {"vaufrendre",
         FrenchClass::Vendre,
         kFrenchFuture,
         {"je vaufrendrai", "tu vaufrendras", "il vaufrendra", "nous vaufrendrons",
          "vous vaufrendrez", "ils vaufrendront"}},
        // e becomes è before a mute ending, through the root transducer.
        {"doigrailener",
         FrenchClass::Lever,
         kFrenchPresent,
         {"je doigrailène (orto)", "tu doigrailènes (orto)", "il doigrailène (orto)",
          "nous doigrailenons", "vous doigrailenez", "ils doigrailènent (orto)"}},
        {"doigrailener",
         FrenchClass::Lever,
         kFrenchFuture,
         {"je doigrailènerai (orto)", "tu doigrailèneras (orto)", "il doigrailènera (orto)",
          "nous doigrailènerons (orto)", "vous doigrailènerez (orto)",
          "ils doigrailèneront (orto)"}},
        {"doigrailener",
         FrenchClass::Lever,
         kFrenchImperative,
         {"doigrailène (orto)", "doigrailenons", "doigrailenez"}},
        {"doigrailener",
         FrenchClass::Lever,
         kFrenchImperfect,
         {"je doigrailenais", "tu doigrailenais", "il doigrailenait", "nous doigrailenions",
          "vous doigraileniez", "ils doigrailenaient"}},
        // Doubled consonants.
        {"lounoupeler",
         FrenchClass::Appeler,
         kFrenchPresent,
         {"je lounoupelle (orto)", "tu lounoupelles (orto)", "il lounoupelle (orto)",
          "nous lounoupelons", "vous lounoupelez", "ils lounoupellent (orto)"}},
        {"lounoupeler",
         FrenchClass::Appeler,
         kFrenchConditional,
         {"je lounoupellerais (orto)", "tu lounoupellerais (orto)", "il lounoupellerait (orto)",
          "nous lounoupellerions (orto)", "vous lounoupelleriez (orto)",
          "ils lounoupelleraient (orto)"}},
        {"trurijeter",
         FrenchClass::Jeter,
         kFrenchImperative,
         {"trurijette (orto)", "trurijetons", "trurijetez"}},
        // c becomes ç, g becomes ge before a and o.
        {"crotréncer",
         FrenchClass::Placer,
         kFrenchPresent,
         {"je crotrénce", "tu crotrénces", "il crotrénce", "nous crotrénçons (orto)",
          "vous crotréncez", "ils crotréncent"}},
        {"crotréncer",
         FrenchClass::Placer,
         kFrenchSimplePast,
         {"je crotrénçai (orto)", "tu crotrénças (orto)", "il crotrénça (orto)",
          "nous crotrénçâmes (orto)", "vous crotrénçâtes (orto)", "ils crotréncèrent"}},
        {"crotréncer", FrenchClass::Placer, kFrenchPresentParticiple, {"crotrénçant (orto)"}},
        {"jobloinger",
         FrenchClass::Manger,
         kFrenchImperfect,
         {"je jobloingeais (orto)", "tu jobloingeais (orto)", "il jobloingeait (orto)",
          "nous jobloingions", "vous jobloingiez", "ils jobloingeaient (orto)"}},
        {"jobloinger",
         FrenchClass::Manger,
         kFrenchImperfectSubjunctive,
         {"que je jobloingeasse (orto)", "que tu jobloingeasses (orto)", "qu'il jobloingeât (orto)",
          "que nous jobloingeassions (orto)", "que vous jobloingeassiez (orto)",
          "qu'ils jobloingeassent (orto)"}},
        // Restated tenses in clear mode; the others as Finir.
        {"ticlormir",
         FrenchClass::Dormir,
         kFrenchPresent,
         {"je ticlors (irregular)", "tu ticlors (irregular)", "il ticlort (irregular)",
          "nous ticlormons", "vous ticlormez", "ils ticlorment"}},
        {"ticlormir",
         FrenchClass::Dormir,
         kFrenchImperfect,
         {"je ticlormais", "tu ticlormais", "il ticlormait", "nous ticlormions", "vous ticlormiez",
          "ils ticlormaient"}},
        {"ticlormir",
         FrenchClass::Dormir,
         kFrenchSimplePast,
         {"je ticlormis", "tu ticlormis", "il ticlormit", "nous ticlormîmes", "vous ticlormîtes",
          "ils ticlormirent"}},
        {"ticlormir",
         FrenchClass::Dormir,
         kFrenchImperative,
         {"ticlors (irregular)", "ticlormons", "ticlormez"}},
        {"ticlormir", FrenchClass::Dormir, kFrenchPresentParticiple, {"ticlormant"}},
        // Inherits Dormir, which inherits Finir.
        {"clefartir",
         FrenchClass::Faillir,
         kFrenchPresent,
         {"je clefars (archaic)", "tu clefars (archaic)", "il clefart (archaic)",
          "nous clefartons (archaic)", "vous clefartez (archaic)", "ils clefartent (archaic)"}},
        {"clefartir",
         FrenchClass::Faillir,
         kFrenchImperative,
         {"clefars (notused)", "clefartons (notused)", "clefartez (notused)"}},
        {"clefartir",
         FrenchClass::Faillir,
         kFrenchFuture,
         {"je clefartirai", "tu clefartiras", "il clefartira", "nous clefartirons",
          "vous clefartirez", "ils clefartiront"}},
    };
    // One definition serves every case; each case verb is among the first kVerbCount generated, as
    // the class assertion confirms.
    auto verb = Load(kVerbCount);
    for (const Case& c : cases) {
        const std::u16string word = text::toUtf16(c.word);
        bool found = false;
        // The class is asserted first, so a verb filed under the wrong class stops the test before
        // its forms are compared.
        ASSERT_EQ(xml::FindVerb(*verb, word, -1, found), static_cast<std::int32_t>(c.type))
            << c.word;
        // Rows are compared whole and in order, so a missing, extra or reordered person fails just
        // as a wrong spelling does.
        EXPECT_EQ(Rows(xml::Conjugate(*verb, c.tense, word, false)), c.rows)
            << c.word << " tense " << c.tense;
    }
}

TEST(FrenchLikeDefinition, WrittenOnceAndReused) {
    const test::ScratchFolder folder("parlan-french-like");
    // FrenchLikeDefinition writes the text for 30 verbs under the given folder and returns the
    // file's path.
    const std::filesystem::path path = FrenchLikeDefinition(folder.path() / "sub", 30);
    // The file name carries the count, so definitions of different sizes sit side by side in one
    // folder.
    EXPECT_EQ(path, folder.path() / "sub" / "french-like-30.xml");
    // The file holds exactly the text FrenchLikeDefinitionText makes for the same count.
    EXPECT_EQ(test::readFile(path), FrenchLikeDefinitionText(30));

    // Overwriting the file with other content shows that an existing file is reused, not
    // rewritten: the same path comes back and "kept" stays.
    test::writeFile(path, "kept");
    EXPECT_EQ(FrenchLikeDefinition(folder.path() / "sub", 30), path);
    EXPECT_EQ(test::readFile(path), "kept");
    // Another count is another file.
    EXPECT_EQ(test::readFile(FrenchLikeDefinition(folder.path() / "sub", 31)),
              FrenchLikeDefinitionText(31));
}

}  // namespace
}  // namespace parlan::bench
