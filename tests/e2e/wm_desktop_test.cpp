// What the backend reads of each window manager's desktop: visible frames that leave out every
// panel (listed or not, with a strut or only in the work area), launches whose process id comes
// late, a tiling manager that publishes neither work area nor frame extents, and a desktop
// without any window manager.

#include "e2e/engine_fixture.h"

#include "engine/geometry.h"
#include "engine/placement.h"

#include <algorithm>
#include <cmath>

namespace panefit::e2e {
namespace {

class UnderEachManager : public EngineFixture, public ::testing::WithParamInterface<std::string> {
protected:
    // A manager that cannot see the second monitor of this server gets one.
    std::vector<MonitorSpec> monitors() const override
    {
        return XSession::seesSetMonitors(GetParam()) ? primaryOnTheRight() : oneMonitor();
    }
    Size rootSize() const override
    {
        return XSession::seesSetMonitors(GetParam()) ? X11Test::rootSize() : Size{1920, 1200};
    }
    std::string windowManager() const override { return GetParam(); }
};

std::string maximizedFrameOn(Probe& probe, xcb_window_t w)
{
    auto f = probe.frame(w);
    return f ? std::to_string(f->x) + "," + std::to_string(f->y) + " " + std::to_string(f->width) + "x" +
                   std::to_string(f->height)
             : "none";
}

TEST_P(UnderEachManager, VisibleFramesAreWhereTheManagerMaximizesWindows)
{
    // A manager without a panel of its own gets a dock at the top of the primary monitor.
    const MonitorSpec primary = monitors().size() == 1 ? monitors()[0] : monitors()[1];
    if (GetParam() != "icewm" && GetParam() != "fluxbox")
        client("PanefitDock", {"--type", "dock", "--strut-top", "32", "--geometry",
                               "1920x32+" + std::to_string(primary.x) + "+0"});
    const std::size_t count = monitors().size();
    ASSERT_EQ(screens().size(), count);
    const ScreenInfo all[] = {screenNamed("Right"), screenNamed("Left")};
    // The manager's own answer: a window maximized on each monitor fills what is left of it. Some
    // managers keep a maximized window's borders (decorations) just outside that area.
    const std::pair<const char*, int> starts[] = {{"PanefitMaxRight", primary.x + 400}, {"PanefitMaxLeft", 300}};
    for (std::size_t d = 0; d < count; ++d) {
        xcb_window_t w = client(starts[d].first, {"--geometry", "400x300+" + std::to_string(starts[d].second) + "+300",
                                                  "--state", "maximized"});
        ASSERT_NE(w, 0u);
        const Rect visible = all[d].visibleFrame;
        auto border = m_probe->frameExtents(w);
        auto within = [&] {
            Rect got = serverFrame(w);
            return std::abs(got.minX() - visible.minX()) <= border[0] &&
                   std::abs(got.maxX() - visible.maxX()) <= border[1] &&
                   std::abs(got.minY() - visible.minY()) <= border[2] &&
                   std::abs(got.maxY() - visible.maxY()) <= border[3] && got.width >= visible.width - 2;
        };
        bool filled = m_probe->waitUntil([&] {
            border = m_probe->frameExtents(w);
            return within();
        }, std::chrono::seconds(5));
        EXPECT_TRUE(filled) << all[d].name << ": visible frame " << visible << ", maximized to "
                            << maximizedFrameOn(*m_probe, w) << " in root pixels";
    }
    EXPECT_LT(all[0].visibleFrame.height, all[0].frame.height) << "the panel is left out of the primary monitor";
}

TEST_P(UnderEachManager, AProcessIdThatComesLateStillAnnouncesTheLaunch)
{
    std::vector<RunningApp> launched;
    auto subscription =
        m_desktop->workspace().observeLaunches([&](const RunningApp& app) { launched.push_back(app); });
    pid_t pid = 0;
    xcb_window_t w = client("PanefitLatePid", {"--late-pid", "1", "--geometry", "400x300+2100+100"}, &pid);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(runUntil([&] { return !launched.empty(); }, std::chrono::seconds(10)))
        << "no launch notice for a window whose _NET_WM_PID came after it was listed";
    EXPECT_EQ(launched[0].pid, pid);
    auto windows = m_desktop->windows().windows(pid);
    ASSERT_TRUE(windows.value);
    EXPECT_EQ(windows.value->size(), 1u);

    // The watcher, told of the launch, learns the window's first-seen frame: "original" has one.
    m_watcher->start();
    focus(w);
    ASSERT_EQ(perform(Placement::leftHalf).kind, MoveOutcome::Kind::moved);
    EXPECT_EQ(perform(Placement::original).kind, MoveOutcome::Kind::moved);

    // xclock sets its _NET_WM_PID a few milliseconds after the manager lists its window, or
    // before: its launch is told either way.
    pid_t clock = m_session->spawn({"xclock", "-geometry", "200x200+2200+300"}, "xclock");
    ASSERT_GT(clock, 0);
    EXPECT_TRUE(runUntil([&] {
        return std::any_of(launched.begin(), launched.end(), [&](const RunningApp& a) { return a.pid == clock; });
    })) << "no launch notice for xclock";
}

INSTANTIATE_TEST_SUITE_P(Managers, UnderEachManager, ::testing::ValuesIn(testedManagers()));

class PanelsTheManagerDoesNotList : public EngineFixture {};

TEST_F(PanelsTheManagerDoesNotList, StillTakeTheirEdge)
{
    auto all = screens();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].visibleFrame, all[0].frame);
    // A panel that keeps itself out of the manager's hands (override-redirect) with a strut.
    m_session->spawn({clientProgram(), "--class", "PanefitUnlistedPanel", "--unmanaged", "1", "--strut-top", "40",
                      "--geometry", "1920x40+0+0", "--type", "dock"},
                     "panel");
    EXPECT_TRUE(runUntil([&] { return screens()[0].visibleFrame == Rect(0, 40, 1920, 1160); }))
        << screens()[0].visibleFrame;
    EXPECT_EQ(screens()[1].visibleFrame, all[1].frame);
}

class WithoutAWindowManager : public EngineFixture {
protected:
    std::string windowManager() const override { return {}; }
};

TEST_F(WithoutAWindowManager, TheFocusedWindowIsPlaced)
{
    pid_t pid = 0;
    xcb_window_t w = client("PanefitBare", {"--geometry", "500x400+300+200"}, &pid);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(perform(Placement::leftHalf).kind, MoveOutcome::Kind::noWindow) << "nothing holds the focus yet";

    // While the focus follows the pointer, the window under the pointer is the one placed.
    xcb_set_input_focus(m_probe->raw(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_warp_pointer(m_probe->raw(), XCB_NONE, m_probe->root(), 0, 0, 0, 0, 400, 300);
    xcb_flush(m_probe->raw());
    ASSERT_TRUE(runUntil([&] { return m_desktop->workspace().frontmostApplication().has_value(); }));
    EXPECT_EQ(m_desktop->workspace().frontmostApplication()->pid, pid);
    xcb_warp_pointer(m_probe->raw(), XCB_NONE, m_probe->root(), 0, 0, 0, 0, 1000, 900);
    xcb_flush(m_probe->raw());
    EXPECT_TRUE(runUntil([&] { return !m_desktop->workspace().frontmostApplication().has_value(); }))
        << "the pointer left the window";

    // The window that holds the keyboard focus is the one placed.
    xcb_set_input_focus(m_probe->raw(), XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    xcb_flush(m_probe->raw());
    ASSERT_TRUE(runUntil([&] { return m_desktop->workspace().frontmostApplication().has_value(); }));
    EXPECT_EQ(m_desktop->workspace().frontmostApplication()->pid, pid);
    const Rect visible = screens()[0].visibleFrame;
    for (Placement p : {Placement::leftHalf, Placement::bottomRightSixth, Placement::maximize}) {
        MoveOutcome outcome = perform(p);
        ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << p;
        EXPECT_EQ(serverFrame(w), geometry::frameFor(*placement::unitRect(p), visible, 0)) << p;
        EXPECT_EQ(outcome.record->to, serverFrame(w)) << p;
    }
}

TEST_F(WithoutAWindowManager, AWindowsBorderIsPartOfItsFrame)
{
    // Nobody takes an X border away without a manager: a placement that left it out of the
    // frame would grow the window by twice its width each time.
    ASSERT_GT(m_session->spawn({"xterm", "-class", "PanefitBordered", "-bw", "3", "-geometry", "80x24+300+200"},
                               "xterm"),
              0);
    auto w = m_probe->waitForWindow("PanefitBordered");
    ASSERT_TRUE(w);
    xcb_set_input_focus(m_probe->raw(), XCB_INPUT_FOCUS_POINTER_ROOT, *w, XCB_CURRENT_TIME);
    xcb_flush(m_probe->raw());
    ASSERT_TRUE(runUntil([&] { return m_desktop->workspace().frontmostApplication().has_value(); }));
    // The probe reads the window inside its border.
    auto bordered = [&] {
        const Rect inside = serverFrame(*w);
        return Rect(inside.x - 3, inside.y - 3, inside.width + 6, inside.height + 6);
    };
    const Rect opened = bordered();
    for (int i = 0; i < 3; ++i) {
        MoveOutcome outcome = perform(Placement::center);
        ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << outcome;
        EXPECT_EQ(bordered().size(), opened.size()) << "center " << i + 1;
        EXPECT_EQ(outcome.record->to, bordered());
        EXPECT_EQ(outcome.record->detail, "");
    }
}

// Where the window whose WM_CLASS holds `klass` stands, in root pixels: anywhere up to four levels
// under the root, so a panel inside a manager's frames is found as well, read on the probe's own
// connection.
std::optional<Rect> standingWindowOfClass(Probe& probe, const std::string& klass)
{
    xcb_connection_t* c = probe.raw();
    std::vector<xcb_window_t> level{probe.root()};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t parent : level) {
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
                xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr), &free);
            if (!tree)
                continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        for (xcb_window_t w : next) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> property(
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr),
                &free);
            if (!property)
                continue;
            const std::string text(static_cast<const char*>(xcb_get_property_value(property.get())),
                                   std::size_t(xcb_get_property_value_length(property.get())));
            if (text.find(klass) == std::string::npos)
                continue;
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &free);
            std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> t(
                xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, probe.root(), 0, 0), nullptr), &free);
            if (g && t)
                return Rect(t->dst_x, t->dst_y, g->width, g->height);
        }
        level = std::move(next);
    }
    return std::nullopt;
}

// i3: no _NET_WORKAREA, no _NET_FRAME_EXTENTS, its bar's dock reparented and listed nowhere.
class UnderATilingManager : public EngineFixture {
protected:
    std::string windowManager() const override { return "i3"; }

    // The visible frame of a window i3 framed: the window it was reparented into, read here
    // independently of the backend, in the engine's space (the primary is at the root origin).
    Rect framedAt(xcb_window_t w)
    {
        xcb_connection_t* c = m_probe->raw();
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr),
                                                                     &free);
        if (!tree)
            return Rect::null();
        const xcb_window_t parent = tree->parent;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr), &free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> t(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, parent, m_probe->root(), 0, 0), nullptr),
            &free);
        if (!g || !t)
            return Rect::null();
        return Rect(t->dst_x - g->border_width, t->dst_y - g->border_width, g->width + 2.0 * g->border_width,
                    g->height + 2.0 * g->border_width);
    }

    // Starts a 40 px dock at the top of the primary monitor, which i3 frames and lists nowhere,
    // and waits until the monitor is cut by it.
    ::testing::AssertionResult startDock()
    {
        m_session->spawn({clientProgram(), "--class", "PanefitI3Dock", "--strut-top", "40", "--geometry",
                          "1920x40+0+0", "--type", "dock"},
                         "dock");
        if (runUntil([&] { return screens()[0].visibleFrame == Rect(0, 40, 1920, 1160); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the primary's visible frame: " << screens()[0].visibleFrame;
    }
};

TEST_F(UnderATilingManager, ItsDockIsLeftOutAndATiledWindowIsRefused)
{
    EXPECT_TRUE(startDock());

    xcb_window_t tiled = client("PanefitTiled", {"--geometry", "500x400+300+200"});
    focus(tiled);
    const Rect before = framedAt(tiled);
    MoveOutcome refused = perform(Placement::leftHalf);
    EXPECT_EQ(refused.kind, MoveOutcome::Kind::refused) << refused;
    EXPECT_EQ(refused.message, "PanefitTiled: the window manager kept the window where it was");
    EXPECT_EQ(framedAt(tiled), before);
}

TEST_F(UnderATilingManager, AFloatingWindowLandsFrameAndAllOnEachMonitorBesideItsDock)
{
    ASSERT_TRUE(startDock());
    // Placed at once, while i3 may still be framing it: its frame must be known before the
    // first write.
    xcb_window_t floating = client("PanefitFloat", {"--geometry", "500x400+300+200"});
    focus(floating);
    // i3 opens it on the monitor it has focused, which may be either; it goes to the other last.
    const auto all = screens();
    const auto holder = screens::screenContaining(all, framedAt(floating));
    ASSERT_TRUE(holder);
    const ScreenInfo displays[] = {*holder, all[all[0].name == holder->name ? 1 : 0]};
    for (const ScreenInfo& display : displays) {
        for (Placement p : {Placement::leftHalf, Placement::rightHalf, Placement::maximize, Placement::nextDisplay}) {
            MoveOutcome outcome = perform(p);
            const std::string what = std::string(placement::rawValue(p)) + " on " + display.name;
            ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << what << ": " << outcome;
            EXPECT_EQ(outcome.record->to, framedAt(floating)) << what;
            if (p == Placement::nextDisplay)
                continue;
            const Rect target = geometry::frameFor(*placement::unitRect(p), display.visibleFrame, 0);
            EXPECT_EQ(framedAt(floating), target) << what << ": the title bar inside the monitor, below the dock";
            EXPECT_EQ(outcome.record->detail, "") << what;
        }
    }
}

TEST_F(UnderATilingManager, AFloatingWindowPlacedOverAndOverUnderLoadIsReportedWhereItStands)
{
    // Busy processes keep the processors loaded, so i3 is at times cut off between resizing a
    // frame and resizing its client, and the backend reads in between.
    std::vector<pid_t> busy;
    for (int i = 0; i < 4; ++i)
        busy.push_back(m_session->spawn({"sh", "-c", "while :; do :; done"}, "busy" + std::to_string(i)));
    xcb_window_t floating = client("PanefitFloat", {"--geometry", "500x400+300+200"});
    focus(floating);
    const auto all = screens();
    const auto holder = screens::screenContaining(all, framedAt(floating));
    ASSERT_TRUE(holder);
    std::size_t on = all[0].name == holder->name ? 0 : 1;
    // Sizes change at every step, both ways, so a frame measured between a frame's resize and
    // its client's would show.
    const Placement placements[] = {Placement::leftHalf,     Placement::bottomRightSixth, Placement::maximize,
                                    Placement::topHalf,      Placement::rightTwoThirds,   Placement::topLeftSixth,
                                    Placement::bottomHalf,   Placement::almostMaximize,   Placement::rightHalf,
                                    Placement::topCenterSixth};
    // The outcome says where the window stands as read here on a connection of our own, within a
    // pixel, and that lies on one monitor.
    auto reportsWhereItStands = [&](const MoveOutcome& outcome, const std::string& what) {
        const Rect at = framedAt(floating);
        EXPECT_TRUE(geometry::approximatelyEqual(outcome.record->to, at, 1))
            << what << ": the outcome says " << outcome.record->to << ", the server has " << at;
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const ScreenInfo& s) {
            return geometry::approximatelyEqual(s.frame.intersection(outcome.record->to), outcome.record->to, 1);
        })) << what << ": " << outcome.record->to << " lies on no monitor";
    };
    for (int round = 0; round < 6; ++round) {
        for (Placement p : placements) {
            MoveOutcome outcome = perform(p);
            const std::string what = std::string(placement::rawValue(p)) + " on " + all[on].name + ", round " +
                                     std::to_string(round + 1);
            ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << what << ": " << outcome;
            reportsWhereItStands(outcome, what);
            EXPECT_EQ(framedAt(floating), geometry::frameFor(*placement::unitRect(p), all[on].visibleFrame, 0)) << what;
            EXPECT_EQ(outcome.record->detail, "") << what;
        }
        MoveOutcome moved = perform(Placement::nextDisplay);
        ASSERT_EQ(moved.kind, MoveOutcome::Kind::moved) << moved;
        on = 1 - on;
        reportsWhereItStands(moved, "next display, round " + std::to_string(round + 1));
    }
    for (pid_t pid : busy)
        m_session->stop(pid);
}

// i3 on two outputs of different heights, its bar's dock on the shorter one: the bar's strut
// gives its own height from the root's edge, which lies beyond that monitor (at its foot when
// the monitors are aligned at the top, at its top when they are aligned at the bottom).
struct DockLayout {
    const char* name;
    std::vector<MonitorSpec> monitors; // the shorter second
    std::vector<std::string> dock;     // the dock client's arguments
    Rect bar;                          // where it stands, root pixels

    friend void PrintTo(const DockLayout& layout, std::ostream* os) { *os << layout.name; }
};

const DockLayout dockLayouts[] = {
    {"AtTheFootOfTheShorterMonitor",
     {{"DUMMY0", 0, 0, 2560, 1440, true}, {"DUMMY1", 2560, 0, 1920, 1080, false}},
     {"--strut-bottom", "19", "--geometry", "1920x19+2560+1061"},
     {2560, 1061, 1920, 19}},
    {"AtTheTopOfTheLowerMonitor",
     {{"DUMMY0", 0, 0, 2560, 1440, true}, {"DUMMY1", 2560, 360, 1920, 1080, false}},
     {"--strut-top", "19", "--geometry", "1920x19+2560+360"},
     {2560, 360, 1920, 19}},
};

class I3OnRealOutputs : public UnderATilingManager, public ::testing::WithParamInterface<DockLayout> {
protected:
    XSession::Server server() const override { return XSession::Server::xorgDummy; }
    std::vector<MonitorSpec> monitors() const override { return GetParam().monitors; }
    Size rootSize() const override { return {4480, 1440}; }
};

TEST_P(I3OnRealOutputs, AWindowMaximizedOnTheShorterMonitorLeavesItsBarUncovered)
{
    std::vector<std::string> dock{clientProgram(), "--class", "PanefitI3Bar", "--type", "dock"};
    dock.insert(dock.end(), GetParam().dock.begin(), GetParam().dock.end());
    m_session->spawn(dock, "bar");
    const Rect expectedBar = GetParam().bar;
    ASSERT_TRUE(m_probe->waitUntil([&] { return standingWindowOfClass(*m_probe, "PanefitI3Bar") == expectedBar; },
                                   std::chrono::seconds(10)))
        << "i3 put the bar at " << standingWindowOfClass(*m_probe, "PanefitI3Bar").value_or(Rect::null());
    // The primary is at the root's origin: root pixels are the engine's.
    auto shorter = [&] { return screenNamed("DUMMY1"); };
    const Rect side = shorter().frame;
    Rect expected = side;
    if (expectedBar.minY() == side.minY())
        expected = Rect(side.x, expectedBar.maxY(), side.width, side.height - expectedBar.height);
    else
        expected.height -= expectedBar.height;
    EXPECT_TRUE(runUntil([&] { return shorter().visibleFrame == expected; })) << shorter().visibleFrame;
    EXPECT_EQ(screenNamed("DUMMY0").visibleFrame, screenNamed("DUMMY0").frame);

    xcb_window_t floating = client("PanefitFloat", {"--geometry", "500x400+300+200"});
    focus(floating);
    if (!side.contains(Point{framedAt(floating).midX(), framedAt(floating).midY()})) {
        ASSERT_EQ(perform(Placement::nextDisplay).kind, MoveOutcome::Kind::moved);
    }
    MoveOutcome maximized = perform(Placement::maximize);
    ASSERT_EQ(maximized.kind, MoveOutcome::Kind::moved) << maximized;
    EXPECT_EQ(framedAt(floating), expected);
    EXPECT_TRUE(framedAt(floating).intersection(expectedBar).isEmpty()) << framedAt(floating) << " covers the bar";
    EXPECT_EQ(maximized.record->to, framedAt(floating));
    EXPECT_EQ(maximized.record->detail, "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, I3OnRealOutputs, ::testing::ValuesIn(dockLayouts),
                         [](const ::testing::TestParamInfo<DockLayout>& info) { return std::string(info.param.name); });

// icewm on outputs of their own computes one work area for all of them: cut at the height of
// the primary's taskbar across a portrait monitor, or taller than the root when the monitors are
// aligned at the bottom. Each monitor is then cut by the taskbar standing on it, and nothing else.
struct OutputLayout {
    const char* name;
    std::vector<MonitorSpec> monitors; // the primary second
    Size root;

    friend void PrintTo(const OutputLayout& layout, std::ostream* os) { *os << layout.name; }
};

const OutputLayout outputLayouts[] = {
    {"PortraitBesideThePrimary", {{"DUMMY0", 0, 0, 1080, 1920, false}, {"DUMMY1", 1080, 0, 1920, 1080, true}}, {3000, 1920}},
    {"AlignedAtTheBottom", {{"DUMMY0", 0, 0, 2560, 1440, false}, {"DUMMY1", 2560, 360, 1920, 1080, true}}, {4480, 1440}},
};

std::string layoutName(const ::testing::TestParamInfo<OutputLayout>& info) { return info.param.name; }

class OnRealOutputs : public EngineFixture, public ::testing::WithParamInterface<OutputLayout> {
protected:
    XSession::Server server() const override { return XSession::Server::xorgDummy; }
    std::vector<MonitorSpec> monitors() const override { return GetParam().monitors; }
    Size rootSize() const override { return GetParam().root; }

    // The primary's display and the other one.
    std::pair<ScreenInfo, ScreenInfo> displays()
    {
        auto all = screens();
        EXPECT_EQ(all.size(), 2u);
        if (all.size() != 2)
            return {};
        const bool primaryFirst = all[0].frame.origin() == Point{0, 0};
        return {all[primaryFirst ? 0 : 1], all[primaryFirst ? 1 : 0]};
    }

    // A window on the primary maximized, sent to the other display and put in its bottom half
    // lands on the visible frames, and its outcomes say it landed.
    void placementsLand()
    {
        const MonitorSpec& primary = GetParam().monitors[1];
        xcb_window_t w = client("PanefitOutputs", {"--geometry", "500x400+" + std::to_string(primary.x + 100) + "+" +
                                                      std::to_string(primary.y + 100)});
        focus(w);
        for (Placement p : {Placement::maximize, Placement::nextDisplay, Placement::bottomHalf}) {
            MoveOutcome outcome = perform(p);
            ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << p << ": " << outcome;
            EXPECT_EQ(outcome.record->to, serverFrame(w)) << p;
            EXPECT_EQ(outcome.record->detail, "") << p;
        }
        EXPECT_EQ(serverFrame(w),
                  geometry::frameFor(*placement::unitRect(Placement::bottomHalf), displays().second.visibleFrame, 0));
    }
};

class IcewmOnRealOutputs : public OnRealOutputs {
protected:
    std::string windowManager() const override { return "icewm"; }

    // Where icewm's taskbar stands (it lives inside frames of icewm's own), in the engine's space.
    std::optional<Rect> taskbar()
    {
        const MonitorSpec& primary = GetParam().monitors[1];
        auto bar = standingWindowOfClass(*m_probe, "TaskBar");
        if (bar)
            *bar = Rect(bar->x - primary.x, bar->y - primary.y, bar->width, bar->height);
        return bar;
    }
};

TEST_P(IcewmOnRealOutputs, EachMonitorLosesOnlyWhatStandsOnIt)
{
    const MonitorSpec& side = GetParam().monitors[0];
    const MonitorSpec& primary = GetParam().monitors[1];
    const auto [main, other] = displays();
    EXPECT_EQ(main.frame, Rect(0, 0, primary.width, primary.height));
    EXPECT_EQ(other.frame, Rect(side.x - primary.x, side.y - primary.y, side.width, side.height));
    // Each monitor ends where the taskbar begins when the taskbar stands on it, and nowhere else.
    const auto bar = taskbar();
    ASSERT_TRUE(bar);
    for (const ScreenInfo& s : {main, other}) {
        Rect expected = s.frame;
        if (!s.frame.intersection(*bar).isEmpty())
            expected.height = bar->minY() - s.frame.minY();
        EXPECT_EQ(s.visibleFrame, expected) << s.name << ", taskbar at " << *bar;
    }
    placementsLand();
}

INSTANTIATE_TEST_SUITE_P(Layouts, IcewmOnRealOutputs, ::testing::ValuesIn(outputLayouts), layoutName);

// fluxbox cuts the root's foot for its toolbar, which stands on the primary alone: under the
// portrait monitor, or across both monitors aligned at the bottom. Its toolbar publishes no strut
// and is listed nowhere. Each monitor is where fluxbox itself maximizes a window on it.
class FluxboxOnRealOutputs : public OnRealOutputs {
protected:
    std::string windowManager() const override { return "fluxbox"; }
};

TEST_P(FluxboxOnRealOutputs, EachMonitorIsWhereFluxboxMaximizesWindows)
{
    const auto [main, other] = displays();
    const std::pair<const char*, ScreenInfo> maximized[] = {{"PanefitMaxMain", main}, {"PanefitMaxOther", other}};
    const MonitorSpec& primary = GetParam().monitors[1];
    for (const auto& [klass, display] : maximized) {
        // Opened 100 px into the display, in root pixels.
        const int x = int(display.frame.x) + primary.x + 100, y = int(display.frame.y) + primary.y + 100;
        xcb_window_t w = client(klass, {"--geometry", "400x300+" + std::to_string(x) + "+" + std::to_string(y), "--state",
                                        "maximized"});
        EXPECT_TRUE(m_probe->waitUntil([&] { return serverFrame(w) == display.visibleFrame; }, std::chrono::seconds(5)))
            << display.name << ": visible frame " << display.visibleFrame << ", fluxbox maximizes to " << serverFrame(w);
    }
    EXPECT_LT(main.visibleFrame.height, main.frame.height) << "the toolbar is left out of the primary";
    EXPECT_EQ(other.visibleFrame, other.frame) << "nothing stands on the other monitor";
    placementsLand();
}

INSTANTIATE_TEST_SUITE_P(Layouts, FluxboxOnRealOutputs, ::testing::ValuesIn(outputLayouts), layoutName);

// Managers that do not hold a client to its size hints (fluxbox, i3's floating windows, no
// manager at all) give it any size, and a client such as a GTK one then resizes itself within its
// minimum and maximum once the move is done (--own-bounds). A placement must ask for the size the
// client keeps, and say so. On a portrait monitor a third is 360 px wide, less than the 461 the
// client needs.
class SizeHintsUnheld : public UnderATilingManager, public ::testing::WithParamInterface<std::string> {
protected:
    std::vector<MonitorSpec> monitors() const override { return {{"Portrait", 0, 0, 1080, 1920, true}}; }
    Size rootSize() const override { return {1080, 1920}; }
    std::string windowManager() const override { return GetParam() == "none" ? std::string() : GetParam(); }

    // The visible frame read back: i3 publishes no frame extents, so its frame is the window it
    // reparented the client into.
    Rect readBack(xcb_window_t w) { return GetParam() == "i3" ? framedAt(w) : serverFrame(w); }
};

TEST_P(SizeHintsUnheld, PlacementsAskForTheSizeTheClientKeepsAndSaySo)
{
    const int minW = 461, minH = 300, maxW = 900, maxH = 2400;
    // i3 floats only windows whose class ends in "Float".
    xcb_window_t w = client("PanefitBoundsFloat", {"--geometry", "600x500+100+100", "--min", "461x300", "--max",
                                                   "900x2400", "--own-bounds", "1"});
    focus(w);
    const Rect visible = screens()[0].visibleFrame;
    auto withinBounds = [&] {
        auto c = m_probe->clientRect(w);
        return c && c->width >= minW && c->width <= maxW && c->height >= minH && c->height <= maxH;
    };
    struct Row {
        Placement placement;
        const char* bound; // what the detail names: "" when the window lands on its target
    };
    const Row rows[] = {
        {Placement::leftThird, "minimum width"},  {Placement::centerThird, "minimum width"},
        {Placement::rightThird, "minimum width"}, {Placement::maximize, "maximum width"},
        {Placement::topHalf, "maximum width"},    {Placement::bottomRightSixth, "minimum width"},
        {Placement::leftTwoThirds, ""},
    };
    for (const Row& r : rows) {
        const std::string what = std::string(placement::rawValue(r.placement)) + " under " + GetParam();
        const Rect target = geometry::frameFor(*placement::unitRect(r.placement), visible, 0);
        MoveOutcome outcome = perform(r.placement);
        ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << what << ": " << outcome;
        // Whatever the client does with the size it was given shows once it is within its bounds.
        EXPECT_TRUE(m_probe->waitUntil(withinBounds, std::chrono::seconds(2))) << what;
        const Rect got = readBack(w);
        const auto client = m_probe->clientRect(w);
        ASSERT_TRUE(client) << what;
        const double extraW = got.width - client->width, extraH = got.height - client->height;
        const Size expected{std::clamp(target.width, minW + extraW, maxW + extraW),
                            std::clamp(target.height, minH + extraH, maxH + extraH)};
        EXPECT_EQ(got.size(), expected) << what << ": target " << target;
        EXPECT_TRUE(geometry::approximatelyEqual(outcome.record->to, got, 1))
            << what << ": reported " << outcome.record->to << ", the server has " << got;
        EXPECT_EQ(visible.intersection(got), got) << what << ": on its monitor";
        const std::string bound = r.bound;
        std::string detail;
        if (bound == "minimum width")
            detail = "kept its minimum width " + std::to_string(int(minW + extraW));
        else if (bound == "maximum width")
            detail = "kept its maximum width " + std::to_string(int(maxW + extraW));
        EXPECT_EQ(outcome.record->detail, detail) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, SizeHintsUnheld, ::testing::Values("none", "fluxbox", "i3"));

// fluxbox, given the position of a window of one size alone, sizes the client from its frame: it
// grew by the title bar at every placement, and the outcome named the size it had before.
class FluxboxWindowOfOneSize : public EngineFixture {
protected:
    std::vector<MonitorSpec> monitors() const override { return {{"Screen", 0, 0, 1920, 1080, true}}; }
    Size rootSize() const override { return {1920, 1080}; }
    std::string windowManager() const override { return "fluxbox"; }
};

TEST_F(FluxboxWindowOfOneSize, RepeatedPlacementsMoveItAndLeaveItsSize)
{
    xcb_window_t w = client("PanefitOneSize", {"--geometry", "640x420+200+150", "--min", "640x420", "--max", "640x420"});
    // Placed the moment it is listed, as a link opening it would.
    focus(w);
    ASSERT_TRUE(m_probe->waitUntil([&] { return m_probe->frameExtents(w)[2] > 0; }, std::chrono::seconds(5)))
        << "fluxbox publishes its title bar";
    const Rect opened = serverFrame(w);
    const std::string detail = "kept its fixed size " + std::to_string(int(opened.width)) + "\u00D7" +
                               std::to_string(int(opened.height));
    const Rect visible = screens()[0].visibleFrame;
    for (int round = 1; round <= 3; ++round) {
        for (Placement p : {Placement::leftHalf, Placement::rightHalf, Placement::bottomLeft, Placement::center}) {
            const std::string what = std::string(placement::rawValue(p)) + ", round " + std::to_string(round);
            MoveOutcome outcome = perform(p);
            ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << what << ": " << outcome;
            const Rect got = serverFrame(w);
            EXPECT_EQ(got.size(), opened.size()) << what;
            EXPECT_EQ(outcome.record->to, got) << what;
            if (p == Placement::center) {
                EXPECT_NEAR(got.midX(), visible.midX(), 1) << what;
                continue;
            }
            EXPECT_EQ(got.origin(), geometry::frameFor(*placement::unitRect(p), visible, 0).origin()) << what;
            EXPECT_EQ(outcome.record->detail, detail) << what;
        }
    }
}

} // namespace
} // namespace panefit::e2e
