#pragma once

// The start of the process, before and around the event loop: one copy at a time (a second start
// hands its links, or a reopen, to the running copy and exits), the migration from the older
// identity, the application object, the real desktop, and an orderly quit on SIGTERM and SIGINT.
// "--version" only prints the version line and exits.

#include <string_view>

namespace panefit {

// The whole program; returns its exit status. `updatePublicKey` replaces the compiled-in key
// update archives are checked with (a test program made with a test key passes one).
int runPanefit(int argc, char** argv, std::string_view updatePublicKey = {});

} // namespace panefit
