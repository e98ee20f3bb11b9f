/*
 * Holds two fixed key tables and turns them into shortcut maps on request. Lookups by stored name
 * and by map content both walk the `all` array, so a preset must be listed there, in both switches
 * and in a table of its own to be found. Nothing here changes at run time: map() hands out a new
 * value each time, which the caller may edit freely.
 */
#include "core/shortcut_preset.h"

#include <array>
#include <utility>

namespace panefit::shortcutPreset {

namespace {

constexpr std::uint64_t ctrl = KeyCombo::control;
constexpr std::uint64_t opt = KeyCombo::option;
constexpr std::uint64_t shift = KeyCombo::shift;
constexpr std::uint64_t cmd = KeyCombo::command;

// One table row. Within a table each placement and each combination of key code and modifiers
// appears once; a repeated combination would give two placements the same shortcut.
struct Entry {
    Placement placement;
    std::uint16_t keyCode;
    std::uint64_t modifiers;
};

// Key codes: 123 ←, 124 →, 125 ↓, 126 ↑, 36 Return, 51 Delete; letters by their ANSI position.
constexpr std::array<Entry, 21> sizeUpTable{{
    {Placement::leftHalf, 123, ctrl | opt | cmd},
    {Placement::rightHalf, 124, ctrl | opt | cmd},
    {Placement::topHalf, 126, ctrl | opt | cmd},
    {Placement::bottomHalf, 125, ctrl | opt | cmd},
    {Placement::topLeft, 123, ctrl | opt | shift},
    {Placement::topRight, 126, ctrl | opt | shift},
    {Placement::bottomLeft, 125, ctrl | opt | shift},
    {Placement::bottomRight, 124, ctrl | opt | shift},
    {Placement::maximize, 46, ctrl | opt | cmd},
    {Placement::center, 8, ctrl | opt | cmd},
    {Placement::snapBack, 44, ctrl | opt | cmd},
    {Placement::original, 31, ctrl | opt | cmd},
    {Placement::nextDisplay, 124, ctrl | opt},
    {Placement::previousDisplay, 123, ctrl | opt},
    {Placement::leftThird, 2, ctrl | opt},
    {Placement::centerThird, 3, ctrl | opt},
    {Placement::rightThird, 5, ctrl | opt},
    {Placement::leftTwoThirds, 14, ctrl | opt},
    {Placement::rightTwoThirds, 17, ctrl | opt},
    {Placement::larger, 24, ctrl | opt},
    {Placement::smaller, 27, ctrl | opt},
}};

// The same keys can mean something else here than in the table above: control and option with 123
// is leftHalf here but previousDisplay there. This table also has almostMaximize, told apart from
// maximize only by shift. The array size must follow the number of rows: too small does not
// compile, too large adds zeroed entries that build() would read as rows.
constexpr std::array<Entry, 22> rectangleTable{{
    {Placement::leftHalf, 123, ctrl | opt},
    {Placement::rightHalf, 124, ctrl | opt},
    {Placement::topHalf, 126, ctrl | opt},
    {Placement::bottomHalf, 125, ctrl | opt},
    {Placement::topLeft, 32, ctrl | opt},
    {Placement::topRight, 34, ctrl | opt},
    {Placement::bottomLeft, 38, ctrl | opt},
    {Placement::bottomRight, 40, ctrl | opt},
    {Placement::leftThird, 2, ctrl | opt},
    {Placement::centerThird, 3, ctrl | opt},
    {Placement::rightThird, 5, ctrl | opt},
    {Placement::leftTwoThirds, 14, ctrl | opt},
    {Placement::rightTwoThirds, 17, ctrl | opt},
    {Placement::maximize, 36, ctrl | opt},
    {Placement::almostMaximize, 36, ctrl | opt | shift},
    {Placement::center, 8, ctrl | opt},
    {Placement::larger, 24, ctrl | opt},
    {Placement::smaller, 27, ctrl | opt},
    {Placement::nextDisplay, 124, ctrl | opt | cmd},
    {Placement::previousDisplay, 123, ctrl | opt | cmd},
    {Placement::snapBack, 51, ctrl | opt},
    {Placement::original, 31, ctrl | opt},
}};

constexpr std::array<ShortcutPreset, 2> all{ShortcutPreset::sizeUp, ShortcutPreset::rectangle};

// Rows are inserted with emplace, so if a placement were listed twice the first row would win and
// the later one would be dropped silently.
template <std::size_t N>
ShortcutMap build(const std::array<Entry, N>& table)
{
    ShortcutMap result;
    for (const Entry& e : table)
        result.emplace(e.placement, KeyCombo::raw(e.keyCode, e.modifiers));
    return result;
}

} // namespace

// The span views a constant array with static lifetime, so it stays valid for the whole run.
std::span<const ShortcutPreset> allCases() { return all; }

// These texts end up in saved documents; changing one makes fromRawValue fail for documents that
// hold the old text.
std::string_view rawValue(ShortcutPreset p)
{
    switch (p) {
    case ShortcutPreset::sizeUp:
        return "SizeUp";
    case ShortcutPreset::rectangle:
        return "Rectangle";
    }
    return {};
}

std::string_view title(ShortcutPreset p) { return rawValue(p); }

std::optional<ShortcutPreset> fromRawValue(std::string_view raw)
{
    for (ShortcutPreset p : all)
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

ShortcutMap map(ShortcutPreset p)
{
    switch (p) {
    case ShortcutPreset::sizeUp:
        return build(sizeUpTable);
    case ShortcutPreset::rectangle:
        return build(rectangleTable);
    }
    return {};
}

// Builds each preset's map anew and compares it whole. Adding almostMaximize to the sizeUp map
// gives 22 entries: sizeUp has 21, and rectangle, though also 22, differs at leftHalf, so the
// result is nothing.
std::optional<ShortcutPreset> matching(const ShortcutMap& shortcuts)
{
    for (ShortcutPreset p : all)
        if (map(p) == shortcuts)
            return p;
    return std::nullopt;
}

} // namespace panefit::shortcutPreset
