/*
 * Checks the shortcut presets by sending each one through its own conversions and back. A preset
 * becomes a placement-to-combination table through map(), and matching() has to turn that table
 * into the same preset again; rawValue() and fromRawValue() form the same kind of pair over text.
 * Fixed entries then pin the tables, and altered ones show that a near match yields no preset.
 */
#include "core/shortcut_preset.h"

#include <gtest/gtest.h>

#include <set>

namespace panefit {
namespace {

TEST(ShortcutPreset, TablesHoldEachCombinationOnceAndMatchTheirOwnMaps)
{
    for (ShortcutPreset p : shortcutPreset::allCases()) {
        SCOPED_TRACE(std::string(shortcutPreset::rawValue(p)));
        ShortcutMap map = shortcutPreset::map(p);
        // Key code and modifiers count as one combination. emplace() reports false for a pair
        // already present, so the second placement to use it is named in the failure.
        std::set<std::pair<std::uint16_t, std::uint64_t>> seen;
        for (const auto& [placement, combo] : map) {
            EXPECT_TRUE(seen.emplace(combo.keyCode, combo.modifiers).second) << placement;
            EXPECT_EQ(combo.modifiers & ~KeyCombo::modifierMask, 0u) << placement;
        }
        // Two presets with equal tables would fail here for one of them, as matching() gives a
        // single answer.
        EXPECT_EQ(shortcutPreset::matching(map), p);
        EXPECT_EQ(shortcutPreset::fromRawValue(shortcutPreset::rawValue(p)), p);
    }
}

TEST(ShortcutPreset, KeyEntriesOfBothSchemes)
{
    const std::uint64_t ctrlOpt = KeyCombo::control | KeyCombo::option;
    ShortcutMap sizeUp = shortcutPreset::map(ShortcutPreset::sizeUp);
    ShortcutMap rectangle = shortcutPreset::map(ShortcutPreset::rectangle);
    // Both schemes put original on key 31; the command modifier alone tells them apart.
    EXPECT_EQ(sizeUp.at(Placement::original), KeyCombo::raw(31, ctrlOpt | KeyCombo::command));
    EXPECT_EQ(sizeUp.at(Placement::topLeft), KeyCombo::raw(123, ctrlOpt | KeyCombo::shift));
    EXPECT_EQ(sizeUp.at(Placement::nextDisplay), KeyCombo::raw(124, ctrlOpt));
    EXPECT_EQ(rectangle.at(Placement::original), KeyCombo::raw(31, ctrlOpt));
    EXPECT_EQ(rectangle.at(Placement::almostMaximize), KeyCombo::raw(36, ctrlOpt | KeyCombo::shift));
    EXPECT_EQ(rectangle.at(Placement::snapBack), KeyCombo::raw(51, ctrlOpt));
    EXPECT_FALSE(sizeUp.contains(Placement::almostMaximize));
    for (Placement sixth : placement::inGroup(PlacementGroup::sixths)) {
        EXPECT_FALSE(sizeUp.contains(sixth));
        EXPECT_FALSE(rectangle.contains(sixth));
    }
}

TEST(ShortcutPreset, MatchingIsWholeMapOnly)
{
    ShortcutMap rectangleWithoutOriginal = shortcutPreset::map(ShortcutPreset::rectangle);
    rectangleWithoutOriginal.erase(Placement::original);
    ShortcutMap sizeUpWithShiftedMaximize = shortcutPreset::map(ShortcutPreset::sizeUp);
    // The entry exists already and has no shift, so the OR really changes it.
    sizeUpWithShiftedMaximize[Placement::maximize].modifiers |= KeyCombo::shift;
    ShortcutMap sizeUpPlusSixth = shortcutPreset::map(ShortcutPreset::sizeUp);
    // sizeUp has no sixths, so operator[] inserts here and the table grows by one.
    sizeUpPlusSixth[Placement::topLeftSixth] = KeyCombo(0, KeyCombo::command);

    struct Row {
        const char* name;
        ShortcutMap map;
    };
    const Row rows[] = {
        {"empty map", {}},
        {"rectangle without original", rectangleWithoutOriginal},
        {"sizeUp with one modifier changed", sizeUpWithShiftedMaximize},
        {"sizeUp with one entry more", sizeUpPlusSixth},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shortcutPreset::matching(row.map), std::nullopt) << row.name;
}

TEST(ShortcutPreset, RawValuesAreExact)
{
    EXPECT_EQ(shortcutPreset::fromRawValue("SizeUp"), ShortcutPreset::sizeUp);
    EXPECT_EQ(shortcutPreset::fromRawValue("Rectangle"), ShortcutPreset::rectangle);
    EXPECT_EQ(shortcutPreset::fromRawValue("rectangle"), std::nullopt);
    EXPECT_EQ(shortcutPreset::fromRawValue("Custom"), std::nullopt);
}

} // namespace
} // namespace panefit
