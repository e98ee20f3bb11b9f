#pragma once

// The 28 things a single command can do to the focused window, the eight groups menus show them
// in, and the unit rectangle: a rectangle in fractions of a display's visible frame (origin
// top-left), used by the fixed placements and by layout panes alike.

#include <array>
#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace panefit {

struct UnitRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    // Whether all four values are finite numbers; the stored form can hold nothing else.
    bool isFinite() const;

    // {"x": ..., "y": ..., "w": ..., "h": ...} in that order. Callers that store it check
    // isFinite() first: a non-finite value has no JSON form.
    nlohmann::ordered_json toJson() const;
    // Nothing unless all four keys hold finite numbers. Values outside 0...1 are kept as they are.
    static std::optional<UnitRect> fromJson(const nlohmann::json& j);

    friend bool operator==(const UnitRect&, const UnitRect&) = default;
};

std::ostream& operator<<(std::ostream& os, const UnitRect& r);

enum class PlacementGroup { halves, quarters, thirds, sixths, screen, size, displays, history };

// Declaration order is the order menus and settings list them in.
enum class Placement {
    leftHalf,
    rightHalf,
    topHalf,
    bottomHalf,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    leftThird,
    centerThird,
    rightThird,
    leftTwoThirds,
    rightTwoThirds,
    topLeftSixth,
    topCenterSixth,
    topRightSixth,
    bottomLeftSixth,
    bottomCenterSixth,
    bottomRightSixth,
    maximize,
    almostMaximize,
    center,
    larger,
    smaller,
    nextDisplay,
    previousDisplay,
    snapBack,
    original,
};

// The nearest doubles to 1/3 and 2/3, fixed once so every frame computed from them agrees.
inline constexpr double oneThird = 0.3333333333333333;
inline constexpr double twoThirds = 0.6666666666666666;

namespace placement {

// Every placement in declaration order.
std::span<const Placement> allCases();
// The case name ("leftHalf"); stored in files and links.
std::string_view rawValue(Placement p);
// Case-sensitive; nothing for any other text.
std::optional<Placement> fromRawValue(std::string_view raw);
// "Left Half", "Top Left Quarter", ...
std::string_view title(Placement p);
PlacementGroup group(Placement p);
// The placements of a group, in declaration order.
std::vector<Placement> inGroup(PlacementGroup g);
// Nothing for center, larger, smaller, the display moves and the history placements.
std::optional<UnitRect> unitRect(Placement p);
// What repeated presses step through when cycling is on: three long, starting with `p`;
// only the left and right halves and thirds have one.
std::optional<std::array<Placement, 3>> cycle(Placement p);

} // namespace placement

namespace placementGroup {
std::span<const PlacementGroup> allCases();
// "Halves", "Quarters", ...
std::string_view rawValue(PlacementGroup g);
std::optional<PlacementGroup> fromRawValue(std::string_view raw);
} // namespace placementGroup

std::ostream& operator<<(std::ostream& os, Placement p);
std::ostream& operator<<(std::ostream& os, PlacementGroup g);

} // namespace panefit

template <>
struct std::hash<panefit::UnitRect> {
    std::size_t operator()(const panefit::UnitRect& r) const noexcept
    {
        std::size_t h = 0;
        for (double v : {r.x, r.y, r.w, r.h})
            h ^= std::hash<double>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
