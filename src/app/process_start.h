#pragma once

// The start of the process, before and around the event loop: one copy at a time (a second start
// hands its links, or a reopen, to the running copy and exits), the migration from the older
// identity, the application object, the real desktop, and an orderly quit on SIGTERM, SIGINT and
// SIGHUP at any moment of it.
// "--version" only prints the version line and exits.

#include "platform/time/clock.h"

#include <optional>
#include <string_view>

namespace panefit {

// What a test program made from this code changes in it; Panefit itself changes nothing.
struct ProgramSeams {
    // Replaces the compiled-in key update archives are checked with (a test program made with a
    // test key passes one).
    std::string_view updatePublicKey = {};
    // Replaces the ten minutes between housekeeping ticks.
    std::optional<Duration> housekeepingInterval = std::nullopt;
};

// The whole program; returns its exit status.
int runPanefit(int argc, char** argv, const ProgramSeams& seams = {});

} // namespace panefit
