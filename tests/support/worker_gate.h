#pragma once

// Holds a worker thread at the steps it reports through a hook, so a test can act while the
// worker stands still and then let it go on, without sleeping. The hook is `arrive`; the test
// waits for a step, acts, and releases the worker. A hook called on the test's own thread means
// the work never left it: that is a failure, and the gate does not block (it would never open).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace panefit::testing {

template <typename Step>
class WorkerGate {
public:
    // Called by the worker at each step: blocks until released, unless the gate is open.
    void arrive(Step step)
    {
        if (std::this_thread::get_id() == m_testThread) {
            ADD_FAILURE() << "the work ran on the thread that handed it over";
            return;
        }
        std::unique_lock lock(m_mutex);
        if (m_open)
            return;
        m_at = step;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_at || m_open; });
    }
    // Blocks until the worker stands at `step`; false when it has not come within `limit`.
    bool waitFor(Step step, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_at == step; });
    }
    // Lets the worker go on from the step it stands at, to the next one.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_at.reset();
        m_changed.notify_all();
    }
    // Lets the worker through every step from now on.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    const std::thread::id m_testThread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Step> m_at;
    bool m_open = false;
};

} // namespace panefit::testing
