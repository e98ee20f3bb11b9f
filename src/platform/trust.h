#pragma once

// Whether Panefit may control other applications' windows, and how to ask for it.

#include <optional>
#include <string>
#include <vector>

namespace panefit {

// A command that clears a stale permission entry of this program, when the platform keeps one.
struct StaleEntryReset {
    std::string executable;
    std::vector<std::string> arguments;
};

class Trust {
public:
    virtual ~Trust() = default;

    // Whether windows can be controlled now; never prompts.
    virtual bool isTrusted() = 0;

    // Asks for the permission, letting the platform show its prompt when it has one.
    // Returns whether the permission is held afterwards.
    virtual bool requestTrust() = 0;

    // Opens the place in the desktop's settings where the permission is granted.
    // Returns false when there is no such place or it could not be opened.
    virtual bool openSettings() = 0;

    // The name of that place, for interface text.
    virtual std::string settingsPaneName() = 0;

    // The command that removes this program's possibly stale entry from the platform's permission
    // list (given the program's identifier); nothing when the platform keeps no such list.
    virtual std::optional<StaleEntryReset> staleEntryReset(const std::string& identifier) = 0;
};

} // namespace panefit
