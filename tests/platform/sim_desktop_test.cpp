// The simulated desktop's displays, trust and tool runner.

#include "platform/sim/sim_desktop.h"

#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

namespace panefit::sim {
namespace {

using testing::DesktopFixture;

class SimDisplaysTest : public DesktopFixture {};

TEST_F(SimDisplaysTest, ReportsBottomLeftFramesWithThePrimaryFirst)
{
    // Added before the primary, left of and above it: listed after it, and flipped about the
    // primary's height.
    desktop.addDisplay({.name = "Left", .frame = {-1920, -300, 1920, 1080}});
    auto primary = addLaptop("Laptop");

    auto screens = desktop.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].name, "Laptop");
    // The identifier returned on adding is the one the display is listed under, whatever its place
    // in the list.
    EXPECT_EQ(screens[0].displayID, primary);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1512, 982}));
    // The visible frame is 33 points shorter but still starts at y 0. With y counted from the
    // bottom, the reserved strip is therefore at the top.
    EXPECT_EQ(screens[0].visibleFrame, (Rect{0, 0, 1512, 949}));
    // Top-left (-1920, -300, 1920, 1080): its bottom edge is 780 below the origin, so its
    // bottom-left y is 982 - 780 = 202.
    EXPECT_EQ(screens[1].frame, (Rect{-1920, 202, 1920, 1080}));
    // Nothing is reserved on this display, so both frames are equal.
    EXPECT_EQ(screens[1].visibleFrame, screens[1].frame);
}

TEST_F(SimDisplaysTest, AnotherPrimaryMovesTheOriginAndEveryWindow)
{
    addLaptop();
    // The monitor's top edge is 98 points above the laptop's, so making it primary shifts both
    // axes.
    auto monitor = addMonitor({1512, -98});
    auto [pid, window] = addFrontApp("org.example.Editor", "Editor", {1600, 0, 800, 600});

    // The monitor's corner (1512, -98) becomes the origin, so everything moves by (-1512, +98).
    // The window at (1600, 0) lands at (88, 98) without moving on the glass.
    desktop.setPrimaryDisplay(monitor);

    auto screens = desktop.screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1920, 1080}));
    // The laptop's top-left is now (-1512, 98); its bottom edge 1080 lies at bottom-left y 0.
    EXPECT_EQ(screens[1].frame, (Rect{-1512, 0, 1512, 982}));
    EXPECT_EQ(desktop.frameOf(window), (Rect{88, 98, 800, 600}));
    EXPECT_EQ(desktop.position(window).value, (Point{88, 98}));
}

TEST_F(SimDisplaysTest, PrimaryAwayFromTheOriginIsReportedRelativeToItsCorner)
{
    // As X11 reports a primary monitor that is not at the root origin.
    desktop.addDisplay({.frame = {100, 50, 1920, 1080}});
    // The window is at (200, 100) in the test's coordinates. Less the primary's corner (100, 50),
    // window access reports it at (100, 50).
    auto [pid, window] = addFrontApp("org.example.Editor", "Editor", {200, 100, 800, 600});

    EXPECT_EQ(desktop.screens().at(0).frame, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(desktop.position(window).value, (Point{100, 50}));
    // Writes use the same relative coordinates as reads, so (0, 0) means the primary's corner,
    // which is (100, 50) to the test.
    EXPECT_EQ(desktop.setPosition(window, {0, 0}), ax::success);
    EXPECT_EQ(desktop.frameOf(window).origin(), (Point{100, 50})) << "inspection keeps the test's coordinates";
    // The on-screen list is relative to the primary too, so its bounds can be compared with what
    // position() returns.
    EXPECT_EQ(desktop.onScreenWindows()->at(0).bounds, (Rect{0, 0, 800, 600}));
}

TEST_F(SimDisplaysTest, ChangesAreAnnouncedOnTheSchedulerToCurrentObservers)
{
    addLaptop();
    int calls = 0;
    auto subscription = desktop.observeChanges([&] { ++calls; });
    auto monitor = addMonitor({1512, 0});
    EXPECT_EQ(calls, 0) << "notices arrive on the main thread, not inside the change";
    // Runs the queued notice. Until then an observer has not heard of the monitor, although it is
    // already added.
    time.runUntilIdle();
    EXPECT_EQ(calls, 1);

    desktop.setDisplayFrame(monitor, {1512, 0, 2560, 1440});
    // Dropped after the change but before its notice is delivered, so a notice already waiting
    // must not reach the observer either.
    subscription.reset();
    time.runUntilIdle();
    EXPECT_EQ(calls, 1) << "a dropped subscription is never called again";
}

TEST_F(SimDisplaysTest, RemovingThePrimaryPromotesTheNextDisplay)
{
    auto laptop = addLaptop();
    addMonitor({-1920, 0});
    // The remaining monitor becomes primary and its corner the new origin, so its frame starts at
    // (0, 0) instead of x -1920.
    desktop.removeDisplay(laptop);

    auto screens = desktop.screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, (Rect{0, 0, 1920, 1080}));
    // Removing the last display is allowed and leaves an empty list, with no display to promote.
    desktop.removeDisplay(screens[0].displayID);
    EXPECT_TRUE(desktop.screens().empty());
}

class SimTrustTest : public DesktopFixture {};

TEST_F(SimTrustTest, PromptGrantsOnlyWhenTheUserWould)
{
    desktop.setTrusted(false);
    // A refused prompt still counts as a request, which is why the count below is 2.
    EXPECT_FALSE(desktop.requestTrust());
    desktop.setPromptGrants(true);
    EXPECT_TRUE(desktop.requestTrust());
    EXPECT_TRUE(desktop.isTrusted());
    EXPECT_EQ(desktop.trustRequestCount(), 2);
}

TEST_F(SimTrustTest, StaleEntryResetNamesTheIdentifierAndTheToolRunsAsConfigured)
{
    // With no reset configured there is nothing to run, so the result is empty.
    EXPECT_FALSE(desktop.staleEntryReset("org.example.panefit"));
    desktop.setStaleEntryReset(StaleEntryReset{"/usr/bin/reset-permission", {"reset", "Accessibility"}});
    auto reset = desktop.staleEntryReset("org.example.panefit");
    ASSERT_TRUE(reset);
    // The identifier is appended after the configured arguments, so the configuration does not
    // need to know the application.
    EXPECT_EQ(reset->arguments, (std::vector<std::string>{"reset", "Accessibility", "org.example.panefit"}));

    // Started and exit status are separate: this tool runs but ends with status 1, which differs
    // from one that could not be started.
    desktop.setToolResult("/usr/bin/reset-permission", {true, 1});
    ToolResult result = desktop.run(reset->executable, reset->arguments);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 1);
    ASSERT_EQ(desktop.toolCalls().size(), 1u);
    // The call is recorded with the exact executable and arguments, even though the tool reported
    // a non-zero status.
    EXPECT_EQ(desktop.toolCalls()[0], (ToolCall{reset->executable, reset->arguments}));
}

} // namespace
} // namespace panefit::sim
