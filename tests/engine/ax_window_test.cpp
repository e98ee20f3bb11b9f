#include "engine/ax_window.h"

#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace panefit {
namespace {

using testing::DesktopFixture;

class AXWindowTest : public DesktopFixture {
protected:
    AXWindowTest() { addLaptop(); }

    // A front application with one window built from `spec`.
    AXWindow addWindow(sim::WindowSpec spec)
    {
        Pid pid = desktop.addApplication({.name = "Editor", .frontmost = true, .windows = {spec}});
        return AXWindow(desktop, desktop.windowsOf(pid).front(), pid);
    }

    std::vector<std::string> writes(const AXWindow& w) { return desktop.writesTo(w.element()); }
};

// ---------- reads ----------

TEST_F(AXWindowTest, ReadsFallBackInsteadOfFailing)
{
    struct Row {
        const char* name;
        sim::WindowSpec spec;
        std::string title;
        bool isWindow;
        bool isStandard;
    };
    const Row rows[] = {
        {"ordinary", {.title = "Notes"}, "Notes", true, true},
        {"no title", {.title = std::nullopt}, "", true, true},
        {"title that is not UTF-8", {.title = "Caf\xe9 \xf5\x80 ok"}, "Caf\uFFFD \uFFFD\uFFFD ok", true, true},
        {"no subrole counts as standard", {.subrole = std::nullopt}, "", true, true},
        {"dialog", {.subrole = "AXDialog"}, "", true, false},
        {"not a window", {.role = "AXSheet"}, "", false, true},
        {"no role", {.role = std::nullopt}, "", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AXWindow w = addWindow(row.spec);
        EXPECT_EQ(w.title(), row.title);
        EXPECT_EQ(w.isWindow(), row.isWindow);
        EXPECT_EQ(w.isStandard(), row.isStandard);
        EXPECT_EQ(w.frame(), row.spec.frame);
        EXPECT_FALSE(w.isFullScreen());
    }
}

TEST_F(AXWindowTest, AGoneWindowHasNoFrameAndTheAppNameFallsBackToThePid)
{
    AXWindow w = addWindow({.frame = {10, 40, 500, 400}});
    EXPECT_EQ(w.appName(desktop), "Editor");
    desktop.closeWindow(w.element());
    EXPECT_EQ(w.frame(), std::nullopt);

    Pid nameless = desktop.addApplication({});
    AXWindow orphan(desktop, Element{987654}, nameless);
    EXPECT_EQ(orphan.appName(desktop), "pid " + std::to_string(nameless));
    EXPECT_EQ(AXWindow(desktop, Element{1}, 4242).appName(desktop), "pid 4242");
}

TEST_F(AXWindowTest, HandlesAreEqualByWindowWhateverTheirPid)
{
    AXWindow w = addWindow({});
    AXWindow sameWindowOtherPid(desktop, w.element(), w.pid() + 1);
    EXPECT_EQ(w, sameWindowOtherPid);
    std::unordered_set<AXWindow> set{w};
    EXPECT_TRUE(set.contains(sameWindowOtherPid));
    EXPECT_NE(w, AXWindow(desktop, Element{w.element().id + 1000}, w.pid()));
}

TEST_F(AXWindowTest, WindowsOfAnAppAreItsStandardVisibleWindowsInItsOrder)
{
    Pid pid = desktop.addApplication({.name = "Editor",
                                      .windows = {
                                          {.title = "front"},
                                          {.title = "minimized", .minimized = true},
                                          {.title = "dialog", .subrole = "AXDialog"},
                                          {.title = "no subrole", .subrole = std::nullopt},
                                          {.title = "sheet", .role = "AXSheet"},
                                          {.title = "back"},
                                      }});
    std::vector<std::string> titles;
    for (const auto& w : AXWindow::windows(desktop, pid)) {
        EXPECT_EQ(w.pid(), pid);
        titles.push_back(w.title());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"front", "no subrole", "back"}));

    desktop.setResponding(pid, false);
    EXPECT_TRUE(AXWindow::windows(desktop, pid).empty());
}

TEST_F(AXWindowTest, FocusedWindowReportsWhyThereIsNone)
{
    desktop.setFrontmostApplication(std::nullopt);
    auto none = AXWindow::focusedWindow(desktop, desktop);
    EXPECT_EQ(none.window, std::nullopt);
    EXPECT_EQ(none.status, ax::noValue);

    AXWindow w = addWindow({});
    auto focused = AXWindow::focusedWindow(desktop, desktop);
    EXPECT_EQ(focused.window, w);
    EXPECT_EQ(focused.status, ax::success);

    desktop.closeWindow(w.element());
    auto closed = AXWindow::focusedWindow(desktop, desktop);
    EXPECT_EQ(closed.window, std::nullopt);
    EXPECT_EQ(closed.status, ax::success);

    AXWindow busy = addWindow({});
    desktop.setResponding(busy.pid(), false);
    auto silent = AXWindow::focusedWindow(desktop, desktop);
    EXPECT_EQ(silent.window, std::nullopt);
    EXPECT_EQ(silent.status, ax::cannotComplete);
}

// ---------- the frame writer ----------

TEST_F(AXWindowTest, WritesSizePositionSizeAndStopsWhenTheWindowArrived)
{
    AXWindow w = addWindow({.frame = {300, 300, 400, 300}});
    EXPECT_EQ(w.setFrame({10, 35, 746, 937}, Rect{0, 33, 1512, 949}, 6, time), std::nullopt);
    EXPECT_EQ(writes(w), (std::vector<std::string>{"setSize 746x937", "setPosition 10,35", "setSize 746x937"}));
    EXPECT_EQ(desktop.frameOf(w.element()), (Rect{10, 35, 746, 937}));
    EXPECT_EQ(time.elapsed(), Duration::zero());
}

TEST_F(AXWindowTest, FailedWritesGiveTheErrorsPeopleRead)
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
        auto error = w.setFrame({20, 40, 500, 400}, std::nullopt, 6, time);
        EXPECT_EQ(error, row.error);
        if (error)
            EXPECT_EQ(error->description(), row.message);
        else
            EXPECT_EQ(desktop.frameOf(w.element()), (Rect{20, 40, 500, 400}));
        EXPECT_EQ(writes(w), row.writes);
    }
}

TEST_F(AXWindowTest, AFrameThatCannotBeWrittenNeverReachesTheWindow)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Rect targets[] = {{nan, 40, 500, 400}, {20, 40, inf, 400}, {20, 40, 500, -1}, Rect::null()};
    AXWindow w = addWindow({});
    for (const Rect& target : targets) {
        SCOPED_TRACE(::testing::PrintToString(target));
        EXPECT_EQ(w.setFrame(target, Rect{0, 33, 1512, 949}, 6, time), MoveError::position(ax::failure));
    }
    EXPECT_TRUE(writes(w).empty());
}

TEST_F(AXWindowTest, AWindowThatMovesPartWayGetsOneMorePositionWrite)
{
    AXWindow w = addWindow({.frame = {100, 100, 500, 400}});
    desktop.faults(w.element()).moveFraction = 0.5;
    EXPECT_EQ(w.setFrame({0, 33, 500, 400}, std::nullopt, 6, time), std::nullopt);
    EXPECT_EQ(writes(w), (std::vector<std::string>{"setSize 500x400", "setPosition 0,33", "setSize 500x400",
                                                   "setPosition 0,33"}));
    EXPECT_EQ(desktop.frameOf(w.element()), (Rect{25, 50, 500, 400}));
}

TEST_F(AXWindowTest, RetriesOnlyWhileTheWindowFallsShortAndAtMostThreeTimes)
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
        const Duration before = time.elapsed();
        EXPECT_EQ(w.setFrame(target, std::nullopt, 6, time), std::nullopt);

        // Neither ends within 4 points of the target, so both get the position fix first.
        std::vector<std::string> expected{"setSize 1000x500", "setPosition 0,33", "setSize 1000x500",
                                          "setPosition 0,33"};
        for (int i = 0; i < row.retries; ++i) {
            expected.push_back("setPosition 0,33");
            expected.push_back("setSize 1000x500");
        }
        EXPECT_EQ(writes(w), expected);
        EXPECT_EQ(time.elapsed() - before, row.retries * seconds(0.06));
    }
}

TEST_F(AXWindowTest, AWindowThatStaysTooLargeKeepsToTheEdgeItBelongsTo)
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
        EXPECT_EQ(w.setFrame(row.target, row.within, 6, time), std::nullopt);
        EXPECT_EQ(desktop.frameOf(w.element()), row.expected);
    }
}

TEST_F(AXWindowTest, AWindowOfOneSizeIsOnlyMovedAndNeverWaitedFor)
{
    const Rect bounds{0, 33, 1512, 949};
    AXWindow w = addWindow({.frame = {300, 300, 400, 300}, .minSize = Size{400, 300}, .maxSize = Size{400, 300}});
    EXPECT_EQ(w.setFrame({756, 33, 756, 949}, bounds, 6, time), std::nullopt);
    EXPECT_EQ(writes(w), (std::vector<std::string>{"setPosition 756,33"}));
    EXPECT_EQ(desktop.frameOf(w.element()), (Rect{756, 33, 400, 300}));
    EXPECT_EQ(time.elapsed(), Duration::zero());

    // Larger than the target, it keeps to the edge the target lies on, as any window would.
    AXWindow wide = addWindow({.frame = {300, 300, 1000, 300}, .minSize = Size{1000, 300}, .maxSize = Size{1000, 300}});
    EXPECT_EQ(wide.setFrame({756, 33, 756, 949}, bounds, 6, time), std::nullopt);
    EXPECT_EQ(desktop.frameOf(wide.element()), (Rect{512, 33, 1000, 300}));
    EXPECT_EQ(time.elapsed(), Duration::zero());
}

// ---------- bringing windows forward ----------

TEST_F(AXWindowTest, BringingOneWindowForwardNeedsThePlatformsHelp)
{
    AXWindow back = addWindow({.title = "back"});
    AXWindow front = addWindow({.title = "front"});
    ASSERT_EQ(desktop.stacking().front(), front.element());

    desktop.setBringToFrontAloneSupported(false);
    EXPECT_FALSE(back.bringToFrontAlone());
    EXPECT_EQ(desktop.stacking().front(), front.element());
    EXPECT_EQ(desktop.countCalls("raise", back.element()), 0);

    desktop.setBringToFrontAloneSupported(true);
    EXPECT_TRUE(back.bringToFrontAlone());
    EXPECT_EQ(desktop.stacking().front(), back.element());
}

TEST_F(AXWindowTest, MakingMainFocusesTheWindowWithinItsApplication)
{
    Pid pid = desktop.addApplication({.name = "Editor", .frontmost = true, .windows = {{.title = "a"}, {.title = "b"}}});
    AXWindow second(desktop, desktop.windowsOf(pid).back(), pid);
    second.makeMain();
    EXPECT_EQ(desktop.app(pid)->mainWindow, second.element());
    EXPECT_EQ(desktop.app(pid)->focusedWindow, second.element());

    Pid other = desktop.addApplication({.name = "Other", .frontmost = true, .windows = {{}}});
    ASSERT_EQ(desktop.frontmostPid(), other);
    AXWindow::bringForward(desktop, desktop, pid);
    EXPECT_EQ(desktop.frontmostPid(), pid);
    EXPECT_EQ(desktop.focusedElement(), second.element());
}

} // namespace
} // namespace panefit
