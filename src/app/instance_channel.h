#pragma once

// The single-instance channel: a second start hands its request to the running copy over an
// AF_UNIX socket in the private runtime folder and waits for a one-line acknowledgement. A
// message is a 4-byte big-endian length and that many bytes: the kind ("reopen" or "links"),
// then for links each link, all separated by NUL bytes. Messages are capped at 4 MiB: web pages
// hand over long links, and the running copy holds at most a few requests at once.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace panefit {

struct InstanceMessage {
    // No links: the user opened Panefit again (a reopen).
    std::vector<std::string> links;

    friend bool operator==(const InstanceMessage&, const InstanceMessage&) = default;
};

namespace instanceChannel {

inline constexpr std::size_t messageLimit = 4 * 1024 * 1024;
inline constexpr std::string_view acknowledgement = "ok\n";

// The length of a message's payload, which the cap applies to.
std::size_t payloadSize(const InstanceMessage& message);
// The framed bytes of a message; nothing when it exceeds the cap.
std::optional<std::string> encode(const InstanceMessage& message);
// The message in a payload (the bytes after the length); nothing when it is not one.
std::optional<InstanceMessage> decode(const std::string& payload);

// The arguments that are links of Panefit's schemes ("panefit:" and "panefit-dev:", the scheme
// compared without regard to case), in order.
std::vector<std::string> linksAmong(const std::vector<std::string>& arguments);

enum class ForwardResult { acknowledged, nobodyListening, noAnswer, tooLarge, notASocket };
// Sends the message to the copy listening on `socket` and waits up to `limit` for its answer. A
// message over the cap is not sent at all. Nothing to connect to and something other than a
// socket at the path (see `obstruction`) is notASocket.
// Blocking; for the second copy, which has nothing else to do.
ForwardResult forward(const std::filesystem::path& socket, const InstanceMessage& message,
                      std::chrono::milliseconds limit);

// What lies at `socket` when it is neither missing nor a socket, as words for a sentence ("a
// folder", "a file", "a symbolic link"...); nothing otherwise.
std::optional<std::string> obstruction(const std::filesystem::path& socket);

} // namespace instanceChannel

} // namespace panefit
