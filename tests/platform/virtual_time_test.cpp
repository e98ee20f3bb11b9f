/*
 * Checks a clock that moves only when told to and runs scheduled calls as it goes. `advance`,
 * `advanceUntil` and `runUntilIdle` run the calls that are due, while `sleep` moves the clock
 * alone and leaves overdue calls for a later turn. A call sees its own due time in `elapsed`, even
 * in the middle of a longer advance.
 */
#include "platform/sim/virtual_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace panefit;
using sim::VirtualTime;

TEST(VirtualTime, RunsCallsInDueOrderThenSchedulingOrder)
{
    VirtualTime time;
    std::vector<std::string> ran;
    time.schedule(seconds(0.5), [&] { ran.push_back("b"); });
    time.schedule(seconds(0.2), [&] { ran.push_back("a"); });
    // Due at the same moment as "b" but scheduled later, so it runs after it.
    time.schedule(seconds(0.5), [&] { ran.push_back("c"); });
    time.advance(seconds(0.4));
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
    time.advance(seconds(0.1));
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(time.elapsed(), seconds(0.5));
}

TEST(VirtualTime, CallsScheduledWhileAdvancingRunWhenDueAndCancelledOnesNever)
{
    VirtualTime time;
    std::vector<double> at;
    time.schedule(seconds(1), [&] {
        at.push_back(toSeconds(time.elapsed()));
        // Scheduled at 1 s for 1 s later, so it runs at 2 s within the same advance.
        time.schedule(seconds(1), [&] { at.push_back(toSeconds(time.elapsed())); });
    });
    auto cancelled = time.schedule(seconds(1.5), [&] { at.push_back(-1); });
    cancelled.cancel();
    EXPECT_EQ(time.pendingCount(), 1u);
    time.advance(seconds(5));
    EXPECT_EQ(at, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(time.elapsed(), seconds(5));
}

TEST(VirtualTime, BlockingSleepMovesTimeWithoutRunningCalls)
{
    VirtualTime time;
    bool ran = false;
    time.schedule(seconds(0.1), [&] { ran = true; });
    time.sleep(seconds(0.2));
    EXPECT_FALSE(ran);
    EXPECT_EQ(time.elapsed(), seconds(0.2));
    time.runUntilIdle(); // overdue calls run at the next turn of the loop
    EXPECT_TRUE(ran);
    EXPECT_EQ(time.now() - VirtualTime::defaultStart(), std::chrono::milliseconds(200));
}

TEST(VirtualTime, AdvanceUntilStopsAtTheCondition)
{
    VirtualTime time;
    int ticks = 0;
    // Captures itself by reference to reschedule, so `tick` must outlive the runs.
    std::function<void()> tick = [&] {
        ++ticks;
        time.schedule(seconds(0.25), tick);
    };
    time.schedule(seconds(0.25), tick);
    EXPECT_TRUE(time.advanceUntil([&] { return ticks == 4; }, seconds(10)));
    // Four ticks of 0.25 s.
    EXPECT_EQ(time.elapsed(), seconds(1));
    EXPECT_FALSE(time.advanceUntil([&] { return ticks == 100; }, seconds(2)));
    // The failed wait uses its whole limit: 1 + 2 = 3 s.
    EXPECT_EQ(time.elapsed(), seconds(3));
}
