#pragma once

// One line of the activity log: a window Panefit moved, a pane it placed while applying a
// layout, or a move it was refused. Frames are x, y, width, height in points.

#include "engine/placement.h"
#include "engine/window_manager.h"
#include "platform/rect.h"
#include "platform/time/clock.h"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace panefit {

using ActivityFrame = std::array<double, 4>;

struct ActivityEntry {
    WallTime date;
    // The placement's raw value for a move, "layout" for a placed pane, "refused" for a refusal.
    std::string action;
    // What people see as the action: the placement's title, or "Layout: " + the layout's name.
    std::string title;
    std::string app;
    // The window's title; for a refusal, the reason.
    std::string window;
    std::string display;
    ActivityFrame from{};
    ActivityFrame to{};
    // For a move that did not land on its target, why ("kept its minimum size 365×508"); "" for
    // every other entry. Stored only when set.
    std::string detail;

    // A window moved by a placement.
    static ActivityEntry fromMove(const MoveRecord& record);
    // A window placed into a pane of the layout named `layoutName`.
    static ActivityEntry placedPane(const std::string& layoutName, std::string app, std::string window,
                                    std::string display, const Rect& from, const Rect& to, WallTime date);
    // A placement that was refused, with why in place of the window title; both frames zero.
    static ActivityEntry refusal(Placement placement, std::string app, std::string reason, std::string display,
                                 WallTime date);

    // Identity for lists: date (seconds since 1970, fractions included), app, window and the
    // final frame, joined by "|". Entries of the same moment, application, window and final frame
    // share it.
    std::string id() const;
    bool isRefusal() const { return action == "refused"; }

    // One compact JSON line (no line break), the date in whole seconds; nothing when a frame
    // holds a number that is not finite, since it could not be read back. Invalid UTF-8 in the
    // texts is replaced.
    std::optional<std::string> encodeLine() const;
    // Nothing unless the line is a JSON object with all eight keys of the right types, a
    // readable date and two frames of four finite numbers; a "detail" that is not text is ignored.
    static std::optional<ActivityEntry> decodeLine(std::string_view line);

    friend bool operator==(const ActivityEntry&, const ActivityEntry&) = default;
};

} // namespace panefit
