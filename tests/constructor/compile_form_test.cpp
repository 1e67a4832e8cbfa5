// The compile window on real widgets: the log as the author sees it, an error that goes back
// to the main window, and the progress bar and Cancel button of a compilation under way.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "constructor/compileform/CompileForm.h"
#include "engine/qpm/reader/qpm_writer.h"
#include "tests/support/scratch_folder.h"

namespace parlan::constructor {
namespace {

// Encodes the lines with qpm::EncodeTextStream, the encoding the compiler reads. The bytes go to
// writeFile viewed as chars, because writeFile takes a string_view.
void writeSource(const std::filesystem::path& path, const std::vector<std::u16string>& lines) {
    const std::vector<std::uint8_t> bytes = qpm::EncodeTextStream(lines);
    test::writeFile(path,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The form's own widgets are checked first: the label has the log as its buddy, and the log is
// read-only, unwrapped and always scrollable. Then a whole compilation runs and its log must match
// line for line.
TEST(CompileForm, ShowsTheLogOfACompilation) {
    test::ScratchFolder folder;
    const std::filesystem::path source = folder / "project.txt";
    writeSource(source, {u"#NAME:English", u"#TENSES", u"0:All tenses", u"#WORDS", u"be",
                         u"0:<html><body>am</body></html>", u"#", u"go", u"#"});
    TCompileForm form;
    form.show();
    auto* panel = form.findChild<QLabel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), QStringLiteral("Compiling project..."));
    auto* log = form.findChild<QPlainTextEdit*>();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(panel->buddy(), log);
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Emptied first so Log() holds only this compilation. The empty first line of the expected log
    // comes from the compilation itself, not from an earlier run.
    form.ClearLog();
    const QString path = QString::fromStdString(source.string());
    form.CompileProject(path);
    // Both lists are joined into one string, so a mismatch prints the whole log at once. The last
    // line is the page of the first word's first tense, which verification reads back.
    EXPECT_EQ(form.Log().join(QLatin1Char('\n')).toStdString(),
              (QStringList{QString(), QStringLiteral("Compiling: ") + path,
                           QStringLiteral("Checking pictures"), QStringLiteral("Processing words:"),
                           QStringLiteral("\tbe"), QStringLiteral("\tgo"), QStringLiteral("READY"),
                           QStringLiteral("File verified:"), QStringLiteral("OK."),
                           QStringLiteral("<html><body>am</body></html>")})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    // The QPM file is written beside the source under the same stem: project.txt gives
    // project.qpm.
    EXPECT_TRUE(std::filesystem::exists(folder / "project.qpm"));
}

// "either/or" holds a slash, which a word may not contain. The compilation stops at that word, and
// its error escapes CompileProject as an exception that names the word in quotes.
TEST(CompileForm, AnErrorGoesToTheCallerWithTheLogSoFar) {
    test::ScratchFolder folder;
    const std::filesystem::path source = folder / "project.txt";
    writeSource(source, {u"#NAME:English", u"#TENSES", u"0:All tenses", u"#WORDS", u"be",
                         u"0:<html><body>am</body></html>", u"#", u"either/or",
                         u"0:<html><body>x</body></html>", u"#"});
    TCompileForm form;
    form.SetAutoCorrect(false);
    form.show();
    try {
        form.CompileProject(QString::fromStdString(source.string()));
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("\"either/or\""), std::string::npos)
            << error.what();
    }
    const QStringList log = form.Log();
    ASSERT_FALSE(log.isEmpty());
    // The word's tab-indented line is logged before the word is refused, so it closes the log, and
    // READY never appears.
    EXPECT_EQ(log.last(), QStringLiteral("\teither/or"));
    EXPECT_FALSE(log.contains(QStringLiteral("READY")));
}

// A project large enough that compiling it takes a good while: many words, a page each.
std::vector<std::u16string> manyWords(int count) {
    // Four header lines, then three lines per word: the name, one tense-0 page and the closing
    // "#". So manyWords(3) gives 13 lines. The number repeated inside each page keeps every page
    // distinct.
    std::vector<std::u16string> lines{u"#NAME:English", u"#TENSES", u"0:All tenses", u"#WORDS"};
    for (int i = 0; i < count; ++i) {
        const std::u16string n = QString::number(i).toStdU16String();
        lines.push_back(u"word" + n);
        lines.push_back(u"0:<html><body><p>The page of word " + n + u", long enough to be " +
                        u"compressed like a real one: " + n + n + n + u"</p></body></html>");
        lines.emplace_back(u"#");
    }
    return lines;
}

TEST(CompileForm, TheProgressBarRunsToTheEndOfACompilation) {
    test::ScratchFolder folder;
    const std::filesystem::path source = folder / "project.txt";
    writeSource(source, manyWords(50));
    TCompileForm form;
    form.show();
    auto* bar = form.findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    auto* cancel = form.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Compilation progress"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(cancel->accessibleName(), cancel->text());
    EXPECT_FALSE(cancel->isEnabled()) << "nothing to cancel before a compilation";

    // The spy keeps every value the bar takes during the blocking CompileProject call. The lambda
    // samples the Cancel button at each move, because the test has no other moment to look at it
    // while the compilation runs.
    QSignalSpy moved(bar, &QProgressBar::valueChanged);
    bool cancelEnabledDuring = false;
    QObject::connect(bar, &QProgressBar::valueChanged, bar,
                     [&] { cancelEnabledDuring = cancelEnabledDuring || cancel->isEnabled(); });
    // true means the compilation ran to its end; the cancel test below expects false after Cancel
    // is clicked.
    EXPECT_TRUE(form.CompileProject(QString::fromStdString(source.string())));
    EXPECT_EQ(bar->value(), bar->maximum());
    bool between = false;
    for (const QList<QVariant>& values : moved) {
        const int value = values.at(0).toInt();
        // A value strictly between minimum and maximum proves that at least one report came from
        // inside the source, not only the final one.
        between = between || (value > bar->minimum() && value < bar->maximum());
    }
    EXPECT_TRUE(between) << "the bar moves through the source, not only to its end";
    EXPECT_TRUE(cancelEnabledDuring);
    EXPECT_FALSE(cancel->isEnabled()) << "nothing to cancel once the compilation has ended";
    EXPECT_TRUE(form.Log().contains(QStringLiteral("OK.")));
}

TEST(CompileForm, CancelStopsTheCompilationAndLeavesThePreviousFileAsItWas) {
    test::ScratchFolder folder;
    const std::filesystem::path source = folder / "project.txt";
    const QString path = QString::fromStdString(source.string());
    writeSource(source, manyWords(3));
    TCompileForm form;
    form.show();
    // A first good compilation gives the file that the cancelled one must leave byte for byte as
    // it is.
    ASSERT_TRUE(form.CompileProject(path));
    const std::string previous = test::readFile(folder / "project.qpm");
    ASSERT_FALSE(previous.empty());

    // 40000 words make the compilation long enough for the event loop to run while it is still
    // going.
    writeSource(source, manyWords(40000));
    auto* bar = form.findChild<QProgressBar*>();
    auto* cancel = form.findChild<QPushButton*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(cancel, nullptr);
    // Clicked the first time the compilation lets the window take input.
    int clickedAt = -1;
    // A zero-delay single shot fires only when events are processed, which here happens inside
    // CompileProject. clickedAt stays -1 if that never happens; otherwise it records how far the
    // bar had come.
    QTimer::singleShot(0, cancel, [&] {
        clickedAt = bar->value();
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    form.ClearLog();
    EXPECT_FALSE(form.CompileProject(path)) << "the compilation ran to its end";
    ASSERT_GE(clickedAt, 0) << "the window never took input during the compilation";
    // The click came before the end, and the bar stopped where the compilation did rather than
    // running on to its maximum.
    EXPECT_LT(clickedAt, bar->maximum());
    EXPECT_LT(bar->value(), bar->maximum());
    EXPECT_FALSE(cancel->isEnabled());

    EXPECT_EQ(test::readFile(folder / "project.qpm"), previous)
        << "a cancelled compilation changes nothing";
    // Only the source and the older QPM file remain, so whatever the cancelled compilation had
    // written was removed.
    EXPECT_EQ(test::entryNames(folder.path()),
              (std::vector<std::string>{"project.qpm", "project.txt"}))
        << "nothing of the cancelled compilation is left behind";
    const QStringList log = form.Log();
    EXPECT_EQ(log.last(), QStringLiteral("Compilation cancelled; the QPM file was not changed."));
    EXPECT_FALSE(log.contains(QStringLiteral("READY")));
}

}  // namespace
}  // namespace parlan::constructor
