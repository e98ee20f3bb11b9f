#pragma once

// The permission to control other applications' windows: asking whether it is held, asking for
// it, opening the place where the user grants it, and clearing this program's own stale entry in
// the platform's permission list before asking again. Nothing else talks to the permission.

#include "platform/tool_runner.h"
#include "platform/trust.h"
#include "platform/window_access.h"

#include <functional>
#include <optional>
#include <string>

namespace panefit {

class Accessibility {
public:
    // `identifier` is this program's own application identifier; nothing when it has none.
    Accessibility(Trust& trust, WindowAccess& windows, ToolRunner& tools, std::optional<std::string> identifier);

    // Receives what clearing the stale entry did; the app logs it under "accessibility".
    std::function<void(const std::string&)> onDiagnostic;

    // Whether the permission is held now; never prompts.
    bool isTrusted();
    // Bounds every later request to another application; the app passes 1.0 at launch.
    void setMessagingTimeout(float seconds);
    // The name of the settings pane that grants the permission, for interface text.
    std::string paneName();
    // Asks for the permission (the platform may prompt), first clearing the stale entry when
    // `clearingStaleRow` is set. Returns whether the permission is held.
    bool requestTrust(bool clearingStaleRow);
    // Removes this program's entry from the platform's permission list while the permission is
    // missing, so that the next request starts afresh. Blocks while the reset tool runs.
    void clearStaleRow();
    // Clears the stale entry, asks for the permission and opens the settings pane.
    void openSettings();

private:
    void diagnose(const std::string& detail);

    Trust& m_trust;
    WindowAccess& m_windows;
    ToolRunner& m_tools;
    std::optional<std::string> m_identifier;
};

} // namespace panefit
