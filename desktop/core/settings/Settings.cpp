// Loading and saving the settings in the registry, every failure read as the default.

#include "desktop/core/settings/Settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/settings/FontString.h"
#include "platform/registry/registry.h"
#include "platform/text/convert.h"

namespace parlan::desktop {

namespace {

using registry::Root;
using registry::Tree;

// Registry keys and value names go to the registry layer as the UTF-8 bytes of the QString.
std::string utf8(const QString& text) {
    return text.toStdString();
}

// Readers over one snapshot of the root, so a load reads one consistent file once.
QString stringOr(const Tree& tree, const std::string& key, const char* name,
                 const QString& fallback) {
    // An empty string counts as missing, so a value stored as "" reads as the fallback; for
    // example, an empty "silcode" loads as "SPN".
    const auto value = tree.readString(key, name);
    if (!value || value->empty()) return fallback;
    return QString::fromStdString(*value);
}

// The DWORD's bits are read as signed, so 0xFFFFFFFF loads as -1 and a negative window position
// survives writeInteger and this read.
std::int32_t integerOr(const Tree& tree, const std::string& key, const char* name,
                       std::int32_t fallback) {
    const auto value = tree.readDword(key, name);
    return value ? static_cast<std::int32_t>(*value) : fallback;
}

// Any nonzero DWORD reads as true, 2 as well as 1.
bool boolOr(const Tree& tree, const std::string& key, const char* name, bool fallback) {
    const auto value = tree.readDword(key, name);
    return value ? *value != 0 : fallback;
}

// Index i names the value "font(i+1)"; kFontDefaults is indexed the same way, so entry i there is
// the default of entry i here, and both need an index from 0 to 7.
const char* const kFontNames[8] = {"font1", "font2", "font3", "font4",
                                   "font5", "font6", "font7", "font8"};

// Every default is Arial at size 10; only font 2 is bold, and the colours differ per role.
const char* const kFontDefaults[8] = {
    "\"Arial\", 10, [], [clBlack]", "\"Arial\", 10, [Bold], [clRed]",
    "\"Arial\", 10, [], [clBlue]",  "\"Arial\", 10, [], [clPurple]",
    "\"Arial\", 10, [], [clGray]",  "\"Arial\", 10, [], [clGreen]",
    "\"Arial\", 10, [], [clBlack]", "\"Arial\", 10, [], [clBlack]",
};

// A start with no date yet, or with one that is not a usable date, counts as the first.
std::optional<double> storedDate(const Tree& tree, const std::string& key) {
    // "hello" must hold exactly the bytes of one double and be finite; any other size, NaN or
    // infinity answers nullopt, which CountUsage treats as a first start and overwrites.
    const auto bytes = tree.readBinary(key, "hello");
    if (!bytes || bytes->size() != sizeof(double)) return std::nullopt;
    double value = 0;
    std::memcpy(&value, bytes->data(), sizeof value);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// The double's bytes are stored as they lie in memory, the layout storedDate copies back.
void writeDate(Tree& tree, const std::string& key, double value) {
    std::uint8_t bytes[sizeof(double)];
    std::memcpy(bytes, &value, sizeof value);
    tree.writeBinary(key, "hello", bytes);
}

// Writes 1 or 0, which boolOr reads back as true or false.
void writeBool(Tree& tree, const std::string& key, const char* name, bool value) {
    tree.writeDword(key, name, value ? 1 : 0);
}

// The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF and integerOr restores -1.
void writeInteger(Tree& tree, const std::string& key, const char* name, std::int32_t value) {
    tree.writeDword(key, name, static_cast<std::uint32_t>(value));
}

}  // namespace

// Unlike the snapshot readers, each call reads the registry on its own; any std::exception on the
// way becomes the fallback.
QString ReadStringDefault(const QString& key, const QString& name, const QString& fallback) {
    try {
        const auto value = registry::readString(Root::CurrentUser, utf8(key), utf8(name));
        return value && !value->empty() ? QString::fromStdString(*value) : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// Same conversion as integerOr, but read directly and with every std::exception turned into the
// fallback.
std::int32_t ReadIntegerDefault(const QString& key, const QString& name, std::int32_t fallback) {
    try {
        const auto value = registry::readDword(Root::CurrentUser, utf8(key), utf8(name));
        return value ? static_cast<std::int32_t>(*value) : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// Nonzero is true, as in boolOr; a missing, mistyped or failing read gives the fallback.
bool ReadBoolDefault(const QString& key, const QString& name, bool fallback) {
    try {
        const auto value = registry::readDword(Root::CurrentUser, utf8(key), utf8(name));
        return value ? *value != 0 : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// Fields are assigned in order, so when a std::exception stops the load (CountUsage's included),
// the fields after that point keep whatever values they held before the call.
void LoadSettings(const QString& key, TParlanSettings& settings, QStringList* ignored) {
    try {
        const std::string k = utf8(key);
        std::vector<std::string> leftOut;
        // One snapshot serves every read below; the lines that do not parse are collected in
        // leftOut and are missing from the tree.
        const Tree tree = registry::loadKeepingGood(Root::CurrentUser, leftOut);
        for (const std::string& line : leftOut) {
            if (ignored)
                *ignored << QCoreApplication::translate(
                                "Settings",
                                "A line of the settings file cannot be read and was ignored (%1). "
                                "The file is left as it is until a setting is changed.")
                                .arg(QString::fromStdString(line));
        }
        // Each default here is what a field gets when its value is missing, empty or of another
        // type, not the zero the record starts with.
        auto& s = settings;
        s.outlookFolder = integerOr(tree, k, "outlookfolder", 0);
        s.outlookItem = integerOr(tree, k, "outlookitem", 0);
        s.comObject = stringOr(tree, k, "comobject", QString());
        s.comString = stringOr(tree, k, "comstring", QString());
        s.silCode = stringOr(tree, k, "silcode", QStringLiteral("SPN"));
        s.windowTop = integerOr(tree, k, "window.top", 0);
        s.windowLeft = integerOr(tree, k, "window.left", 0);
        // A window with no stored size opens at 800 by 600.
        s.windowHeight = integerOr(tree, k, "window.height", 600);
        s.windowWidth = integerOr(tree, k, "window.width", 800);
        s.sameCount = integerOr(tree, k, "samecount", 0);
        s.onlineOptions = boolOr(tree, k, "onlineoptions", true);
        s.languageListFilter = integerOr(tree, k, "languagelist_filter", 0);
        s.verbTableCustomization = boolOr(tree, k, "verbtablecustomization", false);
        s.richLayout = integerOr(tree, k, "richlayout", 0);
        s.languageListToolbar = boolOr(tree, k, "languagelist_toolbar", true);
        s.languageListInfoPane = boolOr(tree, k, "languagelist_infopane", true);
        s.conjugatorMorphoPane = boolOr(tree, k, "conjugator_morphopane", true);
        s.generalOutlookBar = boolOr(tree, k, "general_outlookbar", true);
        // The value name is spelled as stored; SaveSettings writes the same spelling, so the two
        // must change together.
        s.generalLanguageHeader = boolOr(tree, k, "general_langaugeheader", true);
        s.warnNonExistent = boolOr(tree, k, "warnnonexistent", true);
        s.showAboutBox = boolOr(tree, k, "showaboutbox", true);
        s.showArchaic = boolOr(tree, k, "showarchaic", false);
        // All eight font strings load, each falling back to its own default when missing or empty.
        for (int i = 0; i < 8; ++i)
            s.fonts[i] = stringOr(tree, k, kFontNames[i], QString::fromUtf8(kFontDefaults[i]));
        s.fontsExpertMode = boolOr(tree, k, "FontsExpertmode", false);
        s.fontsCSS = stringOr(tree, k, "FontsCSS", QString(QChar(0x00F6)));

        // Counting writes the file, which would lose the lines left out behind the user's back.
        if (leftOut.empty()) s.daysSinceFirstUse = CountUsage(key, s.usageCount);

        // The counter changed only "hello" and "times", so the snapshot still holds the rest.
        s.installation = stringOr(tree, k, "installation", QStringLiteral("full"));
        // These reads come after CountUsage, so a throw from the counter leaves the rest of the
        // fields, this one included, unchanged.
        s.tm.connectionString = stringOr(tree, k, "tm.connectionstring", QString());
        s.tm.name =
            stringOr(tree, k, "tm.name", QCoreApplication::translate("Settings", "<Default>"));
        // A missing value turns the system-directory check on.
        s.checkSystemDirectory = boolOr(tree, k, "checksystemdirectory", true);
    } catch (const std::exception&) {
        // A settings file that cannot be read leaves the program on what it has.
    }
}

// comObject, comString and silCode are saved from `language`, not from `settings`. installation,
// usageCount and daysSinceFirstUse are never written, and "hello" and "times" are left as they
// are.
bool SaveSettings(const QString& key, const TParlanSettings& settings,
                  const TParlanLanguage& language, QString* why) {
    try {
        const std::string k = utf8(key);
        const auto& s = settings;
        // Only the values named here are written; every other value of the key stays.
        registry::editKeepingGood(Root::CurrentUser, [&](Tree& t) {
            writeInteger(t, k, "outlookfolder", s.outlookFolder);
            writeInteger(t, k, "outlookitem", s.outlookItem);
            t.writeString(k, "comobject", utf8(language.progId));
            t.writeString(k, "comstring", utf8(language.filePath));
            t.writeString(k, "silcode", utf8(language.silcode));
            writeInteger(t, k, "window.top", s.windowTop);
            writeInteger(t, k, "window.left", s.windowLeft);
            writeInteger(t, k, "window.height", s.windowHeight);
            writeInteger(t, k, "window.width", s.windowWidth);
            writeInteger(t, k, "samecount", s.sameCount);
            writeBool(t, k, "onlineoptions", s.onlineOptions);
            writeBool(t, k, "warnnonexistent", s.warnNonExistent);
            writeBool(t, k, "showaboutbox", s.showAboutBox);
            writeBool(t, k, "showarchaic", s.showArchaic);
            writeInteger(t, k, "languagelist_filter", s.languageListFilter);
            writeBool(t, k, "verbtablecustomization", s.verbTableCustomization);
            writeInteger(t, k, "richlayout", s.richLayout);
            writeBool(t, k, "languagelist_toolbar", s.languageListToolbar);
            writeBool(t, k, "languagelist_infopane", s.languageListInfoPane);
            writeBool(t, k, "conjugator_morphopane", s.conjugatorMorphoPane);
            writeBool(t, k, "general_outlookbar", s.generalOutlookBar);
            writeBool(t, k, "general_langaugeheader", s.generalLanguageHeader);
            // All eight font strings are written as they stand, empty ones included.
            for (int i = 0; i < 8; ++i) t.writeString(k, kFontNames[i], utf8(s.fonts[i]));
            t.writeString(k, "FontsCSS", utf8(s.fontsCSS));
            writeBool(t, k, "FontsExpertmode", s.fontsExpertMode);
            t.writeString(k, "tm.connectionstring", utf8(s.tm.connectionString));
            t.writeString(k, "tm.name", utf8(s.tm.name));
            writeBool(t, k, "checksystemdirectory", s.checkSystemDirectory);
        });
    } catch (const std::exception& failure) {
        // An unwritable registry loses this save and nothing else.
        if (why) *why = QString::fromStdString(failure.what());
        // The exception's message is passed on as the reason; on success `why` is left untouched.
        return false;
    }
    return true;
}

// Index 0 gives "font1" and index 7 gives "font8".
QString FontSettingName(int index) {
    return QString::fromLatin1(kFontNames[index]);
}

// Read from the same table LoadSettings falls back to, so a repaired value matches a never-stored
// one.
QString DefaultFontString(int index) {
    return QString::fromUtf8(kFontDefaults[index]);
}

// Each string is parsed into a throwaway font only to test it. Only ConvertError leads to a
// repair; any other exception passes to the caller. An empty string parses as the default font, so
// it is kept.
QStringList RepairFontStrings(TParlanSettings& settings) {
    QStringList messages;
    for (int i = 0; i < 8; ++i) {
        try {
            ParlanFont font;
            StringToFont(settings.fonts[i], font);
        } catch (const ConvertError& error) {
            messages << QCoreApplication::translate(
                            "Settings",
                            "The setting \"%1\" holds the font %2, which cannot be read: %3. "
                            "Its default %4 is used instead.")
                            .arg(FontSettingName(i), settings.fonts[i],
                                 QString::fromStdString(error.what()), DefaultFontString(i));
            // The replacement happens in `settings` only; nothing is written to the registry here.
            settings.fonts[i] = DefaultFontString(i);
        }
    }
    return messages;
}

// Uses registry::edit, not editKeepingGood, and writes just this one value; any std::exception
// makes the answer false.
bool StoreFontSetting(const QString& key, int index, const QString& fontString) {
    try {
        registry::edit(Root::CurrentUser, [&](Tree& t) {
            t.writeString(utf8(key), kFontNames[index], utf8(fontString));
        });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Whole days since the epoch day plus the fraction of the current day: noon two days after 30
// December 1899 gives 2 + 43200000 / 86400000 = 2.5.
double CurrentDateValue() {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    return static_cast<double>(days) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

// The whole count happens in one edit, and createKey makes sure the key exists before the reads.
// With no usable first date, `now` becomes the first use and "times" restarts at 0, so that start
// counts as 1.
std::int32_t CountUsage(const QString& key, std::int32_t& usageCount, double now) {
    const std::string k = utf8(key);
    double firstUse = now;
    std::int32_t count = 0;
    registry::edit(Root::CurrentUser, [&](Tree& t) {
        t.createKey(k);
        if (const auto stored = storedDate(t, k)) {
            firstUse = *stored;
        } else {
            writeDate(t, k, now);
            t.writeDword(k, "times", 0);
        }
        // "times" is read back even after it was just written, so a value of another type throws
        // instead of being overwritten.
        const auto times = t.readDword(k, "times");
        if (!times) throw registry::RegistryError("Invalid data type for 'times'");
        // The addition is unsigned and the result is reinterpreted: a stored 0x7FFFFFFF gives
        // 0x80000000, which reads as -2147483648.
        count = static_cast<std::int32_t>(*times + 1u);
        t.writeDword(k, "times", static_cast<std::uint32_t>(count));
    });
    // usageCount changes only when the edit returned without throwing.
    usageCount = count;
    // fabs keeps a first-use date in the future from giving a negative count, and rounding takes
    // 2.6 days to 3. Differences too large for int32 are clamped to its maximum.
    const double days = std::round(std::fabs(now - firstUse));
    if (days >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(days);
}

}  // namespace parlan::desktop
