/*
 * Builds what a test session's programs run in: a list of NAME=value strings, a set of private
 * folders and a D-Bus daemon. The list starts as a filtered copy of this process's environment,
 * and later settings edit it in place, so it holds one entry for a name that was set. The folder
 * given to the bus must exist before the bus starts, since the daemon puts its socket there.
 * Failures come back as a false return or as error text.
 */
#include "e2e/session_environment.h"

#include "e2e/child_process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace panefit::e2e {

bool foreignVariable(std::string_view entry)
{
    // Matched in full and by case, not by prefix: a variable missing from this list passes through
    // to the session.
    static constexpr std::string_view names[] = {
        "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY",
        "HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
        // The folders a desktop session adds to the standard ones (its own applications, flatpak's).
        "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
        "XDG_SESSION_TYPE", "XDG_SESSION_DESKTOP", "XDG_SESSION_CLASS", "XDG_SESSION_ID", "XDG_CURRENT_DESKTOP",
        "XDG_SEAT", "XDG_VTNR", "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "DESKTOP_SESSION", "SESSION_MANAGER",
        "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "GIO_LAUNCHED_DESKTOP_FILE",
        "GIO_LAUNCHED_DESKTOP_FILE_PID",
        // What makes a toolkit pick a platform, theme or input method of the caller's desktop.
        "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_LOGGING_RULES", "QT_MESSAGE_PATTERN",
        "QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS", "GDK_BACKEND", "GTK_THEME",
        // The keyboard is the server's default (US) whatever the machine's: typed text depends on it.
        "XKB_DEFAULT_RULES", "XKB_DEFAULT_MODEL", "XKB_DEFAULT_LAYOUT", "XKB_DEFAULT_VARIANT", "XKB_DEFAULT_OPTIONS",
    };
    // The first '=' ends the name, so a value may hold more of them: "QT_LOGGING_RULES=a=b" is
    // looked up as QT_LOGGING_RULES. An entry without '=' counts as not foreign.
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos)
        return false;
    const std::string_view name = entry.substr(0, eq);
    for (std::string_view n : names)
        if (n == name)
            return true;
    return false;
}

std::vector<std::string> inheritedEnvironment()
{
    // The strings are copied, so later changes to this process's variables do not reach the list.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!foreignVariable(*e))
            env.emplace_back(*e);
    return env;
}

void removeVariable(std::vector<std::string>& env, const std::string& name)
{
    std::erase_if(env, [&](const std::string& e) {
        // The size test keeps the index in range, and the '=' test spares longer names: removing
        // DISPLAY drops "DISPLAY=:1" but keeps "DISPLAY_X=1".
        return e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=';
    });
}

void setVariable(std::vector<std::string>& env, const std::string& name, const std::string& value)
{
    removeVariable(env, name);
    env.push_back(name + "=" + value);
}

SessionFolders SessionFolders::under(const std::filesystem::path& home, const std::filesystem::path& dataHome)
{
    // Filled by position, in the order the struct declares its fields. All are paths, so a
    // reordered field would compile and swap folders.
    return {home,
            home / ".config",
            dataHome.empty() ? home / ".local/share" : dataHome,
            home / ".cache",
            home / ".local/state",
            home / "run"};
}

bool SessionFolders::create() const
{
    std::error_code ec;
    for (const auto& d : {home, configHome, dataHome, cacheHome, stateHome, runtimeDir}) {
        std::filesystem::create_directories(d, ec);
        // The error code decides, not the return value, which is also false for a folder that
        // already exists.
        if (ec)
            return false;
    }
    // Programs refuse a runtime folder others can enter (Qt warns, some place sockets elsewhere).
    return ::chmod(runtimeDir.c_str(), 0700) == 0;
}

void SessionFolders::setIn(std::vector<std::string>& env) const
{
    setVariable(env, "HOME", home.string());
    setVariable(env, "XDG_CONFIG_HOME", configHome.string());
    setVariable(env, "XDG_DATA_HOME", dataHome.string());
    setVariable(env, "XDG_CACHE_HOME", cacheHome.string());
    setVariable(env, "XDG_STATE_HOME", stateHome.string());
    setVariable(env, "XDG_RUNTIME_DIR", runtimeDir.string());
}

std::vector<std::string> endingWithUs(std::vector<std::string> argv)
{
    // The "--" ends setpriv's own options, so those of the program reach it untouched. Without
    // setpriv the command runs as given, with no parent-death signal.
    if (access("/usr/bin/setpriv", X_OK) == 0)
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--pdeathsig", "TERM", "--"});
    return argv;
}

SessionBus::SessionBus(const std::filesystem::path& folder, const std::vector<std::string>& env,
                       const std::filesystem::path& log, std::chrono::steady_clock::time_point deadline)
{
    if (!onPath("dbus-daemon")) {
        m_error = "dbus-daemon is not installed (Debian package dbus-daemon)";
        return;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_error = std::string("pipe failed: ") + std::strerror(errno);
        return;
    }
    // A socket in the folder under a name of the daemon's choosing: no fixed path to collide with,
    // and nothing in a shared folder.
    m_pid = spawnProcess(endingWithUs({"dbus-daemon", "--session", "--nofork", "--address=unix:dir=" + folder.string(),
                                       "--print-address=3"}),
                         env, log.string(), fds[1], 3);
    // The daemon must hold the only write end: with ours open, a daemon that died early would not
    // show as end of file.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        m_error = "dbus-daemon could not be started";
        return;
    }
    auto address = readFirstLine(fds[0], deadline);
    // The daemon may be running even so; m_pid keeps it for the destructor to end.
    if (!address || address->empty()) {
        m_error = "dbus-daemon did not report its address (see " + log.string() + ")";
        return;
    }
    m_address = *address;
}

SessionBus::~SessionBus() { endChild(m_pid); }

} // namespace panefit::e2e
