/*
 * Matches a process to a desktop entry and sums up its windows as a running application.
 * identifyApplication tries its sources from most to least specific, and each later one is
 * consulted only while no entry has been found; the /proc readers and the case folding above it
 * serve those steps. Its AppIdentity is then handed to runningApp, which adds what the windows'
 * state tells. Nothing is kept between calls, so each identification reads /proc afresh.
 */
#include "platform/linux/app_identity.h"

#include <fstream>
#include <unistd.h>

namespace panefit::xdg {

namespace {

std::optional<std::string> environmentOf(Pid pid, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string entry;
    // The "=" keeps a name from matching a longer one: "GIO_LAUNCHED_DESKTOP_FILE=" does not match
    // an entry starting "GIO_LAUNCHED_DESKTOP_FILE_PID=".
    const std::string prefix = name + "=";
    while (std::getline(in, entry, '\0'))
        if (entry.compare(0, prefix.size(), prefix) == 0)
            return entry.substr(prefix.size());
    return std::nullopt;
}

std::string executableOf(Pid pid)
{
    char buffer[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink writes no terminating NUL, so the path is built from the returned length.
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string path(buffer, static_cast<std::size_t>(n));
        auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    // The fallback when the link cannot be read, as for another user's process. The kernel cuts
    // this name to 15 characters, so a longer executable name will not match in full.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

AppIdentity identifyApplication(const DesktopEntries& entries, Pid pid, const std::vector<WindowHints>& windows)
{
    std::optional<DesktopEntry> entry;
    // Launched from an entry: GIO says which, for this very process (not one it started).
    if (auto file = environmentOf(pid, "GIO_LAUNCHED_DESKTOP_FILE")) {
        // Children inherit both variables: process 200 started by a launched process 100 still
        // carries "100" here, so the record is passed over.
        auto launchedPid = environmentOf(pid, "GIO_LAUNCHED_DESKTOP_FILE_PID");
        if (launchedPid && *launchedPid == std::to_string(pid))
            entry = entries.atPath(*file);
    }
    if (!entry) {
        for (const WindowHints& w : windows) {
            if (w.applicationId && !w.applicationId->empty()) {
                entry = entries.byId(*w.applicationId);
                if (entry)
                    break;
            }
        }
    }
    std::optional<std::pair<std::string, std::string>> klass;
    for (const WindowHints& w : windows)
        if ((klass = w.windowClass))
            break;
    if (!entry) {
        auto all = entries.all();
        if (klass) {
            for (const auto& e : all)
                if (e.startupWMClass && (*e.startupWMClass == klass->second || *e.startupWMClass == klass->first)) {
                    entry = e;
                    break;
                }
            // A separate pass, so a StartupWMClass match anywhere in the list beats an id match on
            // an earlier entry.
            if (!entry)
                for (const auto& e : all)
                    if (lower(e.id) == lower(klass->second) || lower(e.id) == lower(klass->first)) {
                        entry = e;
                        break;
                    }
        }
        if (!entry) {
            std::string exe = executableOf(pid);
            if (!exe.empty())
                for (const auto& e : all)
                    if (e.executable == exe) {
                        entry = e;
                        break;
                    }
        }
    }
    AppIdentity identity;
    if (entry) {
        identity.bundleID = entry->id;
        if (!entry->name.empty())
            identity.name = entry->name;
        identity.icon = entry->icon;
    }
    if (!identity.name && klass && !klass->second.empty())
        identity.name = klass->second;
    return identity;
}

RunningApp runningApp(Pid pid, const AppIdentity& identity, const std::vector<WindowPresence>& windows)
{
    RunningApp app;
    app.pid = pid;
    app.bundleID = identity.bundleID;
    app.name = identity.name;
    bool regular = false;
    // Starts false without windows, so a process that has none is not reported as hidden.
    bool allHidden = !windows.empty();
    for (const WindowPresence& w : windows) {
        if (!w.minimized)
            allHidden = false;
        if (w.ordinary)
            regular = true;
    }
    app.activationPolicy = windows.empty() ? ActivationPolicy::prohibited
                           : regular       ? ActivationPolicy::regular
                                           : ActivationPolicy::accessory;
    app.hidden = allHidden;
    return app;
}

} // namespace panefit::xdg
