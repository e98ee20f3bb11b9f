#pragma once

// The running and installed applications: the stand-in for the platform's workspace.
//
// On Linux an application's identifier is its desktop-file id without ".desktop"
// (for example "org.gnome.Terminal"), and its location is the path of that desktop file.

#include "platform/subscription.h"
#include "platform/window_access.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace panefit {

enum class ActivationPolicy {
    regular,    // has ordinary windows that show in the task bar
    accessory,  // only panels, menus or windows that skip the task bar
    prohibited, // no windows at all
};

struct RunningApp {
    Pid pid = 0;
    std::optional<std::string> bundleID; // nothing when it leads to no application entry
    std::optional<std::string> name;     // the name people see
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool hidden = false; // all its windows are minimized

    friend bool operator==(const RunningApp&, const RunningApp&) = default;
};

// An application installed on this system: on Linux a desktop entry of the XDG data folders.
struct InstalledApp {
    std::string bundleID; // the desktop-file id without ".desktop"
    std::string name;     // the entry's Name as people see it (may be empty)
    std::string location; // absolute path of the desktop file
    // The entry's icon: an icon-theme name ("org.gnome.Terminal") or an absolute file path, for
    // the interface to resolve; nothing when the entry names none.
    std::optional<std::string> icon;

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // Every running application, in the platform's order.
    virtual std::vector<RunningApp> runningApplications() = 0;
    // The running applications with this identifier, in the platform's order.
    virtual std::vector<RunningApp> runningApplications(const std::string& bundleID) = 0;
    // The application whose window has the focus; nothing when none has.
    virtual std::optional<RunningApp> frontmostApplication() = 0;
    // This program's own process id.
    virtual Pid ownPid() = 0;

    // Brings the application with this pid to the front; false when there is none.
    virtual bool activate(Pid pid) = 0;

    // Where the application with this identifier is installed; nothing when it is not.
    virtual std::optional<std::string> applicationLocation(const std::string& bundleID) = 0;
    // Starts the application at `location` without giving it the focus. `done` is called once on
    // the main thread, with the running application or nothing when it could not be started.
    virtual void openApplication(const std::string& location,
                                 std::function<void(std::optional<RunningApp>)> done) = 0;

    // Asks the application with this pid to quit, politely (no forced termination). Returns
    // whether the request was sent: false when no such application runs. It may still refuse or
    // take its time; watch observeTerminations to learn when it has gone.
    virtual bool terminate(Pid pid) = 0;

    // --- installed applications (the application catalog) ---

    // Every installed application, one per identifier (the first one found in the platform's
    // search order wins), in that order. Read afresh on every call; may touch the disk.
    virtual std::vector<InstalledApp> installedApplications() = 0;
    // The application whose entry is the file at `location` (any path the user picked, listed
    // or not); nothing when the file is missing, is not an application entry or has no identifier.
    virtual std::optional<InstalledApp> applicationAt(const std::string& location) = 0;
    // The icon of the installed application with this identifier (icon name or path, as in
    // InstalledApp::icon); nothing when none is installed or its entry names no icon.
    virtual std::optional<std::string> applicationIcon(const std::string& bundleID) = 0;
    // The icon of a running application: that of its installed entry when it has one; nothing
    // when the pid runs no application or no icon is known for it.
    virtual std::optional<std::string> runningApplicationIcon(Pid pid) = 0;

    // Calls `handler` on the main thread for each application that starts or quits.
    virtual Subscription observeLaunches(std::function<void(const RunningApp&)> handler) = 0;
    virtual Subscription observeTerminations(std::function<void(const RunningApp&)> handler) = 0;
};

} // namespace panefit
