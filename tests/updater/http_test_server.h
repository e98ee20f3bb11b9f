#pragma once

// A small HTTP/1.1 server on 127.0.0.1 inside the test process, serving canned answers: bodies,
// stalls, short bodies, endless bodies, redirects, 404s, and byte ranges for resumed downloads.
// It counts the body bytes it got onto the wire per path, and the connections that closed, so a
// test can tell how much a client read after it should have stopped. It runs on the test's Qt
// event loop, so tests pump events while the engine talks to it.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <string>

namespace panefit::test {

struct Route {
    enum class Behaviour {
        normal,   // the whole body
        stall,    // headers and the first `sendBytes` bytes, then nothing more (the connection stays)
        cutShort, // announces the whole body, sends `sendBytes` bytes and closes
        endless,  // `body` over and over for as long as the client reads
    };
    int status = 200;
    QByteArray body;
    Behaviour behaviour = Behaviour::normal;
    qsizetype sendBytes = 0;
    QByteArray location;            // for redirects
    bool honourRange = true;        // answer "Range" with 206
    qsizetype claimedLength = -1;   // a Content-Length other than the body's, when set
    bool announceLength = true;     // without one the body ends when the connection closes

    static Route ok(QByteArray body) { return with(200, std::move(body), Behaviour::normal, 0); }
    static Route answer(int code) { return with(code, {}, Behaviour::normal, 0); }
    static Route stalled(QByteArray body, qsizetype sent) { return with(200, std::move(body), Behaviour::stall, sent); }
    static Route cut(QByteArray body, qsizetype sent) { return with(200, std::move(body), Behaviour::cutShort, sent); }
    // `pattern` without end; announced as `claimed` bytes, or with no length when it is negative.
    static Route endless(QByteArray pattern, qsizetype claimed)
    {
        Route r = with(200, std::move(pattern), Behaviour::endless, 0);
        r.claimedLength = claimed;
        r.announceLength = claimed >= 0;
        return r;
    }
    static Route redirect(QByteArray to)
    {
        Route r = answer(302);
        r.location = std::move(to);
        return r;
    }

private:
    static Route with(int code, QByteArray body, Behaviour behaviour, qsizetype sent)
    {
        Route r;
        r.status = code;
        r.body = std::move(body);
        r.behaviour = behaviour;
        r.sendBytes = sent;
        return r;
    }
};

class HttpTestServer : public QObject {
public:
    HttpTestServer();
    ~HttpTestServer() override;
    // http://127.0.0.1:<port>
    QString base() const;
    QString url(const QString& path) const { return base() + path; }

    void serve(const QString& path, Route route) { m_routes[path] = std::move(route); }
    // Answers the next request for `path` with `route`; later ones get what `serve` set.
    void serveNext(const QString& path, Route route) { m_next[path] = std::move(route); }
    // Requests seen per path, and the last "Range" header asked for per path.
    int requests(const QString& path) const { return m_requests.value(path); }
    QByteArray lastRange(const QString& path) const { return m_ranges.value(path); }
    // Body bytes the system took from the server for `path` so far, over all its connections.
    qint64 sent(const QString& path) const { return m_sent.value(path); }
    // Connections that answered `path` and have since closed, from either side.
    int closed(const QString& path) const { return m_closed.value(path); }

private:
    struct Connection;
    void answer(QTcpSocket* socket, const QByteArray& head);

    QTcpServer m_server;
    std::map<QString, Route> m_routes;
    std::map<QString, Route> m_next;
    QMap<QString, int> m_requests;
    QMap<QString, QByteArray> m_ranges;
    QMap<QString, qint64> m_sent;
    QMap<QString, int> m_closed;
    std::map<QTcpSocket*, std::shared_ptr<Connection>> m_connections;
};

} // namespace panefit::test
