#pragma once

// The ground most engine and model tests stand on: a temporary home folder, virtual time and a
// simulated desktop driven by it, plus a few ready-made pieces of a desk. Members are declared so
// that the desktop goes before the time it runs on.
//
//     class PlacementTest : public panefit::testing::DesktopFixture {};
//     TEST_F(PlacementTest, LeftHalf) {
//         addLaptop();
//         auto [pid, window] = addFrontApp("org.gnome.TextEditor", "Text Editor", {100, 100, 800, 600});
//         ...
//         EXPECT_EQ(desktop.frameOf(window), (Rect{0, 33, 756, 949}));
//     }

#include "platform/platform_services.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/virtual_time.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace panefit::testing {

// A laptop panel: 1512 x 982 points with a 33-point top bar.
inline constexpr Rect laptopFrame{0, 0, 1512, 982};
inline constexpr double laptopTopBar = 33;

struct AppWindow {
    Pid pid = 0;
    Element window;
};

// Pieces of a desk, for fixtures that cannot derive from DesktopFixture (benchmarks, helpers).
namespace desk {

// The primary laptop display at the origin, its visible frame less the top bar.
std::uint32_t addLaptop(sim::SimDesktop& desktop, const std::string& name = "Built-in Display");
// A monitor whose top-left corner is `topLeft` in the engine's space (left of or above the
// primary gives negative coordinates); its visible frame is the whole frame.
std::uint32_t addMonitor(sim::SimDesktop& desktop, Point topLeft, Size size = {1920, 1080},
                         const std::string& name = "DELL U2720Q");
// A regular application with one standard window, made frontmost with that window focused.
AppWindow addFrontApp(sim::SimDesktop& desktop, const std::string& bundleID, const std::string& name,
                      const Rect& frame, const std::string& title = "Untitled");

} // namespace desk

class DesktopFixture : public ::testing::Test {
protected:
    TempHome home;
    sim::VirtualTime time;
    sim::SimDesktop desktop{time};

    PlatformServices services() { return desktop.services(); }

    std::uint32_t addLaptop(const std::string& name = "Built-in Display") { return desk::addLaptop(desktop, name); }
    std::uint32_t addMonitor(Point topLeft, Size size = {1920, 1080}, const std::string& name = "DELL U2720Q")
    {
        return desk::addMonitor(desktop, topLeft, size, name);
    }
    AppWindow addFrontApp(const std::string& bundleID, const std::string& name, const Rect& frame,
                          const std::string& title = "Untitled")
    {
        return desk::addFrontApp(desktop, bundleID, name, frame, title);
    }
};

} // namespace panefit::testing
