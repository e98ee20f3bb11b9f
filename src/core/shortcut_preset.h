#pragma once

// The two complete shortcut schemes Panefit ships, named after the window managers whose keys
// they follow. A new settings document starts with "SizeUp"; choosing a preset replaces the
// whole shortcut map; and placements new to an old document get the keys of the preset its
// user follows.

#include "engine/key_combo.h"
#include "engine/placement.h"

#include <map>
#include <optional>
#include <span>
#include <string_view>

namespace panefit {

// The global shortcut of each placement; a placement without an entry has none.
using ShortcutMap = std::map<Placement, KeyCombo>;

enum class ShortcutPreset { sizeUp, rectangle };

namespace shortcutPreset {

// [sizeUp, rectangle].
std::span<const ShortcutPreset> allCases();
// "SizeUp" or "Rectangle": what the settings document stores as its preset.
std::string_view rawValue(ShortcutPreset p);
std::string_view title(ShortcutPreset p);
// Exact, case-sensitive; nothing for any other text ("rectangle", "Custom").
std::optional<ShortcutPreset> fromRawValue(std::string_view raw);
// A fresh map built from the preset's fixed table.
ShortcutMap map(ShortcutPreset p);
// The first preset whose whole map equals `shortcuts` (same placements, same key code and
// modifiers for each); nothing when none does. A map with one entry more or less matches none.
std::optional<ShortcutPreset> matching(const ShortcutMap& shortcuts);

} // namespace shortcutPreset

} // namespace panefit
