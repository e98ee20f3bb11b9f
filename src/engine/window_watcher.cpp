/*
 * Fills and guards a table from each window to the first frame read for it. Frames arrive by three
 * roads, snapshot(), settled() and noteBeforeMove(), and all three leave an existing entry alone,
 * so whichever comes first wins. start() hooks up the sources: one observer per process in
 * m_observers, and one pair of launch and quit registrations in m_tokens. Delayed reads run as
 * coroutines that hold only a weak reference to m_lifetime and give up when it has expired. Growth
 * is checked after each insertion, and forget() clears a process's share when it quits.
 */
#include "engine/window_watcher.h"

#include <string>

namespace panefit {

namespace {

// A new window is read only after this long: applications often place their window right after
// creating it, and the frame they chose is the one worth going back to.
constexpr Duration settleDelay = seconds(0.4);
// A newly launched application opens its first windows within about this long.
constexpr Duration launchSnapshotDelay = seconds(2.0);
// Past this many entries the table is pruned; if still over, it is cut to `pruneTarget`.
constexpr std::size_t limit = 4000;
constexpr std::size_t pruneTarget = 2000;

} // namespace

// The lifetime cell holds the address of this object, which stays right because the class can be
// neither copied nor assigned.
WindowWatcher::WindowWatcher(Trust& trust, WindowAccess& windows, Workspace& workspace, Scheduler& scheduler)
    : m_trust(trust), m_windows(windows), m_workspace(workspace), m_scheduler(scheduler),
      m_lifetime(std::make_shared<WindowWatcher*>(this))
{
}

WindowWatcher::~WindowWatcher() = default;

void WindowWatcher::start()
{
    if (!m_trust.isTrusted())
        return;
    for (const auto& app : m_workspace.runningApplications()) {
        if (isWatched(app))
            watch(app, true);
    }
    // After a restart() the registrations are still in place. Adding them again would run the
    // launch handler twice for one launch.
    if (!m_tokens.empty())
        return;
    m_tokens.push_back(m_workspace.observeLaunches([this](const RunningApp& app) {
        if (!isWatched(app))
            return;
        // The observer starts at once, so windows created from now on are caught one by one. The
        // snapshot is left to the delayed task, which picks up windows the observer did not
        // report.
        watch(app, false);
        spawn(m_scheduler, snapshotLater(m_lifetime, m_scheduler, app.pid));
    }));
    m_tokens.push_back(m_workspace.observeTerminations([this](const RunningApp& app) { forget(app.pid); }));
}

void WindowWatcher::restart()
{
    // watch() passes over a process that has an entry here, so the old observers must go first or
    // none would be renewed.
    m_observers.clear();
    start();
}

std::optional<Rect> WindowWatcher::original(const AXWindow& window) const
{
    auto it = m_originals.find(window);
    if (it == m_originals.end())
        return std::nullopt;
    return it->second;
}

bool WindowWatcher::isWatched(const RunningApp& app)
{
    // The second test keeps Panefit's own windows covered even while its activation policy is not
    // regular.
    return app.activationPolicy == ActivationPolicy::regular || app.pid == m_workspace.ownPid();
}

void WindowWatcher::watch(const RunningApp& app, bool takeSnapshot)
{
    const Pid pid = app.pid;
    if (m_observers.contains(pid))
        return;
    auto observer = m_windows.observeWindowCreated(pid, [this, pid](const Element& element) {
        windowCreated(pid, element);
    });
    // An inactive observer is not stored, so a later start() or restart() tries this process
    // again.
    if (!observer.active())
        return;
    m_observers.emplace(pid, std::move(observer));
    if (takeSnapshot)
        snapshot(pid);
}

void WindowWatcher::snapshot(Pid pid)
{
    for (const auto& window : AXWindow::windows(m_windows, pid)) {
        if (m_originals.contains(window))
            continue;
        if (auto frame = window.frame()) {
            m_originals.emplace(window, *frame);
            pruneIfOverLimit();
        }
    }
}

void WindowWatcher::noteBeforeMove(const AXWindow& window, const Rect& frame)
{
    // emplace() reports true only when it added an entry, so a window already known costs no size
    // check and keeps its older frame.
    if (m_originals.emplace(window, frame).second)
        pruneIfOverLimit();
}

void WindowWatcher::windowCreated(Pid observedPid, const Element& element)
{
    // The process is asked of the element itself; the observed one stands in when that gives no
    // answer.
    const Pid pid = m_windows.pid(element).value_or(observedPid);
    spawn(m_scheduler, settleThenRecord(m_lifetime, m_scheduler, AXWindow(m_windows, element, pid)));
}

void WindowWatcher::settled(const AXWindow& window)
{
    // During the delay a move or a snapshot may have recorded the window already, and that earlier
    // frame is the one to keep.
    if (m_originals.contains(window))
        return;
    if (!window.isWindow() || !window.isStandard())
        return;
    auto frame = window.frame();
    if (!frame)
        return;
    m_originals.emplace(window, *frame);
    pruneIfOverLimit();
}

void WindowWatcher::forget(Pid pid)
{
    // The system can reuse a process id. A leftover observer entry would make watch() skip the new
    // process.
    m_observers.erase(pid);
    std::erase_if(m_originals, [pid](const auto& entry) { return entry.first.pid() == pid; });
}

void WindowWatcher::pruneIfOverLimit()
{
    if (m_originals.size() > limit)
        prune();
}

void WindowWatcher::prune()
{
    std::erase_if(m_originals, [](const auto& entry) { return !entry.first.frame(); });
    // Windows whose frame can no longer be read went first. If 4500 readable ones remain, 2000 are
    // kept and 2500 erased, which leaves room for 2000 more before the next prune.
    if (m_originals.size() > limit) {
        // Which entries survive does not matter much: any window still open that lost its entry
        // simply has no first-seen frame any more.
        auto it = m_originals.begin();
        for (std::size_t kept = 0; kept < pruneTarget && it != m_originals.end(); ++kept)
            ++it;
        while (it != m_originals.end())
            it = m_originals.erase(it);
    }
    if (onDiagnostic)
        onDiagnostic("window watcher pruned to " + std::to_string(m_originals.size()));
}

Task<void> WindowWatcher::settleThenRecord(std::weak_ptr<WindowWatcher*> self, Scheduler& scheduler, AXWindow window)
{
    // The window and the weak reference are parameters taken by value, so they live in the
    // coroutine across the wait. The scheduler is held by reference and must outlast it.
    co_await sleepFor(scheduler, settleDelay);
    if (auto watcher = self.lock())
        (*watcher)->settled(window);
}

Task<void> WindowWatcher::snapshotLater(std::weak_ptr<WindowWatcher*> self, Scheduler& scheduler, Pid pid)
{
    co_await sleepFor(scheduler, launchSnapshotDelay);
    if (auto watcher = self.lock())
        (*watcher)->snapshot(pid);
}

} // namespace panefit
