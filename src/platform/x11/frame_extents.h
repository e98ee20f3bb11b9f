#pragma once

// The frame people see and the client window X knows differ twice over: the window manager's
// decorations lie outside the client (_NET_FRAME_EXTENTS), and a client that draws its own
// decorations draws its shadow inside its own window, invisible, and says how wide it is
// (_GTK_FRAME_EXTENTS). Frames read subtract the shadow; frames written add it back.

#include "platform/rect.h"

#include <array>
#include <cstdint>
#include <vector>

namespace panefit::x11 {

struct FrameExtents {
    // Each as left, right, top, bottom in pixels.
    std::array<std::uint32_t, 4> decorations{};
    std::array<std::uint32_t, 4> shadows{};

    // Whether the client draws a shadow on any side.
    bool hasShadow() const { return shadows[0] || shadows[1] || shadows[2] || shadows[3]; }
};

// Four values of an extents property; zero when the property is missing or short, and zero for a
// margin so wide (over 4096 px) that it cannot be one.
std::array<std::uint32_t, 4> extentsFrom(const std::vector<std::uint32_t>& property);

// The visible frame of a client window (both in root pixels, the client's border included).
Rect visibleFrame(const Rect& client, const FrameExtents& e);
// The client window whose visible frame is `frame`: the inverse of visibleFrame.
Rect clientFor(const Rect& frame, const FrameExtents& e);

// The decorations (left, right, top, bottom) of a frame window around a client, both in root
// pixels with their borders: what the frame shows beyond the client. Zero on a side where the
// client reaches past the frame (a window only partly framed is not measured there).
std::array<std::uint32_t, 4> measuredExtents(const Rect& client, const Rect& frame);

} // namespace panefit::x11
