#pragma once

// A private X session for end-to-end tests and benchmarks: an Xvfb found through -displayfd and
// started with -noreset, monitors made with RandR setmonitor, and a window manager (openbox unless
// another is named) with a configuration of our own that binds no keys. Every process it starts it also ends, and no other.
//
// The session is hermetic: it brings its own session bus, home, XDG folders and runtime folder, and
// what it starts sees those and its display, never the caller's (see session_environment.h).
//
// The Probe is a separate X connection that reads what the server says, independently of the
// backend under test.

#include "e2e/session_environment.h"
#include "platform/rect.h"

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace panefit::e2e {

struct MonitorSpec {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    bool primary = false;
};

struct ServerRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ServerRect&, const ServerRect&) = default;
};

class XSession {
public:
    // The X server of a session. Xvfb has one RandR output, and the monitors are made on it with
    // xrandr --setmonitor, which some managers do not see (seesSetMonitors). Xorg with the dummy
    // video driver has an output per monitor, each given its mode and place, as on real hardware;
    // its monitors are named after their outputs, "DUMMY0" (the first), "DUMMY1", ...
    enum class Server { xvfb, xorgDummy };

    // Starts everything in `workDir` (logs, rc.xml); check `error()` afterwards. Without
    // `windowManager`, the server comes up alone and startWindowManager() starts openbox later.
    // `folders`: the session's home and XDG folders; by default under workDir/home.
    XSession(const std::filesystem::path& workDir, int rootWidth, int rootHeight, const std::vector<MonitorSpec>& monitors,
             bool windowManager = true, const std::optional<SessionFolders>& folders = std::nullopt,
             Server server = Server::xvfb);
    // Whether this machine can start that server.
    static bool available(Server server);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Empty when the session is up.
    const std::string& error() const { return m_error; }
    const std::string& display() const { return m_display; }
    const std::filesystem::path& workDir() const { return m_dir; }
    const SessionFolders& folders() const { return m_folders; }
    // The session bus's address ("unix:path=..."); empty when the session is not up.
    std::string busAddress() const { return m_bus ? m_bus->address() : std::string(); }
    pid_t busPid() const { return m_bus ? m_bus->pid() : -1; }
    // The environment of a program of this session: the caller's less everything that ties it to
    // another session, plus this session's display, bus, home, XDG and runtime folders.
    std::vector<std::string> environment() const;
    // Only the variables of the session's own (display, bus, home, XDG and runtime folders), by
    // name: what replaces the caller's in a program started with the caller's environment less
    // its foreign variables.
    std::map<std::string, std::string> variables() const;

    // Starts a window manager (one of windowManagers()) and waits until it handles requests and
    // its own panel, where it has one, is up; empty when it did, else why not.
    std::string startWindowManager(const std::string& name = "openbox");
    // The window managers the session can start besides the tiling ones ("i3"), and whether one
    // is installed here.
    static std::vector<std::string> windowManagers();
    static bool installed(const std::string& windowManager);
    // Whether the manager sees the monitors made with setmonitor. Xvfb has one RandR output, and
    // xfwm4, mutter and kwin take their monitors from outputs: they see one monitor where the
    // session made two (xfwm4 the first, the others the whole root).
    static bool seesSetMonitors(const std::string& windowManager);
    // The manager running, empty before one was started.
    const std::string& windowManager() const { return m_windowManager; }

    // Starts a program in the session (DISPLAY set, output to a log file named after `logName`).
    pid_t spawn(const std::vector<std::string>& argv, const std::string& logName);
    // Runs a program in the session to its end; its exit status, -1 when it could not run.
    int run(const std::vector<std::string>& argv);
    // Ends a process this session started (TERM, then waits); unknown pids are left alone.
    void stop(pid_t pid);
    // Adopts a process that code under test started for this session, so it is ended with it.
    void adopt(pid_t pid) { m_children.push_back(pid); }

private:
    // Gives each monitor an output of the dummy driver; empty when done, else why not.
    std::string placeOutputs(int rootWidth, int rootHeight, const std::vector<MonitorSpec>& monitors);
    // Puts the outputs where placeOutputs put them, reading them back once.
    std::string arrangeOutputs();

    std::filesystem::path m_dir;
    SessionFolders m_folders;
    std::unique_ptr<SessionBus> m_bus; // ends after every child
    std::string m_display;
    std::string m_error;
    std::string m_windowManager;
    std::vector<std::string> m_arrangement; // the xrandr command that places the outputs
    std::vector<pid_t> m_children; // in start order; ended in reverse
};

// Gives this process a session's environment (for code under test that runs in the test process
// and starts programs, or connects, by it) and puts the earlier one back when it goes.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::string>& env);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::string> m_saved;
};

class Probe {
public:
    explicit Probe(const std::string& display);
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    bool ok() const;
    xcb_connection_t* raw() const { return m_conn; }
    xcb_window_t root() const { return m_root; }

    // The managed client windows (_NET_CLIENT_LIST) whose WM_CLASS class is `klass`.
    std::vector<xcb_window_t> windowsOfClass(const std::string& klass);
    // The visible frame (client plus _NET_FRAME_EXTENTS, less _GTK_FRAME_EXTENTS) in root pixels,
    // as the server has it now.
    std::optional<ServerRect> frame(xcb_window_t w);
    // _NET_FRAME_EXTENTS (left, right, top, bottom); zeros when unset.
    std::array<double, 4> frameExtents(xcb_window_t w);
    // The client area alone, in root pixels.
    std::optional<ServerRect> clientRect(xcb_window_t w);
    std::optional<xcb_window_t> activeWindow();
    // The window that has the keyboard (X's input focus), which may differ from the one the
    // window manager names active; XCB_NONE (or PointerRoot, 1) when none of the clients has it.
    xcb_window_t inputFocus();
    // The colour (0xRRGGBB) of one pixel of a window's content, as the server holds it; nothing
    // when it cannot be read (an unmapped window, a point outside it).
    std::optional<std::uint32_t> pixel(xcb_window_t w, int x, int y);
    // The size steps of WM_NORMAL_HINTS (width, height); nothing when the window sets none.
    std::optional<panefit::Size> sizeIncrements(xcb_window_t w);
    // The smallest visible frame the window's WM_NORMAL_HINTS allow (minimum, else base size,
    // plus decorations, less a client-drawn shadow); nothing when it sets neither.
    std::optional<panefit::Size> minimumFrame(xcb_window_t w);
    std::vector<std::string> states(xcb_window_t w);
    // Asks the window manager, as a user's action would, to maximize the window both ways.
    void maximize(xcb_window_t w);
    xcb_atom_t atom(const char* name);

    // Asks the window manager for a window's frame extents until it answers: once it does, it
    // is handling events. Asks again every 100 ms, since a window manager still starting may
    // hold a request unread until something else wakes it.
    bool pingWindowManager(std::chrono::milliseconds limit);

    // Synthetic keyboard input through XTest, by keysym; ends with a round trip.
    void key(std::uint32_t keysym, bool press);
    // Grabs a key combination on the root window as another program would; false when refused.
    bool grabKey(std::uint32_t keysym, std::uint16_t modifiers);
    bool grabKeycode(std::uint8_t keycode, std::uint16_t modifiers);
    void ungrabKeycode(std::uint8_t keycode, std::uint16_t modifiers);
    // Whether another client holds a grab of the key combination: a grab of our own is refused.
    // Leaves nothing grabbed.
    bool heldByAnother(std::uint8_t keycode, std::uint16_t modifiers);
    // Whether a client holds the whole keyboard grabbed (a menu that is open, a recorder): our
    // own grab of it is then refused. Leaves nothing grabbed: the release has reached the server
    // when it returns, so a grab asked for next is not refused for ours. While it runs, though, it
    // holds the keyboard for a moment: another process that asks for a grab just then is refused,
    // so never poll it while a program is about to take its grab.
    bool keyboardGrabbed();
    // The keyboard's keycode for a keysym, read afresh; 0 when no key has it.
    std::uint8_t keycode(std::uint32_t keysym);
    // A keycode that has no keysym on this keyboard; 0 when there is none.
    std::uint8_t unusedKeycode();

    // Waits, reading the server again after each event or 20 ms, until `done` holds or `limit`
    // passes. Returns whether it held.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Waits for exactly one window of the class and returns it.
    std::optional<xcb_window_t> waitForWindow(const std::string& klass,
                                              std::chrono::milliseconds limit = std::chrono::seconds(10));

    // _GTK_FRAME_EXTENTS: the invisible shadow a client draws inside its window.
    std::array<double, 4> shadowExtents(xcb_window_t w) { return extents(w, "_GTK_FRAME_EXTENTS"); }
    // WM_NORMAL_HINTS as X stores them; empty when unset.
    std::vector<std::uint32_t> normalHints(xcb_window_t w);

private:
    std::array<double, 4> extents(xcb_window_t w, const char* name);

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    std::map<std::string, xcb_atom_t> m_atoms;
};

} // namespace panefit::e2e
