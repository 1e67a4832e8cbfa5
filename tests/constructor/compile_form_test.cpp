// The compile window on real widgets: the log as the author sees it and an error that goes back
// to the main window.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <filesystem>

#include "constructor/compiler/CompileForm.h"
#include "engine/qpm/qpm_writer.h"
#include "tests/support/scratch_folder.h"

namespace parlan::constructor {
namespace {

void writeSource(const std::filesystem::path& path, const std::vector<std::u16string>& lines) {
    const std::vector<std::uint8_t> bytes = qpm::EncodeTextStream(lines);
    test::writeFile(path,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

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

    form.ClearLog();
    const QString path = QString::fromStdString(source.string());
    form.CompileProject(path);
    EXPECT_EQ(form.Log().join(QLatin1Char('\n')).toStdString(),
              (QStringList{QString(), QStringLiteral("Compiling: ") + path,
                           QStringLiteral("Checking pictures"), QStringLiteral("Processing words:"),
                           QStringLiteral("\tbe"), QStringLiteral("\tgo"), QStringLiteral("READY"),
                           QStringLiteral("File verified:"), QStringLiteral("OK."),
                           QStringLiteral("<html><body>am</body></html>")})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    EXPECT_TRUE(std::filesystem::exists(folder / "project.qpm"));
}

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
    EXPECT_EQ(log.last(), QStringLiteral("\teither/or"));
    EXPECT_FALSE(log.contains(QStringLiteral("READY")));
}

}  // namespace
}  // namespace parlan::constructor
