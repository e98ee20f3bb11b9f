/*
 * Pins down the frame arithmetic with worked numbers: placing a unit rectangle on a display,
 * centring, resizing, clamping, moving between displays, comparing, and anchoring a window that
 * came out larger than asked. Most tests are tables whose rows carry a name that is printed when
 * the row fails. The y axis grows downwards, and displays left of or above the primary have
 * negative origins. Expected frames are mostly whole numbers because edges are rounded, while
 * clamping alone keeps fractions.
 */
#include "engine/geometry.h"

#include <gtest/gtest.h>
#include <limits>

using namespace panefit;
using namespace panefit::geometry;

namespace {

// A typical laptop display: menu bar at the top, no dock.
constexpr Rect kVisible{0, 25, 1440, 875};

struct FrameRow {
    const char* name;
    // Fractions of the visible frame, not points: {0.5, 0, 0.5, 1} is its right half.
    UnitRect unit;
    Rect visible;
    // Kept whole along the edges of the display and split evenly on both sides of an inner edge.
    // With gap 10 on 1440 points, the left half ends at 715 and the right half starts at 725, 5
    // points either side of 720.
    double gap;
    Rect expected;
};

} // namespace

TEST(Geometry, EdgeRoundingRoundsEdgesHalvesAwayFromZero)
{
    // Origin and size rounded on their own would give (0, 0, 2, 2) here: the edges are what
    // neighbouring frames share.
    EXPECT_EQ(edgeRounded({0.5, 2.5, 1.4, 1.4}), (Rect{1, 3, 1, 1}));
    // Minus 0.5 goes to -1 and -2.5 to -3. The far edges are 0 and -1.5, which round to 0 and -2,
    // so both sides come out 1 long.
    EXPECT_EQ(edgeRounded({-0.5, -2.5, 0.5, 1}), (Rect{-1, -3, 1, 1}));
    // The left edge 720.5 rounds to 721 and the right edge stays 1441, so the width is 720. A left
    // neighbour that ends at 720.5 also rounds to 721, and the two meet without a gap or an
    // overlap.
    EXPECT_EQ(edgeRounded({720.5, 0, 720.5, 900}), (Rect{721, 0, 720, 900}));
}

// Thirds show why widths may differ by a point: on 1000 points the edges 333.3 and 666.7 become
// 333 and 667, giving 333, 334 and 333. On the display that starts at -1441 the middle is -720.5,
// which rounds to -721, so there the left half is the narrower one at 720 and the right half gets
// 721.
TEST(Geometry, FrameFor)
{
    const FrameRow rows[] = {
        {"maximize without gap", {0, 0, 1, 1}, kVisible, 0, {0, 25, 1440, 875}},
        {"maximize with gap 10", {0, 0, 1, 1}, kVisible, 10, {10, 35, 1420, 855}},
        {"left half with gap 10", {0, 0, 0.5, 1}, kVisible, 10, {10, 35, 705, 855}},
        {"right half with gap 10 leaves 10 between halves", {0.5, 0, 0.5, 1}, kVisible, 10, {725, 35, 705, 855}},
        {"left half of odd width ends at the rounded middle", {0, 0, 0.5, 1}, {0, 0, 1441, 900}, 0, {0, 0, 721, 900}},
        {"right half of odd width starts there", {0.5, 0, 0.5, 1}, {0, 0, 1441, 900}, 0, {721, 0, 720, 900}},
        {"left third", {0, 0, oneThird, 1}, {0, 0, 1000, 800}, 0, {0, 0, 333, 800}},
        {"center third", {oneThird, 0, oneThird, 1}, {0, 0, 1000, 800}, 0, {333, 0, 334, 800}},
        {"right third", {twoThirds, 0, oneThird, 1}, {0, 0, 1000, 800}, 0, {667, 0, 333, 800}},
        {"right two thirds", {oneThird, 0, twoThirds, 1}, {0, 0, 1000, 800}, 0, {333, 0, 667, 800}},
        {"bottom right sixth", {twoThirds, 0.5, oneThird, 0.5}, {0, 0, 1000, 800}, 0, {667, 400, 333, 400}},
        {"almost maximize", {0.05, 0.05, 0.9, 0.9}, {0, 0, 1000, 800}, 0, {50, 40, 900, 720}},
        // A display left of and above the primary: edges round away from zero on the negative side.
        {"left half left of the primary", {0, 0, 0.5, 1}, {-1441, -1080, 1441, 1055}, 0, {-1441, -1080, 720, 1055}},
        {"right half left of the primary", {0.5, 0, 0.5, 1}, {-1441, -1080, 1441, 1055}, 0, {-721, -1080, 721, 1055}},
        {"bottom half with gap on a display above", {0, 0.5, 1, 0.5}, {0, -1080, 1920, 1055}, 8, {8, -549, 1904, 516}},
        {"unit outside 0...1 is placed as given", {-0.5, 0, 0.5, 1}, {0, 0, 1000, 800}, 0, {-500, 0, 500, 800}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(frameFor(r.unit, r.visible, r.gap), r.expected) << r.name;
}

TEST(Geometry, FrameForNeverLeavesTheFiniteWorld)
{
    // A gap wider than the display would null the rectangle and make every edge non-finite;
    // the frame collapses to the centre instead.
    const struct {
        const char* name;
        // A gap that is not finite counts as no gap, so the whole visible frame comes back. Only a
        // finite gap that is too wide collapses the frame, here to the centre at 720, 462.5, whose
        // y rounds to 463.
        double gap;
        Rect expected;
    } rows[] = {
        {"gap wider than the display", 2000, {720, 463, 0, 0}},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), {0, 25, 1440, 875}},
        {"infinite", std::numeric_limits<double>::infinity(), {0, 25, 1440, 875}},
    };
    for (const auto& r : rows) {
        const Rect f = frameFor({0, 0, 1, 1}, kVisible, r.gap);
        EXPECT_TRUE(f.isFinite()) << r.name;
        EXPECT_EQ(f, r.expected) << r.name;
    }
    // A half whose own inset would go negative collapses too, inside the visible frame.
    const Rect narrow = frameFor({0, 0, 0.5, 1}, {0, 0, 30, 400}, 20);
    // The half spans 0 to 15, and taking 20 off outside and 10 off inside would leave -15 points.
    // Only finite, non-negative sizes are required here, not an exact frame.
    EXPECT_TRUE(narrow.isFinite());
    EXPECT_GE(narrow.width, 0);
    EXPECT_GE(narrow.height, 0);
}

// The limits on this display are 1296 by 787.5 points, 90 % of 1440 by 875. A window that reaches
// both shrinks to two thirds, 960 by 583.3; its top at 170.8 and bottom at 754.2 round to 171 and
// 754, hence the height of 583. Where the window stood before has no influence on the result.
TEST(Geometry, Centered)
{
    const struct {
        const char* name;
        Rect frame;
        Rect expected;
    } rows[] = {
        {"at least 90 % both ways becomes two thirds", {0, 0, 1300, 800}, {240, 171, 960, 583}},
        {"exactly 90 % both ways counts", {5, 5, 1296, 787.5}, {240, 171, 960, 583}},
        {"just under 90 % wide keeps its size", {0, 0, 1290, 800}, {75, 63, 1290, 800}},
        {"too wide only is capped, not resized", {300, 300, 2000, 100}, {0, 413, 1440, 100}},
        {"small window only moves", {900, 600, 400, 300}, {520, 313, 400, 300}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(centered(r.frame, kVisible), r.expected) << r.name;
}

// The delta is added to width and height alike, about the old centre. In the first row 300 x 200
// less 150 would be 150 x 50, so both sides stop at the minimum. The third row wants 1100 x 900 at
// x 350: the height is capped at 875 and the frame moves left to 340, so that it ends at 1440.
// When the display is narrower than the minimum, the display wins, which keeps the width at 150 in
// the fourth row.
TEST(Geometry, Resized)
{
    const struct {
        const char* name;
        Rect frame;
        double delta;
        Rect visible;
        Rect expected;
    } rows[] = {
        {"smaller stops at 200 x 150 about the old centre", {500, 300, 300, 200}, -150, kVisible, {550, 325, 200, 150}},
        {"larger grows about the centre", {300, 200, 600, 400}, 50, kVisible, {275, 175, 650, 450}},
        {"larger is capped and pushed back inside on two sides", {400, 100, 1000, 800}, 100, kVisible,
         {340, 25, 1100, 875}},
        {"visible frame narrower than the minimum", {0, 0, 150, 300}, -20, {0, 0, 150, 400}, {0, 10, 150, 280}},
        {"a step that is not a number changes nothing", {300, 200, 600, 400}, std::numeric_limits<double>::quiet_NaN(),
         kVisible, {300, 200, 600, 400}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(resized(r.frame, r.delta, r.visible), r.expected) << r.name;
}

TEST(Geometry, Clamp)
{
    // The far edges lie at 1100 and 850, so a 300 x 200 window can start no further than 800, 650.
    // A window larger than the bounds has to shrink before it is placed, or no position would hold
    // it.
    const Rect bounds{100, 50, 1000, 800};
    const struct {
        const char* name;
        Rect frame;
        Rect expected;
    } rows[] = {
        {"inside stays, fractions too", {200.25, 60.5, 300, 200}, {200.25, 60.5, 300, 200}},
        {"pushed right and down from outside top-left", {0, 0, 300, 200}, {100, 50, 300, 200}},
        {"pushed back from the far edges", {1000, 800, 300, 200}, {800, 650, 300, 200}},
        {"too large shrinks to the bounds", {-50, 900, 1200, 1000}, {100, 50, 1000, 800}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(clamp(r.frame, bounds), r.expected) << r.name;
}

TEST(Geometry, Translated)
{
    const Rect laptop{0, 25, 1440, 875};
    // Adjoins the laptop's right edge but starts 200 points above the primary's top, so a mix-up
    // of origins shows on both axes.
    const Rect wide{1440, -200, 2560, 1415};
    const struct {
        const char* name;
        Rect frame;
        Rect from;
        Rect to;
        // Place and size scale with the display. In the second row the window starts a quarter of
        // the way in on both axes: x is 1440 + 640 = 2080 and y is -200 + 353.75, rounded to 154.
        // Its bottom edge at 861.25 rounds to 861, which makes the height 707. An empty source has
        // no proportions to divide by, so the size is kept as it is.
        Rect expected;
    } rows[] = {
        {"left half stays the left half", {0, 25, 720, 875}, laptop, wide, {1440, -200, 1280, 1415}},
        {"relative place and size kept", {360, 243.75, 360, 437.5}, laptop, wide, {2080, 154, 640, 707}},
        {"back onto the smaller display", {1440, -200, 1280, 1415}, wide, laptop, {0, 25, 720, 875}},
        {"too large for the source is capped and clamped", {-100, 25, 2000, 875}, laptop, wide,
         {1440, -200, 2560, 1415}},
        {"hanging off the right edge is clamped in", {1000, 25, 720, 875}, laptop, wide, {2720, -200, 1280, 1415}},
        {"empty source keeps the size at the target corner", {50, 50, 400, 300}, {0, 0, 0, 0}, wide,
         {1440, -200, 400, 300}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(translated(r.frame, r.from, r.to), r.expected) << r.name;
}

TEST(Geometry, ApproximatelyEqualAndFallsShort)
{
    const Rect a{100, 100, 800, 600};
    EXPECT_TRUE(approximatelyEqual(a, {104, 100, 800, 600}, 4));
    // The tolerance is inclusive and applies to each value on its own: all four are off by exactly
    // 4 here, and the differences do not add up.
    EXPECT_TRUE(approximatelyEqual(a, {96, 96, 804, 596}, 4));
    EXPECT_FALSE(approximatelyEqual(a, {104.01, 100, 800, 600}, 4));
    EXPECT_FALSE(approximatelyEqual(a, {100, 100, 800, 604.01}, 4));
    // Any comparison with NaN is false, so the check has to ask whether a difference is within the
    // tolerance. Asking whether it is beyond the tolerance and negating the answer would accept
    // this frame.
    EXPECT_FALSE(approximatelyEqual(a, {100, std::numeric_limits<double>::quiet_NaN(), 800, 600}, 4));

    // The limits are 900 and 450, and missing either one is enough to fall short.
    const Rect wanted{0, 0, 1000, 500};
    EXPECT_FALSE(fallsShort({0, 0, 900, 450}, wanted)) << "exactly 90 %";
    EXPECT_TRUE(fallsShort({0, 0, 899, 450}, wanted));
    EXPECT_TRUE(fallsShort({0, 0, 900, 449.9}, wanted));
    EXPECT_FALSE(fallsShort({0, 0, 1200, 700}, wanted)) << "larger is not short";
}

TEST(Geometry, Anchored)
{
    const Rect bounds{0, 25, 1440, 875};
    // How far a target's edge may lie from the bounds and still count as flush. In the second row
    // the right edge is at 1434, 6 points short of 1440, and still qualifies.
    const double slack = 6;
    const struct {
        const char* name;
        // The size the window really took, which may exceed the target's.
        Size size;
        Rect target;
        // A window flush with one edge keeps the target's own edge, not that of the bounds: 1434 -
        // 800 = 634 in the second row. Flush with neither, it shares the target's centre, 650 -
        // 400 = 250, and is then clamped. An excess of two points is ignored, so the window keeps
        // the target's origin. The vertical axis follows the same rule: 900 - 600 = 300.
        Rect expected;
    } rows[] = {
        {"flush right keeps the right edge", {800, 875}, {940, 25, 500, 875}, {640, 25, 800, 875}},
        {"right edge within the slack", {800, 875}, {934, 25, 500, 875}, {634, 25, 800, 875}},
        {"flush left keeps the left edge", {800, 875}, {0, 25, 500, 875}, {0, 25, 800, 875}},
        {"flush with neither edge is centred", {800, 875}, {400, 25, 500, 875}, {250, 25, 800, 875}},
        {"centred then clamped into the bounds", {800, 875}, {20, 25, 500, 875}, {0, 25, 800, 875}},
        {"flush with both edges is centred and clamped", {1600, 875}, {0, 25, 1440, 875}, {0, 25, 1440, 875}},
        {"two points wider is left alone", {502, 875}, {400, 25, 500, 875}, {400, 25, 502, 875}},
        {"flush bottom keeps the bottom edge", {1440, 600}, {0, 462.5, 1440, 437.5}, {0, 300, 1440, 600}},
        {"flush top keeps the top edge", {720, 600}, {720, 25, 720, 437.5}, {720, 25, 720, 600}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(anchored(r.size, r.target, bounds, slack), r.expected) << r.name;
}
