// Applications on a KWin desktop: which desktop entry a process's windows belong to, how it is
// described as a running application, the launch, termination and window-created notices, and
// the workspace's requests, which go to the agent.

#include "platform/kwin/agent_link.h"
#include "platform/kwin/kwin_desktop.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unistd.h>

namespace panefit::kwin {

namespace {

using Windows = std::vector<const AgentWindow*>;

// Windows that make up applications: those the compositor manages, of a known process.
bool ofAnApplication(const AgentWindow& w) { return w.managed && w.pid > 0; }

// Each process's windows in the order the compositor first showed them, and the processes in the
// order of their first window.
std::vector<std::pair<Pid, Windows>> applicationWindows(AgentModel& model)
{
    std::vector<std::pair<std::uint64_t, const AgentWindow*>> arrival;
    for (const auto& [id, w] : model.windows())
        if (ofAnApplication(w))
            arrival.emplace_back(model.element(id).id, &w);
    std::sort(arrival.begin(), arrival.end());
    std::vector<std::pair<Pid, Windows>> out;
    std::map<Pid, std::size_t> slot;
    for (const auto& [element, w] : arrival) {
        auto [it, inserted] = slot.try_emplace(w->pid, out.size());
        if (inserted)
            out.emplace_back(w->pid, Windows{});
        out[it->second].second.push_back(w);
    }
    return out;
}

Windows windowsOf(AgentModel& model, Pid pid)
{
    for (auto& [p, windows] : applicationWindows(model))
        if (p == pid)
            return std::move(windows);
    return {};
}

// One process's windows, front to back.
Windows frontToBack(const AgentModel& model, Pid pid)
{
    Windows out;
    auto stacking = model.stackingOrder();
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        if (ofAnApplication(**it) && (*it)->pid == pid)
            out.push_back(*it);
    return out;
}

// What the windows say of their application: the desktop file a Wayland client names (or KWin
// found for an X11 one), and the class as (name, class).
std::vector<xdg::WindowHints> hintsOf(const Windows& windows)
{
    std::vector<xdg::WindowHints> hints;
    hints.reserve(windows.size());
    for (const AgentWindow* w : windows) {
        xdg::WindowHints h;
        if (!w->desktopFileName.empty())
            h.applicationId = xdg::idFromFileName(w->desktopFileName);
        if (!w->resourceClass.empty() || !w->resourceName.empty())
            h.windowClass = std::make_pair(w->resourceName, w->resourceClass);
        hints.push_back(std::move(h));
    }
    return hints;
}

} // namespace

// --- applications ----------------------------------------------------------------------------

KWinDesktop::AppIdentity KWinDesktop::identify(Pid pid, const std::vector<const AgentWindow*>& windows)
{
    // A process keeps its identity for life (it is forgotten when its last window goes), unless it
    // led to no entry and its windows now say more than they did.
    auto hints = hintsOf(windows);
    if (auto it = m_identities.find(pid); it != m_identities.end()) {
        auto said = m_identityHints.find(pid);
        if (it->second.bundleID || (said != m_identityHints.end() && said->second == hints))
            return it->second;
    }
    AppIdentity identity = xdg::identifyApplication(m_entries, pid, hints);
    m_identities[pid] = identity;
    m_identityHints[pid] = std::move(hints);
    return identity;
}

RunningApp KWinDesktop::describe(Pid pid, const std::vector<const AgentWindow*>& windows)
{
    std::vector<xdg::WindowPresence> presence;
    presence.reserve(windows.size());
    for (const AgentWindow* w : windows)
        presence.push_back({w->type == WindowType::normal && !w->skipTaskbar, w->minimized});
    return xdg::runningApp(pid, identify(pid, windows), presence);
}

std::vector<RunningApp> KWinDesktop::runningApps()
{
    std::vector<RunningApp> out;
    for (const auto& [pid, windows] : applicationWindows(m_model))
        out.push_back(describe(pid, windows));
    return out;
}

void KWinDesktop::windowsChanged(const AgentNotices& notices)
{
    for (const std::string& id : notices.removed)
        m_announced.erase(id);

    // A window is announced once its process is known: the compositor may learn a client's pid
    // after it first showed the window, and a later event then brings it.
    std::vector<std::pair<Pid, Element>> created;
    std::vector<RunningApp> launched, terminated;
    std::set<Pid> running;
    for (const auto& [pid, windows] : applicationWindows(m_model)) {
        for (const AgentWindow* w : windows)
            if (m_announced.insert(w->id).second)
                created.emplace_back(pid, m_model.element(w->id));
        running.insert(pid);
        RunningApp app = describe(pid, windows);
        if (m_knownApps.emplace(pid, app).second)
            launched.push_back(app);
        else
            m_knownApps[pid] = app; // its name may have come late, its windows may be hidden now
    }
    for (auto it = m_knownApps.begin(); it != m_knownApps.end();) {
        if (!running.count(it->first)) {
            terminated.push_back(it->second);
            m_identities.erase(it->first);
            m_identityHints.erase(it->first);
            it = m_knownApps.erase(it);
        } else {
            ++it;
        }
    }

    // Observers may run the engine, which reads the model: everything is settled before they hear.
    for (const auto& [pid, element] : created)
        os::notifyObservers(m_windowObservers, [&](auto& entry) {
            if (entry.first == pid)
                entry.second(element);
        });
    for (const RunningApp& app : launched)
        os::notifyObservers(m_launchObservers, [&](auto& handler) { handler(app); });
    for (const RunningApp& app : terminated)
        os::notifyObservers(m_terminationObservers, [&](auto& handler) { handler(app); });
}

// --- Workspace -------------------------------------------------------------------------------

std::vector<RunningApp> KWinWorkspace::runningApplications() { return m_desktop.runningApps(); }

std::vector<RunningApp> KWinWorkspace::runningApplications(const std::string& bundleID)
{
    std::vector<RunningApp> out;
    for (auto& app : runningApplications())
        if (app.bundleID == bundleID)
            out.push_back(app);
    return out;
}

std::optional<RunningApp> KWinWorkspace::frontmostApplication()
{
    KWinDesktop& d = m_desktop;
    const auto& active = d.m_model.active();
    const AgentWindow* w = active ? d.m_model.window(*active) : nullptr;
    if (!w || !ofAnApplication(*w))
        return std::nullopt;
    return d.describe(w->pid, windowsOf(d.m_model, w->pid));
}

Pid KWinWorkspace::ownPid() { return static_cast<Pid>(::getpid()); }

bool KWinWorkspace::activate(Pid pid)
{
    KWinDesktop& d = m_desktop;
    if (!d.m_link)
        return false;
    // The frontmost window that is not minimized; a minimized one only when all are.
    Windows windows = frontToBack(d.m_model, pid);
    if (windows.empty())
        return false;
    auto shown = std::find_if(windows.begin(), windows.end(), [](const AgentWindow* w) { return !w->minimized; });
    const AgentWindow* target = shown == windows.end() ? windows.front() : *shown;
    d.m_link->send({{"op", "activate"}, {"id", target->id}});
    return true;
}

std::optional<std::string> KWinWorkspace::applicationLocation(const std::string& bundleID)
{
    return xdg::applicationLocation(m_desktop.m_entries, bundleID);
}

void KWinWorkspace::openApplication(const std::string& location, std::function<void(std::optional<RunningApp>)> done)
{
    KWinDesktop& d = m_desktop;
    done(xdg::launchApplication(d.m_entries, location, d.m_identities));
}

bool KWinWorkspace::terminate(Pid pid)
{
    KWinDesktop& d = m_desktop;
    if (!d.m_link)
        return false;
    Windows windows = frontToBack(d.m_model, pid);
    for (const AgentWindow* w : windows)
        d.m_link->send({{"op", "close"}, {"id", w->id}});
    return !windows.empty();
}

std::vector<InstalledApp> KWinWorkspace::installedApplications()
{
    return xdg::installedApplications(m_desktop.m_entries);
}

std::optional<InstalledApp> KWinWorkspace::applicationAt(const std::string& location)
{
    return xdg::applicationAt(m_desktop.m_entries, location);
}

std::optional<std::string> KWinWorkspace::applicationIcon(const std::string& bundleID)
{
    return xdg::applicationIcon(m_desktop.m_entries, bundleID);
}

std::optional<std::string> KWinWorkspace::runningApplicationIcon(Pid pid)
{
    KWinDesktop& d = m_desktop;
    Windows windows = windowsOf(d.m_model, pid);
    if (windows.empty())
        return std::nullopt;
    return d.identify(pid, windows).icon;
}

Subscription KWinWorkspace::observeLaunches(std::function<void(const RunningApp&)> handler)
{
    KWinDesktop& d = m_desktop;
    return os::addObserver(d.m_launchObservers, d.m_nextObserver, d.m_alive, std::move(handler));
}

Subscription KWinWorkspace::observeTerminations(std::function<void(const RunningApp&)> handler)
{
    KWinDesktop& d = m_desktop;
    return os::addObserver(d.m_terminationObservers, d.m_nextObserver, d.m_alive, std::move(handler));
}

} // namespace panefit::kwin
