#pragma once

// The windows on screen, front to back, as the window system stacks them.

#include "platform/rect.h"
#include "platform/window_access.h"

#include <optional>
#include <vector>

namespace panefit {

struct OnScreenWindow {
    // 0 for normal windows; other layers hold panels, docks and overlays.
    int layer = 0;
    std::optional<Pid> ownerPid;
    // Outer frame in the engine's top-left space.
    std::optional<Rect> bounds;

    friend bool operator==(const OnScreenWindow&, const OnScreenWindow&) = default;
};

class WindowList {
public:
    virtual ~WindowList() = default;

    // The visible windows, frontmost first, desktop elements left out.
    // Nothing when the window system gives no list.
    virtual std::optional<std::vector<OnScreenWindow>> onScreenWindows() = 0;
};

} // namespace panefit
