// The walk client of the conjugation-walk benchmark, run as the benchmark runs it: a process of
// its own over the registered XML engine. What it reports is checked against the same walk made
// in this process with plain late-bound calls, headings told apart by their tense count.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/french_like_definition.h"
#include "engine_fixture.h"
#include "platform/automation/client.h"
#include "platform/text/utf.h"
#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using parlan::ole::Arg;
using parlan::ole::Object;
using parlan::testing::binDir;

// Each count starts at -1 so a summary that was never parsed from the client's output stays
// recognisable; FailsWithAReason relies on words staying -1.
struct Summary {
    long long words = -1;
    long long lines = -1;
    long long headings = -1;
    long long characters = -1;
    std::string checksum;
};

// The checksum is left out, so a run with --no-checksum, whose checksum reads "none", still equals
// the in-process walk; checksums are compared on their own.
bool operator==(const Summary& a, const Summary& b) {
    return a.words == b.words && a.lines == b.lines && a.headings == b.headings &&
           a.characters == b.characters;
}

// gtest calls PrintTo to show a Summary when an EXPECT_EQ on two of them fails.
void PrintTo(const Summary& s, std::ostream* out) {
    *out << "words=" << s.words << " lines=" << s.lines << " headings=" << s.headings
         << " html_chars=" << s.characters << " checksum=" << s.checksum;
}

// status stays -1 until runCommand returns; errors holds everything the client wrote to its
// standard error.
struct ClientRun {
    int status = -1;
    Summary summary;
    std::string errors;
};

fs::path spanish() {
    return fs::path(PARLAN_SOURCE_DIR) / "samples" / "spanish.xml";
}

class WalkClient : public parlan::testing::EngineTest {
protected:
    // Runs the walk_client program from the binary folder through runCommand, sending standard
    // output and standard error to files in the scratch folder, then reads both back.
    ClientRun walk(const std::string& arguments) {
        const fs::path out = scratch_ / "walk.out";
        const fs::path err = scratch_ / "walk.err";
        ClientRun run;
        run.status =
            parlan::testing::runCommand((binDir() / "walk_client").string() + " " + arguments +
                                        " >" + out.string() + " 2>" + err.string());
        run.errors = parlan::test::readFile(err);
        const std::string text = parlan::test::readFile(out);
        // 17 bytes hold the sixteen characters that %16s may store and the terminating zero.
        char checksum[17] = {};
        Summary& s = run.summary;
        // All five fields must match, in this order and under these keys, for the summary to be
        // filled; any other output, an empty one included, leaves every count at -1 and the
        // checksum empty.
        if (std::sscanf(text.c_str(),
                        "words=%lld tense_lines=%lld headings=%lld html_chars=%lld checksum=%16s",
                        &s.words, &s.lines, &s.headings, &s.characters, checksum) == 5)
            s.checksum = checksum;
        return run;
    }

    // The html folder in scratch with its trailing "/", passed both to the client and to the
    // in-process root.
    std::string html() const { return (scratch_ / "html").string() + "/"; }

    // The same walk in this process; a heading is a line whose Tenses count 0.
    Summary walkInProcess(const fs::path& definition, std::vector<std::u16string> only = {}) {
        Object root = parlan::ole::createObject(u"lexmon5xml.languages");
        root.put(u"htmldir", Arg(parlan::text::toUtf16(html())));
        root.put(u"stringdata", Arg(parlan::text::toUtf16(definition.string())));
        const Object language = root.getObject(u"Item", {Arg(0)});
        const Object words =
            language.getObject(u"PartsOfSpeech").getObject(u"Item", {Arg(0)}).getObject(u"Words");
        const std::int32_t count = words.get(u"Count").toInt();
        language.getObject(u"ActiveWord").put(u"partofspeechid", Arg(0));
        if (only.empty()) {
            for (std::int32_t i = 0; i < count; ++i)
                only.push_back(words.getObject(u"Item", {Arg(i)}).get(u"Name").toString());
        }
        // Counts start at 0 here, unlike the -1 of a client summary that was not parsed.
        Summary s{0, 0, 0, 0, {}};
        for (const std::u16string& name : only) {
            const Object active = language.getObject(u"ActiveWord");
            active.put(u"Name", Arg(name));
            const Object lines = active.getObject(u"TenseNames");
            const std::int32_t n = lines.get(u"Count").toInt();
            // Each line of the tense list adds to lines; a line with no tenses adds to headings,
            // any other adds the length of its tense 0 HTML, in UTF-16 code units, to characters.
            for (std::int32_t i = 0; i < n; ++i) {
                const Object tenses = lines.getObject(u"Item", {Arg(i)}).getObject(u"Tenses");
                if (tenses.get(u"Count").toInt() == 0) {
                    ++s.headings;
                } else {
                    s.characters += static_cast<long long>(
                        tenses.getObject(u"Item", {Arg(0)}).get(u"HTML").toString().size());
                }
                ++s.lines;
            }
            ++s.words;
        }
        return s;
    }
};

TEST_F(WalkClient, ReadsTheTableOfEveryTenseOfEveryWord) {
    ASSERT_EQ(registerEngines(), 0);
    // A definition of 30 words, checked below: each gives 11 tense lines and no heading, so lines
    // must come to 330.
    const fs::path definition = parlan::bench::FrenchLikeDefinition(scratch_, 30);
    const ClientRun checked = walk(definition.string() + " " + html());
    ASSERT_EQ(checked.status, 0) << checked.errors;
    const Summary expected = walkInProcess(definition);
    EXPECT_EQ(expected.words, 30);
    EXPECT_EQ(expected.lines, 30 * 11);
    EXPECT_EQ(expected.headings, 0);
    EXPECT_GT(expected.characters, 30 * 51 * 100) << "about a hundred characters a form";
    EXPECT_EQ(checked.summary, expected);
    EXPECT_EQ(checked.summary.checksum.size(), 16U);

    // The same tables give the same checksum; without it the counts stay.
    const ClientRun again = walk(definition.string() + " " + html());
    // A second run over the same files must give the same checksum.
    EXPECT_EQ(again.summary.checksum, checked.summary.checksum);
    const ClientRun unchecked = walk("--no-checksum " + definition.string() + " " + html());
    ASSERT_EQ(unchecked.status, 0) << unchecked.errors;
    EXPECT_EQ(unchecked.summary, expected);
    EXPECT_EQ(unchecked.summary.checksum, "none");
}

TEST_F(WalkClient, CountsHeadingsAndTakesTheWordsOfAFile) {
    ASSERT_EQ(registerEngines(), 0);
    const fs::path words = scratch_ / "words.txt";
    // The word file has an empty line and a CR LF line end; the in-process walk is given the three
    // words alone, so the client must pass over the blank line and the CR to match it.
    parlan::test::writeFile(words, "hablar\nser\n\ncomer\r\n");
    const ClientRun run =
        walk("--words " + words.string() + " " + spanish().string() + " " + html());
    ASSERT_EQ(run.status, 0) << run.errors;
    const Summary expected = walkInProcess(spanish(), {u"hablar", u"ser", u"comer"});
    EXPECT_EQ(expected.words, 3);
    EXPECT_GT(expected.headings, 0) << "the sample's tense list has headings";
    EXPECT_EQ(run.summary, expected);
}

TEST_F(WalkClient, FailsWithAReason) {
    struct Case {
        const char* name;
        bool registered;
        std::string arguments;
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {"engine not registered", false, spanish().string() + " /tmp/", 1, "lexmon5xml.languages"},
        {"no such definition", true, "/nonexistent/definition.xml /tmp/", 1, "no language in"},
        {"no such word list", true, "--words /nonexistent/words " + spanish().string() + " /tmp/",
         1, "cannot read"},
        {"a definition but no html folder", true, spanish().string(), 2, "usage"},
        {"an unknown option", true, "--fast " + spanish().string() + " /tmp/", 2, "usage"},
    };
    // Registration happens once, at the first case that needs it; the unregistered case therefore
    // has to stay first in the table.
    bool registered = false;
    for (const Case& c : cases) {
        if (c.registered && !registered) {
            ASSERT_EQ(registerEngines(), 0);
            registered = true;
        }
        const ClientRun run = walk(c.arguments);
        // Status 1 is expected for a failure met while walking and 2 for a usage error; the reason
        // is a substring that must appear in standard error.
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.errors.find(c.reason), std::string::npos) << c.name << ": " << run.errors;
        EXPECT_EQ(run.summary.words, -1) << c.name << ": no summary";
    }
}

}  // namespace
