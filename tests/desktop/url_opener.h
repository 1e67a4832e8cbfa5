#ifndef PARLAN_TESTS_DESKTOP_URL_OPENER_H
#define PARLAN_TESTS_DESKTOP_URL_OPENER_H

// A stand-in for the desktop's opener that tests can wait on.

#include <QObject>
#include <QUrl>

#include <vector>

namespace parlan::testing {

/// Records every URL that QDesktopServices hands it and says so.
class UrlOpener : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;

signals:
    /// A URL arrived.
    void opened();

public slots:
    /// The handler QDesktopServices calls.
    void open(const QUrl& url) {
        urls.push_back(url);
        emit opened();
    }
};

}  // namespace parlan::testing

#endif
