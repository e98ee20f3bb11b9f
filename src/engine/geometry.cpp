#include "engine/geometry.h"

#include <algorithm>
#include <cmath>

namespace panefit::geometry {

namespace {

// Positive width and height, the origin moved to the true top-left corner.
Rect standardized(Rect r)
{
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

// Shrinks each side by `d` (grows it for a negative `d`). A side that would turn negative
// collapses to zero length at its centre, so a gap wider than the frame gives an empty frame
// instead of a null one, whose infinite origin would make every later number meaningless.
Rect insetCollapsing(const Rect& rect, double d)
{
    Rect r = standardized(rect);
    if (r.width >= 2 * d) {
        r.x += d;
        r.width -= 2 * d;
    } else {
        r.x += r.width / 2;
        r.width = 0;
    }
    if (r.height >= 2 * d) {
        r.y += d;
        r.height -= 2 * d;
    } else {
        r.y += r.height / 2;
        r.height = 0;
    }
    return r;
}

} // namespace

Rect edgeRounded(const Rect& r)
{
    const double minX = std::round(r.minX());
    const double minY = std::round(r.minY());
    const double maxX = std::round(r.maxX());
    const double maxY = std::round(r.maxY());
    return {minX, minY, maxX - minX, maxY - minY};
}

Rect frameFor(const UnitRect& unit, const Rect& visible, double gap)
{
    const double g = std::isfinite(gap) ? gap / 2 : 0;
    const Rect inner = insetCollapsing(visible, g);
    const Rect placed{
        inner.minX() + unit.x * inner.width,
        inner.minY() + unit.y * inner.height,
        unit.w * inner.width,
        unit.h * inner.height,
    };
    return edgeRounded(insetCollapsing(placed, g));
}

Rect centered(const Rect& frame, const Rect& visible)
{
    double w = 0;
    double h = 0;
    if (frame.width >= 0.9 * visible.width && frame.height >= 0.9 * visible.height) {
        w = (visible.width + visible.width) / 3;
        h = (visible.height + visible.height) / 3;
    } else {
        w = std::min(visible.width, frame.width);
        h = std::min(visible.height, frame.height);
    }
    return edgeRounded({visible.midX() - w / 2, visible.midY() - h / 2, w, h});
}

Rect resized(const Rect& frame, double requestedDelta, const Rect& visible)
{
    const double delta = std::isfinite(requestedDelta) ? requestedDelta : 0;
    // The minimum comes after the cap, so a visible frame narrower than 200 still gives 200
    // here; the clamp below trims it to the visible frame.
    const double w = std::max(std::min(frame.width + delta, visible.width), 200.0);
    const double h = std::max(std::min(frame.height + delta, visible.height), 150.0);
    const Rect grown{frame.midX() - w / 2, frame.midY() - h / 2, w, h};
    return edgeRounded(clamp(grown, visible));
}

Rect clamp(const Rect& frame, const Rect& bounds)
{
    const double w = std::min(frame.width, bounds.width);
    const double h = std::min(frame.height, bounds.height);
    double x = std::max(frame.minX(), bounds.minX());
    double y = std::max(frame.minY(), bounds.minY());
    if (x + w > bounds.maxX())
        x = bounds.maxX() - w;
    if (y + h > bounds.maxY())
        y = bounds.maxY() - h;
    return {x, y, w, h};
}

Rect translated(const Rect& frame, const Rect& from, const Rect& to)
{
    Rect moved;
    if (from.width > 0 && from.height > 0) {
        const double rx = (frame.minX() - from.minX()) / from.width;
        const double ry = (frame.minY() - from.minY()) / from.height;
        const double rw = frame.width / from.width;
        const double rh = frame.height / from.height;
        moved = {
            to.minX() + rx * to.width,
            to.minY() + ry * to.height,
            std::min(rw * to.width, to.width),
            std::min(rh * to.height, to.height),
        };
    } else {
        // Without a source area there is no relative place to keep: keep the window's size
        // and put it at the target's top-left corner.
        moved = {to.minX(), to.minY(), std::min(frame.width, to.width), std::min(frame.height, to.height)};
    }
    return edgeRounded(clamp(moved, to));
}

bool approximatelyEqual(const Rect& a, const Rect& b, double tolerance)
{
    return std::abs(a.minX() - b.minX()) <= tolerance && std::abs(a.minY() - b.minY()) <= tolerance
        && std::abs(a.width - b.width) <= tolerance && std::abs(a.height - b.height) <= tolerance;
}

bool fallsShort(const Rect& actual, const Rect& wanted)
{
    return actual.width < 0.9 * wanted.width || actual.height < 0.9 * wanted.height;
}

Rect anchored(const Size& size, const Rect& target, const Rect& bounds, double slack)
{
    double x = target.minX();
    double y = target.minY();

    if (target.width + 2 < size.width) {
        const bool nearLeft = target.minX() - bounds.minX() <= slack;
        const bool nearRight = bounds.maxX() - target.maxX() <= slack;
        if (nearRight && !nearLeft)
            x = target.maxX() - size.width;
        else if (nearLeft && !nearRight)
            x = target.minX();
        else
            x = target.midX() - size.width / 2;
    }
    if (target.height + 2 < size.height) {
        const bool nearTop = target.minY() - bounds.minY() <= slack;
        const bool nearBottom = bounds.maxY() - target.maxY() <= slack;
        if (nearBottom && !nearTop)
            y = target.maxY() - size.height;
        else if (nearTop && !nearBottom)
            y = target.minY();
        else
            y = target.midY() - size.height / 2;
    }
    return edgeRounded(clamp({x, y, size.width, size.height}, bounds));
}

} // namespace panefit::geometry
