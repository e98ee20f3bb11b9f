#pragma once

// Why an update check, download or installation ended without success: a code the diagnostics
// and the delegate act on, and a message a person can read in the update window.

#include <string>

namespace panefit {

struct UpdateError {
    // The feed could not be read as an update feed.
    static constexpr int feedUnreadable = 1000;
    // The feed holds nothing newer than the running version; ends every check that found nothing.
    static constexpr int noUpdate = 1001;
    // The feed could not be loaded (no address, refused address, network failure, too large).
    static constexpr int feedNotLoaded = 1002;
    static constexpr int downloadFailed = 2001;
    static constexpr int downloadWrongLength = 2002; // larger than announced, or cut short
    static constexpr int badSignature = 3001;
    static constexpr int unsafeArchive = 3002;
    static constexpr int wrongVersionInside = 3003;
    static constexpr int notSelfManaged = 4001;
    static constexpr int installFailed = 4002;
    static constexpr int busy = 4003;

    // The domain the diagnostics name beside the code.
    static constexpr const char* domain = "com.marrowkit.panefit.update";

    int code = 0;
    std::string message;

    // The error with the standard message for its code, and `detail` (a reason known where the
    // failure happened) after it when given.
    static UpdateError make(int code, const std::string& detail = {});

    // The diagnostics' account of the error: the domain, the code and the message the update
    // window shows ("com.marrowkit.panefit.update 4002: The update could not be installed. The
    // program in it is empty."), so the trace and the window tell the same reason.
    std::string diagnosticsDetail() const;

    friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

} // namespace panefit
