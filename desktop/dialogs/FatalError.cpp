// The message of a language that cannot be set up, with the offer to send a report.

#include "desktop/dialogs/FatalError.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "desktop/core/report/TechnicalInfo.h"

namespace parlan::desktop {

bool FatalError(QWidget* parent, const QString& message, const QString& reportFile,
                const QString& report) {
    const QString text =
        QCoreApplication::translate("parlan::desktop::FatalError", "Fatal error in Parlan: %1")
            .arg(message);
    const QString question =
        text + QCoreApplication::translate("parlan::desktop::FatalError",
                                           "\r\nSend report to Parlan about this?");
    const auto answer = QMessageBox::critical(parent, QString(), question,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return false;
    ShowErrorReport(text, reportFile, report);
    return true;
}

void ShowErrorReport(const QString& message, const QString& reportFile, const QString& report) {
    const QString path = WriteErrorReport(reportFile, message, report);
    // What the browser makes of the page is its own business; its answer is not ours to judge.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace parlan::desktop
