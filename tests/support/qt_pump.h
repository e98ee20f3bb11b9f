#pragma once

// Runs Qt's event loop (network transfers, queued calls from worker threads) together with the
// virtual time's due calls until a condition holds, for a short, bounded time. For suites that
// link Qt; the wall-clock bound only stops a test that would otherwise hang.

#include "platform/sim/virtual_time.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>

namespace panefit::testing {

inline bool pumpUntil(sim::VirtualTime& time, const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        time.runUntilIdle();
        if (done())
            return true;
    }
    return false;
}

} // namespace panefit::testing
