#pragma once

// One drag of an inner edge in a display picture. The panes of the display are taken at the
// press, and every position of the pointer moves the edge from where it was then: the sides that
// move are the ones found at the press (an edge dragged onto another one does not take it along),
// and the result depends only on the press and the pointer's total travel, however many mouse
// events arrived in between.
//
// Main thread only; no Qt.

#include "engine/window_layout.h"

#include <optional>

namespace panefit {

class EdgeDrag {
public:
    // The narrowest a pane may become while its edge is dragged, as a fraction of the display.
    static constexpr double minimum = 0.05;

    // Pressed on the handle of the edge at `edge` (a fraction of the display) of `display`.
    EdgeDrag(const WindowLayout& layout, int display, bool vertical, double edge);

    int display() const { return m_display; }
    bool vertical() const { return m_vertical; }
    // Where the edge was at the press.
    double origin() const { return m_origin; }
    // Where the dragged sides are now, after the last move (the press position until then).
    double current() const { return m_current; }

    // `now` with this display's panes as the press left them, moved so that the edge goes as near
    // `target` as the panes allow. Records where the dragged sides ended up.
    WindowLayout moved(const WindowLayout& now, double target);

private:
    int m_display;
    bool m_vertical;
    double m_origin;
    double m_current;
    std::vector<Pane> m_pressed; // the layout's panes at the press, all displays
};

} // namespace panefit
