#pragma once

// A thread of its own for file work that grows with a person's data (the diagnostics recorder's
// writes, the logs' prunes), so the thread that hands the work over returns at once. Jobs run one
// at a time, in the order they were queued. The thread starts with the first job; destruction
// runs every job already queued, then joins it, so whoever owns the worker owns its thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace panefit {

class SerialWorker {
public:
    SerialWorker() = default;
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Queues the job and returns at once; any thread may call it. A job that throws loses only
    // itself.
    void enqueue(std::function<void()> job);
    // Blocks until every job queued before the call has run. For tests, benchmarks and quitting.
    void waitUntilDone();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    std::uint64_t m_queued = 0;
    std::uint64_t m_done = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace panefit
