#pragma once

// Local stream sockets named by a file: the single-instance channel's and a display server's.

#include <filesystem>
#include <optional>

#include <sys/un.h>

namespace panefit {

// The address of the socket at `path`; none when the path is too long for one.
std::optional<sockaddr_un> unixSocketAddress(const std::filesystem::path& path);

// A stream socket (close-on-exec) connected to the one at `path`; -1 when nothing listens there.
int connectUnixSocket(const std::filesystem::path& path);

} // namespace panefit
