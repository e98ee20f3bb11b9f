#pragma once

// Unpacks an update archive (.tar.xz) into an empty staging folder, refusing the whole archive
// for anything that is not a plain file or folder (links of every kind, devices, fifos), an
// absolute path or one with "..", set-id bits, an entry beside the one top-level name the first
// entry lies in, or more entries or bytes than allowed. libarchive's
// own secure flags still let symbolic links point anywhere, so every entry is checked here before
// it is written. Blocking: the engine runs it on a worker thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace panefit {

struct UnpackLimits {
    std::uint64_t maximumEntries = 20000;
    std::uint64_t maximumBytes = std::uint64_t{1} << 30; // unpacked, all files together
};

struct UnpackResult {
    enum class Outcome { unpacked, refused, cancelled, failed };
    Outcome outcome = Outcome::failed;
    std::string reason; // for refused and failed: which entry and why
};

// Unpacks `archive` into `destination`, which must exist and be empty. On every outcome but
// `unpacked` the destination is emptied again. `progress` is called on this thread with the
// fraction of the archive read so far; `cancel` is polled between blocks.
UnpackResult unpackSafely(const std::filesystem::path& archive, const std::filesystem::path& destination,
                          const UnpackLimits& limits, const std::atomic<bool>& cancel,
                          const std::function<void(double)>& progress);

} // namespace panefit
