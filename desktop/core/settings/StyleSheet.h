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

/// The largest "style_template.css" that is read: the template is a page of CSS, and a larger
/// file (or a pipe or device in its place) would hold the program at every style sheet it makes.
inline constexpr qint64 kMaxStyleTemplateBytes = qint64{4} << 20;

/// Writes "style.css" into `htmlFolder` and answers its path.
///
/// The template is read only when it is a regular file of at most kMaxStyleTemplateBytes; in
/// place of anything else the program's own template is used, and `templateProblem` (when
/// given) receives a message for the user that names the file and says why. Throws
/// std::runtime_error when there is no template or the file cannot be written, and ConvertError
/// for a font string that does not parse.
QString WriteStyleSheet(const QString& htmlFolder, const TParlanSettings& settings,
                        QString* templateProblem = nullptr);

}  // namespace parlan::desktop

#endif
