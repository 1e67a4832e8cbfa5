#ifndef PARLAN_DESKTOP_DIALOGS_FATALERROR_H
#define PARLAN_DESKTOP_DIALOGS_FATALERROR_H

// When a language or its word list cannot be set up, the user is told and may send a report:
// the error-report page opens in the user's web browser, which posts it.

#include <QString>

class QWidget;

namespace parlan::desktop {

/// Announces a fatal error and offers a report; answers whether the user chose to send one.
///
/// `report` is the technical report the caller built; on Yes it goes into the error report.
bool FatalError(QWidget* parent, const QString& message, const QString& htmlFolder,
                const QString& report);

/// Writes "errorreport.html" into `htmlFolder` and opens it with the user's web browser.
///
/// Throws std::runtime_error when the page cannot be written.
void ShowErrorReport(const QString& message, const QString& htmlFolder, const QString& report);

}  // namespace parlan::desktop

#endif
