/*
 * Chooses the window backend from facts about the session and wraps it in one interface.
 * sessionFactsFromEnvironment() gathers the variables into a plain struct, which the other
 * functions take as their input. unreachableDisplay() only makes trial connections, while
 * openDesktopBackend() opens the backend that is kept: KWin first on a Wayland session, then X11.
 */
#include "app/desktop_backend.h"

#include "app/unix_socket.h"
#include "platform/kwin/kwin_desktop.h"
#include "platform/x11/connection.h"
#include "platform/x11/desktop.h"

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

namespace panefit {

namespace {

// Unset and empty both come back as an empty string, so the checks on these facts treat them
// alike. WAYLAND_SOCKET is asked for directly instead, because there being set is what counts.
std::string variable(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Owns one desktop and forwards to it. The two desktop types need no common base, only members of
// the same names.
template <typename Desktop>
class Backend final : public DesktopBackend {
public:
    Backend(BackendKind kind, std::unique_ptr<Desktop> desktop) : m_kind(kind), m_desktop(std::move(desktop)) {}
    BackendKind kind() const override { return m_kind; }
    PlatformServices services() override { return m_desktop->services(); }
    HotKeys& hotKeys() override { return m_desktop->hotKeys(); }
    KeyboardMap* keyboardMap() override
    {
        // The accessors differ: KWin's result is returned as it is, while X11's has its address
        // taken and so is never null. With if constexpr only the branch for this Desktop is
        // instantiated.
        if constexpr (std::is_same_v<Desktop, kwin::KWinDesktop>)
            return m_desktop->keyboardMap();
        else
            return &m_desktop->keyboardMap();
    }
    int fileDescriptor() const override { return m_desktop->fileDescriptor(); }
    void processPendingEvents() override { m_desktop->processPendingEvents(); }
    void setDiagnostics(std::function<void(const std::string&)> record) override
    {
        m_desktop->onDiagnostic = std::move(record);
    }

private:
    BackendKind m_kind;
    std::unique_ptr<Desktop> m_desktop;
};

} // namespace

SessionFacts sessionFactsFromEnvironment()
{
    return SessionFacts{variable("XDG_SESSION_TYPE"), variable("WAYLAND_DISPLAY"), variable("XDG_CURRENT_DESKTOP"),
                        variable("DISPLAY"), variable("QT_QPA_PLATFORM"), variable("XDG_RUNTIME_DIR"),
                        std::getenv("WAYLAND_SOCKET") != nullptr};
}

namespace {

bool canConnectToWayland(const SessionFacts& facts)
{
    // A connection inherited from the parent has no path to try, so it counts as reachable.
    if (facts.waylandSocketGiven)
        return true;
    // A relative name is looked up in the runtime folder: "wayland-1" with "/run/user/1000" gives
    // "/run/user/1000/wayland-1". An absolute name is used unchanged and needs no folder.
    const std::string name = facts.waylandDisplay.empty() ? "wayland-0" : facts.waylandDisplay;
    std::string path = name;
    if (name.front() != '/') {
        if (facts.runtimeFolder.empty())
            return false;
        path = facts.runtimeFolder + "/" + name;
    }
    const int fd = connectUnixSocket(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

std::string unreachableDisplay(const SessionFacts& facts)
{
    // The platforms Qt tries, in its order: the one it is told, else Wayland on a Wayland session
    // and X11.
    std::vector<std::string> platforms;
    if (!facts.qtPlatform.empty()) {
        std::size_t start = 0;
        // "wayland;xcb:opt" gives "wayland" and then "xcb": each entry ends at a semicolon or the
        // end of the text, and what follows its colon is dropped.
        while (start <= facts.qtPlatform.size()) {
            const std::size_t end = std::min(facts.qtPlatform.find(';', start), facts.qtPlatform.size());
            const std::string entry = facts.qtPlatform.substr(start, end - start);
            platforms.push_back(entry.substr(0, entry.find(':')));
            start = end + 1;
        }
    } else {
        if (!facts.waylandDisplay.empty() || facts.sessionType == "wayland")
            platforms.push_back("wayland");
        platforms.push_back("xcb");
    }
    // One reachable platform is enough; the message is built only after each has failed.
    for (const std::string& platform : platforms) {
        if (platform == "xcb") {
            if (!facts.display.empty() && x11::Connection::open(facts.display, nullptr))
                return {};
        } else if (platform.starts_with("wayland")) {
            if (canConnectToWayland(facts))
                return {};
        } else {
            return {}; // a platform without a display server (offscreen, minimal, vnc)
        }
    }
    // DISPLAY is named first even when a Wayland connection was tried as well.
    const std::string which = !facts.display.empty()      ? facts.display
        : !facts.waylandDisplay.empty()                  ? facts.waylandDisplay
                                                         : std::string("(DISPLAY is not set)");
    return "cannot open display " + which + " — start Panefit inside an X11 or Plasma Wayland session";
}

// WAYLAND_DISPLAY alone is enough unless the session type says "x11": "tty" with "wayland-0"
// counts as Wayland, "x11" with "wayland-0" does not.
bool isWaylandSession(const SessionFacts& facts)
{
    return facts.sessionType == "wayland" || (!facts.waylandDisplay.empty() && facts.sessionType != "x11");
}

BackendOpening openDesktopBackend(const SessionFacts& facts, Scheduler& scheduler, Clock& clock)
{
    BackendOpening out;
    if (isWaylandSession(facts)) {
        std::string error;
        if (auto desktop = kwin::KWinDesktop::open(scheduler, clock, {}, &error)) {
            out.backend = std::make_unique<Backend<kwin::KWinDesktop>>(BackendKind::kwin, std::move(desktop));
            out.diagnostics.push_back("backend: KWin (Wayland session)");
            return out;
        }
        out.diagnostics.push_back("backend: KWin not available on this Wayland session: " + error);
        // Set before X11 is tried, so that the X11 diagnostics line below can carry it.
        out.warning = x11OnlyWarning;
    }
    std::string error;
    if (auto desktop = x11::Desktop::open(scheduler, clock, {}, &error)) {
        out.backend = std::make_unique<Backend<x11::Desktop>>(BackendKind::x11, std::move(desktop));
        out.diagnostics.push_back(out.warning.empty() ? std::string("backend: X11")
                                                      : "backend: X11 (" + out.warning + ")");
        return out;
    }
    // With no backend at all, a warning about partial reach would be untrue, so only the error is
    // left. The diagnostics keep the line on why KWin failed.
    out.warning.clear();
    out.error = "cannot use the X display: " + error;
    return out;
}

} // namespace panefit
