#pragma once

// What a client's WM_NORMAL_HINTS let it be: the window manager adjusts any other size (a
// terminal's character cells, a minimum size), and only then is there no exact answer to wait for.

#include "platform/window_access.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace panefit::x11 {

// Whether the hints (flags, four unused, min, max, increments, aspect x4, base, gravity, as X
// stores them) allow a client of exactly width x height. Missing or short hints allow any size;
// an aspect rule is taken as not allowing it, since managers round to it.
bool sizeHintsAllow(const std::vector<std::uint32_t>& hints, std::int32_t width, std::int32_t height);

// The client's minimum, maximum and size steps from its hints, in client pixels. A minimum of
// 0×0 or 1×1 (what toolkits write when they mean none) and a zero maximum are no bounds; steps
// of one pixel are none.
SizeLimits clientSizeLimits(const std::vector<std::uint32_t>& hints);

// Whether the hints hold the client to one size (its minimum equal to its maximum): such a window
// can be moved, never resized.
bool fixedSize(const std::vector<std::uint32_t>& hints);

// The client size nearest width x height within the hints' minimum and maximum (as
// clientSizeLimits reads them; the minimum wins where they cross). A manager that does not hold a
// client to its hints gives it any size, and the client then grows or shrinks itself to them
// after the move was done: asked for its own bounds, it ends where it was put and stays there.
// Steps and aspect are left to the manager, which rounds to them.
std::pair<std::int32_t, std::int32_t> sizeWithinHints(const std::vector<std::uint32_t>& hints, std::int32_t width,
                                                       std::int32_t height);

} // namespace panefit::x11
