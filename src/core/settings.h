#pragma once

// The user's preferences as one value: the shortcut of each placement, the placement options,
// the switches of the login item, menu-bar icon and Dock icon, the look, the followed shortcut
// preset, the tour flag, a kept copy of the user's own shortcuts and the placements the stored
// document already knows. Stored whole as "settings.json" and read leniently: one bad value
// costs only itself (it takes its default and is counted), never the rest of the document.

#include "core/shortcut_preset.h"
#include "engine/lenient_decoding.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace panefit {

enum class Appearance { matchMac, light, dark };

namespace appearance {
// [matchMac, light, dark].
std::span<const Appearance> allCases();
// "matchMac", "light", "dark": the stored form.
std::string_view rawValue(Appearance a);
// "Match System", "Light", "Dark".
std::string_view title(Appearance a);
std::optional<Appearance> fromRawValue(std::string_view raw);
} // namespace appearance

struct Settings {
    ShortcutMap shortcuts = shortcutPreset::map(ShortcutPreset::sizeUp);
    double gap = 0;       // points
    bool cycling = true;
    double sizeStep = 60; // points
    bool launchAtLogin = false;
    bool showMenuBarIcon = true;
    bool showInDock = true;
    Appearance appearance = Appearance::matchMac;
    // The raw value of the preset last chosen, or "Custom"; any text is kept as it is.
    std::string preset = std::string(shortcutPreset::rawValue(ShortcutPreset::sizeUp));
    bool onboardingCompleted = false;
    // The user's own shortcuts, kept while a preset replaced them.
    std::optional<ShortcutMap> customShortcuts;
    // Raw values of the placements the document has seen; decides which placements are new.
    std::vector<std::string> knownPlacements = allPlacementRawValues();

    // A document from the nine values people choose; the look follows the system, no custom
    // shortcuts are kept and every placement counts as known.
    static Settings make(ShortcutMap shortcuts, double gap, bool cycling, double sizeStep, bool launchAtLogin,
                         bool showMenuBarIcon, bool showInDock, std::string preset, bool onboardingCompleted);

    // Raw values of every placement, in declaration order.
    static std::vector<std::string> allPlacementRawValues();
    // Every placement except `original`: what a document written before it existed knew.
    static std::vector<std::string> placementsBeforeOriginal();

    // Reads the document leniently, counting each repair in `decoder`. Nothing only when `j` is
    // not a JSON object. Placements the document did not know get the shortcut of the preset its
    // user follows, unless that combination is already taken; afterwards every placement is known.
    static std::optional<Settings> fromJson(const nlohmann::json& j, const Decoder& decoder);

    // One shortcut map under `key`, written either as an array of alternating placement raw
    // values and key combinations, or as an object keyed by raw value. Nothing when the key is
    // absent or null, or the value is neither form (counted); each bad pair or member is skipped
    // and counted once. Never fails.
    static std::optional<ShortcutMap> decodeShortcuts(const nlohmann::json& object, std::string_view key,
                                                      const Decoder& decoder);

    // Why the document cannot be written, in words for the user ("The gap is not a finite
    // number."); nothing when it can.
    std::optional<std::string> encodingProblem() const;
    // The stored form. Only meaningful when encodingProblem() is nothing: the JSON writer would
    // turn a non-finite number into null.
    nlohmann::json toJson() const;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// The shortcut map in its stored form: placement raw value, combination, raw value, ...
nlohmann::json shortcutsToJson(const ShortcutMap& shortcuts);

} // namespace panefit
