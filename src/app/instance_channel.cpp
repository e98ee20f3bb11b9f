/*
 * Packs a request into bytes, hands it to a listening copy and waits for the acknowledgement. In
 * forward(), payloadSize() settles whether the message fits, encode() frames it, and the sending
 * and receiving loops share one deadline through waitFor(). decode() undoes the payload part of
 * encode() and expects the length already taken off. Nothing is kept between calls.
 */
#include "app/instance_channel.h"

#include "app/unix_socket.h"

#include <cerrno>

#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

namespace panefit::instanceChannel {

std::size_t payloadSize(const InstanceMessage& message)
{
    // Must count exactly what encode() writes. Each link costs its bytes and one separator:
    // "panefit:a" alone makes 5 + 1 + 9 = 15.
    std::size_t size = message.links.empty() ? std::string_view("reopen").size() : std::string_view("links").size();
    for (const std::string& link : message.links)
        size += 1 + link.size();
    return size;
}

std::optional<std::string> encode(const InstanceMessage& message)
{
    // Measured before building, so an oversized message is never copied.
    if (payloadSize(message) > messageLimit)
        return std::nullopt;
    std::string payload = message.links.empty() ? "reopen" : "links";
    for (const std::string& link : message.links) {
        // NUL is the separator, so decode() would read such a link as two.
        if (link.find('\0') != std::string::npos)
            return std::nullopt;
        payload += '\0';
        payload += link;
    }
    if (payload.size() > messageLimit)
        return std::nullopt;
    std::string framed(4, '\0');
    const auto n = static_cast<std::uint32_t>(payload.size());
    // Shifting puts the high byte first whatever the machine's byte order: a length of 300 becomes
    // 0, 0, 1, 44.
    framed[0] = static_cast<char>(n >> 24);
    framed[1] = static_cast<char>(n >> 16);
    framed[2] = static_cast<char>(n >> 8);
    framed[3] = static_cast<char>(n);
    return framed + payload;
}

std::optional<InstanceMessage> decode(const std::string& payload)
{
    if (payload.size() > messageLimit)
        return std::nullopt;
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Empty fields are kept: a payload ending in NUL yields a last empty link, and an empty
    // payload yields one empty field, which neither kind below accepts.
    while (true) {
        const std::size_t end = payload.find('\0', start);
        fields.push_back(payload.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (fields.size() == 1 && fields[0] == "reopen")
        return InstanceMessage{};
    if (fields.size() >= 2 && fields[0] == "links") {
        InstanceMessage message;
        message.links.assign(fields.begin() + 1, fields.end());
        return message;
    }
    return std::nullopt;
}

std::vector<std::string> linksAmong(const std::vector<std::string>& arguments)
{
    std::vector<std::string> links;
    for (const std::string& argument : arguments) {
        // Only the text before the first colon is compared, in a lowered copy; "PANEFIT:x" is
        // returned as it was spelled.
        const auto colon = argument.find(':');
        if (colon == std::string::npos)
            continue;
        std::string scheme = argument.substr(0, colon);
        for (char& c : scheme)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (scheme == "panefit" || scheme == "panefit-dev")
            links.push_back(argument);
    }
    return links;
}

namespace {

bool waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        // Worked out anew each round, so a wait broken by a signal goes on with the time left
        // instead of starting over. Less than a millisecond counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        // An error or a hang-up also ends the wait here; the send or recv that follows reports it.
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

ForwardResult forward(const std::filesystem::path& socketPath, const InstanceMessage& message,
                      std::chrono::milliseconds limit)
{
    // Asked apart from encode(), whose empty result does not tell an oversized message from a link
    // holding a NUL.
    if (payloadSize(message) > messageLimit)
        return ForwardResult::tooLarge;
    const auto framed = encode(message);
    if (!framed)
        return ForwardResult::noAnswer;
    const int fd = connectUnixSocket(socketPath);
    if (fd < 0)
        return obstruction(socketPath) ? ForwardResult::notASocket : ForwardResult::nobodyListening;
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t sent = 0;
    while (sent < framed->size()) {
        if (!waitFor(fd, POLLOUT, deadline))
            return ForwardResult::noAnswer;
        // May take only part of the bytes, so the loop goes on from `sent`. Without MSG_NOSIGNAL,
        // a peer that has closed would raise SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd, framed->data() + sent, framed->size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return ForwardResult::noAnswer;
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    // A stream may deliver the answer in pieces. A recv of 0 means the peer closed before
    // finishing it.
    while (answer.size() < acknowledgement.size()) {
        if (!waitFor(fd, POLLIN, deadline))
            return ForwardResult::noAnswer;
        char buffer[16];
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return ForwardResult::noAnswer;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer.starts_with(acknowledgement) ? ForwardResult::acknowledged : ForwardResult::noAnswer;
}

std::optional<std::string> obstruction(const std::filesystem::path& socket)
{
    struct stat st{};
    // lstat does not follow links, so a symbolic link is reported even when it leads to a socket.
    // A path that cannot be examined counts as unobstructed.
    if (::lstat(socket.c_str(), &st) != 0 || S_ISSOCK(st.st_mode))
        return std::nullopt;
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISREG(st.st_mode))
        return "a file";
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe";
    return "a device";
}

} // namespace panefit::instanceChannel
