#include "app/instance_lock.h"

#include "app/unix_socket.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panefit {

namespace {

// A folder that only this user can enter: ours, a real folder (no link), mode 0700.
bool isPrivateFolder(const std::filesystem::path& path)
{
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0777) == 0700;
}

// FNV-1a, so the names stay the same between runs and builds.
std::string hashText(const std::string& text)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char out[17];
    static const char* digits = "0123456789abcdef";
    for (int i = 15; i >= 0; --i) {
        out[i] = digits[h & 0xf];
        h >>= 4;
    }
    out[16] = '\0';
    return out;
}

// The data folder as every copy names it, however it was spelled.
std::filesystem::path canonicalFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        canonical = folder;
    // The folder may not exist yet: the part that does is resolved, the rest only normalised.
    canonical = canonical.lexically_normal();
    if (!canonical.has_filename() && canonical.has_parent_path())
        canonical = canonical.parent_path();
    return canonical;
}

std::filesystem::path cacheFolder()
{
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        return cache;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::filesystem::path(home) / ".cache";
    return {};
}

int openLockFile(const std::filesystem::path& path, std::string* error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && error)
        *error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return fd;
}

// Whether the locked file is still the one at `path`: a copy that quits removes its data lock
// file, so a lock won on a file just removed guards nothing.
bool stillAt(int fd, const std::filesystem::path& path)
{
    struct stat held{}, named{};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino;
}

} // namespace

bool makePrivateFolder(const std::filesystem::path& folder, std::string* error, bool* made)
{
    const bool created = ::mkdir(folder.c_str(), 0700) == 0;
    if (made)
        *made = created;
    if (!created && errno != EEXIST) {
        if (error)
            *error = "cannot make " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!isPrivateFolder(folder)) {
        if (error)
            *error = folder.string() + " is not a private folder of this user";
        return false;
    }
    return true;
}

std::optional<std::filesystem::path> runtimeFolder(std::string* error)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        if (isPrivateFolder(runtime))
            return std::filesystem::path(runtime);
    }
    // Without a session's runtime folder the user's cache folder stands in: private to this home,
    // where a folder under /tmp would be shared by every session of the user. /tmp serves only
    // when there is no cache folder to be had; the names in it still keep data folders apart.
    if (const auto cache = cacheFolder(); !cache.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(cache, ec);
        if (makePrivateFolder(cache / "panefit-runtime"))
            return cache / "panefit-runtime";
    }
    const std::filesystem::path last = "/tmp/panefit-" + std::to_string(getuid());
    if (!makePrivateFolder(last, error))
        return std::nullopt;
    return last;
}

InstancePaths instancePaths(const std::filesystem::path& runtime, const std::string& identifier,
                            const std::filesystem::path& dataFolder)
{
    const std::filesystem::path canonical = canonicalFolder(dataFolder);
    const std::string key = hashText(canonical.string());
    std::filesystem::path socket = runtime / (identifier + "-" + key + ".socket");
    if (!unixSocketAddress(socket))
        socket = std::filesystem::path("/tmp") / ("panefit-" + std::to_string(getuid()) + "-" + hashText(socket.string())) /
            (identifier + ".socket");
    return InstancePaths{runtime / (identifier + "-" + key + ".lock"), canonical / "panefit.lock",
                         runtime / ("panefit-data-" + key + ".lock"), socket};
}

InstanceLock::InstanceLock(InstanceLock&& o) noexcept
    : m_appFd(std::exchange(o.m_appFd, -1)), m_dataFd(std::exchange(o.m_dataFd, -1)), m_dataPath(std::move(o.m_dataPath))
{
}

InstanceLock& InstanceLock::operator=(InstanceLock&& o) noexcept
{
    if (this != &o) {
        release();
        m_appFd = std::exchange(o.m_appFd, -1);
        m_dataFd = std::exchange(o.m_dataFd, -1);
        m_dataPath = std::move(o.m_dataPath);
    }
    return *this;
}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release()
{
    if (m_dataFd >= 0) {
        // Removed while still held: a copy that opened it meanwhile sees it gone and tries again.
        ::unlink(m_dataPath.c_str());
        ::close(std::exchange(m_dataFd, -1));
    }
    if (m_appFd >= 0)
        ::close(std::exchange(m_appFd, -1));
}

InstanceLock::Result InstanceLock::tryAcquire(const InstancePaths& paths, std::string* error)
{
    release();
    const int app = openLockFile(paths.appLock, error);
    if (app < 0)
        return Result::failed;
    if (::flock(app, LOCK_EX | LOCK_NB) != 0) {
        ::close(app);
        return Result::heldByCopy;
    }
    std::error_code ec;
    std::filesystem::create_directories(paths.dataLock.parent_path(), ec);
    // A lock file removed by a copy that just quit is opened again under its name.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path path = paths.dataLock;
        int data = openLockFile(path, nullptr);
        if (data < 0) {
            path = paths.dataLockFallback;
            data = openLockFile(path, error);
        }
        if (data < 0) {
            ::close(app);
            return Result::failed;
        }
        if (::flock(data, LOCK_EX | LOCK_NB) != 0) {
            ::close(data);
            ::close(app);
            return Result::dataFolderInUse;
        }
        if (stillAt(data, path)) {
            m_appFd = app;
            m_dataFd = data;
            m_dataPath = std::move(path);
            return Result::acquired;
        }
        ::close(data);
    }
    ::close(app);
    return Result::dataFolderInUse;
}

} // namespace panefit
