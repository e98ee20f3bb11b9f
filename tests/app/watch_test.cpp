/*
 * Checks three things the delegate watches while it runs: the connected displays, the permission
 * to move windows, and rival window managers. Each test changes the simulated desktop, moves the
 * test clock and compares the recorded events and posted notifications with exact lists. Where
 * only later reactions matter, forget() comes after launch so that the lines of the launch itself
 * do not count. Timing is part of what is checked: a layout follows two seconds after the last
 * display change, and a granted permission is noticed within one.
 */
#include "shell_fixture.h"

#include "engine/key_combo.h"

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Names and sizes must equal those of the displays the tests connect, since a layout applies
// itself only when its display list matches what is connected.
const DisplayKey laptopKey{"Built-in Display", 1512, 982};
const DisplayKey dellKey{"DELL U2720Q", 1920, 1080};

class DisplayWatchTest : public ShellFixture {
protected:
    std::vector<std::string> autoApplies()
    {
        std::vector<std::string> out;
        for (const std::string& line : events("layout")) {
            // Lines such as "applied Desk" share the category, so the prefix keeps only the starts
            // of automatic applies.
            if (line.starts_with("auto-applying "))
                out.push_back(line);
        }
        return out;
    }
    // A layout that applies itself when the laptop and the Dell monitor are connected.
    WindowLayout deskLayout(const std::string& name, std::vector<DisplayKey> displays)
    {
        WindowLayout l = sampleLayout(name);
        l.displays = std::move(displays);
        l.applyOnConnect = true;
        return l;
    }
    void launchWith(const std::vector<WindowLayout>& layouts)
    {
        standardDesk();
        writeSettings(finishedOnboarding());
        // The layouts must be on disk before launch for the delegate to know them when the
        // displays change.
        writeLayouts(layouts);
        launch();
        forget();
    }
};

TEST_F(DisplayWatchTest, ABurstAppliesOnce2SecondsAfterTheLastChange)
{
    launchWith({deskLayout("Desk", {laptopKey, dellKey})});
    const auto dell = addMonitor({1512, 0});
    time.advance(seconds(1));
    desktop.removeDisplay(dell);
    time.advance(seconds(1));
    addMonitor({1512, 0});
    // The changes fall at 0, 1 and 2 s, so the clock now reads 3.9 s, 1.9 s after the last one. A
    // timer that did not restart with each change would have fired by now.
    time.advance(seconds(1.9));
    // Each change is recorded as it happens; only the reaction waits for things to settle.
    EXPECT_THAT(events("screens"), ElementsAre("Built-in Display 1512×982, DELL U2720Q 1920×1080",
                                               "Built-in Display 1512×982",
                                               "Built-in Display 1512×982, DELL U2720Q 1920×1080"));
    EXPECT_THAT(events("layout"), IsEmpty());
    time.advance(seconds(0.1));
    EXPECT_THAT(autoApplies(), ElementsAre("auto-applying Desk for Built-in Display + DELL U2720Q"));
    // Leftover timers from the first two changes would show up here as further applies.
    time.advance(seconds(10));
    EXPECT_THAT(autoApplies(), SizeIs(1));
}

TEST_F(DisplayWatchTest, AnEqualSignatureDoesNothing)
{
    // This layout fits the laptop alone, so it would apply if the change below counted as a new
    // set of displays.
    launchWith({deskLayout("Laptop", {laptopKey})});
    // Same name, size and order: only the usable area changed.
    desktop.setDisplayFrame(desktop.displaySpecs().front().displayID, laptopFrame, Rect{0, 0, 1512, 900});
    time.advance(seconds(5));
    EXPECT_THAT(events("screens"), IsEmpty());
    EXPECT_THAT(events("layout"), IsEmpty());
}

TEST_F(DisplayWatchTest, AChangeDuringTheLaunchIsAnsweredOnceObserved)
{
    // The launch is spelled out because launchWith() would forget the "screens" line this test
    // expects.
    standardDesk();
    writeSettings(finishedOnboarding());
    writeLayouts({deskLayout("Desk", {laptopKey, dellKey})});
    // The monitor arrives after the launch read the displays, before it observes them.
    notifier.onPermissionRequest = [this] { addMonitor({1512, 0}); };
    launch();
    EXPECT_THAT(events("screens"), ElementsAre("Built-in Display 1512×982, DELL U2720Q 1920×1080"));
    time.advance(seconds(2));
    EXPECT_THAT(autoApplies(), ElementsAre("auto-applying Desk for Built-in Display + DELL U2720Q"));
}

TEST_F(DisplayWatchTest, ANewerChangeNeverInterruptsAnApplyUnderWay)
{
    // The first layout waits for an application that takes 5 s to start.
    desktop.installApplication({.bundleID = "org.example.Slow", .name = "Slow", .launchDelay = seconds(5)});
    WindowLayout desk = deskLayout("Desk", {laptopKey, dellKey});
    // Placing this pane needs Slow, which keeps the apply open for the five seconds the
    // application takes to start.
    desk.panes.front().app = AppRef{"org.example.Slow", "Slow"};
    WindowLayout laptop = deskLayout("Laptop", {laptopKey});
    launchWith({desk, laptop});

    // On the clock: the monitor comes at 0 s, Desk starts at 2 s and the monitor goes, Laptop
    // falls due at 4 s, and Slow is up at about 7 s.
    const auto dell = addMonitor({1512, 0});
    time.advance(seconds(2)); // Desk's apply starts and waits for Slow
    desktop.removeDisplay(dell);
    time.advance(seconds(2)); // the Laptop reaction is due while Desk still applies
    EXPECT_THAT(autoApplies(), ElementsAre("auto-applying Desk for Built-in Display + DELL U2720Q"));
    // No result yet means Desk is still waiting, so the Laptop reaction really did fall due in the
    // middle of an apply.
    ASSERT_FALSE(appModel().lastApply());

    // This runs to 14 s, well past Slow's start, leaving room for Desk to finish and Laptop to
    // follow.
    time.advance(seconds(10));
    // Desk ran to its end (its window was placed), and only then did Laptop apply.
    EXPECT_THAT(events("layout"), ElementsAre("auto-applying Desk for Built-in Display + DELL U2720Q",
                                              "applied Desk: 1 placed of 1 panes",
                                              "auto-applying Laptop for Built-in Display",
                                              "applied Laptop: 0 placed of 1 panes"));
    // The last result belongs to Laptop even though it placed nothing, because an apply with no
    // placed pane still counts as finished.
    EXPECT_EQ(appModel().lastApply()->layout, laptop.id);
    EXPECT_EQ(appModel().activityLog().recent(10).size(), 1u); // Desk's placed pane
}

class TrustWatchTest : public ShellFixture {};

TEST_F(TrustWatchTest, GrantingAccessEndsThePollAndSaysWhatToTry)
{
    addLaptop();
    desktop.setTrusted(false);
    writeSettings(finishedOnboarding());
    launch();
    // Launching without the permission starts the poll by itself.
    ASSERT_TRUE(delegate->isTrustPollRunning());
    delegate->watchTrust(); // a second request keeps one poll
    forget();
    // While the permission is missing, the poll records nothing.
    time.advance(seconds(3));
    EXPECT_THAT(events("trust"), IsEmpty());

    desktop.setTrusted(true);
    time.advance(seconds(1));
    EXPECT_FALSE(delegate->isTrustPollRunning());
    EXPECT_THAT(events("trust"), ElementsAre("granted"));
    EXPECT_TRUE(appModel().accessibilityTrusted());
    EXPECT_THAT(notifier.posted, ElementsAre(std::pair<std::string, std::string>(
                                     "Panefit can move windows now", "Try Ctrl+Alt+Super+\u2190 on any window.")));
    // The poll has ended, so more time must not repeat the notification.
    time.advance(seconds(5));
    EXPECT_THAT(notifier.posted, SizeIs(1));
}

TEST_F(TrustWatchTest, AnUnregisteredLeftHalfIsNotSuggested)
{
    addLaptop();
    desktop.setTrusted(false);
    Settings s = finishedOnboarding();
    // The combination is read from the settings, so the refusal hits whatever key the left half
    // has by default.
    const KeyCombo leftHalf = s.shortcuts.at(Placement::leftHalf);
    writeSettings(s);
    // The refusal is set before launch so that it already holds when the shortcuts are registered.
    hotKeys.refuse(leftHalf.keyCode, leftHalf.modifiers);
    launch();
    desktop.setTrusted(true);
    time.advance(seconds(1));
    // Naming a shortcut that does not work would mislead, so the text points to the menu instead.
    EXPECT_THAT(notifier.posted, ElementsAre(std::pair<std::string, std::string>(
                                     "Panefit can move windows now", "Every placement is in Panefit's menu.")));
}

TEST_F(TrustWatchTest, TrustedFromTheStartRunsNoPoll)
{
    addLaptop();
    desktop.setTrusted(true);
    launch();
    // Even an explicit request starts no poll when the permission is already there.
    delegate->watchTrust();
    EXPECT_FALSE(delegate->isTrustPollRunning());
}

class CompetitorWatchTest : public ShellFixture {};

TEST_F(CompetitorWatchTest, LaunchesWarnAndQuitsAreRecorded)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    desktop.addApplication({.bundleID = "org.gnome.Terminal", .name = "Terminal"});
    launch();
    // Ordinary applications are tracked too; they just cause no warning.
    EXPECT_TRUE(delegate->knownRunning().contains("org.gnome.Terminal"));
    forget();

    desktop.addApplication({.bundleID = "org.gnome.TextEditor", .name = "Text Editor"});
    EXPECT_THAT(events("competitor"), IsEmpty());
    const Pid magnet = desktop.addApplication({.bundleID = "com.crowdcafe.windowmagnet", .name = "Magnet"});
    time.runUntilIdle();
    EXPECT_THAT(events("competitor"), ElementsAre("Magnet launched"));
    EXPECT_THAT(notifier.posted,
                ElementsAre(std::pair<std::string, std::string>(
                    "Magnet is also running", "Two window managers answering the same keys will fight over one "
                                              "window. Quit it from Panefit's menu.")));
    EXPECT_EQ(appModel().competitors().size(), 1u);

    forget();
    // Emptied so that the check after the quit shows that quitting posts nothing.
    notifier.posted.clear();
    desktop.quitApplication(magnet);
    time.runUntilIdle();
    EXPECT_THAT(events("competitor"), ElementsAre("Magnet quit"));
    EXPECT_THAT(notifier.posted, IsEmpty());
    EXPECT_THAT(appModel().competitors(), IsEmpty());
}

TEST_F(CompetitorWatchTest, TwoStartingTogetherWarnInTableOrder)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    launch();
    forget();
    // Both arrive in one call, as if they had started together. Divvy is written first here, yet
    // Rectangle is expected first, and Terminal gets no warning.
    delegate->runningAppsChanged({"com.mizage.Divvy", "com.knollsoft.Rectangle", "org.gnome.Terminal"});
    // The two lines below index the list, so a wrong size has to stop the test here.
    ASSERT_THAT(notifier.posted, SizeIs(2));
    EXPECT_EQ(notifier.posted[0].first, "Rectangle is also running");
    EXPECT_EQ(notifier.posted[1].first, "Divvy is also running");
    EXPECT_THAT(events("competitor"), ElementsAre("Rectangle launched", "Divvy launched"));
}

} // namespace
} // namespace panefit::testing
