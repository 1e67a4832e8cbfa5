/*
 * Checks how WriteStyleSheet turns the settings' fonts into style.css in the fixture's html
 * folder. It covers the built-in template's rules and line breaks, and the %FONTn% placeholders
 * that FontStringToCSS fills. It also covers expert mode writing the user's own CSS, the fallback
 * when the folder's template cannot be read, and the errors that reach the caller. Each test
 * writes the template it needs into the folder through writeTemplate, and WriteStyleSheet reads it
 * from there.
 */
#include "desktop/core/settings/StyleSheet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "desktop/core/settings/FontString.h"
#include "desktop/core/settings/Settings.h"
#include "platform/text/convert.h"
#include "tests/desktop/desktop_fixture.h"

namespace parlan::desktop {
namespace {

class StyleSheetTest : public testing::DesktopTest {
protected:
    // Settings are loaded again for each test's new fixture object, so a font changed in one test
    // does not carry into the next.
    void SetUp() override {
        DesktopTest::SetUp();
        html_ = folder("data/freeparlan/html");
        LoadSettings(QString::fromLatin1(kSettingsKey), settings_);
    }
    // ASSERT_TRUE here returns only from this helper, not from the calling test, so a failed open
    // shows up as this failure plus the later checks.
    void writeTemplate(const QByteArray& bytes) {
        QFile file(QDir(html_).filePath("style_template.css"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The program's own template, read from its resource and not from the folder; tests copy it
    // into the folder when they need the real rules.
    QByteArray templateResource() { return readBytes(QString::fromLatin1(kStyleTemplateResource)); }

    QString html_;
    TParlanSettings settings_;
};

// The built-in template must keep exactly these 23 rules in this order, use only CR LF line
// breaks, and open with the BODY rule holding %FONT7%.
TEST_F(StyleSheetTest, TemplateHasTheRulesInOrder) {
    const QString text = QString::fromUtf8(templateResource());
    const QStringList expected = {"BODY",         "P",        "P a",        "P a:hover",
                                  "P a:visited",  "a",        "a:hover",    "a:visited",
                                  "h1",           "h2",       "h3",         "h4",
                                  "hr",           ".normal",  ".irregular", ".orto",
                                  ".archaic",     ".notused", ".pronoun",   "table.verbtable",
                                  "td.verbtable", "th",       ".mini"};
    QStringList selectors;
    // A selector is the text before " {" at the start of the text or right after a CR LF; the lazy
    // capture stops at the first " {", so "P a:hover {" yields "P a:hover".
    static const QRegularExpression rule(QStringLiteral("(?:^|\\r\\n)([^\\r\\n{]+?) \\{"));
    for (auto it = rule.globalMatch(text); it.hasNext();) selectors << it.next().captured(1);
    EXPECT_EQ(selectors, expected);
    // Any LF without a CR just before it counts as a bare line feed.
    EXPECT_FALSE(text.contains(QRegularExpression("[^\\r]\\n"))) << "bare line feed";
    EXPECT_TRUE(text.startsWith("BODY {\r\n%FONT7%\r\n}\r\n"));
}

// fonts[i] fills %FONT(i+1)%, so fonts[0] goes into .normal and fonts[6] into BODY, whose rule
// holds %FONT7%. fonts[7] has no placeholder in the template.
TEST_F(StyleSheetTest, FontsReplaceThePlaceholders) {
    writeTemplate(templateResource());
    settings_.fonts[1] = "\"Times New Roman\", 12, [Bold|Italic], [clNavy]";
    // This is no valid font string, so the write succeeds only if a font with no placeholder is
    // left unparsed.
    settings_.fonts[7] = "not used, so never parsed";
    const QString path = WriteStyleSheet(html_, settings_);
    EXPECT_EQ(path, QDir(html_).filePath("style.css"));
    const QString css = QString::fromUtf8(readBytes(path));

    EXPECT_FALSE(css.contains("%FONT", Qt::CaseInsensitive));
    // Rule selectors in font order: the block for selectors[i] must hold exactly the CSS of
    // fonts[i] between its braces.
    const char* const selectors[7] = {".normal",  ".irregular", ".orto", ".archaic",
                                      ".notused", ".pronoun",   "BODY"};
    for (int i = 0; i < 7; ++i) {
        const QString block =
            QString(selectors[i]) + " {\r\n" + FontStringToCSS(settings_.fonts[i]) + "\r\n}\r\n";
        EXPECT_TRUE(css.contains(block)) << selectors[i];
    }
    // The family from fonts[1] is written with fallback families after it.
    EXPECT_TRUE(css.contains("\tfont-family: Times New Roman, Times, serif;\r\n"));
    EXPECT_TRUE(css.endsWith(".mini { font-size: 8pt; font-weight: normal; color: #808080 }\r\n"));
    // Neither a lone LF nor a lone CR may be left anywhere in the output.
    EXPECT_FALSE(css.contains(QRegularExpression("[^\\r]\\n|\\r[^\\n]")));
}

TEST_F(StyleSheetTest, PlaceholdersMatchInAnyCaseAndLineBreaksBecomeCrLf) {
    // A lowercase and a mixed-case placeholder, all three kinds of line break, one placeholder
    // used twice and no break at the end. Each placeholder is filled whatever its case, every
    // break becomes CR LF, and a final CR LF is added.
    writeTemplate("a {\n%font1%\n}\rb {\r\n%Font2% %FONT1%\n}");
    settings_.fonts[0] = "\"A\", 9, [], [clBlack]";
    settings_.fonts[1] = "\"B\", 11, [Bold], [clRed]";
    const QString css = QString::fromUtf8(readBytes(WriteStyleSheet(html_, settings_)));
    const QString one = FontStringToCSS(settings_.fonts[0]);
    const QString two = FontStringToCSS(settings_.fonts[1]);
    EXPECT_EQ(css, "a {\r\n" + one + "\r\n}\r\nb {\r\n" + two + " " + one + "\r\n}\r\n");
}

// In expert mode fontsCSS is written as it stands except for line breaks. LF becomes CR LF, a
// final CR LF is added unless one is already there, an empty text gives an empty file, and a
// non-ASCII character is written as its UTF-8 bytes.
TEST_F(StyleSheetTest, ExpertModeWritesTheOwnCss) {
    struct Case {
        const char* name;
        QString fontsCSS;
        QByteArray file;
    };
    const Case cases[] = {
        {"the default", QString(QChar(0xF6)), "\xC3\xB6\r\n"},
        {"own rules", "body { color: red }\nP {}", "body { color: red }\r\nP {}\r\n"},
        {"already ends with a line break", "x {}\r\n", "x {}\r\n"},
        {"empty", "", ""},
    };
    // In expert mode the fonts are not parsed, so the broken font string below must not throw.
    settings_.fontsExpertMode = true;
    settings_.fonts[0] = "broken";  // never read in expert mode
    for (const Case& c : cases) {
        settings_.fontsCSS = c.fontsCSS;
        EXPECT_EQ(readBytes(WriteStyleSheet(html_, settings_)), c.file) << c.name;
    }
    // Expert mode needs no template, and none is left in the folder.
    EXPECT_FALSE(QFile::exists(QDir(html_).filePath("style_template.css")));
}

// The template in the data folder is the user's to edit, and may be anything: only a regular
// file within the limit is read. In place of anything else the style sheet is made from the
// program's own template and the user is told which file was passed over and why.
TEST_F(StyleSheetTest, ATemplateThatIsNoRegularFileOfBoundedSizeGivesWayToTheBuiltInOne) {
    const QString templatePath = QDir(html_).filePath("style_template.css");
    // The same path in the local 8-bit file name encoding, for the POSIX and std::filesystem calls
    // below.
    const std::string target = QFile::encodeName(templatePath).toStdString();
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;  ///< what the message says; empty when the file itself is read
    };
    const Case cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0); }, "is not a regular file"},
        {"link to a device", [&] { std::filesystem::create_symlink("/dev/zero", target); },
         "is not a regular file"},
        {"larger than the limit",
         [&] {
             writeTemplate(".normal {\r\n%FONT1%\r\n}\r\n");
             // One byte past kMaxStyleTemplateBytes, the smallest size that is refused.
             std::filesystem::resize_file(target, kMaxStyleTemplateBytes + 1);
         },
         "is larger than 4 MB"},
        {"a template of the user's own", [&] { writeTemplate(".mine {\r\n%FONT1%\r\n}\r\n"); }, ""},
    };
    for (const Case& c : cases) {
        // Clears what the previous case made; for the symlink, std::filesystem::remove deletes the
        // link itself and leaves /dev/zero alone.
        std::filesystem::remove(target);
        c.make();
        QString problem;
        const QString css =
            QString::fromUtf8(readBytes(WriteStyleSheet(html_, settings_, &problem)));
        // An empty why marks the one case where the user's own file is read and no problem is
        // reported.
        if (*c.why == '\0') {
            EXPECT_TRUE(problem.isEmpty()) << c.name << ": " << problem.toStdString();
            EXPECT_TRUE(css.startsWith(QStringLiteral(".mine {"))) << c.name;
            continue;
        }
        // The problem text must name the passed-over file and say why it was passed over.
        EXPECT_TRUE(problem.contains(templatePath)) << c.name << ": " << problem.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1String(c.why)))
            << c.name << ": " << problem.toStdString();
        // The built-in template's rules, filled with the fonts.
        EXPECT_TRUE(css.contains(QStringLiteral(".pronoun"))) << c.name;
        EXPECT_FALSE(css.contains(QStringLiteral("%FONT"), Qt::CaseInsensitive)) << c.name;
        // The fallback's output stays small, showing that the oversized file's content did not get
        // into it.
        EXPECT_LT(css.size(), 64 * 1024) << c.name;
    }
}

TEST_F(StyleSheetTest, FailuresReachTheCaller) {
    // Before any template is written to the folder, the call throws and creates no style.css.
    EXPECT_THROW(WriteStyleSheet(html_, settings_), std::runtime_error);
    EXPECT_FALSE(QFile::exists(QDir(html_).filePath("style.css")));

    writeTemplate(".normal {\r\n%FONT1%\r\n}\r\n");
    // The size field is not a number, so converting fonts[0] fails.
    settings_.fonts[0] = "\"Arial\", big, [], [clBlack]";
    // The message names the font by its 1-based key, font1 for fonts[0], and quotes the bad value.
    try {
        WriteStyleSheet(html_, settings_);
        ADD_FAILURE() << "a size that is no number was written";
    } catch (const ConvertError& error) {
        // Which of the fonts holds the value, and the value.
        EXPECT_STREQ(error.what(), "font1: 'big' is not a valid integer value");
    }
    // A failed conversion leaves no partial style.css behind.
    EXPECT_FALSE(QFile::exists(QDir(html_).filePath("style.css")));

    settings_.fontsExpertMode = true;
    // Even in expert mode, which reads no template, a target folder that does not exist makes the
    // write throw.
    EXPECT_THROW(WriteStyleSheet(QDir(html_).filePath("missing"), settings_), std::runtime_error);
}

}  // namespace
}  // namespace parlan::desktop
