#include "engine/frame_writer.h"

#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace panefit {
namespace {

using testing::DesktopFixture;

class FrameWriterTest : public DesktopFixture {
protected:
    FrameWriterTest() { addLaptop(); }

    // A front application with one window built from `spec`.
    AXWindow addWindow(sim::WindowSpec spec)
    {
        Pid pid = desktop.addApplication({.name = "Editor", .frontmost = true, .windows = {spec}});
        return AXWindow(desktop, desktop.windowsOf(pid).front(), pid);
    }

    std::vector<std::string> writes(const AXWindow& w) { return desktop.writesTo(w.element()); }

    // Starts a writer and lets virtual time run until it is done (at most 10 s): what its start
    // refused, or nothing. `took` is how long it ran.
    std::optional<MoveError> write(const AXWindow& w, const Rect& target, const std::optional<Rect>& within = {})
    {
        FrameWriter writer(w, target, within, 6);
        const Duration before = time.elapsed();
        if (auto error = writer.start(time.monotonicNow()))
            return error;
        bool done = false;
        spawn(time, runFrameWriter(desktop, time, time, std::move(writer)), [&] { done = true; });
        EXPECT_TRUE(time.advanceUntil([&] { return done; }, seconds(10)));
        took = time.elapsed() - before;
        return std::nullopt;
    }

    Duration took{};
};

TEST_F(FrameWriterTest, WritesSizePositionSizeAndStopsWhenTheWindowArrived)
{
    AXWindow w = addWindow({.frame = {300, 300, 400, 300}});
    EXPECT_EQ(write(w, {10, 35, 746, 937}, Rect{0, 33, 1512, 949}), std::nullopt);
    EXPECT_EQ(writes(w), (std::vector<std::string>{"setSize 746x937", "setPosition 10,35", "setSize 746x937"}));
    EXPECT_EQ(desktop.frameOf(w.element()), (Rect{10, 35, 746, 937}));
    EXPECT_EQ(took, Duration::zero());
}

TEST_F(FrameWriterTest, FailedWritesGiveTheErrorsPeopleRead)
{
    struct Row {
        const char* name;
        sim::WindowFaults faults;
        bool fullScreen;
        std::optional<MoveError> error;
        std::string message;
        std::vector<std::string> writes;
    };
    const Row rows[] = {
        {"full screen is never touched", {}, true, MoveError::fullScreen(), "window is in native full screen", {}},
        {"busy position write", {.nextPositionStatuses = {ax::cannotComplete}}, false,
         MoveError::position(ax::cannotComplete), "could not set position (AXError -25204)",
         {"setSize 500x400", "setPosition 20,40"}},
        {"both size writes fail", {.nextSizeStatuses = {ax::failure, ax::invalidElement}}, false,
         MoveError::size(ax::invalidElement), "could not set size (AXError -25202)",
         {"setSize 500x400", "setPosition 20,40", "setSize 500x400"}},
        {"one size write is enough", {.nextSizeStatuses = {ax::failure}}, false, std::nullopt, "",
         {"setSize 500x400", "setPosition 20,40", "setSize 500x400"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AXWindow w = addWindow({.frame = {300, 300, 800, 600}, .fullScreen = row.fullScreen});
        desktop.faults(w.element()) = row.faults;
        auto error = write(w, {20, 40, 500, 400});
        EXPECT_EQ(error, row.error);
        if (error)
            EXPECT_EQ(error->description(), row.message);
        else
            EXPECT_EQ(desktop.frameOf(w.element()), (Rect{20, 40, 500, 400}));
        EXPECT_EQ(writes(w), row.writes);
    }
}

TEST_F(FrameWriterTest, AFrameThatCannotBeWrittenNeverReachesTheWindow)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Rect targets[] = {{nan, 40, 500, 400}, {20, 40, inf, 400}, {20, 40, 500, -1}, Rect::null()};
    AXWindow w = addWindow({});
    for (const Rect& target : targets) {
        SCOPED_TRACE(::testing::PrintToString(target));
        EXPECT_EQ(write(w, target, Rect{0, 33, 1512, 949}), MoveError::position(ax::failure));
    }
    EXPECT_TRUE(writes(w).empty());
}

TEST_F(FrameWriterTest, AWindowThatMovesPartWayGetsOneMorePositionWrite)
{
    AXWindow w = addWindow({.frame = {100, 100, 500, 400}});
    desktop.faults(w.element()).moveFraction = 0.5;
    EXPECT_EQ(write(w, {0, 33, 500, 400}), std::nullopt);
    EXPECT_EQ(writes(w), (std::vector<std::string>{"setSize 500x400", "setPosition 0,33", "setSize 500x400",
                                                   "setPosition 0,33"}));
    EXPECT_EQ(desktop.frameOf(w.element()), (Rect{25, 50, 500, 400}));
}

TEST_F(FrameWriterTest, RetriesOnlyWhileTheWindowFallsShortAndAtMostThreeTimes)
{
    struct Row {
        const char* name;
        sim::WindowSpec spec;
        sim::WindowFaults faults;
        int retries;
    };
    const Row rows[] = {
        // Character cells leave the window a little short, but above 90 %: good enough.
        {"terminal cells", {.sizeIncrement = Size{7, 15}}, {}, 0},
        {"ignores size writes", {}, {.ignoreSize = true}, 3},
    };
    const Rect target{0, 33, 1000, 500};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sim::WindowSpec spec = row.spec;
        spec.frame = {0, 33, 400, 300};
        AXWindow w = addWindow(spec);
        desktop.faults(w.element()) = row.faults;
        EXPECT_EQ(write(w, target), std::nullopt);

        // Neither ends within 4 points of the target, so both get the position fix first.
        std::vector<std::string> expected{"setSize 1000x500", "setPosition 0,33", "setSize 1000x500",
                                          "setPosition 0,33"};
        for (int i = 0; i < row.retries; ++i) {
            expected.push_back("setPosition 0,33");
            expected.push_back("setSize 1000x500");
        }
        EXPECT_EQ(writes(w), expected);
        EXPECT_EQ(took, row.retries * seconds(0.06)) << "each retry after its pause on the loop";
    }
}

TEST_F(FrameWriterTest, AWindowThatStaysTooLargeKeepsToTheEdgeItBelongsTo)
{
    const Rect bounds{0, 33, 1512, 949};
    struct Row {
        const char* name;
        Rect target;
        std::optional<Rect> within;
        Rect expected;
    };
    const Row rows[] = {
        // Right half: keep the right edge on the display's right edge instead of hanging over it.
        {"at the right edge", {756, 33, 756, 949}, bounds, {512, 33, 1000, 949}},
        {"at the left edge", {0, 33, 504, 949}, bounds, {0, 33, 1000, 949}},
        // Centre third: at neither edge, centred on the target.
        {"at neither edge", {504, 33, 504, 949}, bounds, {256, 33, 1000, 949}},
        {"without bounds it stays put", {756, 33, 756, 949}, std::nullopt, {756, 33, 1000, 949}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AXWindow w = addWindow({.frame = {200, 200, 1100, 600}, .minSize = Size{1000, 300}});
        EXPECT_EQ(write(w, row.target, row.within), std::nullopt);
        EXPECT_EQ(desktop.frameOf(w.element()), row.expected);
    }
}

TEST_F(FrameWriterTest, AWindowOfOneSizeIsOnlyMovedAndNeverWaitedFor)
{
    const Rect bounds{0, 33, 1512, 949};
    AXWindow w = addWindow({.frame = {300, 300, 400, 300}, .minSize = Size{400, 300}, .maxSize = Size{400, 300}});
    EXPECT_EQ(write(w, {756, 33, 756, 949}, bounds), std::nullopt);
    EXPECT_EQ(writes(w), (std::vector<std::string>{"setPosition 756,33"}));
    EXPECT_EQ(desktop.frameOf(w.element()), (Rect{756, 33, 400, 300}));
    EXPECT_EQ(took, Duration::zero());

    // Larger than the target, it keeps to the edge the target lies on, as any window would.
    AXWindow wide = addWindow({.frame = {300, 300, 1000, 300}, .minSize = Size{1000, 300}, .maxSize = Size{1000, 300}});
    EXPECT_EQ(write(wide, {756, 33, 756, 949}, bounds), std::nullopt);
    EXPECT_EQ(desktop.frameOf(wide.element()), (Rect{512, 33, 1000, 300}));
    EXPECT_EQ(took, Duration::zero());
}

TEST_F(FrameWriterTest, EachStepWaitsForTheAnswerToTheWritesBeforeIt)
{
    // A busy manager carries out every write 80 ms after it was sent. The window is read only
    // once it has answered (a read before would see the old frame and take it for a refusal),
    // and the next writes follow that answer; the loop goes on meanwhile.
    AXWindow w = addWindow({.frame = {100, 100, 500, 400}});
    desktop.faults(w.element()) = {.moveFraction = 0.5, .answersAfter = seconds(0.08)};
    FrameWriter writer(w, {0, 33, 500, 400}, std::nullopt, 6);
    ASSERT_EQ(writer.start(time.monotonicNow()), std::nullopt);
    bool done = false;
    spawn(time, runFrameWriter(desktop, time, time, std::move(writer)), [&] { done = true; });
    EXPECT_EQ(desktop.frameOf(w.element()), (Rect{100, 100, 500, 400})) << "nothing carried out yet";
    EXPECT_EQ(writes(w).size(), 3u);
    time.advance(seconds(0.079));
    EXPECT_EQ(writes(w).size(), 3u) << "no second position before the first answer";
    time.advance(seconds(0.001));
    EXPECT_EQ(writes(w).size(), 4u);
    EXPECT_FALSE(done);
    time.advance(seconds(0.08));
    EXPECT_TRUE(done);
    EXPECT_EQ(desktop.frameOf(w.element()), (Rect{25, 50, 500, 400}));

    // An answer that never comes is waited for two seconds, then the window is taken as it is,
    // and nothing more is asked of a manager that does not answer.
    AXWindow silent = addWindow({.frame = {100, 100, 500, 400}});
    desktop.faults(silent.element()) = {.answersAfter = seconds(60)};
    EXPECT_EQ(write(silent, {0, 33, 500, 400}), std::nullopt);
    EXPECT_EQ(took, seconds(2.0));
    EXPECT_EQ(writes(silent), (std::vector<std::string>{"setSize 500x400", "setPosition 0,33", "setSize 500x400"}));
}

} // namespace
} // namespace panefit
