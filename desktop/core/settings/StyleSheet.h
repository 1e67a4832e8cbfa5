#ifndef PARLAN_DESKTOP_CORE_SETTINGS_STYLESHEET_H
#define PARLAN_DESKTOP_CORE_SETTINGS_STYLESHEET_H

// "style.css" styles every page in the html folder: built from "style_template.css" with the
// fonts of the settings, or taken as it stands from the expert's own CSS.

#include <QString>

#include "desktop/core/settings/SettingsRecord.h"

namespace parlan::desktop {

/// The resource holding the style-sheet template that the first run writes as
/// "style_template.css".
inline constexpr const char* kStyleTemplateResource = ":/desktop/settings/style_template.css";

/// Text as a string list saves it: every line break made CR LF and one after the last line.
QString NormalizeLineBreaks(const QString& text);

/// Writes "style.css" into `htmlFolder` and answers its path.
///
/// Throws std::runtime_error when the template cannot be read or the file cannot be written,
/// and ConvertError for a font string that does not parse.
QString WriteStyleSheet(const QString& htmlFolder, const TParlanSettings& settings);

}  // namespace parlan::desktop

#endif
