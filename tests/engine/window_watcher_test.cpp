/*
 * Checks which window frames the watcher remembers as the original ones, and when it reads and
 * drops them. Tests change a simulated desktop, advance a simulated clock and then ask for a
 * window's original frame. Windows open at the start are read at once, a window opened later after
 * 0.4 s, and those of a newly launched application after 2 s. An application's quitting clears its
 * entries, and a full table is pruned with a diagnostic line.
 */
#include "engine/window_watcher.h"

#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace panefit {
namespace {

using testing::DesktopFixture;

class WindowWatcherTest : public DesktopFixture {
protected:
    // Leaves the watcher unstarted, so that a test can first set up applications and permission
    // and then choose the moment of the snapshot.
    WindowWatcherTest()
    {
        addLaptop();
        watcher.onDiagnostic = [this](const std::string& line) { diagnostics.push_back(line); };
    }

    // Asks the desktop for the window's process and falls back to 0 if that fails. Tests that
    // query after an application quit therefore build the AXWindow beforehand, while the process
    // is known.
    std::optional<Rect> original(Element window)
    {
        auto pid = desktop.pid(window);
        return watcher.original(AXWindow(desktop, window, pid.value_or(0)));
    }

    // An application's window that opens after watching started, announced like a real one.
    Element openLater(Pid pid, const Rect& frame, const char* subrole = "AXStandardWindow")
    {
        return desktop.addWindow(pid, {.frame = frame, .subrole = std::string(subrole)});
    }

    WindowWatcher watcher{desktop, desktop, desktop, time};
    std::vector<std::string> diagnostics;
};

TEST_F(WindowWatcherTest, StartingRemembersTheStandardWindowsOfWatchedApplications)
{
    // One ordinary window, one dialog and one minimized window: only the first is expected to be
    // remembered, although the third has the standard subrole too.
    Pid editor = desktop.addApplication({.name = "Editor",
                                         .windows = {{.frame = {10, 40, 500, 400}},
                                                     {.frame = {20, 50, 300, 200}, .subrole = "AXDialog"},
                                                     {.frame = {30, 60, 500, 400}, .minimized = true}}});
    Pid panel = desktop.addApplication(
        {.name = "Panel", .activationPolicy = ActivationPolicy::accessory, .windows = {{.frame = {0, 0, 100, 30}}}});
    // Panefit itself is watched whatever its policy.
    Pid self = desktop.addApplication({.pid = desktop.ownPid(),
                                       .activationPolicy = ActivationPolicy::accessory,
                                       .windows = {{.frame = {200, 200, 640, 480}}}});
    // The clock is not advanced afterwards, so the first snapshot has to be complete when this
    // call returns.
    watcher.start();

    const auto editorWindows = desktop.windowsOf(editor);
    EXPECT_EQ(original(editorWindows[0]), (Rect{10, 40, 500, 400}));
    EXPECT_EQ(original(editorWindows[1]), std::nullopt);
    EXPECT_EQ(original(editorWindows[2]), std::nullopt);
    EXPECT_EQ(original(desktop.windowsOf(panel).front()), std::nullopt);
    EXPECT_EQ(original(desktop.windowsOf(self).front()), (Rect{200, 200, 640, 480}));
}

TEST_F(WindowWatcherTest, ANewWindowIsReadOnceItHadTimeToSettleAndNeverAgain)
{
    Pid editor = desktop.addApplication({.name = "Editor"});
    watcher.start();

    Element window = openLater(editor, {0, 33, 400, 300});
    Element dialog = openLater(editor, {50, 80, 300, 200}, "AXDialog");
    time.advance(seconds(0.2));
    // The application places its window right after creating it.
    desktop.setWindowFrame(window, {100, 133, 640, 480});
    // Now 0.39 s after opening, just short of the 0.4 s delay. The next step reaches it, and the
    // frame read is the one set at 0.2 s, not the opening one.
    time.advance(seconds(0.19));
    EXPECT_EQ(original(window), std::nullopt);
    time.advance(seconds(0.01));
    EXPECT_EQ(original(window), (Rect{100, 133, 640, 480}));
    EXPECT_EQ(original(dialog), std::nullopt);

    desktop.setWindowFrame(window, {0, 33, 756, 949});
    // Neither the later move nor a fresh start may replace a frame already remembered, or the
    // original position would be lost.
    watcher.restart();
    time.advance(seconds(5));
    EXPECT_EQ(original(window), (Rect{100, 133, 640, 480}));
}

TEST_F(WindowWatcherTest, ALaunchedApplicationIsSnapshottedTwoSecondsLater)
{
    watcher.start();
    Pid launched = desktop.addApplication({.name = "Terminal", .windows = {{.frame = {5, 40, 700, 500}}}});
    Element atLaunch = desktop.windowsOf(launched).front();
    // Stops 0.1 s short of the two-second delay, to show that the launch itself does not trigger
    // the read.
    time.advance(seconds(1.9));
    EXPECT_EQ(original(atLaunch), std::nullopt);
    time.advance(seconds(0.1));
    EXPECT_EQ(original(atLaunch), (Rect{5, 40, 700, 500}));

    // Its later windows are announced to the watcher from its launch on.
    Element later = openLater(launched, {60, 90, 500, 400});
    time.advance(seconds(0.4));
    EXPECT_EQ(original(later), (Rect{60, 90, 500, 400}));

    // An accessory application that starts is not watched.
    Pid accessory = desktop.addApplication(
        {.name = "Helper", .activationPolicy = ActivationPolicy::accessory, .windows = {{.frame = {1, 40, 200, 100}}}});
    // Longer than both the launch delay and the new-window delay, so a missing entry cannot just
    // mean that it was too early.
    time.advance(seconds(3));
    EXPECT_EQ(original(desktop.windowsOf(accessory).front()), std::nullopt);
}

TEST_F(WindowWatcherTest, QuittingForgetsEveryWindowOfTheApplication)
{
    Pid editor = desktop.addApplication({.name = "Editor", .windows = {{.frame = {10, 40, 500, 400}}, {}}});
    Pid other = desktop.addApplication({.name = "Other", .windows = {{.frame = {70, 80, 500, 400}}}});
    watcher.start();
    const auto windows = desktop.windowsOf(editor);
    const AXWindow first(desktop, windows[0], editor);
    // Without an entry to begin with, the empty answer after quitting would prove nothing.
    ASSERT_TRUE(watcher.original(first));

    desktop.quitApplication(editor);
    // Lets the quit notice reach the watcher before the table is queried.
    time.runUntilIdle();
    EXPECT_EQ(watcher.original(first), std::nullopt);
    EXPECT_EQ(watcher.original(AXWindow(desktop, windows[1], editor)), std::nullopt);
    EXPECT_EQ(original(desktop.windowsOf(other).front()), (Rect{70, 80, 500, 400}));
}

TEST_F(WindowWatcherTest, WithoutThePermissionNothingIsWatchedUntilARestart)
{
    desktop.setTrusted(false);
    Pid editor = desktop.addApplication({.name = "Editor", .windows = {{.frame = {10, 40, 500, 400}}}});
    watcher.start();
    Pid launched = desktop.addApplication({.name = "Terminal", .windows = {{.frame = {5, 40, 700, 500}}}});
    time.advance(seconds(3));
    EXPECT_EQ(original(desktop.windowsOf(editor).front()), std::nullopt);
    EXPECT_EQ(original(desktop.windowsOf(launched).front()), std::nullopt);
    // Missing entries alone could come from failed reads; the call count shows that no
    // registration was even tried.
    EXPECT_EQ(desktop.countCalls("observeWindowCreated"), 0);

    desktop.setTrusted(true);
    // The application launched in the meantime now counts as already running, so its window is
    // read at once, without the two-second wait.
    watcher.restart();
    const AXWindow editorWindow(desktop, desktop.windowsOf(editor).front(), editor);
    EXPECT_EQ(watcher.original(editorWindow), (Rect{10, 40, 500, 400}));
    EXPECT_EQ(original(desktop.windowsOf(launched).front()), (Rect{5, 40, 700, 500}));
    // The quit registration was made by the restart.
    desktop.quitApplication(editor);
    time.runUntilIdle();
    EXPECT_EQ(watcher.original(editorWindow), std::nullopt);
}

TEST_F(WindowWatcherTest, TheTableIsPrunedOnceItHoldsMoreThan4000Windows)
{
    struct Row {
        const char* name;
        int closedBeforeTheLast;
        std::string diagnostic;
    };
    // Each row ends with 4000 windows from the start plus one more, 4001 entries. With none closed
    // the table is cut to 2000; with 10 closed, dropping those leaves 4001-10=3991, and no open
    // window has to go.
    const Row rows[] = {
        {"every window still open: cut to 2000", 0, "window watcher pruned to 2000"},
        {"closed windows make room", 10, "window watcher pruned to 3991"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        diagnostics.clear();
        // A new watcher gives each row an empty table. The fixture's own watcher is not started
        // here.
        auto watcherUnderTest = std::make_unique<WindowWatcher>(desktop, desktop, desktop, time);
        watcherUnderTest->onDiagnostic = [this](const std::string& line) { diagnostics.push_back(line); };
        Pid app = desktop.addApplication(
            {.name = "Many", .windows = std::vector<sim::WindowSpec>(4000, sim::WindowSpec{})});
        watcherUnderTest->start();
        // Exactly 4000 entries are still within the limit.
        EXPECT_TRUE(diagnostics.empty());

        const auto windows = desktop.windowsOf(app);
        // Closing does not remove the entries by itself: they still count towards the limit until
        // the pruning finds them.
        for (int i = 0; i < row.closedBeforeTheLast; ++i)
            desktop.closeWindow(windows[i]);
        openLater(app, {0, 33, 400, 300});
        time.advance(seconds(0.4));
        EXPECT_EQ(diagnostics, std::vector<std::string>{row.diagnostic});
        // Otherwise the next row's watcher would also find these windows at its start, and its
        // counts would be wrong.
        desktop.quitApplication(app);
        time.runUntilIdle();
    }
}

TEST_F(WindowWatcherTest, PendingDelaysOutliveNoWatcher)
{
    Pid editor = desktop.addApplication({.name = "Editor"});
    // Held by pointer so that the test can destroy it while its delays are pending.
    auto shortLived = std::make_unique<WindowWatcher>(desktop, desktop, desktop, time);
    shortLived->start();
    // Starts the 0.4 s delay of a new window; the launch that follows adds the two-second one.
    openLater(editor, {0, 33, 400, 300});
    desktop.addApplication({.name = "Terminal", .windows = {{}}});
    time.runUntilIdle();
    shortLived.reset();
    // Passes the end of both delays after the watcher is gone. A callback that still used it would
    // touch freed memory, so getting through this step is the whole check.
    time.advance(seconds(3));
    SUCCEED();
}

} // namespace
} // namespace panefit
