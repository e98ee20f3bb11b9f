// Closing a window in full screen: it leaves full screen first and closes once it has left.

#include "support/temp_home.h"
#include "platform/sim/virtual_time.h"
#include "ui/settings/full_screen_safe_close.h"

#include <gmock/gmock.h>

namespace panefit {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A window whose window manager leaves full screen when the test says so.
class FakeWindow final : public FullScreenSafeClose::Window {
public:
    bool fullScreen = false;
    bool leavesAtOnce = false;
    int leaveRequests = 0;
    int closes = 0;

    bool isFullScreen() const override { return fullScreen; }
    void leaveFullScreen() override
    {
        ++leaveRequests;
        if (leavesAtOnce)
            fullScreen = false;
    }
    void closeSoon() override { ++closes; }
    std::string title() const override { return "Panefit Settings"; }
};

class FullScreenClose : public ::testing::Test {
protected:
    std::vector<std::string> windowEvents()
    {
        recorder.waitUntilWritten();
        std::vector<std::string> out;
        for (const auto& e : recorder.ledger())
            out.push_back(e.kind + ": " + e.detail);
        return out;
    }

    testing::TempHome home;
    sim::VirtualTime time;
    FlightRecorder recorder{home.path() / "data", time};
    FullScreenSafeClose close{recorder};
    FakeWindow window;
};

TEST_F(FullScreenClose, AWindowNotInFullScreenClosesAtOnceAndNothingIsRecorded)
{
    EXPECT_TRUE(close.shouldClose(window));
    EXPECT_EQ(window.leaveRequests, 0);
    EXPECT_THAT(windowEvents(), IsEmpty());
}

TEST_F(FullScreenClose, InFullScreenItLeavesFirstThenClosesWithoutASecondRequest)
{
    window.fullScreen = true;
    EXPECT_FALSE(close.shouldClose(window));
    EXPECT_EQ(window.leaveRequests, 1);
    EXPECT_EQ(window.closes, 0);
    EXPECT_THAT(windowEvents(), ElementsAre("window: Panefit Settings: leaving full screen before it closes"));

    window.fullScreen = false;
    close.stateChanged(window);
    EXPECT_EQ(window.closes, 1);

    // Entering and leaving full screen later closes nothing.
    window.fullScreen = true;
    close.stateChanged(window);
    window.fullScreen = false;
    close.stateChanged(window);
    EXPECT_EQ(window.closes, 1);
}

TEST_F(FullScreenClose, ASecondCloseWhileLeavingWaitsForTheSameExit)
{
    window.fullScreen = true;
    EXPECT_FALSE(close.shouldClose(window));
    EXPECT_FALSE(close.shouldClose(window)); // a double click on the close button
    EXPECT_TRUE(window.fullScreen);          // asked to leave again, never sent back in
    EXPECT_THAT(windowEvents(), ::testing::SizeIs(1));

    window.fullScreen = false;
    close.stateChanged(window);
    EXPECT_EQ(window.closes, 1);
}

TEST_F(FullScreenClose, APlatformThatLeavesAtOnceClosesOnTheNextTurn)
{
    window.fullScreen = true;
    window.leavesAtOnce = true;
    EXPECT_FALSE(close.shouldClose(window));
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(close.isClosePending());
}

} // namespace
} // namespace panefit
