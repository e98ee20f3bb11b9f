#pragma once

// The desktop entries of the XDG data folders, read and launched through GIO: the installed
// applications of this system. An application's identifier is its desktop-file id without
// ".desktop"; its location is the path of that file. No GLib main loop is needed: entries are read
// afresh on every call and launched children are reaped by `reapChildren`.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace panefit::xdg {

struct DesktopEntry {
    std::string id;       // "org.gnome.Terminal"
    std::string name;     // Name, localised as GIO gives it; may be empty
    std::string location; // absolute path of the .desktop file
    std::optional<std::string> icon;           // icon-theme name or absolute path
    std::optional<std::string> startupWMClass; // StartupWMClass, when the entry sets it
    std::string executable;                    // file name of the program Exec runs ("" when unknown)
    bool shown = true;                         // false for NoDisplay entries and those hidden here
};

// An identifier from a desktop file's name or id: the file name without ".desktop".
std::string idFromFileName(const std::string& fileNameOrId);

// The file name of the program an Exec line runs, past "env" and its assignments; "" when none.
std::string programOfExec(const std::string& exec);

class DesktopEntries {
public:
    DesktopEntries() = default;
    ~DesktopEntries();
    DesktopEntries(const DesktopEntries&) = delete;
    DesktopEntries& operator=(const DesktopEntries&) = delete;

    // Every application entry, one per identifier, in GIO's search order; `shown` tells which of
    // them people are meant to see.
    std::vector<DesktopEntry> all() const;
    std::optional<DesktopEntry> byId(const std::string& id) const;
    // The entry in the file at `path`, listed or not; nothing when it is not an application entry.
    std::optional<DesktopEntry> atPath(const std::string& path) const;

    // Starts the entry at `path` without startup notification. Returns the spawned process id,
    // 0 when the entry was started some other way (D-Bus activation), nothing when it failed
    // (`error` then says why).
    std::optional<pid_t> launch(const std::string& path, std::string* error = nullptr);

    // Collects launched children that have exited, so none is left a zombie.
    void reapChildren();

private:
    std::vector<pid_t> m_children;
};

} // namespace panefit::xdg
