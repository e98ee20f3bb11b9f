#include "engine/frame_writer.h"

#include "engine/geometry.h"

#include <algorithm>

namespace panefit {

namespace {

// How many further attempts a window that fell short of its target gets.
constexpr int maxRetries = 3;
// A window within this many points of its target after the first writes went all the way.
constexpr double wentAllTheWay = 4;

} // namespace

FrameWriter::FrameWriter(AXWindow window, const Rect& target, const std::optional<Rect>& within, double slack)
    : FrameWriter(std::move(window), target, within, slack, Timing{})
{
}

FrameWriter::FrameWriter(AXWindow window, const Rect& target, const std::optional<Rect>& within, double slack,
                         Timing timing)
    : m_window(std::move(window)), m_target(target), m_within(within), m_slack(slack), m_timing(timing),
      m_asked(target)
{
}

std::optional<MoveError> FrameWriter::start(MonotonicTime now)
{
    m_started = now;
    if (auto error = m_window.writeFrame(m_target)) {
        m_state = State::done;
        return error;
    }
    // A window held to one size neither goes part of the way nor falls short: what is left is
    // keeping it on its display's edge.
    if (m_window.hasFixedSize())
        m_stage = Stage::anchor;
    sent(now);
    return std::nullopt;
}

void FrameWriter::sent(MonotonicTime now)
{
    m_state = State::answering;
    m_sent = now;
}

MonotonicTime FrameWriter::due() const
{
    switch (m_state) {
    case State::answering:
        // Answered already (or nothing was left to carry out): at once. Otherwise the answer's
        // notice wakes the owner, and this is the longest it is waited for.
        return m_window.writesPending() ? m_sent + m_timing.answer : m_sent;
    case State::pausing:
        return m_pauseUntil;
    case State::idle:
    case State::done:
        break;
    }
    return m_sent;
}

bool FrameWriter::step(MonotonicTime now)
{
    switch (m_state) {
    case State::idle:
        return false;
    case State::done:
        return true;
    case State::pausing:
        if (now < m_pauseUntil)
            return false;
        ++m_retries;
        m_window.rewritePosition(m_target.origin());
        m_window.rewriteSize(m_target.size());
        sent(now);
        return false;
    case State::answering:
        break;
    }
    const bool unanswered = m_window.writesPending();
    if (unanswered && now < m_sent + m_timing.answer)
        return false;
    const std::optional<Rect> frame = m_window.frame();
    if (!frame) {
        m_unreadable = true;
        m_state = State::done;
        return true;
    }
    m_answered = frame;
    if (!m_firstAnswerTook)
        m_firstAnswerTook = now - m_started;
    // A window manager that let an answer wait this long is not asked again: the window is taken
    // as it is, and whoever watches it sees whether the writes are carried out later.
    if (unanswered || answeredWith(now, *frame)) {
        m_state = State::done;
        return true;
    }
    return false;
}

bool FrameWriter::answeredWith(MonotonicTime now, const Rect& frame)
{
    if (m_stage == Stage::reposition) {
        m_stage = Stage::retries;
        // Some applications move their window only part of the way the first time.
        if (!geometry::approximatelyEqual(frame, m_target, wentAllTheWay)) {
            m_window.rewritePosition(m_target.origin());
            sent(now);
            return false;
        }
    }
    if (m_stage == Stage::retries) {
        if (m_retries < maxRetries && geometry::fallsShort(frame, m_target)) {
            m_state = State::pausing;
            m_pauseUntil = now + m_timing.retryPause;
            return false;
        }
        m_stage = Stage::anchor;
    }
    if (m_stage == Stage::anchor) {
        m_stage = Stage::over;
        if (m_within) {
            std::optional<Rect> asked = m_window.anchor(frame, m_target, *m_within, m_slack);
            if (!asked)
                asked = m_window.pullInside(frame, m_target, *m_within);
            if (asked) {
                m_asked = *asked;
                sent(now);
                return false;
            }
        }
    }
    return true;
}

Task<void> runFrameWriter(WindowAccess& access, Scheduler& scheduler, Clock& clock, FrameWriter writer)
{
    // Whoever wakes the writer first (a notice or its timer) hands it the turn; the other finds
    // nobody waiting. A notice wakes it on the next turn of the loop, never inside the notice.
    auto wake = std::make_shared<std::function<void(bool)>>();
    const Subscription notices = access.observeFrameChanges(writer.window().element(), [wake, &scheduler] {
        if (*wake)
            scheduler.schedule(Duration::zero(), [done = std::exchange(*wake, {})] { done(true); });
    });
    while (!writer.step(clock.monotonicNow())) {
        const Duration delay = std::max(Duration::zero(), writer.due() - clock.monotonicNow());
        ScheduledCall timer;
        CallbackAwaiter<bool>::Start start = [&scheduler, &timer, wake, delay](std::function<void(bool)> done) {
            *wake = std::move(done);
            timer = scheduler.schedule(delay, [wake] {
                if (*wake)
                    std::exchange(*wake, {})(false);
            });
        };
        auto waiting = awaitCallback<bool>(std::move(start));
        co_await waiting;
        timer.cancel();
        *wake = {};
    }
}

} // namespace panefit
