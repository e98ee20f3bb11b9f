#pragma once

// What a client's WM_NORMAL_HINTS let it be: the window manager adjusts any other size (a
// terminal's character cells, a minimum size), and only then is there no exact answer to wait for.

#include <cstdint>
#include <vector>

namespace panefit::x11 {

// Whether the hints (flags, four unused, min, max, increments, aspect x4, base, gravity, as X
// stores them) allow a client of exactly width x height. Missing or short hints allow any size;
// an aspect rule is taken as not allowing it, since managers round to it.
bool sizeHintsAllow(const std::vector<std::uint32_t>& hints, std::int32_t width, std::int32_t height);

} // namespace panefit::x11
