/*
 * Assigns running applications' windows to the panes of a layout and moves each into its pane, one
 * after another. A pass picks a window per pane, claims it so that no other pane takes it, and
 * hands it to moveInto, which writes the frame and settles the pane's result. Results, placed
 * windows and windows given back are kept in vectors parallel to the panes. Display changes are
 * taken up before each pane and again in followDisplays, which move placed windows to their new
 * frames or give them back when their display is gone. finalResult then reads the frames once
 * more.
 */
#include "engine/window_matching.h"

#include "engine/frame_writer.h"
#include "engine/geometry.h"
#include "engine/window_manager.h"
#include "engine/text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace panefit {

namespace {

// Room the frame writer may use to keep a window that cannot shrink to its pane on the display
// edge the pane lies on, beyond the gap itself.
constexpr double anchorSlack = 6;
// A window given back is still where it was put when its frame agrees within this many points.
constexpr double stillBackTolerance = 2;

bool hasTitleRule(const Pane& pane) { return pane.titleContains.has_value(); }

void removeAll(std::vector<AXWindow>& windows, const AXWindow& window)
{
    std::erase_if(windows, [&](const AXWindow& w) { return w == window; });
}

} // namespace

// The three per-pane vectors take their size from m_panes, so m_panes must be declared before
// them: members are initialized in declaration order.
WindowMatching::WindowMatching(Context context, std::vector<Pane> panes, std::vector<ScreenInfo> snapshot,
                               DisplayMapping mapping)
    : m_context(std::move(context)),
      m_panes(std::move(panes)),
      m_snapshot(std::move(snapshot)),
      m_mapping(std::move(mapping)),
      m_results(m_panes.size()),
      m_placed(m_panes.size()),
      m_givenBack(m_panes.size())
{
}

bool WindowMatching::isClaimed(const AXWindow& window) const
{
    return std::find(m_claimed.begin(), m_claimed.end(), window) != m_claimed.end();
}

// Lists an application's unclaimed windows once per pass and returns the cached list itself, so
// that removing a window from it also hides the window from later panes. Adding other applications
// leaves the reference valid, because std::map does not move its elements.
std::vector<AXWindow>& WindowMatching::candidates(const std::string& bundleID,
                                                  std::map<std::string, std::vector<AXWindow>>& cache) const
{
    if (auto it = cache.find(bundleID); it != cache.end())
        return it->second;
    std::vector<AXWindow> list;
    for (const auto& app : m_context.workspace.runningApplications(bundleID)) {
        for (auto& window : AXWindow::windows(m_context.windows, app.pid)) {
            if (!isClaimed(window))
                list.push_back(window);
        }
    }
    return cache.emplace(bundleID, std::move(list)).first->second;
}

std::optional<AXWindow> WindowMatching::choose(const Pane& pane, const std::vector<AXWindow>& candidates) const
{
    if (candidates.empty())
        return std::nullopt;
    // The title text is a preference: without a match the pane still takes the first window.
    if (pane.titleContains && !pane.titleContains->empty()) {
        for (const auto& window : candidates) {
            if (text::containsIgnoringCase(window.title(), *pane.titleContains, m_context.locale))
                return window;
        }
    }
    return candidates.front();
}

// Nothing when the pane's display maps to no current one or the index lies beyond the snapshot.
// The result is a copy, so it survives m_snapshot being replaced while a move is awaited.
std::optional<ScreenInfo> WindowMatching::displayOf(const Pane& pane) const
{
    auto display = m_mapping.currentIndex(pane.display);
    if (!display || *display >= m_snapshot.size())
        return std::nullopt;
    return m_snapshot[*display];
}

Task<void> WindowMatching::follow(FrameWriter writer)
{
    Task<void> following = runFrameWriter(m_context.windows, m_context.scheduler, m_context.clock, std::move(writer));
    co_await following;
}

// Drops the error when the writer cannot start; a caller that needs to know where the window ended
// reads its frame afterwards.
Task<void> WindowMatching::write(AXWindow window, Rect target, Rect within, double slack)
{
    FrameWriter writer(window, target, within, slack);
    if (writer.start(m_context.clock.monotonicNow()))
        co_return;
    Task<void> following = follow(std::move(writer));
    co_await following;
}

// Settles the pane as placed or refused. With announce false the placed callback is not called,
// which is how a window already placed is moved again after a display change.
Task<void> WindowMatching::moveInto(std::size_t position, AXWindow window, ScreenInfo screen,
                                    std::optional<Rect> before, bool announce)
{
    const Pane& pane = m_panes[position];
    const Rect visible = screen.visibleFrame;
    // The same range as single placements: a hand-edited gap can never make a pane frame
    // degenerate or huge.
    const double gap = usableGap(m_context.gap());
    const Rect target = geometry::frameFor(pane.rect, visible, gap);
    // When the frame before the move could not be read, the target stands in for it.
    const Rect previous = before.value_or(target);

    // A window taken into a pane is no longer one given back, whichever pane gave it.
    for (auto& given : m_givenBack) {
        if (given && given->window == window)
            given.reset();
    }
    if (m_context.moving)
        m_context.moving(window);
    // The slack grows with the gap: a gap of 10 gives 16 points.
    FrameWriter writer(window, target, visible, gap + anchorSlack);
    if (auto error = writer.start(m_context.clock.monotonicNow())) {
        // A refused window gives up its claim, so a later pass can offer it again, and the pane
        // holds no window.
        removeAll(m_claimed, window);
        m_placed[position].reset();
        settle(position, PaneStatus::refused(error->description()));
        co_return;
    }
    // Recorded before the wait, so touchedWindows already includes a window whose move is still
    // being followed.
    m_placed[position] = window;
    Task<void> following = follow(std::move(writer));
    co_await following;
    if (announce && m_context.placed)
        m_context.placed(window, previous);
    std::string title = window.title();
    const Rect frame = window.frame().value_or(target);
    settle(position, PaneStatus::placed(std::move(title), frame, previous));
}

// Needs both a placed window and a result for this position. The result's previous frame is the
// one from before the first placement, since later moves of the pane pass it on.
Task<void> WindowMatching::giveBack(std::size_t position)
{
    const AXWindow window = *m_placed[position];
    GivenBack given{window, m_results[position]->status.previous, std::nullopt, Rect{}, std::nullopt};
    if (auto screen = screens::screenContaining(m_snapshot, given.previous)) {
        // Where it was, unless that was on a display that went too: then as near to it as fits.
        const Rect& before = given.previous;
        // An unchanged clamp means the old frame fits the full display, so it is restored exactly,
        // even where it reaches outside the visible frame. Otherwise it is fitted into the visible
        // frame.
        given.back =
            geometry::clamp(before, screen->frame) == before ? before : geometry::clamp(before, screen->visibleFrame);
        given.within = screen->visibleFrame;
        Task<void> writing = write(window, *given.back, given.within, anchorSlack);
        co_await writing;
        // Where the window really ended, which may differ from the frame asked for; finalResult
        // compares against this.
        given.landed = window.frame();
    }
    removeAll(m_claimed, window);
    m_placed[position].reset();
    settle(position, PaneStatus::of(PaneStatus::Kind::displayMissing));
    // Must come after settle, which clears this entry.
    m_givenBack[position] = std::move(given);
}

void WindowMatching::settle(std::size_t position, PaneStatus status)
{
    m_givenBack[position].reset();
    m_results[position] = PaneResult{m_panes[position], std::move(status)};
}

std::vector<AXWindow> WindowMatching::touchedWindows() const
{
    std::vector<AXWindow> touched;
    for (std::size_t position = 0; position < m_panes.size(); ++position) {
        if (m_placed[position])
            touched.push_back(*m_placed[position]);
        else if (m_givenBack[position])
            touched.push_back(m_givenBack[position]->window);
    }
    return touched;
}

// Call it once the pane has settled, because m_placed is filled before the result is. A position
// out of range throws.
Task<std::optional<PaneResult>> WindowMatching::finalResult(std::size_t position)
{
    std::optional<PaneResult> result = m_results.at(position);
    if (const std::optional<AXWindow>& window = m_placed[position]) {
        if (auto frame = window->frame())
            result->status.frame = *frame;
        co_return result;
    }
    if (!m_givenBack[position])
        co_return result;
    const GivenBack given = *m_givenBack[position];
    std::optional<Rect> frame = given.window.frame();
    if (!frame)
        co_return result; // gone: there is no window left to name
    const Rect put = given.landed ? *given.landed : given.back.value_or(*frame);
    // With the window left at x 100, a later 101 is accepted, while 104 causes one more write of
    // the frame to give back.
    if (given.back && !geometry::approximatelyEqual(*frame, put, stillBackTolerance)) {
        Task<void> writing = write(given.window, *given.back, given.within, anchorSlack);
        co_await writing;
        frame = given.window.frame();
        if (!frame)
            co_return result;
    }
    result->status = PaneStatus::givenBack(given.window.title(), *frame, given.previous);
    co_return result;
}

// Repeats until no change is reported, since displays can change again while a move is awaited.
// Returns the settled panes that have an application but no placed window and whose display
// changed; the caller has to run them through a pass.
Task<std::vector<std::size_t>> WindowMatching::takeDisplayChanges()
{
    std::vector<std::size_t> again;
    while (m_context.displaysChanged) {
        std::optional<MappedDisplays> now = m_context.displaysChanged();
        if (!now)
            break;
        // Looked up before the snapshot and mapping are replaced, to compare each pane's old
        // display with its new one.
        std::vector<std::optional<ScreenInfo>> before;
        for (const Pane& pane : m_panes)
            before.push_back(displayOf(pane));
        m_snapshot = std::move(now->snapshot);
        m_mapping = std::move(now->mapping);
        ++m_displayChanges;

        for (std::size_t position = 0; position < m_panes.size(); ++position) {
            // A pane without a result is still to be handled, and will look up its display in the
            // new snapshot then.
            if (!m_results[position] || !m_panes[position].app)
                continue;
            const std::optional<ScreenInfo> after = displayOf(m_panes[position]);
            // A pane's frame depends on its display's visible frame alone: a display that came,
            // went or changed elsewhere leaves it where it is.
            const bool same = before[position].has_value() == after.has_value() &&
                (!after || before[position]->visibleFrame == after->visibleFrame);
            if (same)
                continue;
            if (const std::optional<AXWindow> window = m_placed[position]) {
                if (after) {
                    // Hands on the original previous frame; reading the window now would yield its
                    // old pane frame instead.
                    Task<void> moving = moveInto(position, *window, *after, m_results[position]->status.previous, false);
                    co_await moving;
                } else {
                    Task<void> giving = giveBack(position);
                    co_await giving;
                }
                co_await yieldNow(m_context.scheduler);
            } else if (std::find(again.begin(), again.end(), position) == again.end()) {
                again.push_back(position);
            }
        }
    }
    co_return again;
}

// Ends only when a look at the displays leaves no pane to redo, as a pass can itself outlast
// another change.
Task<void> WindowMatching::followDisplays()
{
    for (;;) {
        Task<std::vector<std::size_t>> looking = takeDisplayChanges();
        std::vector<std::size_t> again = co_await looking;
        if (again.empty())
            co_return;
        co_await pass(std::move(again));
    }
}

Task<void> WindowMatching::pass(std::vector<std::size_t> positions)
{
    std::erase_if(positions, [&](std::size_t p) { return p >= m_panes.size(); });
    // Panes that ask for a particular window choose before panes that take any window of the
    // same application.
    std::stable_partition(positions.begin(), positions.end(),
                          [&](std::size_t p) { return hasTitleRule(m_panes[p]); });

    std::map<std::string, std::vector<AXWindow>> cache;
    // Goes by index because positions can grow inside the loop, which would invalidate iterators.
    for (std::size_t next = 0; next < positions.size(); ++next) {
        // Panes handled before whose display changed meanwhile come again at the end of the pass.
        Task<std::vector<std::size_t>> looking = takeDisplayChanges();
        const std::vector<std::size_t> again = co_await looking;
        for (std::size_t position : again) {
            // Searches from the current pane on, so panes still to come are not queued twice. With
            // positions 2, 0, 1 and next at 2, a change to panes 2 and 1 appends only 2.
            if (std::find(positions.begin() + static_cast<std::ptrdiff_t>(next), positions.end(), position) ==
                positions.end())
                positions.push_back(position);
        }
        const std::size_t position = positions[next];
        const Pane& pane = m_panes[position];

        if (!pane.app) {
            settle(position, PaneStatus::of(PaneStatus::Kind::empty));
            continue;
        }
        // Read after the display changes were taken, so the target is computed from the newest
        // snapshot.
        const std::optional<ScreenInfo> screen = displayOf(pane);
        if (!screen) {
            settle(position, PaneStatus::of(PaneStatus::Kind::displayMissing));
            continue;
        }
        const std::string& bundleID = pane.app->bundleID;
        if (m_context.workspace.runningApplications(bundleID).empty()) {
            if (!m_context.workspace.applicationLocation(bundleID))
                settle(position, PaneStatus::of(PaneStatus::Kind::notInstalled));
            else
                settle(position, PaneStatus::of(pane.launch ? PaneStatus::Kind::launched : PaneStatus::Kind::notRunning));
            continue;
        }

        auto& offered = candidates(bundleID, cache);
        auto window = choose(pane, offered);
        if (!window) {
            settle(position, PaneStatus::of(PaneStatus::Kind::noWindow));
            continue;
        }
        // Out of this pass's offer for good, even when the move fails below.
        removeAll(offered, *window);
        m_claimed.push_back(*window);

        Task<void> moving = moveInto(position, *window, *screen, window->frame(), true);
        co_await moving;
        co_await yieldNow(m_context.scheduler);
    }
}

} // namespace panefit
