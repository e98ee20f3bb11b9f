#pragma once

// The running copy's end of the single-instance channel: it listens on the socket while it holds
// the instance lock and reads each request without blocking, with a time limit and the size cap.
// A peer of another user is refused. An acknowledged request is handed on through `received`.

#include "app/instance_channel.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

namespace panefit {

class InstanceServer final : public QObject {
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Binds and listens; call only while holding the instance lock, which makes a socket file
    // left at the path by a dead copy safe to replace. False with `error` set when it cannot.
    bool listen(const std::filesystem::path& socket, std::string* error = nullptr);

    std::function<void(const InstanceMessage&)> received;

    static constexpr int readLimitMs = 2000;

private:
    struct Peer {
        int fd = -1;
        std::string buffer;
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<QTimer> timer;
    };
    void accept();
    void readFrom(int fd);
    void drop(int fd);

    int m_listenFd = -1;
    std::filesystem::path m_path;
    std::unique_ptr<QSocketNotifier> m_listenNotifier;
    std::map<int, Peer> m_peers;
};

} // namespace panefit
