#include "model/edge_drag.h"

#include <cmath>

namespace panefit {

namespace {

double startOn(const UnitRect& r, bool vertical) { return vertical ? r.x : r.y; }
double endOn(const UnitRect& r, bool vertical) { return vertical ? r.x + r.w : r.y + r.h; }

// The same tolerance the editing operations take two positions within to be one edge.
constexpr double sameEdge = 0.004;

} // namespace

EdgeDrag::EdgeDrag(const WindowLayout& layout, int display, bool vertical, double edge)
    : m_display(display), m_vertical(vertical), m_origin(edge), m_current(edge), m_pressed(layout.panes)
{
}

WindowLayout EdgeDrag::moved(const WindowLayout& now, double target)
{
    WindowLayout pressed = now;
    pressed.panes = m_pressed;
    pressed.moveEdge(m_display, m_vertical, m_origin, target, minimum);
    // The edge now lies where the first pane that touched it at the press has that side.
    for (std::size_t i = 0; i < m_pressed.size(); ++i) {
        const Pane& before = m_pressed[i];
        if (before.display != m_display)
            continue;
        if (std::abs(endOn(before.rect, m_vertical) - m_origin) < sameEdge) {
            m_current = endOn(pressed.panes[i].rect, m_vertical);
            break;
        }
        if (std::abs(startOn(before.rect, m_vertical) - m_origin) < sameEdge) {
            m_current = startOn(pressed.panes[i].rect, m_vertical);
            break;
        }
    }
    WindowLayout out = now;
    out.panes = std::move(pressed.panes);
    return out;
}

} // namespace panefit
