/*
 * Starts the application through ShellFixture and checks two things it passes to the outside: the
 * login-item registration and the support snapshot. Settings and layouts are written before
 * launch(), which reads them. A second start is played by resetting the delegate and launching
 * again, while the fixture's fakes and preferences live on as the desktop and disk would.
 */
#include "shell_fixture.h"

#include <gmock/gmock.h>

#include <clocale>
#include <fstream>
#include <sstream>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LoginItemTest : public ShellFixture {
protected:
    // Launches with onboarding finished and launchAtLogin on, so the launch itself is what
    // triggers the registration.
    void launchWantingLoginItem()
    {
        standardDesk();
        Settings s = finishedOnboarding();
        s.launchAtLogin = true;
        writeSettings(s);
        launch();
    }
};

TEST_F(LoginItemTest, FirstStartRegistersOnceAndRemembers)
{
    launchWantingLoginItem();
    EXPECT_THAT(loginItem.calls, ElementsAre("register"));
    EXPECT_TRUE(preferences.flag("loginItemCarriedOver"));
    EXPECT_EQ(appModel().loginItemNote(), std::nullopt);

    // The user switched it off in the desktop's own settings: a later start leaves that be.
    delegate.reset();
    // The setting still asks for a login item and the desktop reports it disabled, yet the
    // remembered flag keeps the second launch from registering again.
    loginItem.state = LoginItemStatus::disabled;
    launch();
    EXPECT_THAT(loginItem.calls, ElementsAre("register"));
}

TEST_F(LoginItemTest, AFailedRegistrationIsNotedAndTriedAgainNextStart)
{
    loginItem.failure = "read-only file system";
    launchWantingLoginItem();
    // The flag stays unset after a failure, and that is what makes the next start try again.
    EXPECT_FALSE(preferences.flag("loginItemCarriedOver"));
    EXPECT_EQ(appModel().loginItemNote(),
              "Could not add Panefit to startup applications: read-only file system");
    EXPECT_THAT(events("loginitem"), ElementsAre("failed: read-only file system"));

    delegate.reset();
    loginItem.failure.reset();
    launch();
    EXPECT_THAT(loginItem.calls, ElementsAre("register", "register"));
    EXPECT_TRUE(preferences.flag("loginItemCarriedOver"));
    EXPECT_EQ(appModel().loginItemNote(), std::nullopt);
}

TEST_F(LoginItemTest, AlreadyEnabledOrNotWantedNeedsNoRegistration)
{
    standardDesk();
    writeSettings(finishedOnboarding()); // launchAtLogin off
    launch();
    EXPECT_THAT(loginItem.calls, IsEmpty());
    // The flag is set even though nothing was registered, so the first-start step counts as done.
    EXPECT_TRUE(preferences.flag("loginItemCarriedOver"));
}

TEST_F(LoginItemTest, TheSwitchRegistersAndRemoves)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    launch();
    Settings s = appModel().settings();
    s.launchAtLogin = true;
    appModel().setSettings(s);
    s.launchAtLogin = false;
    // Set between the two changes, so adding succeeds and only the removal fails.
    loginItem.failure = "permission denied";
    appModel().setSettings(s);
    EXPECT_THAT(loginItem.calls, ElementsAre("register", "unregister"));
    EXPECT_EQ(appModel().loginItemNote(),
              "Could not remove Panefit from startup applications: permission denied");
}

class SnapshotTest : public ShellFixture {
protected:
    // Waits for the recorder before opening the file, since reading earlier could find an old
    // snapshot or none.
    std::string snapshotText()
    {
        recorder.waitUntilWritten();
        std::ifstream in(dataFolder / "snapshot.json", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(SnapshotTest, HoldsTheStateSupportReads)
{
    addLaptop();
    addMonitor({1512, 0}, {1920, 1080});
    desktop.setTrusted(true);
    Settings s = finishedOnboarding();
    s.gap = 2.5;
    writeSettings(s);
    // This combination has to appear in the snapshot as "⌥⌘1", while the layout without a shortcut
    // gives an empty string.
    WindowLayout withKeys = sampleLayout("Coding", KeyCombo(0x12, 0x100000 | 0x80000));
    writeLayouts({withKeys, sampleLayout("Reading")});
    addFrontApp("org.gnome.TextEditor", "Text Editor", {100, 100, 800, 600});
    launch();

    const nlohmann::json d = delegate->snapshotDictionary();
    EXPECT_EQ(d["version"], "1.4.2");
    EXPECT_EQ(d["accessibilityTrusted"], true);
    EXPECT_EQ(d["competitors"], nlohmann::json::array());
    EXPECT_EQ(d["settings"]["gap"], 2.5);
    EXPECT_EQ(d["settings"]["preset"], "SizeUp");
    EXPECT_EQ(d["frontmost"], "Text Editor");
    ASSERT_EQ(d["layouts"].size(), 2u);
    EXPECT_EQ(d["layouts"][0]["shortcut"], "⌥⌘1");
    EXPECT_EQ(d["layouts"][1]["shortcut"], "");
    EXPECT_EQ(d["layouts"][0]["displays"], "Built-in Display");
    ASSERT_EQ(d["screens"].size(), 2u);
    EXPECT_EQ(d["screens"][0]["frame"], "(0.0, 0.0, 1512.0, 982.0)");
    EXPECT_EQ(d["screens"][1]["frame"], "(1512.0, 0.0, 1920.0, 1080.0)");
    // The visible area starts below the 33-point top bar: 982 - 33 leaves a height of 949.
    EXPECT_EQ(d["screens"][0]["visible"], "(0.0, 33.0, 1512.0, 949.0)");
}

TEST_F(SnapshotTest, NoFrontmostApplicationGivesEmptyText)
{
    standardDesk();
    launch();
    EXPECT_EQ(delegate->snapshotDictionary()["frontmost"], "");
    EXPECT_EQ(delegate->snapshotDictionary()["layouts"], nlohmann::json::array());
}

// The program runs under the user's locale; machine text must not follow its decimal comma.
TEST_F(SnapshotTest, DecimalCommaLocaleChangesNoByte)
{
    addLaptop();
    // The fractional origin and the 2.5 gap give the locale something to spoil: a decimal comma
    // would turn 1512.5 into "1512,5".
    addMonitor({1512.5, 0}, {1920, 1080});
    desktop.setTrusted(true);
    Settings s = finishedOnboarding();
    s.gap = 2.5;
    s.sizeStep = 42.25;
    writeSettings(s);
    launch();
    const std::string inC = snapshotText();
    const auto launchLine = events("launch");

    // Copied into a string because a later setlocale() call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "generate the locale: localedef -i de_DE -f UTF-8 de_DE.UTF-8";
    // Writes the same state again under the German locale, so any difference in the bytes comes
    // from number formatting.
    delegate->writeSnapshot();
    const std::string inGerman = snapshotText();
    // Drops the events of the first launch, so both lists hold the lines of a single launch and
    // can be compared.
    forget();
    delegate.reset();
    launch();
    const auto germanLaunchLine = events("launch");
    // Restores the locale before the comparisons, so the checks and later tests run under the one
    // they started with.
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(inGerman, inC);
    EXPECT_NE(inC.find("\"gap\": 2.5"), std::string::npos);
    EXPECT_NE(inC.find("(1512.5, 0.0, 1920.0, 1080.0)"), std::string::npos);
    EXPECT_EQ(germanLaunchLine, launchLine);
}

} // namespace
} // namespace panefit::testing
