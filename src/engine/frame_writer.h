#pragma once

// Moves and resizes a window without waiting for it. The first writes go out at once; what
// follows them happens as the window answers: a second position for a window that went only part
// of the way, up to three retries (each after a short pause) for one that fell short of the
// target, and a window too large for its target kept on the edge of its display. The owner steps
// the writer at each notice of the window's frame and when `due` has come, on its own timer, so
// neither the loop nor the next command ever waits for the window manager or the client.
//
// An answer is the window manager having carried out the writes (WindowAccess::writesPending);
// one that does not come within `answer` is taken as given, and the frame is read as it is.

#include "engine/ax_window.h"
#include "platform/rect.h"
#include "platform/time/clock.h"
#include "platform/time/scheduler.h"
#include "platform/time/task.h"
#include "platform/window_access.h"

#include <optional>

namespace panefit {

class FrameWriter {
public:
    struct Timing {
        Duration answer = seconds(2.0);      // the longest an answer to writes is waited for
        Duration retryPause = seconds(0.06); // before each retry of a window that fell short
    };

    // `within` and `slack`: the bounds a window too large for the target is kept on the edge of.
    FrameWriter(AXWindow window, const Rect& target, const std::optional<Rect>& within, double slack);
    FrameWriter(AXWindow window, const Rect& target, const std::optional<Rect>& within, double slack, Timing timing);

    // The first writes, at `now`. An error means nothing went out and nothing more will be written.
    std::optional<MoveError> start(MonotonicTime now);

    // When the writer is to be stepped next, whatever the notices say.
    MonotonicTime due() const;
    // Looks at the window at `now` and writes what its answer calls for. True once the writer is
    // done: the window answered its last writes (or the answer was waited for in vain), or it
    // could not be read. Stepping it early, or again once done, does no harm.
    bool step(MonotonicTime now);

    bool done() const { return m_state == State::done; }
    // Writes of the writer's own are out and not yet answered.
    bool awaitingAnswer() const { return m_state == State::answering; }
    // The window could not be read at an answer (it is gone, or its application went quiet).
    bool unreadable() const { return m_unreadable; }

    const AXWindow& window() const { return m_window; }
    const Rect& target() const { return m_target; }
    // The frame last asked for: the target, or where a window too large for it was kept.
    const Rect& asked() const { return m_asked; }
    // The frame read at the latest answer; nothing before the first.
    const std::optional<Rect>& answered() const { return m_answered; }
    // How long the first answer took; nothing before it came.
    const std::optional<Duration>& firstAnswerTook() const { return m_firstAnswerTook; }

private:
    enum class State { idle, answering, pausing, done };
    // What the next answer is looked at for, in this order.
    enum class Stage { reposition, retries, anchor, over };

    void sent(MonotonicTime now);
    // Reacts to the frame read at an answer; true once there is nothing left to write.
    bool answeredWith(MonotonicTime now, const Rect& frame);

    AXWindow m_window;
    Rect m_target;
    std::optional<Rect> m_within;
    double m_slack;
    Timing m_timing;
    State m_state = State::idle;
    Stage m_stage = Stage::reposition;
    Rect m_asked;
    MonotonicTime m_started{};
    MonotonicTime m_sent{};
    MonotonicTime m_pauseUntil{};
    int m_retries = 0;
    bool m_unreadable = false;
    std::optional<Rect> m_answered;
    std::optional<Duration> m_firstAnswerTook;
};

// Runs a started writer beside the loop until it is done, stepping it at the window's notices and
// whenever it is due: for code that awaits the whole move (a layout).
Task<void> runFrameWriter(WindowAccess& access, Scheduler& scheduler, Clock& clock, FrameWriter writer);

} // namespace panefit
