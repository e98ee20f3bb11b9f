#pragma once

// One copy of Panefit per data folder. Two flock(2) locks are taken before anything else: one in
// the data folder itself, which every copy that would write the folder sees (a release and a
// development copy, or copies of two sessions), and one in the private runtime folder named after
// the identity and the data folder, which guards the single-instance socket of the same name. A
// second start therefore only ever forwards to the copy that owns its own data folder. The kernel
// drops both locks when the process ends however it ends, so a killed copy never blocks the next
// start.

#include <filesystem>
#include <optional>
#include <string>

namespace panefit {

struct InstancePaths {
    // <runtime>/<id>-<key>.lock, where the key is a hash of the canonical data folder.
    std::filesystem::path appLock;
    // <data folder>/panefit.lock.
    std::filesystem::path dataLock;
    // <runtime>/panefit-data-<key>.lock, taken instead when the data folder cannot be made or
    // written (nothing can be written there then either).
    std::filesystem::path dataLockFallback;
    // <runtime>/<id>-<key>.socket; when that does not fit a socket address (107 bytes), a short
    // name in a private folder of its own: /tmp/panefit-<uid>-<hash of the long path>/<id>.socket.
    std::filesystem::path socket;
};

// The folder of the locks and (when it fits) the socket: $XDG_RUNTIME_DIR when it is a folder of
// this user's with mode 0700, else a private folder "panefit-runtime" made in the cache folder
// (${XDG_CACHE_HOME:-~/.cache}), else "/tmp/panefit-<uid>"; each is verified to be ours and 0700.
// Nothing when no private folder can be had; `error` then says why.
std::optional<std::filesystem::path> runtimeFolder(std::string* error = nullptr);

InstancePaths instancePaths(const std::filesystem::path& runtime, const std::string& identifier,
                            const std::filesystem::path& dataFolder);

// Makes `folder` (one level) with mode 0700 when it is missing (`made` then says so); whether it
// is then a folder of this user's, not a link, that only this user can enter. `error` says why not.
bool makePrivateFolder(const std::filesystem::path& folder, std::string* error = nullptr, bool* made = nullptr);

class InstanceLock {
public:
    enum class Result {
        acquired,
        heldByCopy,      // another copy of this identity owns the data folder in this runtime folder
        dataFolderInUse, // another copy (another identity, or another session) owns the data folder
        failed,          // a lock file could not be opened
    };

    InstanceLock() = default;
    InstanceLock(InstanceLock&& o) noexcept;
    InstanceLock& operator=(InstanceLock&& o) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Tries both locks without waiting (making the data folder when it is missing); holds both or
    // neither afterwards.
    Result tryAcquire(const InstancePaths& paths, std::string* error = nullptr);
    bool held() const { return m_appFd >= 0 && m_dataFd >= 0; }
    // Lets both go; the data folder's lock file is removed, so an orderly quit leaves the folder
    // holding only Panefit's documents and logs.
    void release();

private:
    int m_appFd = -1;
    int m_dataFd = -1;
    std::filesystem::path m_dataPath;
};

} // namespace panefit
