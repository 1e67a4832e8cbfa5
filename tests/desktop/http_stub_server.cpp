/*
 * Runs an HTTP server on the loopback that takes one request per connection. Serve buffers each
 * socket's bytes until the header block ends, records the target, takes an HttpAnswer from answer,
 * and schedules Respond after the reply's delay. Respond writes a status line and headers, then
 * either the whole body and a close, or one byte every 20 ms. ScopedWebEndpoint swaps the lookup
 * endpoint and restores the one it found when destroyed.
 */
#include "tests/desktop/http_stub_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include "desktop/webinfo/WebLookup.h"

namespace parlan::testing {

HttpStubServer::HttpStubServer() {
    // Port 0 lets the system choose a free port, which Url() reads back.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the stub server could not listen on the loopback");
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) Serve(socket);
    });
}

QUrl HttpStubServer::Url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

void HttpStubServer::Serve(QTcpSocket* socket) {
    // The socket deletes itself once the client, or Respond, closes the connection.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    struct Request {
        QByteArray received;
        bool complete = false;
    };
    // Shared, so the readyRead handler, called once per chunk, keeps one buffer per connection.
    auto request = std::make_shared<Request>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
        QByteArray& received = request->received;
        received += socket->readAll();
        if (request->complete) return;  // one request per connection; the rest is no question
        // A request split over several reads waits here until the blank line after the headers; a
        // request body is never awaited.
        if (!received.contains("\r\n\r\n")) return;
        request->complete = true;
        // "GET /target HTTP/1.1"
        const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
        // "GET /w?q=1 HTTP/1.1" records "/w?q=1"; a request line without exactly three parts
        // records an empty target.
        const QByteArray target = requestLine.size() == 3 ? requestLine[1] : QByteArray();
        targets.push_back(target);
        emit requestReceived();
        HttpAnswer reply;
        reply.body = "<html><body>A page on the word.</body></html>";
        if (answer) reply = answer(target);
        // A never-answered request still shows in targets but is not counted in answered.
        if (reply.never) return;
        // The client may close during the delay, deleting the socket; QPointer turns that into a
        // null check.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guarded, reply] {
            // A client that left still counts as answered, so a test waiting on answerSent is not
            // left waiting.
            if (guarded.isNull() || guarded->state() != QAbstractSocket::ConnectedState) {
                ++answered;
                emit answerSent();
                return;
            }
            Respond(guarded, reply);
        });
    });
}

void HttpStubServer::Respond(QTcpSocket* socket, const HttpAnswer& reply) {
    // Any status other than 200 gets the reason phrase "Status".
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) +
                      (reply.status == 200 ? " OK" : " Status") +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n";
    if (!reply.location.isEmpty()) head += "Location: " + reply.location + "\r\n";
    // Without Content-Length, a trickled body gives the client no end to wait for.
    if (!reply.trickle) head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    if (reply.trickle) {
        // The timer is a child of the socket, so the drip stops when the socket is deleted.
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        drip->start(20);
    } else {
        socket->write(reply.body);
        socket->disconnectFromHost();
    }
    ++answered;
    emit answerSent();
}

ScopedWebEndpoint::ScopedWebEndpoint(const QUrl& endpoint) : previous_(desktop::WebEndpoint()) {
    if (!desktop::SetWebEndpoint(endpoint)) throw std::invalid_argument("not a web endpoint");
}

ScopedWebEndpoint::~ScopedWebEndpoint() {
    desktop::SetWebEndpoint(previous_);
}

}  // namespace parlan::testing
