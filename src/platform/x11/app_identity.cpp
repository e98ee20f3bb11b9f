// Applications on X11: which desktop entry a process's windows belong to, how it is described as
// a running application, and the launch and termination notices read from the client list.

#include "platform/x11/desktop.h"

#include <algorithm>

namespace panefit::x11 {

Desktop::AppIdentity Desktop::identify(Pid pid, const std::vector<xcb_window_t>& windows)
{
    // A process keeps its identity for life; it is forgotten when its last window goes.
    if (auto it = m_identities.find(pid); it != m_identities.end())
        return it->second;
    std::vector<xdg::WindowHints> hints;
    hints.reserve(windows.size());
    for (xcb_window_t w : windows)
        hints.push_back({properties(w).applicationId, wmClass(w)});
    AppIdentity identity = xdg::identifyApplication(m_entries, pid, hints);
    m_identities[pid] = identity;
    return identity;
}

RunningApp Desktop::describe(Pid pid, const std::vector<xcb_window_t>& windows)
{
    const Atoms& a = m_conn->atoms();
    std::vector<xdg::WindowPresence> presence;
    presence.reserve(windows.size());
    for (xcb_window_t w : windows) {
        auto st = states(w).value_or(std::vector<xcb_atom_t>{});
        auto type = windowType(w);
        bool normal = type ? *type == a.NET_WM_WINDOW_TYPE_NORMAL : !hasTransientFor(w);
        presence.push_back({normal && !contains(st, a.NET_WM_STATE_SKIP_TASKBAR), contains(st, a.NET_WM_STATE_HIDDEN)});
    }
    return xdg::runningApp(pid, identify(pid, windows), presence);
}

std::vector<RunningApp> Desktop::runningApps()
{
    std::vector<Pid> order;
    std::map<Pid, std::vector<xcb_window_t>> windows;
    auto clients = clientList();
    loadProperties(clients);
    for (xcb_window_t w : clients) {
        auto pid = pidOf(w);
        if (!pid)
            continue;
        auto& list = windows[*pid];
        if (list.empty())
            order.push_back(*pid);
        list.push_back(w);
    }
    std::vector<RunningApp> out;
    for (Pid pid : order)
        out.push_back(describe(pid, windows[pid]));
    return out;
}

void Desktop::clientListChanged()
{
    auto now = clientList();
    auto listed = [&](xcb_window_t w) { return std::find(now.begin(), now.end(), w) != now.end(); };
    // Windows that left the list are forgotten; those still here are read in one batch.
    for (auto it = m_info.begin(); it != m_info.end();)
        it = listed(it->first) ? std::next(it) : m_info.erase(it);
    for (auto it = m_announced.begin(); it != m_announced.end();)
        it = listed(*it) ? std::next(it) : m_announced.erase(it);
    loadProperties(now);
    m_knownClients = now;

    // A window is announced once its process is known: some clients set _NET_WM_PID only after
    // the manager has listed the window, and this runs again when it arrives.
    std::vector<xcb_window_t> added;
    for (xcb_window_t w : now)
        if (!m_announced.count(w) && pidOf(w)) {
            added.push_back(w);
            m_announced.insert(w);
        }

    std::map<Pid, std::vector<xcb_window_t>> byPid;
    std::vector<Pid> order;
    for (xcb_window_t w : now)
        if (auto pid = pidOf(w)) {
            if (byPid[*pid].empty())
                order.push_back(*pid);
            byPid[*pid].push_back(w);
        }

    std::vector<RunningApp> launched, terminated;
    for (Pid pid : order) {
        if (!m_knownApps.count(pid)) {
            RunningApp app = describe(pid, byPid[pid]);
            m_knownApps[pid] = app;
            launched.push_back(app);
        } else if (m_reidentify.count(pid)) {
            m_knownApps[pid] = describe(pid, byPid[pid]);
        }
    }
    m_reidentify.clear();
    for (auto it = m_knownApps.begin(); it != m_knownApps.end();) {
        if (!byPid.count(it->first)) {
            terminated.push_back(it->second);
            m_identities.erase(it->first);
            it = m_knownApps.erase(it);
        } else {
            ++it;
        }
    }

    for (xcb_window_t w : added) {
        auto pid = pidOf(w);
        if (!pid)
            continue;
        os::notifyObservers(m_windowObservers, [&](auto& entry) {
            if (entry.first == *pid)
                entry.second(elementOf(w));
        });
    }
    for (const RunningApp& app : launched)
        os::notifyObservers(m_launchObservers, [&](auto& handler) { handler(app); });
    for (const RunningApp& app : terminated)
        os::notifyObservers(m_terminationObservers, [&](auto& handler) { handler(app); });
}

void Desktop::clientPropertyChanged(xcb_window_t w, xcb_atom_t atom)
{
    const Atoms& a = m_conn->atoms();
    if (atom != a.NET_WM_PID && atom != XCB_ATOM_WM_CLASS && atom != a.GTK_APPLICATION_ID)
        return;
    if (std::find(m_knownClients.begin(), m_knownClients.end(), w) == m_knownClients.end())
        return;
    // A class or application id that comes late can name the entry that was not found before.
    if (atom != a.NET_WM_PID)
        if (auto pid = pidOf(w))
            if (auto it = m_identities.find(*pid); it != m_identities.end() && !it->second.bundleID) {
                m_identities.erase(it);
                m_reidentify.insert(*pid);
            }
    clientListChanged();
}

} // namespace panefit::x11
