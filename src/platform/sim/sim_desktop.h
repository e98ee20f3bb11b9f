#pragma once

// A simulated desktop: a complete implementation of every platform service (displays, trust,
// window access, workspace, on-screen window list, tool runner) over an in-memory model of
// displays, applications and windows, which tests build, steer and inspect, with faults on demand.
// Everything asynchronous (notices, launches, quits) runs on the injected scheduler and every
// blocking wait (an application that does not answer) goes through the injected sleeper, so on
// sim::VirtualTime a test decides when anything happens and nothing ever waits for real.
//
// Coordinates. Tests give and read every frame in the engine's top-left space: points, origin at
// the primary display's top-left corner, y downwards; a display left of or above the primary has
// negative coordinates. Window access reports in the same space. Only `screens()` converts, to the
// platform's bottom-left space (primary first, its frame at (0, 0, w, h)). Making another display
// primary (setPrimaryDisplay, adding one marked primary, removing the primary, moving it) moves
// the origin: every display and window frame is shifted so that the primary's top-left corner is
// (0, 0) again, as a real desktop would then report them. Displays may be added in any order; the
// first one is primary until one is marked so. (Should the primary not sit at (0, 0) in the test's
// coordinates, because the only display was added elsewhere, the services report relative to it,
// as X11 does, while steering and inspection keep the test's coordinates.)
//
// Notices (display changes, launches, quits, created windows) are delivered on the scheduler with
// no delay, to the handlers subscribed when the event happened: a test lets them run with
// `time.runUntilIdle()` (or any advance).
//
// Stacking. One front-to-back order holds every window of every application; an application's
// windows, in its own order, are that order filtered by owner. New windows open in front of all
// others without taking the focus. Raising a window (raise, bringToFrontAlone) puts it in front of
// all others; activating an application (activate, setFrontmost) brings all its windows forward
// as a group, keeping their order, shows it if it was hidden, and makes it the frontmost
// application. Each application keeps
// a focused and a main window; when that window closes or is minimized, the application's
// frontmost remaining visible window takes its place.
//
// Requests. Every window-access request is logged with its status (callLog, callsFor, writesTo),
// so tests can check the order of writes. A request about a window that is gone gives
// ax::invalidElement; one about an application that does not answer (setResponding(pid, false))
// first waits out the messaging timeout on the sleeper (6 s until setMessagingTimeout) and then
// gives ax::cannotComplete. Writes of non-finite or negative values are refused with
// ax::illegalArgument and change nothing. A window in native full screen takes position and size
// writes and stays put. Per-window faults (WindowFaults) make a window ignore writes, move part
// way, keep a margin inside its display, fail chosen writes, vanish after a number of requests,
// grow by itself some time after a new width, answer a new size late with a size of its own, or be
// moved only some time after the writes (a busy window manager: writesPending() says so until
// then). Such changes happen when their time comes on the scheduler; otherwise a write is carried
// out at once. Every change of a window's frame (a write, growth, steering, the primary moving the
// origin) and its closing send a frame notice on the scheduler, as a real window system does.
//
// Launching. openApplication on an installed application (installApplication) starts a new
// instance after its launch delay, unless one runs already (then that one is handed back);
// the instance does not become frontmost, and its windows open after its window delay, or
// never. Each step runs on the scheduler.

#include "platform/ax_status.h"
#include "platform/displays.h"
#include "platform/platform_services.h"
#include "platform/rect.h"
#include "platform/subscription.h"
#include "platform/time/scheduler.h"
#include "platform/time/sleeper.h"
#include "platform/tool_runner.h"
#include "platform/trust.h"
#include "platform/window_access.h"
#include "platform/window_list.h"
#include "platform/workspace.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panefit::sim {

class VirtualTime;

// A display as a test defines it, in the engine's top-left space.
struct DisplaySpec {
    std::string name = "Display";
    Rect frame{0, 0, 1920, 1080};
    // The part windows may use (less panels and docks); the whole frame when not given.
    std::optional<Rect> visibleFrame{};
    // 0: the desktop assigns the next free number.
    std::uint32_t displayID = 0;
    // Makes this display the primary one and the origin (the first display added is primary
    // until one is marked so).
    bool primary = false;
};

// `frame` less a panel of `top` points at the top, and the other insets, for visible frames.
Rect insetFrame(const Rect& frame, double top, double left = 0, double bottom = 0, double right = 0);

// A window as a test defines it. Frames are in the engine's top-left space.
struct WindowSpec {
    // Nothing: the window has no title (reads give no value).
    std::optional<std::string> title = std::string();
    Rect frame{100, 100, 800, 600};
    // "AXWindow" for windows; nothing for an element without a role.
    std::optional<std::string> role = std::string("AXWindow");
    // "AXStandardWindow" for ordinary windows; "AXDialog", "AXFloatingWindow", "AXSystemDialog", ...
    // for others; nothing for a window that reports no subrole.
    std::optional<std::string> subrole = std::string("AXStandardWindow");
    // Size rules applied to every size write: bounded by minimum and maximum, then rounded down to
    // `baseSize` + k * `sizeIncrement` (a terminal's character cells), never below the minimum.
    Size minSize{0, 0};
    std::optional<Size> maxSize{};
    std::optional<Size> sizeIncrement{};
    Size baseSize{0, 0};
    bool fullScreen = false;
    bool minimized = false;
    // The window-list layer: 0 for normal windows; panels and docks use others (a dock: 20).
    int layer = 0;
};

// A running application as a test defines it.
struct AppSpec {
    // Nothing: the desktop assigns a fresh pid. Give `ownPid()` to add this program itself.
    std::optional<Pid> pid{};
    std::optional<std::string> bundleID{};
    std::optional<std::string> name{};
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    // Hidden: its windows are off screen (an application whose windows are all minimized is
    // reported hidden as well).
    bool hidden = false;
    // Makes it the frontmost application (its windows come forward).
    bool frontmost = false;
    // Its windows, front to back; they open in front of every window already there.
    std::vector<WindowSpec> windows{};
};

// An installed application, and how it behaves when opened.
struct InstalledAppSpec {
    std::string bundleID{};
    std::string name{};
    // Empty: "/usr/share/applications/" + bundleID + ".desktop".
    std::string location{};
    std::optional<std::string> icon{};
    // False: not in installedApplications() (a file elsewhere that applicationAt still reads).
    bool listed = true;

    // Opening it: after `launchDelay` the process runs (launch notice, completion handler);
    // `windowDelay` after that its `windows` open, or never when `windowDelay` is nothing.
    bool launchFails = false; // the completion handler gets nothing after `launchDelay`
    Duration launchDelay = Duration::zero();
    std::optional<Duration> windowDelay = Duration::zero();
    std::vector<WindowSpec> windows{WindowSpec{}};
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
};

// Faults one window shows on demand; reach them with SimDesktop::faults(window).
struct WindowFaults {
    // Position (size) writes report success and change nothing.
    bool ignorePosition = false;
    bool ignoreSize = false;
    // A position write moves the window only this share of the way (rounded to whole points).
    double moveFraction = 1.0;
    // Like a manager that keeps a client's invisible shadow on the monitor: after each write the
    // window is shifted, keeping its size, until it stands this far inside every edge of the
    // display holding most of it (a window too large for that keeps its top-left margin).
    double keptMargin = 0;
    // The window closes after this many more requests about it: 0 makes the next request find it
    // gone (ax::invalidElement), 2 lets two requests through first. Nothing: it stays.
    std::optional<int> vanishAfterRequests{};
    // Statuses for the next position (size) writes, one consumed per write; a non-zero one fails
    // that write without effect. Used up, writes behave normally again.
    // A client that lays itself out again for a new width and grows (its minimum height depends on
    // its width): each size write that changes its width starts these steps, in order. `after`
    // that write, its minimum height becomes the height the write gave it plus `taller`, and it
    // grows to that, keeping its top-left corner. A later width change drops the steps not yet due.
    struct Growth {
        Duration after{};
        double taller = 0;
    };
    std::vector<Growth> growsAfterResize{};
    std::deque<AXError> nextPositionStatuses{};
    std::deque<AXError> nextSizeStatuses{};
    // Every position (size) write fails with this status, without effect.
    std::optional<AXError> positionStatus{};
    std::optional<AXError> sizeStatus{};
    // Like a busy window manager: position and size writes are carried out this long after they
    // were sent, in order. Until then writesPending() says so and reads show the window as it
    // was; the last one carried out sends a frame notice, changed or not. Nothing: at once.
    std::optional<Duration> answersAfter{};
    // A client that answers a new size with a size of its own, late (as one does leaving the
    // maximized state): `after` the first size write that is carried out, it takes `size`,
    // keeping its top-left corner, once.
    struct OwnSize {
        Duration after{};
        Size size{};
    };
    std::optional<OwnSize> takesOwnSize{};
};

// A window as the desktop holds it (read-only for tests: steer through SimDesktop).
struct SimWindow {
    Element element{};
    Pid pid = 0;
    std::optional<std::string> title{};
    Rect frame{};
    std::optional<std::string> role{};
    std::optional<std::string> subrole{};
    Size minSize{};
    std::optional<Size> maxSize{};
    std::optional<Size> sizeIncrement{};
    Size baseSize{};
    bool fullScreen = false;
    bool minimized = false;
    int layer = 0;
    WindowFaults faults{};
    // The growth steps started by the last width change and not yet done: when each is due, and
    // the height it grows to.
    std::vector<std::pair<MonotonicTime, double>> growing{};
    // Position (set) and size writes sent and not yet carried out, oldest first.
    std::deque<std::pair<bool, Rect>> unanswered{};
};

// A running application as the desktop holds it.
struct SimApp {
    // As steered; the workspace reports `hidden` also when every window is minimized.
    RunningApp info{};
    // False: every window-access request about it waits out the messaging timeout and fails
    // with ax::cannotComplete.
    bool responding = true;
    // Whether a terminate request makes it quit (after `quitDelay`).
    bool quitsOnRequest = true;
    Duration quitDelay = Duration::zero();
    std::optional<Element> focusedWindow{};
    std::optional<Element> mainWindow{};
};

// One request the desktop answered, in order, for tests of call order.
struct CallRecord {
    std::string call{};              // the interface member: "setSize", "position", "raise", ...
    std::optional<Pid> pid{};        // the application asked (the window's owner for window calls)
    std::optional<Element> window{}; // the window asked, for window-level calls
    std::string detail{};            // the value written, e.g. "705x855" or "10,35"
    AXError status = ax::success;

    // call + " " + detail, e.g. "setSize 705x855" (just the call when there is no detail).
    std::string text() const;
};

// A number as the call log writes it: whole numbers without a fraction ("705"), others in their
// shortest round-trip form ("10.5"); locale-free.
std::string formatNumber(double v);

struct ToolCall {
    std::string executable{};
    std::vector<std::string> arguments{};
    friend bool operator==(const ToolCall&, const ToolCall&) = default;
};

class SimDesktop final : public Displays,
                         public Trust,
                         public WindowAccess,
                         public Workspace,
                         public WindowList,
                         public ToolRunner {
public:
    SimDesktop(Clock& clock, Scheduler& scheduler, Sleeper& sleeper);
    explicit SimDesktop(VirtualTime& time);
    ~SimDesktop() override;
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    // All services at once, for code that takes PlatformServices.
    PlatformServices services();

    // ===== Steering: displays =====

    // Adds a display; returns its display id. The first display, or one marked primary, becomes
    // the primary and the origin of the top-left space.
    std::uint32_t addDisplay(const DisplaySpec& spec);
    void removeDisplay(std::uint32_t displayID);
    // New frame (and visible frame; the whole frame when not given), top-left space.
    void setDisplayFrame(std::uint32_t displayID, const Rect& frame, std::optional<Rect> visibleFrame = {});
    void setPrimaryDisplay(std::uint32_t displayID);
    // The displays in the order they were added, with frames in the top-left space.
    std::vector<DisplaySpec> displaySpecs() const;

    // ===== Steering: trust =====

    void setTrusted(bool trusted);
    // Whether requestTrust() grants the permission (as a user accepting the prompt would).
    void setPromptGrants(bool grants);
    // Whether openSettings() succeeds.
    void setSettingsOpen(bool opens);
    void setSettingsPaneName(std::string name);
    void setStaleEntryReset(std::optional<StaleEntryReset> reset);
    int trustRequestCount() const { return m_trustRequests; }
    int settingsOpenCount() const { return m_settingsOpened; }

    // ===== Steering: applications and windows =====

    Pid addApplication(const AppSpec& spec);
    // The application quits now: its windows close and a termination notice follows.
    void quitApplication(Pid pid);
    void setResponding(Pid pid, bool responding);
    void setHidden(Pid pid, bool hidden);
    void setQuitsOnRequest(Pid pid, bool quits, Duration delay = Duration::zero());
    void setActivationPolicy(Pid pid, ActivationPolicy policy);
    // Makes the application frontmost (its windows come forward), or none when nothing.
    void setFrontmostApplication(std::optional<Pid> pid);
    void setOwnPid(Pid pid) { m_ownPid = pid; }

    // Opens a window of a running application (in front of all others; a creation notice follows).
    Element addWindow(Pid pid, const WindowSpec& spec);
    void closeWindow(const Element& window);
    // The user or the application itself moves the window: no request is logged.
    void setWindowFrame(const Element& window, const Rect& frame);
    void setWindowTitle(const Element& window, std::optional<std::string> title);
    void setMinimized(const Element& window, bool minimized);
    void setFullScreen(const Element& window, bool fullScreen);
    // Puts the window in front of all others, as the user clicking it would (focus included).
    void bringToFront(const Element& window);
    // Faults of one window; the reference stays valid while the window exists.
    WindowFaults& faults(const Element& window);

    // Whether bringToFrontAlone() is available.
    void setBringToFrontAloneSupported(bool supported) { m_frontAloneSupported = supported; }
    // False: onScreenWindows() gives nothing, as when the window system offers no list.
    void setWindowListAvailable(bool available) { m_windowListAvailable = available; }

    // ===== Steering: installed applications and the tool runner =====

    void installApplication(const InstalledAppSpec& spec);
    void setToolResult(const std::string& executable, ToolResult result);

    // ===== Inspection =====

    const SimWindow* window(const Element& window) const;
    const SimApp* app(Pid pid) const;
    // Shorthand for window(w)->frame; a null rectangle when the window is gone.
    Rect frameOf(const Element& window) const;
    // Every window, front to back.
    std::vector<Element> stacking() const;
    // The application's windows in its own order (front to back), every state included.
    std::vector<Element> windowsOf(Pid pid) const;
    std::optional<Pid> frontmostPid() const { return m_frontmost; }
    // The frontmost application's focused window: where keyboard input would go.
    std::optional<Element> focusedElement() const;
    // The pids of the running applications with this identifier, in launch order.
    std::vector<Pid> pidsOf(const std::string& bundleID) const;
    double messagingTimeout() const { return m_messagingTimeout; }

    const std::vector<CallRecord>& callLog() const { return m_calls; }
    void clearCallLog() { m_calls.clear(); }
    // The texts of the calls that named this window, in order; only those of `names` when given.
    std::vector<std::string> callsFor(const Element& window, const std::vector<std::string>& names = {}) const;
    // The position and size writes to this window, in order: "setSize 705x855", "setPosition 10,35".
    std::vector<std::string> writesTo(const Element& window) const;
    // How many calls of this name were made (about this window or application, when given).
    int countCalls(const std::string& call) const;
    int countCalls(const std::string& call, const Element& window) const;
    int countCalls(const std::string& call, Pid pid) const;
    // Locations passed to openApplication, in order.
    const std::vector<std::string>& openRequests() const { return m_openRequests; }
    const std::vector<ToolCall>& toolCalls() const { return m_toolCalls; }

    // ===== Displays =====
    std::vector<PlatformScreen> screens() override;
    Subscription observeChanges(std::function<void()> handler) override;

    // ===== Trust =====
    bool isTrusted() override;
    bool requestTrust() override;
    bool openSettings() override;
    std::string settingsPaneName() override;
    std::optional<StaleEntryReset> staleEntryReset(const std::string& identifier) override;

    // ===== WindowAccess =====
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
    bool canBringToFrontAlone() override;
    bool bringToFrontAlone(const Element& window) override;
    Subscription observeWindowCreated(Pid pid, std::function<void(const Element&)> created) override;

    // ===== Workspace =====
    std::vector<RunningApp> runningApplications() override;
    std::vector<RunningApp> runningApplications(const std::string& bundleID) override;
    std::optional<RunningApp> frontmostApplication() override;
    Pid ownPid() override { return m_ownPid; }
    bool activate(Pid pid) override;
    std::optional<std::string> applicationLocation(const std::string& bundleID) override;
    void openApplication(const std::string& location,
                         std::function<void(std::optional<RunningApp>)> done) override;
    bool terminate(Pid pid) override;
    std::vector<InstalledApp> installedApplications() override;
    std::optional<InstalledApp> applicationAt(const std::string& location) override;
    std::optional<std::string> applicationIcon(const std::string& bundleID) override;
    std::optional<std::string> runningApplicationIcon(Pid pid) override;
    Subscription observeLaunches(std::function<void(const RunningApp&)> handler) override;
    Subscription observeTerminations(std::function<void(const RunningApp&)> handler) override;

    // ===== WindowList =====
    std::optional<std::vector<OnScreenWindow>> onScreenWindows() override;

    // ===== ToolRunner =====
    ToolResult run(const std::string& executable, const std::vector<std::string>& arguments) override;

    // The registered handlers (internal; kept apart from the desktop so that a Subscription or a
    // queued notice outliving the desktop finds them gone).
    struct Observers;

private:
    struct Display {
        DisplaySpec spec;
    };
    struct Installed {
        InstalledAppSpec spec;
    };
    class WindowCall;
    class AppCall;

    SimApp* findApp(Pid pid);
    const SimApp* findApp(Pid pid) const;
    SimWindow* findWindow(const Element& window);
    const Installed* installedByID(const std::string& bundleID) const;
    const Installed* installedAt(const std::string& location) const;
    static InstalledApp toInstalledApp(const InstalledAppSpec& spec);
    RunningApp reported(const SimApp& app) const;

    void normaliseOrigin();
    // The primary's top-left corner in the test's coordinates; (0, 0) unless the first display
    // was added away from the origin and no display was made primary since.
    Point origin() const;
    void refocus(SimApp& app);
    void bringAppForward(Pid pid);
    void removeWindow(const Element& window);
    Element openWindow(Pid pid, const WindowSpec& spec);
    Pid startApp(const AppSpec& spec, bool notify);
    Size allowedSize(const SimWindow& w, Size asked) const;
    // The window shifted as its kept-margin fault says (nothing without one).
    void keepMargin(SimWindow& w) const;
    // A position (size) write as the window manager carries it out.
    void applyPosition(SimWindow& w, Point position);
    void applySize(SimWindow& w, Size size);
    // Carries out the oldest write the window has not answered yet.
    void answerOne(const Element& window);
    // Starts the window's growth steps after a write that changed its width.
    void startGrowing(SimWindow& w);
    // Carries out the window's growth steps that are due by now.
    void growDue(SimWindow& w);
    void chargeTimeout();
    void log(CallRecord record);
    void later(Duration delay, std::function<void()> work);

    void notifyDisplays();
    void notifyLaunch(const RunningApp& app);
    void notifyTermination(const RunningApp& app);
    void notifyWindowCreated(Pid pid, const Element& window);
    // Tells the window's frame observers, on the next turn, that its frame changed or it went.
    void notifyFrameChanged(const Element& window);

    Clock& m_clock;
    Scheduler& m_scheduler;
    Sleeper& m_sleeper;
    std::shared_ptr<Observers> m_observers;
    std::shared_ptr<bool> m_alive;

    std::vector<Display> m_displays; // in the order added
    std::optional<std::uint32_t> m_primary;
    std::uint32_t m_nextDisplayID = 1;

    bool m_trusted = true;
    bool m_promptGrants = false;
    bool m_settingsOpen = true;
    std::string m_settingsPaneName = "Accessibility";
    std::optional<StaleEntryReset> m_staleReset;
    int m_trustRequests = 0;
    int m_settingsOpened = 0;

    std::vector<SimApp> m_apps; // in launch order
    std::map<std::uint64_t, SimWindow> m_windows;
    std::vector<Element> m_stack; // front to back
    std::optional<Pid> m_frontmost;
    Pid m_ownPid = 99;
    Pid m_nextPid = 1000;
    std::uint64_t m_nextElement = 1;
    double m_messagingTimeout = 6.0;
    bool m_frontAloneSupported = true;
    bool m_windowListAvailable = true;

    std::vector<Installed> m_installed;
    std::vector<std::string> m_openRequests;
    std::map<std::string, ToolResult> m_toolResults;
    std::vector<ToolCall> m_toolCalls;
    std::vector<CallRecord> m_calls;
};

} // namespace panefit::sim
