// The platform services of the X11 desktop: thin front ends over Desktop's shared reads and writes.

#include "platform/x11/desktop.h"

#include "platform/x11/size_hints.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace panefit::x11 {

namespace {

// X coordinates are 16-bit; a frame must fit with room for the primary monitor's offset.
constexpr double coordinateLimit = 30000;

std::optional<double> pixels(double v, double low, double high)
{
    // This has to come before the range test: NaN compares false with both bounds and would pass
    // it.
    if (!std::isfinite(v))
        return std::nullopt;
    double r = std::round(v);
    if (r < low || r > high)
        return std::nullopt;
    return r;
}

} // namespace

// --- Displays --------------------------------------------------------------------------------

std::vector<PlatformScreen> X11Displays::screens()
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return {};
    return platformScreensFor(d.monitors(), d.reservations());
}

// Registers the handler without asking whether the connection is alive. The observer lists in this
// code draw their numbers from the one counter m_nextObserver.
Subscription X11Displays::observeChanges(std::function<void()> handler)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    return os::addObserver(d.m_displayObservers, d.m_nextObserver, d.m_alive, std::move(handler));
}

// --- Trust -----------------------------------------------------------------------------------

bool X11Trust::isTrusted() { return m_desktop.m_conn->alive(); }

// --- Window access ---------------------------------------------------------------------------

void X11WindowAccess::setMessagingTimeout(float seconds)
{
    // Zero, negative and non-finite values leave the current timeout as it was; long ones are cut
    // to a minute, so 90 is stored as 60.
    if (std::isfinite(seconds) && seconds > 0)
        m_desktop.m_timeout = panefit::seconds(std::min(seconds, 60.0f));
}

// Tries the active window first and then walks the stack. Success without a value means the
// application has no window that qualifies; cannotComplete means the server could not be asked.
Read<Element> X11WindowAccess::focusedWindow(Pid pid)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return {ax::cannotComplete, std::nullopt};
    // pidOf may return nothing, which equals no pid, so an active window of unknown owner falls
    // through to the search below.
    if (auto active = d.activeWindow(); active && d.pidOf(*active) == pid)
        return {ax::success, d.elementOf(*active)};
    // Not the active application: its focused window is its frontmost one that is not minimized.
    auto stacking = d.stackingList();
    d.loadProperties(stacking); // one batch, not a round trip per window
    const Atoms& a = d.m_conn->atoms();
    // The stacking list runs from bottom to top, so walking it backwards meets the frontmost
    // window first.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (d.pidOf(*it) != pid)
            continue;
        auto st = d.states(*it);
        // A window whose states cannot be read is passed over, not taken for a visible one.
        if (st && !contains(*st, a.NET_WM_STATE_HIDDEN))
            return {ax::success, d.elementOf(*it)};
    }
    return {ax::success, std::nullopt};
}

// Lists the application's windows from front to back, minimized ones included. A pid that owns no
// window gives success with an empty list, not an error.
Read<std::vector<Element>> X11WindowAccess::windows(Pid pid)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return {ax::cannotComplete, std::nullopt};
    std::vector<Element> out;
    auto stacking = d.stackingList();
    d.loadProperties(stacking); // one batch, not a round trip per window
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        if (d.pidOf(*it) == pid)
            out.push_back(d.elementOf(*it));
    return {ax::success, out};
}

// The pid is not used: the window alone decides what gets the focus.
AXError X11WindowAccess::setFocusedWindow(Pid, const Element& window) { return setFocused(window, true); }

// Asking for frontmost false succeeds without doing anything; to put an application behind,
// another one has to be activated.
AXError X11WindowAccess::setFrontmost(Pid pid, bool frontmost)
{
    if (!frontmost)
        return ax::success;
    return m_desktop.m_workspace.activate(pid) ? ax::success : ax::failure;
}

// Returns nothing in three cases the caller cannot tell apart: a dead connection, an element that
// stands for no window here, and a window whose owner is unknown.
std::optional<Pid> X11WindowAccess::pid(const Element& window)
{
    Desktop::AfterCall after{m_desktop};
    auto w = m_desktop.windowOf(window);
    if (!m_desktop.m_conn->alive() || !w)
        return std::nullopt;
    return m_desktop.pidOf(*w);
}

// The common frame of the single-window reads. It runs look once the connection is known to be
// alive and the element has a window id. Look returns nothing to say that the window is gone,
// which becomes invalidElement; a value that is merely missing must therefore be replaced by a
// default inside look, as title does.
template <typename T, typename Look>
Read<T> X11WindowAccess::readWindow(const Element& window, Look look)
{
    Desktop::AfterCall after{m_desktop};
    if (!m_desktop.m_conn->alive())
        return {ax::cannotComplete, std::nullopt};
    // Writes are not waited for: a read shows the window as the server has it now.
    const auto w = m_desktop.windowOf(window);
    if (!w)
        return {ax::invalidElement, std::nullopt};
    std::optional<T> value = look(*w);
    if (!value)
        return {ax::invalidElement, std::nullopt};
    return {ax::success, std::move(value)};
}

// A window that exists but has no title reads as success with an empty string, so that it is not
// mistaken for one that has closed.
Read<std::string> X11WindowAccess::title(const Element& window)
{
    Desktop& d = m_desktop;
    return readWindow<std::string>(window, [&](xcb_window_t w) -> std::optional<std::string> {
        if (!d.windowExists(w))
            return std::nullopt;
        return d.title(w).value_or(std::string());
    });
}

// Turns root coordinates into ones relative to the desktop's origin. With the origin at x 1920, a
// frame at root x 2120 is reported at 200, and one at root x 100, on a monitor further left, at
// -1820.
Read<Point> X11WindowAccess::position(const Element& window)
{
    Desktop& d = m_desktop;
    return readWindow<Point>(window, [&](xcb_window_t w) -> std::optional<Point> {
        auto frame = d.rootFrame(w);
        if (!frame)
            return std::nullopt;
        Point o = d.origin();
        return Point{frame->x - o.x, frame->y - o.y};
    });
}

// Measures the same frame as position does; the origin plays no part in a size.
Read<Size> X11WindowAccess::size(const Element& window)
{
    Desktop& d = m_desktop;
    return readWindow<Size>(window, [&](xcb_window_t w) -> std::optional<Size> {
        auto frame = d.rootFrame(w);
        if (!frame)
            return std::nullopt;
        return frame->size();
    });
}

Read<bool> X11WindowAccess::fullScreen(const Element& window)
{
    Desktop& d = m_desktop;
    return readWindow<bool>(window, [&](xcb_window_t w) -> std::optional<bool> {
        auto st = d.states(w);
        if (!st)
            return std::nullopt;
        return contains(*st, d.m_conn->atoms().NET_WM_STATE_FULLSCREEN);
    });
}

// Reads the hidden state, the same test by which focusedWindow and activate pass over minimized
// windows.
Read<bool> X11WindowAccess::minimized(const Element& window)
{
    Desktop& d = m_desktop;
    return readWindow<bool>(window, [&](xcb_window_t w) -> std::optional<bool> {
        auto st = d.states(w);
        if (!st)
            return std::nullopt;
        return contains(*st, d.m_conn->atoms().NET_WM_STATE_HIDDEN);
    });
}

// X has no such notion, so every window that still exists gets the same role; subrole tells the
// kinds apart.
Read<std::string> X11WindowAccess::role(const Element& window)
{
    Desktop& d = m_desktop;
    return readWindow<std::string>(window, [&](xcb_window_t w) -> std::optional<std::string> {
        if (!d.windowExists(w))
            return std::nullopt;
        return std::string("AXWindow");
    });
}

// Translates the window type into the subrole names callers compare with. A type not listed below,
// such as a tooltip, becomes AXUnknown.
Read<std::string> X11WindowAccess::subrole(const Element& window)
{
    Desktop& d = m_desktop;
    return readWindow<std::string>(window, [&](xcb_window_t w) -> std::optional<std::string> {
        if (!d.windowExists(w))
            return std::nullopt;
        const Atoms& a = d.m_conn->atoms();
        auto type = d.windowType(w);
        // Without a declared type, the transient-for hint decides: a window that belongs to
        // another one counts as a dialog.
        if (!type)
            return d.hasTransientFor(w) ? "AXDialog" : "AXStandardWindow";
        if (*type == a.NET_WM_WINDOW_TYPE_NORMAL)
            return "AXStandardWindow";
        if (*type == a.NET_WM_WINDOW_TYPE_DIALOG)
            return "AXDialog";
        if (*type == a.NET_WM_WINDOW_TYPE_UTILITY || *type == a.NET_WM_WINDOW_TYPE_TOOLBAR ||
            *type == a.NET_WM_WINDOW_TYPE_MENU)
            return "AXFloatingWindow";
        if (*type == a.NET_WM_WINDOW_TYPE_SPLASH || *type == a.NET_WM_WINDOW_TYPE_NOTIFICATION ||
            *type == a.NET_WM_WINDOW_TYPE_DOCK || *type == a.NET_WM_WINDOW_TYPE_DESKTOP)
            return "AXSystemDialog";
        return "AXUnknown";
    });
}

// Gives the limits for the visible frame, the same measure that size reports, by adding to the
// client's own hints whatever surrounds the client.
Read<SizeLimits> X11WindowAccess::sizeLimits(const Element& window)
{
    Desktop& d = m_desktop;
    return readWindow<SizeLimits>(window, [&](xcb_window_t w) -> std::optional<SizeLimits> {
        if (!d.windowExists(w))
            return std::nullopt;
        // Must run before the entry is read: the frame computed below rests on the geometry and
        // border it brings up to date.
        d.loadGeometry({w});
        const Desktop::WindowInfo& info = d.m_info[w];
        SizeLimits limits = clientSizeLimits(info.normalHints);
        // With the geometry unknown the surroundings cannot be measured, so the client's hints are
        // returned without any addition.
        if (!info.geometryKnown)
            return limits;
        // The hints are the client's, without its border or the frame around it.
        const Rect frame = visibleFrame(info.client, Desktop::extentsOf(info));
        // For a client 800 wide with a border of 1 and a visible frame 810 wide, the extra is 10 +
        // 2 = 12, so a minimum width of 200 becomes 212.
        const double extraWidth = frame.width - info.client.width + 2 * info.borderWidth;
        const double extraHeight = frame.height - info.client.height + 2 * info.borderWidth;
        // A limit the client did not set stays unset; adding the extra to an absent maximum would
        // invent one.
        for (auto* bound : {&limits.minimum, &limits.maximum})
            if (*bound)
                **bound = Size{(*bound)->width + extraWidth, (*bound)->height + extraHeight};
        return limits;
    });
}

// Checks the numbers before the window, so a bad coordinate is reported as illegalArgument even
// for an element that is no longer valid.
AXError X11WindowAccess::setPosition(const Element& window, Point position)
{
    Desktop::AfterCall after{m_desktop};
    auto x = pixels(position.x, -coordinateLimit, coordinateLimit);
    auto y = pixels(position.y, -coordinateLimit, coordinateLimit);
    if (!x || !y)
        return ax::illegalArgument;
    const auto target = m_desktop.windowOf(window);
    if (!target)
        return ax::invalidElement;
    // The two empty values leave width and height out of the request. The result tells how
    // queueing went, not where the window ended up, since writes are not waited for.
    return m_desktop.queueMove(*target, {x, y, std::nullopt, std::nullopt});
}

// The lower bound is tested after rounding: 0.4 becomes 0 and is accepted, while -0.5 rounds to -1
// and is refused.
AXError X11WindowAccess::setSize(const Element& window, Size size)
{
    Desktop::AfterCall after{m_desktop};
    // Below one pixel the window takes its smallest size, as it would for any size under its
    // minimum; only sizes that are not sizes at all are refused.
    auto w = pixels(size.width, 0, coordinateLimit);
    auto h = pixels(size.height, 0, coordinateLimit);
    if (!w || !h)
        return ax::illegalArgument;
    const auto target = m_desktop.windowOf(window);
    if (!target)
        return ax::invalidElement;
    // Position is left empty here, the counterpart of setPosition, so a resize does not ask for a
    // move.
    return m_desktop.queueMove(*target, {std::nullopt, std::nullopt, w, h});
}

// Main and focused are one thing on this desktop, so both setters share the same path.
AXError X11WindowAccess::setMain(const Element& window, bool main) { return setFocused(window, main); }

// Activates the window when focused is true. With false it still checks the connection and the
// window, then reports success and leaves the focus where it is.
AXError X11WindowAccess::setFocused(const Element& window, bool focused)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return ax::cannotComplete;
    const auto w = d.windowOf(window);
    if (!w || !d.isClient(*w))
        return ax::invalidElement;
    if (focused)
        d.activateWindow(*w);
    return ax::success;
}

// A write counts as pending while the window has an entry in either map, so both must be empty of
// it before the answer turns to false. An element without a window has nothing pending.
bool X11WindowAccess::writesPending(const Element& window)
{
    const auto w = m_desktop.windowOf(window);
    return w && (m_desktop.m_pending.count(*w) > 0 || m_desktop.m_flights.count(*w) > 0);
}

// The window id is stored beside the handler, which ties the observer to this one window. An empty
// subscription means that nothing was registered.
Subscription X11WindowAccess::observeFrameChanges(const Element& window, std::function<void()> changed)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    const auto w = d.windowOf(window);
    if (!d.m_conn->alive() || !w || !d.isClient(*w))
        return {};
    return os::addObserver(d.m_frameObservers, d.m_nextObserver, d.m_alive, std::make_pair(*w, std::move(changed)));
}

// Puts the window on top of the stack without asking for the focus, which is what sets it apart
// from setFocused.
AXError X11WindowAccess::raise(const Element& window)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return ax::cannotComplete;
    const auto w = d.windowOf(window);
    if (!w || !d.isClient(*w))
        return ax::invalidElement;
    // Queued moves and resizes go out first, so that they reach the server ahead of the raise.
    d.sendWrites();
    // Has to precede the test of m_restackSupported, which depends on what the window manager says
    // it supports.
    d.readSupported();
    // Sent without waiting: the manager carries out requests in the order they came, so windows
    // raised one after another stack in that order.
    if (d.m_restackSupported) {
        // No sibling is named, so "above" means above the whole stack and not above one particular
        // window.
        d.m_conn->sendRootMessage(*w, d.m_conn->atoms().NET_RESTACK_WINDOW, 2 /* pager */, XCB_NONE,
                                  XCB_STACK_MODE_ABOVE);
    } else {
        // The plain X request, for managers that do not announce the restack message. xcb takes
        // its values through a pointer, hence the variable.
        std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(d.m_conn->raw(), *w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    // xcb buffers requests; without the flush the raise could sit unsent until something else
    // wrote to the connection.
    xcb_flush(d.m_conn->raw());
    return ax::success;
}

// Needs no lowering of other windows, so focusing is enough. A dead connection and an unknown
// window both come back as false.
bool X11WindowAccess::bringToFrontAlone(const Element& window)
{
    // X window managers raise one window, not its application's others.
    return setFocused(window, true) == ax::success;
}

// Unlike the launch and display observers, this one is refused on a dead connection, with an empty
// subscription. The pid is kept with the handler to say whose windows it is about.
Subscription X11WindowAccess::observeWindowCreated(Pid pid, std::function<void(const Element&)> created)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return {};
    return os::addObserver(d.m_windowObservers, d.m_nextObserver, d.m_alive, std::make_pair(pid, std::move(created)));
}

// --- Window list -----------------------------------------------------------------------------

std::optional<std::vector<OnScreenWindow>> X11WindowList::onScreenWindows()
{
    // Builds the list from front to back, leaving out windows a user would not see: unmapped or
    // minimized ones, the desktop background and those on another virtual desktop.
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return std::nullopt;
    const Atoms& a = d.m_conn->atoms();
    auto stacking = d.stackingList();
    d.loadProperties(stacking); // one batch, not a round trip per window
    Point o = d.origin();
    std::optional<std::uint32_t> currentDesktop = d.currentDesktop();
    // Both loads must be done before the loop, which reads the cached entries directly instead of
    // asking for each value.
    d.loadGeometry(stacking);

    std::vector<OnScreenWindow> out;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        xcb_window_t w = *it;
        const Desktop::WindowInfo& info = d.m_info[w];
        if (!info.exists || !info.viewable)
            continue;
        const auto& st = info.states;
        if (contains(st, a.NET_WM_STATE_HIDDEN))
            continue;
        auto type = info.type;
        if (type && *type == a.NET_WM_WINDOW_TYPE_DESKTOP)
            continue;
        // 0xFFFFFFFF marks a window shown on every desktop. With desktop 1 current, a window on 0
        // is skipped, while one on 0xFFFFFFFF or without a desktop stays. If the current desktop
        // is unknown, nothing is filtered here.
        if (currentDesktop && info.desktop && *info.desktop != 0xFFFFFFFF && *info.desktop != *currentDesktop)
            continue;
        // The order of the tests matters: a dock that also carries the "above" state gets 20, not
        // 3. A window that matches none of them keeps the default layer.
        OnScreenWindow entry;
        // Layers as the desktop stacks them: docks and panels above everything, "keep above"
        // windows above normal ones, "keep below" ones under them.
        if (type && *type == a.NET_WM_WINDOW_TYPE_DOCK)
            entry.layer = 20;
        else if (contains(st, a.NET_WM_STATE_ABOVE))
            entry.layer = 3;
        else if (contains(st, a.NET_WM_STATE_BELOW))
            entry.layer = -1;
        entry.ownerPid = info.pid;
        // A window whose frame cannot be read is still listed, with default bounds. The others are
        // shifted by the origin, as in position.
        if (auto frame = d.rootFrame(w))
            entry.bounds = Rect(frame->x - o.x, frame->y - o.y, frame->width, frame->height);
        out.push_back(entry);
    }
    if (d.m_conn->drain())
        d.scheduleDispatch();
    return out;
}

// --- Workspace -------------------------------------------------------------------------------

std::vector<RunningApp> X11Workspace::runningApplications()
{
    Desktop::AfterCall after{m_desktop};
    if (!m_desktop.m_conn->alive())
        return {};
    return m_desktop.runningApps();
}

// Filters the full list by exact match, so one id can yield several processes. A dead connection
// shows up as an empty list.
std::vector<RunningApp> X11Workspace::runningApplications(const std::string& bundleID)
{
    std::vector<RunningApp> out;
    for (auto& app : runningApplications())
        if (app.bundleID == bundleID)
            out.push_back(app);
    return out;
}

// Goes from the active window to its process, then gathers that process's windows, because the
// application is described from all of them together.
std::optional<RunningApp> X11Workspace::frontmostApplication()
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return std::nullopt;
    auto active = d.activeWindow();
    if (!active)
        return std::nullopt;
    // A window that names no process cannot be tied to an application, so there is no answer even
    // though a window is active.
    auto pid = d.pidOf(*active);
    if (!pid)
        return std::nullopt;
    std::vector<xcb_window_t> windows;
    auto clients = d.clientList();
    d.loadProperties(clients);
    for (xcb_window_t w : clients)
        if (d.pidOf(w) == pid)
            windows.push_back(w);
    return d.describe(*pid, windows);
}

Pid X11Workspace::ownPid() { return static_cast<Pid>(::getpid()); }

// Picks one window to stand for the application and activates it. True means that a window was
// found and the request made, not that the window has come forward.
bool X11Workspace::activate(Pid pid)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return false;
    auto stacking = d.stackingList();
    d.loadProperties(stacking); // one batch, not a round trip per window
    const Atoms& a = d.m_conn->atoms();
    std::optional<xcb_window_t> target;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (d.pidOf(*it) != pid)
            continue;
        // The frontmost window is kept as a fallback, so an application with all its windows
        // minimized can still be activated. With A hidden above B visible, A is noted first and
        // then replaced by B.
        if (!target)
            target = *it;
        auto st = d.states(*it);
        if (st && !contains(*st, a.NET_WM_STATE_HIDDEN)) {
            target = *it;
            break;
        }
    }
    if (!target)
        return false;
    d.activateWindow(*target);
    return true;
}

// Answers from m_entries and not from the server, so the connection is not checked; the other
// lookups of installed applications work alike.
std::optional<std::string> X11Workspace::applicationLocation(const std::string& bundleID)
{
    Desktop::AfterCall after{m_desktop};
    return xdg::applicationLocation(m_desktop.m_entries, bundleID);
}

void X11Workspace::openApplication(const std::string& location, std::function<void(std::optional<RunningApp>)> done)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    // The callback runs inside this call, before it returns, so a caller must not count on being
    // called back later.
    done(xdg::launchApplication(d.m_entries, location, d.m_identities));
}

// Asks the window manager to close each of the application's windows; the process gets no signal
// and may stay alive, for example to ask about unsaved work. The result says whether there was a
// window to ask.
bool X11Workspace::terminate(Pid pid)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return false;
    bool sent = false;
    auto clients = d.clientList();
    d.loadProperties(clients);
    for (xcb_window_t w : clients)
        if (d.pidOf(w) == pid) {
            d.m_conn->sendRootMessage(w, d.m_conn->atoms().NET_CLOSE_WINDOW, XCB_CURRENT_TIME, 2 /* pager */);
            sent = true;
        }
    d.m_conn->sync();
    return sent;
}

std::vector<InstalledApp> X11Workspace::installedApplications()
{
    Desktop::AfterCall after{m_desktop};
    return xdg::installedApplications(m_desktop.m_entries);
}

std::optional<InstalledApp> X11Workspace::applicationAt(const std::string& location)
{
    Desktop::AfterCall after{m_desktop};
    return xdg::applicationAt(m_desktop.m_entries, location);
}

std::optional<std::string> X11Workspace::applicationIcon(const std::string& bundleID)
{
    Desktop::AfterCall after{m_desktop};
    return xdg::applicationIcon(m_desktop.m_entries, bundleID);
}

// The icon is found through the windows the process owns, so a process without one has no icon
// here, even if it is running.
std::optional<std::string> X11Workspace::runningApplicationIcon(Pid pid)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    if (!d.m_conn->alive())
        return std::nullopt;
    std::vector<xcb_window_t> windows;
    auto clients = d.clientList();
    d.loadProperties(clients);
    for (xcb_window_t w : clients)
        if (d.pidOf(w) == pid)
            windows.push_back(w);
    if (windows.empty())
        return std::nullopt;
    return d.identify(pid, windows).icon;
}

Subscription X11Workspace::observeLaunches(std::function<void(const RunningApp&)> handler)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    return os::addObserver(d.m_launchObservers, d.m_nextObserver, d.m_alive, std::move(handler));
}

Subscription X11Workspace::observeTerminations(std::function<void(const RunningApp&)> handler)
{
    Desktop& d = m_desktop;
    Desktop::AfterCall after{d};
    return os::addObserver(d.m_terminationObservers, d.m_nextObserver, d.m_alive, std::move(handler));
}

} // namespace panefit::x11
