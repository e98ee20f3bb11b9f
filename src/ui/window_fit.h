#pragma once

// Where a top-level window opens and how small it may get, so that all of it, frame included,
// fits the room its screen leaves beside panels and docks, at any scale. At twice the density a
// 1920 x 1080 monitor is 960 x 540 logical pixels, less than some windows ask for; a window
// larger than its room opens with its title bar off the screen and cannot be moved back. Views
// whose content scrolls take what room there is instead.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

namespace panefit::ui {

// The room a new window has, in logical pixels.
struct WindowRoom {
    QRect available; // the screen's available geometry: its area less panels and docks
    QMargins frame;  // what the window manager draws around the content (title bar, borders)
};

// A window fitted into its room. Sizes are of the content, without the frame.
struct WindowFit {
    QSize size;
    QSize minimum;
    QPoint topLeft; // of the frame, where QWidget::move() puts a top-level window
};

// The largest content the room holds: the available size less the frame, at least 1 x 1.
QSize contentRoom(const WindowRoom& room);

// The content may be at most contentRoom(): `minimum` is lowered to that, and the size is
// `wanted` held between the two. The frame is centred in the available geometry; a frame larger
// than the room, which only a room smaller than 1 x 1 can leave, keeps its top-left corner at the
// room's, so the title bar stays reachable.
WindowFit fitWindow(const WindowRoom& room, QSize wanted, QSize minimum);

// The room new windows open in: the primary screen's available geometry, with the frame a window
// manager typically draws (the real one is known only once a window has been shown). Nothing
// without a screen.
std::optional<WindowRoom> openingRoom();
// Replaces where openingRoom() looks, so tests can stand in a small or dense screen; an empty
// function restores the primary screen.
void setOpeningRoomSource(std::function<std::optional<WindowRoom>()> source);

// Fits a window that may be resized into the opening room: sets its minimum and its size, and
// moves it there. Without a room it takes `wanted` and `minimum` as they are and stays put.
void openFitted(QWidget& window, QSize wanted, QSize minimum);
// The same for a window of one size, which it then keeps; returns that size.
QSize openFixed(QWidget& window, QSize wanted);

} // namespace panefit::ui
