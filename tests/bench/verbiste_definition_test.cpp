// The definition converted from the peer conjugator's French data, read by the XML loader and
// conjugated by the interpreter, against the tables the peer itself prints for the same verbs.
// The peer (french-conjugator, Debian's verbiste) is installed by the benchmark script, not by
// the tests: without it these tests are skipped.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/verbiste_definition.h"
#include "engine/common/parlan_strings.h"
#include "engine/xml/interpreter/step_interpreter.h"
#include "engine/xml/interpreter/tense_html.h"
#include "engine/xml/interpreter/word_lookup.h"
#include "engine/xml/loader/xml_verb.h"
#include "platform/text/utf.h"
#include "tests/support/scratch_folder.h"

namespace parlan::bench {
namespace {

namespace fs = std::filesystem;
using xml::TXMLVerb;

// The peer is looked for only at this path; when it is absent, every test is skipped.
constexpr const char* kPeer = "/usr/bin/french-conjugator";
constexpr int kTenses = 11;

class VerbisteDefinitionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // data_ is always allocated, even when the folder is empty, so TearDownTestSuite can
        // delete it without a check.
        data_ = new fs::path(VerbisteDataFolder());
        // The definition is built only when both the peer's data folder and its program are
        // present. Otherwise verb_ stays null and SetUp skips each test.
        if (data_->empty() || !fs::exists(kPeer)) return;
        // Loaded once for the whole suite, since the dictionary holds thousands of verbs.
        verb_ = new TXMLVerb();
        verb_->LoadXml(VerbisteDefinitionText(*data_), "verbiste-fr.xml");
        verb_->LoadLanguage(text::toUtf16(kVerbisteLanguageName), u"");
        verb_->SelectPartOfSpeech(text::toUtf16(kVerbistePartOfSpeech));
    }
    static void TearDownTestSuite() {
        delete verb_;
        verb_ = nullptr;
        delete data_;
        data_ = nullptr;
    }
    void SetUp() override {
        if (verb_ == nullptr)
            GTEST_SKIP() << "verbiste is not installed (bench/walk.sh installs it)";
    }

    // The peer's tables of the verbs, in their order, from one run: per verb, per tense, one
    // line per form, variants joined by ", ". A line "-" ends a verb.
    static std::vector<std::vector<std::vector<std::string>>> PeerTables(
        const std::vector<std::string>& verbs) {
        const test::ScratchFolder scratch("verbiste");
        std::string list;
        // The peer reads the verbs from standard input, one per line.
        for (const std::string& verb : verbs) list += verb + "\n";
        const fs::path in = scratch.write("in.txt", list);
        const fs::path out = scratch / "out.txt";
        // stderr is discarded so that only the tables reach the output file, and a non-zero exit
        // status fails the test.
        const std::string command =
            std::string(kPeer) + " <" + in.string() + " >" + out.string() + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        // The list starts with one verb open; each "-" line opens the next.
        std::vector<std::vector<std::vector<std::string>>> all(1);
        std::istringstream lines(test::readFile(out));
        for (std::string line; std::getline(lines, line);) {
            if (line == "-") {
                all.emplace_back();
            } else if (line.rfind("- ", 0) == 0) {
                // A line beginning with "- " is a tense heading and opens a new tense of the
                // current verb.
                all.back().emplace_back();
            } else if (!all.back().empty()) {
                // Lines that come before a verb's first heading are dropped.
                all.back().back().push_back(line);
            }
        }
        // The "-" after the last verb opens an empty verb, which is removed here. For the output
        // "- t", "x", "y", "-", the result is one verb with one tense holding x and y.
        if (all.back().empty()) all.pop_back();
        return all;
    }

    // Our tables of the same verb: the form column of every tense, markers removed and variants
    // joined as the peer joins them.
    static std::vector<std::vector<std::string>> OurTables(const std::string& verb) {
        const std::u16string word = text::toUtf16(verb);
        bool found = false;
        EXPECT_GT(xml::FindVerb(*verb_, word, -1, found), 0) << verb;
        EXPECT_TRUE(found) << verb;
        std::vector<std::vector<std::string>> tables;
        for (int tense = 1; tense <= kTenses; ++tense) {
            const std::u16string tenseText = xml::Conjugate(*verb_, tense, word, false);
            std::vector<std::string>& rows = tables.emplace_back();
            for (std::int32_t r = 1; r <= CountSlashes(tenseText); ++r) {
                // Field 1 is the form column; the pronoun column is not compared.
                std::u16string cell = Field(1, u"\t", PathItem(tenseText, r));
                // Only the stripping that FormMarkers does is wanted here; the class it answers is
                // ignored.
                xml::FormMarkers(cell);
                std::string form = text::toUtf8(cell);
                // Our variants are separated by "; " and the peer's by ", ", so "a; b" becomes "a,
                // b".
                for (std::size_t at = form.find("; "); at != std::string::npos;
                     at = form.find("; ", at))
                    form.replace(at, 2, ", ");
                rows.push_back(form);
            }
        }
        return tables;
    }

    static inline fs::path* data_ = nullptr;
    static inline TXMLVerb* verb_ = nullptr;
};

TEST_F(VerbisteDefinitionTest, EveryVerbOfThePeerIsInTheDictionary) {
    const std::vector<std::string> verbs = VerbisteVerbs(*data_);
    // The peer's list must be large and match our item count one for one. The four names include
    // accented and hyphenated infinitives.
    ASSERT_GT(verbs.size(), 5000U);
    EXPECT_EQ(verb_->Items().size(), verbs.size());
    for (const char* name : {"aimer", "être", "contre-attaquer", "zézayer"}) {
        bool found = false;
        EXPECT_GT(xml::FindVerb(*verb_, text::toUtf16(name), -1, found), 0) << name;
        EXPECT_TRUE(found) << name;
    }
}

TEST_F(VerbisteDefinitionTest, TenseListHasMoodHeadingsAndIndentedTenses) {
    ASSERT_EQ(verb_->Tenses().size(), static_cast<std::size_t>(kVerbisteTenseLines));
    const std::u16string list = verb_->GetTenseNameList();
    int headings = 0;
    int lines = 0;
    // Lines are split at '\r'. The bound start <= size also takes the last line, which has no '\r'
    // after it.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(u'\r', start);
        if (end == std::u16string::npos) end = list.size();
        const std::u16string_view line(list.data() + start, end - start);
        ++lines;
        // A line without "(" is a mood heading and must not start with a blank. Every other line
        // is a tense, indented by two blanks.
        if (line.find(u'(') == std::u16string_view::npos) {
            ++headings;
            EXPECT_NE(line.front(), u' ') << text::toUtf8(line);
        } else {
            EXPECT_EQ(line.substr(0, 2), u"  ") << text::toUtf8(line);
        }
        start = end + 1;
    }
    EXPECT_EQ(lines, kVerbisteTenseLines);
    EXPECT_EQ(headings, kVerbisteHeadings);
}

TEST_F(VerbisteDefinitionTest, TablesAgreeWithThePeer) {
    struct Case {
        const char* name;
        const char* verb;
    };
    const Case cases[] = {
        {"regular -er", "aimer"},
        {"regular -ir", "finir"},
        {"stem change c/ç", "placer"},
        {"stem change with variants", "dépecer"},
        {"irregular", "prendre"},
        {"irregular, whole infinitive as root", "être"},
        {"irregular, whole infinitive as root", "aller"},
        {"defective", "déchoir"},
        {"defective, impersonal", "falloir"},
        {"hyphenated", "contre-attaquer"},
    };
    std::vector<std::string> verbs;
    for (const Case& c : cases) verbs.emplace_back(c.verb);
    // All verbs go to the peer in one run, and the tables come back in the same order as cases.
    const auto peer = PeerTables(verbs);
    ASSERT_EQ(peer.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // ASSERT stops at any verb whose tables the peer did not print in full.
        ASSERT_EQ(peer[i].size(), static_cast<std::size_t>(kTenses)) << c.name << ": " << c.verb;
        EXPECT_EQ(OurTables(c.verb), peer[i]) << c.name << ": " << c.verb;
    }
}

TEST_F(VerbisteDefinitionTest, VerbNotEndingInItsTemplatesEndingIsLeftOut) {
    const test::ScratchFolder scratch("verbiste-data");
    // The peer's own templates are reused; only the verb list is replaced.
    fs::copy_file(*data_ / "conjugation-fr.xml", scratch / "conjugation-fr.xml");
    // finer and pouvoir do not end in the ending after the colon of their templates, ir and such.
    // That leaves only aimer and finir.
    scratch.write("verbs-fr.xml",
                  "<?xml version=\"1.0\"?>\n<verbs-fr>\n"
                  "<v><i>aimer</i><t>aim:er</t></v>\n"
                  "<v><i>finer</i><t>fin:ir</t></v>\n"
                  "<v><i>pouvoir</i><t>no:such</t></v>\n"
                  "<v><i>finir</i><t>fin:ir</t></v>\n"
                  "</verbs-fr>\n");
    TXMLVerb verb;
    verb.LoadXml(VerbisteDefinitionText(scratch.path()), "small.xml");
    verb.LoadLanguage(text::toUtf16(kVerbisteLanguageName), u"");
    verb.SelectPartOfSpeech(text::toUtf16(kVerbistePartOfSpeech));
    // The word list joins the kept infinitives with '\r', in file order.
    EXPECT_EQ(verb.GetWordList(0), u"aimer\rfinir");
}

}  // namespace
}  // namespace parlan::bench
