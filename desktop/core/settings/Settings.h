#ifndef PARLAN_DESKTOP_CORE_SETTINGS_SETTINGS_H
#define PARLAN_DESKTOP_CORE_SETTINGS_SETTINGS_H

// The settings kept under HKEY_CURRENT_USER. Registry trouble never leaves these functions: a
// value that is missing, empty or of another type reads as its default, a load that fails stops
// where it is, and a save that fails says why to a caller who asks.

#include <QString>
#include <QStringList>

#include <cstdint>

#include "desktop/core/settings/ActiveLanguage.h"
#include "desktop/core/settings/SettingsRecord.h"

namespace parlan::desktop {

/// The key the desktop program keeps its settings under.
inline constexpr const char* kSettingsKey = "\\Software\\Parlan\\FreeParlan\\7.0";

/// A string value, or `fallback` when it is missing, empty, of another type or unreadable.
QString ReadStringDefault(const QString& key, const QString& name, const QString& fallback);
/// A DWORD value as a signed number, or `fallback` when missing, mistyped or unreadable.
std::int32_t ReadIntegerDefault(const QString& key, const QString& name, std::int32_t fallback);
/// A DWORD value read as true when not 0, or `fallback` when missing, mistyped or unreadable.
bool ReadBoolDefault(const QString& key, const QString& name, bool fallback);

/// Fills `settings` from the registry key; fields not reached by a failed load keep their values.
/// Lines of the settings file that do not parse are left out, the rest read: each one left out
/// adds a message naming the file and the line to `ignored` (when given), and nothing is written
/// to the file then (not even the count of starts) until SaveSettings.
void LoadSettings(const QString& key, TParlanSettings& settings, QStringList* ignored = nullptr);

/// Writes `settings` and the active language's ProgID, file and SIL code under the key. Answers
/// whether they were written; when they were not and `why` is given, it receives the reason. The
/// lines of the settings file that LoadSettings left out are gone from it afterwards.
bool SaveSettings(const QString& key, const TParlanSettings& settings,
                  const TParlanLanguage& language, QString* why = nullptr);

/// The registry value of font `index` (0 to 7), "font1" to "font8".
QString FontSettingName(int index);
/// The font string that font `index` (0 to 7) has when the registry holds none.
QString DefaultFontString(int index);

/// Replaces each font string of `settings` that does not convert by its setting's default, so
/// that the style sheet can be written, and answers one message per replaced value, naming it.
QStringList RepairFontStrings(TParlanSettings& settings);

/// Stores font `index` (0 to 7) under the key, and nothing else; false when it cannot be written
/// (a settings file that does not read is never written over).
bool StoreFontSetting(const QString& key, int index, const QString& fontString);

/// The current local date and time as days since 30 December 1899, the registry's date form.
double CurrentDateValue();

/// Counts one more start in "times" and answers the whole days since the first use ("hello").
///
/// Throws the registry's error when "times" cannot be read back; `now` is a date value in the
/// form of CurrentDateValue().
std::int32_t CountUsage(const QString& key, std::int32_t& usageCount,
                        double now = CurrentDateValue());

}  // namespace parlan::desktop

#endif
