#pragma once

// Points, sizes and rectangles in double-precision points, with the rules of the platform's
// rectangle type: a rectangle with no overlap (or inset past its size) is *null*, which is not
// the same as an empty one (touching edges intersect in a zero-sized rectangle).

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

namespace panefit {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr Rect() = default;
    constexpr Rect(double x_, double y_, double w, double h) : x(x_), y(y_), width(w), height(h) {}
    constexpr Rect(Point origin, Size size) : x(origin.x), y(origin.y), width(size.width), height(size.height) {}

    // The null rectangle: what an intersection without overlap gives.
    static constexpr Rect null()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return {inf, inf, 0, 0};
    }
    bool isNull() const { return std::isinf(x) || std::isinf(y); }
    // Empty: null, or of zero width or height.
    bool isEmpty() const { return isNull() || width <= 0 || height <= 0; }
    bool isFinite() const
    {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
    }

    Point origin() const { return {x, y}; }
    Size size() const { return {width, height}; }
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    double area() const { return isNull() ? 0 : width * height; }

    // Shrinks each side by dx and dy; a rectangle inset past its own size is null.
    Rect insetBy(double dx, double dy) const
    {
        if (isNull())
            return null();
        Rect r{x + dx, y + dy, width - 2 * dx, height - 2 * dy};
        if (r.width < 0 || r.height < 0)
            return null();
        return r;
    }

    // Overlap of two rectangles; touching edges give a zero-sized rectangle, no overlap gives null.
    Rect intersection(const Rect& o) const
    {
        if (isNull() || o.isNull())
            return null();
        double x0 = std::max(minX(), o.minX());
        double y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX());
        double y1 = std::min(maxY(), o.maxY());
        if (x1 < x0 || y1 < y0)
            return null();
        return {x0, y0, x1 - x0, y1 - y0};
    }

    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }

    friend bool operator==(const Rect&, const Rect&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << '(' << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ')';
}
inline std::ostream& operator<<(std::ostream& os, const Point& p) { return os << '(' << p.x << ", " << p.y << ')'; }
inline std::ostream& operator<<(std::ostream& os, const Size& s) { return os << s.width << " x " << s.height; }

} // namespace panefit
