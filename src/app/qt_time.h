#pragma once

// Real time for the running program: the wall and monotonic clocks, a main-thread scheduler on
// one Qt timer armed for the earliest due call. Nothing here blocks: the loop never sleeps.
// Calls due at the same moment run in the order they were scheduled, as on virtual time.

#include "platform/time/clock.h"
#include "platform/time/scheduler.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace panefit {

class QtTime final : public QObject, public Clock, public Scheduler {
public:
    explicit QtTime(QObject* parent = nullptr);
    ~QtTime() override;

    WallTime now() override;
    MonotonicTime monotonicNow() override;
    ScheduledCall schedule(Duration delay, std::function<void()> work) override;

    // Calls waiting to run, cancelled ones not counted.
    std::size_t pendingCount() const;

private:
    struct Call {
        std::function<void()> work;
        std::shared_ptr<bool> cancelled;
    };
    void runDue();
    void arm();

    QTimer m_timer;
    std::uint64_t m_sequence = 0;
    std::map<std::pair<MonotonicTime, std::uint64_t>, Call> m_calls;
};

} // namespace panefit
