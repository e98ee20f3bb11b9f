#pragma once

// Virtual time for tests: a clock, a scheduler and a sleeper in one, whose time moves only when
// the test says so. Delayed calls run in order of due time (then of scheduling) as time advances;
// a blocking sleep moves time on without running anything, as it would on the main thread.

#include "platform/time/clock.h"
#include "platform/time/scheduler.h"
#include "platform/time/sleeper.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace panefit::sim {

class VirtualTime final : public Clock, public Scheduler, public Sleeper {
public:
    // Wall time starts at `start` (a fixed date, so tests never read the real clock).
    explicit VirtualTime(WallTime start = defaultStart());
    ~VirtualTime() override;

    static WallTime defaultStart();

    WallTime now() override { return m_start + std::chrono::duration_cast<WallTime::duration>(m_elapsed); }
    MonotonicTime monotonicNow() override { return MonotonicTime{} + m_elapsed; }
    ScheduledCall schedule(Duration delay, std::function<void()> work) override;
    void sleep(Duration d) override;

    // Lets `d` pass, running each call as it falls due (calls scheduled meanwhile included).
    void advance(Duration d);
    // Runs what is due now, including zero-delay calls scheduled by those calls.
    void runUntilIdle() { advance(Duration::zero()); }
    // Advances from due call to due call until `done` holds or `limit` has passed;
    // returns whether `done` holds.
    bool advanceUntil(const std::function<bool()>& done, Duration limit);

    Duration elapsed() const { return m_elapsed; }
    // Calls waiting to run, cancelled ones not counted.
    std::size_t pendingCount() const;

private:
    struct Entry {
        std::function<void()> work;
        std::shared_ptr<bool> cancelled;
    };
    bool runNextDueBy(Duration limit);

    WallTime m_start;
    Duration m_elapsed{0};
    std::uint64_t m_sequence = 0;
    std::map<std::pair<Duration, std::uint64_t>, Entry> m_queue;
};

} // namespace panefit::sim
