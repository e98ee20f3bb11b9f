#include "engine/move_watch.h"

#include "engine/geometry.h"

#include <algorithm>
#include <utility>

namespace panefit {

namespace {

// How many times a window that hangs off its bounds is put back: a client that fights every
// correction is left where it ends.
constexpr int maxCorrections = 3;

} // namespace

MoveWatch::MoveWatch(AXWindow window, const Rect& target, const std::optional<Rect>& within, double slack,
                     Timing timing, MonotonicTime moved, std::optional<Rect> frame)
    : m_window(std::move(window)), m_target(target), m_within(within), m_slack(slack), m_timing(timing),
      m_moved(moved), m_changed(moved), m_frame(std::move(frame))
{
}

void MoveWatch::noticed(MonotonicTime now)
{
    m_changed = std::max(m_changed, now);
    m_noticed = true;
}

MonotonicTime MoveWatch::due() const
{
    MonotonicTime due = m_changed + m_timing.quiet;
    // Still once already, and nothing noticed since: what is left is waiting out the horizon. A
    // notice has the window looked at once it is quiet again (it may have grown off its bounds,
    // or gone).
    if (m_stillOnce && !m_noticed)
        due = std::max(due, m_moved + m_timing.horizon);
    return std::min(due, m_moved + m_timing.limit);
}

bool MoveWatch::step(MonotonicTime now)
{
    if (now < due())
        return false;
    m_noticed = false;
    const std::optional<Rect> before = m_frame;
    const auto read = m_window.frame();
    if (!read)
        return true; // gone: the last frame read is the last it had
    m_frame = read;
    if (now >= m_moved + m_timing.limit)
        return true;

    // Once still, a window put somewhere else at the same size was moved by someone else; only a
    // window that changed its own size is put back.
    const bool resizedItself = before && before->size() != read->size();
    if (m_within && m_corrections < maxCorrections && (!m_stillOnce || resizedItself) &&
        m_window.putBack(*read, m_target, *m_within, m_slack)) {
        ++m_corrections;
        m_changed = now;
        return false;
    }
    // A window that changed by itself since it was last read (with or without a notice) may do
    // so again: it is given another quiet time.
    if (!before || !geometry::approximatelyEqual(*read, *before, 0)) {
        m_changed = now;
        return false;
    }
    m_stillOnce = true;
    return now >= m_moved + m_timing.horizon;
}

void MoveWatch::end()
{
    if (const auto read = m_window.frame())
        m_frame = read;
}

} // namespace panefit
