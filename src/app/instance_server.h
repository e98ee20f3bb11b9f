#pragma once

// The running copy's end of the single-instance channel: it listens on the socket while it holds
// the instance lock and reads each request without blocking, with a time limit and the size cap.
// A peer of another user is refused. At most `connectionLimit` requests are read at once: a new
// connection beyond that closes the one that has been quiet longest. An acknowledged request is
// handed on through `received`.

#include "app/instance_channel.h"

#include <QObject>

#include <filesystem>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

namespace panefit {

// Clears the socket's path for a new socket. Call only while holding the instance lock, which
// guards this name, so nothing that lives can be there. A folder is removed only when it is empty;
// false with `error` set when something stays.
bool clearSocketPath(const std::filesystem::path& path, std::string* error = nullptr);

class InstanceServer final : public QObject {
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Binds and listens; call only while holding the instance lock, which makes whatever is at
    // the path (a socket left by a dead copy, a file, an empty folder) safe to replace. The
    // socket's folder is made private when it is missing. False with `error` set when it cannot.
    bool listen(const std::filesystem::path& socket, std::string* error = nullptr);

    std::function<void(const InstanceMessage&)> received;

    static constexpr int readLimitMs = 2000;
    static constexpr std::size_t connectionLimit = 32;

private:
    struct Peer {
        int fd = -1;
        std::string buffer;
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> timer;
        std::uint64_t lastHeard = 0; // the server's count of events when this peer last sent
    };
    void accept();
    void readFrom(int fd);
    void drop(int fd);

    int m_listenFd = -1;
    std::filesystem::path m_path;
    bool m_madeFolder = false; // the socket's own folder, removed with the socket
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    std::map<int, Peer> m_peers;
    std::uint64_t m_events = 0;
};

} // namespace panefit
