/*
 * Keeps delayed calls in a map ordered by due time, then sequence number, and runs them on the
 * calling thread. advance and advanceUntil drain it through runNextDueBy, which brings the clock
 * up to each due time before the call runs. sleep moves only the clock, so calls may become
 * overdue and run at the next advance.
 */
#include "platform/sim/virtual_time.h"

#include <algorithm>

namespace panefit::sim {

VirtualTime::VirtualTime(WallTime start) : m_start(start) {}

VirtualTime::~VirtualTime()
{
    destroyPendingCoroutines();
    m_queue.clear();
}

WallTime VirtualTime::defaultStart()
{
    // 2026-03-01T09:00:00Z: an arbitrary fixed moment, so dates in tests are predictable.
    return WallTime{std::chrono::seconds{1772355600}};
}

ScheduledCall VirtualTime::schedule(Duration delay, std::function<void()> work)
{
    auto cancelled = std::make_shared<bool>(false);
    Duration due = m_elapsed + std::max(delay, Duration::zero());
    m_queue.emplace(std::make_pair(due, m_sequence++), Entry{std::move(work), cancelled});
    return ScheduledCall{cancelled};
}

void VirtualTime::sleep(Duration d)
{
    if (d > Duration::zero())
        m_elapsed += d;
}

bool VirtualTime::runNextDueBy(Duration limit)
{
    if (m_queue.empty() || m_queue.begin()->first.first > limit)
        return false;
    // Taken out before it runs, so work that schedules or advances again cannot meet its own
    // entry.
    auto node = m_queue.extract(m_queue.begin());
    // Time never goes back: a call due at 2 s, overtaken by a sleep to 5 s, runs at 5 s.
    m_elapsed = std::max(m_elapsed, node.key().first);
    if (!*node.mapped().cancelled)
        node.mapped().work();
    return true;
}

void VirtualTime::advance(Duration d)
{
    Duration target = m_elapsed + std::max(d, Duration::zero());
    // The limit is recomputed because work may sleep: if advancing from 0 to 1 s runs a call that
    // sleeps 3 s, calls due by then run too.
    while (runNextDueBy(std::max(target, m_elapsed))) {
    }
    m_elapsed = std::max(m_elapsed, target);
}

bool VirtualTime::advanceUntil(const std::function<bool()>& done, Duration limit)
{
    Duration target = m_elapsed + limit;
    while (!done()) {
        if (!runNextDueBy(std::max(target, m_elapsed))) {
            m_elapsed = std::max(m_elapsed, target);
            return done();
        }
    }
    return true;
}

std::size_t VirtualTime::pendingCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_queue.begin(), m_queue.end(), [](const auto& e) { return !*e.second.cancelled; }));
}

} // namespace panefit::sim
