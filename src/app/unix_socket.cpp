/*
 * Builds the address for a socket file and opens a blocking stream connection to it.
 */
#include "app/unix_socket.h"

#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace panefit {

std::optional<sockaddr_un> unixSocketAddress(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The equal case is refused to leave room for the terminating zero, which the zeroed struct
    // supplies: a 108-byte sun_path holds 107 characters.
    if (path.native().size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return address;
}

int connectUnixSocket(const std::filesystem::path& path)
{
    const auto address = unixSocketAddress(path);
    if (!address)
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and must close it.
    return fd;
}

} // namespace panefit
