#pragma once

// A placement's window, from its first writes until it keeps still, followed without waiting for
// it. The owner tells the watch of each notice that the window's frame changed and steps it when
// `due` has come, on its own timer, so the event loop, the next hot key and the next placement
// never wait for the window manager or the client.
//
// First the frame writer sends the writes and goes on as the window answers them (a second
// position, retries, a window kept on its display's edge). Then the watch waits for the window to
// keep still: a client may lay itself out again some hundreds of milliseconds after it answered
// (its minimum height depends on its width), even a second or two later, and its manager may clip
// or shift it then. The watch ends once the window has been still for the quiet time and the
// horizon has passed since the move, or at `limit` whatever the window still does.
//
// The watch knows its own changes from others'. Whatever comes while writes of Panefit's are on
// their way answers them, and a window whose top-left corner arrives where Panefit asked it to
// go is a late answer too. A window that changes its size and keeps its corner resized itself: it
// is put back on its display when it grew off it, and placed again when it shrank short of the
// target (a client that answered with a size of its own), a few times at most. So did one whose
// manager shifted it, as it grew, just far enough to keep it on its display. A window whose
// corner goes anywhere else was moved by someone else (the person dragging it, another program):
// the watch writes nothing more from then on, and ends once that frame has kept still for a
// moment (a manager's shift of a growing window can be read half done). A window that closes
// ends it at once.

#include "engine/ax_window.h"
#include "engine/frame_writer.h"
#include "platform/rect.h"
#include "platform/time/clock.h"

#include <optional>

namespace panefit {

class MoveWatch {
public:
    struct Timing {
        Duration quiet;    // how long the window must be unchanged to count as still
        Duration horizon;  // how long after the move a change by itself is still waited for
        Duration limit;    // the longest the watch lasts, whatever the window does
        Duration busyMost; // the most added to each for a slow answer (twice the first answer's time)
        FrameWriter::Timing writing;
    };

    // How the watch ended.
    enum class End {
        still,          // it kept still past the horizon
        limit,          // it still changed at the limit
        movedElsewhere, // someone else moved it
        closed,         // it went
        lost,           // it could not be read any more (its application or the window system went quiet)
        cut,            // ended from outside: another command for it, a layout, the program's end
    };

    // `from`: the window's frame before the move. `within` and `slack`: the bounds it is kept on.
    MoveWatch(AXWindow window, const Rect& target, const std::optional<Rect>& within, double slack, Timing timing,
              const Rect& from);

    // The first writes, at `now`. An error means nothing went out and the watch is over.
    std::optional<MoveError> start(MonotonicTime now);
    // A notice came at `now` that the window's frame changed or may be about to.
    void noticed(MonotonicTime now);
    // When `step` is to run next, whatever the notices say.
    MonotonicTime due() const;
    // Looks at the window at `now` (after a notice at once, else once `due` has come) and says
    // whether the watch is over. Running it early does no harm.
    bool step(MonotonicTime now);
    // Ends the watch from outside: looks at the window once more and writes nothing.
    void cut();

    const AXWindow& window() const { return m_writer.window(); }
    const Rect& target() const { return m_writer.target(); }
    const Rect& from() const { return m_from; }
    // The frame Panefit's writes last asked the window to take.
    const Rect& asked() const { return m_asked; }
    bool over() const { return m_end.has_value(); }
    // How it ended; only once over.
    End end() const { return m_end.value_or(End::cut); }
    // Writes of Panefit's were on their way, unanswered, when the watch was cut.
    bool cutBeforeAnswer() const { return m_cutBeforeAnswer; }
    // The frame the window had as Panefit's writes and its own resizing left it: where the move
    // reached. Nothing when no answer was ever read.
    const std::optional<Rect>& reached() const { return m_reached; }
    // The frame last read, whoever gave it.
    const std::optional<Rect>& lastRead() const { return m_lastRead; }
    // The frame someone else gave the window (End::movedElsewhere): the last one read.
    std::optional<Rect> elsewhere() const
    {
        return m_end == End::movedElsewhere ? m_lastRead : std::nullopt;
    }
    // The window changed its own size after it had answered.
    bool resizedItself() const { return m_resizedItself; }

private:
    MonotonicTime limitAt() const;
    Duration quiet() const;
    // Reads the frame, tells whose change it shows and, when `react`, puts the window back where
    // its own resizing took it off its target. True when the read ended the watch.
    bool look(MonotonicTime now, bool react);
    // A change from `last` to `now` that is nobody's answer to Panefit and no resizing of the
    // window's own.
    bool movedByOther(const Rect& last, const Rect& now) const;
    void correct(MonotonicTime now, const Rect& frame);
    // The window is short of its target by its own maximum size.
    bool heldByMaximum(const Rect& frame) const;
    bool finish(End end);
    // Ends the watch of a window that could not be read: closed, or lost.
    bool unreadable();

    FrameWriter m_writer;
    std::optional<Rect> m_within;
    double m_slack;
    Timing m_timing;
    Rect m_from;
    Rect m_asked;
    MonotonicTime m_moved{};
    MonotonicTime m_changed{};  // the last change noticed or seen
    Duration m_busy{};
    std::optional<Rect> m_lastRead;
    std::optional<Rect> m_reached;
    // The frame before a change that looks like someone else's, while the watch makes sure.
    std::optional<Rect> m_othersFrom;
    MonotonicTime m_othersSince{};
    std::optional<End> m_end;
    bool m_noticed = false;     // a notice came since the window was last looked at
    bool m_stillOnce = false;   // the window has been still for the quiet time at least once
    bool m_resizedItself = false;
    bool m_correcting = false;  // a correction's writes are out
    bool m_cutBeforeAnswer = false;
    MonotonicTime m_correctionSent{};
    int m_corrections = 0;
};

} // namespace panefit
