#pragma once

// The main thread's queue of delayed work. Everything Panefit does runs on the main thread; a
// wait hands the thread back to this queue, which runs the continuation when its time has come.

#include "platform/time/clock.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <unordered_set>

namespace panefit {

// Cancels a scheduled call. Dropping the handle does not cancel it.
class ScheduledCall {
public:
    ScheduledCall() = default;
    explicit ScheduledCall(std::shared_ptr<bool> cancelled) : m_cancelled(std::move(cancelled)) {}

    void cancel()
    {
        if (m_cancelled)
            *m_cancelled = true;
    }
    bool isCancelled() const { return m_cancelled && *m_cancelled; }

private:
    std::shared_ptr<bool> m_cancelled;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Runs `work` on the main thread once `delay` has passed on the monotonic clock; a zero delay
    // runs it on the next turn of the loop, after work already due. Calls due at the same moment
    // run in the order they were scheduled.
    virtual ScheduledCall schedule(Duration delay, std::function<void()> work) = 0;

    // Coroutines started with `spawn` register their outermost frame here, so that frames still
    // waiting when the scheduler goes away are destroyed rather than leaked.
    void adoptCoroutine(std::coroutine_handle<> root) { m_roots.insert(root.address()); }
    void releaseCoroutine(std::coroutine_handle<> root) { m_roots.erase(root.address()); }

protected:
    // Implementations call this first thing in their destructor, while their queue still exists.
    void destroyPendingCoroutines()
    {
        auto roots = std::move(m_roots);
        m_roots.clear();
        for (void* address : roots)
            std::coroutine_handle<>::from_address(address).destroy();
    }

private:
    std::unordered_set<void*> m_roots;
};

} // namespace panefit
