/*
 * Builds ready-made pieces of a simulated desk through plain functions that take the desktop, so
 * they need no fixture. Displays return the number the desktop gives them, and an application
 * returns its pid with its window.
 */
#include "support/desktop_fixture.h"

namespace panefit::testing::desk {

std::uint32_t addLaptop(sim::SimDesktop& desktop, const std::string& name)
{
    // The top bar comes off the visible frame only: 982 points less 33 leaves 949, starting at y =
    // 33.
    return desktop.addDisplay({.name = name,
                               .frame = laptopFrame,
                               .visibleFrame = sim::insetFrame(laptopFrame, laptopTopBar),
                               .primary = true});
}

std::uint32_t addMonitor(sim::SimDesktop& desktop, Point topLeft, Size size, const std::string& name)
{
    return desktop.addDisplay({.name = name, .frame = Rect{topLeft, size}});
}

AppWindow addFrontApp(sim::SimDesktop& desktop, const std::string& bundleID, const std::string& name,
                      const Rect& frame, const std::string& title)
{
    Pid pid = desktop.addApplication({.bundleID = bundleID,
                                      .name = name,
                                      .frontmost = true,
                                      .windows = {sim::WindowSpec{.title = title, .frame = frame}}});
    // The application was made with a single window, so the front one is it.
    return {pid, desktop.windowsOf(pid).front()};
}

} // namespace panefit::testing::desk
