#pragma once

// The settings pane on show when an update relaunches Panefit, opened again after the relaunch. A
// small receipt is written just before the relaunch when the settings window is visible, and read
// and deleted at the next launch; a fresh one (under 10 minutes old) names the pane to open.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace panefit {

namespace settingsUpdateResume {

using Time = std::chrono::system_clock::time_point;

struct Receipt {
    std::string pane;
    Time writtenAt;
};

inline constexpr const char* fileName = "settings-update-resume.json";
// A receipt of this size or more is never read.
inline constexpr std::size_t maximumBytes = 4096;
inline constexpr std::chrono::seconds freshFor{600};

// Writes the receipt for `pane` when the settings window is visible; otherwise deletes any old
// receipt so no stale pane opens later. Returns the error to log, if any.
std::optional<std::string> remember(const std::filesystem::path& file, bool settingsVisible, const std::string& pane,
                                    Time now);

// The receipt at `file` when it is fresh and names a pane. Whatever it holds, the path itself is
// deleted (never what a link there points to). The read never blocks or follows a link: only a
// regular file is read, and at most maximumBytes of it.
std::optional<Receipt> consume(const std::filesystem::path& file, Time now);

} // namespace settingsUpdateResume

} // namespace panefit
