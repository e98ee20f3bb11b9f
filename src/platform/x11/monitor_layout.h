#pragma once

// How X monitors and panel struts become the displays of the platform interface. Pure functions,
// so the coordinate rules can be tested without a server.
//
// X gives monitors and struts in root-window pixels, origin at the root's top-left. The interface
// wants the bottom-left space of the primary display: with P the primary monitor (RandR's primary,
// else the monitor at root (0, 0), else the first), a monitor M is reported as
// (M.x − P.x, P.y + P.h − M.y − M.h, M.w, M.h), and window frames move by (P.x, P.y) between the
// root and the engine's top-left space.

#include "platform/displays.h"
#include "platform/rect.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace panefit::x11 {

struct Monitor {
    std::string name;       // EDID name, else the RandR monitor name
    std::uint32_t id = 0;   // stable between calls: the first output, else the name's atom
    Rect frame;             // root pixels
    bool primary = false;
};

// One panel's reservation: the part of the root it keeps for itself and the edge it hugs.
struct Strut {
    enum class Edge { left, right, top, bottom };
    Edge edge = Edge::left;
    Rect area; // root pixels
};

// The reservations of one window from its _NET_WM_STRUT_PARTIAL values (left, right, top, bottom,
// left_start_y, left_end_y, right_start_y, right_end_y, top_start_x, top_end_x, bottom_start_x,
// bottom_end_x) on a root of the given size. Zero-width edges reserve nothing.
std::vector<Strut> strutAreas(const std::array<std::uint32_t, 12>& partial, double rootWidth, double rootHeight);
// The same from the older _NET_WM_STRUT (left, right, top, bottom), which spans whole edges.
std::vector<Strut> strutAreas(const std::array<std::uint32_t, 4>& strut, double rootWidth, double rootHeight);

// What remains of a monitor once every strut that overlaps it has taken its edge. A strut that
// would take the whole monitor belongs to a monitor further along its edge and is left out here.
//
// Some panels reserve room without a strut (a toolbar that only shrinks the window manager's
// _NET_WORKAREA), and some managers do not list the panels they keep. The work area, given in root
// pixels, then cuts the monitor too, on each side where no strut on that edge explains it: the
// work area is one rectangle across all monitors, so it cuts only the monitors it overlaps, where
// its edge falls inside them. A work area that misses a monitor (a manager that computes it for
// the first monitor alone) leaves that monitor as the struts have it.
//
// Never empty: when the reservations together would leave nothing, the whole monitor is given.
Rect visibleArea(const Rect& monitor, const std::vector<Strut>& struts,
                 const std::optional<Rect>& workArea = std::nullopt);

// Index of the primary monitor P (rule above); nothing without monitors.
std::optional<std::size_t> primaryIndex(const std::vector<Monitor>& monitors);

// The top-left corner of P in root pixels; (0, 0) without monitors.
Point primaryOrigin(const std::vector<Monitor>& monitors);

// A root rectangle in the bottom-left space of the primary monitor `primary`.
Rect toBottomLeft(const Rect& root, const Rect& primary);

// A mapped window that reserves an edge with a strut, and where it really stands (root pixels).
struct Dock {
    Strut::Edge edge = Strut::Edge::bottom;
    Rect frame;
};

// What the desktop keeps from windows, as read from the server (root pixels).
struct Reservations {
    std::vector<Strut> struts;    // every mapped panel's struts, counted from the root's edges
    std::optional<Rect> workArea; // the manager's _NET_WORKAREA for the current desktop
    std::vector<Dock> docks;      // the same panels by where they stand
    std::vector<Rect> panels;     // mapped windows the manager does not list (toolbars, taskbars)
    Size root;
};

// Whether a published work area agrees with the monitors: it lies inside the root, and wherever
// it cuts a monitor, a strut whose dock stands on that monitor cuts it at the same place, or a
// panel window stands there along that edge (a toolbar that reserves its room without a strut).
// Managers that compute the work area for one screen spanning every monitor get this wrong: a
// portrait monitor cut at the height of its neighbour's taskbar, an area taller than the root, a
// taskbar's old-style strut (whole root edge) cutting every monitor, a toolbar on the wrong one.
bool workAreaAgrees(const Rect& workArea, const std::vector<Monitor>& monitors, const Reservations& reserved);

// The panels without a strut that a work area was cut for (a toolbar that only shrinks the
// manager's _NET_WORKAREA), as docks on the monitor each stands on: a panel along the edge of its
// monitor, as thick as the work area's cut on that edge of the root. Managers that cut the root's
// edge for a toolbar on one monitor of several give the room to the wrong monitor; this gives it
// back to the right one. Window frames of other sizes there are not panels.
std::vector<Dock> panelsTheWorkAreaCutsFor(const Rect& workArea, const std::vector<Monitor>& monitors,
                                           const Reservations& reserved);

// What remains of a monitor once each dock standing on it has taken its edge up to where the dock
// begins. Never empty: docks that would leave nothing give the whole monitor.
Rect visibleAreaByDocks(const Rect& monitor, const std::vector<Dock>& docks);

// The displays of the interface: primary first, then the others in RandR's order; frames and
// visible frames in the bottom-left space.
std::vector<PlatformScreen> platformScreens(const std::vector<Monitor>& monitors, const std::vector<Strut>& struts,
                                            const std::optional<Rect>& workArea = std::nullopt);
// The same from everything the desktop reserves: the work area where it agrees with the
// monitors, else each monitor cut by the docks standing on it and by the panels the work area was
// cut for; without a work area, the struts. A dock along a monitor's edge that its own strut
// misses (counted from the root's edge, past a shorter monitor) takes its band of that monitor.
std::vector<PlatformScreen> platformScreensFor(const std::vector<Monitor>& monitors, const Reservations& reserved);

// The current desktop's rectangle of a _NET_WORKAREA property (x, y, width, height per desktop);
// nothing when it is missing, short or empty.
std::optional<Rect> workAreaOf(const std::vector<std::uint32_t>& property, std::uint32_t desktop);

} // namespace panefit::x11
