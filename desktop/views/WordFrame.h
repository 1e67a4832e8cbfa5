#ifndef PARLAN_DESKTOP_VIEWS_WORDFRAME_H
#define PARLAN_DESKTOP_VIEWS_WORDFRAME_H

// The conjugation view's frame on the "Conjugations" tab: the page viewer for "verb.html", the
// find-infinitive group and the web information panel. The word box, word list and page
// writing grow into it with the conjugation view.

#include <QString>
#include <QWidget>

class QGroupBox;
class QSplitter;

namespace parlan::desktop {

class Tbrowserframe;

/// The conjugation view of the main window.
class TWordFrame : public QWidget {
    Q_OBJECT
public:
    explicit TWordFrame(QWidget* parent = nullptr);

    /// The file the view writes its pages into.
    void SetHTMLFile(const QString& path) { htmlFile_ = path; }
    QString HTMLFile() const { return htmlFile_; }
    /// Tells the view which language of which engine and file it shows.
    void SetLanguage(const QString& progId, const QString& filePath, const QString& silcode,
                     const QString& word);
    QString ProgId() const { return progId_; }
    QString FilePath() const { return filePath_; }
    QString SilCode() const { return silcode_; }

    /// The web information panel, shown only by the view's own timer.
    QWidget* TntPanel1 = nullptr;
    /// The find-infinitive group and its splitter; hidden for good at start.
    QGroupBox* TntGroupBox1 = nullptr;
    QSplitter* Splitter2 = nullptr;
    Tbrowserframe* Browser = nullptr;

private:
    QString htmlFile_;
    QString progId_;
    QString filePath_;
    QString silcode_;
};

/// The language information page on the "Info" tab.
class TInfoFrame : public QWidget {
    Q_OBJECT
public:
    explicit TInfoFrame(QWidget* parent = nullptr);

    void SetHTMLFile(const QString& path) { htmlFile_ = path; }
    QString HTMLFile() const { return htmlFile_; }
    void SetLanguage(const QString& progId, const QString& filePath, const QString& silcode);
    QString SilCode() const { return silcode_; }

    Tbrowserframe* Browser = nullptr;

private:
    QString htmlFile_;
    QString progId_;
    QString filePath_;
    QString silcode_;
};

}  // namespace parlan::desktop

#endif
