/*
 * Runs the application delegate on a test clock and checks how the update engine shows up in the
 * app model, the status menu, the update window and the settings window. Tests that need their own
 * engine configuration call makeDelegate, then setUpdaterConfig, then launch, so the configuration
 * is in place before launching starts anything. After that they move the clock to just before and
 * just onto a deadline and read the status on both sides. A separate test takes the stored updater
 * settings through a second preferences object.
 */
#include "app/shell_fixture.h"
#include "app/qt_preferences.h"
#include "support/qt_pump.h"

#include <fstream>

namespace panefit::testing {
namespace {

namespace fs = std::filesystem;

class UpdaterGlueTest : public ShellFixture {
protected:
    void SetUp() override
    {
        standardDesk();
        writeSettings(finishedOnboarding());
    }

    // A per-user copy under the temporary home, reading a feed nobody serves.
    UpdateEngineConfig selfManaged()
    {
        // InstallLocation::of gets the path of the program, two folders below its version folder,
        // while install.json sits at the root beside versions. Each temporary stream closes at the
        // end of its statement, so both files are on disk before the location is worked out.
        const fs::path root = home.path() / "opt" / "Panefit";
        fs::create_directories(root / "versions" / "1" / "bin");
        std::ofstream(root / "versions" / "1" / "bin" / "panefit") << "";
        std::ofstream(root / "install.json") << R"({"kind": "per-user"})";
        UpdateEngineConfig config;
        config.feedURL = "http://127.0.0.1:1/feed";
        config.install = InstallLocation::of(root / "versions" / "1" / "bin" / "panefit");
        return config;
    }

    // The call has to be qualified: inside the class the plain name finds this one-argument member
    // first and would not match the two arguments.
    bool pumpUntil(const std::function<bool()>& done) { return testing::pumpUntil(time, done); }
};

TEST_F(UpdaterGlueTest, ADevelopmentBuildWithoutTestFeedHasNoUpdater)
{
    identifier = "com.marrowkit.panefit.dev";
    launch();
    EXPECT_EQ(delegate->updater(), nullptr);
    // No value differs from false here: with no updater there is no setting to report.
    EXPECT_EQ(appModel().automaticUpdateChecks(), std::nullopt);
    EXPECT_FALSE(appModel().updateStatus().canUpdate);
}

TEST_F(UpdaterGlueTest, ACopyThatCannotUpdateItselfReadsNothingAndOffersNothing)
{
    makeDelegate();
    UpdateEngineConfig config = selfManaged();
    // Everything else stays as in selfManaged(), so the install location alone accounts for
    // canUpdate() being false.
    config.install = InstallLocation::of("/usr/bin/panefit");
    delegate->setUpdaterConfig(config);
    launch();
    ASSERT_NE(delegate->updater(), nullptr);
    EXPECT_FALSE(delegate->canUpdate());
    EXPECT_EQ(appModel().automaticUpdateChecks(), true);
    // Five seconds is past the three-second mark at which a copy that can update starts its quiet
    // read.
    time.advance(std::chrono::seconds(5));
    EXPECT_FALSE(appModel().updateStatus().checking);
    // A check asked for by hand must not open a session on such a copy either.
    appModel().onCheckForUpdatesNow();
    EXPECT_FALSE(delegate->updater()->sessionInProgress());
}

// The preview options do on a copy that cannot update what the README says: the offer shows in the
// menu (a row that leads to About) and the update window offers the previewed version.
TEST_F(UpdaterGlueTest, PreviewsOfAnOfferShowOnACopyThatCannotUpdate)
{
    arguments = {"--preview-update-available", "2.0", "--preview-update-window", "found"};
    makeDelegate();
    UpdateEngineConfig config = selfManaged();
    config.install = InstallLocation::of("/usr/bin/panefit");
    delegate->setUpdaterConfig(config);
    launch();
    ASSERT_FALSE(delegate->canUpdate());
    // The previewed window opens one second after launch, so it is not there to examine before
    // this step.
    time.advance(std::chrono::seconds(1));
    QStringList titles;
    for (QAction* action : delegate->statusMenu()->actions())
        titles << delegate->menuRows()->title(action);
    EXPECT_TRUE(titles.contains(QStringLiteral("v2.0 Available"))) << titles.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(delegate->updateDriver().windowVisible());
    EXPECT_EQ(delegate->updateDriver().session().version(), "2.0");
}

TEST_F(UpdaterGlueTest, TheQuietReadRunsThreeSecondsAfterLaunchAndEndsInTheStatus)
{
    makeDelegate();
    delegate->setUpdaterConfig(selfManaged());
    launch();
    EXPECT_TRUE(appModel().updateStatus().canUpdate);
    EXPECT_EQ(appModel().automaticUpdateChecks(), true);
    // 2999 ms and then 1 ms more land on either side of the 3000 ms deadline, so a read that
    // starts early fails the first check and one that starts late fails the second.
    time.advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(appModel().updateStatus().checking);
    time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(appModel().updateStatus().checking);
    // The read ends when the connection fails, not at a set time on the clock, so this waits by
    // pumping. The assertion stops the test before it could read a status that is still changing.
    ASSERT_TRUE(pumpUntil([&] { return !appModel().updateStatus().checking; }));
    EXPECT_TRUE(appModel().updateStatus().failed);
    // A failed read proves nothing about versions, so the availability stays unknown and does not
    // become up to date.
    EXPECT_EQ(appModel().updateStatus().availability, UpdateAvailability::unknown());
}

// A check asked for while another runs is refused, and still ends: "checking" does not stay on.
TEST_F(UpdaterGlueTest, ACheckRefusedAsBusyStillClearsChecking)
{
    makeDelegate();
    delegate->setUpdaterConfig(selfManaged());
    launch();
    appModel().onCheckForUpdatesNow();
    // The first session must still be open here, or the second request would simply start a new
    // check and nothing would be refused.
    ASSERT_TRUE(delegate->updater()->sessionInProgress());
    appModel().onCheckForUpdatesNow();
    ASSERT_TRUE(pumpUntil([&] { return !delegate->updater()->sessionInProgress(); }));
    // Work still queued when the session ends has to run before the status is read.
    time.runUntilIdle();
    EXPECT_FALSE(appModel().updateStatus().checking);
    recorder.waitUntilWritten();
    bool refused = false;
    // The first check's own end may be in the ledger too, so any matching entry counts, wherever
    // it stands.
    for (const auto& e : recorder.ledger())
        refused = refused || (e.kind == "update-cycle-ended" && e.detail == "update error 4003");
    EXPECT_TRUE(refused);
}

TEST_F(UpdaterGlueTest, PreviewOfAnAvailableVersionSkipsTheQuietRead)
{
    arguments = {"--preview-update-available", "9.9"};
    makeDelegate();
    delegate->setUpdaterConfig(selfManaged());
    launch();
    time.runUntilIdle();
    EXPECT_EQ(appModel().updateStatus().availability, UpdateAvailability::available("9.9"));
    // Ten seconds passes the three-second deadline, which shows the read was dropped and not
    // merely late.
    time.advance(std::chrono::seconds(10));
    EXPECT_FALSE(appModel().updateStatus().checking);
}

} // namespace
} // namespace panefit::testing

namespace panefit::testing {
namespace {

// The engine's settings outlive the process in the INI file, which keeps no types.
TEST(PreferenceUpdaterSettingsTest, SurviveAReloadOfTheIniFile)
{
    TempHome home;
    const WallTime checked{std::chrono::seconds(1797069600)};
    {
        // This object ends with the inner block, so the checks further down read through a newly
        // made one.
        QtPreferences prefs("com.marrowkit.panefit");
        PreferenceUpdaterSettings settings(prefs);
        EXPECT_EQ(settings.automaticChecks(), std::nullopt);
        EXPECT_EQ(settings.lastCheck(), std::nullopt);
        settings.setAutomaticChecks(false);
        // The fraction is there to be lost: 1797069600.4 s is written and 1797069600 s is expected
        // back.
        settings.setLastCheck(checked + std::chrono::milliseconds(400));
    }
    QtPreferences again("com.marrowkit.panefit");
    PreferenceUpdaterSettings settings(again);
    EXPECT_EQ(settings.automaticChecks(), false);
    EXPECT_EQ(settings.lastCheck(), checked);
    // Text that is no date reads as no check at all. The settings object was made before this
    // write, so it must look the value up at each call and not keep a copy.
    again.setValue("lastUpdateCheckDate", std::string("soon"));
    EXPECT_EQ(settings.lastCheck(), std::nullopt);
}

} // namespace
} // namespace panefit::testing

namespace panefit::testing {
namespace {

class UpdateWindowGlueTest : public UpdaterGlueTest {};

TEST_F(UpdateWindowGlueTest, ThePaneOnShowAtTheRelaunchOpensOneSecondAfterTheNextLaunch)
{
    launch();
    delegate->openSettings();
    // The pane is only requested here; it comes on show once the queued work has run, and that is
    // the pane the relaunch must remember.
    appModel().setPendingPane(std::string("layouts"));
    time.runUntilIdle();
    ASSERT_EQ(delegate->settingsPaneOnShow(), "layouts");
    delegate->updaterDelegate().willRelaunchApplication();
    ASSERT_TRUE(fs::exists(delegate->settingsResumeFile()));
    // The path is copied now because the delegate that supplies it is destroyed next, while the
    // temporary home and the file in it stay for the second delegate.
    const fs::path file = delegate->settingsResumeFile();
    delegate.reset();

    makeDelegate();
    launch();
    // The file is used up during launch, before the window opens, so it cannot open the settings
    // again on a later start.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(delegate->settingsWindow() && delegate->settingsWindow()->isVisible());
    time.advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(delegate->settingsWindow() && delegate->settingsWindow()->isVisible());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(delegate->settingsWindow() && delegate->settingsWindow()->isVisible());
    time.runUntilIdle();
    EXPECT_EQ(delegate->settingsPaneOnShow(), "layouts");
}

TEST_F(UpdateWindowGlueTest, ARelaunchWithoutTheSettingsWindowLeavesNoReceipt)
{
    launch();
    // With no settings window on show there is no pane to come back to, so no file is written.
    delegate->updaterDelegate().willRelaunchApplication();
    EXPECT_FALSE(fs::exists(delegate->settingsResumeFile()));
}

TEST_F(UpdateWindowGlueTest, TheWindowPreviewOpensOneSecondAfterLaunch)
{
    arguments = {"--preview-update-window", "downloading"};
    launch();
    EXPECT_FALSE(delegate->updateDriver().windowVisible());
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(delegate->updateDriver().windowVisible());
    EXPECT_EQ(delegate->updateDriver().session().received(), 1'950'000u);
    EXPECT_EQ(delegate->updateDriver().session().version(), "2.0") << "never the running version, 1.4.2";
}

} // namespace
} // namespace panefit::testing

namespace panefit::testing {
namespace {

// Counts the times the menu was filled anew: each fill clears it first.
class FillCounter : public QObject {
public:
    int fills = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Clearing a menu of five rows sends five removal events. The flag lets only the first
        // count, and the first row added afterwards arms it again, so the whole fill adds one.
        // This relies on each fill adding at least one row.
        if (event->type() == QEvent::ActionRemoved && !m_inFill) {
            m_inFill = true;
            ++fills;
        }
        if (event->type() == QEvent::ActionAdded)
            m_inFill = false;
        // Returning false passes the event on, so the menu behaves as it would without the
        // counter.
        return false;
    }

private:
    bool m_inFill = false;
};

TEST_F(UpdaterGlueTest, TheMenuIsRebuiltOnlyWhenTheOfferedVersionChanges)
{
    makeDelegate();
    delegate->setUpdaterConfig(selfManaged());
    launch();
    time.runUntilIdle();
    // Asking for the menu here also makes its rows, so the first fill happens before the filter is
    // installed and is not counted.
    ASSERT_NE(delegate->statusMenu(), nullptr);
    FillCounter counter;
    delegate->statusMenu()->installEventFilter(&counter);
    auto& updates = delegate->updaterDelegate();
    // The rows are made when the menu is looked at, so look at it after each change.
    const auto settle = [&] {
        time.runUntilIdle();
        delegate->statusMenu();
        // Reading and resetting in one step means each expectation sees only the fills since the
        // previous one.
        return std::exchange(counter.fills, 0);
    };

    updates.setChecking(true); // the status changes, the row does not
    EXPECT_EQ(settle(), 0);
    updates.setAvailability(UpdateAvailability::available("2.0"));
    EXPECT_EQ(settle(), 1);
    updates.setChecking(false);
    updates.setAvailability(UpdateAvailability::available("2.0"));
    EXPECT_EQ(settle(), 0);
    updates.setAvailability(UpdateAvailability::available("2.1"));
    EXPECT_EQ(settle(), 1);
    updates.setAvailability(UpdateAvailability::upToDate());
    EXPECT_EQ(settle(), 1);
    // Neither up to date nor unknown offers a version, so going from one to the other leaves the
    // rows alone.
    updates.setAvailability(UpdateAvailability::unknown());
    EXPECT_EQ(settle(), 0);
}

TEST_F(UpdaterGlueTest, WithATestFeedAPersonsCheckStartsOneSecondAfterLaunch)
{
    identifier = "com.marrowkit.panefit.dev";
    testFeed = "http://127.0.0.1:1/feed.xml";
    setenv("PANEFIT_UPDATE_TEST_FEED", testFeed->c_str(), 1);
    // The deleter clears the process-wide variable on every way out of the test, including a
    // failed assertion, so later tests do not inherit it. The pointer must not be null, because
    // unique_ptr skips its deleter then.
    const std::unique_ptr<const char, void (*)(const char*)> unset("", [](const char*) { unsetenv("PANEFIT_UPDATE_TEST_FEED"); });
    makeDelegate();
    delegate->setUpdaterConfig(selfManaged());
    launch();
    // The same identifier without a test feed has no updater, so the feed is what brings it into
    // being.
    ASSERT_NE(delegate->updater(), nullptr);
    time.advance(std::chrono::milliseconds(999));
    EXPECT_FALSE(delegate->updateDriver().windowVisible());
    time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(delegate->updateDriver().windowVisible());
    EXPECT_EQ(delegate->updateDriver().session().kind(), UpdateSession::StageKind::checking);
}

} // namespace
} // namespace panefit::testing
