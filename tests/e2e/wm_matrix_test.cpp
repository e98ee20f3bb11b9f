// Placements under the window managers people use: every manager the session knows (one not
// installed here is skipped) × a test client, a terminal, a GTK 3 application that draws its own
// title bar and shadow, and a Qt application, on two monitors with the primary on the right and
// taller, each manager's own panel up. Expected frames come from the monitors, the panels and the
// unit rectangles; each cell records its slowest placement.

#include "e2e/engine_fixture.h"

#include "engine/ax_window.h"
#include "engine/geometry.h"
#include "engine/placement.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <tuple>

namespace panefit::e2e {
namespace {

struct ClientKind {
    const char* name;
    std::vector<std::string> argv; // "{client}" stands for the test client's path
    const char* klass;             // WM_CLASS class of its window
};

// Started on the primary (right) monitor where the manager lets a client choose.
const ClientKind clientKinds[] = {
    {"TestClient", {"{client}", "--class", "PanefitMatrix", "--geometry", "500x400+2200+200"}, "PanefitMatrix"},
    {"Xterm", {"xterm", "-class", "PanefitXterm", "-geometry", "80x24+2100+100"}, "PanefitXterm"},
    // Both talk to a session bus; each gets a private one that ends with it.
    {"Gtk", {"dbus-run-session", "--", "gnome-calculator"}, "gnome-calculator"},
    {"Qt", {"dbus-run-session", "--", "featherpad"}, "FeatherPad"},
};

const ClientKind& clientKind(const std::string& name)
{
    for (const auto& k : clientKinds)
        if (name == k.name)
            return k;
    return clientKinds[0];
}

using Cell = std::tuple<std::string, std::string>; // window manager, client kind

class PlacementMatrix : public EngineFixture, public ::testing::WithParamInterface<Cell> {
protected:
    // xfwm4 sees only the first of two monitors made on this server and keeps windows on it, and
    // mutter, which sees one across both, still sometimes holds a window to the height of the
    // shorter one: they get one monitor as large as the root. kwin, which also sees one across
    // both, places windows as asked.
    bool oneMonitorOnly() const { return windowManager() == "xfwm4" || windowManager() == "mutter"; }
    std::vector<MonitorSpec> monitors() const override { return oneMonitorOnly() ? oneMonitor() : primaryOnTheRight(); }
    Size rootSize() const override { return oneMonitorOnly() ? Size{1920, 1200} : X11Test::rootSize(); }
    std::string windowManager() const override { return std::get<0>(GetParam()); }

    void SetUp() override
    {
        EngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_desktop->onDiagnostic = [this](const std::string& line) { m_diagnostics.push_back(line); };
    }

    // Starts the cell's client and returns its window.
    xcb_window_t start()
    {
        const ClientKind& kind = clientKind(std::get<1>(GetParam()));
        std::vector<std::string> argv;
        for (const auto& a : kind.argv)
            argv.push_back(a == "{client}" ? clientProgram() : a);
        pid_t pid = m_session->spawn(argv, kind.name);
        EXPECT_GT(pid, 0);
        auto w = m_probe->waitForWindow(kind.klass, std::chrono::seconds(40));
        EXPECT_TRUE(w) << "no window of class " << kind.klass;
        return w.value_or(0);
    }

    // Performs a placement, timing it.
    MoveOutcome timed(Placement p)
    {
        auto begin = std::chrono::steady_clock::now();
        MoveOutcome outcome = perform(p);
        auto took = std::chrono::steady_clock::now() - begin;
        if (took > m_slowest) {
            m_slowest = took;
            m_slowestPlacement = p;
        }
        return outcome;
    }

    void TearDown() override
    {
        if (m_slowest.count() > 0) {
            auto ms = std::chrono::duration<double, std::milli>(m_slowest).count();
            RecordProperty("slowest_placement_ms", std::to_string(ms));
            std::printf("slowest placement: %s %.1f ms\n", std::string(placement::rawValue(m_slowestPlacement)).c_str(),
                        ms);
        }
        EngineFixture::TearDown();
    }

    std::vector<std::string> m_diagnostics;
    std::chrono::steady_clock::duration m_slowest{};
    Placement m_slowestPlacement = Placement::leftHalf;
};

const Placement unitPlacements[] = {
    Placement::leftHalf,       Placement::rightHalf,        Placement::topHalf,        Placement::bottomHalf,
    Placement::topLeftSixth,   Placement::topCenterSixth,   Placement::bottomRightSixth, Placement::rightTwoThirds,
    Placement::maximize,       Placement::almostMaximize,
};

TEST_P(PlacementMatrix, PlacementsLandOnTheirTargets)
{
    xcb_window_t w = start();
    ASSERT_NE(w, 0u);
    const auto cell = m_probe->sizeIncrements(w).value_or(Size{0, 0});
    const auto minimum = m_probe->minimumFrame(w).value_or(Size{0, 0});
    // A GTK window maps below its own minimum size and grows to it a moment later.
    EXPECT_TRUE(m_probe->waitUntil(
        [&] { return serverFrame(w).width >= minimum.width && serverFrame(w).height >= minimum.height; },
        std::chrono::seconds(5)));
    // Under a compositing manager the GTK client draws an invisible shadow inside its window,
    // which frames read and written must leave out.
    const bool compositing =
        windowManager() == "xfwm4" || windowManager() == "marco" || windowManager() == "mutter";
    if (compositing && std::get<1>(GetParam()) == "Gtk") {
        EXPECT_TRUE(m_probe->waitUntil([&] { return m_probe->shadowExtents(w)[0] > 0; }, std::chrono::seconds(5)))
            << "no _GTK_FRAME_EXTENTS";
    }
    focus(w);
    m_watcher->start(); // records the first-seen frame
    // As the watcher saw it: a manager may still be placing the window then.
    auto pid = m_desktop->windows().pid(Element{w});
    ASSERT_TRUE(pid);
    auto seen = m_watcher->original(AXWindow(m_desktop->windows(), Element{w}, *pid));
    ASSERT_TRUE(seen);
    const Rect firstSeen = *seen;
    const std::size_t count = monitors().size();
    ASSERT_EQ(screens().size(), count);
    // The display the window starts on first (managers differ in where they put a new window).
    auto holder = screens::screenContaining(screens(), serverFrame(w));
    ASSERT_TRUE(holder);
    const ScreenInfo all[] = {*holder, screenNamed(holder->name == "Right" ? "Left" : "Right")};
    // marco keeps a client's invisible shadow on the monitor, so a window that draws one ends up
    // to a shadow's width inside a target at a monitor's edge; its outcome says so.
    const bool shadowKeptOnScreen = windowManager() == "marco" && std::get<1>(GetParam()) == "Gtk";

    auto expectAt = [&](const Rect& got, const Rect& target, const std::string& what) {
        if (shadowKeptOnScreen) {
            auto shadow = m_probe->shadowExtents(w);
            EXPECT_LE(std::abs(got.minX() - target.minX()), shadow[0] + shadow[1]) << what;
            EXPECT_LE(std::abs(got.minY() - target.minY()), shadow[2] + shadow[3]) << what;
            EXPECT_LE(std::abs(got.width - target.width), shadow[0] + shadow[1]) << what;
            EXPECT_LE(std::abs(got.height - target.height), shadow[2] + shadow[3]) << what;
            return;
        }
        expectPlaced(got, target, cell, minimum, what);
    };

    for (std::size_t d = 0; d < count; ++d) {
        const std::string on = " on " + all[d].name;
        if (d == 1) {
            MoveOutcome moved = timed(Placement::nextDisplay);
            ASSERT_EQ(moved.kind, MoveOutcome::Kind::moved);
            EXPECT_EQ(serverFrame(w), moved.record->to) << "next display";
            auto holder = screens::screenContaining(screens(), serverFrame(w));
            ASSERT_TRUE(holder);
            EXPECT_EQ(holder->name, all[1].name);
        }
        const Rect visible = all[d].visibleFrame;
        for (Placement p : unitPlacements) {
            MoveOutcome outcome = timed(p);
            const std::string what = std::string(placement::rawValue(p)) + on;
            ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << what;
            EXPECT_EQ(outcome.record->to, serverFrame(w)) << what << ": the outcome says where the window is";
            expectAt(serverFrame(w), geometry::frameFor(*placement::unitRect(p), visible, 0), what);
        }

        MoveOutcome centred = timed(Placement::center);
        ASSERT_EQ(centred.kind, MoveOutcome::Kind::moved);
        EXPECT_EQ(centred.record->to, serverFrame(w));
        const auto shadow = shadowKeptOnScreen ? m_probe->shadowExtents(w) : std::array<double, 4>{};
        EXPECT_NEAR(serverFrame(w).midX(), visible.midX(), 1 + cell.width + shadow[0] + shadow[1]) << on;
        EXPECT_NEAR(serverFrame(w).midY(), visible.midY(), 1 + cell.height + shadow[2] + shadow[3]) << on;

        MoveOutcome smaller = timed(Placement::smaller);
        ASSERT_EQ(smaller.kind, MoveOutcome::Kind::moved);
        EXPECT_EQ(smaller.record->to, serverFrame(w));
        EXPECT_LE(serverFrame(w).width, centred.record->to.width) << on;
        MoveOutcome larger = timed(Placement::larger);
        ASSERT_EQ(larger.kind, MoveOutcome::Kind::moved);
        EXPECT_EQ(larger.record->to, serverFrame(w));
        EXPECT_GT(serverFrame(w).width, smaller.record->to.width) << on;
        EXPECT_TRUE(visible.intersection(serverFrame(w)) == serverFrame(w)) << "larger stays on the display" << on;

        MoveOutcome back = timed(Placement::snapBack);
        ASSERT_EQ(back.kind, MoveOutcome::Kind::moved);
        EXPECT_EQ(serverFrame(w), larger.record->from) << "snap back" << on;
    }

    if (count == 1) {
        EXPECT_EQ(timed(Placement::nextDisplay).kind, MoveOutcome::Kind::singleDisplay);
    }

    // Back to the first-seen frame, unless the window has since grown a larger minimum (a GTK
    // window maps before it knows its own minimum size).
    MoveOutcome original = timed(Placement::original);
    ASSERT_EQ(original.kind, MoveOutcome::Kind::moved);
    EXPECT_EQ(original.record->to, serverFrame(w));
    expectPlaced(serverFrame(w), firstSeen, cell, m_probe->minimumFrame(w).value_or(Size{0, 0}), "original");

    // Every move was confirmed by the window manager within the messaging timeout: none was
    // given up on after waiting the full second.
    EXPECT_EQ(m_diagnostics, std::vector<std::string>{});
}

std::vector<Cell> cells()
{
    std::vector<Cell> out;
    for (const auto& manager : testedManagers())
        for (const auto& kind : clientKinds)
            out.emplace_back(manager, kind.name);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Managers, PlacementMatrix, ::testing::ValuesIn(cells()),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param);
                         });

} // namespace
} // namespace panefit::e2e
