// The window engine on the real desktop: placements through the executor, layouts applied and
// captured, all read back from the X server.

#include "e2e/engine_fixture.h"

#include "engine/geometry.h"
#include "engine/layout_engine.h"
#include "engine/placement.h"

#include <gmock/gmock.h>

namespace panefit::e2e {
namespace {

// Tests here send a placement through perform and compare its outcome with serverFrame, the frame
// as the X server has it. Subclasses change the monitors or add a layout engine.
class EngineTest : public EngineFixture {
protected:
    // Every placement on two monitors: each is reported once the window is first still.
    WindowManager::Watching watching() const override { return reportedOnceStill(); }
    void placeEverywhere(xcb_window_t w, Size cell);
};

// Keeps the placements that have a unit rectangle, meaning those whose target follows from the
// monitor's visible frame alone. The others, such as center, larger or snapBack, depend on the
// window's present frame or its history and are checked one by one in placeEverywhere.
std::vector<Placement> unitPlacements()
{
    std::vector<Placement> out;
    for (Placement p : placement::allCases())
        if (placement::unitRect(p))
            out.push_back(p);
    return out;
}

// Performs all 28 placements on the focused window `w`, on each monitor in turn, and checks what
// the server has afterwards. `cell` is the window's own size step: 0 for a window that takes any
// size, which must then land exactly on each target; a terminal's frame may fall short of a
// target by less than a step, from the target's top-left corner.
void EngineTest::placeEverywhere(xcb_window_t w, Size cell)
{
    // Taken before the first move, because the very last step expects Placement::original to bring
    // back exactly this frame.
    const Rect firstSeen = serverFrame(w);
    auto all = screens();
    ASSERT_EQ(all.size(), 2u);
    auto expectAt = [&](const Rect& got, const Rect& target, const std::string& what) {
        expectPlaced(got, target, cell, {0, 0}, what);
    };

    // The window must start on all[0], the left monitor: the second pass gets to the other one by
    // a relative step, nextDisplay, and not by naming it.
    for (int d : {0, 1}) {
        const std::string on = " on " + all[d].name;
        if (d == 1) {
            MoveOutcome moved = perform(Placement::nextDisplay);
            ASSERT_EQ(moved.kind, MoveOutcome::Kind::moved);
            EXPECT_EQ(screens::screenContaining(all, serverFrame(w))->name, "Right");
            EXPECT_EQ(serverFrame(w), moved.record->to);
        }
        const Rect visible = all[d].visibleFrame;
        for (Placement p : unitPlacements()) {
            // Each placement starts from wherever the previous one left the window, so the result
            // must not depend on the starting frame.
            MoveOutcome outcome = perform(p);
            ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << p << on;
            // Two separate checks: the outcome must report the frame the server has, and that
            // frame must be the computed target within the cell's tolerance. A wrong report and a
            // wrong position thus fail on different lines.
            EXPECT_EQ(outcome.record->to, serverFrame(w)) << p << on;
            expectAt(serverFrame(w), geometry::frameFor(*placement::unitRect(p), visible, 0),
                     std::string(placement::rawValue(p)) + on);
        }

        MoveOutcome centred = perform(Placement::center);
        ASSERT_EQ(centred.kind, MoveOutcome::Kind::moved);
        EXPECT_EQ(centred.record->to, serverFrame(w));
        // Halving an odd remainder can shift the middle by a pixel, and a window with size steps
        // may be off by up to a step more. With a cell of 0 the tolerance is 1 px; with a cell 6
        // wide it would be 7.
        EXPECT_NEAR(serverFrame(w).midX(), visible.midX(), 1 + cell.width);
        EXPECT_NEAR(serverFrame(w).midY(), visible.midY(), 1 + cell.height);

        MoveOutcome larger = perform(Placement::larger);
        ASSERT_EQ(larger.kind, MoveOutcome::Kind::moved);
        EXPECT_EQ(larger.record->to, serverFrame(w));
        // The amount of growth is not fixed here, only its direction, measured against the centred
        // frame; smaller is then measured against the larger one.
        EXPECT_GT(serverFrame(w).width, centred.record->to.width);
        MoveOutcome smaller = perform(Placement::smaller);
        ASSERT_EQ(smaller.kind, MoveOutcome::Kind::moved);
        EXPECT_EQ(smaller.record->to, serverFrame(w));
        EXPECT_LT(serverFrame(w).width, larger.record->to.width);

        // Snap back undoes the last move.
        MoveOutcome back = perform(Placement::snapBack);
        ASSERT_EQ(back.kind, MoveOutcome::Kind::moved);
        // The last move was smaller, so the window returns to the frame that move started from,
        // which is the enlarged one and not the centred one.
        EXPECT_EQ(serverFrame(w), smaller.record->from);
    }

    // The loop ended on the right monitor, so one step back must reach the left one.
    MoveOutcome previous = perform(Placement::previousDisplay);
    ASSERT_EQ(previous.kind, MoveOutcome::Kind::moved);
    EXPECT_EQ(screens::screenContaining(all, serverFrame(w))->name, "Left");

    MoveOutcome original = perform(Placement::original);
    ASSERT_EQ(original.kind, MoveOutcome::Kind::moved);
    EXPECT_EQ(serverFrame(w), firstSeen);
}

TEST_F(EngineTest, EveryPlacementOnBothMonitors)
{
    xcb_window_t w = client("PanefitPlaced", {"--geometry", "500x400+300+200"});
    // Starting the watcher after the window exists but before any placement makes the frame it
    // records the opening one, which placeEverywhere expects back at the end.
    m_watcher->start(); // records the first-seen frame
    focus(w);
    placeEverywhere(w, {0, 0});
}

TEST_F(EngineTest, EveryPlacementOfARealTerminal)
{
    pid_t pid = m_session->spawn({"xterm", "-class", "PanefitXterm", "-geometry", "80x24+100+100"}, "xterm");
    ASSERT_GT(pid, 0);
    auto w = m_probe->waitForWindow("PanefitXterm");
    ASSERT_TRUE(w);
    m_watcher->start();
    focus(*w);
    // Its size steps, from its own size hints: one character cell.
    auto hints = m_probe->sizeIncrements(*w);
    // Steps of 1 or less would mean that the terminal gave no real character cell, and the run
    // would then only repeat the test above without covering size steps.
    ASSERT_TRUE(hints && hints->width > 1 && hints->height > 1);
    placeEverywhere(*w, *hints);
}

class EngineWithPrimaryOnTheRight : public EngineTest {
protected:
    // The engine's space has its origin at the primary's top-left corner, so swapping the primary
    // moves the left monitor from x 0 to x -1920 while its root position stays 0.
    std::vector<MonitorSpec> monitors() const override { return primaryOnTheRight(); }
};

TEST_F(EngineWithPrimaryOnTheRight, PlacementsLeftOfThePrimaryLandInRootPixels)
{
    // The window starts on the left monitor, which lies at negative x in the engine's space.
    xcb_window_t w = client("PanefitLeftOfPrimary", {"--geometry", "500x400+100+100"});
    focus(w);
    auto all = screens();
    ASSERT_EQ(all.size(), 2u);
    // The list runs from left to right, so index 0 is the left monitor although it is not the
    // primary.
    ASSERT_EQ(all[0].name, "Left");
    EXPECT_EQ(all[0].frame, Rect(-1920, 0, 1920, 1080));
    for (Placement p : {Placement::rightHalf, Placement::topLeft, Placement::centerThird}) {
        ASSERT_EQ(perform(p).kind, MoveOutcome::Kind::moved) << p;
        Rect target = geometry::frameFor(*placement::unitRect(p), all[0].visibleFrame, 0);
        auto server = m_probe->frame(w);
        ASSERT_TRUE(server);
        // Compares the probe's root pixels with the engine's target by taking off the primary's
        // root x. A window at root x 960 is at 960 - 1920 = -960 in the engine's space.
        EXPECT_EQ(Rect(server->x - 1920, server->y, server->width, server->height), target) << p;
    }
}

TEST_F(EngineTest, AWindowThatWillNotShrinkIsAnchoredToItsEdge)
{
    // A third of a 1920 px wide area is 640 px, less than the client's minimum of 800, so neither
    // third can be met.
    xcb_window_t w = client("PanefitWide", {"--geometry", "900x400+100+100", "--min", "800x300"});
    focus(w);
    const Rect visible = screens()[0].visibleFrame;
    Rect right = geometry::frameFor(*placement::unitRect(Placement::rightThird), visible, 0);
    ASSERT_EQ(perform(Placement::rightThird).kind, MoveOutcome::Kind::moved);
    EXPECT_GT(serverFrame(w).width, right.width);
    // The excess width must go inwards. A frame 800 wide in the right third would start at 1920 -
    // 800 = 1120 instead of 1280, keeping its right edge on the monitor's; in the left third the
    // left edge is the one that holds.
    EXPECT_EQ(serverFrame(w).maxX(), right.maxX());
    Rect left = geometry::frameFor(*placement::unitRect(Placement::leftThird), visible, 0);
    ASSERT_EQ(perform(Placement::leftThird).kind, MoveOutcome::Kind::moved);
    EXPECT_EQ(serverFrame(w).minX(), left.minX());
}

TEST_F(EngineTest, AWindowOfOneSizeIsMovedAndReportedWithItsSize)
{
    // Equal minimum and maximum sizes are how an X11 client declares that it cannot be resized.
    xcb_window_t w = client("PanefitFixed", {"--geometry", "400x300+100+100", "--min", "400x300", "--max", "400x300"});
    focus(w);
    const Rect opened = serverFrame(w);
    const Rect visible = screens()[0].visibleFrame;
    // The text is built from the size of the whole frame as the server has it, including any
    // decoration, and not from the 400x300 the client asked for.
    const std::string detail = "kept its fixed size " + std::to_string(int(opened.width)) + "\u00D7" +
                               std::to_string(int(opened.height));
    for (Placement p : {Placement::leftHalf, Placement::rightHalf, Placement::bottomLeft}) {
        const Rect target = geometry::frameFor(*placement::unitRect(p), visible, 0);
        MoveOutcome outcome = perform(p);
        ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << p << ": " << outcome;
        EXPECT_EQ(serverFrame(w).size(), opened.size()) << p;
        EXPECT_EQ(outcome.record->to, serverFrame(w)) << p;
        EXPECT_EQ(outcome.record->detail, detail) << p;
        // Smaller than the target, it keeps the target's top-left corner.
        EXPECT_EQ(serverFrame(w).origin(), target.origin()) << p;
    }
}

TEST_F(EngineTest, AMaximizedClientThatDrawsItsOwnFrameIsPlacedOnceItHasLeftThatState)
{
    // gnome-calculator (GTK 4) draws its own title bar; maximized and then sent to the left half,
    // it must end there, not at a size of its own choosing once it answers the unmaximize.
    ASSERT_GT(m_session->spawn({"gnome-calculator"}, "gnome-calculator"), 0);
    auto w = m_probe->waitForWindow("gnome-calculator", std::chrono::seconds(30));
    ASSERT_TRUE(w);
    focus(*w);
    const Rect visible = screens()[0].visibleFrame;
    const Rect target = geometry::frameFor(*placement::unitRect(Placement::leftHalf), visible, 0);
    auto maximized = [&] {
        auto states = m_probe->states(*w);
        return std::find(states.begin(), states.end(), "_NET_WM_STATE_MAXIMIZED_VERT") != states.end();
    };
    // Several rounds, because the outcome depends on how the client's late answer falls against
    // the placement, and one good round could be luck.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        m_probe->maximize(*w);
        ASSERT_TRUE(m_probe->waitUntil(maximized, std::chrono::seconds(5)));
        // The state is set by the manager before the client has redrawn. Waiting for nearly the
        // monitor's full 1920 px makes each round start from a window that really is large.
        ASSERT_TRUE(m_probe->waitUntil([&] { return serverFrame(*w).width >= 1900; }, std::chrono::seconds(5)));

        MoveOutcome outcome = perform(Placement::leftHalf);
        ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << outcome;
        // What the client does after the placement was confirmed shows in what the server has.
        runUntil([&] { return serverFrame(*w) == target; }, std::chrono::milliseconds(500));
        // The wait above may run out without its result being looked at; it only gives a late
        // resize time to show, and these checks decide.
        EXPECT_FALSE(maximized());
        EXPECT_EQ(serverFrame(*w), target);
        EXPECT_EQ(outcome.record->to, target);
        EXPECT_EQ(outcome.record->detail, "");
    }
}

TEST_F(EngineTest, AMaximizedClientIsPlacedWithTheShadowItDrawsOnceItHasLeftThatState)
{
    // A client that draws a shadow of its own draws none while maximized, and says so late: a
    // frame computed before it has answered the unmaximize is the shadow's width off all round.
    xcb_window_t w = client("PanefitShadowed", {"--geometry", "600x400+300+200", "--shadow", "20"});
    focus(w);
    const Rect target = geometry::frameFor(*placement::unitRect(Placement::leftHalf), screens()[0].visibleFrame, 0);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        m_probe->maximize(w);
        // The shadow gone to 0 is the sign that the client itself has answered the maximize, so
        // the placement meets a client that must still bring its shadow back.
        ASSERT_TRUE(m_probe->waitUntil([&] { return m_probe->shadowExtents(w)[0] == 0; }, std::chrono::seconds(5)));
        MoveOutcome outcome = perform(Placement::leftHalf);
        ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << outcome;
        // The frame is compared only once the 20 px shadow is back, since a frame worked out
        // without it would look right until then.
        runUntil([&] { return m_probe->shadowExtents(w)[0] == 20; }, std::chrono::seconds(2));
        EXPECT_EQ(serverFrame(w), target);
        EXPECT_EQ(outcome.record->to, serverFrame(w));
        EXPECT_EQ(outcome.record->detail, "");
    }
}

TEST_F(EngineTest, MaximizedWindowsArePlacedAndFullScreenOnesRefused)
{
    xcb_window_t maximized = client("PanefitMax", {"--geometry", "400x300+100+100", "--state", "maximized"});
    // The window can appear before the manager has maximized it, so its full width is awaited
    // before the placement.
    ASSERT_TRUE(m_probe->waitUntil([&] { return serverFrame(maximized).width == 1920; }, std::chrono::seconds(5)));
    focus(maximized);
    Rect target = geometry::frameFor(*placement::unitRect(Placement::leftHalf), screens()[0].visibleFrame, 0);
    ASSERT_EQ(perform(Placement::leftHalf).kind, MoveOutcome::Kind::moved);
    EXPECT_EQ(serverFrame(maximized), target);

    xcb_window_t full = client("PanefitFull", {"--state", "fullscreen"});
    focus(full);
    // Kept to show that a refusal leaves the window where it was, besides returning a message.
    Rect before = serverFrame(full);
    MoveOutcome refused = perform(Placement::leftHalf);
    EXPECT_EQ(refused.kind, MoveOutcome::Kind::refused);
    EXPECT_EQ(refused.message, "PanefitFull: window is in native full screen");
    EXPECT_EQ(serverFrame(full), before);
}

// --- layouts ---

class LayoutTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Needs the services and the loop that the base SetUp prepares, hence the order here and
        // the reverse order in TearDown.
        m_engine = std::make_unique<LayoutEngine>(*m_services, m_loop, m_loop, "en_US");
    }
    void TearDown() override
    {
        m_engine.reset();
        EngineTest::TearDown();
    }

    // Turns the engine's asynchronous apply into a plain call: the task is started on the loop,
    // and the loop runs until the callback has filled `results`. A timeout is recorded as a
    // failure and gives an empty list, which the caller's size check then catches.
    std::vector<PaneResult> apply(const WindowLayout& layout)
    {
        std::optional<std::vector<PaneResult>> results;
        spawn(m_loop, m_engine->apply(layout, seconds(8), seconds(20)),
              [&](std::vector<PaneResult> r) { results = std::move(r); });
        // Longer than the 8 s and 20 s given to the engine even when added up, so its own limits
        // pass first.
        EXPECT_TRUE(runUntil([&] { return results.has_value(); }, std::chrono::seconds(40)));
        return results.value_or(std::vector<PaneResult>{});
    }

    std::unique_ptr<LayoutEngine> m_engine;
};

// A pane that asks for its application to be launched. Without a title it accepts any window of
// the application; the id also serves as the application's name.
Pane pane(int display, UnitRect rect, const std::string& bundleID, std::optional<std::string> title = std::nullopt)
{
    Pane p = Pane::fresh(display, rect, Uuid::random);
    p.app = AppRef{bundleID, bundleID};
    p.titleContains = std::move(title);
    p.launch = true;
    return p;
}

TEST_F(LayoutTest, ALayoutAcrossBothMonitorsLaunchesMatchesAndPlacesThenCapturesBack)
{
    // StartupWMClass repeats the class the client is started with, which ties its windows to the
    // entry's id, the id that the panes name.
    writeDesktopEntry("org.example.Alpha", "[Desktop Entry]\nType=Application\nName=Alpha\nExec=" + clientProgram() +
                                               " --class PanefitAlpha\nStartupWMClass=PanefitAlpha\n");
    writeDesktopEntry("org.example.Beta", "[Desktop Entry]\nType=Application\nName=Beta\nExec=" + clientProgram() +
                                              " --class PanefitBeta --title Beta --geometry 300x200+50+50\n");
    // Alpha runs with two windows, "Alpha 1" and "Alpha 2"; Beta is not running.
    m_session->spawn({clientProgram(), "--class", "PanefitAlpha", "--title", "Alpha", "--windows", "2"}, "alpha");
    // Both windows must be there before the layout is applied, as one pane asks for the second by
    // title and another takes the remaining one.
    ASSERT_TRUE(m_probe->waitUntil([&] { return m_probe->windowsOfClass("PanefitAlpha").size() == 2; },
                                   std::chrono::seconds(10)));

    WindowLayout layout;
    layout.id = Uuid::random();
    layout.name = "Desk";
    // Taken from the monitors present now, so the layout fits this arrangement, and the capture
    // below must give the same signature.
    layout.displays = screens::signature(m_desktop->displays());
    layout.panes = {
        pane(0, {0.5, 0, 0.5, 1}, "org.example.Alpha"),          // any Alpha window: the one left over
        pane(1, {0.5, 0, 0.5, 1}, "org.example.Beta"),           // launched, waited for, placed
        pane(0, {0, 0, 0.5, 1}, "org.example.Alpha", "alpha 2"), // chooses first, by title
    };
    auto results = apply(layout);
    // Beta was launched by the backend and not through m_session->spawn, so its pids are handed to
    // the session here. This comes before the first ASSERT, which could leave the test early.
    for (auto pid : [&] {
             std::vector<pid_t> pids;
             for (const auto& app : m_desktop->workspace().runningApplications("org.example.Beta"))
                 pids.push_back(app.pid);
             return pids;
         }())
        m_session->adopt(pid);
    ASSERT_EQ(results.size(), 3u);
    for (const auto& r : results)
        EXPECT_EQ(r.status.kind, PaneStatus::Kind::placed) << r;
    // Results are in the order of the panes, not of choosing: the last pane picked its window
    // first, yet is still at index 2. Its "alpha 2" also matches "Alpha 2", so case does not
    // count.
    EXPECT_EQ(results[2].status.windowTitle, "Alpha 2");
    EXPECT_EQ(results[0].status.windowTitle, "Alpha 1");
    EXPECT_EQ(results[1].status.windowTitle, "Beta");

    auto all = screens();
    // One window shows that Beta was launched once. It asked to open at 50,50 on the left monitor,
    // so its final frame comes from the layout.
    auto beta = m_probe->windowsOfClass("PanefitBeta");
    ASSERT_EQ(beta.size(), 1u);
    EXPECT_EQ(serverFrame(beta[0]), geometry::frameFor({0.5, 0, 0.5, 1}, all[1].visibleFrame, 0));
    EXPECT_EQ(results[2].status.frame, geometry::frameFor({0, 0, 0.5, 1}, all[0].visibleFrame, 0));
    EXPECT_EQ(results[0].status.frame, geometry::frameFor({0.5, 0, 0.5, 1}, all[0].visibleFrame, 0));

    // Capture reads the desk back as panes of the same applications, in reading order.
    WindowLayout captured = m_engine->capture("Captured");
    EXPECT_EQ(captured.displays, layout.displays);
    std::vector<std::tuple<int, std::string, std::string>> panes;
    for (const Pane& p : captured.panes)
        panes.emplace_back(p.display, p.app ? p.app->bundleID : "", p.titleContains.value_or(""));
    // The order differs from the layout's own, which listed the right half first: capture goes by
    // monitor and then from left to right, and it stores each window's full title.
    EXPECT_THAT(panes, ::testing::ElementsAre(std::make_tuple(0, "org.example.Alpha", "Alpha 2"),
                                              std::make_tuple(0, "org.example.Alpha", "Alpha 1"),
                                              std::make_tuple(1, "org.example.Beta", "Beta")));
    // Stops the test before the indexing below if a pane is absent, since the list comparison
    // above only records a failure.
    ASSERT_EQ(captured.panes.size(), 3u);
    EXPECT_EQ(captured.panes[0].rect, (UnitRect{0, 0, 0.5, 1}));
    EXPECT_EQ(captured.panes[2].rect, (UnitRect{0.5, 0, 0.5, 1}));
}

} // namespace
} // namespace panefit::e2e
