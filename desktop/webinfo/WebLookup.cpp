// The web information box's network helpers: the endpoint, the question, the answer, being online.

#include "desktop/webinfo/WebLookup.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace parlan::desktop {

namespace {

QUrl& Endpoint() {
    static QUrl endpoint(QString::fromLatin1(kWebEndpoint));
    return endpoint;
}

/// The system's connection state where Qt has a backend for it that knows reachability; none
/// on a machine without a network manager, or in a sandbox that cannot reach it.
QNetworkInformation* ConnectionState() {
    static QNetworkInformation* const information = [] {
        if (!QNetworkInformation::loadDefaultBackend())
            return static_cast<QNetworkInformation*>(nullptr);
        QNetworkInformation* loaded = QNetworkInformation::instance();
        return loaded != nullptr && loaded->supports(QNetworkInformation::Feature::Reachability)
                   ? loaded
                   : nullptr;
    }();
    return information;
}

}  // namespace

QUrl WebEndpoint() {
    return Endpoint();
}

bool SetWebEndpoint(const QUrl& endpoint) {
    const QString scheme = endpoint.scheme();
    if (!endpoint.isValid() || endpoint.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    Endpoint() = endpoint;
    return true;
}

QUrl MoreInfoUrl(const QUrl& endpoint, const QString& code, const QString& word) {
    QUrl url(endpoint);
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/')) path.chop(1);
    url.setPath(path + QStringLiteral("/webparlan/moreinfo.asp"), QUrl::StrictMode);
    url.setQuery(QStringLiteral("language=") + QString::fromLatin1(QUrl::toPercentEncoding(code)) +
                     QStringLiteral("&verb=") + QString::fromLatin1(QUrl::toPercentEncoding(word)),
                 QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

void AnswerScan::Feed(const QByteArray& chunk) {
    total_ += chunk.size();
    if (marker_) return;
    static const QByteArray marker(kNoInfoMarker);
    const QByteArray window = tail_ + chunk;
    if (window.contains(marker)) {
        marker_ = true;
        tail_.clear();
        return;
    }
    tail_ = window.right(marker.size() - 1);
}

bool AnyInterfaceConnected(const QList<InterfaceState>& interfaces) {
    for (const InterfaceState& state : interfaces) {
        if (!state.up || !state.running || state.loopback) continue;
        for (const QHostAddress& address : state.addresses) {
            if (!address.isNull() && !address.isLoopback() && !address.isLinkLocal()) return true;
        }
    }
    return false;
}

bool IsInternetConnected() {
    if (QNetworkInformation* information = ConnectionState()) {
        switch (information->reachability()) {
            case QNetworkInformation::Reachability::Online:
                return true;
            case QNetworkInformation::Reachability::Disconnected:
            case QNetworkInformation::Reachability::Local:
            case QNetworkInformation::Reachability::Site:
                return false;
            case QNetworkInformation::Reachability::Unknown:
                break;
        }
    }
    // Without a backend that knows, an interface with a routable address is taken as a
    // connection: it is what a LAN connection behind a router looks like, and the lookup that
    // follows fails quietly ("No information") where that address does not reach the endpoint.
    QList<InterfaceState> interfaces;
    for (const QNetworkInterface& found : QNetworkInterface::allInterfaces()) {
        InterfaceState state;
        state.up = found.flags().testFlag(QNetworkInterface::IsUp);
        state.running = found.flags().testFlag(QNetworkInterface::IsRunning);
        state.loopback = found.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : found.addressEntries())
            state.addresses.append(entry.ip());
        interfaces.append(state);
    }
    return AnyInterfaceConnected(interfaces);
}

}  // namespace parlan::desktop
