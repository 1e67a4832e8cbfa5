#ifndef PARLAN_DESKTOP_DIALOGS_FATALERROR_H
#define PARLAN_DESKTOP_DIALOGS_FATALERROR_H

// When a language or its word list cannot be set up, the user is told and may send a report:
// the error-report page opens in the user's web browser, which posts it.

#include <QString>

class QWidget;

namespace parlan::desktop {

/// Announces a fatal error and offers a report; answers whether the user chose to send one.
///
/// `report` is the technical report the caller built; on Yes it goes into the error report,
/// written to `reportFile`.
bool FatalError(QWidget* parent, const QString& message, const QString& reportFile,
                const QString& report);

/// Writes the error report to `reportFile` and opens it with the user's web browser. The browser
/// reads it in its own time, maybe after the program has ended, so the file stays.
///
/// Throws std::runtime_error when the page cannot be written.
void ShowErrorReport(const QString& message, const QString& reportFile, const QString& report);

}  // namespace parlan::desktop

#endif
