// The simulated desktop's workspace: launching on virtual time, instances, quitting, the catalog.

#include "platform/sim/sim_desktop.h"

#include "support/desktop_fixture.h"

#include <gtest/gtest.h>

namespace panefit::sim {
namespace {

using testing::DesktopFixture;

// The completion handler captures `this` and writes to the two fields below, so a test reads its
// result from the fixture once virtual time has reached the completion. `completions` tells "not
// reported yet" from "reported a failure", since `opened` is empty in both cases.
class SimWorkspaceTest : public DesktopFixture {
protected:
    // Opens the application at `location` and keeps what the completion handler reports.
    void open(const std::string& location)
    {
        desktop.openApplication(location, [this](std::optional<RunningApp> app) {
            ++completions;
            opened = app;
        });
    }
    // Adds up over all calls to `open` in one test: three opens in LaunchOutcomes end at 3.
    int completions = 0;
    std::optional<RunningApp> opened;
};

// The two delays add up. The launch completes at 0.5 s, and the window delay of 3 s counts from
// there, so the window shows at 3.5 s. Each moment is checked 0.1 s before it is due and then
// exactly on it.
TEST_F(SimWorkspaceTest, LaunchedApplicationShowsItsWindowAfterTheChosenDelay)
{
    desktop.installApplication({.bundleID = "org.example.Mail",
                                .name = "Mail",
                                .launchDelay = seconds(0.5),
                                .windowDelay = seconds(3),
                                .windows = {WindowSpec{.title = "Inbox", .frame = {10, 10, 900, 700}}}});
    std::vector<std::string> launched;
    // Subscribed before the launch, because a handler that is added after the event is not told
    // about it. The identifier is optional in `RunningApp`, hence the dereference.
    auto launches = desktop.observeLaunches([&](const RunningApp& a) { launched.push_back(*a.bundleID); });
    auto location = desktop.applicationLocation("org.example.Mail");
    // No location was given at installation, so the catalog derives one from the identifier. The
    // assertion also guards the dereference that follows.
    ASSERT_EQ(location, "/usr/share/applications/org.example.Mail.desktop");

    open(*location);
    time.advance(seconds(0.4));
    EXPECT_EQ(completions, 0);
    time.advance(seconds(0.1));
    ASSERT_EQ(completions, 1);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->name, "Mail");
    EXPECT_EQ(launched, (std::vector<std::string>{"org.example.Mail"}));
    EXPECT_FALSE(desktop.frontmostPid()) << "opened without taking the focus";
    EXPECT_TRUE(desktop.windowsOf(opened->pid).empty());

    // 0.5 + 2.9 = 3.4 s since the request: the application runs but still has no window.
    time.advance(seconds(2.9));
    EXPECT_TRUE(desktop.windowsOf(opened->pid).empty());
    time.advance(seconds(0.1));
    auto windows = desktop.windowsOf(opened->pid);
    // Must stop the test on failure, since `front()` on an empty list is undefined.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(desktop.title(windows.front()).value, "Inbox");
}

TEST_F(SimWorkspaceTest, LaunchOutcomes)
{
    // An empty window delay means that no window ever comes, yet the launch itself still succeeds.
    // That is a different outcome from `launchFails`.
    desktop.installApplication({.bundleID = "org.example.Never", .name = "Never", .windowDelay = std::nullopt});
    desktop.installApplication({.bundleID = "org.example.Broken", .name = "Broken", .launchFails = true});

    open(*desktop.applicationLocation("org.example.Never"));
    time.advance(seconds(60));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(desktop.windowsOf(opened->pid).empty()) << "never shows a window";

    open(*desktop.applicationLocation("org.example.Broken"));
    // Runs whatever is scheduled, so the test need not know how long a failing launch takes.
    time.runUntilIdle();
    EXPECT_EQ(completions, 2);
    // `opened` still held the first application until now, so an empty value proves that the
    // handler was called with nothing.
    EXPECT_FALSE(opened);
    EXPECT_TRUE(desktop.runningApplications("org.example.Broken").empty());

    open("/nowhere/missing.desktop");
    time.runUntilIdle();
    EXPECT_EQ(completions, 3);
    EXPECT_FALSE(opened);
    // Requests are recorded whatever their outcome: one that succeeded, one that failed and one
    // for a location with no application.
    EXPECT_EQ(desktop.openRequests().size(), 3u);
}

TEST_F(SimWorkspaceTest, OpeningARunningApplicationHandsBackTheFirstInstance)
{
    desktop.installApplication({.bundleID = "org.example.Term", .name = "Terminal"});
    // Both instances are put in place as already running, without going through a launch. Their
    // order decides which one a later open returns.
    Pid first = desktop.addApplication({.bundleID = "org.example.Term", .windows = {WindowSpec{}}});
    Pid second = desktop.addApplication({.bundleID = "org.example.Term", .windows = {WindowSpec{}}});
    EXPECT_EQ(desktop.pidsOf("org.example.Term"), (std::vector<Pid>{first, second}));

    open(*desktop.applicationLocation("org.example.Term"));
    time.runUntilIdle();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->pid, first);
    // Still two: the open request handed back an instance and started no third one.
    EXPECT_EQ(desktop.runningApplications("org.example.Term").size(), 2u);
}

TEST_F(SimWorkspaceTest, TerminateAsksPolitely)
{
    Pid polite = desktop.addApplication({.bundleID = "org.example.Polite", .windows = {WindowSpec{}}});
    Pid stubborn = desktop.addApplication({.bundleID = "org.example.Stubborn"});
    desktop.setQuitsOnRequest(polite, true, seconds(0.5));
    desktop.setQuitsOnRequest(stubborn, false);
    std::vector<Pid> quit;
    auto terminations = desktop.observeTerminations([&](const RunningApp& a) { quit.push_back(a.pid); });

    EXPECT_TRUE(desktop.terminate(polite));
    EXPECT_TRUE(desktop.terminate(stubborn)) << "the request was sent, even if it is ignored";
    // No application has this pid, so there is nobody to send the request to. Only this case
    // returns false here.
    EXPECT_FALSE(desktop.terminate(424242));
    // The polite application quits 0.5 s after the request: at 0.4 s it still runs, at 0.5 s it is
    // gone.
    time.advance(seconds(0.4));
    EXPECT_TRUE(desktop.app(polite));
    time.advance(seconds(0.1));
    EXPECT_FALSE(desktop.app(polite));
    EXPECT_TRUE(desktop.app(stubborn));
    EXPECT_EQ(quit, (std::vector<Pid>{polite}));
}

TEST_F(SimWorkspaceTest, NoticesReachOnlyHandlersSubscribedWhenTheEventHappened)
{
    desktop.addApplication({.bundleID = "org.example.Early"});
    int launches = 0;
    auto subscription = desktop.observeLaunches([&](const RunningApp&) { ++launches; });
    // Gives a notice that is still queued its chance to arrive. Without this turn a count of zero
    // could simply mean "not delivered yet".
    time.runUntilIdle();
    EXPECT_EQ(launches, 0);
}

TEST_F(SimWorkspaceTest, CatalogListsOneEntryPerIdentifierAndReadsFilesAnywhere)
{
    desktop.installApplication({.bundleID = "org.example.Edit", .name = "Edit", .icon = "accessories-text-editor"});
    // Same identifier at a second location: the entry installed first wins, and this one does not
    // appear in the list.
    desktop.installApplication({.bundleID = "org.example.Edit",
                                .name = "Edit (copy)",
                                .location = "/home/user/.local/share/applications/org.example.Edit.desktop"});
    // Unlisted, so neither the list nor the lookup by identifier finds it, while reading its file
    // by path still works.
    desktop.installApplication({.bundleID = "org.example.Loose",
                                .name = "Loose",
                                .location = "/tmp/org.example.Loose.desktop",
                                .listed = false});

    auto installed = desktop.installedApplications();
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0], (InstalledApp{"org.example.Edit", "Edit", "/usr/share/applications/org.example.Edit.desktop",
                                          "accessories-text-editor"}));
    EXPECT_EQ(desktop.applicationAt("/tmp/org.example.Loose.desktop")->name, "Loose");
    EXPECT_FALSE(desktop.applicationAt("/tmp/nothing.desktop"));
    EXPECT_FALSE(desktop.applicationLocation("org.example.Loose"));

    // The running application is given no icon of its own. The icon comes from the catalog entry
    // with the same identifier.
    Pid running = desktop.addApplication({.bundleID = "org.example.Edit"});
    EXPECT_EQ(desktop.runningApplicationIcon(running), "accessories-text-editor");
    EXPECT_FALSE(desktop.applicationIcon("org.example.Unknown"));
}

} // namespace
} // namespace panefit::sim
