#ifndef PARLAN_DESKTOP_CORE_REPORT_TECHNICALINFO_H
#define PARLAN_DESKTOP_CORE_REPORT_TECHNICALINFO_H

// What a user sends along with a problem report: the program title, the plain-text technical
// report, and the HTML error-report page that posts it.

#include <QDate>
#include <QString>

#include "desktop/core/settings/ActiveLanguage.h"
#include "desktop/core/settings/SettingsRecord.h"

namespace parlan::desktop {

/// Name of the product as the report and the title give it.
inline constexpr const char* kProductName = "FreeParlan";

/// The resource holding the error-report page with its two placeholders.
inline constexpr const char* kErrorReportResource = ":/desktop/report/errorreport.html";

/// The pattern of the engines' ProgIDs that the report lists.
inline constexpr const char* kEnginePattern = "lexmon.*.languages";

/// The program's version as the build gives it ("7.0.0").
QString ProgramVersion();

/// "FreeParlan" and the major and minor numbers of the program's version ("FreeParlan 7.0").
QString ProgramTitle();

/// The version as four numbers ("7.0.0.0"), missing ones written as 0.
QString FileVersionText(const QString& version);

/// The operating system as uname gives it: system name, release and version.
QString OSVersionText();

/// The facts about the running program that the report states, gathered by the caller.
struct ReportFacts {
    QString version = ProgramVersion();
    QString operatingSystem = OSVersionText();
    /// Whether pages are shown by Qt WebEngine rather than the built-in viewer.
    bool webEngine = false;
    QDate today = QDate::currentDate();
};

/// The technical report: lines each ending in CR LF, the installed engines tried on the way.
QString TechnicalReport(const TParlanSettings& settings, const TParlanLanguage& language,
                        const ReportFacts& facts);

/// Writes the error-report page with the message and report to `file` (the running program's
/// own report in the html folder, so another instance's report never takes its place), and
/// answers its path.
///
/// Throws std::runtime_error when the file cannot be written.
QString WriteErrorReport(const QString& file, const QString& message,
                         const QString& technicalReport);

}  // namespace parlan::desktop

#endif
