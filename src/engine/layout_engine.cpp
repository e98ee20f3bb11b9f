#include "engine/layout_engine.h"

#include "engine/screens.h"
#include "engine/window_matching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace panefit {

namespace {

// How often a launched application is looked at for its first window.
constexpr Duration launchPoll = seconds(0.25);
// The pause before each retry round.
constexpr Duration retryPause = seconds(0.6);
// The pause after each raised window, so the window system takes the raises in order.
constexpr Duration raisePause = seconds(0.12);
// At its end an apply waits until the windows it moved have kept still this long, and no longer
// than the limit in all, before it reads them for its results.
constexpr Duration stillQuiet = seconds(0.25);
constexpr Duration stillLimit = seconds(1.5);

// Smaller windows are palettes and tool windows, not the windows a layout is about.
constexpr double minCaptureWidth = 100;
constexpr double minCaptureHeight = 80;
// A window larger than its display by more than this is not one the display holds.
constexpr double oversizeTolerance = 2;
// A window listed on screen is the same as one read through window access when its frame agrees
// within this many points.
constexpr double stackMatchTolerance = 4;
// A window with less of its area uncovered than this counts as hidden and is left out.
constexpr double minVisibleShare = 0.15;
constexpr int visibilitySamples = 24;
// Left edges closer than this count as one column for reading order.
constexpr double readingColumnTolerance = 0.01;

constexpr const char* notTrustedMessage = "accessibility not granted";

// The stacking index of a window: the position of the first on-screen entry of the same process
// whose frame agrees with it.
std::optional<int> stackIndex(const std::vector<OnScreenWindow>& onScreen, Pid pid, const Rect& frame)
{
    for (std::size_t i = 0; i < onScreen.size(); ++i) {
        const Rect& b = *onScreen[i].bounds;
        if (*onScreen[i].ownerPid == pid && std::abs(b.x - frame.x) <= stackMatchTolerance &&
            std::abs(b.y - frame.y) <= stackMatchTolerance &&
            std::abs(b.width - frame.width) <= stackMatchTolerance &&
            std::abs(b.height - frame.height) <= stackMatchTolerance)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

} // namespace

// ---- PaneStatus and PaneResult ----

PaneStatus PaneStatus::placed(std::string windowTitle, const Rect& frame, const Rect& previous)
{
    PaneStatus s;
    s.kind = Kind::placed;
    s.windowTitle = std::move(windowTitle);
    s.frame = frame;
    s.previous = previous;
    return s;
}

PaneStatus PaneStatus::givenBack(std::string windowTitle, const Rect& frame, const Rect& previous)
{
    PaneStatus s = placed(std::move(windowTitle), frame, previous);
    s.kind = Kind::displayMissing;
    s.windowGivenBack = true;
    return s;
}

PaneStatus PaneStatus::refused(std::string message)
{
    PaneStatus s;
    s.kind = Kind::refused;
    s.message = std::move(message);
    return s;
}

PaneStatus PaneStatus::of(Kind kind)
{
    PaneStatus s;
    s.kind = kind;
    return s;
}

bool PaneStatus::isWaiting(bool appLaunchedByThisApply) const
{
    switch (kind) {
    case Kind::launched:
    case Kind::noWindow:
        return true;
    case Kind::refused:
        return appLaunchedByThisApply;
    default:
        return false;
    }
}

bool operator==(const PaneStatus& a, const PaneStatus& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case PaneStatus::Kind::placed:
        return a.windowTitle == b.windowTitle && a.frame == b.frame && a.previous == b.previous;
    case PaneStatus::Kind::displayMissing:
        return a.windowGivenBack == b.windowGivenBack &&
            (!a.windowGivenBack ||
             (a.windowTitle == b.windowTitle && a.frame == b.frame && a.previous == b.previous));
    case PaneStatus::Kind::refused:
        return a.message == b.message;
    default:
        return true;
    }
}

std::string_view statusName(PaneStatus::Kind kind)
{
    switch (kind) {
    case PaneStatus::Kind::placed:
        return "placed";
    case PaneStatus::Kind::refused:
        return "refused";
    case PaneStatus::Kind::empty:
        return "empty";
    case PaneStatus::Kind::displayMissing:
        return "displayMissing";
    case PaneStatus::Kind::notInstalled:
        return "notInstalled";
    case PaneStatus::Kind::notRunning:
        return "notRunning";
    case PaneStatus::Kind::launched:
        return "launched";
    case PaneStatus::Kind::noWindow:
        return "noWindow";
    }
    return "";
}

std::ostream& operator<<(std::ostream& os, PaneStatus::Kind kind) { return os << statusName(kind); }

std::ostream& operator<<(std::ostream& os, const PaneStatus& s)
{
    os << statusName(s.kind);
    if (s.kind == PaneStatus::Kind::placed)
        os << "(\"" << s.windowTitle << "\", " << s.frame << " from " << s.previous << ')';
    else if (s.kind == PaneStatus::Kind::displayMissing && s.windowGivenBack)
        os << "(given back \"" << s.windowTitle << "\", " << s.frame << " from " << s.previous << ')';
    else if (s.kind == PaneStatus::Kind::refused)
        os << "(\"" << s.message << "\")";
    return os;
}

std::string PaneResult::appName() const { return pane.app ? pane.app->name : "empty"; }

std::ostream& operator<<(std::ostream& os, const PaneResult& r) { return os << r.appName() << ": " << r.status; }

// ---- LayoutEngine ----

LayoutEngine::LayoutEngine(const PlatformServices& platform, Clock& clock, Scheduler& scheduler, std::string locale,
                           double gap_)
    : gap(gap_),
      m_platform(platform),
      m_clock(clock),
      m_scheduler(scheduler),
      m_locale(std::move(locale))
{
}

DisplayMapping LayoutEngine::displayMapping(const WindowLayout& layout, const std::vector<DisplayKey>& current)
{
    return DisplayMapping::map(layout.displays, current);
}

double LayoutEngine::visibleFraction(const UnitRect& r, const std::vector<UnitRect>& others, int samples)
{
    if (others.empty())
        return 1;
    const int n = std::max(samples, 1);
    int uncovered = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const double px = r.x + r.w * (i + 0.5) / n;
            const double py = r.y + r.h * (j + 0.5) / n;
            const bool covered = std::any_of(others.begin(), others.end(), [&](const UnitRect& o) {
                return o.x <= px && px <= o.x + o.w && o.y <= py && py <= o.y + o.h;
            });
            if (!covered)
                ++uncovered;
        }
    }
    return static_cast<double>(uncovered) / (static_cast<double>(n) * n);
}

void LayoutEngine::sortInReadingOrder(std::vector<Pane>& panes)
{
    // The column tolerance makes this no strict weak ordering, so no library sort may use it: a
    // stable insertion sort moves each pane left only past panes it strictly goes before.
    auto before = [](const Pane& a, const Pane& b) {
        if (a.display != b.display)
            return a.display < b.display;
        if (std::abs(a.rect.x - b.rect.x) > readingColumnTolerance)
            return a.rect.x < b.rect.x;
        return a.rect.y < b.rect.y;
    };
    for (std::size_t i = 1; i < panes.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && before(panes[i], panes[j - 1]))
            --j;
        if (j != i)
            std::rotate(panes.begin() + static_cast<std::ptrdiff_t>(j), panes.begin() + static_cast<std::ptrdiff_t>(i),
                        panes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
}

std::vector<std::size_t> LayoutEngine::raiseOrder(const std::vector<Pane>& panes)
{
    // Panes without an index sort as if far behind everything, in their own order.
    std::vector<std::pair<std::int64_t, std::size_t>> keyed;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const std::int64_t key = panes[i].stack ? *panes[i].stack
                                                : std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(i);
        keyed.emplace_back(key, i);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::size_t> order;
    for (const auto& [key, i] : keyed)
        order.push_back(i);
    return order;
}

WindowLayout LayoutEngine::capture(const std::string& name, const UuidSource& newID)
{
    const std::vector<ScreenInfo> connected = screens::all(m_platform.displays);

    WindowLayout layout;
    layout.id = newID();
    layout.name = name;
    for (const auto& screen : connected)
        layout.displays.push_back(screens::keyOf(screen));
    layout.applyOnConnect = false;
    layout.created = m_clock.now();

    std::vector<OnScreenWindow> onScreen;
    if (auto listed = m_platform.windowList.onScreenWindows()) {
        for (auto& entry : *listed) {
            if (entry.layer == 0 && entry.ownerPid && entry.bounds)
                onScreen.push_back(std::move(entry));
        }
    }

    const Pid ownPid = m_platform.workspace.ownPid();
    std::vector<Pane> captured;
    for (const auto& app : m_platform.workspace.runningApplications()) {
        if (app.activationPolicy != ActivationPolicy::regular || app.hidden || app.pid == ownPid || !app.bundleID)
            continue;
        const AppRef ref{*app.bundleID, app.name ? *app.name : *app.bundleID};

        for (const auto& window : AXWindow::windows(m_platform.windows, app.pid)) {
            const auto frame = window.frame();
            // A frame that is not finite cannot become a pane rectangle anyone could store.
            if (!frame || !frame->isFinite())
                continue;
            if (frame->width < minCaptureWidth || frame->height < minCaptureHeight)
                continue;
            const auto screen = screens::screenContaining(connected, *frame);
            if (!screen)
                continue;
            const auto found = std::find(connected.begin(), connected.end(), *screen);
            if (found == connected.end())
                continue;
            if (frame->width > screen->frame.width + oversizeTolerance ||
                frame->height > screen->frame.height + oversizeTolerance)
                continue;

            Pane pane;
            pane.id = newID();
            pane.display = static_cast<int>(found - connected.begin());
            pane.rect = WindowLayout::unitRect(*frame, screen->visibleFrame);
            pane.app = ref;
            if (std::string title = window.title(); !title.empty())
                pane.titleContains = std::move(title);
            pane.launch = true;
            pane.stack = stackIndex(onScreen, app.pid, *frame);
            captured.push_back(std::move(pane));
        }
    }

    // Windows almost entirely behind others of their own display are not part of the desk's look.
    std::vector<Pane> kept;
    for (const auto& pane : captured) {
        if (!pane.stack) {
            kept.push_back(pane);
            continue;
        }
        std::vector<UnitRect> covers;
        for (const auto& other : captured) {
            if (other.display == pane.display && other.stack && *other.stack < *pane.stack)
                covers.push_back(other.rect);
        }
        if (visibleFraction(pane.rect, covers, visibilitySamples) >= minVisibleShare)
            kept.push_back(pane);
    }

    sortInReadingOrder(kept);
    layout.panes = std::move(kept);
    return layout;
}

void LayoutEngine::bringToFront(const AXWindow& window)
{
    if (window.bringToFrontAlone())
        return;
    window.raise();
    AXWindow::bringForward(m_platform.windows, m_platform.workspace, window.pid());
}

Task<void> LayoutEngine::raise(AXWindow window)
{
    window.makeMain();
    bringToFront(window);
    co_await sleepFor(m_scheduler, raisePause);
}

Task<std::vector<PaneResult>> LayoutEngine::apply(WindowLayout layout, Duration launchWait, Duration retryFor)
{
    std::vector<PaneResult> results;
    const std::vector<Pane>& panes = layout.panes;

    if (!m_platform.trust.isTrusted()) {
        for (const auto& pane : panes)
            results.push_back(PaneResult{pane, PaneStatus::refused(notTrustedMessage)});
        co_return results;
    }

    // Displays may change while the apply waits and moves: the matching follows each change.
    auto displaysNow = [&] {
        std::vector<ScreenInfo> snapshot = screens::all(m_platform.displays);
        std::vector<DisplayKey> keys;
        for (const auto& screen : snapshot)
            keys.push_back(screens::keyOf(screen));
        return MappedDisplays{std::move(snapshot), displayMapping(layout, keys)};
    };
    MappedDisplays start = displaysNow();
    const DisplayMapping& mapping = start.mapping;

    // The applications of panes that name one on a connected display, in layout order.
    std::vector<std::string> served;
    for (const auto& pane : panes) {
        if (pane.app && mapping.currentIndex(pane.display) &&
            std::find(served.begin(), served.end(), pane.app->bundleID) == served.end())
            served.push_back(pane.app->bundleID);
    }

    Workspace& workspace = m_platform.workspace;
    std::set<std::string> launched;
    for (const auto& bundleID : served) {
        if (!workspace.runningApplications(bundleID).empty())
            continue;
        const bool wanted = std::any_of(panes.begin(), panes.end(), [&](const Pane& p) {
            return p.app && p.app->bundleID == bundleID && p.launch && mapping.currentIndex(p.display);
        });
        if (!wanted)
            continue;
        auto location = workspace.applicationLocation(bundleID);
        if (!location)
            continue;
        // Named rather than built inside the co_await: g++ 12 destroys some temporaries of an
        // await expression twice.
        CallbackAwaiter<std::optional<RunningApp>>::Start open =
            [&workspace, path = *location](std::function<void(std::optional<RunningApp>)> done) {
                workspace.openApplication(path, std::move(done));
            };
        auto opening = awaitCallback<std::optional<RunningApp>>(std::move(open));
        const std::optional<RunningApp> app = co_await opening;
        if (app)
            launched.insert(bundleID);
    }

    // A launched application is followed by its identifier, not by the process that was
    // started: a launcher may hand the window over to another process.
    auto showsWindow = [&](const std::string& bundleID) {
        for (const auto& app : workspace.runningApplications(bundleID)) {
            if (!AXWindow::windows(m_platform.windows, app.pid).empty())
                return true;
        }
        return false;
    };
    if (!launched.empty()) {
        const MonotonicTime deadline = m_clock.monotonicNow() + launchWait;
        while (m_clock.monotonicNow() < deadline) {
            if (std::all_of(launched.begin(), launched.end(), showsWindow))
                break;
            co_await sleepFor(m_scheduler, launchPoll);
        }
    }

    WindowMatching matching(
        WindowMatching::Context{
            workspace,
            m_platform.windows,
            m_scheduler,
            m_clock,
            m_locale,
            [this] { return gap; },
            [this](const AXWindow& window, const Rect& previous) {
                if (onPlaced)
                    onPlaced(window, previous);
            },
            // Asked of the displays themselves rather than awaited as a notice: the window manager
            // may already have moved windows for a change whose notice is still on its way.
            [&, seen = start.snapshot]() mutable -> std::optional<MappedDisplays> {
                MappedDisplays now = displaysNow();
                if (now.snapshot == seen)
                    return std::nullopt;
                seen = now.snapshot;
                return now;
            },
            [this](const AXWindow& window) {
                if (onMoving)
                    onMoving(window);
            },
        },
        panes, start.snapshot, start.mapping);

    std::vector<std::size_t> all(panes.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    co_await matching.pass(all);

    auto waitingPanes = [&] {
        std::vector<std::size_t> waiting;
        for (std::size_t i = 0; i < panes.size(); ++i) {
            const std::string bundleID = panes[i].app ? panes[i].app->bundleID : std::string();
            if (matching.result(i)->status.isWaiting(launched.contains(bundleID)))
                waiting.push_back(i);
        }
        return waiting;
    };

    int rounds = 0;
    const MonotonicTime retryDeadline = m_clock.monotonicNow() + retryFor;
    while (m_clock.monotonicNow() < retryDeadline) {
        auto waiting = waitingPanes();
        if (waiting.empty())
            break;
        co_await sleepFor(m_scheduler, retryPause);
        ++rounds;
        co_await matching.pass(std::move(waiting));
    }

    if (rounds > 0 && onDiagnostic) {
        const std::size_t unsettled = waitingPanes().size();
        onDiagnostic("waited out " + std::to_string(rounds) + " round" + (rounds == 1 ? "" : "s") +
                     " for apps still coming up; " + std::to_string(unsettled) + " never settled");
    }

    // Changes that came during the last pass or the rounds' waits, before the stacking is decided.
    co_await matching.followDisplays();

    std::vector<std::size_t> placedPositions;
    std::vector<Pane> placedPanes;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        if (matching.placedWindow(i)) {
            placedPositions.push_back(i);
            placedPanes.push_back(panes[i]);
        }
    }
    const std::vector<std::size_t> order = raiseOrder(placedPanes);
    for (std::size_t k : order)
        co_await raise(*matching.placedWindow(placedPositions[k]));
    if (!order.empty())
        bringToFront(*matching.placedWindow(placedPositions[order.back()]));

    co_await matching.followDisplays();

    // Each window the apply moved is read once more at the end, for the results to say where it
    // is: the window manager may have moved it since (it does so with the windows of a display
    // that goes), and a window system that answers a move before it carries it out may still
    // carry out a move into a pane after the window went back where it was. So the reads wait
    // until those windows keep still. Displays that change meanwhile are followed, and what that
    // moved is waited for once more.
    for (int look = 0; look < 2; ++look) {
        co_await waitUntilStill(matching.touchedWindows());
        const std::size_t seen = matching.displayChangesTaken();
        co_await matching.followDisplays();
        if (matching.displayChangesTaken() == seen)
            break;
    }
    for (std::size_t i = 0; i < panes.size(); ++i) {
        Task<std::optional<PaneResult>> reading = matching.finalResult(i);
        results.push_back(*co_await reading);
    }
    co_return results;
}

Task<void> LayoutEngine::waitUntilStill(std::vector<AXWindow> windows)
{
    if (windows.empty())
        co_return;
    const MonotonicTime limit = m_clock.monotonicNow() + stillLimit;
    MonotonicTime changed = m_clock.monotonicNow();
    // Declared after what they touch, so they end before it does.
    std::vector<Subscription> notices;
    for (const AXWindow& window : windows)
        notices.push_back(m_platform.windows.observeFrameChanges(window.element(),
                                                                 [this, &changed] { changed = m_clock.monotonicNow(); }));
    auto readAll = [&windows] {
        std::vector<std::optional<Rect>> frames;
        for (const AXWindow& window : windows)
            frames.push_back(window.frame());
        return frames;
    };

    // Notices say early that a window changed; the reads also catch what no notice told of.
    std::vector<std::optional<Rect>> frames = readAll();
    for (;;) {
        const MonotonicTime now = m_clock.monotonicNow();
        const MonotonicTime due = std::min(changed + stillQuiet, limit);
        if (now < due) {
            co_await sleepFor(m_scheduler, due - now);
            continue;
        }
        if (now >= limit)
            co_return;
        std::vector<std::optional<Rect>> again = readAll();
        if (again == frames)
            co_return;
        frames = std::move(again);
        changed = now;
    }
}

} // namespace panefit
