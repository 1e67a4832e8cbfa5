// The sample language definitions shipped in samples/, read through the XML engine the way the
// desktop program reads them: registered, created by ProgID and driven by member names. A golden
// file holds what the tense list and every tense table of one word must show, so a change to the
// engine or to a sample that alters what a user sees shows up here.
//
// Golden files (tests/e2e/golden/*.txt, UTF-8): "# <name>" is a heading of the tense list,
// "## <name>" a tense; each line after a tense is one row of its table, the cells (ITense.Col)
// separated by TAB.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/automation/client.h"
#include "platform/text/utf.h"

namespace fs = std::filesystem;
using parlan::ole::Arg;
using parlan::ole::createObject;
using parlan::ole::Object;
using parlan::text::toUtf16;
using parlan::text::toUtf8;

namespace {

// Root of the source tree, given by the build as PARLAN_SOURCE_DIR; the golden files and the
// sample definitions are both read from below it.
const fs::path kSourceDir = PARLAN_SOURCE_DIR;

/// One line of a word's tense list: a heading, or a tense with the cells of its table.
struct Entry {
    // True for a "# " line of a golden file and for a tense-list line whose Tenses collection
    // counts 0; such an entry never gets rows, and readGolden refuses a row that follows one.
    bool heading = false;
    // The text after the marker in a golden file, or IInflection.Name as the engine reports it;
    // names are compared in UTF-8 so that a mismatch prints readable text.
    std::u16string name;
    // One inner vector per table row, in the order of ITense.Col rows 1, 2, and on; each inner
    // vector holds the cells of that row from column 0 on.
    std::vector<std::vector<std::u16string>> rows;
};

// Starts from one empty cell and opens a new one at each TAB, so the result always has one cell
// more than the line has tabs: "" gives {""}, "yo\thablo" gives {"yo", "hablo"}, and "a\t\tb" or a
// trailing tab keeps its empty cells.
std::vector<std::u16string> splitTabs(const std::u16string& line) {
    std::vector<std::u16string> cells(1);
    for (char16_t c : line) {
        if (c == u'\t') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// Turns a row back into one UTF-8 line with a TAB between cells, so that EXPECT_EQ on two rows
// prints each row as a single readable string; an empty row and a row of one empty cell both give
// "".
std::string joinTabs(const std::vector<std::u16string>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += '\t';
        out += toUtf8(cells[i]);
    }
    return out;
}

// Reads one golden file into the same shape that tenseTables builds; a file that cannot be opened
// throws, which fails the test that asked for it.
std::vector<Entry> readGolden(const std::string& name) {
    const fs::path file = kSourceDir / "tests" / "e2e" / "golden" / name;
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::vector<Entry> entries;
    std::string line;
    // Lines are split at '\n' only; every line that is neither a heading nor a tense marker, an
    // empty one included, becomes a row of the latest tense.
    while (std::getline(in, line)) {
        // rfind with a start position of 0 can only match at the front, so this is a starts-with
        // test; "## " takes three characters off the name and "# " takes two.
        if (line.rfind("## ", 0) == 0) {
            entries.push_back({false, toUtf16(line.substr(3)), {}});
        } else if (line.rfind("# ", 0) == 0) {
            entries.push_back({true, toUtf16(line.substr(2)), {}});
        } else {
            // A row needs a tense before it: a row at the top of the file or straight after a
            // heading throws, naming the file and the line, instead of being dropped.
            if (entries.empty() || entries.back().heading) {
                throw std::runtime_error(file.string() + ": a row outside a tense: " + line);
            }
            entries.back().rows.push_back(splitTabs(toUtf16(line)));
        }
    }
    return entries;
}

/// The tense list of the active word with the table of every tense, as ITense.Col shows it.
std::vector<Entry> tenseTables(const Object& activeWord) {
    // Reads the list the way the desktop program does: TenseNames by index from 0 to Count - 1,
    // each line's name, and for a tense line the first item of its Tenses.
    std::vector<Entry> entries;
    const Object names = activeWord.getObject(u"TenseNames");
    const int32_t count = names.get(u"Count").toInt();
    for (int32_t i = 0; i < count; ++i) {
        const Object inflection = names.getObject(u"Item", {Arg(i)});
        Entry entry;
        entry.name = inflection.get(u"Name").toString();
        const Object tenses = inflection.getObject(u"Tenses");
        // A line whose Tenses collection is empty is taken as a heading; only lines with at least
        // one tense are read further, and only tense 0 of them.
        entry.heading = tenses.get(u"Count").toInt() == 0;
        if (!entry.heading) {
            const Object tense = tenses.getObject(u"Item", {Arg(int32_t{0})});
            const int32_t rows = tense.get(u"Count").toInt();
            const int32_t columns = tense.get(u"ColCount").toInt();
            // ITense rows run from 1 to Count while columns run from 0 to ColCount - 1; Count 2
            // and ColCount 2 read Col(1,0), Col(1,1), Col(2,0) and Col(2,1).
            for (int32_t row = 1; row <= rows; ++row) {
                std::vector<std::u16string> cells;
                // The clamp keeps a negative ColCount from turning into a huge size_t reservation;
                // the column loop then runs zero times.
                cells.reserve(static_cast<std::size_t>(std::max(columns, 0)));
                for (int32_t column = 0; column < columns; ++column) {
                    cells.push_back(tense.get(u"Col", {Arg(row), Arg(column)}).toString());
                }
                entry.rows.push_back(std::move(cells));
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

/// The tense of the active word's list whose id list (IInflection.Inflections) is `ids`.
Object tenseOf(const Object& activeWord, std::u16string_view ids) {
    const Object names = activeWord.getObject(u"TenseNames");
    const int32_t count = names.get(u"Count").toInt();
    for (int32_t i = 0; i < count; ++i) {
        const Object inflection = names.getObject(u"Item", {Arg(i)});
        if (inflection.get(u"Inflections").toString() == ids) {
            return inflection.getObject(u"Tenses").getObject(u"Item", {Arg(int32_t{0})});
        }
    }
    // A null Object when no line has those ids, which callers check with ASSERT_TRUE before
    // reading the tense.
    return Object();
}

// Fixture over the shipped samples; each sample file is opened once per test and its root kept in
// roots_, so the cases of one test that share a sample reuse its parsed languages.
class SampleLanguages : public parlan::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The html folder is made before any root exists, because every root is given it as
        // htmldir.
        fs::create_directories(scratch_ / "html");
        // An ASSERT in SetUp stops the test before its body runs when registration reports a
        // non-zero status.
        ASSERT_EQ(registerEngines(), 0);
    }
    void TearDown() override {
        // The engine may unload only once no object of it is alive.
        roots_.clear();
        EngineTest::TearDown();
    }

    /// The language `name` of the sample file, its first part of speech loaded as the desktop
    /// program loads it before it sets a word; null when the file has no such language.
    Object language(const char* sample, std::u16string_view name) {
        // operator[] stores a null Object under a new sample name, and the null check below
        // creates and opens a root only then; a later call for the same sample reuses it.
        Object& root = roots_[sample];
        if (!root) {
            root = createObject(u"lexmon5xml.languages");
            // htmldir is set before stringdata and ends with "/"; the root reads the file named by
            // stringdata.
            root.put(u"htmldir", Arg(toUtf16((scratch_ / "html").string() + "/")));
            root.put(u"stringdata", Arg(toUtf16((kSourceDir / "samples" / sample).string())));
        }
        // Languages are matched by Name; reading one through Item makes it the root's current
        // language.
        const int32_t count = root.get(u"Count").toInt();
        for (int32_t i = 0; i < count; ++i) {
            Object candidate = root.getObject(u"Item", {Arg(i)});
            if (candidate.get(u"Name").toString() != name) continue;
            // Sets part of speech 0 and then reads its word count, whose read loads that part of
            // speech; the count itself is thrown away, only the load is wanted before a word is
            // set.
            candidate.getObject(u"ActiveWord").put(u"partofspeechid", Arg(int32_t{0}));
            candidate.getObject(u"PartsOfSpeech")
                .getObject(u"Item", {Arg(int32_t{0})})
                .getObject(u"Words")
                .get(u"Count");
            return candidate;
        }
        // Null when no language of the file has that name, so the caller's ASSERT_TRUE reports the
        // language it wanted.
        return Object();
    }

    /// The active word of `language` after it was set to `word`.
    static Object activate(const Object& language, std::u16string_view word) {
        // Setting Name makes the engine look the word up; the returned ActiveWord then reports
        // typeid and the tense list of that word.
        Object active = language.getObject(u"ActiveWord");
        active.put(u"Name", Arg(word));
        return active;
    }

    // Keyed by sample file name, not by language; these objects must be released before the engine
    // is torn down, which TearDown does first.
    std::map<std::string, Object> roots_;
};

// One golden comparison: verbType is the typeid the lookup must report, and golden names a file
// under tests/e2e/golden.
struct GoldenCase {
    const char* name;
    const char* sample;
    const char16_t* language;
    const char16_t* word;
    int32_t verbType;
    const char* golden;
};

// A word written as "2@apostar" asks for the second dictionary entry of that spelling, the same
// "n@" form the word walk below builds for homographs.
const GoldenCase kGoldenCases[] = {
    {"regular -ar verb", "spanish.xml", u"Spanish", u"hablar", 1, "spanish_hablar.txt"},
    {"regular -er verb", "spanish.xml", u"Spanish", u"comer", 2, "spanish_comer.txt"},
    {"regular -ir verb", "spanish.xml", u"Spanish", u"vivir", 3, "spanish_vivir.txt"},
    {"ser", "spanish.xml", u"Spanish", u"ser", 40, "spanish_ser.txt"},
    {"ir, whose root is the whole word", "spanish.xml", u"Spanish", u"ir", 42, "spanish_ir.txt"},
    {"tener", "spanish.xml", u"Spanish", u"tener", 44, "spanish_tener.txt"},
    {"stem change e to ie", "spanish.xml", u"Spanish", u"pensar", 16, "spanish_pensar.txt"},
    {"spelling change c to qu", "spanish.xml", u"Spanish", u"buscar", 4, "spanish_buscar.txt"},
    {"verb missing from the dictionary", "spanish.xml", u"Spanish", u"chatear", 1,
     "spanish_chatear.txt"},
    {"homograph chosen by number", "spanish.xml", u"Spanish", u"2@apostar", 19,
     "spanish_apostar_2.txt"},
    {"하다 typed in Hangul", "korean.xml", u"Korean", u"하다", 3, "korean_hada.txt"},
    {"가다, vowel stem", "korean.xml", u"Korean", u"가다", 4, "korean_gada.txt"},
    {"먹다, consonant stem", "korean.xml", u"Korean", u"먹다", 1, "korean_meogda.txt"},
    {"듣다, ㄷ irregular", "korean.xml", u"Korean", u"듣다", 14, "korean_deudda.txt"},
    {"돕다, ㅂ irregular", "korean.xml", u"Korean", u"돕다", 16, "korean_dobda.txt"},
    {"살다, ㄹ stem", "korean.xml", u"Korean", u"살다", 19, "korean_salda.txt"},
    {"모르다, 르 irregular", "korean.xml", u"Korean", u"모르다", 9, "korean_moleuda.txt"},
};

// Each case opens or reuses its sample, sets the word, checks its type and then compares the whole
// tense list with its golden file, line by line and row by row.
TEST_F(SampleLanguages, WordsConjugateAsTheirGoldenTablesSay) {
    for (const GoldenCase& c : kGoldenCases) {
        // SCOPED_TRACE adds the case name to every gtest failure reported during this iteration.
        SCOPED_TRACE(c.name);
        const Object lang = language(c.sample, c.language);
        // An ASSERT inside the loop returns from the whole test, so a language not found or a
        // tense list of the wrong length stops the cases after it as well.
        ASSERT_TRUE(lang) << c.name << ": no language " << toUtf8(c.language);
        const Object active = activate(lang, c.word);
        EXPECT_EQ(active.get(u"typeid").toInt(), c.verbType) << c.name;

        const std::vector<Entry> golden = readGolden(c.golden);
        const std::vector<Entry> got = tenseTables(active);
        // Lengths are checked first so the index loop below can read got[i] for every golden line.
        ASSERT_EQ(got.size(), golden.size()) << c.name << ": lines of the tense list";
        for (std::size_t i = 0; i < golden.size(); ++i) {
            // i counts lines from 0, as TenseNames.Item does; the golden name is added so the
            // failure points at the line of the file.
            const std::string at = std::string(c.name) + ", tense list line " + std::to_string(i) +
                                   " " + toUtf8(golden[i].name);
            EXPECT_EQ(toUtf8(got[i].name), toUtf8(golden[i].name)) << at;
            EXPECT_EQ(got[i].heading, golden[i].heading) << at << ": heading or tense";
            ASSERT_EQ(got[i].rows.size(), golden[i].rows.size()) << at << ": rows";
            for (std::size_t row = 0; row < golden[i].rows.size(); ++row) {
                // Rows are compared as whole joined lines; the row number printed starts at 1,
                // like the row argument of ITense.Col.
                EXPECT_EQ(joinTabs(got[i].rows[row]), joinTabs(golden[i].rows[row]))
                    << at << ", row " << row + 1;
            }
        }
    }
}

// One cell whose ColHTML is checked: tenseIds picks the line by its Inflections, row starts at 1,
// and column 0 is the label column, which ColHTML gives the pronoun class.
struct CellCase {
    const char* name;
    const char* sample;
    const char16_t* language;
    const char16_t* word;
    const char16_t* tenseIds;
    int32_t row;
    int32_t column;
    const char16_t* html;
};

// The golden tables hold the texts; the style classes that the form markers give are checked here.
const CellCase kCellCases[] = {
    {"regular form", "spanish.xml", u"Spanish", u"hablar", u"1|", 1, 1,
     u"<span class=normal>hablo</span>"},
    {"pronoun column", "spanish.xml", u"Spanish", u"tener", u"1|", 1, 0,
     u"<span class=pronoun>yo</span>"},
    {"irregular form", "spanish.xml", u"Spanish", u"tener", u"1|", 1, 1,
     u"<span class=irregular>tengo</span>"},
    {"stem change counts as irregular", "spanish.xml", u"Spanish", u"pensar", u"1|", 1, 1,
     u"<span class=irregular>pienso</span>"},
    {"spelling change", "spanish.xml", u"Spanish", u"buscar", u"3|", 1, 1,
     u"<span class=orto>busqué</span>"},
    {"archaic tense", "spanish.xml", u"Spanish", u"hablar", u"9|", 1, 1,
     u"<span class=archaic>hablare</span>"},
    {"person an impersonal verb does not use", "spanish.xml", u"Spanish", u"llover", u"1|", 1, 1,
     u"<span class=notused>lluevo</span>"},
    {"person an impersonal verb uses", "spanish.xml", u"Spanish", u"llover", u"1|", 3, 1,
     u"<span class=irregular>llueve</span>"},
    {"two variants in one cell", "spanish.xml", u"Spanish", u"ir", u"10|", 3, 1,
     u"<span class=irregular>vamos</span>; <span class=irregular>vayamos</span>"},
    {"empty label of a non-finite form", "spanish.xml", u"Spanish", u"hablar", u"12|", 1, 0,
     u"<span class=pronoun></span>"},
    {"Korean regular form in Hangul", "korean.xml", u"Korean", u"먹다", u"1|", 2, 1,
     u"<span class=normal>먹어요</span>"},
    {"Korean irregular form in Hangul", "korean.xml", u"Korean", u"듣다", u"1|", 2, 1,
     u"<span class=irregular>들어요</span>"},
    {"Korean ㄹ dropped before ㅅ", "korean.xml", u"Korean", u"살다", u"4|", 1, 1,
     u"<span class=orto>사세요</span>"},
    {"Korean speech level label", "korean.xml", u"Korean", u"듣다", u"1|", 2, 0,
     u"<span class=pronoun>해요체</span>"},
};

// tenseOf answers null when the word's list has no line with those ids, which fails the case with
// the ids named.
TEST_F(SampleLanguages, FormMarkersGiveTheirStyleClasses) {
    for (const CellCase& c : kCellCases) {
        const Object lang = language(c.sample, c.language);
        ASSERT_TRUE(lang) << c.name;
        const Object tense = tenseOf(activate(lang, c.word), c.tenseIds);
        ASSERT_TRUE(tense) << c.name << ": no tense " << toUtf8(c.tenseIds);
        EXPECT_EQ(toUtf8(tense.get(u"ColHTML", {Arg(c.row), Arg(c.column)}).toString()),
                  toUtf8(c.html))
            << c.name;
    }
}

// lines is the TenseNames count, headings and tenses together, so a hidden tense shows as a
// smaller count.
struct ListCase {
    const char* name;
    const char* sample;
    const char16_t* language;
    const char16_t* word;
    int32_t lines;
};

const ListCase kListCases[] = {
    {"verb with an imperative", "spanish.xml", u"Spanish", u"hablar", 18},
    {"haber has no imperative", "spanish.xml", u"Spanish", u"haber", 15},
    {"llover has no imperative", "spanish.xml", u"Spanish", u"llover", 15},
    {"Korean verb", "korean.xml", u"Korean", u"먹다", 9},
    {"Korean adjective has no imperative", "korean.xml", u"Korean", u"좋다", 8},
};

// Only the length of each word's list is checked; which lines stay is left to the golden tables.
TEST_F(SampleLanguages, TenseMasksHideWhatAWordLacks) {
    for (const ListCase& c : kListCases) {
        const Object lang = language(c.sample, c.language);
        ASSERT_TRUE(lang) << c.name;
        EXPECT_EQ(activate(lang, c.word).getObject(u"TenseNames").get(u"Count").toInt(), c.lines)
            << c.name;
    }
}

// minimumWords is a lower bound on the words of part of speech 0, so a sample that lists fewer
// words, or none, fails here instead of passing the walk with nothing to check.
struct SampleCase {
    const char* name;
    const char* sample;
    const char16_t* language;
    int32_t minimumWords;
};

const SampleCase kSamples[] = {
    {"Spanish", "spanish.xml", u"Spanish", 100},
    {"Korean", "korean.xml", u"Korean", 30},
};

// Walks every word of part of speech 0 of each sample and asks only that it is found and that each
// of its tenses has rows whose last cell is filled.
TEST_F(SampleLanguages, EveryWordOfEverySampleConjugates) {
    for (const SampleCase& s : kSamples) {
        const Object lang = language(s.sample, s.language);
        ASSERT_TRUE(lang) << s.name;
        // language() has already loaded this part of speech by reading the same count.
        const Object words = lang.getObject(u"PartsOfSpeech")
                                 .getObject(u"Item", {Arg(int32_t{0})})
                                 .getObject(u"Words");
        const int32_t count = words.get(u"Count").toInt();
        EXPECT_GE(count, s.minimumWords) << s.name;
        std::vector<std::u16string> names;
        names.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int32_t i = 0; i < count; ++i) {
            names.push_back(words.getObject(u"Item", {Arg(i)}).get(u"Name").toString());
        }
        // Homographs stand next to each other in the list; a number picks each of them so that
        // no choice dialog comes up.
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::u16string word = names[i];
            const bool before = i > 0 && names[i - 1] == names[i];
            const bool after = i + 1 < names.size() && names[i + 1] == names[i];
            if (before || after) {
                std::size_t first = i;
                while (first > 0 && names[first - 1] == names[i]) --first;
                // first is the position of the first equal name, so the number counts from 1
                // within the run: for names {ir, ser, ser, tener}, i = 1 and i = 2 both give first
                // = 1 and become "1@ser" and "2@ser".
                word = toUtf16(std::to_string(i - first + 1)) + u"@" + names[i];
            }
            const std::string at = std::string(s.name) + " " + toUtf8(word);
            const Object active = activate(lang, word);
            // typeid above 0 means the word was found; the object-model tests show 0 for a word
            // not in the dictionary and -1 before any word is set.
            EXPECT_GT(active.get(u"typeid").toInt(), 0) << at;
            int32_t tenses = 0;
            for (const Entry& entry : tenseTables(active)) {
                // Headings have no table; only tense lines are counted and checked.
                if (entry.heading) continue;
                ++tenses;
                EXPECT_FALSE(entry.rows.empty()) << at << ", " << toUtf8(entry.name);
                for (std::size_t row = 0; row < entry.rows.size(); ++row) {
                    // A row with no cells, or whose last cell is empty, is reported with the word,
                    // the tense and the row number counted from 1.
                    EXPECT_FALSE(entry.rows[row].empty() || entry.rows[row].back().empty())
                        << at << ", " << toUtf8(entry.name) << ", row " << row + 1;
                }
            }
            // A found word must show at least one tense, so a list of headings alone fails.
            EXPECT_GT(tenses, 0) << at;
        }
    }
}

}  // namespace
