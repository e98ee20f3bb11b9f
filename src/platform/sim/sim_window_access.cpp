// Window access and the on-screen window list of the simulated desktop.

#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace panefit::sim {

// One request about a window: finds it, applies the faults that decide whether it is answered
// at all (gone, vanishing, application not answering) and logs the request with its final status.
class SimDesktop::WindowCall {
public:
    // The order of checks matters: growth that is due is applied first, so the answer shows the
    // current size, and the vanishing countdown runs before the application is checked, so a
    // request to a silent application uses it up too. m_window is set only once every check has
    // passed.
    WindowCall(SimDesktop& desktop, const Element& element, const char* name, std::string detail = {})
        : m_desktop(desktop), m_element(element)
    {
        m_record.call = name;
        m_record.window = element;
        m_record.detail = std::move(detail);
        SimWindow* w = desktop.findWindow(element);
        if (!w) {
            m_record.status = ax::invalidElement;
            return;
        }
        m_record.pid = w->pid;
        desktop.growDue(*w);
        auto& countdown = w->faults.vanishAfterRequests;
        // With a countdown of 2, the first request leaves 1; the second leaves 0, can still be
        // answered, and takes the window away when the call ends. A countdown already at 0 removes
        // the window before answering.
        if (countdown) {
            if (*countdown <= 0) {
                desktop.removeWindow(element);
                m_record.status = ax::invalidElement;
                return;
            }
            if (--*countdown == 0)
                m_vanishAfter = true;
        }
        const SimApp* app = desktop.findApp(w->pid);
        // A window whose application is not found is still answered; only a known application that
        // is not responding costs a timeout.
        if (app && !app->responding) {
            desktop.chargeTimeout();
            m_record.status = ax::cannotComplete;
            return;
        }
        m_window = w;
    }
    // Removal waits until here because the caller uses the pointer from window() until the call
    // object goes out of scope. The record is logged last, with whatever status finish() left in
    // it.
    ~WindowCall()
    {
        if (m_vanishAfter)
            m_desktop.removeWindow(m_element);
        m_desktop.log(std::move(m_record));
    }
    // A copy would log the same request a second time from its destructor.
    WindowCall(const WindowCall&) = delete;
    WindowCall& operator=(const WindowCall&) = delete;

    // The window, or null when the request is not answered (status() says why).
    SimWindow* window() const { return m_window; }
    AXError status() const { return m_record.status; }
    AXError finish(AXError status)
    {
        m_record.status = status;
        return status;
    }
    // An answered request succeeds even when the value is empty, which tells a window without a
    // title from one that did not answer.
    template <typename T>
    Read<T> read(std::optional<T> value)
    {
        if (!m_window)
            return {m_record.status, std::nullopt};
        return {ax::success, std::move(value)};
    }

private:
    SimDesktop& m_desktop;
    Element m_element;
    SimWindow* m_window = nullptr;
    bool m_vanishAfter = false;
    CallRecord m_record;
};

// One request about an application, by pid.
class SimDesktop::AppCall {
public:
    // `window` is only recorded for the log; it is not looked up here, so a method that takes one
    // must check it itself.
    AppCall(SimDesktop& desktop, Pid pid, const char* name, std::string detail = {}, std::optional<Element> window = {})
        : m_desktop(desktop)
    {
        m_record.call = name;
        m_record.pid = pid;
        m_record.window = window;
        m_record.detail = std::move(detail);
        SimApp* app = desktop.findApp(pid);
        if (!app) {
            m_record.status = ax::invalidElement;
            return;
        }
        if (!app->responding) {
            desktop.chargeTimeout();
            m_record.status = ax::cannotComplete;
            return;
        }
        m_app = app;
    }
    ~AppCall() { m_desktop.log(std::move(m_record)); }
    AppCall(const AppCall&) = delete;
    AppCall& operator=(const AppCall&) = delete;

    SimApp* app() const { return m_app; }
    AXError status() const { return m_record.status; }
    AXError finish(AXError status)
    {
        m_record.status = status;
        return status;
    }

private:
    SimDesktop& m_desktop;
    SimApp* m_app = nullptr;
    CallRecord m_record;
};

namespace {

// Log details show a position as the caller passed it, before applyPosition adds the origin.
std::string pointText(Point p) { return formatNumber(p.x) + "," + formatNumber(p.y); }
std::string sizeText(Size s) { return formatNumber(s.width) + "x" + formatNumber(s.height); }
const char* boolText(bool b) { return b ? "true" : "false"; }

// One dimension under the window's size rules: bounded by minimum and maximum, then rounded down
// to base + k * increment, but never below the minimum (then the next step up).
// `maximum` is infinite and `increment` 0 when the window has none.
double ruledDimension(double v, double minimum, double maximum, double increment, double base)
{
    v = std::max(v, minimum);
    // The minimum wins over a smaller maximum.
    v = std::min(v, std::max(maximum, minimum));
    // With base 10, increment 8 and v 100, 11 whole steps fit and give 98. If the minimum were 99,
    // 98 would be too small and 12 steps would give 106. A value at or below the base is not
    // stepped.
    if (increment > 0 && v > base) {
        // The 1e-9 keeps an exact multiple from losing a step when the division comes out slightly
        // under a whole number.
        double steps = std::floor((v - base) / increment + 1e-9);
        v = base + steps * increment;
        if (v < minimum)
            v = base + std::ceil((minimum - base) / increment - 1e-9) * increment;
    }
    return v;
}

// Takes one queued status per write. A queued success does not settle the result: it falls through
// to `always`, so a lasting failure still applies.
AXError nextStatus(std::deque<AXError>& queue, const std::optional<AXError>& always)
{
    if (!queue.empty()) {
        AXError s = queue.front();
        queue.pop_front();
        if (s != ax::success)
            return s;
    }
    return always.value_or(ax::success);
}

} // namespace

Size SimDesktop::allowedSize(const SimWindow& w, Size asked) const
{
    // Absent limits become values that ruledDimension passes through: infinity never lowers a
    // finite size, and an increment of 0 skips the stepping.
    constexpr double none = std::numeric_limits<double>::infinity();
    Size maximum = w.maxSize.value_or(Size{none, none});
    Size increment = w.sizeIncrement.value_or(Size{0, 0});
    return {ruledDimension(asked.width, w.minSize.width, maximum.width, increment.width, w.baseSize.width),
            ruledDimension(asked.height, w.minSize.height, maximum.height, increment.height, w.baseSize.height)};
}

void SimDesktop::setMessagingTimeout(float seconds)
{
    // A negative, infinite or NaN timeout leaves the previous one in force; 0 is accepted.
    if (std::isfinite(seconds) && seconds >= 0)
        m_messagingTimeout = seconds;
}

// ----- application level -----

Read<Element> SimDesktop::focusedWindow(Pid pid)
{
    AppCall call(*this, pid, "focusedWindow");
    if (!call.app())
        return {call.status(), std::nullopt};
    // Success without a window means that the application answered but has none focused.
    return {ax::success, call.app()->focusedWindow};
}

Read<std::vector<Element>> SimDesktop::windows(Pid pid)
{
    AppCall call(*this, pid, "windows");
    if (!call.app())
        return {call.status(), std::nullopt};
    return {ax::success, windowsOf(pid)};
}

AXError SimDesktop::setFocusedWindow(Pid pid, const Element& window)
{
    AppCall call(*this, pid, "setFocusedWindow", {}, window);
    if (!call.app())
        return call.status();
    // Looked up directly, not through a WindowCall, so the request is logged once and does not
    // advance the window's vanishing countdown.
    const SimWindow* w = findWindow(window);
    if (!w || w->pid != pid)
        return call.finish(ax::illegalArgument);
    call.app()->focusedWindow = window;
    return ax::success;
}

AXError SimDesktop::setFrontmost(Pid pid, bool frontmost)
{
    AppCall call(*this, pid, "setFrontmost", boolText(frontmost));
    if (!call.app())
        return call.status();
    // Passing false succeeds without changing anything on the desktop.
    if (frontmost)
        bringAppForward(pid);
    return ax::success;
}

// ----- window level -----

std::optional<Pid> SimDesktop::pid(const Element& window)
{
    // Not a logged request: it neither advances a vanishing countdown nor waits for a silent
    // application.
    const SimWindow* w = findWindow(window);
    return w ? std::optional<Pid>(w->pid) : std::nullopt;
}

Read<std::string> SimDesktop::title(const Element& window)
{
    WindowCall call(*this, window, "title");
    return call.read(call.window() ? call.window()->title : std::nullopt);
}

Read<Point> SimDesktop::position(const Element& window)
{
    WindowCall call(*this, window, "position");
    if (!call.window())
        return call.read(std::optional<Point>());
    // Frames are stored in desktop coordinates, while callers work relative to origin(). With the
    // origin at x 100, a stored x of 150 reads as 50, and applyPosition adds the 100 back.
    Point o = origin();
    return call.read(std::optional<Point>(Point{call.window()->frame.x - o.x, call.window()->frame.y - o.y}));
}

Read<Size> SimDesktop::size(const Element& window)
{
    WindowCall call(*this, window, "size");
    return call.read(call.window() ? std::optional<Size>(call.window()->frame.size()) : std::nullopt);
}

Read<bool> SimDesktop::fullScreen(const Element& window)
{
    WindowCall call(*this, window, "fullScreen");
    return call.read(call.window() ? std::optional<bool>(call.window()->fullScreen) : std::nullopt);
}

Read<bool> SimDesktop::minimized(const Element& window)
{
    WindowCall call(*this, window, "minimized");
    return call.read(call.window() ? std::optional<bool>(call.window()->minimized) : std::nullopt);
}

Read<std::string> SimDesktop::role(const Element& window)
{
    WindowCall call(*this, window, "role");
    return call.read(call.window() ? call.window()->role : std::nullopt);
}

Read<std::string> SimDesktop::subrole(const Element& window)
{
    WindowCall call(*this, window, "subrole");
    return call.read(call.window() ? call.window()->subrole : std::nullopt);
}

Read<SizeLimits> SimDesktop::sizeLimits(const Element& window)
{
    WindowCall call(*this, window, "sizeLimits");
    std::optional<SizeLimits> limits;
    if (const SimWindow* w = call.window()) {
        limits = SizeLimits{};
        // One positive dimension is enough to report the pair; otherwise the window counts as
        // having no minimum. Growth raises this minimum, so the answer can change over time.
        if (w->minSize.width > 0 || w->minSize.height > 0)
            limits->minimum = w->minSize;
        limits->maximum = w->maxSize;
        limits->steps = w->sizeIncrement;
    }
    return call.read(limits);
}

AXError SimDesktop::setPosition(const Element& window, Point position)
{
    WindowCall call(*this, window, "setPosition", pointText(position));
    SimWindow* w = call.window();
    if (!w)
        return call.status();
    // Checked before nextStatus, so an invalid argument does not use up a queued status.
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return call.finish(ax::illegalArgument);
    if (AXError s = nextStatus(w->faults.nextPositionStatuses, w->faults.positionStatus); s != ax::success)
        return call.finish(s);
    // A delayed write reports success now and is applied by answerOne. Each write schedules one
    // answer, and the callback captures the element, not the pointer, because the window may be
    // gone by then.
    if (w->faults.answersAfter) {
        // The flag says which half of the rectangle counts: true for the origin, false for the
        // size.
        w->unanswered.emplace_back(true, Rect{position, Size{}});
        later(*w->faults.answersAfter, [this, window] { answerOne(window); });
        return ax::success;
    }
    applyPosition(*w, position);
    return ax::success;
}

AXError SimDesktop::setSize(const Element& window, Size size)
{
    WindowCall call(*this, window, "setSize", sizeText(size));
    SimWindow* w = call.window();
    if (!w)
        return call.status();
    // Zero is let through; allowedSize raises it to the window's minimum.
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0)
        return call.finish(ax::illegalArgument);
    if (AXError s = nextStatus(w->faults.nextSizeStatuses, w->faults.sizeStatus); s != ax::success)
        return call.finish(s);
    // Sizes wait in the same queue as positions, so mixed writes are applied in the order they
    // were made.
    if (w->faults.answersAfter) {
        w->unanswered.emplace_back(false, Rect{Point{}, size});
        later(*w->faults.answersAfter, [this, window] { answerOne(window); });
        return ax::success;
    }
    applySize(*w, size);
    return ax::success;
}

// Applies the oldest waiting write, which need not be the one that scheduled this callback when
// delays differ.
void SimDesktop::answerOne(const Element& window)
{
    SimWindow* w = findWindow(window);
    if (!w || w->unanswered.empty())
        return;
    // This copies the entry, so the values outlive pop_front.
    const auto [isPosition, value] = w->unanswered.front();
    w->unanswered.pop_front();
    if (isPosition)
        applyPosition(*w, value.origin());
    else
        applySize(*w, value.size());
    // The last answer notifies even if the write was ignored and the frame stayed the same;
    // applyPosition and applySize notify only on a change.
    if (w->unanswered.empty())
        notifyFrameChanged(window);
}

bool SimDesktop::writesPending(const Element& window)
{
    const SimWindow* w = findWindow(window);
    return w && !w->unanswered.empty();
}

void SimDesktop::applyPosition(SimWindow& w, Point position)
{
    // A window in native full screen, or one that ignores moves, takes the write and stays put.
    if (w.faults.ignorePosition || w.fullScreen)
        return;
    Point o = origin();
    position = {position.x + o.x, position.y + o.y};
    const Rect before = w.frame;
    double f = w.faults.moveFraction;
    // A fraction covers part of the way: from x 100 towards 200, 0.5 stops at 150. The separate
    // branch for 1.0 keeps the requested coordinates unrounded.
    if (f == 1.0) {
        w.frame.x = position.x;
        w.frame.y = position.y;
    } else {
        w.frame.x = std::round(w.frame.x + f * (position.x - w.frame.x));
        w.frame.y = std::round(w.frame.y + f * (position.y - w.frame.y));
    }
    // Done before the comparison, so a move that the margin cancels sends no notification.
    keepMargin(w);
    if (w.frame != before)
        notifyFrameChanged(w.element);
}

void SimDesktop::applySize(SimWindow& w, Size size)
{
    if (w.faults.ignoreSize || w.fullScreen)
        return;
    Size allowed = allowedSize(w, size);
    // Must be read before the frame is overwritten. Only a new width restarts growth; a change of
    // height alone leaves the pending steps as they are.
    const bool newWidth = allowed.width != w.frame.width;
    const Rect before = w.frame;
    w.frame.width = allowed.width;
    w.frame.height = allowed.height;
    keepMargin(w);
    if (newWidth)
        startGrowing(w);
    // The exchange clears the fault, so it acts on one resize only. The later size is set
    // directly, past allowedSize and keepMargin, and the window is looked up again in case it was
    // removed.
    if (auto own = std::exchange(w.faults.takesOwnSize, std::nullopt)) {
        later(own->after, [this, element = w.element, size = own->size] {
            if (SimWindow* resized = findWindow(element); resized && resized->frame.size() != size) {
                resized->frame.width = size.width;
                resized->frame.height = size.height;
                notifyFrameChanged(element);
            }
        });
    }
    if (w.frame != before)
        notifyFrameChanged(w.element);
}

void SimDesktop::startGrowing(SimWindow& w)
{
    // A new width drops the steps still pending from the last one. Each step counts from the
    // height at this moment, not from the step before: at height 300, steps of 20 and 50 give 320
    // and 350.
    w.growing.clear();
    const MonotonicTime now = m_clock.monotonicNow();
    for (const WindowFaults::Growth& step : w.faults.growsAfterResize) {
        w.growing.emplace_back(now + step.after, w.frame.height + step.taller);
        // Callbacks from an earlier resize still fire, but growDue applies only steps whose time
        // has come, so they cannot bring the new ones forward.
        later(step.after, [this, element = w.element] {
            if (SimWindow* grown = findWindow(element))
                growDue(*grown);
        });
    }
    // growDue looks only at the front, so the list must be in time order. The stable sort keeps
    // steps due together in their configured order, and the last of them sets the height.
    std::stable_sort(w.growing.begin(), w.growing.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Runs from both the timer and each window request, whichever comes first. A step is erased as it
// is applied, so the second caller does not repeat it.
void SimDesktop::growDue(SimWindow& w)
{
    const MonotonicTime now = m_clock.monotonicNow();
    const Rect before = w.frame;
    while (!w.growing.empty() && w.growing.front().first <= now) {
        const double height = w.growing.front().second;
        w.growing.erase(w.growing.begin());
        // Raising the minimum first makes the growth hold: a later resize to less is brought back
        // up, and the growth also overrides a lower maximum height.
        w.minSize.height = height;
        w.frame.height = allowedSize(w, Size{w.frame.width, height}).height;
    }
    // Several steps applied together send a single notification.
    if (w.frame != before)
        notifyFrameChanged(w.element);
}

void SimDesktop::keepMargin(SimWindow& w) const
{
    const double m = w.faults.keptMargin;
    if (m <= 0)
        return;
    // Picks the display that shows the largest part of the window; on a tie the earlier one stays.
    // A window that overlaps no display is left where it is.
    const DisplaySpec* holder = nullptr;
    double most = 0;
    for (const auto& d : m_displays) {
        const double area = d.spec.frame.intersection(w.frame).area();
        if (area > most) {
            most = area;
            holder = &d.spec;
        }
    }
    if (!holder)
        return;
    const Rect& f = holder->frame;
    // The near edge wins when the window does not fit. On a display from 0 to 1000 with margin 10,
    // a window 300 wide at x 800 moves to 690; one 1100 wide would need -110 and is put at 10.
    w.frame.x = std::max(f.minX() + m, std::min(w.frame.x, f.maxX() - m - w.frame.width));
    w.frame.y = std::max(f.minY() + m, std::min(w.frame.y, f.maxY() - m - w.frame.height));
}

AXError SimDesktop::setMain(const Element& window, bool main)
{
    WindowCall call(*this, window, "setMain", boolText(main));
    SimWindow* w = call.window();
    if (!w)
        return call.status();
    // Passing false clears the main window only if it is this one, so it cannot undo another
    // window's claim. The call succeeds either way.
    if (SimApp* app = findApp(w->pid)) {
        if (main)
            app->mainWindow = window;
        else if (app->mainWindow == window)
            app->mainWindow.reset();
    }
    return ax::success;
}

AXError SimDesktop::setFocused(const Element& window, bool focused)
{
    WindowCall call(*this, window, "setFocused", boolText(focused));
    SimWindow* w = call.window();
    if (!w)
        return call.status();
    // Same rule as in setMain. The stacking order is untouched; raise changes that.
    if (SimApp* app = findApp(w->pid)) {
        if (focused)
            app->focusedWindow = window;
        else if (app->focusedWindow == window)
            app->focusedWindow.reset();
    }
    return ax::success;
}

AXError SimDesktop::raise(const Element& window)
{
    WindowCall call(*this, window, "raise");
    if (!call.window())
        return call.status();
    // The front of m_stack is the topmost window. Erasing first keeps a single entry per window,
    // on which onScreenWindows relies to list it once.
    std::erase(m_stack, window);
    m_stack.insert(m_stack.begin(), window);
    return ax::success;
}

bool SimDesktop::canBringToFrontAlone() { return m_frontAloneSupported; }

bool SimDesktop::bringToFrontAlone(const Element& window)
{
    // Logged directly because a WindowCall would advance the window's vanishing countdown for a
    // request that is not supported.
    if (!m_frontAloneSupported) {
        log({"bringToFrontAlone", pid(window), window, {}, ax::failure});
        return false;
    }
    WindowCall call(*this, window, "bringToFrontAlone");
    SimWindow* w = call.window();
    if (!w)
        return false;
    // Unlike raise, this also makes the application frontmost and the window its focused and main
    // one. Its other windows keep their places in the stack.
    std::erase(m_stack, window);
    m_stack.insert(m_stack.begin(), window);
    m_frontmost = w->pid;
    if (SimApp* app = findApp(w->pid)) {
        app->focusedWindow = window;
        app->mainWindow = window;
    }
    return true;
}

// ----- on-screen window list -----

std::optional<std::vector<OnScreenWindow>> SimDesktop::onScreenWindows()
{
    // No value means the list cannot be read, which differs from an empty list.
    if (!m_windowListAvailable)
        return std::nullopt;
    std::vector<OnScreenWindow> list;
    Point o = origin();
    for (const Element& e : m_stack) {
        // at() throws for an unknown id, so each element in m_stack must have its entry in
        // m_windows.
        const SimWindow& w = m_windows.at(e.id);
        const SimApp* app = findApp(w.pid);
        // A window whose application is not found is still listed unless it is minimized.
        if (w.minimized || (app && app->info.hidden))
            continue;
        list.push_back({w.layer, w.pid, Rect{w.frame.x - o.x, w.frame.y - o.y, w.frame.width, w.frame.height}});
    }
    return list;
}

} // namespace panefit::sim
