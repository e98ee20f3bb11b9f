#pragma once

// A timer that fires every `interval` on the main-thread scheduler until stopped. Each tick is
// scheduled when the previous one ran, so a slow tick delays the next instead of piling up.

#include "platform/time/scheduler.h"

#include <functional>
#include <memory>

namespace panefit {

class RepeatingTimer {
public:
    RepeatingTimer() = default;
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;
    ~RepeatingTimer() { stop(); }

    // Replaces a timer already running.
    void start(Scheduler& scheduler, Duration interval, std::function<void()> tick)
    {
        stop();
        m_state = std::make_shared<State>(State{scheduler, interval, std::move(tick), {}});
        arm(m_state);
    }
    void stop()
    {
        if (m_state) {
            m_state->next.cancel();
            m_state.reset();
        }
    }
    bool isActive() const { return m_state != nullptr; }

private:
    struct State {
        Scheduler& scheduler;
        Duration interval;
        std::function<void()> tick;
        ScheduledCall next;
    };
    static void arm(const std::shared_ptr<State>& state)
    {
        std::weak_ptr<State> weak = state;
        state->next = state->scheduler.schedule(state->interval, [weak] {
            auto s = weak.lock();
            if (!s)
                return;
            arm(s); // before the tick, which may stop the timer
            auto tick = s->tick;
            tick();
        });
    }

    std::shared_ptr<State> m_state;
};

} // namespace panefit
