/*
 * Computes a popup's frame by pure arithmetic: the width and left edge first, then the side and
 * height, and last a clamp into the room. Each size is capped before its position, which keeps the
 * clamps' bounds in order.
 */
#include "ui/kit/popup_fit.h"

#include <algorithm>

namespace panefit::ui {

QRect placePopup(const QRect& available, const QRect& anchor, int gap, const PopupAsk& ask)
{
    const int roomLeft = available.left();
    const int roomTop = available.top();
    const int roomRight = roomLeft + available.width(); // one past, unlike QRect::right()
    const int roomBottom = roomTop + available.height();

    const int width = std::clamp(ask.size.width(), 0, available.width());
    const int x = std::clamp(anchor.left(), roomLeft, roomRight - width);

    const int wanted = std::max(ask.size.height(), 0);
    const int belowTop = anchor.top() + anchor.height() + gap;
    const int roomBelow = roomBottom - belowTop;
    const int roomAbove = anchor.top() - gap - roomTop;
    bool below = true;
    int height = wanted;
    if (wanted <= roomBelow) {
        below = true;
    } else if (wanted <= roomAbove) {
        below = false;
    } else {
        below = roomBelow >= roomAbove;
        const int room = std::max(below ? roomBelow : roomAbove, 0);
        const int step = std::max(ask.step, 1);
        // Rounds the overflow up to whole steps. Wanted 300 in a room of 205 with step 28
        // overflows by 95, so 4 steps (112) go and 188 remain.
        const int cut = (wanted - room + step - 1) / step * step;
        height = std::max(wanted - cut, std::clamp(ask.minimumHeight, 0, wanted));
    }
    height = std::min(height, available.height());
    const int y = std::clamp(below ? belowTop : anchor.top() - gap - height, roomTop, roomBottom - height);
    return QRect(x, y, width, height);
}

} // namespace panefit::ui
