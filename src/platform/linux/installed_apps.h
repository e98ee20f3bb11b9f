#pragma once

// The workspace's installed applications on Linux, whatever the window system: the desktop
// entries of the XDG data folders, and launching one of them.

#include "platform/linux/app_identity.h"
#include "platform/linux/desktop_entries.h"
#include "platform/workspace.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace panefit::xdg {

// The entries people are meant to see, one per identifier, in GIO's search order.
std::vector<InstalledApp> installedApplications(const DesktopEntries& entries);
// The application whose entry is the file at `location`; nothing when it is no application entry.
std::optional<InstalledApp> applicationAt(const DesktopEntries& entries, const std::string& location);
// The path of the entry with this identifier; nothing when none is installed.
std::optional<std::string> applicationLocation(const DesktopEntries& entries, const std::string& bundleID);
// The icon the entry with this identifier names; nothing when none is installed or it names none.
std::optional<std::string> applicationIcon(const DesktopEntries& entries, const std::string& bundleID);

// Starts the entry at `location`: the running application, or nothing when it is no application
// entry or could not start (a pid of 0 is an application started some other way, D-Bus
// activation). The started process is recorded in `identities` as the entry's: its windows may
// say less than the entry it was started from.
std::optional<RunningApp> launchApplication(DesktopEntries& entries, const std::string& location,
                                            std::map<Pid, AppIdentity>& identities);

} // namespace panefit::xdg
