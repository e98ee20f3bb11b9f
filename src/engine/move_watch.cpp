#include "engine/move_watch.h"

#include "engine/geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace panefit {

namespace {

// How many times a window that resized itself off its target is put back: a client that fights
// every correction is left where it ends.
constexpr int maxCorrections = 3;
// Corners within this many points are the same corner.
constexpr double cornerTolerance = 1;
// How long a frame that looks moved by someone else must keep still before the watch says so.
// A manager that shifts a growing window to keep it on its display configures the frame and then
// the client, and a read between the two shows the frame moved at its old size; the client's
// notice follows at once. Nothing is written meanwhile.
constexpr Duration othersMoveSettles = seconds(0.1);

bool sameCorner(const Rect& a, const Rect& b)
{
    return std::fabs(a.x - b.x) <= cornerTolerance && std::fabs(a.y - b.y) <= cornerTolerance;
}

// Whether `now` is the window at `last` resized by itself and shifted by its manager just far
// enough to stay within `bounds`, as a manager that keeps windows on the work area does with a
// client that grows past its edge. A side too long for the bounds starts at their start.
bool keptWithin(const Rect& last, const Rect& now, const Rect& bounds)
{
    if (now.size() == last.size())
        return false;
    auto fit = [](double at, double extent, double low, double high) {
        return extent > high - low ? low : std::clamp(at, low, high - extent);
    };
    const Rect kept(fit(last.x, now.width, bounds.minX(), bounds.maxX()),
                    fit(last.y, now.height, bounds.minY(), bounds.maxY()), now.width, now.height);
    return !sameCorner(kept, last) && sameCorner(kept, now);
}

// Whether `now` is the frame at `last` with every edge moved in, or every edge out, by as much as a
// drawn shadow: a client that draws its own shadow draws it again (after leaving the maximized
// state, say), and what it shows shrinks or grows on all four sides at once. Nobody drags four
// edges at once.
bool reframedItself(const Rect& last, const Rect& now)
{
    constexpr double mostShadow = 128;
    const double edges[] = {now.minX() - last.minX(), now.minY() - last.minY(), last.maxX() - now.maxX(),
                            last.maxY() - now.maxY()};
    auto in = [](double d) { return d > cornerTolerance && d <= mostShadow; };
    auto out = [](double d) { return d < -cornerTolerance && d >= -mostShadow; };
    return std::all_of(std::begin(edges), std::end(edges), in) || std::all_of(std::begin(edges), std::end(edges), out);
}

} // namespace

MoveWatch::MoveWatch(AXWindow window, const Rect& target, const std::optional<Rect>& within, double slack,
                     Timing timing, const Rect& from)
    : m_writer(std::move(window), target, within, slack, timing.writing), m_within(within), m_slack(slack),
      m_timing(timing), m_from(from), m_asked(target), m_lastRead(from)
{
}

std::optional<MoveError> MoveWatch::start(MonotonicTime now)
{
    m_moved = m_changed = now;
    if (auto error = m_writer.start(now)) {
        m_end = End::cut;
        return error;
    }
    return std::nullopt;
}

void MoveWatch::noticed(MonotonicTime now)
{
    m_changed = std::max(m_changed, now);
    m_noticed = true;
}

MonotonicTime MoveWatch::limitAt() const { return m_moved + m_timing.limit + m_busy; }

Duration MoveWatch::quiet() const { return m_timing.quiet + m_busy; }

MonotonicTime MoveWatch::due() const
{
    if (m_othersFrom)
        return std::min(m_othersSince + othersMoveSettles, limitAt());
    if (!m_writer.done())
        return std::min(m_writer.due(), limitAt());
    if (m_correcting)
        return std::min(window().writesPending() ? m_correctionSent + m_timing.writing.answer : m_correctionSent,
                        limitAt());
    MonotonicTime due = m_changed + quiet();
    // Still once already: what is left is waiting out the horizon (a notice has the window
    // looked at at once).
    if (m_stillOnce)
        due = std::max(due, m_moved + m_timing.horizon + m_busy);
    // Writes still on their way past the writer's patience: their landing is noticed.
    if (m_stillOnce && window().writesPending())
        due = limitAt();
    return std::min(due, limitAt());
}

bool MoveWatch::finish(End end)
{
    m_end = end;
    return true;
}

bool MoveWatch::unreadable() { return finish(window().isGone() ? End::closed : End::lost); }

bool MoveWatch::step(MonotonicTime now)
{
    if (m_end)
        return true;
    bool notice = std::exchange(m_noticed, false);

    // A change that looked like someone else's: the watch ends once it keeps still, or goes on
    // when the window's next frame shows it was the window's own.
    if (m_othersFrom) {
        if (look(now, false))
            return true;
        if (m_othersFrom)
            return now >= limitAt() && finish(End::movedElsewhere);
        notice = true;
    }

    if (!m_writer.done()) {
        // Between the writer's own writes (its pause before a retry) a notice may tell of a move
        // by someone else, which stops every write at once.
        if (notice && !m_writer.awaitingAnswer()) {
            if (look(now, false))
                return true;
            if (m_othersFrom)
                return false;
        }
        const bool written = m_writer.step(now);
        m_asked = m_writer.asked();
        if (m_writer.answered())
            m_lastRead = m_reached = m_writer.answered();
        if (m_writer.unreadable())
            return unreadable();
        if (!written)
            return now >= limitAt() && finish(End::limit);
        // A machine so busy that the window was slow to answer is slow in what follows too.
        if (const auto took = m_writer.firstAnswerTook())
            m_busy = std::clamp(2 * *took, Duration::zero(), m_timing.busyMost);
        m_changed = now;
        return false;
    }

    if (m_correcting) {
        if (window().writesPending() && now < m_correctionSent + m_timing.writing.answer && now < limitAt())
            return false;
        m_correcting = false;
        // The answer to a correction is the watch's own change.
        const std::optional<Rect> frame = window().frame();
        if (!frame)
            return unreadable();
        m_lastRead = m_reached = frame;
        m_changed = now;
        return now >= limitAt() && finish(End::limit);
    }

    if (now >= limitAt())
        return look(now, false) || finish(m_othersFrom ? End::movedElsewhere : End::limit);
    if (notice && look(now, true))
        return true;
    if (m_othersFrom || m_correcting || now < m_changed + quiet())
        return false;
    const std::optional<Rect> before = m_lastRead;
    if (look(now, true))
        return true;
    if (m_othersFrom || m_correcting || m_lastRead != before)
        return false;
    m_stillOnce = true;
    // A window whose writes are still on their way (a manager slower than the writer waits for)
    // is not where it will stay: the watch waits for their landing, up to its limit.
    if (window().writesPending())
        return false;
    return now >= m_moved + m_timing.horizon + m_busy && finish(End::still);
}

bool MoveWatch::look(MonotonicTime now, bool react)
{
    const std::optional<Rect> frame = window().frame();
    if (!frame)
        return unreadable();
    const Rect previous = m_lastRead.value_or(m_from);
    // Whose change it is counts from the frame the watch last took as its own.
    const Rect last = m_othersFrom.value_or(previous);
    m_lastRead = frame;
    if (movedByOther(last, *frame)) {
        const bool changed = !geometry::approximatelyEqual(*frame, previous, 0);
        if (!m_othersFrom || changed)
            m_othersSince = now;
        m_othersFrom = last;
        return now >= m_othersSince + othersMoveSettles && finish(End::movedElsewhere);
    }
    m_othersFrom.reset();
    if (!geometry::approximatelyEqual(*frame, last, 0)) {
        m_changed = now;
        if (frame->size() != last.size())
            m_resizedItself = true;
    }
    m_reached = frame;
    if (react)
        correct(now, *frame);
    return false;
}

bool MoveWatch::movedByOther(const Rect& last, const Rect& now) const
{
    // Whatever comes while writes are on their way is taken as their answer.
    if (m_correcting || window().writesPending())
        return false;
    if (sameCorner(now, last))
        return false; // the window resized itself, keeping its corner
    if (m_within && keptWithin(last, now, *m_within))
        return false; // and its manager kept it on its display
    if (reframedItself(last, now))
        return false;
    // Its corner arrived where it was asked to go: a late answer.
    return !sameCorner(now, m_asked);
}

bool MoveWatch::heldByMaximum(const Rect& frame) const
{
    const auto limits = window().sizeLimits();
    if (!limits || !limits->maximum)
        return false;
    const Rect& target = m_writer.target();
    constexpr double t = 1;
    return (frame.width < target.width - t && frame.width >= limits->maximum->width - t) ||
           (frame.height < target.height - t && frame.height >= limits->maximum->height - t);
}

void MoveWatch::correct(MonotonicTime now, const Rect& frame)
{
    if (m_corrections >= maxCorrections)
        return;
    std::optional<Rect> asked;
    // Grown off its display: back on it.
    if (m_within)
        asked = window().putBack(frame, m_writer.target(), *m_within, m_slack);
    // Shrunk short of the target by itself (a client that answered with a size of its own):
    // placed where it was asked again, unless its own maximum holds it there.
    if (!asked && m_resizedItself && geometry::fallsShort(frame, m_writer.target()) && !heldByMaximum(frame) &&
        window().rewrite(m_writer.target()))
        asked = m_writer.target();
    if (!asked)
        return;
    ++m_corrections;
    m_asked = *asked;
    m_correcting = true;
    m_correctionSent = m_changed = now;
}

void MoveWatch::cut()
{
    if (m_end)
        return;
    m_cutBeforeAnswer = window().writesPending();
    const std::optional<Rect> frame = window().frame();
    if (!frame) {
        unreadable();
        return;
    }
    if (m_cutBeforeAnswer) {
        // Where it is now, which need not be where it is going.
        m_lastRead = frame;
    } else if (m_writer.awaitingAnswer() || m_correcting) {
        // Answered, and not yet looked at: this is the answer.
        m_lastRead = m_reached = frame;
    } else {
        // Whoever changed it since it was last read, it is not put back any more.
        const Rect last = m_othersFrom.value_or(m_lastRead.value_or(m_from));
        m_lastRead = frame;
        if (movedByOther(last, *frame)) {
            m_end = End::movedElsewhere;
            return;
        }
        m_reached = frame;
    }
    m_end = End::cut;
}

} // namespace panefit
