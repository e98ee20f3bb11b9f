#include "http_test_server.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace panefit::test {

HttpTestServer::HttpTestServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // One request per connection is all the engine needs; keep-alive requests that
                // follow are read the same way.
                while (true) {
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    buffer->remove(0, end + 4);
                    answer(socket, head);
                }
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString HttpTestServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

void HttpTestServer::answer(QTcpSocket* socket, const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromUtf8(request.value(1));
    QByteArray range;
    for (const QByteArray& line : lines) {
        if (line.toLower().startsWith("range:"))
            range = line.mid(6).trimmed();
    }
    m_requests[path] += 1;
    m_ranges[path] = range;

    const auto found = m_routes.find(path);
    if (found == m_routes.end()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nContent-Type: text/plain\r\n\r\nnot found");
        return;
    }
    const Route& route = found->second;
    QByteArray body = route.body;
    int status = route.status;
    QByteArray extra;
    if (!route.location.isEmpty())
        extra += "Location: " + route.location + "\r\n";
    if (route.honourRange && range.startsWith("bytes=") && status == 200) {
        const qsizetype from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        if (from > 0 && from < body.size()) {
            extra += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(body.size() - 1) +
                     "/" + QByteArray::number(body.size()) + "\r\n";
            body = body.mid(from);
            status = 206;
        }
    }
    const qsizetype length = route.claimedLength >= 0 ? route.claimedLength : body.size();
    const QByteArray reason = status == 200 ? "OK" : status == 206 ? "Partial Content" : "Other";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\nContent-Length: " +
                  QByteArray::number(length) + "\r\n" + extra + "\r\n");
    switch (route.behaviour) {
    case Route::Behaviour::normal:
        socket->write(body);
        break;
    case Route::Behaviour::stall:
        socket->write(body.left(route.sendBytes));
        break;
    case Route::Behaviour::cutShort:
        socket->write(body.left(route.sendBytes));
        socket->flush();
        socket->disconnectFromHost();
        break;
    }
}

} // namespace panefit::test
