/*
 * Runs delayed work on the Qt event loop from a map ordered by due time, then by sequence number.
 * Scheduling adds an entry and arms the single timer for the front one; a timeout runs what is due
 * and arms again. Cancellation is a flag shared with the returned handle, so a cancelled entry can
 * stay in the map until it reaches the front.
 */
#include "app/qt_time.h"

#include <chrono>

namespace panefit {

QtTime::QtTime(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { runDue(); });
}

QtTime::~QtTime() { destroyPendingCoroutines(); }

WallTime QtTime::now() { return std::chrono::system_clock::now(); }

MonotonicTime QtTime::monotonicNow() { return std::chrono::steady_clock::now(); }

ScheduledCall QtTime::schedule(Duration delay, std::function<void()> work)
{
    auto cancelled = std::make_shared<bool>(false);
    const MonotonicTime due = monotonicNow() + std::max(delay, Duration::zero());
    m_calls.emplace(std::make_pair(due, m_sequence++), Call{std::move(work), cancelled});
    arm();
    return ScheduledCall(cancelled);
}


std::size_t QtTime::pendingCount() const
{
    std::size_t n = 0;
    for (const auto& [key, call] : m_calls)
        n += *call.cancelled ? 0 : 1;
    return n;
}

void QtTime::runDue()
{
    // Only what is due when this turn starts; calls scheduled meanwhile wait for the next turn,
    // so a zero-delay call scheduled by a call lets the event loop run in between.
    const MonotonicTime now = monotonicNow();
    // If this is 7, a zero-delay call made by the work below gets number 7 and ends the loop.
    const std::uint64_t last = m_sequence;
    while (!m_calls.empty()) {
        auto it = m_calls.begin();
        if (it->first.first > now || it->first.second >= last)
            break;
        // Taken out before it runs, since the work may itself change the map.
        Call call = std::move(it->second);
        m_calls.erase(it);
        if (!*call.cancelled)
            call.work();
    }
    arm();
}

void QtTime::arm()
{
    while (!m_calls.empty() && *m_calls.begin()->second.cancelled)
        m_calls.erase(m_calls.begin());
    if (m_calls.empty()) {
        m_timer.stop();
        return;
    }
    const Duration wait = m_calls.begin()->first.first - monotonicNow();
    // Rounded up, 2.3 ms to 3: a timer set for 2 could fire before anything is due.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(wait, Duration::zero()));
    // Capped at a day to fit an int; an early wake just arms again.
    m_timer.start(static_cast<int>(std::min<std::int64_t>(ms.count(), 24LL * 3600 * 1000)));
}

} // namespace panefit
