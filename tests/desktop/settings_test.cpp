/*
 * Checks how LoadSettings, SaveSettings, CountUsage and RepairFontStrings use the per-user
 * registry, each test starting from no stored values as the first test shows. A test fills values
 * under kKey through registry::edit or by writing the registry file itself, calls the code under
 * test, and reads the result back from the settings object and the registry. The fields table ties
 * each registry value name to the TParlanSettings member it loads into and to its default. For a
 * given index, storeOther writes a non-default value of the default's kind and otherValue predicts
 * what loading it yields, so the two must follow the same rule. Further cases cover the usage
 * counter, values and lines that cannot be read, a damaged file, and font strings that do not
 * convert.
 */
#include "desktop/core/settings/Settings.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/desktop/desktop_fixture.h"

namespace parlan::desktop {
namespace {

using registry::Root;
using Get = std::function<QVariant(const TParlanSettings&)>;

// The tests read and write this key directly, while kQKey, built from kSettingsKey, is what the
// code under test is given; the two must name the same key, or every stored-value test reads only
// defaults.
const std::string kKey = "Software\\Parlan\\FreeParlan\\7.0";
const QString kQKey = QString::fromLatin1(kSettingsKey);

// One row of the table: get reads the matching member as a QVariant, and the QVariant type of
// defaultValue (int, bool or QString, from the literal given) decides how storeOther writes the
// field and what otherValue expects.
struct Field {
    const char* name;  ///< the registry value
    Get get;
    QVariant defaultValue;
};

// Every loaded field with its registry value and default.
std::vector<Field> fields() {
    // The row order fixes the index n that storeOther and otherValue use; it is not the order
    // SaveSettings writes, which the save test lists separately. Bare 0 and true literals become
    // int and bool QVariants, and the switches below depend on that.
    return {
        {"outlookfolder", [](auto& s) { return QVariant(s.outlookFolder); }, 0},
        {"outlookitem", [](auto& s) { return QVariant(s.outlookItem); }, 0},
        {"comobject", [](auto& s) { return QVariant(s.comObject); }, QString()},
        {"comstring", [](auto& s) { return QVariant(s.comString); }, QString()},
        {"silcode", [](auto& s) { return QVariant(s.silCode); }, QString("SPN")},
        {"window.top", [](auto& s) { return QVariant(s.windowTop); }, 0},
        {"window.left", [](auto& s) { return QVariant(s.windowLeft); }, 0},
        {"window.height", [](auto& s) { return QVariant(s.windowHeight); }, 600},
        {"window.width", [](auto& s) { return QVariant(s.windowWidth); }, 800},
        {"samecount", [](auto& s) { return QVariant(s.sameCount); }, 0},
        {"onlineoptions", [](auto& s) { return QVariant(s.onlineOptions); }, true},
        {"languagelist_filter", [](auto& s) { return QVariant(s.languageListFilter); }, 0},
        {"verbtablecustomization", [](auto& s) { return QVariant(s.verbTableCustomization); },
         false},
        {"richlayout", [](auto& s) { return QVariant(s.richLayout); }, 0},
        {"languagelist_toolbar", [](auto& s) { return QVariant(s.languageListToolbar); }, true},
        {"languagelist_infopane", [](auto& s) { return QVariant(s.languageListInfoPane); }, true},
        {"conjugator_morphopane", [](auto& s) { return QVariant(s.conjugatorMorphoPane); }, true},
        {"general_outlookbar", [](auto& s) { return QVariant(s.generalOutlookBar); }, true},
        {"general_langaugeheader", [](auto& s) { return QVariant(s.generalLanguageHeader); }, true},
        {"warnnonexistent", [](auto& s) { return QVariant(s.warnNonExistent); }, true},
        {"showaboutbox", [](auto& s) { return QVariant(s.showAboutBox); }, true},
        {"showarchaic", [](auto& s) { return QVariant(s.showArchaic); }, false},
        {"font1", [](auto& s) { return QVariant(s.fonts[0]); },
         QString("\"Arial\", 10, [], [clBlack]")},
        {"font2", [](auto& s) { return QVariant(s.fonts[1]); },
         QString("\"Arial\", 10, [Bold], [clRed]")},
        {"font3", [](auto& s) { return QVariant(s.fonts[2]); },
         QString("\"Arial\", 10, [], [clBlue]")},
        {"font4", [](auto& s) { return QVariant(s.fonts[3]); },
         QString("\"Arial\", 10, [], [clPurple]")},
        {"font5", [](auto& s) { return QVariant(s.fonts[4]); },
         QString("\"Arial\", 10, [], [clGray]")},
        {"font6", [](auto& s) { return QVariant(s.fonts[5]); },
         QString("\"Arial\", 10, [], [clGreen]")},
        {"font7", [](auto& s) { return QVariant(s.fonts[6]); },
         QString("\"Arial\", 10, [], [clBlack]")},
        {"font8", [](auto& s) { return QVariant(s.fonts[7]); },
         QString("\"Arial\", 10, [], [clBlack]")},
        {"FontsExpertmode", [](auto& s) { return QVariant(s.fontsExpertMode); }, false},
        {"FontsCSS", [](auto& s) { return QVariant(s.fontsCSS); }, QString(QChar(0xF6))},
        {"installation", [](auto& s) { return QVariant(s.installation); }, QString("full")},
        {"tm.connectionstring", [](auto& s) { return QVariant(s.tm.connectionString); }, QString()},
        {"tm.name", [](auto& s) { return QVariant(s.tm.name); }, QString("<Default>")},
        {"checksystemdirectory", [](auto& s) { return QVariant(s.checkSystemDirectory); }, true},
    };
}

// A stored value unlike every default, of the field's own kind.
void storeOther(registry::Tree& t, const Field& f, int n) {
    // Bools are stored as the opposite DWORD, ints as -100 - n, and anything else as text
    // containing n, where n is the field's index. Every int and text field therefore gets a value
    // that no other field and no default has. For example, window.top has index 5, so it is stored
    // as static_cast<uint32_t>(-105), which is 4294967191.
    switch (f.defaultValue.typeId()) {
        case QMetaType::Bool:
            t.writeDword(kKey, f.name, f.defaultValue.toBool() ? 0 : 1);
            break;
        case QMetaType::Int:
            t.writeDword(kKey, f.name, static_cast<std::uint32_t>(-100 - n));
            break;
        default:
            // The text carries escaped non-ASCII bytes, and otherValue expects the matching
            // Unicode character, so this check also covers how the loader converts stored strings.
            t.writeString(kKey, f.name, "text " + std::to_string(n) + " \xC3\xA9");
            break;
    }
}

// This is what LoadSettings must return for the value storeOther wrote for the same field and n,
// so the two switches must stay in step case by case.
QVariant otherValue(const Field& f, int n) {
    switch (f.defaultValue.typeId()) {
        case QMetaType::Bool:
            return !f.defaultValue.toBool();
        case QMetaType::Int:
            return -100 - n;
        default:
            return QString("text %1 \u00E9").arg(n);
    }
}

// Reads hello, where the usage counter keeps its first-use date as the 8 raw bytes of a double.
// Returns -1 when hello is missing or not exactly 8 bytes long, a value no check here expects.
double storedHello() {
    const auto bytes = registry::readBinary(Root::CurrentUser, kKey, "hello");
    if (!bytes || bytes->size() != 8) return -1;
    double value = 0;
    std::memcpy(&value, bytes->data(), 8);
    return value;
}

using SettingsTest = testing::DesktopTest;

// With nothing stored, every field reads its default, and the load itself counts as the first use:
// usageCount becomes 1 and no days have passed.
TEST_F(SettingsTest, EmptyRegistryGivesEveryDefault) {
    TParlanSettings s;
    LoadSettings(kQKey, s);
    for (const Field& f : fields()) EXPECT_EQ(f.get(s), f.defaultValue) << f.name;
    EXPECT_EQ(s.usageCount, 1);
    EXPECT_EQ(s.daysSinceFirstUse, 0);
}

// Every field is stored with a value unlike its default in a single edit; one load must then
// return exactly what otherValue predicts for each index.
TEST_F(SettingsTest, StoredValuesAreLoaded) {
    const auto all = fields();
    registry::edit(Root::CurrentUser, [&](registry::Tree& t) {
        for (std::size_t i = 0; i < all.size(); ++i) storeOther(t, all[i], static_cast<int>(i));
    });
    TParlanSettings s;
    LoadSettings(kQKey, s);
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].get(s), otherValue(all[i], static_cast<int>(i))) << all[i].name;
}

// A value stored as the wrong kind (a string where a number or bool belongs, or a DWORD for a
// font) reads as the default, and so does an empty string. This holds both in LoadSettings and in
// the single-value Read*Default helpers, which return the caller's default rather than the
// built-in one.
TEST_F(SettingsTest, MistypedOrEmptyValuesReadAsDefaults) {
    registry::edit(Root::CurrentUser, [&](registry::Tree& t) {
        t.writeString(kKey, "silcode", "");
        t.writeString(kKey, "onlineoptions", "0");
        t.writeString(kKey, "window.width", "1024");
        t.writeDword(kKey, "font1", 7);
    });
    TParlanSettings s;
    LoadSettings(kQKey, s);
    EXPECT_EQ(s.silCode, "SPN");
    EXPECT_TRUE(s.onlineOptions);
    EXPECT_EQ(s.windowWidth, 800);
    EXPECT_EQ(s.fonts[0], "\"Arial\", 10, [], [clBlack]");
    EXPECT_EQ(ReadIntegerDefault(kQKey, "window.width", 5), 5);
    EXPECT_TRUE(ReadBoolDefault(kQKey, "onlineoptions", true));
    EXPECT_EQ(ReadStringDefault(kQKey, "silcode", "X"), "X");
    EXPECT_EQ(ReadStringDefault(kQKey, "font1", "Y"), "Y");
}

// Loads non-default values, saves them together with a language into a key that did not exist, and
// loads that key back. comobject, comstring and silcode are saved from the language rather than
// the settings, and installation is never written, so the reload finds its default of full.
TEST_F(SettingsTest, SaveThenLoadGivesTheSameSettings) {
    const auto all = fields();
    registry::edit(Root::CurrentUser, [&](registry::Tree& t) {
        for (std::size_t i = 0; i < all.size(); ++i) storeOther(t, all[i], static_cast<int>(i));
    });
    TParlanSettings saved;
    LoadSettings(kQKey, saved);
    TParlanLanguage language;
    language.progId = "lexmon5qpm.languages";
    language.filePath = "/data/é.qpm";
    language.silcode = "DEU";
    // Into a fresh key, so the value order is the order of the save.
    const QString other = "\\Software\\Elsewhere";
    SaveSettings(other, saved, language);

    // This is the exact list SaveSettings writes, in order. It differs from the fields table
    // (warnnonexistent comes before languagelist_filter, and FontsCSS before FontsExpertmode) and
    // leaves out installation.
    const std::vector<std::string> expectedOrder = {"outlookfolder",
                                                    "outlookitem",
                                                    "comobject",
                                                    "comstring",
                                                    "silcode",
                                                    "window.top",
                                                    "window.left",
                                                    "window.height",
                                                    "window.width",
                                                    "samecount",
                                                    "onlineoptions",
                                                    "warnnonexistent",
                                                    "showaboutbox",
                                                    "showarchaic",
                                                    "languagelist_filter",
                                                    "verbtablecustomization",
                                                    "richlayout",
                                                    "languagelist_toolbar",
                                                    "languagelist_infopane",
                                                    "conjugator_morphopane",
                                                    "general_outlookbar",
                                                    "general_langaugeheader",
                                                    "font1",
                                                    "font2",
                                                    "font3",
                                                    "font4",
                                                    "font5",
                                                    "font6",
                                                    "font7",
                                                    "font8",
                                                    "FontsCSS",
                                                    "FontsExpertmode",
                                                    "tm.connectionstring",
                                                    "tm.name",
                                                    "checksystemdirectory"};
    EXPECT_EQ(registry::valueNames(Root::CurrentUser, "Software\\Elsewhere"), expectedOrder);
    // onlineoptions was stored inverted from its true default, so the save must write 0.
    // window.top has index 5, so storeOther wrote -105, and the save must write the same value
    // back.
    EXPECT_EQ(registry::readDword(Root::CurrentUser, "Software\\Elsewhere", "onlineoptions"), 0u);
    EXPECT_EQ(registry::readDword(Root::CurrentUser, "Software\\Elsewhere", "window.top"),
              static_cast<std::uint32_t>(-105));

    TParlanSettings loaded;
    LoadSettings(other, loaded);
    for (const Field& f : all) {
        const std::string name = f.name;
        // These four fields take their value from somewhere other than the saved settings; every
        // other field must survive the round trip unchanged.
        if (name == "installation")
            EXPECT_EQ(f.get(loaded), QVariant(QString("full")));
        else if (name == "comobject")
            EXPECT_EQ(loaded.comObject, language.progId);
        else if (name == "comstring")
            EXPECT_EQ(loaded.comString, language.filePath);
        else if (name == "silcode")
            EXPECT_EQ(loaded.silCode, language.silcode);
        else
            EXPECT_EQ(f.get(loaded), f.get(saved)) << f.name;
    }
}

// Values the settings do not model (mystery, blob, a subkey), installation, and the counter's own
// values must all come through a load and a save intact. times is the exception: it rises from 41
// to 42 because the load counts one use.
TEST_F(SettingsTest, LoadAndSaveKeepValuesNobodyKnows) {
    registry::edit(Root::CurrentUser, [&](registry::Tree& t) {
        t.writeString(kKey, "mystery", "keep me");
        // An existing first-use date stored as raw double bytes; storedHello at the end expects it
        // unchanged, so the load must not replace it.
        const double first = 45000.5;
        std::uint8_t date[8];
        std::memcpy(date, &first, 8);
        t.writeBinary(kKey, "hello", date);
        t.writeDword(kKey, "times", 41);
        t.writeString(kKey, "installation", "portable");
        const std::uint8_t blob[] = {1, 2, 3};
        t.writeBinary(kKey, "blob", blob);
        t.writeString(kKey + "\\Sub", "inner", "x");
        t.writeDword(kKey, "richlayout", 3);
    });
    TParlanSettings s;
    LoadSettings(kQKey, s);
    // An empty language is saved here; what it writes for comobject, comstring and silcode is not
    // checked.
    SaveSettings(kQKey, s, TParlanLanguage{});

    EXPECT_EQ(registry::readString(Root::CurrentUser, kKey, "mystery"), "keep me");
    EXPECT_EQ(registry::readDword(Root::CurrentUser, kKey, "times"), 42u);
    EXPECT_EQ(registry::readString(Root::CurrentUser, kKey, "installation"), "portable");
    EXPECT_EQ(registry::readBinary(Root::CurrentUser, kKey, "blob"),
              (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(registry::readString(Root::CurrentUser, kKey + "\\Sub", "inner"), "x");
    EXPECT_EQ(registry::readDword(Root::CurrentUser, kKey, "richlayout"), 3u);
    EXPECT_EQ(storedHello(), 45000.5);
}

// The first load stamps hello with a current date value that lies between the values read before
// and after it, and sets times to 1. The second load raises times to 2 but keeps the first stamp,
// so the days since first use stay 0.
TEST_F(SettingsTest, UsageCounterCountsEveryLoad) {
    const double before = CurrentDateValue();
    TParlanSettings s;
    LoadSettings(kQKey, s);
    const double hello = storedHello();
    EXPECT_GE(hello, before);
    EXPECT_LE(hello, CurrentDateValue());
    EXPECT_EQ(registry::readDword(Root::CurrentUser, kKey, "times"), 1u);
    EXPECT_EQ(s.usageCount, 1);

    LoadSettings(kQKey, s);
    EXPECT_EQ(registry::readDword(Root::CurrentUser, kKey, "times"), 2u);
    EXPECT_EQ(s.usageCount, 2);
    EXPECT_EQ(storedHello(), hello);
    EXPECT_EQ(s.daysSinceFirstUse, 0);
}

// CountUsage is given the current date directly. It raises the stored count by one, returns that
// count through count, and leaves hello alone. Its result is the distance in days, rounded to the
// nearest whole day and always positive: a clock set back from 45010.0 to 45000.0 gives 10, and
// 10.4 days gives 10 while 10.6 gives 11.
TEST_F(SettingsTest, UsageCounterRoundsTheDaysSinceFirstUse) {
    struct Case {
        const char* name;
        double firstUse;
        double now;
        std::int32_t days;
    };
    const Case cases[] = {
        {"same moment", 45000.25, 45000.25, 0},
        {"ten days and a bit", 45000.0, 45010.4, 10},
        {"ten days and most of one", 45000.0, 45010.6, 11},
        {"clock set back", 45010.0, 45000.0, 10},
    };
    for (const Case& c : cases) {
        registry::edit(Root::CurrentUser, [&](registry::Tree& t) {
            std::uint8_t bytes[8];
            std::memcpy(bytes, &c.firstUse, 8);
            t.writeBinary(kKey, "hello", bytes);
            t.writeDword(kKey, "times", 5);
        });
        std::int32_t count = 0;
        EXPECT_EQ(CountUsage(kQKey, count, c.now), c.days) << c.name;
        EXPECT_EQ(count, 6) << c.name;
        EXPECT_EQ(storedHello(), c.firstUse) << c.name;
    }
}

// A times value of the wrong kind stops LoadSettings at the counter. font3, read before it, is
// taken; installation and usageCount keep what the caller had; and times itself is not rewritten.
TEST_F(SettingsTest, UnreadableCounterEndsTheLoadThere) {
    registry::edit(Root::CurrentUser, [&](registry::Tree& t) {
        const double first = 45000.0;
        std::uint8_t bytes[8];
        std::memcpy(bytes, &first, 8);
        t.writeBinary(kKey, "hello", bytes);
        t.writeString(kKey, "times", "many");
        t.writeString(kKey, "font3", "\"Mono\", 9, [], [clRed]");
        t.writeString(kKey, "installation", "portable");
    });
    TParlanSettings s;
    s.installation = "before";
    s.usageCount = 77;
    LoadSettings(kQKey, s);
    EXPECT_EQ(s.fonts[2], "\"Mono\", 9, [], [clRed]");
    EXPECT_EQ(s.installation, "before");
    EXPECT_EQ(s.usageCount, 77);
    EXPECT_EQ(registry::readString(Root::CurrentUser, kKey, "times"), "many");
}

// One line that does not parse costs the user that line only: the others are read, the file
// and line are named, and the file stays as it is (no count of starts either) until a setting
// is saved, which writes what was read and the change.
TEST_F(SettingsTest, ALineThatDoesNotParseIsLeftOutAndNamed) {
    const auto file = registry::filePath(Root::CurrentUser);
    const std::string text =
        "Parlan Registry Version 1\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Parlan\\FreeParlan\\7.0]\n"
        "\"silcode\"=\"DEU\"\n"
        "\"samecount\"=dword:not-a-number\n"
        "\"window.width\"=dword:00000123\n"
        "\"font3\"=\"\\\"Mono\\\", 9, [], [clRed]\"\n";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    const auto contents = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    TParlanSettings s;
    // Set to something other than the default, so the check below shows that the left-out line
    // resets the field to 0 instead of leaving the caller's value.
    s.sameCount = 9;
    QStringList ignored;
    // ignored receives one message per line that could not be read.
    LoadSettings(kQKey, s, &ignored);
    EXPECT_EQ(s.silCode, "DEU");
    // dword: data in the file is hexadecimal, so 00000123 must load as 0x123, that is 291.
    EXPECT_EQ(s.windowWidth, 0x123);
    EXPECT_EQ(s.fonts[2], "\"Mono\", 9, [], [clRed]");
    EXPECT_EQ(s.sameCount, 0) << "the line left out reads as its default";
    EXPECT_EQ(s.windowHeight, 600);
    ASSERT_EQ(ignored.size(), 1) << ignored.join(u'|').toStdString();
    EXPECT_TRUE(ignored[0].contains(QString::fromStdString(file.string() + ":5:")))
        << ignored[0].toStdString();
    EXPECT_EQ(contents(), text) << "nothing is written before a setting changes";

    s.sameCount = 4;
    QString why;
    // Saving after a change rewrites the file from what was read plus the change. The file must
    // then load again without error, with samecount now a proper DWORD and font3 kept.
    EXPECT_TRUE(SaveSettings(kQKey, s, TParlanLanguage{}, &why)) << why.toStdString();
    EXPECT_NO_THROW(registry::load(Root::CurrentUser));
    EXPECT_EQ(registry::readDword(Root::CurrentUser, kKey, "samecount"), 4u);
    EXPECT_EQ(registry::readString(Root::CurrentUser, kKey, "font3"), "\"Mono\", 9, [], [clRed]");
}

// A file that is not a registry file at all makes the load leave the settings as the caller had
// them: silCode stays KEEP and windowWidth stays 0 rather than taking the 800 default. The save
// must also leave the file byte for byte as it was.
TEST_F(SettingsTest, DamagedRegistryFileChangesNothing) {
    const auto file = registry::filePath(Root::CurrentUser);
    {
        std::ofstream out(file);
        out << "this is [not a registry file\n";
    }
    TParlanSettings s;
    s.silCode = "KEEP";
    LoadSettings(kQKey, s);
    EXPECT_EQ(s.silCode, "KEEP");
    EXPECT_EQ(s.windowWidth, 0);
    SaveSettings(kQKey, s, TParlanLanguage{});
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "this is [not a registry file\n");
}

// RepairFontStrings checks the eight font strings and replaces one that does not convert with
// DefaultFontString for its index. It returns a message naming that setting and the part that
// failed, and leaves fonts that convert as they are.
TEST(FontRepair, AFontThatDoesNotConvertTakesItsDefaultAndIsNamed) {
    struct Case {
        const char* name;
        int font;
        const char* text;
        const char* problem;  ///< the conversion message's quoted value; none when the font reads
    };
    const Case cases[] = {
        {"colour of nine digits", 1, "\"Arial\", 10, [Bold], [$FFFFFFFFF]", "'$FFFFFFFFF'"},
        {"size that is no number", 7, "\"Arial\", ten, [], [clBlack]", "'ten'"},
        {"unknown colour name", 4, "\"Arial\", 10, [], [clNoSuchColour]", "'clNoSuchColour'"},
        // A field that is not there names the whole value read, not an empty part of it.
        {"no size at all", 3, "Arial", "'Arial' is not a valid font string"},
        {"no colour at all", 5, "\"Arial\", 10, [], []", "'\"Arial\", 10, [], []' is not"},
        {"a font that reads", 2, "\"Courier New\", 12, [Italic], [$00123456]", nullptr},
    };
    for (const Case& c : cases) {
        TParlanSettings settings;
        // Every font starts from its default, so only the font under test can fail.
        for (int i = 0; i < 8; ++i) settings.fonts[i] = DefaultFontString(i);
        settings.fonts[c.font] = QString::fromLatin1(c.text);
        const QStringList messages = RepairFontStrings(settings);
        if (c.problem == nullptr) {
            EXPECT_TRUE(messages.isEmpty()) << c.name;
            EXPECT_EQ(settings.fonts[c.font], c.text) << c.name;
            continue;
        }
        ASSERT_EQ(messages.size(), 1) << c.name;
        // Indexes are 0-based while the registry names are 1-based, so font index 1 is reported as
        // "font2".
        const QString setting = QStringLiteral("\"font%1\"").arg(c.font + 1);
        EXPECT_TRUE(messages[0].contains(setting)) << c.name << ": " << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QLatin1String(c.problem)))
            << c.name << ": " << messages[0].toStdString();
        EXPECT_EQ(settings.fonts[c.font], DefaultFontString(c.font)) << c.name;
        for (int i = 0; i < 8; ++i) {
            if (i != c.font) {
                EXPECT_EQ(settings.fonts[i], DefaultFontString(i)) << c.name << i;
            }
        }
    }
}

}  // namespace
}  // namespace parlan::desktop
