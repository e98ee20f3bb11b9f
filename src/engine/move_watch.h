#pragma once

// What a window does after Panefit moved it, followed without waiting for it. A client may resize
// itself some hundreds of milliseconds after it answered a new size (its minimum height depends
// on its width), even a second or two later, and its manager may clip or shift it then; a frame
// read as soon as the writes were answered is not the one the window keeps. The watch is a plain
// state machine: its owner tells it of each notice that the frame changed and runs `step` when
// `due` has come, on its own timer, so the event loop, the next hot key and the next placement
// never wait for it.
//
// It ends once the window has been still for the quiet time and the horizon has passed since the
// move (a window that grows later than that is not waited for), at `limit` whatever the window
// still does, or as soon as the window cannot be read (it went). A window that hangs off its
// bounds meanwhile is put back on them as the frame writer does (kept on the edge the target lies
// on, or shrunk to the part of the target it reached), a few times at most. Once it has been still,
// only a window that resized itself is put back: a move alone is someone else's (the user dragging
// it), and is left as it is.

#include "engine/ax_window.h"
#include "platform/rect.h"
#include "platform/time/clock.h"

#include <optional>

namespace panefit {

class MoveWatch {
public:
    struct Timing {
        Duration quiet;   // how long the window must be unchanged to count as still
        Duration horizon; // how long after the move a change by itself is still waited for
        Duration limit;   // the longest the watch lasts, whatever the window does
    };

    // `moved` is when the writes were done, `frame` the window's frame read then (nothing when it
    // could not be read). `within` and `slack` are the frame writer's bounds.
    MoveWatch(AXWindow window, const Rect& target, const std::optional<Rect>& within, double slack, Timing timing,
              MonotonicTime moved, std::optional<Rect> frame);

    const AXWindow& window() const { return m_window; }
    const Rect& target() const { return m_target; }

    // A notice came at `now` that the window's frame changed or may be about to.
    void noticed(MonotonicTime now);
    // When `step` is to run next.
    MonotonicTime due() const;
    // Looks at the window at `now`: puts it back on its bounds where it hangs off them, and says
    // whether the watch is over. Running it before `due` does no harm.
    bool step(MonotonicTime now);
    // Reads the frame one last time, for a watch ended early (another command for the window).
    void end();

    // The frame the window was last read with; nothing when it never could be.
    const std::optional<Rect>& frame() const { return m_frame; }

private:
    AXWindow m_window;
    Rect m_target;
    std::optional<Rect> m_within;
    double m_slack;
    Timing m_timing;
    MonotonicTime m_moved;
    MonotonicTime m_changed;       // the last change noticed or seen
    std::optional<Rect> m_frame;   // the last frame read
    bool m_stillOnce = false;      // the window has been still for the quiet time at least once
    bool m_noticed = false;        // a notice came since the window was last looked at
    int m_corrections = 0;
};

} // namespace panefit
