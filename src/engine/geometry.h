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
// the edges (half from each side). Always finite: a gap wider than the frame collapses it to
// zero length about its centre, and a non-finite gap counts as none.
Rect frameFor(const UnitRect& unit, const Rect& visible, double gap);

// The window centred in `visible`; a window of at least 90 % of both sides becomes two thirds of
// each, any other keeps its size, capped to the visible frame.
Rect centered(const Rect& frame, const Rect& visible);

// The window's width and height each grown (delta > 0) or shrunk by `delta` points about its own
// centre: capped to `visible`, then no smaller than 200 x 150, then clamped into `visible` (which
// wins over the minimum on a smaller display). A non-finite delta counts as none.
Rect resized(const Rect& frame, double delta, const Rect& visible);

// `frame` moved (and if need be shrunk) to lie inside `bounds`. Not rounded.
Rect clamp(const Rect& frame, const Rect& bounds);

// The window moved from one visible frame to another, keeping its relative place and size,
// no larger than `to` and clamped into it. An empty `from` has no relative place: the window
// keeps its size at the top-left corner of `to`.
Rect translated(const Rect& frame, const Rect& from, const Rect& to);

// Origin and size each within `tolerance` points (inclusive); false when any is not a number.
bool approximatelyEqual(const Rect& a, const Rect& b, double tolerance);

// Whether `actual` stays below 90 % of `wanted` in width or height.
bool fallsShort(const Rect& actual, const Rect& wanted);

// Where a window of `size`, larger than `target` (typically held there by the application's
// minimum size), goes: along each axis where it is more than 2 points too long, kept on the edge
// of `bounds` that the target alone lies on (within `slack` points), else centred on the target;
// then clamped to `bounds` and edge-rounded.
Rect anchored(const Size& size, const Rect& target, const Rect& bounds, double slack);

} // namespace panefit::geometry
