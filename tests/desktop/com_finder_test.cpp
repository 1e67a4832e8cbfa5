/*
 * Checks how TCOMFinder finds COM classes in a test registry. Its regular expression is anchored
 * at both ends and matched against key names under the classes root without regard to letter case.
 * Each match is reported with its in-process server path and whether an object can be created. The
 * fixture registers the two engine libraries from the binary folder with the parlanreg tool, and
 * some tests then change that registration before they construct a finder. A report entry is a
 * tab, the ProgID, "; OK." or "; Failure.", CRLF, two tabs, the server path and CRLF.
 */
#include "desktop/core/report/COMFinder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "desktop/core/report/TechnicalInfo.h"
#include "platform/registry/registry.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/e2e/engine_fixture.h"

namespace parlan::desktop {
namespace {

using registry::Root;

TEST(COMFinderPattern, AnchorsBothEnds) {
    struct Case {
        const char* name;
        const char* pattern;
        const char* anchored;
    };
    // A caret or dollar is added only where that end lacks one: "abc$" gains just the caret, and a
    // dollar in the middle, as in "a$b", does not count as the end.
    const Case cases[] = {
        {"bare", "lexmon.*.languages", "^lexmon.*.languages$"},
        {"has its start", "^abc", "^abc$"},
        {"has its end", "abc$", "^abc$"},
        {"has both", "^abc$", "^abc$"},
        {"dollar inside", "a$b", "^a$b$"},
        {"dollar inside and at the end", "a$b$", "^a$b$$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCOMFinder::AnchoredPattern(c.pattern), c.anchored) << c.name;
}

class COMFinderTest : public testing::DesktopTest {
protected:
    // Registers both engine libraries with parlanreg and throws its output away; a non-zero exit
    // status stops the calling test.
    void registerEngines() {
        ASSERT_EQ(testing::runCommand((testing::binDir() / "parlanreg").string() + " " +
                                      library("xml") + " " + library("qpm") + " >/dev/null"),
                  0);
    }
    static std::string library(const std::string& kind) {
        return (testing::binDir() / ("lexmon5" + kind + ".so")).string();
    }
    // Builds the registry path of a ProgID's in-process server key, so GetClsid must already find
    // the ProgID; it is called only after registerEngines.
    static std::string inproc(const QString& progId) {
        return "CLSID\\" + TCOMFinder::GetClsid(progId).toStdString() + "\\InprocServer32";
    }
};

TEST_F(COMFinderTest, MatchesWholeNamesInAnyCase) {
    registry::edit(Root::ClassesRoot, [](registry::Tree& t) {
        for (const char* key :
             {"Lexmon5xml.Languages", "LEXMON5QPM.LANGUAGES", "lexmonXlanguages", "lexmonlanguages",
              "xlexmon5xml.languages", "lexmon5xml.languages.1", "Other.Thing", ".xml"})
            t.createKey(key);
    });
    // Three keys match: extra text before or after a fitting name, as in "xlexmon5xml.languages"
    // or "lexmon5xml.languages.1", keeps a key out, but letter case does not.
    TCOMFinder finder(kEnginePattern);
    ASSERT_EQ(finder.Count(), 3);
    EXPECT_EQ(finder.ProgIDAt(0), "LEXMON5QPM.LANGUAGES");
    EXPECT_EQ(finder.ProgIDAt(1), "Lexmon5xml.Languages");
    EXPECT_EQ(finder.ProgIDAt(2), "lexmonXlanguages");
    // Keys without a class: no path, no object.
    EXPECT_EQ(finder.Report(),
              "\tLEXMON5QPM.LANGUAGES; Failure.\r\n\t\t\r\n"
              "\tLexmon5xml.Languages; Failure.\r\n\t\t\r\n"
              "\tlexmonXlanguages; Failure.\r\n\t\t\r\n");
}

TEST_F(COMFinderTest, EmptyRegistryAndIndexesPastTheEnd) {
    // With nothing registered, every lookup answers empty or false, negative indexes too, and a
    // pattern that is not a valid expression finds nothing instead of failing.
    TCOMFinder finder(kEnginePattern);
    EXPECT_EQ(finder.Count(), 0);
    EXPECT_EQ(finder.Report(), "");
    EXPECT_EQ(finder.ProgIDAt(0), "");
    EXPECT_EQ(finder.ServerPathAt(3), "");
    EXPECT_FALSE(finder.CanCreateAt(0));
    EXPECT_FALSE(finder.CanCreateAt(-1));
    EXPECT_EQ(TCOMFinder::GetClsid("Nothing.Here"), "");
    EXPECT_FALSE(TCOMFinder::CanCreate("Nothing.Here"));
    EXPECT_EQ(TCOMFinder(QStringLiteral("[unclosed")).Count(), 0);
}

TEST_F(COMFinderTest, FindsAndCreatesBothEngines) {
    registerEngines();
    TCOMFinder finder(kEnginePattern);
    ASSERT_EQ(finder.Count(), 2);
    EXPECT_EQ(finder.ProgIDAt(0), "Lexmon5qpm.Languages");
    EXPECT_EQ(finder.ProgIDAt(1), "Lexmon5xml.Languages");
    EXPECT_TRUE(finder.CanCreateAt(0));
    EXPECT_TRUE(finder.CanCreateAt(1));
    // Looking up the class ID by ProgID ignores letter case.
    EXPECT_FALSE(TCOMFinder::GetClsid("lexmon5XML.languages").isEmpty());
    EXPECT_EQ(finder.Report().toStdString(),
              "\tLexmon5qpm.Languages; OK.\r\n\t\t" + library("qpm") + "\r\n" +
                  "\tLexmon5xml.Languages; OK.\r\n\t\t" + library("xml") + "\r\n");
}

TEST_F(COMFinderTest, RemovedLibraryIsAFailureWithItsPath) {
    registerEngines();
    // The registration stays while the file it names is gone.
    const std::string gone = (scratch_ / "lexmon5qpm.so").string();
    // Overwrites the server key's default value; the report prints this path even when creation
    // fails.
    registry::writeString(Root::ClassesRoot, inproc("Lexmon5qpm.Languages"), "", gone);
    TCOMFinder finder(kEnginePattern);
    ASSERT_EQ(finder.Count(), 2);
    EXPECT_EQ(finder.Report().toStdString(), "\tLexmon5qpm.Languages; Failure.\r\n\t\t" + gone +
                                                 "\r\n" + "\tLexmon5xml.Languages; OK.\r\n\t\t" +
                                                 library("xml") + "\r\n");
}

TEST_F(COMFinderTest, ClassWithoutServerKeyHasAnEmptyPath) {
    registerEngines();
    // Without the InprocServer32 key, the second entry has no path and cannot be created.
    registry::deleteKey(Root::ClassesRoot, inproc("Lexmon5xml.Languages"));
    TCOMFinder finder(kEnginePattern);
    EXPECT_EQ(finder.ServerPathAt(1), "");
    EXPECT_FALSE(finder.CanCreateAt(1));
    EXPECT_TRUE(finder.Report().endsWith("\tLexmon5xml.Languages; Failure.\r\n\t\t\r\n"));
}

TEST_F(COMFinderTest, CodeBaseFollowsThePath) {
    registerEngines();
    // GetServerPath puts a CodeBase value on a line of its own after the path, indented like the
    // report's path lines.
    registry::writeString(Root::ClassesRoot, inproc("Lexmon5xml.Languages"), "CodeBase",
                          "file:///opt/engines");
    EXPECT_EQ(TCOMFinder::GetServerPath("Lexmon5xml.Languages").toStdString(),
              library("xml") + "\r\n\t\tfile:///opt/engines");
}

TEST_F(COMFinderTest, TechnicalReportListsTheEngines) {
    registerEngines();
    TParlanSettings settings;
    // The technical report holds the finder's report between the COM heading and the active
    // language section.
    const QString report = TechnicalReport(settings, TParlanLanguage{}, ReportFacts{});
    const QString engines = TCOMFinder(kEnginePattern).Report();
    ASSERT_FALSE(engines.isEmpty());
    EXPECT_TRUE(report.contains("Additional COM object information\r\n" + engines +
                                "\r\nActive language:\r\n"));
}

}  // namespace
}  // namespace parlan::desktop
