// A client that draws its own frame and, under a compositing manager, an invisible shadow
// around it (gnome-calculator, GTK 4), placed under each manager on two real outputs: out of the
// maximized state, and at the edges of each monitor, where some managers keep the shadow on the
// monitor. Every placement is read back independently and the outcome must say what happened.

#include "e2e/engine_fixture.h"

#include "engine/geometry.h"
#include "engine/placement.h"

#include <algorithm>

namespace panefit::e2e {
namespace {

class ClientDrawnFrame : public EngineFixture, public ::testing::WithParamInterface<std::string> {
protected:
    std::string windowManager() const override { return GetParam(); }
    XSession::Server server() const override { return XSession::Server::xorgDummy; }
    // The primary on the left, a smaller monitor on its right, aligned at the top.
    std::vector<MonitorSpec> monitors() const override
    {
        return {{"DUMMY0", 0, 0, 2560, 1440, true}, {"DUMMY1", 2560, 0, 1920, 1080, false}};
    }
    Size rootSize() const override { return {4480, 1440}; }

    void SetUp() override
    {
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GT(m_session->spawn({"gnome-calculator"}, "gnome-calculator"), 0);
        auto w = m_probe->waitForWindow("gnome-calculator", std::chrono::seconds(30));
        ASSERT_TRUE(w);
        m_window = *w;
        focus(m_window);
        ASSERT_EQ(screens().size(), 2u);
    }

    bool maximized()
    {
        auto states = m_probe->states(m_window);
        return std::find(states.begin(), states.end(), "_NET_WM_STATE_MAXIMIZED_VERT") != states.end();
    }
    // Maximizes the window as the user would, through the manager, and waits until it is.
    void maximize()
    {
        m_probe->maximize(m_window);
        // Only until the manager says so, not until the client has answered (it drops its
        // shadow, and for a moment is of its old size): a placement may follow a maximize at once.
        ASSERT_TRUE(m_probe->waitUntil([&] { return maximized(); }, std::chrono::seconds(5)));
    }

    // Performs `p` and checks what the outcome says against what the server has once the client
    // is done with it: the same frame, on the target's monitor and never more than 1 px onto
    // another, and a detail exactly when the window is off its target. Returns the frame.
    Rect place(Placement p, const ScreenInfo& on, const std::string& what)
    {
        const Rect target = geometry::frameFor(*placement::unitRect(p), on.visibleFrame, 0);
        MoveOutcome outcome = perform(p);
        EXPECT_EQ(outcome.kind, MoveOutcome::Kind::moved) << what << ": " << outcome;
        if (!outcome.record)
            return serverFrame(m_window);
        // What the client does after the placement was confirmed shows in what the server has.
        runUntil([&] { return serverFrame(m_window) == target; }, std::chrono::milliseconds(500));
        const Rect now = serverFrame(m_window);
        EXPECT_FALSE(maximized()) << what;
        EXPECT_EQ(outcome.record->to, now) << what << ": " << outcome;
        const Rect allowed = on.frame.insetBy(-1, -1);
        EXPECT_EQ(allowed.intersection(now), now) << what << ": " << now << " leaves " << on.name;
        if (geometry::approximatelyEqual(now, target, 1)) {
            EXPECT_EQ(outcome.record->detail, "") << what;
        } else {
            EXPECT_NE(outcome.record->detail, "") << what << ": " << now << " for " << target;
        }
        return now;
    }

    // Whether the manager puts a window of this client exactly where it is asked anywhere on a
    // monitor (marco keeps the client's shadow on the monitor, so a frame at an edge lands short).
    bool exactEverywhere() const { return GetParam() != "marco"; }

    xcb_window_t m_window = 0;
};

TEST_P(ClientDrawnFrame, AMaximizedWindowIsPlacedOnceItHasAnsweredTheUnmaximize)
{
    const ScreenInfo first = screenNamed("DUMMY0"), second = screenNamed("DUMMY1");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        maximize();
        const Rect left = place(Placement::leftHalf, first, "left half of DUMMY0");
        if (exactEverywhere()) {
            EXPECT_EQ(left, geometry::frameFor(*placement::unitRect(Placement::leftHalf), first.visibleFrame, 0));
        }

        ASSERT_EQ(perform(Placement::nextDisplay).kind, MoveOutcome::Kind::moved);
        maximize();
        const Rect right = place(Placement::rightHalf, second, "right half of DUMMY1");
        if (exactEverywhere()) {
            EXPECT_EQ(right, geometry::frameFor(*placement::unitRect(Placement::rightHalf), second.visibleFrame, 0));
        }
        ASSERT_EQ(perform(Placement::previousDisplay).kind, MoveOutcome::Kind::moved);
    }
}

TEST_P(ClientDrawnFrame, AtEveryMonitorEdgeTheWindowStaysOnItsMonitor)
{
    for (const char* name : {"DUMMY0", "DUMMY1"}) {
        const ScreenInfo on = screenNamed(name);
        for (Placement p : {Placement::leftHalf, Placement::rightHalf, Placement::maximize}) {
            const std::string what = std::string(placement::rawValue(p)) + " on " + name;
            const Rect got = place(p, on, what);
            if (exactEverywhere()) {
                EXPECT_EQ(got, geometry::frameFor(*placement::unitRect(p), on.visibleFrame, 0)) << what;
            }
        }
        if (std::string(name) == "DUMMY0") {
            ASSERT_EQ(perform(Placement::nextDisplay).kind, MoveOutcome::Kind::moved);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, ClientDrawnFrame,
                         ::testing::Values("openbox", "kwin_x11", "marco", "xfwm4", "mutter"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace panefit::e2e
