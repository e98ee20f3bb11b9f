/*
 * Answers the workspace's questions about installed applications by reading desktop entries and
 * reducing them to InstalledApp values. Nothing is cached here: each call asks DesktopEntries
 * again. Launching also fills the caller's map from pid to identity.
 */
#include "platform/linux/installed_apps.h"

namespace panefit::xdg {

namespace {

InstalledApp toInstalled(const DesktopEntry& e) { return InstalledApp{e.id, e.name, e.location, e.icon}; }

} // namespace

std::vector<InstalledApp> installedApplications(const DesktopEntries& entries)
{
    std::vector<InstalledApp> out;
    // Hidden entries are left out of this list only; applicationAt and the lookups by id still
    // find them.
    for (const auto& e : entries.all())
        if (e.shown)
            out.push_back(toInstalled(e));
    return out;
}

std::optional<InstalledApp> applicationAt(const DesktopEntries& entries, const std::string& location)
{
    auto entry = entries.atPath(location);
    if (!entry)
        return std::nullopt;
    return toInstalled(*entry);
}

std::optional<std::string> applicationLocation(const DesktopEntries& entries, const std::string& bundleID)
{
    auto entry = entries.byId(bundleID);
    if (!entry || entry->location.empty())
        return std::nullopt;
    return entry->location;
}

std::optional<std::string> applicationIcon(const DesktopEntries& entries, const std::string& bundleID)
{
    auto entry = entries.byId(bundleID);
    return entry ? entry->icon : std::nullopt;
}

std::optional<RunningApp> launchApplication(DesktopEntries& entries, const std::string& location,
                                            std::map<Pid, AppIdentity>& identities)
{
    // Read before launching, because launch gives back only a pid and the id, name and icon must
    // come from the entry.
    auto entry = entries.atPath(location);
    if (!entry)
        return std::nullopt;
    auto pid = entries.launch(location);
    if (!pid)
        return std::nullopt;
    RunningApp app;
    // May be 0; such a start is still reported but not put in `identities`, where 0 would name no
    // particular process.
    app.pid = *pid;
    app.bundleID = entry->id;
    if (!entry->name.empty())
        app.name = entry->name;
    // The process knows its entry from GIO's launch variables; remember it for windows that come.
    if (*pid > 0)
        identities[*pid] = AppIdentity{entry->id, app.name, entry->icon};
    return app;
}

} // namespace panefit::xdg
