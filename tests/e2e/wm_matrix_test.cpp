// Placements under the window managers people use: every manager the session knows (one not
// installed here is skipped) × a test client, a terminal, a GTK 4 application that draws its own
// title bar and shadow, and a Qt application, on two monitors with the primary on the right and
// taller, each manager's own panel up. Expected frames come from the monitors, the panels and the
// unit rectangles; each cell records its slowest placement.

#include "e2e/engine_fixture.h"

#include "engine/ax_window.h"
#include "engine/geometry.h"
#include "engine/placement.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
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

// What the client's window went through, printed for a failed cell: the configure notices it got
// (the manager's synthetic ones marked) and each new WM_NORMAL_HINTS minimum, in the order they
// came, between the placements. A client that resizes itself after a placement was confirmed
// shows here as a notice nobody asked for.
class ClientTimeline {
public:
    ClientTimeline(const std::string& display, xcb_window_t w) : m_probe(display), m_window(w)
    {
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_probe.raw(), w, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_probe.raw());
    }

    // Notes what came since the last mark, then the mark itself; a placement's mark begins a new
    // list of the sizes the window was configured to.
    void mark(const std::string& what, bool placementBegins = false)
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_probe.raw())) {
            note(*e);
            std::free(e);
        }
        m_out << "-- " << what << "\n";
        if (placementBegins)
            m_sizes.clear();
    }
    std::string text() const { return m_out.str(); }
    // Whether the window was configured to that client size since the placement began.
    bool configuredTo(std::uint32_t width, std::uint32_t height)
    {
        mark("looked for " + std::to_string(width) + "x" + std::to_string(height));
        return std::find(m_sizes.begin(), m_sizes.end(), std::make_pair(width, height)) != m_sizes.end();
    }

private:
    void note(const xcb_generic_event_t& e)
    {
        const int type = e.response_type & 0x7f;
        if (type == XCB_CONFIGURE_NOTIFY) {
            auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
            if (c.window != m_window)
                return;
            m_sizes.emplace_back(c.width, c.height);
            m_out << ((e.response_type & 0x80) ? "   manager says " : "   configured ") << c.x << "," << c.y << " "
                  << c.width << "x" << c.height << "\n";
        } else if (type == XCB_PROPERTY_NOTIFY) {
            auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
            if (p.atom != XCB_ATOM_WM_NORMAL_HINTS)
                return;
            auto hints = m_probe.normalHints(m_window);
            if (hints.size() >= 7 && (hints[0] & 16))
                m_out << "   minimum " << hints[5] << "x" << hints[6] << "\n";
        }
    }

    Probe m_probe;
    xcb_window_t m_window;
    std::ostringstream m_out;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_sizes;
};

using Cell = std::tuple<std::string, std::string>; // window manager, client kind

class PlacementMatrix : public EngineFixture, public ::testing::WithParamInterface<Cell> {
protected:
    // Hundreds of placements: each is reported once the window is first still. The clients here
    // that resize themselves do so within that time; late ones have their own suite.
    WindowManager::Watching watching() const override { return reportedOnceStill(); }
    // xfwm4, mutter and kwin take their monitors from RandR outputs, of which Xvfb has one: they
    // run on Xorg's dummy driver, an output per monitor, where it is installed. Elsewhere xfwm4
    // (which would see only the first monitor and keep windows on it) and mutter (which would
    // hold a window to the shorter monitor's height at times) get one monitor as large as the
    // root, and kwin, which sees one monitor across both, places windows as asked.
    bool realOutputs() const
    {
        return !XSession::seesSetMonitors(windowManager()) && XSession::available(XSession::Server::xorgDummy);
    }
    bool oneMonitorOnly() const
    {
        return !realOutputs() && (windowManager() == "xfwm4" || windowManager() == "mutter");
    }
    XSession::Server server() const override
    {
        return realOutputs() ? XSession::Server::xorgDummy : XSession::Server::xvfb;
    }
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
        if (w)
            m_timeline = std::make_unique<ClientTimeline>(m_session->display(), *w);
        return w.value_or(0);
    }

    // Performs a placement, timing it.
    MoveOutcome timed(Placement p)
    {
        if (m_timeline)
            m_timeline->mark(std::string(placement::rawValue(p)), true);
        auto begin = std::chrono::steady_clock::now();
        MoveOutcome outcome = perform(p);
        auto took = std::chrono::steady_clock::now() - begin;
        if (took > m_slowest) {
            m_slowest = took;
            m_slowestPlacement = p;
        }
        if (outcome.record)
            mark("outcome " + describe(outcome.record->to));
        return outcome;
    }

    void mark(const std::string& what)
    {
        if (m_timeline)
            m_timeline->mark(what);
    }

    // gnome-calculator sometimes resizes itself once the manager has put it where it was asked:
    // it grows to the minimum it raises for a narrower width, or, busy, puts back a size it had
    // before. Whether that happened: the window, `now` of another size, was configured to the
    // size of `placed` during the placement (the timeline shows both). Other clients never do.
    bool resizedItself(xcb_window_t w, const Rect& placed, const Rect& now)
    {
        if (!m_timeline || std::get<1>(GetParam()) != "Gtk" || now.size() == placed.size())
            return false;
        // The client's size for that frame: decorations off, the client's shadow back on.
        const auto decorations = m_probe->frameExtents(w);
        const auto shadow = m_probe->shadowExtents(w);
        const auto width = static_cast<std::uint32_t>(placed.width - decorations[0] - decorations[1] + shadow[0] + shadow[1]);
        const auto height = static_cast<std::uint32_t>(placed.height - decorations[2] - decorations[3] + shadow[2] + shadow[3]);
        if (!m_timeline->configuredTo(width, height))
            return false;
        std::printf("the client resized itself after it was placed at %s: now %s\n", describe(placed).c_str(),
                    describe(now).c_str());
        return true;
    }
    // Where a placement left the window: the server's frame now, or where the outcome says the
    // placement put it when the client has since resized itself.
    Rect landed(xcb_window_t w, const MoveOutcome& outcome)
    {
        const Rect now = serverFrame(w);
        return outcome.record && resizedItself(w, outcome.record->to, now) ? outcome.record->to : now;
    }
    static std::string describe(const Rect& r)
    {
        std::ostringstream out;
        out << r.x << "," << r.y << " " << r.width << "x" << r.height;
        return out.str();
    }

    void TearDown() override
    {
        if (m_timeline && HasFailure()) {
            mark("end");
            std::printf("the client's window, placement by placement:\n%s", m_timeline->text().c_str());
        }
        if (m_slowest.count() > 0) {
            auto ms = std::chrono::duration<double, std::milli>(m_slowest).count();
            RecordProperty("slowest_placement_ms", std::to_string(ms));
            std::printf("slowest placement: %s %.1f ms\n", std::string(placement::rawValue(m_slowestPlacement)).c_str(),
                        ms);
        }
        EngineFixture::TearDown();
    }

    std::vector<std::string> m_diagnostics;
    std::unique_ptr<ClientTimeline> m_timeline;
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
    const auto displays = screens();
    const ScreenInfo all[] = {*holder, displays[displays[0].name == holder->name ? count - 1 : 0]};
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
    // The outcome of a move agrees with the frame read back on our own connection (`at`): it
    // reports that frame, and its detail is empty exactly when that frame is within a pixel of
    // the target.
    auto agrees = [&](const MoveOutcome& outcome, const Rect& target, const Rect& at, const std::string& what) {
        ASSERT_TRUE(outcome.record) << what << ": " << outcome;
        EXPECT_EQ(outcome.record->to, at) << what << ": the outcome says where the window is";
        EXPECT_EQ(outcome.record->detail.empty(), geometry::approximatelyEqual(at, target, 1))
            << what << ": the detail says whether it landed on " << target << ": " << outcome;
    };

    for (std::size_t d = 0; d < count; ++d) {
        const std::string on = " on " + all[d].name;
        if (d == 1) {
            // The window was last snapped back, which keeps no placement: it keeps its place
            // relative to the display.
            const Rect before = serverFrame(w);
            MoveOutcome moved = timed(Placement::nextDisplay);
            ASSERT_EQ(moved.kind, MoveOutcome::Kind::moved);
            const Rect movedAt = landed(w, moved);
            agrees(moved, geometry::translated(before, all[0].visibleFrame, all[1].visibleFrame), movedAt,
                   "next display");
            auto holder = screens::screenContaining(screens(), movedAt);
            ASSERT_TRUE(holder);
            EXPECT_EQ(holder->name, all[1].name);
        }
        const Rect visible = all[d].visibleFrame;
        for (Placement p : unitPlacements) {
            MoveOutcome outcome = timed(p);
            const std::string what = std::string(placement::rawValue(p)) + on;
            ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << what;
            const Rect target = geometry::frameFor(*placement::unitRect(p), visible, 0);
            const Rect at = landed(w, outcome);
            agrees(outcome, target, at, what);
            // Placed on its target, but resized by the client before the outcome was read: the
            // outcome says where it is, and that was checked.
            if (resizedItself(w, target, at))
                continue;
            expectAt(at, target, what);
        }

        const Rect beforeCentre = serverFrame(w);
        MoveOutcome centred = timed(Placement::center);
        // A window as large as the display whose shadow marco keeps on the monitor cannot move
        // the few pixels centring asks: that is a refusal, and the window stays where it was.
        if (shadowKeptOnScreen && centred.kind == MoveOutcome::Kind::refused) {
            EXPECT_THAT(centred.message, ::testing::EndsWith(": the window manager kept the window where it was"));
            EXPECT_EQ(serverFrame(w), beforeCentre) << on;
        } else {
            ASSERT_EQ(centred.kind, MoveOutcome::Kind::moved) << centred << on;
            agrees(centred, geometry::centered(beforeCentre, visible), landed(w, centred), "center" + on);
        }
        const Rect centredAt = centred.record ? landed(w, centred) : serverFrame(w);
        const auto shadow = shadowKeptOnScreen ? m_probe->shadowExtents(w) : std::array<double, 4>{};
        EXPECT_NEAR(centredAt.midX(), visible.midX(), 1 + cell.width + shadow[0] + shadow[1]) << on;
        EXPECT_NEAR(centredAt.midY(), visible.midY(), 1 + cell.height + shadow[2] + shadow[3]) << on;

        // Where the window is now (where it was centred, unless the client has since resized itself).
        const Rect beforeSmaller = serverFrame(w);
        MoveOutcome smaller = timed(Placement::smaller);
        ASSERT_EQ(smaller.kind, MoveOutcome::Kind::moved);
        const Rect smallerAt = landed(w, smaller);
        agrees(smaller, geometry::resized(beforeSmaller, -60, visible), smallerAt, "smaller" + on);
        EXPECT_LE(smallerAt.width, beforeSmaller.width) << on;
        const Rect beforeLarger = serverFrame(w);
        MoveOutcome larger = timed(Placement::larger);
        ASSERT_EQ(larger.kind, MoveOutcome::Kind::moved);
        const Rect largerAt = landed(w, larger);
        agrees(larger, geometry::resized(beforeLarger, 60, visible), largerAt, "larger" + on);
        EXPECT_GT(largerAt.width, smaller.record->to.width) << on;
        EXPECT_TRUE(visible.intersection(largerAt) == largerAt) << "larger stays on the display" << on;

        MoveOutcome back = timed(Placement::snapBack);
        ASSERT_EQ(back.kind, MoveOutcome::Kind::moved);
        const Rect backAt = landed(w, back);
        EXPECT_EQ(backAt, larger.record->from) << "snap back" << on;
        agrees(back, larger.record->from, backAt, "snap back" + on);
    }

    if (count == 1) {
        EXPECT_EQ(timed(Placement::nextDisplay).kind, MoveOutcome::Kind::singleDisplay);
    }

    // Back to the first-seen frame, unless the window has since grown a larger minimum (a GTK
    // window maps before it knows its own minimum size).
    MoveOutcome original = timed(Placement::original);
    ASSERT_EQ(original.kind, MoveOutcome::Kind::moved);
    const Rect originalAt = landed(w, original);
    agrees(original, firstSeen, originalAt, "original");
    expectPlaced(originalAt, firstSeen, cell, m_probe->minimumFrame(w).value_or(Size{0, 0}), "original");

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
