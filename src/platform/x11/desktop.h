#pragma once

// The real desktop on X11: every platform service over one xcb connection of its own, an EWMH
// window manager and RandR monitors. It runs on the main thread and has no thread of its own: the
// owner calls `processPendingEvents` when `fileDescriptor` is readable, and the desktop schedules
// the same call itself (zero delay on the Scheduler) whenever a synchronous call has read events
// while waiting for a reply. Observers and hot-key actions run from that call.
//
// Window elements are the client windows of the window manager's client list (Element::id is the
// X window id). Frames are visible frames (client plus _NET_FRAME_EXTENTS, less the shadow of
// _GTK_FRAME_EXTENTS) in the engine's top-left space, whose origin is the primary monitor's
// top-left corner.
//
// Writes never wait: a move is sent and followed as a flight of that window (the window leaving
// the maximized state, the manager's answer, a client drawing its shadow), driven by the events
// and a timer on the scheduler, so neither the loop nor the server ever waits for another program.
//
// Element ids carry the life of the window id they name in their upper half: an X server gives a
// freed id to the next window, and a window that was destroyed is never taken for its successor.
//
// Desktop's code: desktop.cpp (start, event dispatch), window_cache.cpp (the event cache and the
// reads served from it), window_writes.cpp (moves, their flights and the barrier),
// app_identity.cpp (applications and their launch notices), x11_services.cpp (the services' front
// ends), x11_hot_keys.cpp and x11_keyboard_map.cpp (hot keys).

#include "platform/displays.h"
#include "platform/hot_keys.h"
#include "platform/keyboard_map.h"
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
#include "platform/x11/connection.h"
#include "platform/x11/frame_extents.h"
#include "platform/x11/monitor_layout.h"

#include <xcb/xcb_keysyms.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace panefit::x11 {

class Desktop;

class X11Displays final : public Displays {
public:
    explicit X11Displays(Desktop& d) : m_desktop(d) {}
    std::vector<PlatformScreen> screens() override;
    Subscription observeChanges(std::function<void()> handler) override;

private:
    Desktop& m_desktop;
};

// X11 has no permission model: windows can be controlled while the connection is open.
class X11Trust final : public Trust {
public:
    explicit X11Trust(Desktop& d) : m_desktop(d) {}
    bool isTrusted() override;
    bool requestTrust() override { return isTrusted(); }
    bool openSettings() override { return false; }
    std::string settingsPaneName() override { return {}; }
    std::optional<StaleEntryReset> staleEntryReset(const std::string&) override { return std::nullopt; }

private:
    Desktop& m_desktop;
};

class X11WindowAccess final : public WindowAccess {
public:
    explicit X11WindowAccess(Desktop& d) : m_desktop(d) {}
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
    // The shape of every window read: -25204 while the connection is gone, the element's window
    // handed to `look`, and -25202 for an element of a window that is gone or when `look` finds no
    // such window any more.
    template <typename T, typename Look>
    Read<T> readWindow(const Element& window, Look look);

    Desktop& m_desktop;
};

class X11WindowList final : public WindowList {
public:
    explicit X11WindowList(Desktop& d) : m_desktop(d) {}
    std::optional<std::vector<OnScreenWindow>> onScreenWindows() override;

private:
    Desktop& m_desktop;
};

class X11Workspace final : public Workspace {
public:
    explicit X11Workspace(Desktop& d) : m_desktop(d) {}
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
    Desktop& m_desktop;
};

class X11HotKeys final : public HotKeys {
public:
    explicit X11HotKeys(Desktop& d) : m_desktop(d) {}
    HotKeyRegistration registerHotKey(std::uint16_t keyCode, std::uint64_t modifiers,
                                      std::function<void()> action) override;
    void unregisterHotKey(std::uint32_t id) override;

private:
    Desktop& m_desktop;
};

// Reads the keyboard's map as the hot keys do, so both see the same keyboard after a change.
class X11KeyboardMap final : public KeyboardMap {
public:
    explicit X11KeyboardMap(Desktop& d) : m_desktop(d) {}
    std::optional<std::uint16_t> keyCode(std::uint32_t scanCode) override;

private:
    Desktop& m_desktop;
};

class Desktop {
public:
    // Connects to `display` (DISPLAY when empty); nothing when no X server answers.
    static std::unique_ptr<Desktop> open(Scheduler& scheduler, Clock& clock, const std::string& display = {},
                                         std::string* error = nullptr);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    PlatformServices services();
    Displays& displays() { return m_displays; }
    Trust& trust() { return m_trust; }
    WindowAccess& windows() { return m_windows; }
    WindowList& windowList() { return m_windowList; }
    Workspace& workspace() { return m_workspace; }
    HotKeys& hotKeys() { return m_hotKeys; }
    KeyboardMap& keyboardMap() { return m_keyboardMap; }
    ToolRunner& tools() { return m_tools; }

    // The connection's descriptor: call processPendingEvents when it is readable.
    int fileDescriptor() const { return m_conn->fileDescriptor(); }
    // Handles every event that has arrived: notices to observers, hot-key presses, keyboard
    // mapping changes, the answers to writes; sends writes still waiting. It never waits for
    // another program.
    void processPendingEvents();

    // Problems worth a line in the diagnostics log (a key grab lost on a mapping change, ...).
    std::function<void(const std::string&)> onDiagnostic;

private:
    friend class X11Displays;
    friend class X11Trust;
    friend class X11WindowAccess;
    friend class X11WindowList;
    friend class X11Workspace;
    friend class X11HotKeys;
    friend class X11KeyboardMap;

    Desktop(std::unique_ptr<Connection> conn, Scheduler& scheduler, Clock& clock);

    // Ends every call of a service: events that came in with its replies sit in xcb's queue,
    // where the descriptor no longer signals them, so they are taken and handled on the next turn.
    struct AfterCall {
        Desktop& desktop;
        ~AfterCall()
        {
            if (desktop.m_conn->drain())
                desktop.scheduleDispatch();
        }
    };

    // --- what is known of the server ---
    // Reads are served from what was read before until an event says it changed: every client
    // window has our property and structure masks, and the root our property and substructure
    // masks, so each change the server makes arrives as an event (noteEvent) before any later
    // reply. Nothing can go stale unseen, and a placement costs a handful of round trips.
    struct WindowInfo {
        bool selected = false;
        bool propertiesKnown = false;
        bool geometryKnown = false;
        bool exists = true;
        std::optional<Pid> pid;
        std::vector<xcb_atom_t> states;
        std::optional<xcb_atom_t> type;
        bool transient = false;
        std::optional<std::string> title;
        std::optional<std::pair<std::string, std::string>> wmClass;
        std::optional<std::string> applicationId;
        FrameExtents extents;
        bool extentsGiven = false; // _NET_FRAME_EXTENTS is set
        bool shadowsGiven = false; // _GTK_FRAME_EXTENTS is set: the client draws its own shadow
        std::optional<std::uint32_t> desktop;
        std::vector<std::uint32_t> strutPartial, strut;
        std::vector<std::uint32_t> normalHints; // WM_NORMAL_HINTS
        Rect client; // root pixels, border included
        double borderWidth = 0;
        // The frame around the client measured from the window it was reparented into, for a
        // manager that draws one but does not publish _NET_FRAME_EXTENTS.
        std::optional<std::array<std::uint32_t, 4>> measuredDecorations;
        bool viewable = false;
    };
    void noteEvent(const xcb_generic_event_t& e);
    // Drops everything known or asked of a window id: it was destroyed, or the id names a new
    // window now. Elements of the old window find it gone from then on.
    void forget(xcb_window_t w);
    // The element of the window that has the id now, and the window of an element while it lives.
    Element elementOf(xcb_window_t w) const;
    std::optional<xcb_window_t> windowOf(const Element& e) const;
    void refresh();
    void loadProperties(const std::vector<xcb_window_t>& windows);
    void loadGeometry(const std::vector<xcb_window_t>& windows);
    // Measures the frames (client, the window it was reparented into) of a manager that does not
    // publish their extents, reading each client again with its frame.
    void measureFrames(const std::vector<std::pair<xcb_window_t, xcb_window_t>>& framed);
    WindowInfo& properties(xcb_window_t w);
    // The window's frame extents: as published, else as measured from its parent.
    static FrameExtents extentsOf(const WindowInfo& info);

    std::map<xcb_window_t, WindowInfo> m_info;
    std::optional<std::vector<xcb_window_t>> m_clientListCache, m_stackingCache;
    std::optional<std::optional<xcb_window_t>> m_activeCache;
    std::optional<std::optional<std::uint32_t>> m_currentDesktopCache;
    std::optional<std::vector<Monitor>> m_monitorsCache;
    std::optional<std::optional<Rect>> m_workAreaCache;
    // The root's children as the server has them: where panels the manager does not list live,
    // and, without a window manager, the windows themselves.
    struct TopLevel {
        bool viewable = false;
        bool overrideRedirect = false;
        bool inputOnly = false;
        std::vector<std::uint32_t> strutPartial, strut;
        Rect frame; // root pixels, border included
    };
    std::optional<std::map<xcb_window_t, TopLevel>> m_topLevelsCache;
    void rootChildrenChanged();
    // Adds the windows up to two levels below the root's children that reserve an edge.
    void addFramedDocks(std::map<xcb_window_t, TopLevel>& out);
    const std::map<xcb_window_t, TopLevel>& topLevels();
    // The current desktop's _NET_WORKAREA, in root pixels.
    std::optional<Rect> workArea();
    std::optional<Size> m_rootSizeCache;

    // --- shared reads ---
    std::optional<std::uint32_t> currentDesktop();
    Size rootSize();
    std::vector<Strut> struts();
    // The struts with the work area, the docks by where they stand and the unlisted panels.
    Reservations reservations();
    std::vector<xcb_window_t> clientList();
    std::vector<xcb_window_t> stackingList(); // bottom to top
    bool isClient(xcb_window_t w);
    std::optional<Pid> pidOf(xcb_window_t w);
    std::vector<Monitor> monitors();
    Point origin(); // primary monitor's top-left in root pixels
    // Outer frame in root pixels; nothing when the window is gone.
    std::optional<Rect> rootFrame(xcb_window_t w);
    std::optional<std::vector<xcb_atom_t>> states(xcb_window_t w);
    std::optional<xcb_atom_t> windowType(xcb_window_t w);
    bool hasTransientFor(xcb_window_t w);
    std::optional<std::string> title(xcb_window_t w);
    std::optional<xcb_window_t> activeWindow();
    // Without a window manager: the client that holds the input focus (or lies under the pointer
    // while the focus follows it).
    std::optional<xcb_window_t> focusedTopLevel();
    std::optional<std::pair<std::string, std::string>> wmClass(xcb_window_t w);
    bool windowExists(xcb_window_t w);

    // --- writes ---
    using PendingMove = os::PendingMove;
    AXError queueMove(xcb_window_t w, PendingMove change);
    // Sends the waiting geometry writes, each as a flight of its window; waits for nothing.
    void sendWrites();
    // Sends one move; whether anything was asked (a window already there is asked nothing).
    bool sendMove(xcb_window_t w, const PendingMove& m);
    // Takes a maximized window out of that state: the move waiting in `move` is sent once the
    // client has answered (or the time-out has passed).
    void leaveMaximized(xcb_window_t w, const PendingMove& move);
    // The window's flight is at its move: it waits for the barrier sent after this pass.
    void moving(xcb_window_t w, const PendingMove& move);
    // Follows every flight as far as what has come allows, at `now`.
    void advanceFlights();
    // Answered a window's flight: its observers hear of it.
    void landed(xcb_window_t w);
    // One barrier for the moves sent since the last one.
    void sendFlightBarrier();
    void armFlightTimer();
    // Notes what an event tells the flights (configure notices, new shadows, ping answers).
    void noteFlightEvent(const xcb_generic_event_t& e);
    // The window's _NET_WM_STATE as it is now: the answer asked for when its last move was done,
    // unless the state changed since, else read afresh.
    std::optional<std::vector<std::uint32_t>> stateAfterMoves(xcb_window_t w);
    void askStateAfterMove(xcb_window_t w);
    // The client whose frame the event says changed, or may be about to: a configure notice
    // (the server's when its size changes, its manager's when its frame moves), new frame
    // extents or shadow, new size hints (a client that resizes itself sets them before it asks
    // for the size), or the window going. 0 for any other event.
    xcb_window_t frameNoticeOf(const xcb_generic_event_t& e) const;
    // Sends one barrier; its number, which counts as answered once m_barriersAnswered reaches it.
    std::uint64_t sendBarrier();
    void barrierAnswered(std::int16_t x);
    void barrierUnanswered(std::uint64_t target);
    // Says that a move was waited for in vain.
    void unconfirmed();
    void activateWindow(xcb_window_t w);
    void scheduleDispatch();

    // --- applications ---
    using AppIdentity = xdg::AppIdentity;
    AppIdentity identify(Pid pid, const std::vector<xcb_window_t>& windows);
    std::vector<RunningApp> runningApps();
    RunningApp describe(Pid pid, const std::vector<xcb_window_t>& windows);

    // --- events ---
    void handle(const xcb_generic_event_t& e);
    // Reads what the window manager supports, when that may have changed since the last read.
    void readSupported();
    void clientListChanged();
    // A client's identity may arrive after it was listed (_NET_WM_PID, WM_CLASS, the GTK
    // application id): it is examined again then.
    void clientPropertyChanged(xcb_window_t w, xcb_atom_t atom);
    void keyEvent(const xcb_generic_event_t& e, bool press);
    void readModifierMapping();
    // Takes every grab again after the keymap or the modifier mapping changed.
    void keyboardChanged();

    struct Grab {
        std::uint16_t keyCode = 0; // stored form
        std::uint64_t modifiers = 0;
        std::function<void()> action;
        xcb_keycode_t keycode = 0; // this keyboard's
        std::uint16_t mask = 0;
        bool active = false;
    };
    HotKeyRegistration grab(std::uint32_t id, Grab& g);
    // Releases the grab with each of `locks` (by default the lock variants of the keyboard now).
    void ungrab(const Grab& g, const std::vector<std::uint16_t>* locks = nullptr);
    std::vector<std::uint16_t> lockVariants() const;
    // The keycode and modifier mask of a stored combination on the keyboard as it is now; nothing
    // when the keyboard lacks the key or a modifier.
    std::optional<std::pair<xcb_keycode_t, std::uint16_t>> keysFor(std::uint16_t keyCode, std::uint64_t modifiers);

    std::unique_ptr<Connection> m_conn;
    Scheduler& m_scheduler;
    Clock& m_clock;
    X11Displays m_displays{*this};
    X11Trust m_trust{*this};
    X11WindowAccess m_windows{*this};
    X11WindowList m_windowList{*this};
    X11Workspace m_workspace{*this};
    X11HotKeys m_hotKeys{*this};
    X11KeyboardMap m_keyboardMap{*this};
    os::ProcessToolRunner m_tools;
    xdg::DesktopEntries m_entries;

    Duration m_timeout = seconds(1.0);
    xcb_window_t m_syncWindow = 0;
    bool m_supportedKnown = false;
    bool m_windowManagerPresent = false; // an EWMH manager names its check window
    bool m_barrierAnswers = true; // until the window manager leaves one unanswered
    bool m_moveResizeSupported = false;
    // The manager reads a move's position as the client's, whatever the gravity says.
    bool m_moveResizeTakesClient = false;
    // Where the frames of the moves just sent were asked to go (root pixels), for framed clients.
    std::map<xcb_window_t, Point> m_frameOriginAsked;
    // Clients moved out of the maximized state before they had drawn their shadow again, with the
    // shadow their move was computed with.
    std::map<xcb_window_t, std::array<std::uint32_t, 4>> m_shadowOwed;
    // The state of each moved window, asked for once its move was done.
    struct StateAsked {
        xcb_get_property_cookie_t cookie;
        bool changed = false; // a notice of a change came since
    };
    std::map<xcb_window_t, StateAsked> m_stateAfterMove;
    bool m_restackSupported = false;
    std::uint8_t m_randrFirstEvent = 0;
    bool m_dispatchScheduled = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::map<xcb_window_t, PendingMove> m_pending;
    // What a window's writes are waiting for, from the moment they are sent until every answer
    // came or the messaging timeout passed.
    struct Flight {
        enum class Stage {
            unmaximizing, // the manager and the client answering the end of the maximized state
            moving,       // the manager carrying out the move
            shadow,       // a client that left the maximized state drawing its shadow again
        };
        Stage stage = Stage::moving;
        PendingMove move;    // what was sent last, for sending it again
        PendingMove waiting; // what waits for the end of the maximized state
        MonotonicTime deadline{};
        std::uint64_t barrier = 0; // answered once m_barriersAnswered reaches it; 0 for none
        bool configured = false;   // a configure notice of the window came
        int shadowChanges = 0;     // new _GTK_FRAME_EXTENTS of the window
        int changesOwed = 0;       // how many the end of the maximized state brings
        std::uint32_t ping = 0;    // the ping that tells whether the client drops its shadow first
        bool looked = false;       // looked at once the manager had handled the unmaximize
        bool clientChecked = false; // checked whether the manager took the frame's position as the client's
        std::array<std::uint32_t, 4> shadowAsked{}; // the shadow the move was computed with
    };
    std::map<xcb_window_t, Flight> m_flights;
    std::vector<xcb_window_t> m_sentWithoutBarrier; // moves sent since the last barrier
    std::set<xcb_window_t> m_landed;                // flights over since observers last heard
    ScheduledCall m_flightTimer;
    // The life of each window id seen destroyed: the upper half of its elements. Only ids that
    // elements were handed out for count lives.
    std::unordered_map<xcb_window_t, std::uint32_t> m_generations;
    mutable std::unordered_set<xcb_window_t> m_handedOut;
    std::map<xcb_window_t, Rect> m_expected; // client in root pixels where a full move should land
    std::set<xcb_window_t> m_matched;        // reported there by the window manager
    // The client size (border left out) last sent for each window, with a move that set both sides.
    std::map<xcb_window_t, std::pair<std::int32_t, std::int32_t>> m_sizeSent;
    std::uint64_t m_barriersSent = 0, m_barriersAnswered = 0;
    std::uint32_t m_pingsSent = 0;

    std::vector<xcb_window_t> m_knownClients;
    std::set<xcb_window_t> m_announced; // listed windows whose process was known and told
    std::set<Pid> m_reidentify;         // applications whose identity is to be read again
    std::map<Pid, RunningApp> m_knownApps;
    std::map<Pid, AppIdentity> m_identities;

    std::uint64_t m_nextObserver = 1;
    std::map<std::uint64_t, std::function<void()>> m_displayObservers;
    std::map<std::uint64_t, std::pair<Pid, std::function<void(const Element&)>>> m_windowObservers;
    std::map<std::uint64_t, std::pair<xcb_window_t, std::function<void()>>> m_frameObservers;
    std::map<std::uint64_t, std::function<void(const RunningApp&)>> m_launchObservers;
    std::map<std::uint64_t, std::function<void(const RunningApp&)>> m_terminationObservers;

    struct KeySymbolsDeleter {
        void operator()(xcb_key_symbols_t* s) const { xcb_key_symbols_free(s); }
    };
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> m_keySymbols;
    std::uint16_t m_numLockMask = 0, m_altMask = 0, m_superMask = 0;
    std::uint32_t m_nextHotKey = 1;
    std::map<std::uint32_t, Grab> m_grabs;
    // Keys pressed while one of our grabs is active, and the key that began that grab: the grab
    // ends with that key's release, and keys released afterwards go to the focused window.
    std::set<xcb_keycode_t> m_keysDown;
    std::optional<xcb_keycode_t> m_grabbingKey;
    bool m_detectableRepeat = false;
    std::uint8_t m_xkbFirstEvent = 0;
    bool m_keyboardChanged = false;
};

} // namespace panefit::x11
