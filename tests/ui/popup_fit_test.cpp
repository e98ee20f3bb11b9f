// Where a popup opens beside the control it drops from, inside the room its screen leaves.

#include "ui/kit/popup_fit.h"

#include <gtest/gtest.h>

namespace panefit::ui {
namespace {

TEST(PopupFitTest, ThePopupOpensInsideTheRoomItsScreenLeaves)
{
    // The application picker's popup: ten rows of 28 below a search field and above its buttons
    // (120), at least one row; it drops 4 px from a field 260 x 28.
    const PopupAsk picker{{320, 400}, 148, 28};
    constexpr int gap = 4;
    const QRect screen2x(0, 0, 1300, 850);   // 2600 x 1700 at twice the density
    const QRect panel2x(0, 27, 960, 513);    // 1920 x 1080 at twice the density, a panel on top
    const struct {
        const char* name;
        QRect available;
        QRect anchor;
        PopupAsk ask;
        QRect expected;
    } rows[] = {
        {"room below: under the anchor, left edges aligned", screen2x, {500, 100, 260, 28}, picker, {500, 132, 320, 400}},
        {"low on the screen: above the anchor, a gap over it", screen2x, {500, 700, 260, 28}, picker, {500, 296, 320, 400}},
        {"exactly the room below: still below", screen2x, {500, 418, 260, 28}, picker, {500, 450, 320, 400}},
        {"one pixel short below: above", screen2x, {500, 419, 260, 28}, picker, {500, 15, 320, 400}},
        {"near the right edge: moved left to stay inside", screen2x, {1100, 100, 260, 28}, picker, {980, 132, 320, 400}},
        {"a monitor left of the primary, a panel on top", panel2x.translated(-960, 0), {-200, 450, 260, 28}, picker,
         {-320, 46, 320, 400}},
        {"neither side holds it, more room below: whole rows given up", panel2x, {100, 250, 260, 28}, picker,
         {100, 282, 320, 232}},
        {"neither side holds it, more room above: shrunk, its bottom a gap over the anchor", panel2x,
         {100, 300, 260, 28}, picker, {100, 36, 320, 260}},
        {"as much room on each side: below", {0, 0, 960, 540}, {100, 256, 260, 28}, picker, {100, 288, 320, 232}},
        {"not one row fits either side: held inside, over the anchor", {0, 0, 960, 300}, {100, 140, 260, 28}, picker,
         {100, 0, 320, 148}},
        {"a room lower than one row: the room's height", {0, 0, 960, 100}, {100, 40, 260, 28}, picker,
         {100, 0, 320, 100}},
        {"wider than the room: the room's width", {0, 0, 300, 850}, {20, 100, 260, 28}, picker, {0, 132, 300, 400}},
        {"an anchor past the room's bottom edge: held inside", screen2x, {500, 900, 260, 28}, picker,
         {500, 450, 320, 400}},
        {"an anchor left of the room: moved right into it", screen2x, {-100, 100, 260, 28}, picker,
         {0, 132, 320, 400}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect placed = placePopup(row.available, row.anchor, gap, row.ask);
        EXPECT_EQ(placed, row.expected);
        EXPECT_TRUE(row.available.contains(placed));
    }
}

} // namespace
} // namespace panefit::ui
