#pragma once

// A main-thread loop over poll(2) with real time: the clock, scheduler and sleeper of programs
// that run without Qt (the end-to-end harness and the benchmarks). It watches file descriptors
// (an X connection) and runs scheduled calls in time order.

#include "platform/time/clock.h"
#include "platform/time/scheduler.h"
#include "platform/time/sleeper.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace panefit::os {

class PollLoop final : public Clock, public Scheduler, public Sleeper {
public:
    PollLoop() = default;
    ~PollLoop() override;
    PollLoop(const PollLoop&) = delete;
    PollLoop& operator=(const PollLoop&) = delete;

    WallTime now() override;
    MonotonicTime monotonicNow() override;
    ScheduledCall schedule(Duration delay, std::function<void()> work) override;
    void sleep(Duration d) override;

    // Calls `readable` on the loop whenever `fd` has input; replaces an earlier watch of `fd`.
    void watch(int fd, std::function<void()> readable);
    void unwatch(int fd);

    // Runs the loop until `done` holds (checked after every turn) or `limit` has passed.
    // Returns whether `done` held.
    bool runUntil(const std::function<bool()>& done, Duration limit);
    // Runs one turn: due calls, then input, waiting at most `maxWait` for something to happen.
    void runOnce(Duration maxWait);

private:
    struct Call {
        std::function<void()> work;
        std::shared_ptr<bool> cancelled;
    };
    // Keyed by due time, then by order of scheduling, so equal times run first come first.
    std::map<std::pair<MonotonicTime, std::uint64_t>, Call> m_calls;
    std::uint64_t m_sequence = 0;
    std::map<int, std::function<void()>> m_watches;
    bool runDueCalls();
};

} // namespace panefit::os
