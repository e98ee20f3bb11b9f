#include "engine/window_manager.h"

#include "engine/geometry.h"
#include "engine/screens.h"
#include "engine/window_watcher.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace panefit {

namespace {

constexpr std::size_t historyLimit = 200;
// Frames within this many points count as the same: a window nobody touched since we moved it.
constexpr double sameFrameTolerance = 4;
// How far from a display edge a target may lie and still count as on it, beyond the gap.
constexpr double edgeSlack = 6;
// A frame read back within this many pixels of its target landed there.
constexpr double landedTolerance = 1;

constexpr double minGap = 0, maxGap = 40, defaultGap = 0;
constexpr double minSizeStep = 20, maxSizeStep = 200, defaultSizeStep = 60;

double usable(double value, double low, double high, double fallback)
{
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, low, high);
}

std::string wholeSize(double width, double height)
{
    return std::to_string(std::lround(width)) + "\u00D7" + std::to_string(std::lround(height));
}

// "kept its minimum size 365×508", or "… width 900" / "… height 508" when only one side held.
std::string boundDetail(const char* bound, const Size& size, bool widthHeld, bool heightHeld)
{
    std::string out = std::string("kept its ") + bound + " ";
    if (widthHeld && heightHeld)
        return out + "size " + wholeSize(size.width, size.height);
    if (widthHeld)
        return out + "width " + std::to_string(std::lround(size.width));
    return out + "height " + std::to_string(std::lround(size.height));
}

} // namespace

std::string landingDetail(const Rect& after, const Rect& target, const SizeLimits& limits)
{
    if (geometry::approximatelyEqual(after, target, landedTolerance))
        return {};
    const double t = landedTolerance;
    const bool wider = after.width > target.width + t, taller = after.height > target.height + t;
    const bool narrower = after.width < target.width - t, shorter = after.height < target.height - t;
    if (!wider && !taller && !narrower && !shorter)
        return std::string(elsewhereDetail);
    if (limits.minimum && limits.maximum && *limits.minimum == *limits.maximum)
        return "kept its fixed size " + wholeSize(limits.minimum->width, limits.minimum->height);
    if (limits.minimum) {
        const bool widthHeld = wider && after.width <= limits.minimum->width + t;
        const bool heightHeld = taller && after.height <= limits.minimum->height + t;
        if (widthHeld || heightHeld)
            return boundDetail("minimum", *limits.minimum, widthHeld, heightHeld);
    }
    if (limits.maximum) {
        const bool widthHeld = narrower && after.width >= limits.maximum->width - t;
        const bool heightHeld = shorter && after.height >= limits.maximum->height - t;
        if (widthHeld || heightHeld)
            return boundDetail("maximum", *limits.maximum, widthHeld, heightHeld);
    }
    // Short of the target by less than one step on each side: a terminal's character cells.
    if (limits.steps && !wider && !taller && target.width - after.width < limits.steps->width &&
        target.height - after.height < limits.steps->height)
        return "kept to its size steps of " + wholeSize(limits.steps->width, limits.steps->height);
    return std::string(elsewhereDetail);
}

std::string movedElsewhereDetail(const Rect& frame)
{
    return "then moved by the person or another program to " + std::to_string(std::lround(frame.x)) + "," +
           std::to_string(std::lround(frame.y)) + ", " + wholeSize(frame.width, frame.height);
}

std::string resizedItselfDetail(const Size& size) { return "resized itself to " + wholeSize(size.width, size.height); }

double usableGap(double gap) { return usable(gap, minGap, maxGap, defaultGap); }

double usableSizeStep(double sizeStep) { return usable(sizeStep, minSizeStep, maxSizeStep, defaultSizeStep); }

std::string_view kindName(MoveOutcome::Kind kind)
{
    switch (kind) {
    case MoveOutcome::Kind::moved:
        return "moved";
    case MoveOutcome::Kind::refused:
        return "refused";
    case MoveOutcome::Kind::noWindow:
        return "noWindow";
    case MoveOutcome::Kind::notTrusted:
        return "notTrusted";
    case MoveOutcome::Kind::nothingToSnapBack:
        return "nothingToSnapBack";
    case MoveOutcome::Kind::noOriginal:
        return "noOriginal";
    case MoveOutcome::Kind::singleDisplay:
        return "singleDisplay";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& os, const MoveOutcome& outcome)
{
    os << kindName(outcome.kind);
    if (outcome.kind == MoveOutcome::Kind::refused)
        os << "(\"" << outcome.message << "\")";
    if (outcome.record) {
        const MoveRecord& r = *outcome.record;
        os << '(' << r.placement << " of \"" << r.appName << "\" \"" << r.windowTitle << "\" from " << r.from
           << " to " << r.to << " on \"" << r.displayName << "\"";
        if (!r.detail.empty())
            os << ", " << r.detail;
        os << ')';
    }
    return os;
}

WindowManager::WindowManager(Options options_, PlatformServices services, WindowWatcher& watcher, Clock& clock,
                             Scheduler& scheduler)
    : WindowManager(options_, services, watcher, clock, scheduler, Watching{})
{
}

WindowManager::WindowManager(Options options_, PlatformServices services, WindowWatcher& watcher, Clock& clock,
                             Scheduler& scheduler, Watching watching)
    : options(options_), m_services(services), m_watcher(watcher), m_clock(clock), m_scheduler(scheduler),
      m_watching(watching)
{
}

WindowManager::~WindowManager()
{
    for (auto& watched : m_watches)
        watched->timer.cancel();
}

void WindowManager::perform(Placement placement, Report report)
{
    if (!m_services.trust.isTrusted())
        return report(MoveOutcome::notTrusted(), std::nullopt);

    auto focused = AXWindow::focusedWindow(m_services.windows, m_services.workspace);
    if (focused.status == ax::cannotComplete) {
        const auto front = m_services.workspace.frontmostApplication();
        return report(MoveOutcome::refused(std::string(didNotAnswerMessage)),
                      Refusal{front && front->name ? *front->name : std::string(), std::nullopt});
    }
    if (!focused.window)
        return report(MoveOutcome::noWindow(), std::nullopt);
    const AXWindow window = *focused.window;
    // An earlier placement of this window still watched is over: it reports the frame the window
    // has now. Its writes may not be answered yet; they are carried out before this one's, so
    // this placement starts from where they take the window, and cycling goes on from there.
    const std::optional<Rect> going = cutWatch(window);

    const auto before = window.frame();
    if (!before)
        return report(MoveOutcome::noWindow(), std::nullopt);
    const Rect from = *before;
    const Rect current = going.value_or(from);

    const auto displays = screens::all(m_services.displays);
    const auto display = screens::screenContaining(displays, current);
    if (!display)
        return report(MoveOutcome::noWindow(), std::nullopt);
    const Rect visible = display->visibleFrame;

    const double gap = usableGap(options.gap);
    const double sizeStep = usableSizeStep(options.sizeStep);

    Rect target;
    Placement chosen = placement;
    std::optional<std::uint64_t> snapBackEntry;
    switch (placement) {
    case Placement::center:
        target = geometry::centered(current, visible);
        break;
    case Placement::larger:
        target = geometry::resized(current, sizeStep, visible);
        break;
    case Placement::smaller:
        target = geometry::resized(current, -sizeStep, visible);
        break;
    case Placement::nextDisplay:
    case Placement::previousDisplay: {
        const int direction = placement == Placement::nextDisplay ? 1 : -1;
        const auto nextDisplay = screens::next(displays, *display, direction);
        if (!nextDisplay)
            return report(MoveOutcome::singleDisplay(), std::nullopt);
        // A window still where its last placement put it keeps that placement on the new display.
        const auto lastUnit = lastIsFor(window, current) ? placement::unitRect(m_last->placement) : std::nullopt;
        if (lastUnit) {
            target = geometry::frameFor(*lastUnit, nextDisplay->visibleFrame, gap);
            chosen = m_last->placement;
        } else {
            target = geometry::translated(current, visible, nextDisplay->visibleFrame);
        }
        break;
    }
    case Placement::snapBack: {
        auto entry = std::find_if(m_history.rbegin(), m_history.rend(),
                                  [&](const Remembered& r) { return r.window == window; });
        if (entry == m_history.rend())
            return report(MoveOutcome::nothingToSnapBack(), std::nullopt);
        snapBackEntry = entry->number;
        target = entry->frame;
        break;
    }
    case Placement::original: {
        auto first = m_watcher.original(window);
        if (!first)
            return report(MoveOutcome::noOriginal(), std::nullopt);
        target = *first;
        break;
    }
    default: {
        chosen = cycled(placement, window, current);
        const auto unit = placement::unitRect(chosen);
        if (!unit)
            return report(MoveOutcome::noWindow(), std::nullopt);
        target = geometry::frameFor(*unit, visible, gap);
        break;
    }
    }

    // The frame from before the move goes onto the history first, and stays even if the move
    // fails. Snap back does not push the frame it leaves, so repeated snap backs walk back.
    if (placement != Placement::snapBack)
        remember(window, current);

    std::optional<Rect> bounds;
    if (placement != Placement::snapBack && placement != Placement::original) {
        auto holder = screens::screenContaining(displays, target);
        bounds = holder ? holder->visibleFrame : visible;
    }

    const std::string appName = window.appName(m_services.workspace);
    const MoveWatch::Timing timing{m_watching.quiet, m_watching.horizon, m_watching.horizon + m_watching.beyond,
                                   m_watching.busyMost, FrameWriter::Timing{.answer = m_watching.answer}};
    const std::uint64_t number = m_nextWatchNumber++;
    auto watched = std::unique_ptr<Watched>(
        new Watched{number, MoveWatch(window, target, bounds, gap + edgeSlack, timing, from), placement, chosen, from,
                    display->name, appName, window.title(), snapBackEntry, std::move(report), Subscription{},
                    ScheduledCall{}});
    if (auto error = watched->watch.start(m_clock.monotonicNow()))
        return watched->report(MoveOutcome::refused(appName + ": " + error->description()),
                               Refusal{appName, display->name});
    // Where it is going, for a command that follows before the window manager has answered.
    m_last = Last{window, chosen, target};
    watched->notices = m_services.windows.observeFrameChanges(window.element(), [this, number] {
        if (Watched* w = findWatch(number)) {
            w->watch.noticed(m_clock.monotonicNow());
            stepWatch(number);
        }
    });
    arm(*watched);
    m_watches.push_back(std::move(watched));
}

WindowManager::Watched* WindowManager::findWatch(std::uint64_t number)
{
    for (auto& watched : m_watches)
        if (watched->number == number)
            return watched.get();
    return nullptr;
}

void WindowManager::arm(Watched& watched)
{
    const Duration delay = std::max(Duration::zero(), watched.watch.due() - m_clock.monotonicNow());
    const std::uint64_t number = watched.number;
    watched.timer.cancel();
    watched.timer = m_scheduler.schedule(delay, [this, number] { stepWatch(number); });
}

void WindowManager::stepWatch(std::uint64_t number)
{
    Watched* watched = findWatch(number);
    if (!watched)
        return;
    if (watched->watch.step(m_clock.monotonicNow()))
        conclude(number);
    else
        arm(*watched);
}

std::optional<Rect> WindowManager::cutWatch(const AXWindow& window)
{
    for (auto& watched : m_watches) {
        if (watched->watch.window() == window) {
            watched->watch.cut();
            std::optional<Rect> going;
            if (watched->watch.cutBeforeAnswer())
                going = watched->watch.asked();
            conclude(watched->number);
            return going;
        }
    }
    return std::nullopt;
}

void WindowManager::endWatch(const AXWindow& window) { cutWatch(window); }

void WindowManager::endWatches()
{
    while (!m_watches.empty()) {
        m_watches.front()->watch.cut();
        conclude(m_watches.front()->number);
    }
}

void WindowManager::conclude(std::uint64_t number)
{
    auto it = std::find_if(m_watches.begin(), m_watches.end(), [&](const auto& w) { return w->number == number; });
    if (it == m_watches.end())
        return;
    // Out of the list before anyone hears of it: the report may perform the next placement.
    const std::unique_ptr<Watched> watched = std::move(*it);
    m_watches.erase(it);
    watched->timer.cancel();
    watched->notices.reset();

    const MoveWatch& watch = watched->watch;
    const AXWindow& window = watch.window();
    const Rect& target = watch.target();
    // What the move reached, as read back; for a watch cut before any answer, where the window is
    // now (it may still be on its way).
    Rect after = watch.reached().value_or(watch.lastRead().value_or(target));
    std::string detail;
    switch (watch.end()) {
    case MoveWatch::End::movedElsewhere:
        detail = movedElsewhereDetail(*watch.elsewhere());
        break;
    case MoveWatch::End::closed:
        detail = closedDetail;
        break;
    case MoveWatch::End::lost:
        detail = lostDetail;
        break;
    case MoveWatch::End::cut:
        if (watch.cutBeforeAnswer()) {
            after = watch.lastRead().value_or(target);
            if (!geometry::approximatelyEqual(after, target, landedTolerance))
                detail = unansweredDetail;
            break;
        }
        [[fallthrough]];
    case MoveWatch::End::still:
    case MoveWatch::End::limit:
        if (geometry::approximatelyEqual(after, target, landedTolerance))
            break;
        detail = landingDetail(after, target, window.sizeLimits().value_or(SizeLimits{}));
        if (detail != elsewhereDetail)
            break;
        // Nothing moved at all, and no size rule of the window's own explains it (a tiling
        // manager's window, a manager that ignores the request): that is no move, whatever the
        // writes answered.
        if (geometry::approximatelyEqual(after, watched->from, landedTolerance)) {
            watched->report(MoveOutcome::refused(watched->appName + ": " + std::string(keptWhereItWasMessage)),
                            Refusal{watched->appName, watched->displayName});
            return;
        }
        if (watch.resizedItself())
            detail = resizedItselfDetail(after.size());
        break;
    }

    // The remembered frame is spent only once the window is back there (or on its way); a
    // refused write keeps it for the next try.
    if (watched->snapBackEntry)
        std::erase_if(m_history, [&](const Remembered& r) { return r.number == *watched->snapBackEntry; });

    // Cycling goes on from the frame the placement reached, unless a later placement (of this
    // window or another) has taken its place; a window still on its way goes on from its target.
    if (m_last && m_last->window == window && m_last->placement == watched->chosen && !watch.cutBeforeAnswer())
        m_last->frame = after;

    MoveRecord record;
    record.date = m_clock.now();
    record.placement = watched->placement;
    record.appName = watched->appName;
    record.windowTitle = watched->windowTitle;
    record.from = watched->from;
    record.to = after;
    const auto holder = screens::screenContaining(screens::all(m_services.displays), after);
    record.displayName = holder ? holder->name : watched->displayName;
    record.detail = std::move(detail);
    watched->report(MoveOutcome::moved(std::move(record)), std::nullopt);
}

void WindowManager::remember(const AXWindow& window, const Rect& frame)
{
    cutWatch(window);
    m_watcher.noteBeforeMove(window, frame);
    m_history.push_back({window, frame, m_nextHistoryNumber++});
    if (m_history.size() > historyLimit)
        m_history.erase(m_history.begin(), m_history.end() - static_cast<std::ptrdiff_t>(historyLimit));
}

void WindowManager::pruneHistory()
{
    std::unordered_set<Pid> running;
    for (const auto& app : m_services.workspace.runningApplications())
        running.insert(app.pid);
    std::erase_if(m_history, [&](const Remembered& entry) { return !running.contains(entry.window.pid()); });
}

bool WindowManager::lastIsFor(const AXWindow& window, const Rect& current) const
{
    return m_last && m_last->window == window && geometry::approximatelyEqual(m_last->frame, current, sameFrameTolerance);
}

Placement WindowManager::cycled(Placement placement, const AXWindow& window, const Rect& current) const
{
    if (!options.cycling)
        return placement;
    const auto steps = placement::cycle(placement);
    if (!steps || !lastIsFor(window, current))
        return placement;
    for (std::size_t i = 0; i < steps->size(); ++i) {
        if ((*steps)[i] == m_last->placement)
            return (*steps)[(i + 1) % steps->size()];
    }
    return placement;
}

} // namespace panefit
