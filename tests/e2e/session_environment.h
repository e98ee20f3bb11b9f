#pragma once

// What every end-to-end session stands on, so that a test run from a desktop terminal and one on a
// brand-new machine give the same result: an environment for the programs it starts that carries
// nothing of the caller's desktop (display, Wayland socket, session bus, home, XDG folders, session
// manager), and a private session bus started beside the session's server and ended with it.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace panefit::e2e {

// Whether an environment entry ("NAME=value") ties a process to some other session: the caller's
// display, Wayland socket, session bus, home and XDG folders, session type and desktop, session
// manager, and the settings that make programs pick a platform or keyboard of their own.
bool foreignVariable(std::string_view entry);

// This process's environment less every foreign variable: what a session's programs inherit.
std::vector<std::string> inheritedEnvironment();

// Sets NAME to `value` in an environment list, replacing an earlier entry.
void setVariable(std::vector<std::string>& env, const std::string& name, const std::string& value);
// Removes NAME from an environment list.
void removeVariable(std::vector<std::string>& env, const std::string& name);

// The private folders of one session: a home, its XDG folders and a runtime folder of mode 0700.
struct SessionFolders {
    std::filesystem::path home;
    std::filesystem::path configHome;
    std::filesystem::path dataHome;
    std::filesystem::path cacheHome;
    std::filesystem::path stateHome;
    std::filesystem::path runtimeDir;

    // The folders under `home`; the data folder is `dataHome` when given (a test's temporary
    // home keeps its own), else home/.local/share.
    static SessionFolders under(const std::filesystem::path& home, const std::filesystem::path& dataHome = {});
    // Creates them; false when one could not be made.
    bool create() const;
    // HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR set to them.
    void setIn(std::vector<std::string>& env) const;
};

// A private session bus: `dbus-daemon --session --nofork`, listening in `folder`, its address read
// from --print-address. It ends with the object, and with the test process even when that is
// killed. Check `error()` after construction.
class SessionBus {
public:
    SessionBus(const std::filesystem::path& folder, const std::vector<std::string>& env, const std::filesystem::path& log,
               std::chrono::steady_clock::time_point deadline);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Empty when the bus is up.
    const std::string& error() const { return m_error; }
    const std::string& address() const { return m_address; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    std::string m_address;
    std::string m_error;
};

// `argv` run so that the program ends with the test process, even when that is killed (a test over
// its time): setpriv gives it a parent-death signal, which it keeps across the exec. (The signal
// follows the thread that started it: a session lives in the thread that started it.)
std::vector<std::string> endingWithUs(std::vector<std::string> argv);

} // namespace panefit::e2e
