// The workspace of the simulated desktop: running and installed applications, launching,
// activation and quitting.

#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <set>

namespace panefit::sim {

// An application whose windows are all minimized counts as hidden, as on X11.
RunningApp SimDesktop::reported(const SimApp& app) const
{
    // The flag is set on a copy, so the stored record keeps its own hidden value, and one already
    // marked hidden stays so whatever its windows do.
    RunningApp info = app.info;
    auto windows = windowsOf(app.info.pid);
    // all_of holds for an empty range, so the empty test keeps an application without windows from
    // being reported as hidden.
    if (!windows.empty() && std::all_of(windows.begin(), windows.end(),
                                        [this](const Element& e) { return m_windows.at(e.id).minimized; }))
        info.hidden = true;
    return info;
}

std::vector<RunningApp> SimDesktop::runningApplications()
{
    std::vector<RunningApp> apps;
    for (const auto& a : m_apps)
        apps.push_back(reported(a));
    return apps;
}

// An application without a bundle ID matches no argument, not even an empty string, because an
// empty optional never equals a string.
std::vector<RunningApp> SimDesktop::runningApplications(const std::string& bundleID)
{
    std::vector<RunningApp> apps;
    for (const auto& a : m_apps)
        if (a.info.bundleID == bundleID)
            apps.push_back(reported(a));
    return apps;
}

std::optional<RunningApp> SimDesktop::frontmostApplication()
{
    if (!m_frontmost)
        return std::nullopt;
    // The frontmost pid is looked up afresh, and one that matches no application gives nothing.
    const SimApp* a = findApp(*m_frontmost);
    return a ? std::optional<RunningApp>(reported(*a)) : std::nullopt;
}

bool SimDesktop::activate(Pid pid)
{
    bool known = findApp(pid) != nullptr;
    // Logged before the early return, so failed attempts are recorded too.
    log({"activate", pid, std::nullopt, {}, known ? ax::success : ax::invalidElement});
    if (!known)
        return false;
    bringAppForward(pid);
    return true;
}

std::optional<std::string> SimDesktop::applicationLocation(const std::string& bundleID)
{
    const Installed* i = installedByID(bundleID);
    return i ? std::optional<std::string>(i->spec.location) : std::nullopt;
}

void SimDesktop::openApplication(const std::string& location, std::function<void(std::optional<RunningApp>)> done)
{
    m_openRequests.push_back(location);
    const Installed* installed = installedAt(location);
    log({"openApplication", std::nullopt, std::nullopt, location, installed ? ax::success : ax::failure});
    if (!installed) {
        later(Duration::zero(), [done] { done(std::nullopt); });
        return;
    }
    // The delayed call below captures this copy, so it does not rely on the installed entry still
    // being there when it runs.
    InstalledAppSpec spec = installed->spec;
    if (spec.launchFails) {
        later(spec.launchDelay, [done] { done(std::nullopt); });
        return;
    }
    // The check for a running instance waits until the delay is over, so of two overlapping
    // requests for one bundle ID, the later to run gets the instance the earlier one started.
    later(spec.launchDelay, [this, spec, done] {
        // Opening an application that runs already hands back the running one, as the platform does.
        for (const auto& a : m_apps)
            if (a.info.bundleID == spec.bundleID) {
                // Returning at once matters: done may change m_apps, and the loop must not go on
                // over it.
                done(reported(a));
                return;
            }
        AppSpec app;
        app.bundleID = spec.bundleID;
        app.name = spec.name;
        app.activationPolicy = spec.activationPolicy;
        Pid pid = startApp(app, true);
        // done hears of the application before the windows in its spec are even scheduled; without
        // a windowDelay they are not added here at all.
        done(reported(*findApp(pid)));
        if (spec.windowDelay)
            later(*spec.windowDelay, [this, pid, windows = spec.windows] {
                if (!findApp(pid))
                    return;
                // Back to front, so the first window ends in front.
                for (auto it = windows.rbegin(); it != windows.rend(); ++it)
                    addWindow(pid, *it);
            });
    });
}

bool SimDesktop::terminate(Pid pid)
{
    SimApp* app = findApp(pid);
    log({"terminate", pid, std::nullopt, {}, app ? ax::success : ax::invalidElement});
    if (!app)
        return false;
    // True means only that the application was found: one that refuses to quit or does not respond
    // also gives true and keeps running.
    if (app->quitsOnRequest && app->responding)
        later(app->quitDelay, [this, pid] {
            // Two requests within the delay queue two quits, so the second must look the pid up
            // again and may find it gone.
            if (findApp(pid))
                quitApplication(pid);
        });
    return true;
}

std::vector<InstalledApp> SimDesktop::installedApplications()
{
    std::vector<InstalledApp> apps;
    // The first listed entry for a bundle ID wins. Listing is tested first, so an unlisted copy
    // does not use up the ID and hide a listed one after it.
    std::set<std::string> seen;
    for (const auto& i : m_installed)
        if (i.spec.listed && seen.insert(i.spec.bundleID).second)
            apps.push_back(toInstalledApp(i.spec));
    return apps;
}

std::optional<InstalledApp> SimDesktop::applicationAt(const std::string& location)
{
    const Installed* i = installedAt(location);
    if (!i || i->spec.bundleID.empty())
        return std::nullopt;
    return toInstalledApp(i->spec);
}

std::optional<std::string> SimDesktop::applicationIcon(const std::string& bundleID)
{
    const Installed* i = installedByID(bundleID);
    return i ? i->spec.icon : std::nullopt;
}

std::optional<std::string> SimDesktop::runningApplicationIcon(Pid pid)
{
    const SimApp* a = findApp(pid);
    if (!a || !a->info.bundleID)
        return std::nullopt;
    // The icon comes from the installed entry, so a running application that is not installed has
    // none.
    return applicationIcon(*a->info.bundleID);
}

} // namespace panefit::sim
