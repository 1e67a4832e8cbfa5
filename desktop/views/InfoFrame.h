#ifndef PARLAN_DESKTOP_VIEWS_INFOFRAME_H
#define PARLAN_DESKTOP_VIEWS_INFOFRAME_H

// The "Info" tab: the information page of the selected language, written as "info.html" and
// shown in a page viewer of its own. The page is built once per language (code, engine and
// file); selecting the same language again keeps the page on screen.

#include <QString>
#include <QWidget>

#include "desktop/settings/common_types.h"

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
    /// Builds and shows the page of the language the record selects, when the language differs
    /// from the one shown.
    void SetLanguage(const QString& progId, const QString& filePath, const QString& silcode);

    QString ProgId() const { return progId_; }
    QString FilePath() const { return filePath_; }
    QString SilCode() const { return silcode_; }

    Tbrowserframe* browserframe1 = nullptr;

private:
    const TParlanLanguage& record_;
    QString htmlFile_;
    QString progId_;
    QString filePath_;
    QString silcode_;
};

}  // namespace parlan::desktop

#endif
