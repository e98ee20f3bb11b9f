#pragma once

// The arithmetic of window placement: pure functions from rectangles to rectangles, in the
// engine's top-left space. Computed target frames are rounded at their edges (minX, minY, maxX,
// maxY each to the nearest whole point, halves away from zero), never by origin and size apart,
// so neighbouring placements meet without a gap or an overlap.

#include "engine/placement.h"
#include "platform/rect.h"

namespace panefit::geometry {

// Rounds each edge to a whole point, halves away from zero.
Rect edgeRounded(const Rect& r);

// The unit rectangle placed in `visible`, leaving `gap` points between neighbours and around
// the edges (half from each side).
Rect frameFor(const UnitRect& unit, const Rect& visible, double gap);

// The window centred in `visible`; a window of at least 90 % of both sides becomes two thirds.
Rect centered(const Rect& frame, const Rect& visible);

// The window grown (delta > 0) or shrunk by `delta` points on each side's length, about its own
// centre, no smaller than 200 x 150 and kept inside `visible`.
Rect resized(const Rect& frame, double delta, const Rect& visible);

// `frame` moved (and if need be shrunk) to lie inside `bounds`. Not rounded.
Rect clamp(const Rect& frame, const Rect& bounds);

// The window moved from one visible frame to another, keeping its relative place and size.
Rect translated(const Rect& frame, const Rect& from, const Rect& to);

// Origin and size each within `tolerance` points (inclusive).
bool approximatelyEqual(const Rect& a, const Rect& b, double tolerance);

// Whether `actual` stays below 90 % of `wanted` in width or height.
bool fallsShort(const Rect& actual, const Rect& wanted);

// Where a window of `size`, larger than `target`, goes: kept on the edge of `bounds` that the
// target lies on (within `slack` points), else centred on the target; then clamped to `bounds`.
Rect anchored(const Size& size, const Rect& target, const Rect& bounds, double slack);

} // namespace panefit::geometry
