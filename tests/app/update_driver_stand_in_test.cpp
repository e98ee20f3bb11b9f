#include "app/update_driver_stand_in.h"

#include "app/shell_fixture.h"

#include <cstdlib>

namespace panefit::testing {
namespace {

class UpdateDriverStandInTest : public ShellFixture {
protected:
    UpdateDriverStandIn driver{recorder, time};
    std::vector<std::string> replies;

    // Environment variables belong to the whole process. Left set, they would make a later test's
    // offer install itself.
    void TearDown() override
    {
        unsetenv("PANEFIT_UPDATE_TEST_FEED");
        unsetenv("PANEFIT_UPDATE_TEST_INSTALL");
    }

    std::function<void(UpdateChoice)> reply()
    {
        // Notes each answer as text in order, so a reply given twice shows up as an additional
        // entry.
        return [this](UpdateChoice c) { replies.push_back(c == UpdateChoice::install ? "install" : "dismiss"); };
    }
    static AppcastItem offered()
    {
        AppcastItem item;
        item.versionString = "20";
        item.displayVersionString = "2.0";
        return item;
    }
    std::vector<std::string> events()
    {
        // Waits for the recorder to finish writing; read earlier, the ledger could lack the latest
        // entries.
        recorder.waitUntilWritten();
        std::vector<std::string> out;
        for (const auto& e : recorder.ledger())
            out.push_back(e.kind + ": " + e.detail);
        return out;
    }
};

TEST_F(UpdateDriverStandInTest, ABackgroundFindIsLeftToTheMenuRow)
{
    // The leading false marks a find nobody asked for; the later tests pass true.
    driver.showUpdateFound(offered(), {false, 0}, reply());
    EXPECT_EQ(replies, std::vector<std::string>{"dismiss"});
    EXPECT_EQ(events(), std::vector<std::string>{"update-found-quietly: 2.0: left to the menu row"});
}

TEST_F(UpdateDriverStandInTest, TheTestHarnessInstallsTwoSecondsAfterTheOffer)
{
    setenv("PANEFIT_UPDATE_TEST_FEED", "http://127.0.0.1:1/feed", 1);
    setenv("PANEFIT_UPDATE_TEST_INSTALL", "1", 1);
    driver.showUserInitiatedUpdateCheck([] {});
    driver.showUpdateFound(offered(), {true, 0}, reply());
    time.advance(std::chrono::milliseconds(1999));
    EXPECT_TRUE(replies.empty());
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(replies, std::vector<std::string>{"install"});
    // Install was chosen: the ready step is answered at once.
    driver.showReadyToInstallAndRelaunch(reply());
    EXPECT_EQ(replies, (std::vector<std::string>{"install", "install"}));
    driver.showInstallingUpdate(false);
    bool acknowledged = false;
    driver.showUpdateInstalledAndRelaunched(true, [&] { acknowledged = true; });
    EXPECT_TRUE(acknowledged);
    // The "2.0" is the display version from the offer: the installing call passes no item, so the
    // driver has to remember it.
    EXPECT_EQ(events(), (std::vector<std::string>{"update-test: pressing Install and Relaunch for the harness",
                                                  "update-installing: 2.0 terminated=false",
                                                  "update-installed: relaunched=true"}));
}

TEST_F(UpdateDriverStandInTest, WithoutTheHarnessTheOfferWaitsForThePerson)
{
    driver.showUserInitiatedUpdateCheck([] {});
    driver.showUpdateFound(offered(), {true, 0}, reply());
    time.advance(std::chrono::seconds(10));
    EXPECT_TRUE(replies.empty());
    driver.chooseInstall();
    EXPECT_EQ(replies, std::vector<std::string>{"install"});
    // The first call used up the waiting reply, so the second finds none and the count stays at 1.
    driver.chooseInstall();
    EXPECT_EQ(replies.size(), 1u) << "a reply is given once";
}

TEST_F(UpdateDriverStandInTest, ErrorsAreRecordedAndAcknowledged)
{
    bool acknowledged = false;
    driver.showUpdaterError(UpdateError::make(UpdateError::badSignature), [&] { acknowledged = true; });
    EXPECT_TRUE(acknowledged);
    driver.showUpdateReleaseNotesFailedToDownload(UpdateError::make(UpdateError::downloadFailed));
    EXPECT_EQ(events(), (std::vector<std::string>{"update-error: com.marrowkit.panefit.update 3001",
                                                  "update-notes-failed: 2001"}));
}

} // namespace
} // namespace panefit::testing
