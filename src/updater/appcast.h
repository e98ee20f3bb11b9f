#pragma once

// The update feed: an RSS document whose items each offer one version, with the framework's
// element names ("version", "shortVersionString", "releaseNotesLink", "minimumSystemVersion",
// an enclosure with "url", "length" and "edSignature"). Elements and attributes are matched by
// their local name in any namespace.

#include "platform/time/clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace panefit {

struct AppcastItem {
    std::string title;
    std::string versionString;        // the build, compared
    std::string displayVersionString; // shown; the build when the feed gives no short version
    std::optional<WallTime> date;
    std::string releaseNotesURL;     // empty when absent
    std::string fullReleaseNotesURL; // empty when absent
    std::string minimumSystemVersion; // empty: no lower bound
    std::string maximumSystemVersion; // empty: no upper bound
    std::string archiveURL;
    std::uint64_t archiveLength = 0;
    std::string edSignature; // base64

    friend bool operator==(const AppcastItem&, const AppcastItem&) = default;
};

struct Appcast {
    std::vector<AppcastItem> items; // feed order
};

// The feed's items. Nothing when the text is not a well-formed RSS document (the reason goes to
// `error`). An item without a version or without an enclosure address is left out; a length that
// is not a whole number in range leaves the item out too.
std::optional<Appcast> parseAppcast(std::string_view xml, std::string* error = nullptr);

} // namespace panefit
