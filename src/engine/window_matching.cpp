#include "engine/window_matching.h"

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

bool hasTitleRule(const Pane& pane) { return pane.titleContains.has_value(); }

void removeAll(std::vector<AXWindow>& windows, const AXWindow& window)
{
    std::erase_if(windows, [&](const AXWindow& w) { return w == window; });
}

} // namespace

WindowMatching::WindowMatching(Context context, std::vector<Pane> panes, std::vector<ScreenInfo> snapshot,
                               DisplayMapping mapping)
    : m_context(std::move(context)),
      m_panes(std::move(panes)),
      m_snapshot(std::move(snapshot)),
      m_mapping(std::move(mapping)),
      m_results(m_panes.size()),
      m_placed(m_panes.size())
{
}

bool WindowMatching::isClaimed(const AXWindow& window) const
{
    return std::find(m_claimed.begin(), m_claimed.end(), window) != m_claimed.end();
}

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

Task<void> WindowMatching::pass(std::vector<std::size_t> positions)
{
    std::erase_if(positions, [&](std::size_t p) { return p >= m_panes.size(); });
    // Panes that ask for a particular window choose before panes that take any window of the
    // same application.
    std::stable_partition(positions.begin(), positions.end(),
                          [&](std::size_t p) { return hasTitleRule(m_panes[p]); });

    std::map<std::string, std::vector<AXWindow>> cache;
    for (std::size_t position : positions) {
        const Pane& pane = m_panes[position];
        auto settle = [&](PaneStatus status) { m_results[position] = PaneResult{pane, std::move(status)}; };

        if (!pane.app) {
            settle(PaneStatus::of(PaneStatus::Kind::empty));
            continue;
        }
        auto display = m_mapping.currentIndex(pane.display);
        if (!display || *display >= m_snapshot.size()) {
            settle(PaneStatus::of(PaneStatus::Kind::displayMissing));
            continue;
        }
        const std::string& bundleID = pane.app->bundleID;
        if (m_context.workspace.runningApplications(bundleID).empty()) {
            if (!m_context.workspace.applicationLocation(bundleID))
                settle(PaneStatus::of(PaneStatus::Kind::notInstalled));
            else
                settle(PaneStatus::of(pane.launch ? PaneStatus::Kind::launched : PaneStatus::Kind::notRunning));
            continue;
        }

        auto& offered = candidates(bundleID, cache);
        auto window = choose(pane, offered);
        if (!window) {
            settle(PaneStatus::of(PaneStatus::Kind::noWindow));
            continue;
        }
        // Out of this pass's offer for good, even when the move fails below.
        removeAll(offered, *window);
        m_claimed.push_back(*window);

        const Rect visible = m_snapshot[*display].visibleFrame;
        // The same range as single placements: a hand-edited gap can never make a pane frame
        // degenerate or huge.
        const double gap = usableGap(m_context.gap());
        const Rect target = geometry::frameFor(pane.rect, visible, gap);
        const Rect previous = window->frame().value_or(target);

        if (auto error = window->setFrame(target, visible, gap + anchorSlack, m_context.sleeper)) {
            removeAll(m_claimed, *window);
            settle(PaneStatus::refused(error->description()));
        } else {
            m_placed[position] = *window;
            if (m_context.placed)
                m_context.placed(*window, previous);
            std::string title = window->title();
            const Rect frame = window->frame().value_or(target);
            settle(PaneStatus::placed(std::move(title), frame, previous));
        }
        co_await yieldNow(m_context.scheduler);
    }
}

} // namespace panefit
