/*
 * Edits the panes of a window layout and checks the rectangles, ids and contents that come out.
 * Rectangles are fractions of a display, x to the right and y downwards, so a pane over the whole
 * display reads (0 0 1 1). The helpers build a layout, a test applies an edit to one display, and
 * rects() turns the result into text to compare. The ids tell panes that were there before from
 * those the edit made. Several layouts also carry a pane on display 1, which must come out
 * unchanged, and input an edit cannot use must leave the layout as it was.
 */
#include "engine/window_layout.h"

#include "engine/counting_uuids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

using namespace panefit;
using panefit::testing::countingUuids;
using panefit::testing::uuid;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Pane i of a test layout has id uuid(1, i); fresh ones come from countingUuids(2).
Pane pane(std::uint8_t n, UnitRect r, int display = 0, std::optional<std::string> app = {})
{
    Pane p;
    p.id = uuid(1, n);
    p.display = display;
    p.rect = r;
    // Without a name the pane stays empty, which the tests see as app being unset.
    if (app)
        p.app = AppRef{"org.example." + *app, *app};
    return p;
}

// Sets only the panes. Two layouts built from the same panes therefore compare equal, which the
// checks for "nothing changed" rely on.
WindowLayout layoutOf(std::vector<Pane> panes)
{
    WindowLayout l;
    l.panes = std::move(panes);
    return l;
}

WindowLayout twoHalves() { return layoutOf({pane(1, {0, 0, 0.5, 1}, 0, "X"), pane(2, {0.5, 0, 0.5, 1}, 0, "Y")}); }

// Full-height panes from left to right, numbered from 1. Each starts where the one before ends, so
// widths that add up to 1 tile the display.
WindowLayout columns(std::vector<double> widths, int display = 0)
{
    WindowLayout l;
    double x = 0;
    std::uint8_t n = 1;
    for (double w : widths) {
        l.panes.push_back(pane(n++, {x, 0, w, 1}, display));
        x += w;
    }
    return l;
}

// The display's rectangles, in layout order, as text with nine decimals: a table row reads as
// the rectangles it expects, and rounding noise of the last bit does not count as a difference.
std::string rects(const WindowLayout& l, int display = 0)
{
    std::ostringstream out;
    out.precision(9);
    for (const Pane& p : l.panesOn(display)) {
        // Values next to zero become plain 0.0, because rounding a tiny negative number gives
        // negative zero, which would print as "-0" and fail the comparison.
        auto clean = [](double v) { return std::abs(v) < 5e-10 ? 0.0 : std::round(v * 1e9) / 1e9; };
        out << '(' << clean(p.rect.x) << ' ' << clean(p.rect.y) << ' ' << clean(p.rect.w) << ' ' << clean(p.rect.h)
            << ')';
    }
    return out.str();
}

// The same nine decimals as rects(), for lists of plain numbers: 0.7 reached by subtraction may
// differ from the literal in its last bit.
std::vector<double> rounded(std::vector<double> v)
{
    for (double& x : v)
        x = std::round(x * 1e9) / 1e9;
    return v;
}

} // namespace

TEST(PaneEditing, SetSplitMakesFreshPanesCarryingApplicationsInOrder)
{
    WindowLayout l = twoHalves();
    l.panes[0].titleContains = "draft";
    l.panes[0].launch = false;
    l.panes[0].stack = 3;
    // Goes between the two halves in the list, so the split has to pick its own display's panes
    // out from around it.
    l.panes.insert(l.panes.begin() + 1, pane(9, {0, 0, 1, 1}, 1, "Other"));

    // The fractions are weights, not widths: 1, 2 and 1 add up to 4 and give 0.25, 0.5 and 0.25.
    l.setSplit(0, {1, 2, 1}, true, countingUuids(2));

    ASSERT_EQ(l.panes.size(), 4u);
    EXPECT_EQ(l.panes[0].id, uuid(1, 9)); // the other display's pane now leads the list
    EXPECT_EQ(rects(l), "(0 0 0.25 1)(0.25 0 0.5 1)(0.75 0 0.25 1)");
    // Three panes take over from two: the application and its title filter move to the pane at the
    // same position, and the third stays empty. The launch and stack settings made above are not
    // carried over; the new panes have launch on and no stack.
    const std::vector<Pane> made = l.panesOn(0);
    EXPECT_EQ(made[0].app->name, "X");
    EXPECT_EQ(made[0].titleContains, "draft");
    EXPECT_EQ(made[1].app->name, "Y");
    EXPECT_FALSE(made[2].app);
    for (std::uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(made[i].id, uuid(2, i + 1));
        EXPECT_TRUE(made[i].launch);
        EXPECT_FALSE(made[i].stack);
    }

    // With false the split makes rows instead of columns, here three quarters above one quarter.
    l.setSplit(0, {3, 1}, false, countingUuids(4));
    EXPECT_EQ(rects(l), "(0 0 1 0.75)(0 0.75 1 0.25)");
}

TEST(PaneEditing, SetSplitIgnoresFractionsThatCannotMakePanes)
{
    // Besides an empty list, a negative and non-finite weights, two rows fail only through their
    // sum: 0 + 0 leaves nothing to divide by, and 1e308 + 1e308 overflows to infinity although
    // both numbers are finite.
    const std::vector<std::vector<double>> rows = {
        {}, {0, 0}, {1, -1, 1}, {1, inf}, {1, std::nan("")}, {1e308, 1e308},
    };
    for (const auto& fractions : rows) {
        WindowLayout l = twoHalves();
        l.setSplit(0, fractions, true, countingUuids(2));
        EXPECT_EQ(l, twoHalves()) << ::testing::PrintToString(fractions);
    }
}

TEST(PaneEditing, SplitHalvesAPaneAndInsertsTheNewHalfAfterIt)
{
    struct Row {
        const char* name;
        bool vertical;
        std::string expected;
    };
    // The pane being split covers x from 0.5 to 1. Side by side its halves are 0.25 wide; stacked
    // they keep the width of 0.5 and are 0.5 high.
    const Row rows[] = {
        {"side by side", true, "(0 0 0.5 1)(0.5 0 0.25 1)(0.75 0 0.25 1)"},
        {"stacked", false, "(0 0 0.5 1)(0.5 0 0.5 0.5)(0.5 0.5 0.5 0.5)"},
    };
    for (const Row& row : rows) {
        WindowLayout l = twoHalves();
        // Last in the list, so that finding the new half at index 2 shows it was inserted right
        // after its origin and not appended.
        l.panes.push_back(pane(3, {0, 0, 1, 1}, 1));
        l.split(uuid(1, 2), row.vertical, countingUuids(2));
        EXPECT_EQ(rects(l), row.expected) << row.name;
        EXPECT_EQ(l.panes[2].id, uuid(2, 1)) << row.name;
        EXPECT_EQ(l.panes[2].display, 0) << row.name;
        EXPECT_EQ(l.panes[1].app->name, "Y") << row.name;
        EXPECT_FALSE(l.panes[2].app) << row.name;
    }

    // An id that no pane has changes nothing.
    WindowLayout unknown = twoHalves();
    unknown.split(uuid(7, 7), true, countingUuids(2));
    EXPECT_EQ(unknown, twoHalves());
}

TEST(PaneEditing, RemoveLetsOneNeighbourThatLinesUpTakeTheSpace)
{
    struct Row {
        const char* name;
        std::vector<Pane> panes;
        std::uint8_t removed;
        std::string expected;
    };
    // A neighbour can take the space only if its side matches the removed pane's, give or take a
    // small tolerance, and when several can, list order decides. In the last row pane 1 is 0.503
    // high beside a gap of 0.5: close enough to line up, but growing would cover 0.003 of pane 3.
    // Pane 3 grows up instead and ends as (0.5 0 0.5 1).
    const Row rows[] = {
        {"left neighbour grows right", twoHalves().panes, 2, "(0 0 1 1)"},
        {"right neighbour grows left", twoHalves().panes, 1, "(0 0 1 1)"},
        {"pane above grows down",
         {pane(1, {0, 0, 1, 0.5}), pane(2, {0, 0.5, 1, 0.5})}, 2, "(0 0 1 1)"},
        {"pane below grows up",
         {pane(1, {0, 0, 1, 0.5}), pane(2, {0, 0.5, 1, 0.5})}, 1, "(0 0 1 1)"},
        {"left before right, for one pane in the middle",
         {pane(1, {0, 0, 0.3, 1}), pane(2, {0.3, 0, 0.4, 1}), pane(3, {0.7, 0, 0.3, 1})}, 2,
         "(0 0 0.7 1)(0.7 0 0.3 1)"},
        {"first in list order wins",
         {pane(3, {0.7, 0, 0.3, 1}), pane(1, {0, 0, 0.3, 1}), pane(2, {0.3, 0, 0.4, 1})}, 2,
         "(0.3 0 0.7 1)(0 0 0.3 1)"},
        {"a side shared by two stacked panes stays empty",
         {pane(1, {0, 0, 0.5, 0.5}), pane(2, {0, 0.5, 0.5, 0.5}), pane(3, {0.5, 0, 0.5, 1})}, 3,
         "(0 0 0.5 0.5)(0 0.5 0.5 0.5)"},
        // The neighbour reaches the removed pane's far side, so the sliver between them goes too.
        {"within the tolerance", {pane(1, {0, 0, 0.498, 1}), pane(2, {0.501, 0.002, 0.499, 0.997})}, 2,
         "(0 0 1 1)"},
        // Strips thinner than the tolerance: the one below takes the top strip's space, upwards.
        {"top one of three thin strips",
         {pane(1, {0, 0, 1, 0.001}), pane(2, {0, 0.001, 1, 0.001}), pane(3, {0, 0.002, 1, 0.001}),
          pane(4, {0, 0.003, 1, 0.997})},
         1, "(0 0 1 0.002)(0 0.002 1 0.001)(0 0.003 1 0.997)"},
        {"middle one of three thin strips",
         {pane(1, {0, 0, 1, 0.001}), pane(2, {0, 0.001, 1, 0.001}), pane(3, {0, 0.002, 1, 0.001}),
          pane(4, {0, 0.003, 1, 0.997})},
         2, "(0 0 1 0.002)(0 0.002 1 0.001)(0 0.003 1 0.997)"},
        {"thin columns", {pane(1, {0, 0, 0.001, 1}), pane(2, {0.001, 0, 0.001, 1}), pane(3, {0.002, 0, 0.998, 1})},
         1, "(0 0 0.002 1)(0.002 0 0.998 1)"},
        // Lining up within the tolerance but taller: growing would cover the pane below the gap.
        {"a neighbour that would cover another pane",
         {pane(1, {0, 0, 0.5, 0.503}), pane(2, {0.5, 0, 0.5, 0.5}), pane(3, {0.5, 0.5, 0.5, 0.5}),
          pane(4, {0, 0.503, 0.5, 0.497})},
         2, "(0 0 0.5 0.503)(0.5 0 0.5 1)(0 0.503 0.5 0.497)"},
    };
    for (const Row& row : rows) {
        WindowLayout l = layoutOf(row.panes);
        l.panes.push_back(pane(9, {0.5, 0, 0.5, 1}, 1)); // lines up, but on another display
        // Each row names the pane by its number, not by its place in the list, since some rows
        // list the panes out of order.
        l.remove(uuid(1, row.removed));
        EXPECT_EQ(rects(l), row.expected) << row.name;
        EXPECT_EQ(rects(l, 1), "(0.5 0 0.5 1)") << row.name;
    }

    // With no neighbour left there is nothing to grow, and the display ends up without panes.
    WindowLayout last = layoutOf({pane(1, {0, 0, 1, 1})});
    last.remove(uuid(1, 1));
    EXPECT_TRUE(last.panes.empty());
}

TEST(PaneEditing, MoveEdgeMovesEveryTouchingPaneWithinTheMinimum)
{
    // Three panes stacked on the left beside one tall pane: the edge at 0.5 is shared by all four.
    const std::vector<Pane> stacked = {pane(1, {0, 0, 0.5, 0.3}), pane(2, {0, 0.3, 0.5, 0.3}),
                                       pane(3, {0, 0.6, 0.5, 0.4}), pane(4, {0.5, 0, 0.5, 1})};
    // The edge is named by its position, from, and not by a pane; to is where it is asked to go,
    // which may lie outside the display.
    struct Row {
        const char* name;
        std::vector<Pane> panes;
        bool vertical;
        double from;
        double to;
        std::string expected;
    };
    // With the minimum of 0.05 used below, an edge asked to go to 0.97 stops at 0.95, and one
    // asked to go to -0.3 stops at 0.05. For the two slivers, the left one needs the edge at 0.53
    // or beyond and the right one at 0.47 or before, so no place is left. In the last row the
    // panes share no height: the right one starts at 0.5, where the left one ends, so it does not
    // stop the edge on its way to 0.9.
    const Row rows[] = {
        {"towards the right border", twoHalves().panes, true, 0.5, 0.97, "(0 0 0.95 1)(0.95 0 0.05 1)"},
        {"past the left border", twoHalves().panes, true, 0.5, -0.3, "(0 0 0.05 1)(0.05 0 0.95 1)"},
        {"no edge there", twoHalves().panes, true, 0.3, 0.4, "(0 0 0.5 1)(0.5 0 0.5 1)"},
        {"found within the tolerance", twoHalves().panes, true, 0.503, 0.6, "(0 0 0.6 1)(0.6 0 0.4 1)"},
        {"rows", {pane(1, {0, 0, 1, 0.5}), pane(2, {0, 0.5, 1, 0.5})}, false, 0.5, 0.2, "(0 0 1 0.2)(0 0.2 1 0.8)"},
        {"every pane on the edge", stacked, true, 0.5, 0.3,
         "(0 0 0.3 0.3)(0 0.3 0.3 0.3)(0 0.6 0.3 0.4)(0.3 0 0.7 1)"},
        {"a pane across the edge is left alone",
         {pane(1, {0, 0, 0.5, 0.5}), pane(2, {0.5, 0, 0.5, 0.5}), pane(3, {0, 0.5, 1, 0.5})}, true, 0.5, 0.7,
         "(0 0 0.7 0.5)(0.7 0 0.3 0.5)(0 0.5 1 0.5)"},
        // Between two slivers no position keeps both at the minimum: the edge stays (it used to
        // give the left sliver a negative width).
        {"two slivers", {pane(1, {0.48, 0, 0.02, 1}), pane(2, {0.5, 0, 0.02, 1})}, true, 0.5, 0.6,
         "(0.48 0 0.02 1)(0.5 0 0.02 1)"},
        {"target not a number", twoHalves().panes, true, 0.5, std::nan(""), "(0 0 0.5 1)(0.5 0 0.5 1)"},
        // No position keeps a pane this close to the border at the minimum inside the display:
        // the edge stays rather than push the pane out of it.
        {"a thin pane at the top border", {pane(1, {0, 0.003, 1, 0.04}), pane(2, {0, 0.043, 1, 0.957})}, false,
         0.003, 0, "(0 0.003 1 0.04)(0 0.043 1 0.957)"},
        {"the right border beside a thin pane", {pane(1, {0, 0, 0.96, 1}), pane(2, {0.96, 0, 0.04, 1})}, true, 1,
         1.2, "(0 0 0.96 1)(0.96 0 0.04 1)"},
        // Three columns, the outer ones split in two, the middle one removed: the left panes'
        // edge may fill the hole but stops at the right panes.
        {"stops at a pane across the hole",
         {pane(1, {0, 0, 0.4, 0.5}), pane(2, {0, 0.5, 0.4, 0.5}), pane(3, {0.6, 0, 0.4, 0.5}),
          pane(4, {0.6, 0.5, 0.4, 0.5})},
         true, 0.4, 0.9, "(0 0 0.6 0.5)(0 0.5 0.6 0.5)(0.6 0 0.4 0.5)(0.6 0.5 0.4 0.5)"},
        {"stops at a pane across the hole, leftwards",
         {pane(1, {0, 0, 0.4, 1}), pane(2, {0.6, 0, 0.4, 1})}, true, 0.6, 0.1, "(0 0 0.4 1)(0.4 0 0.6 1)"},
        {"a pane beside the hole but not beside the moving ones",
         {pane(1, {0, 0, 0.4, 0.5}), pane(2, {0.6, 0.5, 0.4, 0.5})}, true, 0.4, 0.9,
         "(0 0 0.9 0.5)(0.6 0.5 0.4 0.5)"},
    };
    for (const Row& row : rows) {
        WindowLayout l = layoutOf(row.panes);
        // Has an edge at 0.5 as well, so an edit that forgot to check the display would move it in
        // many of the rows.
        l.panes.push_back(pane(9, {0, 0, 0.5, 1}, 1));
        l.moveEdge(0, row.vertical, row.from, row.to, 0.05);
        EXPECT_EQ(rects(l), row.expected) << row.name;
        EXPECT_EQ(rects(l, 1), "(0 0 0.5 1)") << row.name;
    }
}

TEST(PaneEditing, EdgesAreInnerEdgesToAThousandth)
{
    struct Row {
        const char* name;
        std::vector<Pane> panes;
        PaneEdges expected;
    };
    // Positions are rounded to a thousandth before equal ones merge, so the distance alone does
    // not decide. 0.3331 and 0.3334 both round to 0.333 and give one edge; 0.3333 and 0.3336 are
    // just as close but round to 0.333 and 0.334 and give two. In the last row the sides lie at
    // 0.0009 and 1.0001, which round to the borders 0 and 1 and are left out.
    const Row rows[] = {
        {"2 x 2 grid",
         {pane(1, {0, 0, 0.5, 0.5}), pane(2, {0.5, 0, 0.5, 0.5}), pane(3, {0, 0.5, 0.5, 0.5}),
          pane(4, {0.5, 0.5, 0.5, 0.5})},
         {{0.5}, {0.5}}},
        {"one full pane", {pane(1, {0, 0, 1, 1})}, {{}, {}}},
        {"close edges round to one", {pane(1, {0.3331, 0, 0.6669, 0.5}), pane(2, {0.3334, 0.5, 0.6666, 0.5})},
         {{0.333}, {0.5}}},
        {"close edges round to two", {pane(1, {0.3333, 0, 0.6667, 0.5}), pane(2, {0.3336, 0.5, 0.6664, 0.5})},
         {{0.333, 0.334}, {0.5}}},
        {"borders within a thousandth are not edges", {pane(1, {0.0009, 0.0005, 0.9992, 0.9994})}, {{}, {}}},
    };
    for (const Row& row : rows) {
        PaneEdges edges = layoutOf(row.panes).edges(0);
        EXPECT_EQ(rounded(edges.vertical), row.expected.vertical) << row.name;
        EXPECT_EQ(rounded(edges.horizontal), row.expected.horizontal) << row.name;
    }
}

TEST(PaneEditing, GridExistsOnlyWhenPanesTileTheDisplay)
{
    WindowLayout halves = twoHalves();
    auto g = halves.grid(0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->columns, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(g->rows, (std::vector<double>{1.0}));
    // Cells are indexed by row first, then by column, so two halves side by side are one row of
    // two cells.
    EXPECT_EQ(g->cells, (std::vector<std::vector<Pane>>{{halves.panes[0], halves.panes[1]}}));

    // Listed out of order on purpose: the cells must follow from where the panes lie, not from
    // their place in the list.
    WindowLayout square = layoutOf({pane(4, {0.5, 0.5, 0.5, 0.5}), pane(1, {0, 0, 0.5, 0.5}),
                                    pane(3, {0, 0.5, 0.5, 0.5}), pane(2, {0.5, 0, 0.5, 0.5})});
    auto sq = square.grid(0);
    ASSERT_TRUE(sq);
    EXPECT_EQ(sq->cells[0][0].id, uuid(1, 1));
    EXPECT_EQ(sq->cells[0][1].id, uuid(1, 2));
    EXPECT_EQ(sq->cells[1][0].id, uuid(1, 3));
    EXPECT_EQ(sq->cells[1][1].id, uuid(1, 4));

    struct Row {
        const char* name;
        std::vector<Pane> panes;
    };
    // The L has edges at 0.5 both ways, which asks for four cells, but only three panes are there,
    // since pane 1 runs through both rows. In the last row the panes do tile the display, yet a
    // column 0.0005 wide is too thin to count as a band.
    const Row none[] = {
        {"no panes", {}},
        {"an L", {pane(1, {0, 0, 0.5, 1}), pane(2, {0.5, 0, 0.5, 0.5}), pane(3, {0.5, 0.5, 0.5, 0.5})}},
        {"short of the right border", {pane(1, {0, 0, 0.9, 1})}},
        {"not from the left border", {pane(1, {0.1, 0, 0.9, 1})}},
        {"overlapping", {pane(1, {0, 0, 0.6, 1}), pane(2, {0.5, 0, 0.5, 1})}},
        {"a band too thin", {pane(1, {0, 0, 0.9995, 1}), pane(2, {0.9995, 0, 0.0005, 1})}},
    };
    for (const Row& row : none)
        EXPECT_FALSE(layoutOf(row.panes).grid(0)) << row.name;
}

TEST(PaneEditing, SetGridSnapsCellsOntoTheBandsKeepingWhatTheyHold)
{
    // Between 0.499 and 0.502 lies a gap of 0.003, small enough for a grid to be found. The second
    // column starts at 0.502, so the first one widens from 0.499 to 0.502 when the grid is written
    // back.
    WindowLayout l = layoutOf({pane(1, {0, 0, 0.499, 1}, 0, "X"), pane(9, {0, 0, 1, 1}, 1), pane(2, {0.502, 0, 0.498, 1})});
    l.panes[0].stack = 1;
    PaneGrid g = *l.grid(0);
    l.setGrid(0, g);
    // The display's cells go back in behind the panes of other displays, so pane 9 moves from the
    // middle to the front. An index into the list taken before the call may then mean another
    // pane.
    EXPECT_EQ(l.panes[0].id, uuid(1, 9));
    EXPECT_EQ(rects(l), "(0 0 0.502 1)(0.502 0 0.498 1)");
    EXPECT_EQ(l.panesOn(0)[0].app->name, "X");
    EXPECT_EQ(l.panesOn(0)[0].stack, 1);

    // Cells that are not exactly rows x columns would leave panes without a place (or read past
    // the end of a row): nothing changes.
    struct Row {
        const char* name;
        PaneGrid grid;
    };
    const Pane a = pane(1, {}), b = pane(2, {});
    // A grid holds column widths, row heights and then the cells, row by row. The first row here
    // asks for 2 x 2 cells but its second row has only one.
    const Row bad[] = {
        {"a row short", {{0.5, 0.5}, {0.5, 0.5}, {{a, b}, {a}}}},
        {"a row long", {{1.0}, {1.0}, {{a, b}}}},
        {"fewer rows of cells", {{1.0}, {0.5, 0.5}, {{a}}}},
        {"more rows of cells", {{1.0}, {1.0}, {{a}, {b}}}},
        {"a band not a number", {{std::nan("")}, {1.0}, {{a}}}},
    };
    for (const Row& row : bad) {
        WindowLayout before = twoHalves();
        WindowLayout after = before;
        after.setGrid(0, row.grid);
        EXPECT_EQ(after, before) << row.name;
    }
}

TEST(PaneEditing, SetGridBandResizesOneBandAgainstItsPartner)
{
    struct Row {
        const char* name;
        std::vector<double> widths;
        int index;
        double fraction;
        std::vector<double> expected;
    };
    // The fraction is the band's new size, and one partner gives or takes the difference: the next
    // band, or the one before for the last band. In the fifth row, columns 1 and 2 share 0.5, so
    // setting column 2 to 0.1 leaves 0.4 for its partner, and column 0 stays at 0.5. In the last
    // row the pair has 0.08 to share, less than twice the minimum of 0.05.
    const Row rows[] = {
        {"first column", {0.5, 0.5}, 0, 0.8, {0.8, 0.2}},
        {"partner keeps the minimum", {0.5, 0.5}, 0, 0.99, {0.95, 0.05}},
        {"band keeps the minimum", {0.5, 0.5}, 0, 0.01, {0.05, 0.95}},
        {"last column pairs with the one before", {0.5, 0.5}, 1, 0.3, {0.7, 0.3}},
        {"only the two bands change", {0.5, 0.25, 0.25}, 2, 0.1, {0.5, 0.4, 0.1}},
        {"index past the end", {0.5, 0.5}, 2, 0.3, {0.5, 0.5}},
        {"negative index", {0.5, 0.5}, -1, 0.3, {0.5, 0.5}},
        {"fraction not a number", {0.5, 0.5}, 0, std::nan(""), {0.5, 0.5}},
        {"single column", {1.0}, 0, 0.3, {1.0}},
        // Two bands narrower together than two minimums: no value keeps both (one used to become
        // narrower than the minimum).
        {"pair below twice the minimum", {0.92, 0.04, 0.04}, 1, 0.5, {0.92, 0.04, 0.04}},
    };
    for (const Row& row : rows) {
        WindowLayout l = columns(row.widths);
        l.setGridBand(0, true, row.index, row.fraction, 0.05);
        auto g = l.grid(0);
        // A resize must leave the panes tiling the display, or no grid would be found and there
        // would be no columns to compare.
        ASSERT_TRUE(g) << row.name;
        EXPECT_EQ(rounded(g->columns), row.expected) << row.name;
    }

    WindowLayout stackedRows = layoutOf({pane(1, {0, 0, 1, 0.5}), pane(2, {0, 0.5, 1, 0.5})});
    stackedRows.setGridBand(0, false, 0, 0.8, 0.05);
    EXPECT_EQ(rects(stackedRows), "(0 0 1 0.8)(0 0.8 1 0.2)");
    EXPECT_EQ(stackedRows.panes[1].id, uuid(1, 2));

    // A minimum below nothing counts as nothing: no band gets a negative width.
    WindowLayout halves = columns({0.5, 0.5});
    // The fraction of -0.5 is held at 0, so the first column shrinks to nothing and the second
    // takes the full width.
    halves.setGridBand(0, true, 0, -0.5, -0.1);
    EXPECT_EQ(rects(halves), "(0 0 0 1)(0 0 1 1)");
}

TEST(PaneEditing, AddGridBandHalvesTheLastBandIntoNewEmptyPanes)
{
    WindowLayout l = twoHalves();
    // Only the last column is halved, from 0.5 to twice 0.25. Its pane stays in the left half with
    // its application, and the new empty pane gets the right half.
    l.addGridBand(0, true, 0.05, countingUuids(2));
    EXPECT_EQ(rects(l), "(0 0 0.5 1)(0.5 0 0.25 1)(0.75 0 0.25 1)");
    const Pane& made = l.panes[2];
    EXPECT_EQ(made.id, uuid(2, 1));
    EXPECT_FALSE(made.app);
    EXPECT_TRUE(made.launch);
    EXPECT_EQ(l.panes[1].app->name, "Y");

    WindowLayout rowsAdded = twoHalves();
    // There is a single row, so it is halved, and each column gets an empty pane below. The panes
    // come out row by row, so the two old ones are listed before the two new ones.
    rowsAdded.addGridBand(0, false, 0.05, countingUuids(2));
    EXPECT_EQ(rects(rowsAdded), "(0 0 0.5 0.5)(0.5 0 0.5 0.5)(0 0.5 0.5 0.5)(0.5 0.5 0.5 0.5)");

    // Half of 0.08 is 0.04, below the minimum of 0.05, so no band is added.
    WindowLayout narrow = columns({0.92, 0.08});
    narrow.addGridBand(0, true, 0.05, countingUuids(2));
    EXPECT_EQ(narrow, columns({0.92, 0.08}));

    // The pane ends at 0.9 and does not tile the display, so there is no grid to add a band to.
    WindowLayout noGrid = layoutOf({pane(1, {0, 0, 0.9, 1})});
    noGrid.addGridBand(0, true, 0.05, countingUuids(2));
    EXPECT_EQ(noGrid.panes.size(), 1u);
}

TEST(PaneEditing, RemoveGridBandDropsTheLastBandAndItsPanes)
{
    WindowLayout l = columns({0.5, 0.25, 0.25});
    // Sits on the pane in the last column, number 3. Holding an application does not keep a pane
    // from being dropped: the one left at index 1 is number 2, widened from 0.25 to 0.5.
    l.panes[2].app = AppRef{"org.example.Kept", "Kept"};
    l.removeGridBand(0, true);
    EXPECT_EQ(rects(l), "(0 0 0.5 1)(0.5 0 0.5 1)");
    EXPECT_EQ(l.panes[1].id, uuid(1, 2));

    WindowLayout twoRows = layoutOf({pane(1, {0, 0, 1, 0.6}), pane(2, {0, 0.6, 1, 0.4})});
    twoRows.removeGridBand(0, false);
    EXPECT_EQ(rects(twoRows), "(0 0 1 1)");

    // The only band stays, since removing it would leave the display without panes.
    WindowLayout single = columns({1.0});
    single.removeGridBand(0, true);
    EXPECT_EQ(single, columns({1.0}));
}

TEST(PaneEditing, ParseFractionsReadsTypedColumns)
{
    struct Row {
        const char* typed;
        std::optional<std::vector<double>> expected;
    };
    // Commas, spaces, tabs, bars, slashes and no-break spaces separate numbers, and the numbers
    // are weights: "1, 2" gives a third and two thirds. A comma is not a decimal sign, so "1,5" is
    // 1 and 5, giving 1/6 and 5/6. Words and negative numbers are skipped, while a line break is
    // no separator and makes "1\n2" unreadable. In the tab row the escape takes exactly four hex
    // digits, so a no-break space is followed by the number 10.
    const Row rows[] = {
        {"1, 2", std::vector<double>{1.0 / 3, 2.0 / 3}},
        {"50% 50%", std::vector<double>{0.5, 0.5}},
        {"3|1", std::vector<double>{0.75, 0.25}},
        {"2, x, 2", std::vector<double>{0.5, 0.5}},
        {"2/1", std::vector<double>{2.0 / 3, 1.0 / 3}},
        {"\t1e1 ,\u00A010\t", std::vector<double>{0.5, 0.5}},
        {"+1 -1 1", std::vector<double>{0.5, 0.5}},
        {"1,5", std::vector<double>{1.0 / 6, 5.0 / 6}},
        {"1\n2", std::nullopt},
        {"a b", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        // Not finite: skipped like any other text that is not a number.
        {"inf", std::nullopt},
        {"1e999", std::nullopt},
        {"nan", std::nullopt},
        {"1, inf", std::vector<double>{1.0}},
        // Finite numbers whose sum is not would divide into zeros and NaN.
        {"1e308 1e308", std::nullopt},
    };
    for (const Row& row : rows) {
        auto parsed = WindowLayout::parseFractions(row.typed);
        // Ends the test on a mismatch, so that the comparison below does not read an expected
        // value that is not there.
        ASSERT_EQ(parsed.has_value(), row.expected.has_value()) << row.typed;
        if (parsed) {
            EXPECT_EQ(rounded(*parsed), rounded(*row.expected)) << row.typed;
        }
    }
}

TEST(PaneEditing, DistinctMergesValuesWithinTheTolerance)
{
    // The values are sorted first, and of those close together the smallest stays: 0.0039 merges
    // into 0 and 0.502 into 0.5.
    EXPECT_EQ(WindowLayout::distinct({0.5, 0.0, 0.502, 0.2, 0.0039}), (std::vector<double>{0.0, 0.2, 0.5}));
    // 0.3 and 0.304 lie just far enough apart to stay separate, and NaN, which has no place in a
    // sorted list, is dropped.
    EXPECT_EQ(WindowLayout::distinct({0.3, 0.304, std::nan("")}), (std::vector<double>{0.3, 0.304}));
    EXPECT_TRUE(WindowLayout::distinct({}).empty());
}
