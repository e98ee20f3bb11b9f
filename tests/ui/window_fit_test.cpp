// Where windows open and how small they may get, from the room their screen leaves.

#include "ui/window_fit.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace panefit::ui {
namespace {

// Left, top, right, bottom: the frame adds 8 to a window's width and 40 to its height, most of it
// on top.
constexpr QMargins frame(4, 36, 4, 4);

TEST(WindowFitTest, TheWholeFrameFitsTheRoomItsScreenLeaves)
{
    const QSize settings(1000, 720);
    const QSize settingsMinimum(940, 620);
    // Sizes are those of the content, topLeft is the corner of the frame. In the first row 1000
    // and 720 grow to 1008 and 760, so the corner is (1920 - 1008) / 2 = 456 and (1048 - 760) / 2
    // = 144. In the third only 513 - 40 = 473 is left in height, and the minimum drops to it too.
    const struct {
        const char* name;
        WindowRoom room;
        QSize wanted;
        QSize minimum;
        WindowFit fit;
    } rows[] = {
        {"a roomy screen: as asked, centred", {{0, 0, 1920, 1048}, frame}, settings, settingsMinimum,
         {{1000, 720}, {940, 620}, {456, 144}}},
        {"1280 x 720 logical holds the minimum; the size gives way", {{0, 0, 1280, 720}, frame}, settings,
         settingsMinimum, {{1000, 680}, {940, 620}, {136, 0}}},
        {"1920 x 1080 at twice the density, a panel on top", {{0, 27, 960, 513}, frame}, settings, settingsMinimum,
         {{952, 473}, {940, 473}, {0, 27}}},
        {"a monitor right of the primary", {{1920, 0, 1280, 720}, frame}, settings, settingsMinimum,
         {{1000, 680}, {940, 620}, {2056, 0}}},
        {"a window of one size at twice the density", {{0, 27, 960, 513}, frame}, {640, 540}, {640, 540},
         {{640, 473}, {640, 473}, {156, 27}}},
        {"no frame drawn", {{0, 0, 960, 540}, {}}, {640, 540}, {640, 540}, {{640, 540}, {640, 540}, {160, 0}}},
        {"wanted below the minimum rises to it", {{0, 0, 1920, 1080}, frame}, {100, 100}, {300, 200},
         {{300, 200}, {300, 200}, {806, 420}}},
        {"a room smaller than the frame keeps the title bar's corner", {{10, 20, 6, 30}, frame}, {640, 540},
         {640, 540}, {{1, 1}, {1, 1}, {10, 20}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const WindowFit fit = fitWindow(row.room, row.wanted, row.minimum);
        EXPECT_EQ(fit.size, row.fit.size);
        EXPECT_EQ(fit.minimum, row.fit.minimum);
        EXPECT_EQ(fit.topLeft, row.fit.topLeft);
        // A room no higher than the frame's 40 cannot hold it, so the last row skips this check.
        if (row.room.available.height() > frame.top() + frame.bottom()) {
            EXPECT_TRUE(row.room.available.contains(QRect(fit.topLeft, fit.size.grownBy(row.room.frame))));
        }
    }
}

TEST(WindowFitTest, WindowsOpenInTheRoomTheSeamGives)
{
    // Replaces the source for the whole process, so it must be put back at the end.
    setOpeningRoomSource([] { return WindowRoom{{0, 27, 960, 513}, frame}; });
    QWidget resizable;
    openFitted(resizable, QSize(1000, 720), QSize(940, 620));
    EXPECT_EQ(resizable.minimumSize(), QSize(940, 473));
    EXPECT_EQ(resizable.size(), QSize(952, 473));
    // pos() includes the frame, so it is the room's own corner, below the 27 pixels taken on top.
    EXPECT_EQ(resizable.pos(), QPoint(0, 27));

    QWidget fixed;
    // Returns the size really used, so a caller can lay out for the lost height: 540 becomes 473.
    EXPECT_EQ(openFixed(fixed, QSize(640, 540)), QSize(640, 473));
    // Equal limits keep the user from resizing it.
    EXPECT_EQ(fixed.minimumSize(), fixed.maximumSize());
    EXPECT_EQ(fixed.size(), QSize(640, 473));

    // Without a screen the window takes its sizes as they are.
    setOpeningRoomSource([] { return std::optional<WindowRoom>(); });
    QWidget screenless;
    openFitted(screenless, QSize(1000, 720), QSize(940, 620));
    EXPECT_EQ(screenless.minimumSize(), QSize(940, 620));
    EXPECT_EQ(screenless.size(), QSize(1000, 720));
    // An empty source brings back the real screen for later tests.
    setOpeningRoomSource({});
    EXPECT_TRUE(openingRoom().has_value()) << "the screen's room again";
}

} // namespace
} // namespace panefit::ui
