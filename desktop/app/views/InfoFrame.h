#ifndef PARLAN_DESKTOP_APP_VIEWS_INFOFRAME_H
#define PARLAN_DESKTOP_APP_VIEWS_INFOFRAME_H

// The "Info" tab: the information page of the selected language, written as "info.html" and
// shown in a page viewer of its own. The page is built anew on every language change the state
// reports, a file opened again included: the file may have changed since.

#include <QString>
#include <QWidget>

#include "desktop/core/settings/ActiveLanguage.h"

namespace parlan::desktop {

class Tbrowserframe;

/// The language information page of the main window.
class TInfoFrame : public QWidget {
    Q_OBJECT
public:
    /// The frame reads the active-language record, which must outlive it.
    explicit TInfoFrame(const TParlanLanguage& record, QWidget* parent = nullptr);

    /// The file the page is written into.
    void SetHTMLFile(const QString& path) { htmlFile_ = path; }
    QString HTMLFile() const { return htmlFile_; }
    /// Builds and shows the page of the language the record selects.
    void ShowLanguage();

    Tbrowserframe* browserframe1 = nullptr;

private:
    const TParlanLanguage& record_;
    QString htmlFile_;
};

}  // namespace parlan::desktop

#endif
