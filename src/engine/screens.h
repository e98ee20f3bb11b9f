#pragma once

// The display model: which displays are connected and in which order, which one holds a window,
// and the stored identity of a display. Frames here are in the engine's top-left space (origin
// at the primary display's top-left corner, y downwards); only this file converts from and to
// the platform's bottom-left rectangles.

#include "platform/displays.h"
#include "engine/text.h"
#include "platform/rect.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace panefit {

struct ScreenInfo {
    Rect frame;
    Rect visibleFrame; // less panels and docks; placements are computed inside it
    std::uint32_t displayID = 0;
    std::string name;

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// The identity a layout is saved against: name and whole-point size of the display's frame.
struct DisplayKey {
    std::string name;
    std::int64_t width = 0;
    std::int64_t height = 0;

    // name + " " + width + "×" + height.
    std::string label() const;

    // {"name": ..., "width": ..., "height": ...}.
    nlohmann::ordered_json toJson() const;
    // Nothing unless all three keys hold values of their types.
    static std::optional<DisplayKey> fromJson(const nlohmann::json& j);

    // Names compare by canonical equivalence (NFC), sizes exactly.
    friend bool operator==(const DisplayKey& a, const DisplayKey& b);
};

std::ostream& operator<<(std::ostream& os, const ScreenInfo& s);
std::ostream& operator<<(std::ostream& os, const DisplayKey& k);

namespace screens {

// Converts between the platform's bottom-left rectangles and top-left ones, given the height of
// the primary display's frame; the operation is its own inverse.
Rect flip(const Rect& r, double primaryHeight);
// The same flip with the primary display's height read from `displays` (0 without displays).
// toAX and toCocoa are one operation; the two names say which way a caller means it.
Rect toAX(Displays& displays, const Rect& bottomLeft);
Rect toCocoa(Displays& displays, const Rect& topLeft);

// Every connected display: left to right, and displays whose left edges line up (within one
// point) top to bottom; ties keep the platform's order.
std::vector<ScreenInfo> all(Displays& displays);
// The key of each display of `all`, in that order.
std::vector<DisplayKey> signature(Displays& displays);
DisplayKey keyOf(const ScreenInfo& screen);

// The display whose frame overlaps `r` by the largest area (the earlier one on a tie); the first
// display when `r` overlaps none (touching an edge is no overlap); nothing without displays.
std::optional<ScreenInfo> screenContaining(const std::vector<ScreenInfo>& all, const Rect& r);
// The display after (+1) or before (-1) `current`, wrapping; nothing with fewer than two
// displays or when `current` is not connected.
std::optional<ScreenInfo> next(const std::vector<ScreenInfo>& all, const ScreenInfo& current, int direction);
// The same two questions asked of the displays connected now.
std::optional<ScreenInfo> screenContaining(Displays& displays, const Rect& r);
std::optional<ScreenInfo> next(Displays& displays, const ScreenInfo& current, int direction);

// Orders displays as `all` does; exposed for tests of the ordering rule.
void sortDisplays(std::vector<ScreenInfo>& screens);

} // namespace screens

} // namespace panefit

template <>
struct std::hash<panefit::DisplayKey> {
    std::size_t operator()(const panefit::DisplayKey& k) const noexcept
    {
        std::size_t h = std::hash<std::string>{}(panefit::text::nfc(k.name));
        h ^= std::hash<std::int64_t>{}(k.width) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<std::int64_t>{}(k.height) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};
