// A client that resizes itself after it answered a placement (its minimum height depends on its
// width, as a GTK 4 client's does): some hundreds of milliseconds after each new width it raises
// its minimum height and grows, once or twice, or once after most of a second of stillness. Placed at the bottom of either monitor, it would
// hang off the monitor, and a frame read as soon as the manager answered is not the one it keeps.
// Each placement is read back independently once the client is done: the outcome must report
// that frame, the window must be on its monitor, and the detail must say why it is off target.

#include "e2e/engine_fixture.h"

#include "engine/geometry.h"
#include "engine/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace panefit::e2e {
namespace {

using Param = std::tuple<std::string, std::string>; // window manager, growth steps

class SelfResizingClient : public EngineFixture, public ::testing::WithParamInterface<Param> {
protected:
    std::string windowManager() const override { return std::get<0>(GetParam()); }
    XSession::Server server() const override { return XSession::Server::xorgDummy; }
    // Aligned at the bottom: the primary is taller.
    std::vector<MonitorSpec> monitors() const override
    {
        return {{"DUMMY0", 0, 0, 1920, 1200, true}, {"DUMMY1", 1920, 120, 1920, 1080, false}};
    }
    Size rootSize() const override { return {3840, 1200}; }

    std::string growth() const { return std::get<1>(GetParam()); }
    std::uint32_t steps() const
    {
        const std::string g = growth();
        return static_cast<std::uint32_t>(std::count(g.begin(), g.end(), ',') + 1);
    }

    // How many growth steps the client has done (its own count, read from the server).
    std::uint32_t grown(xcb_window_t w)
    {
        xcb_connection_t* c = m_probe->raw();
        auto cookie = xcb_get_property(c, 0, w, m_probe->atom("_PANEFIT_E2E_GROWN"), XCB_ATOM_CARDINAL, 0, 1);
        xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
        std::uint32_t n = 0;
        if (r && r->format == 32 && xcb_get_property_value_length(r) == 4)
            n = *static_cast<std::uint32_t*>(xcb_get_property_value(r));
        std::free(r);
        return n;
    }

    // Places a fresh client on `on` and checks the outcome against what the server has once the
    // client is done growing.
    void place(Placement p, const ScreenInfo& on, const std::string& what)
    {
        // A fresh client each time: the minimum it raised for one width would hold the next.
        const MonitorSpec monitor = monitors()[on.name == "DUMMY0" ? 0 : 1];
        const std::string geometry = "500x400+" + std::to_string(monitor.x + 100) + "+" + std::to_string(monitor.y + 100);
        // The clients before it stay: one that went would hand the focus on meanwhile.
        const xcb_window_t w = client("PanefitGrowing" + std::to_string(++m_clients),
                                      {"--geometry", geometry, "--grow-after", growth()});
        ASSERT_NE(w, 0u) << what;
        focus(w);

        const Rect target = geometry::frameFor(*placement::unitRect(p), on.visibleFrame, 0);
        MoveOutcome outcome = perform(p);
        ASSERT_EQ(outcome.kind, MoveOutcome::Kind::moved) << what << ": " << outcome;
        // The client's own count says when it is done; the manager's answer to its last request
        // shows in what the server has.
        EXPECT_TRUE(m_probe->waitUntil([&] { return grown(w) >= steps(); }, std::chrono::seconds(5)))
            << what << ": the client grew " << grown(w) << " times";
        runUntil([&] { return geometry::approximatelyEqual(serverFrame(w), outcome.record->to, 1); },
                 std::chrono::milliseconds(1000));
        const Rect now = serverFrame(w);
        EXPECT_TRUE(geometry::approximatelyEqual(outcome.record->to, now, 1))
            << what << ": reported " << outcome.record->to << ", the server has " << now;
        EXPECT_EQ(on.frame.insetBy(-1, -1).intersection(now), now) << what << ": " << now << " leaves " << on.name;
        if (geometry::approximatelyEqual(now, target, 1)) {
            EXPECT_EQ(outcome.record->detail, "") << what;
        } else {
            EXPECT_EQ(outcome.record->detail, "kept its minimum height " + std::to_string(std::lround(now.height)))
                << what << ": " << now << " for " << target;
        }
    }

    int m_clients = 0;
};

TEST_P(SelfResizingClient, BottomPlacementsReportTheSettledFrameOnTheirMonitor)
{
    ASSERT_EQ(screens().size(), 2u);
    for (const char* name : {"DUMMY0", "DUMMY1"}) {
        const ScreenInfo on = screenNamed(name);
        for (Placement p : {Placement::bottomHalf, Placement::bottomLeft, Placement::bottomRight})
            place(p, on, std::string(placement::rawValue(p)) + " on " + name);
    }
}

INSTANTIATE_TEST_SUITE_P(Managers, SelfResizingClient,
                         ::testing::Combine(::testing::Values("openbox", "xfwm4"),
                                            ::testing::Values("200:60", "200:60,600:120", "900:120")),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             const std::string& steps = std::get<1>(info.param);
                             return std::get<0>(info.param) +
                                    (steps == "900:120" ? "_Late" : steps.find(',') == std::string::npos ? "_Once" : "_Twice");
                         });

} // namespace
} // namespace panefit::e2e
