/*
 * Runs scheduled calls and file descriptor callbacks on one thread, sleeping in poll between them.
 * A turn runs the calls that are due, waits for input no longer than the next call allows, serves
 * the readable descriptors, then runs calls that came due meanwhile.
 */
#include "platform/linux/poll_loop.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <thread>

namespace panefit::os {

PollLoop::~PollLoop() { destroyPendingCoroutines(); }

WallTime PollLoop::now() { return std::chrono::system_clock::now(); }

MonotonicTime PollLoop::monotonicNow() { return std::chrono::steady_clock::now(); }

ScheduledCall PollLoop::schedule(Duration delay, std::function<void()> work)
{
    auto cancelled = std::make_shared<bool>(false);
    // A negative delay counts as zero, and the sequence number keeps keys unique when due times
    // are equal.
    m_calls.emplace(std::make_pair(monotonicNow() + std::max(delay, Duration::zero()), m_sequence++),
                    Call{std::move(work), cancelled});
    return ScheduledCall(cancelled);
}

void PollLoop::sleep(Duration d)
{
    if (d > Duration::zero())
        std::this_thread::sleep_for(d);
}

void PollLoop::watch(int fd, std::function<void()> readable) { m_watches[fd] = std::move(readable); }

void PollLoop::unwatch(int fd) { m_watches.erase(fd); }

bool PollLoop::runDueCalls()
{
    bool ran = false;
    // Only calls due now, and not those they schedule with zero delay: those wait a turn.
    const auto limit = std::make_pair(monotonicNow(), m_sequence);
    while (!m_calls.empty() && m_calls.begin()->first < limit) {
        // Taken out of the map before it runs, so the work is free to schedule more calls.
        auto node = m_calls.extract(m_calls.begin());
        if (!*node.mapped().cancelled) {
            node.mapped().work();
            ran = true;
        }
    }
    return ran;
}

void PollLoop::runOnce(Duration maxWait)
{
    // After work has run, poll only checks for input without waiting, so runUntil can test its
    // condition promptly.
    if (runDueCalls())
        maxWait = Duration::zero();
    Duration wait = maxWait;
    if (!m_calls.empty())
        wait = std::min(wait, std::max(Duration::zero(), m_calls.begin()->first.first - monotonicNow()));
    std::vector<pollfd> fds;
    for (const auto& [fd, _] : m_watches)
        fds.push_back({fd, POLLIN, 0});
    // Rounded up: a wait of 0.4 ms cut to 0 would make the loop spin until the call is due.
    int timeoutMs = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    int n = ::poll(fds.data(), fds.size(), std::max(0, timeoutMs));
    if (n > 0) {
        for (const pollfd& p : fds) {
            if (p.revents == 0)
                continue;
            // Looked up again, since a callback earlier in this pass may have removed the watch.
            auto it = m_watches.find(p.fd);
            if (it != m_watches.end()) {
                auto callback = it->second; // may unwatch itself
                callback();
            }
        }
    }
    runDueCalls();
}

bool PollLoop::runUntil(const std::function<bool()>& done, Duration limit)
{
    const auto deadline = monotonicNow() + limit;
    while (!done()) {
        auto left = deadline - monotonicNow();
        if (left <= Duration::zero())
            return done();
        // The 50 ms cap has `done` tested again even when no input or call ends the wait.
        runOnce(std::min<Duration>(left, std::chrono::milliseconds(50)));
    }
    return true;
}

} // namespace panefit::os
