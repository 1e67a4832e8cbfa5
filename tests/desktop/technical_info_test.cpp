/*
 * Checks the texts behind the program's technical report. These are the program title and
 * four-part file version derived from PARLAN_VERSION_STRING, the operating-system line, and the
 * line-by-line report built from settings, the active language and ReportFacts. It also checks the
 * error-report page into which WriteErrorReport places that report twice, once as a hidden form
 * field's value and once as a visible paragraph, each with its own escaping.
 */
#include "desktop/core/report/TechnicalInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include "parlan_version.h"
#include "tests/desktop/desktop_fixture.h"

namespace parlan::desktop {
namespace {

using TechnicalInfoTest = testing::DesktopTest;

// The title keeps only the first two dot-separated parts, so "7.0.0" gives "FreeParlan 7.0", while
// ProgramVersion returns the whole string.
TEST(ProgramTitle, MajorAndMinorOfTheBuildVersion) {
    const QStringList parts = QString(PARLAN_VERSION_STRING).split('.');
    EXPECT_EQ(ProgramTitle(), "FreeParlan " + parts[0] + "." + parts[1]);
    EXPECT_EQ(ProgramVersion(), PARLAN_VERSION_STRING);
}

TEST(ProgramTitle, FileVersionHasFourNumbers) {
    struct Case {
        const char* name;
        const char* version;
        const char* text;
    };
    const Case cases[] = {
        {"three numbers", "7.0.0", "7.0.0.0"},
        {"two numbers", "7.1", "7.1.0.0"},
        {"five numbers", "1.2.3.4.5", "1.2.3.4"},
        {"not a number", "7.x.2", "7.0.2.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileVersionText(c.version), c.text) << c.name;
}

// The kernel type is compared without case, and the kernel version must appear as QSysInfo gives
// it.
TEST(OSVersion, NamesTheKernel) {
    EXPECT_TRUE(OSVersionText().startsWith(QSysInfo::kernelType(), Qt::CaseInsensitive));
    EXPECT_TRUE(OSVersionText().contains(QSysInfo::kernelVersion()));
}

// facts pins the version, system, engine and date so the report is fixed. The first-use date is
// today less daysSinceFirstUse: 5 March 2024 less 10 days, across the leap day, is 24.2.2024,
// written day.month.year without leading zeros. The version 7.0.0 is shown in its four-part form
// 7.0.0.0.
TEST_F(TechnicalInfoTest, ReportLinesInOrder) {
    TParlanSettings settings;
    settings.installation = "full";
    settings.usageCount = 3;
    settings.daysSinceFirstUse = 10;
    TParlanLanguage language;
    language.silcode = "SPN";
    language.name = "Spanish";
    language.progId = "lexmon5xml.languages";
    language.filePath = "/home/u/spanish.xml";
    ReportFacts facts;
    facts.version = "7.0.0";
    facts.operatingSystem = "Linux 6.1.0 #1 SMP";
    facts.webEngine = false;
    facts.today = QDate(2024, 3, 5);

    const QStringList expected = {
        "Versions:",
        "\tfull installation.",
        "\tFreeParlan v. 7.0.0.0, copyright 2024 the FreeParlan developers; ",
        "Operating system:",
        "\tLinux 6.1.0 #1 SMP",
        "\tPage producer: <internal>.",
        "Additional COM object information",
        "",
        "Active language:",
        "\tSPN (Spanish): lexmon5xml.languages[/home/u/spanish.xml] ",
        "Usage (count):",
        "\t3",
        "\t24.2.2024 (10 days)",
    };
    // Lines are joined by CR LF, and the last one ends with CR LF too.
    EXPECT_EQ(TechnicalReport(settings, language, facts), expected.join("\r\n") + "\r\n");

    facts.webEngine = true;
    settings.daysSinceFirstUse = 0;
    // Splitting on CR LF leaves an empty last item after the final break, hence one more item than
    // the expected lines.
    const QStringList lines = TechnicalReport(settings, TParlanLanguage{}, facts).split("\r\n");
    ASSERT_EQ(lines.size(), expected.size() + 1);
    // With the web engine in use, the page producer line names it.
    EXPECT_EQ(lines[5], "\tPage producer: Qt WebEngine.");
    // With an empty language each field is empty, but the punctuation around the fields stays.
    EXPECT_EQ(lines[9], "\t (): [] ");
    // Zero days gives today's date itself.
    EXPECT_EQ(lines[12], "\t5.3.2024 (0 days)");
}

// The two places the report lands in the page: the hidden field's value and the paragraph.
struct Placed {
    QString value;
    QString paragraph;
};

// The field's value is taken up to the first double quote, which is why quotes in the report must
// not reach it. The paragraph pattern runs across lines and, with inverted greediness, stops at
// the first </p>. A pattern that finds nothing gives an empty capture.
Placed placed(const QString& page) {
    static const QRegularExpression field(
        QStringLiteral("<input type=\"hidden\" name=\"technicalinfo\" value=\"([^\"]*)\">"));
    static const QRegularExpression paragraph(QStringLiteral("<p class=\"style1\">(.*)</p>"),
                                              QRegularExpression::DotMatchesEverythingOption |
                                                  QRegularExpression::InvertedGreedinessOption);
    return {field.match(page).captured(1), paragraph.match(page).captured(1)};
}

// A non-empty message comes first as "Error message: <message>." and a CR LF. The hidden value
// keeps the report's CR LF and tabs; only quotes become apostrophes and markup characters are
// escaped. The paragraph additionally turns CR LF into <br> and a tab into two &nbsp;. A # is
// written as &#35;, so a report naming #TECHNICAL1 cannot be taken for a placeholder.
TEST_F(TechnicalInfoTest, ErrorReportEscapesTheReportInBothPlaces) {
    struct Case {
        const char* name;
        QString message;
        QString report;
        QString value;
        QString paragraph;
    };
    const Case cases[] = {
        {"quotes become apostrophes", "Bad \"word\"", "\tline\r\n",
         "Error message: Bad 'word'.\r\n\tline\r\n",
         "Error message: Bad 'word'.<br>&nbsp;&nbsp;line<br>"},
        {"markup in a language name", "", "\tX (<b>Tom & Jerry</b>): \r\n",
         "\tX (&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;): \r\n",
         "&nbsp;&nbsp;X (&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;): <br>"},
        {"a path naming a placeholder", "", "[/tmp/#TECHNICAL1 \"q\".xml]",
         "[/tmp/&#35;TECHNICAL1 'q'.xml]", "[/tmp/&#35;TECHNICAL1 'q'.xml]"},
    };
    const QString file = QDir(folder("data/freeparlan/html")).filePath("errorreport-42-0.html");
    for (const Case& c : cases) {
        // The path of the page written is returned, here the file asked for.
        const QString path = WriteErrorReport(file, c.message, c.report);
        EXPECT_EQ(path, file) << c.name;
        const QString page = QString::fromUtf8(readBytes(path));
        const Placed got = placed(page);
        EXPECT_EQ(got.value, c.value) << c.name;
        EXPECT_EQ(got.paragraph, c.paragraph) << c.name;
        // No placeholder may be left, whether it came from the page or from the report.
        EXPECT_FALSE(page.contains("#TECHNICAL")) << c.name;
        // The page uses CR LF throughout, including the lines the report brought.
        EXPECT_FALSE(page.contains(QRegularExpression("[^\\r]\\n"))) << c.name;
    }
}

// The page carries a form with name, email and description fields that posts to the mail center,
// plus the texts around it.
TEST_F(TechnicalInfoTest, ErrorReportPageHasTheForm) {
    const QString page = QString::fromUtf8(readBytes(WriteErrorReport(
        QDir(folder("html")).filePath("errorreport-42-0.html"), QString(), "\treport\r\n")));
    for (const char* part :
         {"<title>Error report</title>", "<h1>Error report</h1>",
          "Fill in the following information and press submit button.",
          "<form name=\"form1\" method=\"post\"", "/windowsparlan/system/mailcenter.asp\"",
          "Your name:", "<input name=\"name\" type=\"text\" size=\"60\">",
          "Your email:", "<input name=\"email\" type=\"text\" size=\"60\">",
          "Error description:", "<textarea name=\"message\" cols=\"60\" rows=\"5\">",
          "Following information will also be sent:",
          "<input type=\"submit\" name=\"Submit\" value=\"Submit\">", "<p>&nbsp;</p>"})
        EXPECT_TRUE(page.contains(part)) << part;
    // A folder that does not exist makes the write throw instead of returning a path.
    EXPECT_THROW(
        WriteErrorReport(QDir(folder("html")).filePath("missing/errorreport-42-0.html"), "m", "r"),
        std::runtime_error);
}

}  // namespace
}  // namespace parlan::desktop
