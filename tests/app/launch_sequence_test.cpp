#include "shell_fixture.h"

#include <gmock/gmock.h>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LaunchTest : public ShellFixture {};

TEST_F(LaunchTest, BuildsEverythingInOrderAndRecordsLaunch)
{
    standardDesk();
    writeSettings(finishedOnboarding());
    AppDelegate& d = makeDelegate();
    EXPECT_EQ(d.model(), nullptr);
    EXPECT_EQ(d.manager(), nullptr);

    launch();

    ASSERT_NE(d.model(), nullptr);
    ASSERT_NE(d.manager(), nullptr);
    EXPECT_TRUE(d.hasFinishedLaunching());
    EXPECT_EQ(desktop.messagingTimeout(), 1.0);
    // The default shortcuts were registered through the hot keys.
    EXPECT_EQ(hotKeys.registered().size(), appModel().settings().shortcuts.size());
    // Offscreen there is no tray, which the status item notes.
    EXPECT_THAT(events(), ElementsAre("tray: no system tray; starting Panefit again opens the settings window",
                                      "dock: regular (Dock and app switcher)",
                                      "launch: v1.4.2 trusted=true competitors=[]"));
    EXPECT_EQ(notifier.permissionRequests, 1);
    EXPECT_EQ(d.lastSignature(), (std::vector<DisplayKey>{{"Built-in Display", 1512, 982}}));
    EXPECT_FALSE(d.isTrustPollRunning());
}

} // namespace
} // namespace panefit::testing
