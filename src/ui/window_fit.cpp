/*
 * Works out a top-level window's size and place from the room on its screen, then applies them.
 * openFitted() and openFixed() ask openingRoom() afresh at each call, pass the answer through
 * fitWindow() and set the result on the window; without a room they set the sizes they were given
 * and do not move it.
 */
#include "ui/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace panefit::ui {

namespace {

// A title bar and thin borders, about what the common window managers draw. It errs on the large
// side: a window a little smaller than it could be loses nothing, one whose title bar sits above
// the screen cannot be moved.
constexpr QMargins expectedFrame(4, 36, 4, 4);

// The one replaceable source, empty until set; returned by reference so that the setter can assign
// to it.
std::function<std::optional<WindowRoom>()>& roomSource()
{
    static std::function<std::optional<WindowRoom>()> source;
    return source;
}

std::optional<WindowRoom> primaryScreenRoom()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return WindowRoom{screen->availableGeometry(), expectedFrame};
}

} // namespace

QSize contentRoom(const WindowRoom& room)
{
    return QSize(std::max(1, room.available.width() - room.frame.left() - room.frame.right()),
                 std::max(1, room.available.height() - room.frame.top() - room.frame.bottom()));
}

WindowFit fitWindow(const WindowRoom& room, QSize wanted, QSize minimum)
{
    const QSize most = contentRoom(room);
    WindowFit fit;
    // The bound comes last, so the room wins over the minimum. In a room of 960 x 540 with the
    // expected frame the most is 952 x 500: a wanted 600 x 540 becomes 600 x 500 and its frame
    // starts 176 from the left.
    fit.minimum = minimum.expandedTo(QSize(1, 1)).boundedTo(most);
    fit.size = wanted.expandedTo(fit.minimum).boundedTo(most);
    const QSize frame = fit.size.grownBy(room.frame);
    const QRect& available = room.available;
    fit.topLeft = QPoint(available.left() + std::max(0, (available.width() - frame.width()) / 2),
                         available.top() + std::max(0, (available.height() - frame.height()) / 2));
    return fit;
}

std::optional<WindowRoom> openingRoom()
{
    // A source that is set but returns nothing means no room; the primary screen is not tried
    // then.
    return roomSource() ? roomSource()() : primaryScreenRoom();
}

void setOpeningRoomSource(std::function<std::optional<WindowRoom>()> source) { roomSource() = std::move(source); }

void openFitted(QWidget& window, QSize wanted, QSize minimum)
{
    const std::optional<WindowRoom> room = openingRoom();
    if (!room) {
        window.setMinimumSize(minimum);
        window.resize(wanted);
        return;
    }
    const WindowFit fit = fitWindow(*room, wanted, minimum);
    // The minimum goes first because resize() keeps to the window's limits, and an older, larger
    // minimum would hold the size up.
    window.setMinimumSize(fit.minimum);
    window.resize(fit.size);
    window.move(fit.topLeft);
}

QSize openFixed(QWidget& window, QSize wanted)
{
    const std::optional<WindowRoom> room = openingRoom();
    if (!room) {
        window.setFixedSize(wanted);
        return wanted;
    }
    const WindowFit fit = fitWindow(*room, wanted, wanted);
    window.setFixedSize(fit.size);
    window.move(fit.topLeft);
    return fit.size;
}

} // namespace panefit::ui
