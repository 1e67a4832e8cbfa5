// The QString bridge as widget code will use it: both engines created by ProgID and driven with
// QString and qsizetype values only, and the conversions underneath checked on their edges.

#include "gui/ole_bridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "parlan_version.h"
#include "tests/e2e/engine_fixture.h"

namespace parlan::gui {
namespace {

namespace fs = std::filesystem;

// kVersionString must equal the four version numbers joined by dots, and PARLAN_VERSION_STRING
// must contain exactly three dots.
TEST(Version, StringIsMadeOfTheFourParts) {
    const QString expected = QStringLiteral("%1.%2.%3.%4")
                                 .arg(PARLAN_VERSION_MAJOR)
                                 .arg(PARLAN_VERSION_MINOR)
                                 .arg(PARLAN_VERSION_PATCH)
                                 .arg(PARLAN_VERSION_TWEAK);
    EXPECT_EQ(QString::fromUtf8(kVersionString), expected);
    EXPECT_EQ(QString::fromUtf8(PARLAN_VERSION_STRING).count(u'.'), 3);
}

// Every text must survive each conversion with the same units: U+1F600 counts as two UTF-16 units
// on both sides, and the embedded NUL must not cut the text short.
TEST(Bridge, TextCrossesUnitForUnit) {
    struct Case {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"ASCII", QStringLiteral("hablar")},
        {"accents", QStringLiteral("habl\u00e1is")},
        {"Hangul", QStringLiteral("\ud558\ub2e4")},
        {"outside the BMP", QStringLiteral("a\U0001F600b")},
        {"embedded NUL", QString(QStringLiteral("a")) + QChar(u'\0') + QStringLiteral("b")},
    };
    for (const Case& c : cases) {
        const std::u16string u16 = toU16(c.text);
        // QString::size counts UTF-16 units, so equal sizes mean no unit was added, merged or
        // lost.
        EXPECT_EQ(u16.size(), static_cast<std::size_t>(c.text.size())) << c.name;
        EXPECT_EQ(toQString(u16), c.text) << c.name;
        const ole::Bstr bstr = toBstr(c.text);
        EXPECT_EQ(bstr.view(), u16) << c.name;
        EXPECT_EQ(toQString(bstr), c.text) << c.name;
        EXPECT_EQ(toQString(ole::Variant(std::u16string_view(u16))), c.text) << c.name;
        // arg must wrap the text as a BSTR variant whose contents match the converted units.
        EXPECT_EQ(arg(c.text).argument().vt, VT_BSTR) << c.name;
        EXPECT_EQ(ole::bstrView(arg(c.text).argument().bstrVal), u16) << c.name;
    }
}

TEST(Bridge, VariantsReadAsTextIntegerAndBoolean) {
    struct Case {
        const char* name;
        ole::Variant value;
        QString text;  ///< null when the value has no text
        // Extra reading checked for that type, e.g. the string 42 read as integer; null for values
        // that have no text.
        std::function<void(const ole::Variant&)> more;
    } cases[] = {
        {"string", ole::Variant(std::u16string_view(u"42")), QStringLiteral("42"),
         [](const ole::Variant& v) { EXPECT_EQ(toInt(v), 42); }},
        {"integer", ole::Variant(int32_t{-7}), QStringLiteral("-7"),
         [](const ole::Variant& v) { EXPECT_EQ(toInt(v), -7); }},
        {"boolean", ole::Variant(true), QStringLiteral("True"),
         [](const ole::Variant& v) { EXPECT_TRUE(toBool(v)); }},
        {"double", ole::Variant(2.5), QStringLiteral("2.5"),
         [](const ole::Variant& v) { EXPECT_DOUBLE_EQ(v.toDouble(), 2.5); }},
        {"empty", ole::Variant(), QString(), nullptr},
        {"object", ole::Variant(static_cast<IDispatch*>(nullptr)), QString(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value without text must throw AutomationError with DISP_E_TYPEMISMATCH and a message
        // naming the type found.
        if (c.text.isNull()) {
            try {
                toQString(c.value);
                ADD_FAILURE() << "read as text";
            } catch (const ole::AutomationError& e) {
                EXPECT_EQ(e.code(), DISP_E_TYPEMISMATCH);
                EXPECT_TRUE(
                    QString::fromUtf8(e.what()).startsWith(QStringLiteral("Expected text, got ")))
                    << e.what();
            }
            continue;
        }
        // A boolean reads as True and a double as 2.5.
        EXPECT_EQ(toQString(c.value), c.text);
        c.more(c.value);
    }
    try {
        // A string that is not a number must fail with exactly this message rather than read as 0.
        toInt(ole::Variant(std::u16string_view(u"twelve")));
        FAIL() << "a word read as an integer";
    } catch (const ole::AutomationError& e) {
        EXPECT_STREQ(e.what(), "Expected an integer, got a string");
    }
}

// A client process as the programs are: a Qt application, both engines registered in a registry
// of the test's own, every folder a scratch one.
class BridgeClient : public testing::EngineTest {
protected:
    // Qt requires argc and argv to stay valid while the application lives, hence the statics; an
    // application is created only if none exists yet.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_gui_ole_bridge";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        // app_ is null when an existing application was reused, and deleting null does nothing.
        delete app_;
        app_ = nullptr;
    }
    void SetUp() override {
        // The base SetUp comes first; then HOME and XDG_DATA_HOME point into scratch_, so
        // registerEngines sees the scratch folders as the user's home and data folder.
        EngineTest::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            fs::create_directories(scratch_ / name);
            setenv(name, (scratch_ / name).c_str(), 1);
        }
        fs::create_directories(scratch_ / "html");
        // Registration must report 0 before any test creates an engine by ProgID.
        ASSERT_EQ(registerEngines(), 0);
    }

    QString scratch(const char* name) const {
        // Full path of a named entry inside the scratch folder, as a QString for passing through
        // arg.
        return QDir(QString::fromStdString(scratch_.string())).filePath(QString::fromUtf8(name));
    }

    static QCoreApplication* app_;
};

QCoreApplication* BridgeClient::app_ = nullptr;

struct EngineCase {
    const char* name;
    QString progId;
    QString sample;
};

// Each engine's ProgID with the Spanish sample in that engine's own format.
const EngineCase kEngines[] = {
    {"xml", QStringLiteral("lexmon5xml.languages"), QStringLiteral("spanish.xml")},
    {"qpm", QStringLiteral("lexmon5qpm.languages"), QStringLiteral("spanish.qpm")},
};

TEST_F(BridgeClient, DrivesBothEnginesWithQStrings) {
    const char* source = std::getenv("PARLAN_TEST_SOURCE_DIR");
    // The samples are read from the source tree this variable points to.
    ASSERT_NE(source, nullptr) << "CTest sets PARLAN_TEST_SOURCE_DIR";
    const QDir samples(QDir(QString::fromLocal8Bit(source)).filePath(QStringLiteral("samples")));
    for (const EngineCase& c : kEngines) {
        SCOPED_TRACE(c.name);
        ole::Object root = createObject(c.progId);
        // The HTML folder is passed with a trailing slash and set before the word data.
        root.put(u"htmldir", arg(scratch("html") + QLatin1Char('/')));
        root.put(u"stringdata", arg(samples.filePath(c.sample)));

        const int count = getInt(root, u"Count");
        ASSERT_GE(count, 1);
        QStringList names;
        // Items are indexed from 0 to Count - 1, passed as qsizetype.
        for (qsizetype i = 0; i < count; ++i) {
            names << getString(root.getObject(u"Item", {i}), u"Name");
        }
        const qsizetype spanish = names.indexOf(QStringLiteral("Spanish"));
        ASSERT_GE(spanish, 0) << names.join(QStringLiteral(", ")).toStdString();

        ole::Object language = root.getObject(u"Item", {spanish});
        ole::Object active = language.getObject(u"ActiveWord");
        // The programs load a part of speech's word list before they set a word.
        const qsizetype partOfSpeech = 0;
        // Part of speech 0 is used both for the active word and for the word list read next.
        active.put(u"partofspeechid", partOfSpeech);
        const ole::Object words = language.getObject(u"PartsOfSpeech")
                                      .getObject(u"Item", {partOfSpeech})
                                      .getObject(u"Words");
        EXPECT_GT(getInt(words, u"Count"), 10);
        active.put(u"Name", arg(QStringLiteral("hablar")));
        EXPECT_EQ(getString(active, u"Name"), QStringLiteral("hablar"));

        // The first entry of the list that is a tense rather than a heading (the XML sample opens
        // with the heading "Indicativo"; the compiled one has no headings).
        const ole::Object tenseNames = active.getObject(u"TenseNames");
        const int entries = getInt(tenseNames, u"Count");
        ole::Object tenses;
        // Stops at the first entry whose Tenses list is not empty; an unset ole::Object tests
        // false.
        for (qsizetype i = 0; i < entries && !tenses; ++i) {
            ole::Object candidate = tenseNames.getObject(u"Item", {i}).getObject(u"Tenses");
            if (getInt(candidate, u"Count") > 0) tenses = candidate;
        }
        ASSERT_TRUE(tenses) << "no tense among " << entries << " entries";
        // The first tense's HTML for hablar must contain the forms hablo and hablamos.
        const QString html = getString(tenses.getObject(u"Item", {0}), u"HTML");
        EXPECT_TRUE(html.contains(QStringLiteral("hablo"))) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("hablamos"))) << html.toStdString();
    }
}

TEST_F(BridgeClient, PassesAStringByReferenceAndNamesTheFailingMember) {
    // The ProgID is written in upper case here, while kEngines uses lower case; both must create
    // the XML engine.
    ole::Object root = createObject(QStringLiteral("LEXMON5XML.Languages"));
    root.put(u"htmldir", arg(scratch("html") + QLatin1Char('/')));
    const char* source = std::getenv("PARLAN_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // StringRef passes the path as a by-reference string; after the put, value must still end with
    // korean.xml.
    StringRef file(
        QDir(QString::fromLocal8Bit(source)).filePath(QStringLiteral("samples/korean.xml")));
    root.put(u"stringdata", file.arg());
    EXPECT_TRUE(file.value().endsWith(QStringLiteral("korean.xml")));
    // The Korean sample holds exactly one language.
    EXPECT_EQ(getInt(root, u"Count"), 1);
    EXPECT_EQ(getString(root.getObject(u"Item", {qsizetype{0}}), u"Name"),
              QStringLiteral("Korean"));

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* member;
    } cases[] = {
        {"unknown member", [&] { getString(root, u"pageexist"); }, "pageexist"},
        {"index outside the list",
         [&] { getString(root.getObject(u"Item", {qsizetype{5}}), u"Name"); }, "Item"},
        {"object read as text", [&] { getString(root, u"Item", {0}); }, "Item"},
        {"index beyond 32 bits", [&] { root.getObject(u"Item", {qsizetype{1} << 40}); }, "Item"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const ole::AutomationError& e) {
            EXPECT_EQ(e.member(), c.member) << c.name << ": " << e.detail();
            // The detail text must start with member, whatever the failure.
            EXPECT_EQ(QString::fromStdString(e.detail()).startsWith(QStringLiteral("member ")),
                      true)
                << c.name;
        }
    }
}

}  // namespace
}  // namespace parlan::gui
