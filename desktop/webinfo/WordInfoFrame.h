#ifndef PARLAN_DESKTOP_WEBINFO_WORDINFOFRAME_H
#define PARLAN_DESKTOP_WEBINFO_WORDINFOFRAME_H

// The box "Information in the web" under the conjugation page. When a word is conjugated it
// asks the maker's web endpoint whether it has a page on that word of that language, and
// offers a link to the page when it has.

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <chrono>

class QGroupBox;
class QNetworkAccessManager;
class QNetworkReply;

namespace parlan::desktop {

struct TParlanSettings;

/// A link that shows its caption as plain text and opens its address in the user's browser
/// when clicked, or activated from the keyboard, while enabled.
class TUrlLabel : public QLabel {
    Q_OBJECT
public:
    explicit TUrlLabel(const QString& caption, QWidget* parent = nullptr);

    void SetURL(const QUrl& url);
    QUrl URL() const { return url_; }
    /// Opens the address in the user's browser, while enabled.
    void Open();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QUrl url_;
};

/// The web information box of the conjugation view.
class TWordInfoFrame : public QWidget {
    Q_OBJECT
public:
    /// How long a lookup may take before it counts as "No information".
    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

    /// The box reads the online-options setting of settings at every lookup.
    explicit TWordInfoFrame(const TParlanSettings& settings, QWidget* parent = nullptr);
    ~TWordInfoFrame() override;
    TWordInfoFrame(const TWordInfoFrame&) = delete;
    TWordInfoFrame& operator=(const TWordInfoFrame&) = delete;

    /// Asks the endpoint about word of language code. The box always speaks of the latest
    /// lookup: an earlier one still running is dropped, its answer never shown.
    void LookupWord(const QString& code, const QString& word);

    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    /// The word and the address of the latest lookup.
    QString Word() const { return word_; }
    QUrl URL() const { return url_; }
    /// A lookup's request is under way.
    bool Busy() const { return !running_.isNull(); }

    QGroupBox* WebInfoGroup = nullptr;
    QLabel* Image1 = nullptr;
    TUrlLabel* WordLink = nullptr;

signals:
    /// The latest lookup has its answer, shown in the box.
    void LookupFinished(bool found);

private:
    void LookupDone(bool found);

    const TParlanSettings& settings_;
    QNetworkAccessManager* network_ = nullptr;
    /// The request of the latest lookup while it runs.
    QPointer<QNetworkReply> running_;
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
    QString word_;
    QUrl url_;
};

}  // namespace parlan::desktop

#endif
