/*
 * Answers HTTP requests on the local machine from routes set per path, including answers that
 * stall, break off or never end. Each accepted socket gets a read buffer and a Connection;
 * complete request heads go to answer(), which picks the route and queues the reply. As the system
 * takes the bytes, the bytesWritten handler counts body bytes per path and tops up endless bodies.
 * It all runs on Qt signals, so the thread that owns the server needs a running event loop.
 */
#include "http_test_server.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <optional>

namespace panefit::test {

// What the server knows of one connection: the path it answers now, and how much of what is
// queued on it is headers rather than body.
struct HttpTestServer::Connection {
    QString path;
    // Header bytes queued but not yet reported as written; they are taken off first, as headers go
    // out before their body.
    qint64 headerBytes = 0;
    QByteArray endless; // a chunk to write again and again, while non-empty
};

namespace {
constexpr qint64 kEndlessChunk = 64 * 1024;
} // namespace

HttpTestServer::HttpTestServer()
{
    // Port 0 lets the system pick a free port, which base() then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            auto state = std::make_shared<Connection>();
            m_connections[socket] = state;
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, state](qint64 written) {
                // With 80 header bytes queued, a report of 120 bytes counts 40 as body; a report
                // of 50 counts none and leaves 30 to take off.
                const qint64 headers = std::min(written, state->headerBytes);
                state->headerBytes -= headers;
                m_sent[state->path] += written - headers;
                // An endless body is topped up as the system takes it, never queued ahead in bulk.
                while (!state->endless.isEmpty() && socket->state() == QAbstractSocket::ConnectedState &&
                       socket->bytesToWrite() < kEndlessChunk)
                    socket->write(state->endless);
            });
            connect(socket, &QTcpSocket::disconnected, socket, [this, socket, state] {
                state->endless.clear();
                // A connection closed before it sent a full request has no path to count under.
                if (!state->path.isEmpty())
                    m_closed[state->path] += 1;
                m_connections.erase(socket);
            });
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // One request per connection is all the engine needs; keep-alive requests that
                // follow are read the same way.
                while (true) {
                    // A head may arrive in pieces; without the blank line the bytes wait in the
                    // buffer for the next read.
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    buffer->remove(0, end + 4);
                    answer(socket, head);
                }
            });
            // Deletion is deferred, because the socket is still emitting its own signal here.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

HttpTestServer::~HttpTestServer()
{
    // Connections still open close without reporting to a server whose counts are gone.
    for (const auto& entry : m_connections) {
        // Deleting an open socket can emit disconnected, whose handler would erase from the map
        // this loop is walking.
        QObject::disconnect(entry.first, nullptr, nullptr, nullptr);
        delete entry.first;
    }
}

QString HttpTestServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

void HttpTestServer::answer(QTcpSocket* socket, const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    // Lines still end in a carriage return, hence the trim. value() gives an empty array where a
    // malformed request has no second word.
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromUtf8(request.value(1));
    QByteArray range;
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("range:"))
            range = line.mid(6).trimmed();
    }
    m_requests[path] += 1;
    m_ranges[path] = range;
    Connection& connection = *m_connections.at(socket);
    // Set before anything is written, so the bytes of this reply count under the right path.
    connection.path = path;

    std::optional<Route> next;
    // A one-time route goes before the standing one and is used up by this request.
    if (const auto once = m_next.find(path); once != m_next.end()) {
        next = std::move(once->second);
        m_next.erase(once);
    }
    const auto found = m_routes.find(path);
    if (!next && found == m_routes.end()) {
        connection.headerBytes +=
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nContent-Type: text/plain\r\n\r\n");
        socket->write("not found");
        return;
    }
    const Route& route = next ? *next : found->second;
    QByteArray body = route.body;
    int status = route.status;
    QByteArray extra;
    if (!route.location.isEmpty())
        extra += "Location: " + route.location + "\r\n";
    if (route.honourRange && range.startsWith("bytes=") && status == 200) {
        // "bytes=100-" gives 100; an end after the dash is ignored. For a body of 250 the reply is
        // 206 with "bytes 100-249/250" and 150 bytes. A start of 0 or past the end gets the whole
        // body with status 200.
        const qsizetype from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        if (from > 0 && from < body.size()) {
            extra += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(body.size() - 1) +
                     "/" + QByteArray::number(body.size()) + "\r\n";
            body = body.mid(from);
            status = 206;
        }
    }
    // A claimed length of 0 or more replaces the true one, so a route can announce a size it does
    // not send.
    const qsizetype length = route.claimedLength >= 0 ? route.claimedLength : body.size();
    const QByteArray reason = status == 200 ? "OK" : status == 206 ? "Partial Content" : "Other";
    if (route.announceLength)
        extra += "Content-Length: " + QByteArray::number(length) + "\r\n";
    else
        extra += "Connection: close\r\n";
    connection.headerBytes +=
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n" + extra + "\r\n");
    switch (route.behaviour) {
    case Route::Behaviour::normal:
        socket->write(body);
        break;
    // The connection stays open after the first part, so the client is left waiting.
    case Route::Behaviour::stall:
        socket->write(body.left(route.sendBytes));
        break;
    case Route::Behaviour::cutShort:
        socket->write(body.left(route.sendBytes));
        // Pushes the part out before the close, which comes ahead of the announced end.
        socket->flush();
        socket->disconnectFromHost();
        break;
    case Route::Behaviour::endless:
        // A small, fixed send buffer: what the client took is then close to what the server sent.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kEndlessChunk);
        // Repeats the body to about one chunk: 10 bytes become 6553 copies. The inner max avoids a
        // division by zero for an empty body, the outer keeps a body larger than the chunk at one
        // copy.
        connection.endless = body.repeated(std::max<qsizetype>(1, kEndlessChunk / std::max<qsizetype>(1, body.size())));
        socket->write(connection.endless);
        break;
    }
}

} // namespace panefit::test
