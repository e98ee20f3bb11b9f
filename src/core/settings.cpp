/*
 * Turns the settings and the appearance choice into JSON and back. fromJson() reads each field
 * separately against a default-built Settings, so one bad value does not cost the others. It then
 * offers shortcuts to placements the document did not list as known, and records the full current
 * list, which toJson() writes for the next load to compare with. encodingProblem() is a separate
 * check that toJson() does not make itself.
 */
#include "core/settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace panefit {

namespace appearance {

namespace {
constexpr std::array<Appearance, 3> all{Appearance::matchMac, Appearance::light, Appearance::dark};
}

// The span views a constant with static lifetime, so callers may keep it.
std::span<const Appearance> allCases() { return all; }

std::string_view rawValue(Appearance a)
{
    switch (a) {
    case Appearance::matchMac:
        return "matchMac";
    case Appearance::light:
        return "light";
    case Appearance::dark:
        return "dark";
    }
    // Reached only by a value outside the named cases, such as one made by a cast.
    return {};
}

std::string_view title(Appearance a)
{
    switch (a) {
    case Appearance::matchMac:
        return "Match System";
    case Appearance::light:
        return "Light";
    case Appearance::dark:
        return "Dark";
    }
    return {};
}

// Compares the stored spelling exactly, so "Light" finds nothing while "light" does.
std::optional<Appearance> fromRawValue(std::string_view raw)
{
    for (Appearance a : all)
        if (rawValue(a) == raw)
            return a;
    return std::nullopt;
}

} // namespace appearance

namespace {

using nlohmann::json;

std::optional<Appearance> readAppearance(const json& j, const Decoder& d)
{
    auto raw = decoding::text(j, d);
    return raw ? appearance::fromRawValue(*raw) : std::nullopt;
}

// The entries of the map whose placement is named in the known list. Names that match no entry
// have no effect.
ShortcutMap restricted(const ShortcutMap& map, const std::vector<std::string>& known)
{
    ShortcutMap out;
    for (const auto& [placement, combo] : map)
        if (std::find(known.begin(), known.end(), placement::rawValue(placement)) != known.end())
            out.emplace(placement, combo);
    return out;
}

// Gives each placement the document did not know the followed preset's combination, unless that
// combination is already in use; placements it knew keep what they have, so a shortcut the user
// removed stays removed.
void addNewPlacements(ShortcutMap& shortcuts, const std::vector<std::string>& known, const std::string& preset)
{
    const ShortcutMap sizeUp = shortcutPreset::map(ShortcutPreset::sizeUp);
    const ShortcutMap rectangle = shortcutPreset::map(ShortcutPreset::rectangle);
    // The shortcuts themselves decide which preset is followed, and the stored preset name counts
    // only when they match neither. Each preset is first cut down to the known placements, since
    // the document could not hold the newer ones and a full comparison would fail. SizeUp wins
    // when both match and when nothing points to Rectangle.
    const ShortcutMap* followed = &sizeUp;
    if (shortcuts == restricted(sizeUp, known))
        followed = &sizeUp;
    else if (shortcuts == restricted(rectangle, known))
        followed = &rectangle;
    else if (preset == shortcutPreset::rawValue(ShortcutPreset::rectangle))
        followed = &rectangle;

    for (Placement p : placement::allCases()) {
        if (std::find(known.begin(), known.end(), placement::rawValue(p)) != known.end())
            continue;
        auto combo = followed->find(p);
        if (combo == followed->end())
            continue;
        // Looks at the map as it grows, so two new placements cannot receive the same combination
        // either.
        bool taken = std::any_of(shortcuts.begin(), shortcuts.end(),
                                 [&](const auto& entry) { return entry.second == combo->second; });
        if (!taken)
            shortcuts[p] = combo->second;
    }
}

} // namespace

// The appearance, custom shortcuts and known placements are not parameters and keep their member
// defaults.
Settings Settings::make(ShortcutMap shortcuts, double gap, bool cycling, double sizeStep, bool launchAtLogin,
                        bool showMenuBarIcon, bool showInDock, std::string preset, bool onboardingCompleted)
{
    Settings s;
    s.shortcuts = std::move(shortcuts);
    s.gap = gap;
    s.cycling = cycling;
    s.sizeStep = sizeStep;
    s.launchAtLogin = launchAtLogin;
    s.showMenuBarIcon = showMenuBarIcon;
    s.showInDock = showInDock;
    s.preset = std::move(preset);
    s.onboardingCompleted = onboardingCompleted;
    return s;
}

std::vector<std::string> Settings::allPlacementRawValues()
{
    std::vector<std::string> out;
    for (Placement p : placement::allCases())
        out.emplace_back(placement::rawValue(p));
    return out;
}

std::vector<std::string> Settings::placementsBeforeOriginal()
{
    std::vector<std::string> out;
    for (Placement p : placement::allCases())
        if (p != Placement::original)
            out.emplace_back(placement::rawValue(p));
    return out;
}

// Accepts an array that alternates names and combinations, or an object keyed by name. No result
// means the key is absent, null or of another type; an empty map means it was there but held no
// usable entry. The difference matters to fromJson(), which puts the default shortcuts in place of
// no result but keeps an empty map.
std::optional<ShortcutMap> Settings::decodeShortcuts(const json& object, std::string_view key, const Decoder& d)
{
    const json* value = decoding::find(object, key);
    if (!value || value->is_null())
        return std::nullopt;

    ShortcutMap map;
    if (value->is_array()) {
        const std::size_t size = value->size();
        std::size_t i = 0;
        while (i < size) {
            const json& name = (*value)[i++];
            std::optional<Placement> placement;
            bool nameMissing = !name.is_string();
            if (!nameMissing)
                placement = placement::fromRawValue(name.get_ref<const std::string&>());
            // With five elements, 0 to 3 form two pairs and the name at 4 leaves the index at 5,
            // so there is nothing left to read. The pairs before it are kept.
            if (i == size) {
                // A name without its combination.
                d.noteProblem();
                return map;
            }
            // The combination is consumed even when its name was unusable; otherwise it would be
            // taken for the next name and shift every later pair.
            auto combo = KeyCombo::fromJson((*value)[i++]);
            if (!combo) {
                d.noteProblem();
                continue;
            }
            if (nameMissing || !placement) {
                d.noteProblem();
                continue;
            }
            // A placement that appears twice keeps its later combination.
            map[*placement] = *combo;
        }
        return map;
    }

    if (!value->is_object()) {
        d.noteProblem();
        return std::nullopt;
    }
    for (const auto& [name, combo] : value->items()) {
        auto placement = placement::fromRawValue(name);
        auto parsed = KeyCombo::fromJson(combo);
        if (!placement || !parsed) {
            d.noteProblem();
            continue;
        }
        map[*placement] = *parsed;
    }
    return map;
}

std::optional<Settings> Settings::fromJson(const json& j, const Decoder& d)
{
    if (!j.is_object())
        return std::nullopt;
    const Settings defaults;
    Settings s;
    s.shortcuts = decodeShortcuts(j, "shortcuts", d).value_or(defaults.shortcuts);
    s.gap = decoding::lenient(j, "gap", defaults.gap, d, decoding::number);
    s.cycling = decoding::lenient(j, "cycling", defaults.cycling, d, decoding::boolean);
    s.sizeStep = decoding::lenient(j, "sizeStep", defaults.sizeStep, d, decoding::number);
    s.launchAtLogin = decoding::lenient(j, "launchAtLogin", defaults.launchAtLogin, d, decoding::boolean);
    s.showMenuBarIcon = decoding::lenient(j, "showMenuBarIcon", defaults.showMenuBarIcon, d, decoding::boolean);
    s.showInDock = decoding::lenient(j, "showInDock", defaults.showInDock, d, decoding::boolean);
    s.appearance = decoding::lenient(j, "appearance", defaults.appearance, d, readAppearance);
    s.preset = decoding::lenient(j, "preset", defaults.preset, d, decoding::text);
    s.onboardingCompleted =
        decoding::lenient(j, "onboardingCompleted", defaults.onboardingCompleted, d, decoding::boolean);
    // Has no default: absence stays distinct from an empty map.
    s.customShortcuts = decodeShortcuts(j, "customShortcuts", d);

    // A document without the list was written before `original` existed.
    auto known = decoding::lenientOptional(j, "knownPlacements", d, decoding::arrayOf(decoding::text));
    // Must follow the reading of both the shortcuts and the preset, which choose the combinations
    // to add. Without a stored list only the original placement counts as new.
    addNewPlacements(s.shortcuts, known ? *known : placementsBeforeOriginal(), s.preset);
    // From here every current placement counts as known, so a shortcut removed later is not added
    // again on the next load. Stored names that are no longer placements drop out.
    s.knownPlacements = allPlacementRawValues();
    return s;
}

// JSON has no form for NaN or infinity, and the library would write null in their place. The gap
// is checked first, so it is the one reported when both are bad.
std::optional<std::string> Settings::encodingProblem() const
{
    if (!std::isfinite(gap))
        return "The gap is not a finite number.";
    if (!std::isfinite(sizeStep))
        return "The size step is not a finite number.";
    return std::nullopt;
}

// Writes the flat array form that decodeShortcuts() reads: each shortcut adds its name and then
// its combination, so three shortcuts give six elements.
json shortcutsToJson(const ShortcutMap& shortcuts)
{
    json out = json::array();
    for (const auto& [placement, combo] : shortcuts) {
        out.push_back(std::string(placement::rawValue(placement)));
        out.push_back(json(combo.toJson()));
    }
    return out;
}

json Settings::toJson() const
{
    json out = json::object();
    out["shortcuts"] = shortcutsToJson(shortcuts);
    out["gap"] = gap;
    out["cycling"] = cycling;
    out["sizeStep"] = sizeStep;
    out["launchAtLogin"] = launchAtLogin;
    out["showMenuBarIcon"] = showMenuBarIcon;
    out["showInDock"] = showInDock;
    out["appearance"] = std::string(appearance::rawValue(appearance));
    out["preset"] = preset;
    out["onboardingCompleted"] = onboardingCompleted;
    // Left out when unset, so it loads as unset again; an empty map is written as an empty array
    // and loads as an empty map.
    if (customShortcuts)
        out["customShortcuts"] = shortcutsToJson(*customShortcuts);
    out["knownPlacements"] = knownPlacements;
    return out;
}

} // namespace panefit
