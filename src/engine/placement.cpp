/*
 * A constant table holds the stored text, title, group and optional rectangle of each placement,
 * and most accessors here are lookups in it: by index when the placement is known, by a scan when
 * only its text or group is. The index is the enum's own value, so enum, table and list of cases
 * have to keep one order. Groups work the same way through two parallel arrays, while the steps
 * for repeated presses sit in a switch. The shared data is constant, so no call has to come before
 * another. The rectangle's JSON conversion is here too, and reading it is all or nothing.
 */
#include "engine/placement.h"

#include "engine/lenient_decoding.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace panefit {

namespace {

// The two texts are views of string literals, which live as long as the program, so accessors can
// hand them out without copying. An empty unitRect marks a placement that has no fixed rectangle.
struct PlacementRow {
    Placement placement;
    std::string_view rawValue;
    std::string_view title;
    PlacementGroup group;
    std::optional<UnitRect> unitRect;
};

// Gives the rows without a rectangle a short, typed entry, so each row spells out all five fields.
constexpr std::optional<UnitRect> none = std::nullopt;

// One row per placement, in declaration order; the table is indexed by the enum's value.
const std::array<PlacementRow, 28> kPlacements = {{
    {Placement::leftHalf, "leftHalf", "Left Half", PlacementGroup::halves, UnitRect{0, 0, 0.5, 1}},
    {Placement::rightHalf, "rightHalf", "Right Half", PlacementGroup::halves, UnitRect{0.5, 0, 0.5, 1}},
    {Placement::topHalf, "topHalf", "Top Half", PlacementGroup::halves, UnitRect{0, 0, 1, 0.5}},
    {Placement::bottomHalf, "bottomHalf", "Bottom Half", PlacementGroup::halves, UnitRect{0, 0.5, 1, 0.5}},
    {Placement::topLeft, "topLeft", "Top Left Quarter", PlacementGroup::quarters, UnitRect{0, 0, 0.5, 0.5}},
    {Placement::topRight, "topRight", "Top Right Quarter", PlacementGroup::quarters, UnitRect{0.5, 0, 0.5, 0.5}},
    {Placement::bottomLeft, "bottomLeft", "Bottom Left Quarter", PlacementGroup::quarters,
     UnitRect{0, 0.5, 0.5, 0.5}},
    {Placement::bottomRight, "bottomRight", "Bottom Right Quarter", PlacementGroup::quarters,
     UnitRect{0.5, 0.5, 0.5, 0.5}},
    {Placement::leftThird, "leftThird", "Left Third", PlacementGroup::thirds, UnitRect{0, 0, oneThird, 1}},
    {Placement::centerThird, "centerThird", "Center Third", PlacementGroup::thirds,
     UnitRect{oneThird, 0, oneThird, 1}},
    {Placement::rightThird, "rightThird", "Right Third", PlacementGroup::thirds,
     UnitRect{twoThirds, 0, oneThird, 1}},
    {Placement::leftTwoThirds, "leftTwoThirds", "Left Two Thirds", PlacementGroup::thirds,
     UnitRect{0, 0, twoThirds, 1}},
    {Placement::rightTwoThirds, "rightTwoThirds", "Right Two Thirds", PlacementGroup::thirds,
     UnitRect{oneThird, 0, twoThirds, 1}},
    {Placement::topLeftSixth, "topLeftSixth", "Top Left Sixth", PlacementGroup::sixths,
     UnitRect{0, 0, oneThird, 0.5}},
    {Placement::topCenterSixth, "topCenterSixth", "Top Center Sixth", PlacementGroup::sixths,
     UnitRect{oneThird, 0, oneThird, 0.5}},
    {Placement::topRightSixth, "topRightSixth", "Top Right Sixth", PlacementGroup::sixths,
     UnitRect{twoThirds, 0, oneThird, 0.5}},
    {Placement::bottomLeftSixth, "bottomLeftSixth", "Bottom Left Sixth", PlacementGroup::sixths,
     UnitRect{0, 0.5, oneThird, 0.5}},
    {Placement::bottomCenterSixth, "bottomCenterSixth", "Bottom Center Sixth", PlacementGroup::sixths,
     UnitRect{oneThird, 0.5, oneThird, 0.5}},
    {Placement::bottomRightSixth, "bottomRightSixth", "Bottom Right Sixth", PlacementGroup::sixths,
     UnitRect{twoThirds, 0.5, oneThird, 0.5}},
    {Placement::maximize, "maximize", "Maximize", PlacementGroup::screen, UnitRect{0, 0, 1, 1}},
    {Placement::almostMaximize, "almostMaximize", "Almost Maximize", PlacementGroup::screen,
     UnitRect{0.05, 0.05, 0.9, 0.9}},
    {Placement::center, "center", "Center", PlacementGroup::screen, none},
    {Placement::larger, "larger", "Larger", PlacementGroup::size, none},
    {Placement::smaller, "smaller", "Smaller", PlacementGroup::size, none},
    {Placement::nextDisplay, "nextDisplay", "Next Display", PlacementGroup::displays, none},
    {Placement::previousDisplay, "previousDisplay", "Previous Display", PlacementGroup::displays, none},
    {Placement::snapBack, "snapBack", "Snap Back", PlacementGroup::history, none},
    {Placement::original, "original", "Original Orientation", PlacementGroup::history, none},
}};

// Repeats the enum's order, because allCases() returns a view of this array rather than building a
// list from the table. A new placement has to be added to the enum, to the table and here, with
// both sizes raised. If a size is raised without its entry, the code still compiles, but the last
// element is value-initialised to the enumerator of value 0, leftHalf.
constexpr std::array<Placement, 28> kAllPlacements = {
    Placement::leftHalf,       Placement::rightHalf,         Placement::topHalf,
    Placement::bottomHalf,     Placement::topLeft,           Placement::topRight,
    Placement::bottomLeft,     Placement::bottomRight,       Placement::leftThird,
    Placement::centerThird,    Placement::rightThird,        Placement::leftTwoThirds,
    Placement::rightTwoThirds, Placement::topLeftSixth,      Placement::topCenterSixth,
    Placement::topRightSixth,  Placement::bottomLeftSixth,   Placement::bottomCenterSixth,
    Placement::bottomRightSixth, Placement::maximize,        Placement::almostMaximize,
    Placement::center,         Placement::larger,            Placement::smaller,
    Placement::nextDisplay,    Placement::previousDisplay,   Placement::snapBack,
    Placement::original,
};

// Parallel to kGroupNames: the group at an index has its name at the same index there, and both
// follow the enum's order.
constexpr std::array<PlacementGroup, 8> kAllGroups = {
    PlacementGroup::halves, PlacementGroup::quarters, PlacementGroup::thirds,   PlacementGroup::sixths,
    PlacementGroup::screen, PlacementGroup::size,     PlacementGroup::displays, PlacementGroup::history,
};

constexpr std::array<std::string_view, 8> kGroupNames = {
    "Halves", "Quarters", "Thirds", "Sixths", "Screen", "Size", "Displays", "History",
};

// leftThird has the value 8, so it reads the ninth row. at() checks the range, so a value cast
// from a number outside 0 to 27 throws std::out_of_range instead of reading past the table.
const PlacementRow& row(Placement p) { return kPlacements.at(static_cast<std::size_t>(p)); }

} // namespace

bool UnitRect::isFinite() const
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h);
}

nlohmann::ordered_json UnitRect::toJson() const
{
    // The ordered JSON type keeps keys as inserted; the default one sorts them and would write h,
    // w, x, y.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["x"] = x;
    j["y"] = y;
    j["w"] = w;
    j["h"] = h;
    return j;
}

std::optional<UnitRect> UnitRect::fromJson(const nlohmann::json& j)
{
    if (!j.is_object())
        return std::nullopt;
    UnitRect r;
    // Pairs each key with the address of the field it fills, so all four go through the same
    // checks. The first failure returns at once, and the partly filled rectangle is dropped with
    // it.
    for (auto [key, field] : {std::pair{"x", &r.x}, std::pair{"y", &r.y}, std::pair{"w", &r.w}, std::pair{"h", &r.h}}) {
        // A number too large for a double (1e999) is refused too: every frame computed from it
        // would be non-finite.
        const nlohmann::json* value = decoding::find(j, key);
        // A missing key gives a null pointer, which becomes an empty result here and so ends the
        // same way as a value that is refused.
        const auto v = value ? decoding::number(*value, Decoder{}) : std::nullopt;
        if (!v)
            return std::nullopt;
        *field = *v;
    }
    return r;
}

std::ostream& operator<<(std::ostream& os, const UnitRect& r)
{
    return os << "UnitRect(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ')';
}

namespace placement {

std::span<const Placement> allCases() { return kAllPlacements; }

std::string_view rawValue(Placement p) { return row(p).rawValue; }

std::optional<Placement> fromRawValue(std::string_view raw)
{
    // Compares the stored text, not the title: "leftHalf" is found, "Left Half" is not.
    for (const auto& r : kPlacements)
        if (r.rawValue == raw)
            return r.placement;
    return std::nullopt;
}

std::string_view title(Placement p) { return row(p).title; }

PlacementGroup group(Placement p) { return row(p).group; }

std::vector<Placement> inGroup(PlacementGroup g)
{
    std::vector<Placement> result;
    // Scanning the table from the top is what yields declaration order: for displays, nextDisplay
    // and then previousDisplay. A group without rows would give an empty list.
    for (const auto& r : kPlacements)
        if (r.group == g)
            result.push_back(r.placement);
    return result;
}

std::optional<UnitRect> unitRect(Placement p) { return row(p).unitRect; }

// Each sequence keeps its side of the display and changes only the width. From leftHalf the widths
// run 1/2, 2/3, 1/3, all at x = 0; from rightHalf they are the same, with x moving from 1/2 to 1/3
// to 2/3 so that the right edge stays at 1. Starting from a third, the order is 1/3, 2/3, 1/2.
std::optional<std::array<Placement, 3>> cycle(Placement p)
{
    switch (p) {
    case Placement::leftHalf:
        return std::array{Placement::leftHalf, Placement::leftTwoThirds, Placement::leftThird};
    case Placement::rightHalf:
        return std::array{Placement::rightHalf, Placement::rightTwoThirds, Placement::rightThird};
    case Placement::leftThird:
        return std::array{Placement::leftThird, Placement::leftTwoThirds, Placement::leftHalf};
    case Placement::rightThird:
        return std::array{Placement::rightThird, Placement::rightTwoThirds, Placement::rightHalf};
    // The two-thirds placements end up here as well: they are steps within a sequence but do not
    // start one.
    default:
        return std::nullopt;
    }
}

} // namespace placement

namespace placementGroup {

std::span<const PlacementGroup> allCases() { return kAllGroups; }

std::string_view rawValue(PlacementGroup g) { return kGroupNames.at(static_cast<std::size_t>(g)); }

std::optional<PlacementGroup> fromRawValue(std::string_view raw)
{
    // The index found among the names is used on kAllGroups, so the two arrays must stay the same
    // length and in the same order.
    for (std::size_t i = 0; i < kGroupNames.size(); ++i)
        if (kGroupNames[i] == raw)
            return kAllGroups[i];
    return std::nullopt;
}

} // namespace placementGroup

// Writes the stored text, not the title, so the output can be read back with fromRawValue.
std::ostream& operator<<(std::ostream& os, Placement p) { return os << placement::rawValue(p); }

std::ostream& operator<<(std::ostream& os, PlacementGroup g) { return os << placementGroup::rawValue(g); }

} // namespace panefit
