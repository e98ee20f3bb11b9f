#pragma once

// A document that loading had to repair or replace, and where the copy of it was kept, so the
// user can be told and nothing they wrote is lost.

#include "core/file_io.h"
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
    // Why nothing was kept, in words for the diagnostics log; empty when `kept` is set.
    std::string notKeptBecause;

    // Copies `document` beside itself as its name + ".unreadable-" + the local time stamp of
    // `now` in `timeZone` (empty: the system's zone). A copy of that name already there is
    // reused only when it holds exactly the document's bytes (the same document kept within the
    // same second); otherwise the copy takes the first free name with "-2", "-3", ... added. A
    // failed copy leaves `kept` empty; the document itself is never moved. `beforeCopyPlaced`
    // runs when the copy is written but not yet under its name; returning false stops it there,
    // as a crash would.
    static StoreProblem keep(const std::filesystem::path& document, WallTime now, const std::string& timeZone,
                             const fileIO::BeforeReplace& beforeCopyPlaced = {});
    // As keep(), but moves the document itself to the first free name instead of copying it: for
    // a document too large to read, whose copy would cost as much disk again.
    static StoreProblem setAside(const std::filesystem::path& document, WallTime now, const std::string& timeZone);

    friend bool operator==(const StoreProblem&, const StoreProblem&) = default;
};

} // namespace panefit
