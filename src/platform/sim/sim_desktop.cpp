/*
 * Simulates a desktop in memory: displays, applications, windows, trust and helper programs, with
 * one object standing behind the six platform services. Steering calls change the state at once,
 * while the notices they cause go out on a later scheduler turn to observers still subscribed by
 * then. Windows are held twice, by id in m_windows and front to back in m_stack, and both must
 * name the same windows before anything walks the stack. Calls and tool runs are recorded so that
 * they can be counted and compared afterwards.
 */
#include "platform/sim/sim_desktop.h"

#include "platform/sim/virtual_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace panefit::sim {

// Handlers live apart from the desktop so that a Subscription outliving the desktop (or a notice
// still queued on the scheduler) finds them gone instead of touching freed memory.
struct SimDesktop::Observers {
    // One counter serves all the maps, so an id is not reused between kinds of observer.
    int nextID = 1;
    std::map<int, std::function<void()>> displays;
    std::map<int, std::function<void(const RunningApp&)>> launches;
    std::map<int, std::function<void(const RunningApp&)>> terminations;
    // The first half of each pair is the subject, an application here and a window in `frames`,
    // which idsOf compares when it picks whom to tell.
    std::map<int, std::pair<Pid, std::function<void(const Element&)>>> created;
    std::map<int, std::pair<Element, std::function<void()>>> frames;
};

namespace {

// Registers a handler in one of the maps. `map` must be a member of `*observers`: the subscription
// keeps a plain pointer to it and relies on the weak reference to know whether it still exists.
template <typename Map>
Subscription subscribeTo(const std::shared_ptr<SimDesktop::Observers>& observers, Map& map,
                         typename Map::mapped_type handler)
{
    int id = observers->nextID++;
    map.emplace(id, std::move(handler));
    std::weak_ptr<SimDesktop::Observers> weak = observers;
    Map* target = &map;
    return Subscription([weak, target, id] {
        // The map lives inside the observers object: touch it only while that still exists.
        if (auto o = weak.lock())
            target->erase(id);
    });
}

// Taking the ids when the notice is raised fixes its audience: a handler registered before
// delivery, but after the event, is not called for it.
template <typename Map>
std::vector<int> idsOf(const Map& map)
{
    std::vector<int> ids;
    for (const auto& [id, handler] : map)
        ids.push_back(id);
    return ids;
}

// The ids of the observers of one subject (an application, a window) in a map of id -> (subject,
// handler).
template <typename Map, typename Subject>
std::vector<int> idsOf(const Map& map, const Subject& subject)
{
    std::vector<int> ids;
    for (const auto& [id, entry] : map)
        if (entry.first == subject)
            ids.push_back(id);
    return ids;
}

// Hands a notice, on the next turn of the scheduler as a window system would, to the observers
// `ids` of the map `which` that are still subscribed by then; each entry is called through a copy,
// as its handler may end its own subscription.
template <typename Observers, typename Map, typename Call>
void deliverLater(Scheduler& scheduler, const std::shared_ptr<Observers>& observers, Map Observers::*which,
                  std::vector<int> ids, Call call)
{
    // A weak reference, so a queued notice does not keep the handlers alive after the desktop is
    // gone.
    std::weak_ptr<Observers> weak = observers;
    scheduler.schedule(Duration::zero(), [weak, which, ids = std::move(ids), call = std::move(call)] {
        for (int id : ids) {
            // Locked anew for each id, because the handler just called may have destroyed the
            // desktop.
            auto o = weak.lock();
            if (!o)
                return;
            auto it = ((*o).*which).find(id);
            if (it == ((*o).*which).end())
                continue;
            auto entry = it->second;
            call(entry);
        }
    });
}

} // namespace

// Writes whole numbers without a fraction or exponent and others in the shortest form that reads
// back the same: 12.0 gives "12", 0.5 gives "0.5", and -0.0 gives "0" because it passes through an
// integer.
std::string formatNumber(double v)
{
    char buffer[64];
    std::to_chars_result r;
    // The size limit keeps the cast to long long in range; larger whole numbers take the
    // floating-point branch.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(v));
    else if (std::isfinite(v))
        r = std::to_chars(buffer, buffer + sizeof buffer, v);
    else
        return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    return std::string(buffer, r.ptr);
}

// Takes a different amount off each side, top being the smaller y. A frame (0, 0, 1000, 800) with
// top 30 and bottom 50 becomes (0, 30, 1000, 720). Unlike Rect::insetBy, insets larger than the
// frame give a negative size, not a null rectangle.
Rect insetFrame(const Rect& frame, double top, double left, double bottom, double right)
{
    return {frame.x + left, frame.y + top, frame.width - left - right, frame.height - top - bottom};
}

std::string CallRecord::text() const { return detail.empty() ? call : call + " " + detail; }

SimDesktop::SimDesktop(Clock& clock, Scheduler& scheduler, Sleeper& sleeper)
    : m_clock(clock), m_scheduler(scheduler), m_sleeper(sleeper), m_observers(std::make_shared<Observers>()),
      m_alive(std::make_shared<bool>(true))
{
}

// One VirtualTime plays clock, scheduler and sleeper, so all three agree on the time.
SimDesktop::SimDesktop(VirtualTime& time)
    : SimDesktop(static_cast<Clock&>(time), static_cast<Scheduler&>(time), static_cast<Sleeper&>(time))
{
}

SimDesktop::~SimDesktop() = default;

// The references point at this desktop, which must outlive whoever uses them.
PlatformServices SimDesktop::services() { return PlatformServices{*this, *this, *this, *this, *this, *this}; }

// Queues work that is dropped if the desktop is destroyed first. The lambda holds m_alive only
// weakly, so the token dies with the desktop, and work that uses the desktop does not run after
// that.
void SimDesktop::later(Duration delay, std::function<void()> work)
{
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.schedule(delay, [alive, work = std::move(work)] {
        if (alive.lock())
            work();
    });
}

// Makes a call to a hanging application cost its caller the whole messaging timeout, spent on the
// given sleeper.
void SimDesktop::chargeTimeout() { m_sleeper.sleep(seconds(m_messagingTimeout)); }

void SimDesktop::log(CallRecord record) { m_calls.push_back(std::move(record)); }

// ----- notices -----

void SimDesktop::notifyDisplays()
{
    deliverLater(m_scheduler, m_observers, &Observers::displays, idsOf(m_observers->displays),
                 [](auto& handler) { handler(); });
}

void SimDesktop::notifyLaunch(const RunningApp& app)
{
    deliverLater(m_scheduler, m_observers, &Observers::launches, idsOf(m_observers->launches),
                 [app](auto& handler) { handler(app); });
}

void SimDesktop::notifyTermination(const RunningApp& app)
{
    deliverLater(m_scheduler, m_observers, &Observers::terminations, idsOf(m_observers->terminations),
                 [app](auto& handler) { handler(app); });
}

void SimDesktop::notifyFrameChanged(const Element& window)
{
    // Moves are frequent and often unobserved, so nothing is queued when nobody watches this
    // window.
    if (const std::vector<int> ids = idsOf(m_observers->frames, window); !ids.empty())
        deliverLater(m_scheduler, m_observers, &Observers::frames, ids, [](auto& entry) { entry.second(); });
}

void SimDesktop::notifyWindowCreated(Pid pid, const Element& window)
{
    if (const std::vector<int> ids = idsOf(m_observers->created, pid); !ids.empty())
        deliverLater(m_scheduler, m_observers, &Observers::created, ids,
                     [window](auto& entry) { entry.second(window); });
}

// ----- displays -----

std::uint32_t SimDesktop::addDisplay(const DisplaySpec& spec)
{
    Display d{spec};
    // An id of 0 asks for the next free one; the loop steps over ids that callers chose
    // themselves. With 1 and 2 taken and the counter at 1, the display gets 3 and the counter
    // moves to 4.
    if (d.spec.displayID == 0) {
        auto taken = [&](std::uint32_t id) {
            return std::any_of(m_displays.begin(), m_displays.end(),
                               [id](const Display& x) { return x.spec.displayID == id; });
        };
        while (taken(m_nextDisplayID))
            ++m_nextDisplayID;
        d.spec.displayID = m_nextDisplayID++;
    }
    // Filled in here so that normaliseOrigin and screens can dereference visibleFrame without a
    // test.
    if (!d.spec.visibleFrame)
        d.spec.visibleFrame = d.spec.frame;
    m_displays.push_back(d);
    // Only a display added as the primary moves the origin; the first display is primary until
    // then but leaves the test's coordinates alone, so displays may be added in any order.
    if (spec.primary) {
        m_primary = d.spec.displayID;
        normaliseOrigin();
    } else if (!m_primary) {
        m_primary = d.spec.displayID;
    }
    notifyDisplays();
    return d.spec.displayID;
}

void SimDesktop::removeDisplay(std::uint32_t displayID)
{
    auto it = std::find_if(m_displays.begin(), m_displays.end(),
                           [&](const Display& d) { return d.spec.displayID == displayID; });
    if (it == m_displays.end())
        throw std::invalid_argument("no display " + std::to_string(displayID));
    m_displays.erase(it);
    // The oldest remaining display takes over as primary, and the space shifts to its corner. If a
    // 1920 wide primary at x 0 goes and its right-hand neighbour at x 1920 takes over, the
    // neighbour moves to 0 and a window at x 2000 moves to 80.
    if (m_primary == displayID) {
        m_primary.reset();
        if (!m_displays.empty())
            m_primary = m_displays.front().spec.displayID;
        normaliseOrigin();
    }
    notifyDisplays();
}

void SimDesktop::setDisplayFrame(std::uint32_t displayID, const Rect& frame, std::optional<Rect> visibleFrame)
{
    for (auto& d : m_displays) {
        if (d.spec.displayID != displayID)
            continue;
        d.spec.frame = frame;
        // Without a new visible frame the whole display counts as visible; an earlier, smaller one
        // is not carried over.
        d.spec.visibleFrame = visibleFrame ? *visibleFrame : frame;
        if (m_primary == displayID)
            normaliseOrigin();
        notifyDisplays();
        return;
    }
    throw std::invalid_argument("no display " + std::to_string(displayID));
}

void SimDesktop::setPrimaryDisplay(std::uint32_t displayID)
{
    bool known = std::any_of(m_displays.begin(), m_displays.end(),
                             [&](const Display& d) { return d.spec.displayID == displayID; });
    if (!known)
        throw std::invalid_argument("no display " + std::to_string(displayID));
    m_primary = displayID;
    normaliseOrigin();
    notifyDisplays();
}

// The primary's corner, which is not (0, 0) when the first display was added elsewhere without
// being marked primary. With no primary the comparison matches nothing and the result is (0, 0).
Point SimDesktop::origin() const
{
    for (const auto& d : m_displays)
        if (d.spec.displayID == m_primary)
            return d.spec.frame.origin();
    return {0, 0};
}

std::vector<DisplaySpec> SimDesktop::displaySpecs() const
{
    std::vector<DisplaySpec> specs;
    for (const auto& d : m_displays) {
        specs.push_back(d.spec);
        // The flag in the stored spec is only what was asked for when the display was added;
        // m_primary holds the current answer.
        specs.back().primary = (m_primary == d.spec.displayID);
    }
    return specs;
}

// The top-left space has its origin at the primary's top-left corner; when the primary moves
// (or another display becomes primary), everything is shifted to keep it there.
void SimDesktop::normaliseOrigin()
{
    if (!m_primary)
        return;
    auto primary = std::find_if(m_displays.begin(), m_displays.end(),
                                [&](const Display& d) { return d.spec.displayID == *m_primary; });
    if (primary == m_displays.end())
        return;
    double dx = primary->spec.frame.x;
    double dy = primary->spec.frame.y;
    // Leaving early also spares the windows a frame notice when nothing has moved.
    if (dx == 0 && dy == 0)
        return;
    for (auto& d : m_displays) {
        d.spec.frame.x -= dx;
        d.spec.frame.y -= dy;
        d.spec.visibleFrame->x -= dx;
        d.spec.visibleFrame->y -= dy;
    }
    for (auto& [id, w] : m_windows) {
        w.frame.x -= dx;
        w.frame.y -= dy;
        // The window kept its place on the glass, but its coordinates changed, so observers of its
        // frame are told.
        notifyFrameChanged(w.element);
    }
}

std::vector<PlatformScreen> SimDesktop::screens()
{
    std::vector<PlatformScreen> result;
    if (m_displays.empty() || !m_primary)
        return result;
    // The primary goes first, and the others follow in the order they were added.
    std::vector<const Display*> ordered;
    for (const auto& d : m_displays)
        if (d.spec.displayID == *m_primary)
            ordered.push_back(&d);
    for (const auto& d : m_displays)
        if (d.spec.displayID != *m_primary)
            ordered.push_back(&d);
    // As on X11: a display M is reported as (M.x - P.x, P.y + P.h - M.maxY, M.w, M.h).
    Rect p = ordered.front()->spec.frame;
    // Turns top-left coordinates into bottom-left ones measured from the primary. With a primary
    // of (0, 0, 1920, 1080), a display at (1920, 0, 1280, 720) has its lower edge at 720 and is
    // reported at y 1080 - 720 = 360.
    auto flip = [p](const Rect& r) { return Rect{r.x - p.x, p.maxY() - r.maxY(), r.width, r.height}; };
    for (const Display* d : ordered)
        result.push_back({flip(d->spec.frame), flip(*d->spec.visibleFrame), d->spec.displayID, d->spec.name});
    return result;
}

Subscription SimDesktop::observeChanges(std::function<void()> handler)
{
    return subscribeTo(m_observers, m_observers->displays, std::move(handler));
}

Subscription SimDesktop::observeLaunches(std::function<void(const RunningApp&)> handler)
{
    return subscribeTo(m_observers, m_observers->launches, std::move(handler));
}

Subscription SimDesktop::observeTerminations(std::function<void(const RunningApp&)> handler)
{
    return subscribeTo(m_observers, m_observers->terminations, std::move(handler));
}

Subscription SimDesktop::observeWindowCreated(Pid pid, std::function<void(const Element&)> created)
{
    const SimApp* app = findApp(pid);
    // A missing application fails at once, while one that hangs fails only after the timeout has
    // been charged.
    AXError status = !app ? ax::invalidElement : (!app->responding ? ax::cannotComplete : ax::success);
    if (status == ax::cannotComplete)
        chargeTimeout();
    // Logged before the status is tested, so failed attempts show up in the record too.
    log({"observeWindowCreated", pid, std::nullopt, {}, status});
    if (status != ax::success)
        return Subscription{};
    int id = m_observers->nextID++;
    m_observers->created.emplace(id, std::make_pair(pid, std::move(created)));
    std::weak_ptr<Observers> weak = m_observers;
    return Subscription([weak, id] {
        if (auto o = weak.lock())
            o->created.erase(id);
    });
}

Subscription SimDesktop::observeFrameChanges(const Element& window, std::function<void()> changed)
{
    // A window that is already gone gives an empty subscription; unlike observeWindowCreated, this
    // leaves no entry in the call log.
    if (!findWindow(window))
        return Subscription{};
    int id = m_observers->nextID++;
    m_observers->frames.emplace(id, std::make_pair(window, std::move(changed)));
    std::weak_ptr<Observers> weak = m_observers;
    return Subscription([weak, id] {
        if (auto o = weak.lock())
            o->frames.erase(id);
    });
}

// ----- trust -----

void SimDesktop::setTrusted(bool trusted) { m_trusted = trusted; }
void SimDesktop::setPromptGrants(bool grants) { m_promptGrants = grants; }
void SimDesktop::setSettingsOpen(bool opens) { m_settingsOpen = opens; }
void SimDesktop::setSettingsPaneName(std::string name) { m_settingsPaneName = std::move(name); }
void SimDesktop::setStaleEntryReset(std::optional<StaleEntryReset> reset) { m_staleReset = std::move(reset); }

bool SimDesktop::isTrusted() { return m_trusted; }

bool SimDesktop::requestTrust()
{
    // Each request is counted, including those made when trust is already given.
    ++m_trustRequests;
    if (!m_trusted && m_promptGrants)
        m_trusted = true;
    return m_trusted;
}

bool SimDesktop::openSettings()
{
    ++m_settingsOpened;
    return m_settingsOpen;
}

std::string SimDesktop::settingsPaneName() { return m_settingsPaneName; }

// The configured command, with the program's identifier appended as its last argument.
std::optional<StaleEntryReset> SimDesktop::staleEntryReset(const std::string& identifier)
{
    if (!m_staleReset)
        return std::nullopt;
    // Works on a copy, since appending to the configured command would make its arguments grow
    // with each call.
    StaleEntryReset reset = *m_staleReset;
    reset.arguments.push_back(identifier);
    return reset;
}

// ----- tool runner -----

void SimDesktop::setToolResult(const std::string& executable, ToolResult result)
{
    m_toolResults[executable] = result;
}

ToolResult SimDesktop::run(const std::string& executable, const std::vector<std::string>& arguments)
{
    // Recorded before the result is looked up, so runs of programs without a configured result are
    // seen as well.
    m_toolCalls.push_back({executable, arguments});
    auto it = m_toolResults.find(executable);
    if (it != m_toolResults.end())
        return it->second;
    // A program nobody configured counts as started and ended with status 0.
    return ToolResult{true, 0};
}

// ----- applications and windows: steering -----

SimApp* SimDesktop::findApp(Pid pid)
{
    auto it = std::find_if(m_apps.begin(), m_apps.end(), [pid](const SimApp& a) { return a.info.pid == pid; });
    return it == m_apps.end() ? nullptr : &*it;
}

const SimApp* SimDesktop::findApp(Pid pid) const { return const_cast<SimDesktop*>(this)->findApp(pid); }

SimWindow* SimDesktop::findWindow(const Element& window)
{
    auto it = m_windows.find(window.id);
    return it == m_windows.end() ? nullptr : &it->second;
}

// Adds an application with its windows, and announces the launch only when `notify` is set. The
// windows go through openWindow rather than addWindow, so they raise no window-created notices of
// their own.
Pid SimDesktop::startApp(const AppSpec& spec, bool notify)
{
    Pid pid = 0;
    if (spec.pid) {
        pid = *spec.pid;
    } else {
        // Skips pids in use and the one reserved for the program itself; a pid given in the spec
        // is tested only against running applications.
        while (findApp(m_nextPid) || m_nextPid == m_ownPid)
            ++m_nextPid;
        pid = m_nextPid++;
    }
    if (findApp(pid))
        throw std::invalid_argument("pid " + std::to_string(pid) + " already runs");
    SimApp app;
    app.info = RunningApp{pid, spec.bundleID, spec.name, spec.activationPolicy, spec.hidden};
    m_apps.push_back(app);
    // Opened back to front, so the first window listed ends in front.
    for (auto it = spec.windows.rbegin(); it != spec.windows.rend(); ++it)
        openWindow(pid, *it);
    // Fetched from the list because `app` was copied into it; changes to the local would be lost.
    SimApp& added = *findApp(pid);
    // openWindow refocuses after each window, so focus sticks to the first one opened, the
    // rearmost. For windows listed as A, B, B opens first and takes the focus; clearing it lets
    // refocus choose A, now in front, unless A is minimised.
    added.focusedWindow.reset();
    added.mainWindow.reset();
    refocus(added);
    if (spec.frontmost)
        bringAppForward(pid);
    if (notify)
        notifyLaunch(reported(added));
    return pid;
}

Pid SimDesktop::addApplication(const AppSpec& spec) { return startApp(spec, true); }

void SimDesktop::quitApplication(Pid pid)
{
    SimApp* app = findApp(pid);
    if (!app)
        throw std::invalid_argument("no application with pid " + std::to_string(pid));
    // Captured first, because the termination notice needs the details after the application has
    // been erased.
    RunningApp info = reported(*app);
    for (const Element& e : windowsOf(pid))
        m_windows.erase(e.id);
    // windowsOf looks up each stacked window with at(), which throws on an unknown id, so the
    // stack must be cleaned before anything walks it again. The loop above is unaffected, as it
    // runs over a copy.
    std::erase_if(m_stack, [this](const Element& e) { return !m_windows.count(e.id); });
    std::erase_if(m_apps, [pid](const SimApp& a) { return a.info.pid == pid; });
    if (m_frontmost == pid)
        m_frontmost.reset();
    notifyTermination(info);
}

void SimDesktop::setResponding(Pid pid, bool responding)
{
    if (SimApp* app = findApp(pid))
        app->responding = responding;
    else
        throw std::invalid_argument("no application with pid " + std::to_string(pid));
}

void SimDesktop::setHidden(Pid pid, bool hidden)
{
    // Only the flag changes: the windows keep their place in the stack and the application its
    // focus. Bringing the application forward clears the flag again.
    if (SimApp* app = findApp(pid))
        app->info.hidden = hidden;
    else
        throw std::invalid_argument("no application with pid " + std::to_string(pid));
}

void SimDesktop::setQuitsOnRequest(Pid pid, bool quits, Duration delay)
{
    if (SimApp* app = findApp(pid)) {
        app->quitsOnRequest = quits;
        app->quitDelay = delay;
    } else {
        throw std::invalid_argument("no application with pid " + std::to_string(pid));
    }
}

void SimDesktop::setActivationPolicy(Pid pid, ActivationPolicy policy)
{
    if (SimApp* app = findApp(pid))
        app->info.activationPolicy = policy;
    else
        throw std::invalid_argument("no application with pid " + std::to_string(pid));
}

void SimDesktop::setFrontmostApplication(std::optional<Pid> pid)
{
    // No value means that no application is in front; focusedElement then gives nothing.
    if (!pid) {
        m_frontmost.reset();
        return;
    }
    if (!findApp(*pid))
        throw std::invalid_argument("no application with pid " + std::to_string(*pid));
    bringAppForward(*pid);
}

// Creates the window on top of the stack without any notice. Focus moves to it only if the
// application had no usable focused or main window, as refocus leaves a valid choice alone.
Element SimDesktop::openWindow(Pid pid, const WindowSpec& spec)
{
    Element e{m_nextElement++};
    SimWindow w;
    w.element = e;
    w.pid = pid;
    w.title = spec.title;
    w.frame = spec.frame;
    w.role = spec.role;
    w.subrole = spec.subrole;
    w.minSize = spec.minSize;
    w.maxSize = spec.maxSize;
    w.sizeIncrement = spec.sizeIncrement;
    w.baseSize = spec.baseSize;
    w.fullScreen = spec.fullScreen;
    w.minimized = spec.minimized;
    w.layer = spec.layer;
    m_windows.emplace(e.id, w);
    m_stack.insert(m_stack.begin(), e);
    if (SimApp* app = findApp(pid))
        refocus(*app);
    return e;
}

Element SimDesktop::addWindow(Pid pid, const WindowSpec& spec)
{
    if (!findApp(pid))
        throw std::invalid_argument("no application with pid " + std::to_string(pid));
    Element e = openWindow(pid, spec);
    // Observers are told on a later turn, by which time the window is stacked and can be queried.
    notifyWindowCreated(pid, e);
    return e;
}

// Does nothing when the window has already gone, whereas closeWindow treats that as the caller's
// mistake and throws.
void SimDesktop::removeWindow(const Element& window)
{
    auto it = m_windows.find(window.id);
    if (it == m_windows.end())
        return;
    // Saved now because erasing the window invalidates `it`.
    Pid pid = it->second.pid;
    m_windows.erase(it);
    // Must come before refocus, which walks the stack and expects each entry to have a window.
    std::erase(m_stack, window);
    if (SimApp* app = findApp(pid))
        refocus(*app);
    // Frame observers hear of the removal through the same notice as a move; they find the window
    // missing when they look it up.
    notifyFrameChanged(window);
}

void SimDesktop::closeWindow(const Element& window)
{
    if (!findWindow(window))
        throw std::invalid_argument("no window " + std::to_string(window.id));
    removeWindow(window);
}

namespace {
// Turns a failed lookup into an exception, so the steering calls can use the window without
// testing it.
SimWindow& existing(SimWindow* w, const Element& e)
{
    if (!w)
        throw std::invalid_argument("no window " + std::to_string(e.id));
    return *w;
}
} // namespace

void SimDesktop::setWindowFrame(const Element& window, const Rect& frame)
{
    SimWindow& w = existing(findWindow(window), window);
    // Setting the frame a window already has raises no notice.
    if (w.frame == frame)
        return;
    w.frame = frame;
    notifyFrameChanged(window);
}

void SimDesktop::setWindowTitle(const Element& window, std::optional<std::string> title)
{
    existing(findWindow(window), window).title = std::move(title);
}

void SimDesktop::setMinimized(const Element& window, bool minimized)
{
    SimWindow& w = existing(findWindow(window), window);
    w.minimized = minimized;
    // Minimising the focused window passes focus to the frontmost one still shown; restoring a
    // window gives it focus only when the application had none.
    if (SimApp* app = findApp(w.pid))
        refocus(*app);
}

void SimDesktop::setFullScreen(const Element& window, bool fullScreen)
{
    // Sets the flag alone: the frame stays as it is and no notice goes out.
    existing(findWindow(window), window).fullScreen = fullScreen;
}

// Raises this one window and gives it focus, leaving the application's other windows where they
// are, unlike bringAppForward. A minimised window stays minimised.
void SimDesktop::bringToFront(const Element& window)
{
    SimWindow& w = existing(findWindow(window), window);
    std::erase(m_stack, window);
    m_stack.insert(m_stack.begin(), window);
    m_frontmost = w.pid;
    if (SimApp* app = findApp(w.pid)) {
        app->focusedWindow = window;
        app->mainWindow = window;
    }
}

WindowFaults& SimDesktop::faults(const Element& window) { return existing(findWindow(window), window).faults; }

// Keeps the application's focused and main windows pointing at visible windows of its own.
void SimDesktop::refocus(SimApp& app)
{
    // The owner is compared as well as the existence, so a window of another application does not
    // count.
    auto usable = [&](const std::optional<Element>& e) {
        if (!e)
            return false;
        const SimWindow* w = findWindow(*e);
        return w && w->pid == app.info.pid && !w->minimized;
    };
    // Stays empty when all the windows are minimised or there are none, and the application then
    // ends up without focus.
    std::optional<Element> front;
    for (const Element& e : windowsOf(app.info.pid))
        if (!findWindow(e)->minimized) {
            front = e;
            break;
        }
    if (!usable(app.focusedWindow))
        app.focusedWindow = front;
    if (!usable(app.mainWindow))
        app.mainWindow = front;
}

// Activation: the application comes forward as a whole and a hidden one shows again.
void SimDesktop::bringAppForward(Pid pid)
{
    m_frontmost = pid;
    if (SimApp* app = findApp(pid))
        app->info.hidden = false;
    // Stable, so order within each group survives: with a1, b1, a2, b2 from front to back,
    // bringing b forward gives b1, b2, a1, a2.
    std::stable_partition(m_stack.begin(), m_stack.end(),
                          [&](const Element& e) { return m_windows.at(e.id).pid == pid; });
}

// ----- installed applications -----

void SimDesktop::installApplication(const InstalledAppSpec& spec)
{
    Installed inst{spec};
    // The default path is built from the identifier, as in
    // "/usr/share/applications/org.gnome.Terminal.desktop".
    if (inst.spec.location.empty())
        inst.spec.location = "/usr/share/applications/" + spec.bundleID + ".desktop";
    m_installed.push_back(std::move(inst));
}

// Finds listed applications only, whereas installedAt also finds unlisted ones. The pointer refers
// to an element of m_installed, and the first match wins in both.
const SimDesktop::Installed* SimDesktop::installedByID(const std::string& bundleID) const
{
    for (const auto& i : m_installed)
        if (i.spec.listed && i.spec.bundleID == bundleID)
            return &i;
    return nullptr;
}

const SimDesktop::Installed* SimDesktop::installedAt(const std::string& location) const
{
    for (const auto& i : m_installed)
        if (i.spec.location == location)
            return &i;
    return nullptr;
}

InstalledApp SimDesktop::toInstalledApp(const InstalledAppSpec& spec)
{
    return InstalledApp{spec.bundleID, spec.name, spec.location, spec.icon};
}

// ----- inspection -----

const SimWindow* SimDesktop::window(const Element& window) const
{
    auto it = m_windows.find(window.id);
    return it == m_windows.end() ? nullptr : &it->second;
}

const SimApp* SimDesktop::app(Pid pid) const { return findApp(pid); }

// A window that no longer exists gives the null rectangle, which can be told from a real frame by
// isNull.
Rect SimDesktop::frameOf(const Element& w) const
{
    const SimWindow* found = window(w);
    return found ? found->frame : Rect::null();
}

std::vector<Element> SimDesktop::stacking() const { return m_stack; }

// Front to back, like m_stack. The result is a copy, so callers may remove windows while they go
// through it.
std::vector<Element> SimDesktop::windowsOf(Pid pid) const
{
    std::vector<Element> result;
    for (const Element& e : m_stack)
        if (m_windows.at(e.id).pid == pid)
            result.push_back(e);
    return result;
}

// Focus belongs to the frontmost application: other applications remember a focused window, but it
// is not reported here.
std::optional<Element> SimDesktop::focusedElement() const
{
    if (!m_frontmost)
        return std::nullopt;
    const SimApp* a = findApp(*m_frontmost);
    return a ? a->focusedWindow : std::nullopt;
}

std::vector<Pid> SimDesktop::pidsOf(const std::string& bundleID) const
{
    std::vector<Pid> pids;
    for (const auto& a : m_apps)
        if (a.info.bundleID == bundleID)
            pids.push_back(a.info.pid);
    return pids;
}

// Texts of the calls made on one window, oldest first. An empty `names` lets every call through;
// records without a window, such as those of observeWindowCreated, never match.
std::vector<std::string> SimDesktop::callsFor(const Element& window, const std::vector<std::string>& names) const
{
    std::vector<std::string> texts;
    for (const auto& c : m_calls) {
        if (c.window != window)
            continue;
        if (!names.empty() && std::find(names.begin(), names.end(), c.call) == names.end())
            continue;
        texts.push_back(c.text());
    }
    return texts;
}

// Position and size writes come back in one sequence, so their relative order can be checked.
std::vector<std::string> SimDesktop::writesTo(const Element& window) const
{
    return callsFor(window, {"setPosition", "setSize"});
}

// Counts by exact call name, whatever the status, so attempts that failed are included.
int SimDesktop::countCalls(const std::string& call) const
{
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(), [&](const CallRecord& c) { return c.call == call; }));
}

int SimDesktop::countCalls(const std::string& call, const Element& window) const
{
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(),
                                          [&](const CallRecord& c) { return c.call == call && c.window == window; }));
}

int SimDesktop::countCalls(const std::string& call, Pid pid) const
{
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(),
                                          [&](const CallRecord& c) { return c.call == call && c.pid == pid; }));
}

} // namespace panefit::sim
