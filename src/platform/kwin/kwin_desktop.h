#pragma once

// The real desktop on a KWin Wayland session: every platform service over an agent script that
// runs inside the compositor (agent-protocol.md) and one session-bus connection of our own. Like
// the X11 desktop it has no thread: the owner calls `processPendingEvents` when `fileDescriptor`
// is readable, and the desktop schedules that call itself (zero delay) when a synchronous call has
// read events while waiting. Observers and hot-key actions run from that call, never from inside a
// synchronous wait.
//
// Moves and other commands are sent and not waited for: the agent answers each move with the
// frame the window took, and until the newest answer for a window has come it counts as having
// writes pending. The only wait for the agent left is a read's `sync`, which it answers at once.
//
// Window elements are the compositor's windows (one Element number per window, never reused, and
// naming nothing once the window went). Frames are outer frames in the engine's top-left space,
// whose origin is the primary screen's top-left corner; the primary screen is the compositor's
// first.
//
// KWinDesktop's code: kwin_desktop.cpp (start, events), agent_link.cpp (the bus, the agent and its
// commands), agent_model.cpp (what the events say), kwin_window_access.cpp, kwin_services.cpp
// (displays, trust, window list), kwin_workspace.cpp (applications), kwin_hot_keys.cpp.

#include "platform/displays.h"
#include "platform/hot_keys.h"
#include "platform/keyboard_map.h"
#include "platform/kwin/agent_model.h"
#include "platform/linux/app_identity.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/pending_move.h"
#include "platform/linux/installed_apps.h"
#include "platform/linux/observers.h"
#include "platform/linux/process_tool_runner.h"
#include "platform/platform_services.h"
#include "platform/time/clock.h"
#include "platform/time/scheduler.h"
#include "platform/trust.h"
#include "platform/window_access.h"
#include "platform/window_list.h"
#include "platform/workspace.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace panefit::kwin {

class AgentLink;
class KWinDesktop;

class KWinDisplays final : public Displays {
public:
    explicit KWinDisplays(KWinDesktop& d) : m_desktop(d) {}
    std::vector<PlatformScreen> screens() override;
    Subscription observeChanges(std::function<void()> handler) override;

private:
    KWinDesktop& m_desktop;
};

// The compositor has no permission model for its scripts: windows can be controlled while the
// agent answers.
class KWinTrust final : public Trust {
public:
    explicit KWinTrust(KWinDesktop& d) : m_desktop(d) {}
    bool isTrusted() override;
    bool requestTrust() override { return isTrusted(); }
    bool openSettings() override { return false; }
    std::string settingsPaneName() override { return {}; }
    std::optional<StaleEntryReset> staleEntryReset(const std::string&) override { return std::nullopt; }

private:
    KWinDesktop& m_desktop;
};

class KWinWindowAccess final : public WindowAccess {
public:
    explicit KWinWindowAccess(KWinDesktop& d) : m_desktop(d) {}
    void setMessagingTimeout(float seconds) override;
    Read<Element> focusedWindow(Pid pid) override;
    Read<std::vector<Element>> windows(Pid pid) override;
    AXError setFocusedWindow(Pid pid, const Element& window) override;
    AXError setFrontmost(Pid pid, bool frontmost) override;
    std::optional<Pid> pid(const Element& window) override;
    Read<std::string> title(const Element& window) override;
    Read<Point> position(const Element& window) override;
    Read<Size> size(const Element& window) override;
    Read<bool> fullScreen(const Element& window) override;
    Read<bool> minimized(const Element& window) override;
    Read<std::string> role(const Element& window) override;
    Read<std::string> subrole(const Element& window) override;
    Read<SizeLimits> sizeLimits(const Element& window) override;
    AXError setPosition(const Element& window, Point position) override;
    AXError setSize(const Element& window, Size size) override;
    AXError setMain(const Element& window, bool main) override;
    AXError setFocused(const Element& window, bool focused) override;
    AXError raise(const Element& window) override;
    bool writesPending(const Element& window) override;
    Subscription observeFrameChanges(const Element& window, std::function<void()> changed) override;
    bool canBringToFrontAlone() override { return true; }
    bool bringToFrontAlone(const Element& window) override;
    Subscription observeWindowCreated(Pid pid, std::function<void(const Element&)> created) override;

private:
    KWinDesktop& m_desktop;
};

class KWinWindowList final : public WindowList {
public:
    explicit KWinWindowList(KWinDesktop& d) : m_desktop(d) {}
    std::optional<std::vector<OnScreenWindow>> onScreenWindows() override;

private:
    KWinDesktop& m_desktop;
};

class KWinWorkspace final : public Workspace {
public:
    explicit KWinWorkspace(KWinDesktop& d) : m_desktop(d) {}
    std::vector<RunningApp> runningApplications() override;
    std::vector<RunningApp> runningApplications(const std::string& bundleID) override;
    std::optional<RunningApp> frontmostApplication() override;
    Pid ownPid() override;
    bool activate(Pid pid) override;
    std::optional<std::string> applicationLocation(const std::string& bundleID) override;
    void openApplication(const std::string& location, std::function<void(std::optional<RunningApp>)> done) override;
    bool terminate(Pid pid) override;
    std::vector<InstalledApp> installedApplications() override;
    std::optional<InstalledApp> applicationAt(const std::string& location) override;
    std::optional<std::string> applicationIcon(const std::string& bundleID) override;
    std::optional<std::string> runningApplicationIcon(Pid pid) override;
    Subscription observeLaunches(std::function<void(const RunningApp&)> handler) override;
    Subscription observeTerminations(std::function<void(const RunningApp&)> handler) override;

private:
    KWinDesktop& m_desktop;
};

class KWinDesktop {
public:
    struct Options {
        // The bus the compositor is on; the session bus when empty.
        std::string busAddress;
        // Where the agent's text is written; $XDG_RUNTIME_DIR/panefit when empty.
        std::string agentFolder;
    };
    // Connects to the bus, loads the agent and waits (bounded) for its first snapshot; nothing
    // when the compositor cannot be reached or does not run the agent (`error` says why).
    static std::unique_ptr<KWinDesktop> open(Scheduler& scheduler, Clock& clock, Options options = {},
                                             std::string* error = nullptr);
    ~KWinDesktop();
    KWinDesktop(const KWinDesktop&) = delete;
    KWinDesktop& operator=(const KWinDesktop&) = delete;

    PlatformServices services();
    Displays& displays() { return m_displays; }
    Trust& trust() { return m_trust; }
    WindowAccess& windows() { return m_windows; }
    WindowList& windowList() { return m_windowList; }
    Workspace& workspace() { return m_workspace; }
    HotKeys& hotKeys();
    // Nothing when the keyboard's map cannot be read here.
    KeyboardMap* keyboardMap();
    ToolRunner& tools() { return m_tools; }

    int fileDescriptor() const;
    void processPendingEvents();

    // Problems worth a line in the diagnostics log (the agent reloaded, a move not confirmed, ...).
    std::function<void(const std::string&)> onDiagnostic;

    // The compositor's id of a window (for tests that check frames with the compositor itself).
    std::optional<std::string> compositorId(const Element& window) const { return m_model.idOf(window); }
    // The element of the compositor's window with this id; nothing while the agent has not
    // reported it.
    std::optional<Element> elementOf(const std::string& compositorId)
    {
        if (!m_model.window(compositorId))
            return std::nullopt;
        return m_model.element(compositorId);
    }
    AgentLink& link() { return *m_link; }

private:
    friend class KWinDisplays;
    friend class KWinTrust;
    friend class KWinWindowAccess;
    friend class KWinWindowList;
    friend class KWinWorkspace;
    friend struct KWinDesktopTestAccess;

    KWinDesktop(Scheduler& scheduler, Clock& clock);

    // Applies the agent's events and passes on what they changed (deferred to the next turn when
    // they arrived during a synchronous wait).
    void eventsArrived(const std::string& text);
    // Passes on what the events said, in order, and tells each window's frame observers once of
    // what changed it since the last turn: a new frame or size rules, its going, and the answer
    // to its writes (`answered`).
    void dispatch(const std::vector<AgentNotices>& batches, const std::set<std::string>& answered);
    void scheduleDispatch();
    // The compositor's support information (where KWin 5 names its screens); empty when unread.
    std::string supportInformation();

    // Whether the agent is loaded and answering (never, in a desktop made without a link).
    bool agentAlive() const;
    // The primary screen's top-left corner in compositor coordinates.
    Point origin() const;
    // Engine space ↔ compositor coordinates.
    Rect toEngine(const Rect& compositor) const;
    Rect toCompositor(const Rect& engine) const;

    // --- applications (kwin_workspace.cpp) ---
    using AppIdentity = xdg::AppIdentity;
    AppIdentity identify(Pid pid, const std::vector<const AgentWindow*>& windows);
    RunningApp describe(Pid pid, const std::vector<const AgentWindow*>& windows);
    std::vector<RunningApp> runningApps();
    // Launch and termination notices, window-created notices.
    void windowsChanged(const AgentNotices& notices);

    // --- writes (kwin_window_access.cpp) ---
    using PendingMove = os::PendingMove;
    // A window's newest setFrame command, sent and not yet answered. Older ones still on their
    // way are overtaken: the agent carries out commands in order, so the newest has the last word.
    struct Unanswered {
        std::uint64_t seq = 0;
        Rect asked;              // compositor coordinates
        bool correction = false; // it keeps a window that grew inside its work area: the last one
        bool reloaded = false;   // the agent was loaded again while it was waited for
        ScheduledCall overdue;
    };
    AXError queueMove(const Element& window, PendingMove change);
    // Sends the waiting moves and returns; their results come as events.
    void flushWrites();
    void sendFrame(const std::string& id, const Rect& frame, bool correction);
    void armOverdue(const std::string& id, std::uint64_t seq);
    // A result came: when it answers a window's newest move, the window either gets its
    // correction or has its writes answered.
    void commandAnswered(const AgentNotices::Result& result);
    // The window's newest move went unanswered for the messaging timeout.
    void frameOverdue(const std::string& id, std::uint64_t seq);
    // Tells the window's frame observers, on the next turn, that its writes were answered (unless
    // more are waiting to go).
    void writesAnswered(const std::string& id);
    // Drops every write of a window that went.
    void forgetWrites(const std::string& id);
    // Sends a command about one window (`activate`, `raise`) after the moves waiting to go, and
    // returns: the agent carries commands out in order, and the result comes later as an event (a
    // failure is told in the diagnostics). Whoever needs the effect watches for it, as for the
    // focus's `active` event.
    AXError windowCommand(const Element& window, const char* op);
    bool writesPending(const std::string& id) const { return m_pending.count(id) || m_unanswered.count(id); }
    // Brings what the model knows up to the compositor's latest report before a frame is read:
    // sends waiting moves (never waiting for their results), then asks the agent for every change
    // it has not reported yet and waits for its answer, which it gives at once (the compositor's
    // signal of a hot key may overtake the agent's report of a window another program moved).
    // Once per turn of the main loop; nothing without an agent.
    void catchUp();
    void caughtUp();
    // Where a window whose frame (compositor coordinates) grew past `asked` goes to lie within
    // the work area `asked` was within; nothing when it lies there already, did not grow, or
    // `asked` was within no screen's work area.
    std::optional<Rect> keptInside(const Rect& frame, const Rect& asked) const;

    Scheduler& m_scheduler;
    Clock& m_clock;
    AgentModel m_model;
    std::unique_ptr<AgentLink> m_link;
    std::unique_ptr<HotKeys> m_hotKeys;
    std::unique_ptr<KeyboardMap> m_keyboardMap;
    KWinDisplays m_displays{*this};
    KWinTrust m_trust{*this};
    KWinWindowAccess m_windows{*this};
    KWinWindowList m_windowList{*this};
    KWinWorkspace m_workspace{*this};
    os::ProcessToolRunner m_tools;
    xdg::DesktopEntries m_entries;

    Duration m_timeout = seconds(1.0);
    std::map<std::string, PendingMove> m_pending;     // by compositor id, not sent yet
    std::map<std::string, Unanswered> m_unanswered;   // by compositor id
    bool m_dispatchScheduled = false;
    bool m_caughtUp = false; // this turn

    std::vector<AgentNotices> m_undispatched;
    std::set<std::string> m_answered; // windows whose writes were answered since the last dispatch
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::map<Pid, RunningApp> m_knownApps;
    std::map<Pid, AppIdentity> m_identities;
    // What the windows said when an application was identified: one that led to no entry is
    // identified again when they say something new (a late application id or class).
    std::map<Pid, std::vector<xdg::WindowHints>> m_identityHints;
    std::set<std::string> m_announced; // windows whose creation was told

    std::uint64_t m_nextObserver = 1;
    std::map<std::uint64_t, std::function<void()>> m_displayObservers;
    std::map<std::uint64_t, std::pair<Pid, std::function<void(const Element&)>>> m_windowObservers;
    // By window element: one whose element names no window any more hears of its going once.
    std::map<std::uint64_t, std::pair<Element, std::function<void()>>> m_frameObservers;
    std::map<std::uint64_t, std::function<void(const RunningApp&)>> m_launchObservers;
    std::map<std::uint64_t, std::function<void(const RunningApp&)>> m_terminationObservers;
};

} // namespace panefit::kwin
