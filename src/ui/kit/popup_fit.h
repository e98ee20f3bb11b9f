#pragma once

// Where a popup that drops from a control opens, so that all of it lies in the room its screen
// leaves beside panels and docks, at any scale. A control low on a dense screen has less room
// below it than the popup asks for; a popup past the screen's edge shows half a list and its
// buttons cannot be reached.

#include <QRect>
#include <QSize>

namespace panefit::ui {

// What a popup asks for, in logical pixels.
struct PopupAsk {
    QSize size;            // all of it shown
    int minimumHeight = 0; // the least that still serves (its list at one row)
    int step = 1;          // it gives up height only in whole steps (rows of its list)
};

// The popup's frame in global logical pixels, `gap` away from `anchor` (the control it drops
// from, global too) and inside `available` (its screen's available geometry):
// - below the anchor when all of it fits there, else above it when it fits there;
// - else on the side with more room (below on a tie), its height lowered by whole steps until it
//   fits that side, never under `minimumHeight`;
// - its left edge at the anchor's, moved back inside when it would pass either side of the room;
//   a popup wider than the room takes the room's width;
// - a height that fits neither side even at its least, or an anchor outside the room, gives a
//   frame held inside the room, over the anchor if need be: never past an edge. A room smaller
//   than the least height gives the room's height.
QRect placePopup(const QRect& available, const QRect& anchor, int gap, const PopupAsk& ask);

} // namespace panefit::ui
