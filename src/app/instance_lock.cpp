#include "app/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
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

bool socketFits(const std::filesystem::path& folder, const std::string& identifier)
{
    return (folder / (identifier + ".socket")).native().size() < sizeof(sockaddr_un{}.sun_path);
}

// FNV-1a, so the lock's name stays the same between runs and builds.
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

int openLockFile(const std::filesystem::path& path, std::string* error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && error)
        *error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return fd;
}

} // namespace

std::optional<std::filesystem::path> runtimeFolder(const std::string& identifier, std::string* error)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        const std::filesystem::path folder(runtime);
        if (isPrivateFolder(folder) && socketFits(folder, identifier))
            return folder;
    }
    const std::filesystem::path fallback = "/tmp/panefit-" + std::to_string(getuid());
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot make " + fallback.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!isPrivateFolder(fallback)) {
        if (error)
            *error = fallback.string() + " is not a private folder of this user";
        return std::nullopt;
    }
    return fallback;
}

InstancePaths instancePaths(const std::filesystem::path& runtime, const std::string& identifier,
                            const std::filesystem::path& dataFolder)
{
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(dataFolder, ec);
    if (ec)
        canonical = dataFolder;
    // The folder may not exist yet: the part that does is resolved, the rest only normalised.
    canonical = canonical.lexically_normal();
    if (!canonical.has_filename() && canonical.has_parent_path())
        canonical = canonical.parent_path();
    return InstancePaths{runtime / (identifier + ".lock"),
                         runtime / ("panefit-data-" + hashText(canonical.string()) + ".lock"),
                         runtime / (identifier + ".socket")};
}

InstanceLock::InstanceLock(InstanceLock&& o) noexcept
    : m_appFd(std::exchange(o.m_appFd, -1)), m_dataFd(std::exchange(o.m_dataFd, -1))
{
}

InstanceLock& InstanceLock::operator=(InstanceLock&& o) noexcept
{
    if (this != &o) {
        release();
        m_appFd = std::exchange(o.m_appFd, -1);
        m_dataFd = std::exchange(o.m_dataFd, -1);
    }
    return *this;
}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release()
{
    if (m_dataFd >= 0)
        ::close(std::exchange(m_dataFd, -1));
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
    const int data = openLockFile(paths.dataLock, error);
    if (data < 0) {
        ::close(app);
        return Result::failed;
    }
    if (::flock(data, LOCK_EX | LOCK_NB) != 0) {
        ::close(data);
        ::close(app);
        return Result::dataFolderInUse;
    }
    m_appFd = app;
    m_dataFd = data;
    return Result::acquired;
}

} // namespace panefit
