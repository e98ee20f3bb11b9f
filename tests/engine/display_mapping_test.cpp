/*
 * Checks how displays remembered in a saved arrangement are matched to the ones connected now. The
 * table runs each pair of lists through DisplayMapping::map and compares every index pair it
 * yields. Its rows show the precedence: an equal key first, then an equal name at another
 * resolution, and last the same position, which needs equally long lists and a place still free. A
 * separate test covers looking up single indices.
 */
#include "engine/display_mapping.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace panefit {
namespace {

const DisplayKey builtIn{"Built-in", 1512, 982};
const DisplayKey studio{"Studio", 2560, 1440};
const DisplayKey studioLowRes{"Studio", 1920, 1080};
// Same resolution as studio but another name. In replacedDisplayPositionTaken the two stay
// unmatched, which shows that an equal resolution alone is no match.
const DisplayKey dell{"DELL U2720Q", 2560, 1440};
const DisplayKey studioLowerCase{"studio", 2560, 1440};
// "Café" with a combining accent: canonically the same name as the precomposed one.
const DisplayKey cafePrecomposed{"Caf\xC3\xA9", 1920, 1080};
// Its bytes differ from the precomposed name, so a bytewise comparison would miss it. The case
// that uses it has one saved and two connected displays, which rules out a match by position.
const DisplayKey cafeDecomposed{"Cafe\xCC\x81", 1920, 1080};

struct MappingCase {
    // Becomes part of the gtest test name, so it must be unique within the suite and hold no
    // spaces or punctuation.
    std::string name;
    std::vector<DisplayKey> saved;
    std::vector<DisplayKey> current;
    // Saved index to current index. A saved display without a partner has no entry, and each
    // current index is given out at most once.
    std::map<std::size_t, std::size_t> expected;
};

class DisplayMappingTable : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DisplayMappingTable, MapsSavedToCurrent)
{
    const auto& c = GetParam();
    EXPECT_EQ(DisplayMapping::map(c.saved, c.current).entries(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, DisplayMappingTable,
    ::testing::Values(
        MappingCase{"keysDecideNotArrangement", {builtIn, studio}, {studio, builtIn}, {{0, 1}, {1, 0}}},
        MappingCase{"identicalDisplaysInOrder", {studio, studio}, {studio, studio}, {{0, 0}, {1, 1}}},
        MappingCase{"otherResolutionByName", {studio}, {studioLowRes}, {{0, 0}}},
        MappingCase{"exactKeyBeatsEarlierNameMatch", {studio}, {studioLowRes, studio}, {{0, 1}}},
        MappingCase{"replacedDisplayByPosition", {builtIn, studio}, {builtIn, dell}, {{0, 0}, {1, 1}}},
        // The replacement sits at index 0, taken by the exact match of the other display.
        MappingCase{"replacedDisplayPositionTaken", {studio, builtIn}, {builtIn, dell}, {{1, 0}}},
        MappingCase{"moreSavedThanConnectedNoPosition", {builtIn, studio, dell}, {builtIn, studioLowRes},
                    {{0, 0}, {1, 1}}},
        MappingCase{"noSavedDisplays", {}, {builtIn}, {}},
        MappingCase{"noConnectedDisplays", {builtIn}, {}, {}},
        MappingCase{"nameCaseMattersButPositionApplies", {studio}, {studioLowerCase}, {{0, 0}}},
        MappingCase{"nameCaseMattersNoPosition", {studio, builtIn}, {studioLowerCase}, {}},
        MappingCase{"canonicallyEqualNames", {cafePrecomposed}, {builtIn, cafeDecomposed}, {{0, 1}}},
        MappingCase{"secondNameMatchLeftForNextSaved", {studio, studio}, {studioLowRes, studioLowRes, builtIn},
                    {{0, 0}, {1, 1}}},
        MappingCase{"firstNameMatchInCurrentOrderWins", {studio}, {builtIn, studioLowRes, studioLowRes}, {{0, 1}}}),
    [](const auto& info) { return info.param.name; });

TEST(DisplayMapping, CurrentIndexOfMissingOrNegativeSavedIndexIsNothing)
{
    // Saved index 1 finds its equal key at current index 0. The built-in display gets nothing,
    // since its own position is taken and the lists differ in length.
    auto mapping = DisplayMapping::map({builtIn, studio}, {studio});
    EXPECT_EQ(mapping.currentIndex(1), 0u);
    EXPECT_EQ(mapping.currentIndex(0), std::nullopt);
    EXPECT_EQ(mapping.currentIndex(-1), std::nullopt);
    // An index that was never saved answers just like one that was saved but found no display, so
    // callers have a single case to handle.
    EXPECT_EQ(mapping.currentIndex(7), std::nullopt);
}

} // namespace
} // namespace panefit
