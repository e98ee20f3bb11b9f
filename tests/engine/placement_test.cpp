/*
 * Pins down the table of window placements: the stored name, title, group and share of the display
 * of each, then the groups, the cycles between placements and the stored form of UnitRect.
 * Expected values stand here as literals, so a changed name, order or constant shows up as a
 * failure. Raw values are used in both directions, from enumerator to text and back, and the tests
 * walk both. Where there is nothing to give, be it a placement without a fixed rectangle, an
 * unknown text or JSON that does not fit, the answer is std::nullopt.
 */
#include "engine/placement.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace panefit;

namespace {

// One expected line of the placement table. The unit is empty for placements that have no fixed
// share of a display, such as center or larger.
struct PlacementRow {
    Placement placement;
    const char* raw;
    const char* title;
    PlacementGroup group;
    std::optional<UnitRect> unit;
};

} // namespace

TEST(Placement, TableInDeclarationOrder)
{
    using G = PlacementGroup;
    const std::optional<UnitRect> none;
    // The order of the rows is part of the expectation, because the loop below compares them with
    // allCases() position by position. Fractions count from the top left: bottomHalf starts at y
    // 0.5, and almostMaximize leaves a margin of 0.05 on each side, since 0.05 + 0.9 + 0.05 = 1.
    const PlacementRow rows[] = {
        {Placement::leftHalf, "leftHalf", "Left Half", G::halves, UnitRect{0, 0, 0.5, 1}},
        {Placement::rightHalf, "rightHalf", "Right Half", G::halves, UnitRect{0.5, 0, 0.5, 1}},
        {Placement::topHalf, "topHalf", "Top Half", G::halves, UnitRect{0, 0, 1, 0.5}},
        {Placement::bottomHalf, "bottomHalf", "Bottom Half", G::halves, UnitRect{0, 0.5, 1, 0.5}},
        {Placement::topLeft, "topLeft", "Top Left Quarter", G::quarters, UnitRect{0, 0, 0.5, 0.5}},
        {Placement::topRight, "topRight", "Top Right Quarter", G::quarters, UnitRect{0.5, 0, 0.5, 0.5}},
        {Placement::bottomLeft, "bottomLeft", "Bottom Left Quarter", G::quarters, UnitRect{0, 0.5, 0.5, 0.5}},
        {Placement::bottomRight, "bottomRight", "Bottom Right Quarter", G::quarters, UnitRect{0.5, 0.5, 0.5, 0.5}},
        {Placement::leftThird, "leftThird", "Left Third", G::thirds, UnitRect{0, 0, 0.3333333333333333, 1}},
        {Placement::centerThird, "centerThird", "Center Third", G::thirds,
         UnitRect{0.3333333333333333, 0, 0.3333333333333333, 1}},
        {Placement::rightThird, "rightThird", "Right Third", G::thirds,
         UnitRect{0.6666666666666666, 0, 0.3333333333333333, 1}},
        {Placement::leftTwoThirds, "leftTwoThirds", "Left Two Thirds", G::thirds,
         UnitRect{0, 0, 0.6666666666666666, 1}},
        {Placement::rightTwoThirds, "rightTwoThirds", "Right Two Thirds", G::thirds,
         UnitRect{0.3333333333333333, 0, 0.6666666666666666, 1}},
        {Placement::topLeftSixth, "topLeftSixth", "Top Left Sixth", G::sixths, UnitRect{0, 0, 0.3333333333333333, 0.5}},
        {Placement::topCenterSixth, "topCenterSixth", "Top Center Sixth", G::sixths,
         UnitRect{0.3333333333333333, 0, 0.3333333333333333, 0.5}},
        {Placement::topRightSixth, "topRightSixth", "Top Right Sixth", G::sixths,
         UnitRect{0.6666666666666666, 0, 0.3333333333333333, 0.5}},
        {Placement::bottomLeftSixth, "bottomLeftSixth", "Bottom Left Sixth", G::sixths,
         UnitRect{0, 0.5, 0.3333333333333333, 0.5}},
        {Placement::bottomCenterSixth, "bottomCenterSixth", "Bottom Center Sixth", G::sixths,
         UnitRect{0.3333333333333333, 0.5, 0.3333333333333333, 0.5}},
        {Placement::bottomRightSixth, "bottomRightSixth", "Bottom Right Sixth", G::sixths,
         UnitRect{0.6666666666666666, 0.5, 0.3333333333333333, 0.5}},
        {Placement::maximize, "maximize", "Maximize", G::screen, UnitRect{0, 0, 1, 1}},
        {Placement::almostMaximize, "almostMaximize", "Almost Maximize", G::screen, UnitRect{0.05, 0.05, 0.9, 0.9}},
        {Placement::center, "center", "Center", G::screen, none},
        {Placement::larger, "larger", "Larger", G::size, none},
        {Placement::smaller, "smaller", "Smaller", G::size, none},
        {Placement::nextDisplay, "nextDisplay", "Next Display", G::displays, none},
        {Placement::previousDisplay, "previousDisplay", "Previous Display", G::displays, none},
        {Placement::snapBack, "snapBack", "Snap Back", G::history, none},
        {Placement::original, "original", "Original Orientation", G::history, none},
    };

    const auto all = placement::allCases();
    // This has to stop the test: the loop runs to all.size() and would index past the end of rows
    // if there were more placements than rows.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(all[i], r.placement);
        EXPECT_EQ(placement::rawValue(r.placement), r.raw);
        EXPECT_EQ(placement::fromRawValue(r.raw), r.placement);
        EXPECT_EQ(placement::title(r.placement), r.title);
        EXPECT_EQ(placement::group(r.placement), r.group);
        // Exact comparison: the thirds must be the stored constants, not recomputed values.
        EXPECT_EQ(placement::unitRect(r.placement), r.unit);
    }
}

// In doubles 1.0 - 1.0 / 3.0 comes out as 0.6666666666666667, one step above 2.0 / 3.0. A right
// third starting there would fail the exact comparison with the table.
TEST(Placement, ThirdConstantsAreTheNearestDoubles)
{
    EXPECT_EQ(oneThird, 1.0 / 3.0);
    EXPECT_EQ(twoThirds, 2.0 / 3.0);
    // 1 - 1/3 is a different double: the right third must not be computed that way.
    EXPECT_NE(twoThirds, 1.0 - oneThird);
}

TEST(Placement, RawValuesAreExact)
{
    // Matching is case-sensitive and trims nothing. "Left Half" is a title and "halves" a group
    // enumerator, and neither is accepted in place of a raw value.
    for (const char* text : {"LeftHalf", "lefthalf", " leftHalf", "leftHalf ", "", "Left Half", "halves"})
        EXPECT_EQ(placement::fromRawValue(text), std::nullopt) << '"' << text << '"';
}

TEST(Placement, Groups)
{
    using G = PlacementGroup;
    // Unlike placements, groups have capitalised raw values, so "halves" is refused below although
    // it is how the enumerator is spelled.
    const std::pair<G, const char*> groups[] = {
        {G::halves, "Halves"}, {G::quarters, "Quarters"}, {G::thirds, "Thirds"},     {G::sixths, "Sixths"},
        {G::screen, "Screen"}, {G::size, "Size"},         {G::displays, "Displays"}, {G::history, "History"},
    };
    const auto all = placementGroup::allCases();
    ASSERT_EQ(all.size(), std::size(groups));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i], groups[i].first);
        EXPECT_EQ(placementGroup::rawValue(groups[i].first), groups[i].second);
        EXPECT_EQ(placementGroup::fromRawValue(groups[i].second), groups[i].first);
    }
    for (const char* text : {"halves", "HALVES", "Halves ", ""})
        EXPECT_EQ(placementGroup::fromRawValue(text), std::nullopt) << '"' << text << '"';

    // Members come back in the order of the placement table, so the single thirds stand before the
    // two-thirds.
    EXPECT_EQ(placement::inGroup(G::thirds),
              (std::vector{Placement::leftThird, Placement::centerThird, Placement::rightThird,
                           Placement::leftTwoThirds, Placement::rightTwoThirds}));
    EXPECT_EQ(placement::inGroup(G::history), (std::vector{Placement::snapBack, Placement::original}));
    EXPECT_EQ(placement::inGroup(G::size), (std::vector{Placement::larger, Placement::smaller}));
}

TEST(Placement, Cycles)
{
    using P = Placement;
    using C = std::array<P, 3>;
    // A cycle begins with the placement asked for, and its other two steps keep to the same side.
    // From leftHalf the widths run 1/2, 2/3, 1/3; from leftThird they run 1/3, 2/3, 1/2.
    EXPECT_EQ(placement::cycle(P::leftHalf), (C{P::leftHalf, P::leftTwoThirds, P::leftThird}));
    EXPECT_EQ(placement::cycle(P::rightHalf), (C{P::rightHalf, P::rightTwoThirds, P::rightThird}));
    EXPECT_EQ(placement::cycle(P::leftThird), (C{P::leftThird, P::leftTwoThirds, P::leftHalf}));
    EXPECT_EQ(placement::cycle(P::rightThird), (C{P::rightThird, P::rightTwoThirds, P::rightHalf}));
    // Being a step in another cycle does not give a placement its own: leftTwoThirds follows
    // leftHalf above, yet has none.
    for (P p : {P::topHalf, P::centerThird, P::leftTwoThirds, P::rightTwoThirds, P::maximize, P::snapBack})
        EXPECT_EQ(placement::cycle(p), std::nullopt) << p;
}

TEST(UnitRect, StoredForm)
{
    const UnitRect r{0.25, 0, oneThird, 1.5};
    // The keys come out as x, y, w, h and not in the alphabetical order of a plain nlohmann::json
    // object. The height of 1.5 reaches past the display and still survives the round trip.
    EXPECT_EQ(r.toJson().dump(), R"({"x":0.25,"y":0.0,"w":0.3333333333333333,"h":1.5})");
    EXPECT_EQ(UnitRect::fromJson(nlohmann::json::parse(r.toJson().dump())), r);
    // Integers are numbers too, and no range check is made.
    EXPECT_EQ(UnitRect::fromJson(nlohmann::json::parse(R"({"h":2,"w":-1,"y":0,"x":1})")), (UnitRect{1, 0, -1, 2}));

    // Built in code because JSON text cannot express infinity, so it is the check on the value
    // itself that must turn this one down.
    const nlohmann::json infinite = {{"x", 0}, {"y", 0}, {"w", std::numeric_limits<double>::infinity()}, {"h", 1}};
    struct Bad {
        const char* name;
        nlohmann::json j;
    };
    // The four keys must be present and hold finite numbers. A boolean is not taken as 0 or 1, a
    // null is not taken as 0, and an array is not matched to the keys by position.
    const Bad bad[] = {
        {"missing h", nlohmann::json::parse(R"({"x":0,"y":0,"w":1})")},
        {"text value", nlohmann::json::parse(R"({"x":"0","y":0,"w":1,"h":1})")},
        {"boolean value", nlohmann::json::parse(R"({"x":true,"y":0,"w":1,"h":1})")},
        {"null value", nlohmann::json::parse(R"({"x":null,"y":0,"w":1,"h":1})")},
        {"array", nlohmann::json::parse("[0,0,1,1]")},
        {"infinite value", infinite},
    };
    for (const auto& b : bad)
        EXPECT_EQ(UnitRect::fromJson(b.j), std::nullopt) << b.name;
}
