#pragma once

// The matching pass of a layout apply: pane by pane, find the windows of the pane's application,
// let panes that ask for a window by title choose first, never give one window to two panes, and
// move each chosen window into its pane on the display mapped to the pane's saved display.
//
// One WindowMatching holds the tables of one apply: the result and the placed window of each
// pane, and the windows panes have claimed. Every table is keyed by the pane's position in the
// layout, never by its id, so panes that share an id (a hand-edited file) keep results of their
// own. The apply runs a first pass over all panes, then passes over the panes still waiting.
//
// Displays may change while an apply runs (a monitor switched off between two moves). Whenever
// the context reports new displays, the tables follow them: panes still to come are placed on the
// new displays, and panes already handled whose display now maps elsewhere, or nowhere, are
// handled again as an apply begun on the new displays would handle them.

#include "engine/ax_window.h"
#include "engine/display_mapping.h"
#include "engine/frame_writer.h"
#include "engine/layout_engine.h"
#include "engine/screens.h"
#include "engine/window_layout.h"
#include "platform/time/scheduler.h"
#include "platform/time/clock.h"
#include "platform/time/task.h"
#include "platform/window_access.h"
#include "platform/workspace.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace panefit {

// The connected displays and which of them stands in for each saved display.
struct MappedDisplays {
    std::vector<ScreenInfo> snapshot;
    DisplayMapping mapping;
};

class WindowMatching {
public:
    // What a pass reads and calls besides its own tables. `gap` and `placed` are asked at every
    // move, so a change of the engine's gap or callback between moves takes effect.
    struct Context {
        Workspace& workspace;
        WindowAccess& windows;
        Scheduler& scheduler;
        Clock& clock;
        std::string locale;
        std::function<double()> gap;
        std::function<void(const AXWindow& window, const Rect& previous)> placed;
        // The displays anew when they changed since it was last asked, else nothing. Optional.
        std::function<std::optional<MappedDisplays>()> displaysChanged;
        // Each window about to be moved, before the first write. Optional.
        std::function<void(const AXWindow& window)> moving;
    };

    // `snapshot` is the displays connected when the apply began; `mapping` from saved display
    // index to an index of `snapshot`.
    WindowMatching(Context context, std::vector<Pane> panes, std::vector<ScreenInfo> snapshot, DisplayMapping mapping);

    // Handles the panes at these positions once each (panes with a title rule first) and writes
    // their results. Yields to other main-thread work after each move it attempts; the object
    // must stay alive until the pass ends.
    Task<void> pass(std::vector<std::size_t> positions);

    // Takes in the display changes reported since the last look (the pass looks by itself before
    // each pane), handling again every pane they concern. Yields after each move it attempts.
    Task<void> followDisplays();

    const std::vector<Pane>& panes() const { return m_panes; }
    // The latest result of the pane at `position`; nothing before a pass has handled it.
    const std::optional<PaneResult>& result(std::size_t position) const { return m_results.at(position); }
    // The window moved into the pane at `position` by any pass; nothing when none was.
    const std::optional<AXWindow>& placedWindow(std::size_t position) const { return m_placed.at(position); }
    // Windows taken by a pane and not given back by a failed move.
    const std::vector<AXWindow>& claimed() const { return m_claimed; }
    // How many display changes the tables have taken in so far.
    std::size_t displayChangesTaken() const { return m_displayChanges; }

    // Every window the apply has moved and not let go of: the windows placed in panes, and those
    // given back when their pane's display went that no pane has taken since.
    std::vector<AXWindow> touchedWindows() const;
    // The result of the pane at `position` at the end of the apply, once the windows keep still:
    // a placed pane's with its window's frame read now (the last frame read when it cannot be);
    // for a pane that gave its window back, the window's title and frame read now. A window given
    // back that is not where it was put (a move into its pane carried out late) is put back once
    // more first. Nothing before a pass has handled the pane.
    Task<std::optional<PaneResult>> finalResult(std::size_t position);

private:
    // Takes in the changes reported so far: moves the placed windows of panes whose display moved
    // to their pane on its new display, or back where they were before the apply when it is gone;
    // gives the other panes concerned, in layout order, for a pass to handle again.
    Task<std::vector<std::size_t>> takeDisplayChanges();
    // The display a pane's saved display maps to now; nothing when it is missing.
    std::optional<ScreenInfo> displayOf(const Pane& pane) const;
    // Moves the window into the pane at `position` on `screen` and writes the pane's result, with
    // `before` as the frame it had before the apply (the target when unknown); a failed move
    // releases the window. `announce`: a first move, handed to the context's `placed`. Ends once
    // the window has answered the move.
    Task<void> moveInto(std::size_t position, AXWindow window, ScreenInfo screen, std::optional<Rect> before,
                        bool announce);
    // Follows a started writer (see FrameWriter) until the window has answered it.
    Task<void> follow(FrameWriter writer);
    // Writes `target` and follows the window's answers until they are in; a refused write is left
    // at that.
    Task<void> write(AXWindow window, Rect target, Rect within, double slack);
    // Puts the window of a placed pane whose display is gone back where it was before the apply
    // (inside a connected display) and releases it; the pane's display is missing.
    Task<void> giveBack(std::size_t position);
    // Writes the result of the pane at `position`, which no longer names a window given back.
    void settle(std::size_t position, PaneStatus status);

    // The windows of the application that panes of this pass may still take, in order.
    std::vector<AXWindow>& candidates(const std::string& bundleID,
                                      std::map<std::string, std::vector<AXWindow>>& cache) const;
    bool isClaimed(const AXWindow& window) const;
    std::optional<AXWindow> choose(const Pane& pane, const std::vector<AXWindow>& candidates) const;

    // A window put back where it was when its pane's display went.
    struct GivenBack {
        AXWindow window;
        Rect previous;              // its frame before the apply
        std::optional<Rect> back;   // where it was put; nothing when no display could take it
        Rect within;                // the visible frame of the display it was put on
        std::optional<Rect> landed; // its frame read right after, when it could be
    };

    Context m_context;
    std::vector<Pane> m_panes;
    std::vector<ScreenInfo> m_snapshot;
    DisplayMapping m_mapping;
    std::vector<AXWindow> m_claimed;
    std::vector<std::optional<PaneResult>> m_results;
    std::vector<std::optional<AXWindow>> m_placed;
    // The window each pane gave back, while its result still says so.
    std::vector<std::optional<GivenBack>> m_givenBack;
    std::size_t m_displayChanges = 0;
};

} // namespace panefit
