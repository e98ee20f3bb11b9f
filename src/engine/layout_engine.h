#pragma once

// Captures the windows on screen as a layout, and applies a layout: launches the applications its
// panes ask for, waits for their windows, moves them into their panes, retries the panes whose
// applications are still coming up, and raises the placed windows in their stacking order.

#include "engine/ax_window.h"
#include "engine/display_mapping.h"
#include "engine/placement.h"
#include "engine/window_layout.h"
#include "platform/platform_services.h"
#include "platform/rect.h"
#include "platform/time/clock.h"
#include "platform/time/scheduler.h"
#include "platform/time/task.h"

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace panefit {

// What became of one pane in an apply. Some outcomes are final; others ("waiting") mean the
// pane's application may still be coming up, and the apply tries the pane again.
struct PaneStatus {
    enum class Kind {
        placed,         // a window was moved into the pane
        refused,        // the move was tried and failed (or the permission is missing)
        empty,          // the pane names no application
        displayMissing, // the pane's display is not connected
        notInstalled,   // not running, and no such application is installed
        notRunning,     // not running, installed, and the pane does not launch it
        launched,       // its launch was asked for and it has not shown up (or the launch failed)
        noWindow,       // it runs, but has no window left that the pane may take
    };

    Kind kind = Kind::empty;
    // placed: the window's title read after the move and its frame read at the end of the apply
    // (the last frame read, or the target frame, when it cannot be read), and its frame before the
    // apply moved it (the target frame when unreadable).
    // displayMissing with `windowGivenBack`: the pane's window had been placed when its display
    // went, and was put back where it was; its title and its frame as read at the end of the
    // apply, and its frame before the apply moved it. Without, the pane never had a window (or
    // the one it gave back could not be read at the end).
    std::string windowTitle;
    Rect frame;
    Rect previous;
    bool windowGivenBack = false;
    // refused: why, in the words people read.
    std::string message;

    static PaneStatus placed(std::string windowTitle, const Rect& frame, const Rect& previous);
    // displayMissing, with the window the pane gave back.
    static PaneStatus givenBack(std::string windowTitle, const Rect& frame, const Rect& previous);
    static PaneStatus refused(std::string message);
    static PaneStatus of(Kind kind); // any case without a payload

    // Whether an apply tries the pane again: launched and noWindow always; refused only when the
    // pane's application was launched by that apply, since an application that is still starting
    // may refuse moves for a while.
    bool isWaiting(bool appLaunchedByThisApply) const;

    // Compares the case and that case's payload only.
    friend bool operator==(const PaneStatus& a, const PaneStatus& b);
};

// The case name: "placed", "refused", "empty", "displayMissing", ...
std::string_view statusName(PaneStatus::Kind kind);
std::ostream& operator<<(std::ostream& os, PaneStatus::Kind kind);
std::ostream& operator<<(std::ostream& os, const PaneStatus& s);

struct PaneResult {
    using Status = PaneStatus;

    Pane pane; // as it stood in the applied layout
    PaneStatus status;

    // The pane's application name, or "empty" for a pane without one.
    std::string appName() const;

    friend bool operator==(const PaneResult&, const PaneResult&) = default;
};

std::ostream& operator<<(std::ostream& os, const PaneResult& r);

class LayoutEngine {
public:
    // Every wait of an apply goes through `scheduler` (on `clock`'s monotonic time): nothing
    // waits in the loop, not even for a window to answer a move. Window titles are matched by the case rules of
    // `locale` (an ICU locale id such as "en_US"). All of them must outlive the engine, and the
    // engine must outlive every apply it runs.
    LayoutEngine(const PlatformServices& platform, Clock& clock, Scheduler& scheduler, std::string locale,
                 double gap = 0);

    // Points left around and between panes; read afresh at every move.
    double gap = 0;
    // Each window an apply moved, with its frame before the move (for snap back).
    std::function<void(const AXWindow& window, const Rect& previous)> onPlaced;
    // Each window an apply is about to move, before its first write: whatever placement of it is
    // still being watched ends there, with the frame the window has before the apply's move.
    std::function<void(const AXWindow& window)> onMoving;
    // At most one line per apply, about rounds spent waiting for applications.
    std::function<void(const std::string&)> onDiagnostic;

    // The windows on screen now as a new layout named `name`: one pane per reasonably sized,
    // mostly visible window of every regular, visible application other than this program, on
    // the display that holds it, in reading order (display, then left to right, then top to
    // bottom). Never fails: what cannot be read is left out.
    WindowLayout capture(const std::string& name, const UuidSource& newID = Uuid::random);

    // Applies `layout` (its own copy) and gives one result per pane, in the layout's pane order.
    // `launchWait` bounds the wait for launched applications' first windows; `retryFor` how long,
    // after the first pass, panes that still wait are tried again. Resumes on the scheduler.
    // Displays that change before it ends are followed: each pane ends as an apply begun on the
    // new displays would leave it (a placed window whose display went goes back where it was,
    // and its pane's display is missing). At the end, once the windows it moved keep still (a
    // quarter of a second, a second and a half at most), each is read again and its result
    // names the frame it has; a window given back that something moved is put back first.
    Task<std::vector<PaneResult>> apply(WindowLayout layout, Duration launchWait, Duration retryFor);

    // Which connected display stands in for each of the layout's saved displays.
    static DisplayMapping displayMapping(const WindowLayout& layout, const std::vector<DisplayKey>& current);

    // The share of `r` that none of `others` covers, sampled on an n × n grid of cell centres
    // (a point on a border counts as covered). 1 without others; n below 1 counts as 1.
    static double visibleFraction(const UnitRect& r, const std::vector<UnitRect>& others, int samples);

    // Orders panes for reading: by display, then left to right, and panes whose left edges lie
    // within 0.01 of each other top to bottom; equal panes keep their order.
    static void sortInReadingOrder(std::vector<Pane>& panes);

    // The order in which placed panes are raised, as positions into `panes`: panes without a
    // stacking index first in the given order, then from the highest stacking index to 0, equal
    // indexes in the given order. The last one ends in front.
    static std::vector<std::size_t> raiseOrder(const std::vector<Pane>& panes);

private:
    Task<void> raise(AXWindow window);
    // Resumes once none of `windows` has changed (by a notice or between two reads) for a quiet
    // time, or after a limit, whatever they do; at once without windows.
    Task<void> waitUntilStill(std::vector<AXWindow> windows);
    void bringToFront(const AXWindow& window);

    PlatformServices m_platform;
    Clock& m_clock;
    Scheduler& m_scheduler;
    std::string m_locale;
};

} // namespace panefit
