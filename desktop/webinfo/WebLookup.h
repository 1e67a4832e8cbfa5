#ifndef PARLAN_DESKTOP_WEBINFO_WEBLOOKUP_H
#define PARLAN_DESKTOP_WEBINFO_WEBLOOKUP_H

// What the web information box needs from the network besides its requests: where the maker's
// endpoint is, how a question to it is spelled, how its answer is read and whether the machine
// is online at all.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

namespace parlan::desktop {

/// The maker's web endpoint (scheme and host) that serves "/webparlan/moreinfo.asp".
inline constexpr const char* kWebEndpoint = "https://parlan.example.org";

/// The endpoint the web information box asks; kWebEndpoint until something replaces it.
QUrl WebEndpoint();
/// Points every later lookup at another endpoint (a test's own server, or what the program's
/// start-up was told). Only an http or https address with a host is taken; answers whether it
/// was.
bool SetWebEndpoint(const QUrl& endpoint);

/// The address that asks endpoint about word of language code. Both values are sent as UTF-8
/// and percent-encoded, so blanks, "&", "=", "+" and letters beyond ASCII reach the endpoint as
/// the values they are instead of changing the query's shape.
QUrl MoreInfoUrl(const QUrl& endpoint, const QString& code, const QString& word);

/// The text by which the endpoint says that it has no page on the word.
inline constexpr const char* kNoInfoMarker = "Parlan:NOINFO";

/// Reads an answer as it arrives, chunk by chunk, and keeps only what the marker search needs,
/// so a long or endless answer costs no memory.
class AnswerScan {
public:
    /// The most of an answer that is read; the endpoint's pages are a few KiB, so an answer
    /// past this is no page of its and counts as no information.
    static constexpr qsizetype kMaxAnswerBytes = qsizetype{1} << 20;

    /// Takes the next part of the answer.
    void Feed(const QByteArray& chunk);
    /// The marker occurred somewhere in what was fed.
    bool HasMarker() const { return marker_; }
    /// More than kMaxAnswerBytes were fed.
    bool TooLarge() const { return total_ > kMaxAnswerBytes; }
    /// Nothing more needs to be read: the answer is known to carry no information.
    bool Settled() const { return marker_ || TooLarge(); }

private:
    /// The last bytes fed, short of one marker, where a marker split between chunks begins.
    QByteArray tail_;
    qsizetype total_ = 0;
    bool marker_ = false;
};

/// What the connection check looks at of one network interface.
struct InterfaceState {
    bool up = false;
    bool running = false;
    bool loopback = false;
    QList<QHostAddress> addresses;
};

/// Whether any interface connects the machine to a network: up, running, not the loopback, and
/// holding an address beyond its own link.
bool AnyInterfaceConnected(const QList<InterfaceState>& interfaces);

/// Whether the machine is online, for the web information box.
bool IsInternetConnected();

}  // namespace parlan::desktop

#endif
