#include "platform/x11/monitor_layout.h"

#include <algorithm>
#include <cmath>

namespace panefit::x11 {

namespace {

bool overlaps(const Rect& a, const Rect& b)
{
    Rect i = a.intersection(b);
    return !i.isEmpty();
}

// A strut's start and end are inclusive pixel indexes; a missing or reversed range spans nothing.
double span(std::uint32_t start, std::uint32_t end) { return end >= start ? double(end) - double(start) + 1 : 0; }

void add(std::vector<Strut>& out, Strut::Edge edge, Rect area)
{
    if (area.width > 0 && area.height > 0)
        out.push_back({edge, area});
}

// Which side of a window standing along an edge of its monitor: the one on that edge, or the one
// towards the monitor's middle.
enum class Side { outer, inner };

double sideOf(const Rect& r, Strut::Edge edge, Side side)
{
    const bool inner = side == Side::inner;
    switch (edge) {
    case Strut::Edge::left:
        return inner ? r.maxX() : r.minX();
    case Strut::Edge::right:
        return inner ? r.minX() : r.maxX();
    case Strut::Edge::top:
        return inner ? r.maxY() : r.minY();
    case Strut::Edge::bottom:
        return inner ? r.minY() : r.maxY();
    }
    return 0;
}

// A monitor's room as its edges are taken: each cut moves one edge inwards to `at`, never out.
struct Room {
    double minX, minY, maxX, maxY;

    explicit Room(const Rect& monitor)
        : minX(monitor.minX()), minY(monitor.minY()), maxX(monitor.maxX()), maxY(monitor.maxY())
    {
    }

    void cut(Strut::Edge edge, double at)
    {
        switch (edge) {
        case Strut::Edge::left:
            minX = std::max(minX, at);
            break;
        case Strut::Edge::right:
            maxX = std::min(maxX, at);
            break;
        case Strut::Edge::top:
            minY = std::max(minY, at);
            break;
        case Strut::Edge::bottom:
            maxY = std::min(maxY, at);
            break;
        }
    }

    // What remains; the whole monitor when nothing does.
    Rect orWhole(const Rect& monitor) const
    {
        if (maxX <= minX || maxY <= minY)
            return monitor;
        return {minX, minY, maxX - minX, maxY - minY};
    }
};

} // namespace

std::vector<Strut> strutAreas(const std::array<std::uint32_t, 12>& p, double rootWidth, double rootHeight)
{
    std::vector<Strut> out;
    add(out, Strut::Edge::left, {0, double(p[4]), double(p[0]), span(p[4], p[5])});
    add(out, Strut::Edge::right, {rootWidth - p[1], double(p[6]), double(p[1]), span(p[6], p[7])});
    add(out, Strut::Edge::top, {double(p[8]), 0, span(p[8], p[9]), double(p[2])});
    add(out, Strut::Edge::bottom, {double(p[10]), rootHeight - p[3], span(p[10], p[11]), double(p[3])});
    return out;
}

std::vector<Strut> strutAreas(const std::array<std::uint32_t, 4>& s, double rootWidth, double rootHeight)
{
    auto w = static_cast<std::uint32_t>(std::max(0.0, rootWidth - 1));
    auto h = static_cast<std::uint32_t>(std::max(0.0, rootHeight - 1));
    return strutAreas(std::array<std::uint32_t, 12>{s[0], s[1], s[2], s[3], 0, h, 0, h, 0, w, 0, w}, rootWidth,
                      rootHeight);
}

Rect visibleArea(const Rect& monitor, const std::vector<Strut>& struts, const std::optional<Rect>& workArea)
{
    Room room(monitor);
    bool strutOn[4] = {false, false, false, false};
    for (const Strut& s : struts) {
        strutOn[static_cast<int>(s.edge)] = true;
        if (!overlaps(s.area, monitor))
            continue;
        // Struts count from the root's edges, so a panel on the inner edge of a monitor further
        // along reserves across every monitor before it. A strut that takes a whole monitor
        // belongs to another one; it must not cost this monitor its own panels.
        const double at = sideOf(s.area, s.edge, Side::inner);
        const double opposite = sideOf(monitor, s.edge, Side::inner);
        const bool fromStart = s.edge == Strut::Edge::left || s.edge == Strut::Edge::top;
        if (fromStart ? at < opposite : at > opposite)
            room.cut(s.edge, at);
    }
    if (workArea) {
        Rect cut = monitor.intersection(*workArea);
        if (!cut.isEmpty()) {
            for (Strut::Edge edge : {Strut::Edge::left, Strut::Edge::right, Strut::Edge::top, Strut::Edge::bottom})
                if (!strutOn[static_cast<int>(edge)])
                    room.cut(edge, sideOf(cut, edge, Side::outer));
        }
    }
    return room.orWhole(monitor);
}

namespace {

// A window's edge and a cut within this many pixels are the same place (borders, rounding).
constexpr double placeTolerance = 2;

bool near(double a, double b) { return std::abs(a - b) <= placeTolerance; }

// Whether a panel window stands along `edge` of `monitor`, its inner side at `cut`.
bool panelAt(const Rect& panel, const Rect& monitor, Strut::Edge edge, double cut)
{
    if (!overlaps(panel, monitor))
        return false;
    return near(sideOf(panel, edge, Side::outer), sideOf(monitor, edge, Side::outer)) &&
           near(sideOf(panel, edge, Side::inner), cut);
}

// The docks standing along an edge of `monitor` that no strut on that edge reaches, each as the
// band it stands in. A strut counts from the root's edge, and some docks give only their own
// thickness there: on a monitor that stops short of that edge (the shorter of two), the band they
// name lies off the monitor, and the dock on it would be covered.
std::vector<Strut> docksTheirStrutsMiss(const Rect& monitor, const Reservations& reserved)
{
    std::vector<Strut> out;
    for (const Dock& d : reserved.docks) {
        if (!panelAt(d.frame, monitor, d.edge, sideOf(d.frame, d.edge, Side::inner)))
            continue;
        const bool reached = std::any_of(reserved.struts.begin(), reserved.struts.end(), [&](const Strut& s) {
            return s.edge == d.edge && overlaps(s.area, d.frame);
        });
        if (!reached)
            out.push_back({d.edge, d.frame});
    }
    return out;
}

} // namespace

bool workAreaAgrees(const Rect& area, const std::vector<Monitor>& monitors, const Reservations& reserved)
{
    const Size root = reserved.root;
    const std::vector<Rect>& panels = reserved.panels;
    if (area.minX() < 0 || area.minY() < 0 || area.maxX() > root.width || area.maxY() > root.height)
        return false;
    for (const Monitor& m : monitors) {
        const Rect& f = m.frame;
        if (!overlaps(area, f))
            continue;
        const Rect byStruts = visibleArea(f, reserved.struts);
        struct Cut {
            Strut::Edge edge;
            double at;
            bool inside;
            double strutAt;
        };
        const Cut cuts[] = {
            {Strut::Edge::left, area.minX(), area.minX() > f.minX(), byStruts.minX()},
            {Strut::Edge::right, area.maxX(), area.maxX() < f.maxX(), byStruts.maxX()},
            {Strut::Edge::top, area.minY(), area.minY() > f.minY(), byStruts.minY()},
            {Strut::Edge::bottom, area.maxY(), area.maxY() < f.maxY(), byStruts.maxY()},
        };
        for (const Cut& cut : cuts) {
            const bool dockHere = std::any_of(reserved.docks.begin(), reserved.docks.end(), [&](const Dock& d) {
                return d.edge == cut.edge && overlaps(d.frame, f);
            });
            if (!cut.inside || (dockHere && near(cut.at, cut.strutAt)))
                continue;
            if (std::none_of(panels.begin(), panels.end(),
                             [&](const Rect& p) { return panelAt(p, f, cut.edge, cut.at); }))
                return false;
        }
    }
    return true;
}

Rect visibleAreaByDocks(const Rect& monitor, const std::vector<Dock>& docks)
{
    Room room(monitor);
    for (const Dock& d : docks)
        if (overlaps(d.frame, monitor))
            room.cut(d.edge, sideOf(d.frame, d.edge, Side::inner));
    return room.orWhole(monitor);
}

std::vector<Dock> panelsTheWorkAreaCutsFor(const Rect& area, const std::vector<Monitor>& monitors,
                                           const Reservations& reserved)
{
    const Size root = reserved.root;
    struct Cut {
        Strut::Edge edge;
        double thickness;
    };
    const Cut cuts[] = {
        {Strut::Edge::left, area.minX()},
        {Strut::Edge::right, root.width - area.maxX()},
        {Strut::Edge::top, area.minY()},
        {Strut::Edge::bottom, root.height - area.maxY()},
    };
    std::vector<Dock> out;
    for (const Rect& panel : reserved.panels) {
        // The monitor the panel stands on: the one that holds its centre.
        const auto on = std::find_if(monitors.begin(), monitors.end(), [&](const Monitor& m) {
            return m.frame.contains(Point{panel.midX(), panel.midY()});
        });
        if (on == monitors.end())
            continue;
        for (const Cut& cut : cuts) {
            if (cut.thickness <= 0)
                continue;
            const bool horizontal = cut.edge == Strut::Edge::top || cut.edge == Strut::Edge::bottom;
            if (!near(horizontal ? panel.height : panel.width, cut.thickness))
                continue;
            if (panelAt(panel, on->frame, cut.edge, sideOf(panel, cut.edge, Side::inner)))
                out.push_back({cut.edge, panel});
        }
    }
    return out;
}

std::optional<Rect> workAreaOf(const std::vector<std::uint32_t>& property, std::uint32_t desktop)
{
    std::size_t at = std::size_t(desktop) * 4;
    if (property.size() < at + 4)
        at = 0; // a manager that keeps one area for all desktops
    if (property.size() < at + 4 || property[at + 2] == 0 || property[at + 3] == 0)
        return std::nullopt;
    // Coordinates are signed on the wire.
    auto coordinate = [](std::uint32_t v) { return double(static_cast<std::int32_t>(v)); };
    return Rect(coordinate(property[at]), coordinate(property[at + 1]), double(property[at + 2]),
                double(property[at + 3]));
}

std::optional<std::size_t> primaryIndex(const std::vector<Monitor>& monitors)
{
    if (monitors.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary)
            return i;
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].frame.x == 0 && monitors[i].frame.y == 0)
            return i;
    return 0;
}

Point primaryOrigin(const std::vector<Monitor>& monitors)
{
    auto p = primaryIndex(monitors);
    return p ? monitors[*p].frame.origin() : Point{};
}

Rect toBottomLeft(const Rect& r, const Rect& primary)
{
    return {r.x - primary.x, primary.y + primary.height - r.y - r.height, r.width, r.height};
}

namespace {

template <typename Visible>
std::vector<PlatformScreen> screensWith(const std::vector<Monitor>& monitors, Visible visible)
{
    std::vector<PlatformScreen> out;
    auto p = primaryIndex(monitors);
    if (!p)
        return out;
    const Rect& primary = monitors[*p].frame;
    auto convert = [&](const Monitor& m) {
        return PlatformScreen{toBottomLeft(m.frame, primary), toBottomLeft(visible(m.frame), primary), m.id, m.name};
    };
    out.push_back(convert(monitors[*p]));
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (i != *p)
            out.push_back(convert(monitors[i]));
    return out;
}

} // namespace

std::vector<PlatformScreen> platformScreens(const std::vector<Monitor>& monitors, const std::vector<Strut>& struts,
                                            const std::optional<Rect>& workArea)
{
    return screensWith(monitors, [&](const Rect& m) { return visibleArea(m, struts, workArea); });
}

std::vector<PlatformScreen> platformScreensFor(const std::vector<Monitor>& monitors, const Reservations& r)
{
    if (r.workArea && !workAreaAgrees(*r.workArea, monitors, r)) {
        std::vector<Dock> docks = r.docks;
        const auto panels = panelsTheWorkAreaCutsFor(*r.workArea, monitors, r);
        docks.insert(docks.end(), panels.begin(), panels.end());
        return screensWith(monitors, [&](const Rect& m) { return visibleAreaByDocks(m, docks); });
    }
    return screensWith(monitors, [&](const Rect& m) {
        std::vector<Strut> struts = r.struts;
        const auto missed = docksTheirStrutsMiss(m, r);
        struts.insert(struts.end(), missed.begin(), missed.end());
        return visibleArea(m, struts, r.workArea);
    });
}

} // namespace panefit::x11
