#pragma once

// A problem the user should see, shown as a strip in the settings window. Posting a notice
// replaces any notice with the same id.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace panefit {

struct Notice {
    // "unreadable-settings.json", "unreadable-layouts.json" or "save-failed".
    std::string id;
    std::string text;
    // A file or folder the strip offers to show in the file manager.
    std::optional<std::filesystem::path> reveal;

    friend bool operator==(const Notice&, const Notice&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Notice& n)
{
    return os << "Notice(" << n.id << ": " << n.text << ")";
}

} // namespace panefit
