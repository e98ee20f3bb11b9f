#pragma once

// Time as Panefit reads it: the wall clock for dates people see and store, and a monotonic
// clock for every wait. Injected everywhere, so tests run on virtual time and never sleep.

#include <chrono>

namespace panefit {

using Duration = std::chrono::nanoseconds;
using WallTime = std::chrono::system_clock::time_point;
using MonotonicTime = std::chrono::steady_clock::time_point;

// Seconds as a duration, for constants written the way people read them (0.25 s, 8 s).
constexpr Duration seconds(double s)
{
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}

constexpr double toSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

class Clock {
public:
    virtual ~Clock() = default;
    virtual WallTime now() = 0;
    virtual MonotonicTime monotonicNow() = 0;
};

} // namespace panefit
