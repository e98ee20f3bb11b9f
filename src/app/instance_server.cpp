/*
 * Accepts requests from processes of the same user over a Unix socket and hands each decoded
 * message to the `received` callback. After listen() has set up the socket, Qt's event loop drives
 * the work: a readable listening socket leads to accept(), a readable connection to readFrom(). A
 * connection lives in m_peers under its descriptor, carries one request and ends in drop(),
 * whether it was answered, timed out, was pushed out or failed. m_events is a running count that
 * orders the connections by their latest activity.
 */
#include "app/instance_server.h"

#include "app/instance_lock.h"
#include "app/unix_socket.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace panefit {

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer()
{
    // drop() erases the entry, so the loop takes a new first one each time.
    while (!m_peers.empty())
        drop(m_peers.begin()->first);
    // The notifier goes before the descriptor it watches is closed.
    m_listenNotifier.reset();
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_path.c_str());
    }
    // rmdir removes only an empty folder, so one that holds anything else stays.
    if (m_madeFolder)
        ::rmdir(m_path.parent_path().c_str());
}

bool clearSocketPath(const std::filesystem::path& path, std::string* error)
{
    // lstat looks at a link itself, not at its target. When it fails for another reason than a
    // missing path, unlink is still tried, and its errno goes into the message.
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    const bool folder = S_ISDIR(st.st_mode);
    if ((folder ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) == 0)
        return true;
    if (error)
        *error = "cannot take " + path.string() + ": " +
            (folder && errno == ENOTEMPTY ? std::string("a folder that is not empty is there") : std::strerror(errno));
    return false;
}

bool InstanceServer::listen(const std::filesystem::path& socketPath, std::string* error)
{
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        return false;
    };
    const auto address = unixSocketAddress(socketPath);
    if (!address) {
        // fail() takes its text from errno, which no system call has set for this case.
        errno = ENAMETOOLONG;
        return fail("socket path " + socketPath.string());
    }
    if (!makePrivateFolder(socketPath.parent_path(), error, &m_madeFolder))
        return false;
    // Stored before the next step can fail, since the destructor finds the folder to remove
    // through this path.
    m_path = socketPath;
    if (!clearSocketPath(socketPath, error))
        return false;
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listenFd < 0)
        return fail("socket");
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::listen(m_listenFd, 16) != 0) {
        // The message is built before close, which may change errno.
        const bool ok = fail("bind " + socketPath.string());
        ::close(m_listenFd);
        // With -1 the destructor neither closes the descriptor a second time nor unlinks the path.
        m_listenFd = -1;
        return ok;
    }
    m_listenNotifier = std::make_unique<QSocketNotifier>(m_listenFd, QSocketNotifier::Read);
    connect(m_listenNotifier.get(), &QSocketNotifier::activated, this, [this] { accept(); });
    return true;
}

void InstanceServer::accept()
{
    while (true) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        ucred peer{};
        socklen_t length = sizeof(peer);
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
            ::close(fd);
            continue;
        }
        // Room is made before the insert, so the map never holds more than 32 connections.
        if (m_peers.size() >= connectionLimit) {
            const auto quietest = std::min_element(m_peers.begin(), m_peers.end(), [](const auto& a, const auto& b) {
                return a.second.lastHeard < b.second.lastHeard;
            });
            drop(quietest->first);
        }
        Peer& p = m_peers[fd];
        p.fd = fd;
        // Arrival counts as activity; otherwise a connection that has sent nothing yet would be
        // the first to be pushed out.
        p.lastHeard = ++m_events;
        p.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(p.notifier.get(), &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        p.timer = std::make_unique<QTimer>();
        p.timer->setSingleShot(true);
        connect(p.timer.get(), &QTimer::timeout, this, [this, fd] { drop(fd); });
        // Started once and not renewed by reads, so a peer that sends a byte now and then is still
        // dropped after 2000 ms in all.
        p.timer->start(readLimitMs);
    }
}

void InstanceServer::readFrom(int fd)
{
    auto it = m_peers.find(fd);
    if (it == m_peers.end())
        return;
    Peer& p = it->second;
    p.lastHeard = ++m_events;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            p.buffer.append(chunk, static_cast<std::size_t>(n));
            // Checked after each chunk, so the buffer passes the cap by at most one chunk before
            // the peer is dropped.
            if (p.buffer.size() > instanceChannel::messageLimit + 4) {
                drop(fd);
                return;
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n < 0 && errno == EINTR)
            continue;
        drop(fd); // closed before a whole message came
        return;
    }
    if (p.buffer.size() < 4)
        return;
    const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p.buffer[i])); };
    // Big-endian length: the bytes 00 00 01 02 give 258.
    const std::uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    if (length > instanceChannel::messageLimit) {
        drop(fd);
        return;
    }
    // The rest is still on its way: the buffer stays, and the next activation appends to it.
    if (p.buffer.size() < 4 + length)
        return;
    const auto message = instanceChannel::decode(p.buffer.substr(4, length));
    if (message) {
        // The acknowledgement fits any socket buffer; the peer is waiting for it.
        [[maybe_unused]] const ssize_t sent =
            ::send(fd, instanceChannel::acknowledgement.data(), instanceChannel::acknowledgement.size(), MSG_NOSIGNAL);
    }
    // This invalidates p and it, so only the decoded message is used below. The connection is
    // closed before the callback runs; the acknowledgement therefore means that the request was
    // understood, not that it was carried out.
    drop(fd);
    if (message && received)
        received(*message);
}

void InstanceServer::drop(int fd)
{
    auto it = m_peers.find(fd);
    if (it == m_peers.end())
        return;
    // Called from the notifier's and the timer's own signals: they are deleted on the next turn.
    it->second.notifier->setEnabled(false);
    it->second.notifier.release()->deleteLater();
    it->second.timer->stop();
    it->second.timer.release()->deleteLater();
    ::close(fd);
    m_peers.erase(it);
}

} // namespace panefit
