#pragma once

// One copy of Panefit at a time. Two flock(2) locks are taken before anything else: one named
// after the application id, and one named after the data folder, since a release copy and a
// development copy share that folder and must not both write it. The kernel drops both when the
// process ends however it ends, so a killed copy never blocks the next start. The locks and the
// single-instance socket live in a private runtime folder, never in the data folder.

#include <filesystem>
#include <optional>
#include <string>

namespace panefit {

struct InstancePaths {
    std::filesystem::path appLock;  // <runtime>/<id>.lock
    std::filesystem::path dataLock; // <runtime>/panefit-data-<hash of the data folder>.lock
    std::filesystem::path socket;   // <runtime>/<id>.socket
};

// $XDG_RUNTIME_DIR when it is a folder of this user's with mode 0700, else a private folder
// "panefit-<uid>" made under /tmp (verified to be ours and 0700), also when the socket's path
// would not fit the 107 bytes of a socket address. Nothing when no private folder can be had;
// `error` then says why.
std::optional<std::filesystem::path> runtimeFolder(const std::string& identifier, std::string* error = nullptr);

InstancePaths instancePaths(const std::filesystem::path& runtime, const std::string& identifier,
                            const std::filesystem::path& dataFolder);

class InstanceLock {
public:
    enum class Result {
        acquired,
        heldByCopy,      // another copy of this identity runs
        dataFolderInUse, // a copy of another identity uses the same data folder
        failed,          // a lock file could not be opened
    };

    InstanceLock() = default;
    InstanceLock(InstanceLock&& o) noexcept;
    InstanceLock& operator=(InstanceLock&& o) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Tries both locks without waiting; holds both or neither afterwards.
    Result tryAcquire(const InstancePaths& paths, std::string* error = nullptr);
    bool held() const { return m_appFd >= 0 && m_dataFd >= 0; }
    void release();

private:
    int m_appFd = -1;
    int m_dataFd = -1;
};

} // namespace panefit
