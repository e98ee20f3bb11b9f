#pragma once

// Which installed application a running process is: the rule every Linux backend shares, whatever
// window system told it about the process's windows. The process's own launch record comes first
// (GIO's launch variables, for this very process), then what its windows say of themselves (an
// application id naming a desktop entry, then a window class matching an entry's StartupWMClass or
// id), then the program it runs.

#include "platform/linux/desktop_entries.h"
#include "platform/window_access.h"
#include "platform/workspace.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace panefit::xdg {

// What one window says of the application it belongs to.
struct WindowHints {
    // A desktop-file id without ".desktop" (GTK's application id, a Wayland app id).
    std::optional<std::string> applicationId;
    // The window's class as (instance name, class name).
    std::optional<std::pair<std::string, std::string>> windowClass;

    friend bool operator==(const WindowHints&, const WindowHints&) = default;
};

struct AppIdentity {
    std::optional<std::string> bundleID; // the entry's id; nothing when no entry is found
    std::optional<std::string> name;     // the entry's Name, else the window class
    std::optional<std::string> icon;     // the entry's icon

    friend bool operator==(const AppIdentity&, const AppIdentity&) = default;
};

// The application of process `pid` with these windows (in the window system's order: the first
// window with a class names it when no entry does). Reads the process's environment and
// executable from /proc.
AppIdentity identifyApplication(const DesktopEntries& entries, Pid pid, const std::vector<WindowHints>& windows);

// How one window shows its application.
struct WindowPresence {
    bool ordinary = false; // a normal window that shows in the task bar
    bool minimized = false;
};

// The running application of process `pid`, known as `identity`, with these windows: regular
// when one of them is ordinary, accessory with only other windows, prohibited with none; hidden
// when every one is minimized.
RunningApp runningApp(Pid pid, const AppIdentity& identity, const std::vector<WindowPresence>& windows);

} // namespace panefit::xdg
