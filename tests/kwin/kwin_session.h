#pragma once

// A private, headless KWin Wayland session for end-to-end tests: a session bus of its own, a
// virtual KWin (a copy of kwin_wayland, whose installed binary carries a file capability) with its
// own Wayland socket and Xwayland, in a temporary home that the session removes again. It starts
// clients of either kind, reads KWin's windows independently of Panefit (a probe script of its own
// and org.kde.KWin.getWindowInfo), and types keys through KWin's fake-input protocol. Every
// process it starts it also ends, and no other; KWin and the bus end with the test process even when
// it is killed. Use a session from the thread that started it (that thread's end ends KWin).

#include "e2e/session_environment.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct sd_bus;

namespace panefit::kwintest {

// A window as KWin lists it. Frames are in KWin's logical pixels.
struct WindowRecord {
    std::string uuid; // KWin's internal id, "{…}"
    pid_t pid = 0;
    std::string resourceClass; // as KWin has it: lower case
    std::string caption;
    double x = 0, y = 0, width = 0, height = 0;
    bool normal = false; // an ordinary window (not a dock, menu, desktop…)
    bool active = false; // the one that has the keyboard focus
    bool minimized = false;
    int stackingOrder = 0; // higher is nearer the top
    std::string desktopFileName;
};

// One window read through org.kde.KWin.getWindowInfo.
struct WindowInfo {
    std::string uuid;
    std::string caption;
    std::string resourceClass;
    std::string desktopFile;
    double x = 0, y = 0, width = 0, height = 0; // the frame
    bool minimized = false;
    bool fullscreen = false;
    bool keepAbove = false;
};

// An output as KWin's support information names it.
struct OutputRecord {
    std::string name; // "Virtual-0"
    int x = 0, y = 0, width = 0, height = 0;
};

class KWinSession {
public:
    // Set fields one by one (`Options options; options.outputs = 1;`): GCC 12 warns on a designated
    // initializer that leaves fields out.
    struct Options {
        int outputs = 2;
        int width = 1280; // of each output
        int height = 800;
        bool xwayland = true;
        // Written to the session's kwinrc before KWin starts, e.g. "[Desktops]\nNumber=2\nRows=1\n".
        std::string kwinrc;
    };

    // How start() went: up, skipped (what it needs is not installed here) or failed (why).
    struct StartResult {
        enum class Outcome { up, skipped, failed } outcome = Outcome::failed;
        std::string reason;
        bool up() const { return outcome == Outcome::up; }
        bool skipped() const { return outcome == Outcome::skipped; }
    };

    enum class ClientKind {
        wayland, // WAYLAND_DISPLAY, QT_QPA_PLATFORM=wayland, GDK_BACKEND=wayland, no DISPLAY
        x11,     // DISPLAY of the session's Xwayland, QT_QPA_PLATFORM=xcb, GDK_BACKEND=x11, no WAYLAND_DISPLAY
    };

    KWinSession();
    ~KWinSession();
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    // Starts the bus, KWin and Xwayland and waits until KWin is on the bus with every output and
    // its X11 window manager answers. Once per session.
    StartResult start(const Options& options);
    StartResult start() { return start(Options{}); }

    // What a test needs that is not installed here (kwin_wayland, dbus-daemon, the fake-input
    // client); empty when all is.
    static std::string missingPrerequisite();

    // The session bus's address, for the test's own connections. The test process's environment is
    // left alone: code under test is given the address (or the environment()).
    const std::string& busAddress() const { return m_busAddress; }
    // A connection of the session's own to that bus (owned by the session; the independent view).
    sd_bus* bus() const { return m_bus; }
    const std::string& waylandDisplay() const { return m_waylandDisplay; } // a socket name
    const std::string& x11Display() const { return m_x11Display; }         // ":N"; empty without Xwayland
    const std::filesystem::path& dir() const { return m_dir; }              // the temporary folder
    std::filesystem::path runtimeDir() const { return m_dir / "run"; }
    std::filesystem::path home() const { return m_dir / "home"; }
    std::filesystem::path configHome() const { return m_dir / "config"; }
    std::filesystem::path dataHome() const { return m_dir / "data"; }
    std::filesystem::path cacheHome() const { return m_dir / "cache"; }
    // All of the session's own folders, as every hermetic session has them.
    e2e::SessionFolders folders() const
    {
        return {home(), configHome(), dataHome(), cacheHome(), m_dir / "state", runtimeDir()};
    }
    std::filesystem::path kwinLog() const { return m_dir / "kwin.log"; }
    pid_t kwinPid() const { return m_kwin; }
    pid_t busDaemonPid() const { return m_busDaemon ? m_busDaemon->pid() : -1; }

    // NAME=value lines for a client of the session: this process's environment less anything of
    // another session, plus WAYLAND_DISPLAY, DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR,
    // HOME and the XDG folders of this one.
    std::vector<std::string> environment() const;
    std::vector<std::string> environment(ClientKind kind) const;

    // Starts a client (output to `logName`.log in the session's folder, the program's name when
    // empty); -1 when it could not start. The session ends it.
    pid_t spawn(const std::vector<std::string>& argv, ClientKind kind, const std::string& logName = {});
    // Ends a client this session started (TERM to its process group, then waits); others are left alone.
    void stop(pid_t pid);
    // Adopts a process that code under test started for this session, so it is ended with it.
    void adopt(pid_t pid) { m_children.push_back(pid); }

    // --- The independent view of KWin's windows --------------------------------------------------
    // Every window KWin manages, read by a probe script; nothing when the probe got no answer.
    std::optional<std::vector<WindowRecord>> windows();
    // The one window of the resource class (compared without case) or process, once KWin lists
    // it; nothing when none (or more than one) did within `limit`.
    std::optional<std::string> waitForWindow(const std::string& resourceClass,
                                             std::chrono::milliseconds limit = std::chrono::seconds(10));
    std::optional<std::string> waitForWindow(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // A window's state by KWin's id; nothing when KWin knows no such window.
    std::optional<WindowInfo> windowInfo(const std::string& uuid);
    // The outputs from the support information, in KWin's order.
    std::vector<OutputRecord> outputs();
    // org.kde.KWin.supportInformation; empty when the call failed.
    std::string supportInformation();

    // --- Scripts (org.kde.kwin.Scripting) --------------------------------------------------------
    // Runs `body` as the body of a function in a script of the session's own (another program's
    // script, as far as Panefit can tell) and gives what it returns; nothing when the script did
    // not load or answer within 5 seconds. The script is unloaded again.
    std::optional<nlohmann::json> runScript(const std::string& body);
    bool isScriptLoaded(const std::string& name);
    bool unloadScript(const std::string& name);

    // --- Keys through org_kde_kwin_fake_input ----------------------------------------------------
    // Linux evdev key codes (linux/input-event-codes.h). Each returns once KWin has handled the
    // events; empty when it did, else why not.
    // Presses the modifiers in order, presses and releases the key, releases the modifiers.
    std::string pressChord(const std::vector<int>& modifiers, int key);
    // Presses the modifiers and the key and keeps them down until releaseChord.
    std::string holdChord(const std::vector<int>& modifiers, int key);
    std::string releaseChord(const std::vector<int>& modifiers, int key);
    // The same chord from a fake-input client that stays connected (started at the first call):
    // sending costs one write, not a process start, for benchmarks that time from the press. It
    // returns once the events are on their way, not once KWin has handled them; empty when they
    // were sent, else why not.
    std::string sendChordNow(const std::vector<int>& modifiers, int key);
    // Types letters (capitals with shift), digits, space, '\n' and . , / - _ = ; ' as on a US
    // keyboard; text with any other character is refused before a key is sent.
    std::string typeText(const std::string& text);

    // --- Screenshots (org.kde.KWin.ScreenShot2) --------------------------------------------------
    // Saves a PNG of the whole workspace, or of one window (KWin's id) with its decoration; empty
    // when saved, else why not.
    std::string screenshot(const std::filesystem::path& png, const std::string& windowUuid = {});

    // Polls `done` every 20 ms until it holds (true) or `limit` passes (false).
    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // The last lines of KWin's log, for failure messages.
    std::string logTail(std::size_t lines = 15) const;

private:
    struct KeyEvent {
        int code;
        bool press;
    };
    std::string sendKeys(const std::vector<KeyEvent>& events);
    std::string failureText(const std::string& what) const;
    bool kwinRunning();
    std::string waitForXwayland(std::chrono::steady_clock::time_point deadline);
    std::optional<std::string> waitForWindowWhere(const std::function<bool(const WindowRecord&)>& match,
                                                  std::chrono::milliseconds limit);

    std::filesystem::path m_dir;
    std::string m_busAddress;
    std::string m_waylandDisplay;
    std::string m_x11Display;
    sd_bus* m_bus = nullptr;
    std::unique_ptr<e2e::SessionBus> m_busDaemon;
    pid_t m_kwin = -1;
    pid_t m_keyStream = -1;  // the fake-input client of sendChordNow
    int m_keyStreamFd = -1;  // its descriptor 3
    std::vector<pid_t> m_children; // clients, in start order; ended in reverse before KWin
    int m_probes = 0;
    bool m_started = false;
};

} // namespace panefit::kwintest

// In a GoogleTest body: starts `session` (with optional Options) and skips the test when what it
// needs is not installed, or fails it with the reason when the session does not come up.
#define PANEFIT_START_KWIN_OR_SKIP(session, ...)                                                                       \
    do {                                                                                                               \
        auto panefitStarted_ = (session).start(__VA_ARGS__);                                                           \
        if (panefitStarted_.skipped())                                                                                 \
            GTEST_SKIP() << panefitStarted_.reason;                                                                    \
        ASSERT_TRUE(panefitStarted_.up()) << panefitStarted_.reason;                                                   \
    } while (false)
