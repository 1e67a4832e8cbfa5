#ifndef PARLAN_TESTS_DESKTOP_HTTP_STUB_SERVER_H
#define PARLAN_TESTS_DESKTOP_HTTP_STUB_SERVER_H

// A tiny HTTP server on the loopback for the web lookups: it records what it was asked and
// answers as the test tells it, late, never, or byte by byte.

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <vector>

namespace parlan::testing {

/// How the server answers one request.
struct HttpAnswer {
    int status = 200;
    QByteArray body;
    /// Milliseconds before the answer is sent.
    int delayMs = 0;
    /// The connection is held and nothing is ever sent.
    bool never = false;
    /// The headers, then one byte of body every few milliseconds until the client leaves.
    bool trickle = false;
    /// A "Location" header to send (with a 3xx status, a redirect); none when empty.
    QByteArray location;
};

/// Listens on 127.0.0.1 at a free port for as long as it lives.
class HttpStubServer : public QObject {
    Q_OBJECT
public:
    HttpStubServer();

    /// "http://127.0.0.1:PORT", the endpoint to point lookups at.
    QUrl Url() const;

    /// Chooses the answer from the request target (path and query as sent); a 200 with a
    /// plain page when unset.
    std::function<HttpAnswer(const QByteArray& target)> answer;
    /// The request targets received, in order.
    std::vector<QByteArray> targets;
    /// How many answers were sent, or were due and found their client gone.
    int answered = 0;

signals:
    void requestReceived();
    void answerSent();

private:
    void Serve(class QTcpSocket* socket);
    void Respond(QTcpSocket* socket, const HttpAnswer& reply);

    QTcpServer server_;
};

/// Points the web lookups at another endpoint for the life of the object.
class ScopedWebEndpoint {
public:
    explicit ScopedWebEndpoint(const QUrl& endpoint);
    ~ScopedWebEndpoint();
    ScopedWebEndpoint(const ScopedWebEndpoint&) = delete;
    ScopedWebEndpoint& operator=(const ScopedWebEndpoint&) = delete;

private:
    QUrl previous_;
};

}  // namespace parlan::testing

#endif
