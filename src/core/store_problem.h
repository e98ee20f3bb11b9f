#pragma once

// A document that loading had to repair or replace, and where the copy of it was kept, so the
// user can be told and nothing they wrote is lost.

#include "platform/time/clock.h"

#include <filesystem>
#include <optional>
#include <string>

namespace panefit {

struct StoreProblem {
    // The document's file name: "settings.json" or "layouts.json".
    std::string file;
    // Where the copy lies; nothing when no copy could be made.
    std::optional<std::filesystem::path> kept;

    // Copies `document` beside itself as its name + ".unreadable-" + the local time stamp of
    // `now` in `timeZone` (empty: the system's zone). A copy of the same name already there
    // (the same document kept within the same second) is reused. A failed copy leaves `kept`
    // empty; the document itself is never moved.
    static StoreProblem keep(const std::filesystem::path& document, WallTime now, const std::string& timeZone);

    friend bool operator==(const StoreProblem&, const StoreProblem&) = default;
};

} // namespace panefit
