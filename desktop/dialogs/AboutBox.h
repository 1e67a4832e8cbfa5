#ifndef PARLAN_DESKTOP_DIALOGS_ABOUTBOX_H
#define PARLAN_DESKTOP_DIALOGS_ABOUTBOX_H

// Help > About: the program title over the technical report, so a user can copy what a problem
// report needs. The caller builds the report, which keeps this box free of engines.

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace parlan::desktop {

/// The about box: the program title, the technical report in a read-only memo, and OK.
class Taboutbox : public QDialog {
    Q_OBJECT

public:
    /// A box showing `report` (CR LF line breaks, as TechnicalReport() writes them).
    explicit Taboutbox(const QString& report, QWidget* parent = nullptr);

private:
    void FormCreate(const QString& report);
    /// Sizes the memo to show the whole report where the screen has room for it.
    void FitReport();

    QPlainTextEdit* TechnicalInfoText_ = nullptr;
};

}  // namespace parlan::desktop

#endif
