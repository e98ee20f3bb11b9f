/*
 * Checks the fades at the top and bottom of a scrolled list on three levels. Tables of numbers
 * drive the pure functions first: which edges fade, the gradient stops, whether a control stands
 * clear and where to scroll so that it does. Then fadedArea() puts a real ScrollFade over 2 or 40
 * rows, and the tests read its edges, geometry and rendered pixels. Last, focusArea() builds a
 * list of buttons in an active window, which the tests scroll by call and by key. Each widget test
 * builds its own window, so no scroll position carries over from one to the next.
 */
#include "ui/kit/scroll_fade.h"

#include "ui/kit/kit_label.h"
#include "ui/kit/scroll_into_view.h"

#include "pixels.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace panefit::ui {
namespace {

using testing::near;

TEST(ScrollEdgesTest, WithinOnePixelOfAnEndCountsAsTheEnd)
{
    // A distance of exactly 1 still counts as the end: top 1.0 gives no top fade and 1.5 does. At
    // bottom 999.5 of 1000 only 0.5 is left, so the bottom fade is gone.
    const struct {
        const char* name;
        double top, bottom, content;
        ScrollEdges edges;
    } rows[] = {
        {"shorter than the area", 0, 300, 200, {false, false}},
        {"long, at the top", 0, 300, 1000, {false, true}},
        {"exactly one pixel down", 1.0, 301, 1000, {false, true}},
        {"a little more than one pixel down", 1.5, 301.5, 1000, {true, true}},
        {"within one pixel of the end", 700, 999.5, 1000, {true, false}},
        {"at the end", 700, 1000, 1000, {true, false}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(scrollEdges(row.top, row.bottom, row.content), row.edges) << row.name;
}

TEST(ScrollEdgesTest, StopsMirrorEachOther)
{
    const QColor c(10, 20, 30);
    const QGradientStops top = fadeTopStops(c);
    const QGradientStops bottom = fadeBottomStops(c);
    ASSERT_EQ(top.size(), 4);
    ASSERT_EQ(bottom.size(), 4);
    // The bottom positions are the top ones taken from 1 in reverse order, 1 - 0.55 = 0.45 and 1 -
    // 0.14 = 0.86, and the alphas are reversed with them.
    const double topAt[] = {0, 0.14, 0.55, 1.0};
    const double topAlpha[] = {1, 1, 0.6, 0};
    const double bottomAt[] = {0, 0.45, 0.86, 1.0};
    const double bottomAlpha[] = {0, 0.6, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(top[i].first, topAt[i]);
        // Alpha is stored as an integer in QColor, so it is compared with a tolerance, while the
        // positions are plain doubles and must match.
        EXPECT_NEAR(top[i].second.alphaF(), topAlpha[i], 0.005);
        EXPECT_DOUBLE_EQ(bottom[i].first, bottomAt[i]);
        EXPECT_NEAR(bottom[i].second.alphaF(), bottomAlpha[i], 0.005);
        // rgb() leaves the alpha out, so the stops may differ in opacity only; even the fully
        // transparent one keeps the colour.
        EXPECT_EQ(top[i].second.rgb(), c.rgb());
    }
}

// A view of 300 over 700 of content (scroll 0 to 400), fades of 50 above and 84 below.
constexpr FadeRoom room{0, 400, 300, 50, 84};

TEST(FadeRoomTest, AControlStandsClearOfTheFadesThatShow)
{
    // Scrolled to v, the clear band runs from v + 50 to v + 216 (300 - 84), so at 100 it is 150 to
    // 316. Within a pixel of an end that end's fade is gone: at 0 the band starts at 0, and at 400
    // it reaches 700.
    const struct {
        const char* name;
        int value, top, bottom;
        bool clear;
    } rows[] = {
        {"at the top no top fade shows", 0, 0, 30, true},
        {"just above the bottom fade", 0, 186, 216, true},
        {"one pixel into the bottom fade", 0, 187, 217, false},
        {"one pixel down counts as the top", 1, 1, 31, true},
        {"under the top fade", 100, 120, 150, false},
        {"just below the top fade", 100, 150, 180, true},
        {"at the end no bottom fade shows", 400, 670, 700, true},
        {"under the top fade at the end", 400, 420, 450, false},
        {"out of view", 100, 0, 30, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(standsClear(room, row.value, row.top, row.bottom), row.clear) << row.name;
}

TEST(FadeRoomTest, AControlComesClearOfTheFadesByTheLeastScrolling)
{
    // Going down, the control's bottom lands on the 216 line: 260 - 216 = 44. Going up, its top
    // lands on the 50 line: 120 - 50 = 70. Near the ends less will do: top 20 would give -30, but
    // at 1 the top fade is already gone, and bottom 640 would give 424, but at 399 the bottom fade
    // is. The band is 300 - 50 - 84 = 166 high, so a control of 300 cannot fit and nothing moves.
    const struct {
        const char* name;
        int from, top, bottom;
        int value;
    } rows[] = {
        {"already clear: no scroll", 100, 200, 230, 100},
        {"under the bottom fade: down till it clears", 0, 230, 260, 44},
        {"under the top fade: up till it clears", 100, 120, 150, 70},
        {"near the top: to within a pixel of it, where the top fade goes", 30, 20, 50, 1},
        {"near the end: to where the bottom fade goes", 350, 600, 640, 399},
        {"out of view below: down till it clears", 0, 500, 530, 314},
        {"taller than the room between the fades: no scroll", 100, 100, 400, 100},
    };
    for (const auto& row : rows)
        EXPECT_EQ(clearScrollValue(room, row.from, row.top, row.bottom), row.value) << row.name;
}

TEST(FadeRoomTest, AStepOrAPageNeverLeavesTheFocusedControlUnderAFade)
{
    // A control on its way out is followed until the view's edge passes it: to 230 for a bottom of
    // 230, or to 350 - 300 = 50 going up. One coming in from below is followed until it is clear,
    // 410 - 216 = 194. Where the range ends too early the result turns back: 420 - 50 = 370, since
    // 450 is past the maximum, and 260 - 216 = 44, since -70 is below zero.
    const struct {
        const char* name;
        int from, to, top, bottom;
        int value;
    } rows[] = {
        {"a page that leaves it clear", 0, 200, 250, 280, 200},
        {"a page that takes it wholly out of view", 0, 300, 200, 230, 300},
        {"a page that leaves it under the top fade: on until it is out", 0, 180, 200, 230, 230},
        {"a step that leaves it under the top fade: on until it is out", 150, 170, 200, 230, 230},
        {"a page up that leaves it under the bottom fade: on until it is out", 400, 100, 350, 380, 50},
        {"a page that brings it up into the bottom fade: on until it is clear", 0, 100, 380, 410, 194},
        {"the end comes first: back to where it stands clear", 300, 400, 420, 450, 370},
        {"the top comes first: back to where it stands clear", 100, 0, 230, 260, 44},
        {"taller than the room between the fades: where the page went", 0, 150, 100, 400, 150},
    };
    for (const auto& row : rows)
        EXPECT_EQ(scrollPastFades(room, row.from, row.to, row.top, row.bottom), row.value) << row.name;
}

// The area is a child of the window and dies with it, so the whole struct has to be kept for as
// long as its plain pointers are used.
struct FadedArea {
    std::unique_ptr<QWidget> window;
    QScrollArea* area;
    ScrollFade* fade;
};

FadedArea fadedArea(Scheme scheme, int rows)
{
    FadedArea f{testing::host(scheme, QSize(260, 300)), nullptr, nullptr};
    f.area = new QScrollArea(f.window.get());
    f.area->setFrameShape(QFrame::NoFrame);
    // The content stretches to the viewport but is not squeezed below its minimum size: 2 rows fit
    // the 280 high area, while 40 overflow it and give the scroll bar a range.
    f.area->setWidgetResizable(true);
    // Made without a parent because setWidget() below takes ownership of it.
    auto* content = new QWidget;
    // Solid content: every row is a block of `raised`, so the fade's colour shows over it.
    content->setAutoFillBackground(true);
    QPalette p = content->palette();
    p.setColor(QPalette::Window, Board::Palette::of(scheme).raised);
    content->setPalette(p);
    auto* column = new QVBoxLayout(content);
    for (int i = 0; i < rows; ++i)
        column->addWidget(new KitLabel(QStringLiteral("Row %1").arg(i), TypeStep::body, Ink::fore, content));
    f.area->setWidget(content);
    f.area->setGeometry(0, 0, 240, 280);
    f.fade = new ScrollFade(f.area, &Board::Palette::ground, 84);
    f.window->show();
    // The layout and the scroll range settle while events are handled; read any earlier, the edges
    // could still be those of an area not yet laid out.
    QApplication::processEvents();
    return f;
}

TEST(ScrollFadeTest, EdgesFollowTheScrollPosition)
{
    FadedArea shortArea = fadedArea(Scheme::light, 2);
    EXPECT_EQ(shortArea.fade->edges(), (ScrollEdges{false, false}));
    EXPECT_EQ(shortArea.fade->bottomOpacity(), 0.0);

    FadedArea f = fadedArea(Scheme::light, 40);
    EXPECT_EQ(f.fade->edges(), (ScrollEdges{false, true}));
    // The bar moves in whole pixels, so 1 is the last value that counts as the top and 2 the first
    // that does not.
    f.area->verticalScrollBar()->setValue(1);
    EXPECT_EQ(f.fade->edges(), (ScrollEdges{false, true}));
    f.area->verticalScrollBar()->setValue(2);
    EXPECT_EQ(f.fade->edges(), (ScrollEdges{true, true}));
    // Read right after setValue() with no events handled in between, so the opacity has to change
    // at once.
    EXPECT_EQ(f.fade->topOpacity(), 1.0);
    f.area->verticalScrollBar()->setValue(f.area->verticalScrollBar()->maximum());
    EXPECT_EQ(f.fade->edges(), (ScrollEdges{true, false}));
    EXPECT_EQ(f.fade->bottomOpacity(), 0.0);
}

TEST(ScrollFadeTest, FadesTakeNoPointerLeaveTheScrollBarStripAndHaveTheRightHeights)
{
    FadedArea f = fadedArea(Scheme::dark, 40);
    EXPECT_TRUE(f.fade->topFade()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(f.fade->bottomFade()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(f.fade->bottomFade()->height(), 84);
    EXPECT_EQ(f.fade->topFade()->height(), 50); // 50.4, whole pixels
    // QRect::right() is the last column inside the rectangle, so in this 240 wide area the fade
    // may reach column 225 at most.
    EXPECT_LE(f.fade->bottomFade()->geometry().right(), f.area->width() - 15);
    const QScrollBar* bar = f.area->verticalScrollBar();
    // The bar sits in a container of the scroll area's own, so its position has to be mapped to
    // the area before it can be compared with the fade's geometry.
    EXPECT_FALSE(f.fade->bottomFade()->geometry().intersects(QRect(bar->mapTo(f.area, QPoint(0, 0)), bar->size())));
}

TEST(ScrollFadeTest, TheBottomEdgeIsTheSurfaceColourOverSolidContent)
{
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        FadedArea f = fadedArea(scheme, 40);
        // Any position well away from both ends would do; 40 makes both fades show in one picture.
        f.area->verticalScrollBar()->setValue(40);
        const Board::Palette& p = Board::Palette::of(scheme);
        const QImage image = testing::shot(f.area);
        const int x = 6; // left of the cue
        EXPECT_TRUE(near(image.pixelColor(x, 279), p.ground, 4)) << "solid at the bottom edge";
        EXPECT_TRUE(near(image.pixelColor(x, 0), p.ground, 4)) << "solid at the top edge";
        // Above the bottom fade the content shows untouched.
        EXPECT_TRUE(near(image.pixelColor(x, 150), p.raised, 4));
        // Half way into the bottom fade (location ~0.45) the surface covers the content by ~60 %.
        const QColor mid = image.pixelColor(x, 280 - 84 + 38);
        EXPECT_TRUE(near(mid, testing::over(withOpacity(p.ground, 0.6), p.raised), 8));
    }
}

// A faded list of buttons in an active window, for the keyboard: 280 high, fades of 50 and 84.
struct FocusArea {
    std::unique_ptr<QWidget> window;
    QScrollArea* area = nullptr;
    std::vector<QPushButton*> rows;

    QScrollBar* bar() const { return area->verticalScrollBar(); }
    // Measured in the content's coordinates, so the result does not change as the list scrolls and
    // can be compared with scroll bar values.
    int topOf(const QWidget* row) const { return row->mapTo(area->widget(), QPoint(0, 0)).y(); }
    int view() const { return area->viewport()->height(); }
    // Whole and clear of the fades, or out of view.
    bool clearOrGone(const QWidget* row) const
    {
        // A row that shows in part, or whole but under a fade, fails both halves of this test.
        return shownWhole(*row) ||
               !area->viewport()->rect().intersects(QRect(row->mapTo(area->viewport(), QPoint(0, 0)), row->size()));
    }
    // The first row that, with the list scrolled to `value`, shows in part, under a fade.
    QPushButton* underAFade(int value) const
    {
        // Works from the given value without moving the bar. At 0 this finds the first row that
        // reaches below 280 - 84 = 196, and at the maximum the first row still in view under the
        // top fade.
        for (QPushButton* row : rows)
            if (topOf(row) + row->height() > value && topOf(row) < value + view() &&
                !standsClear(ScrollFade::of(*area)->room(), value, topOf(row), topOf(row) + row->height()))
                return row;
        return nullptr;
    }
};

FocusArea focusArea()
{
    FocusArea f{testing::host(Scheme::light, QSize(260, 300)), nullptr, {}};
    f.area = new QScrollArea(f.window.get());
    f.area->setFrameShape(QFrame::NoFrame);
    f.area->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (int i = 0; i < 40; ++i) {
        f.rows.push_back(new QPushButton(QStringLiteral("Row %1").arg(i), content));
        column->addWidget(f.rows.back());
    }
    f.area->setWidget(content);
    f.area->setGeometry(0, 0, 240, 280);
    new ScrollFade(f.area, &Board::Palette::ground, 84);
    f.window->show();
    f.window->activateWindow();
    // Keyboard focus needs an active window. EXPECT and not ASSERT, because a fatal gtest
    // assertion can only stand in a function that returns void.
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    return f;
}

TEST(ScrollFadeTest, AControlBroughtIntoViewStandsClearOfTheFades)
{
    FocusArea f = focusArea();
    const int bar = f.bar()->maximum();
    const struct {
        const char* name;
        int value;
        QPushButton* row;
    } rows[] = {
        {"under the bottom fade", 0, f.underAFade(0)},
        {"out of view below", 0, f.rows.back()},
        {"under the top fade", bar, f.underAFade(bar)},
        {"out of view above", bar, f.rows.front()},
    };
    for (const auto& row : rows) {
        ASSERT_NE(row.row, nullptr) << row.name;
        f.bar()->setValue(row.value);
        // Proves that the row starts out hidden or faded, so the check after scrollIntoView()
        // cannot pass without a scroll.
        ASSERT_FALSE(shownWhole(*row.row)) << row.name;
        scrollIntoView(*row.row);
        EXPECT_TRUE(shownWhole(*row.row)) << row.name;
    }
}

TEST(ScrollFadeTest, PageDownAndPageUpLeaveTheFocusedControlClearOrOutOfView)
{
    FocusArea f = focusArea();
    const int end = f.bar()->maximum();
    // Each `from` has to leave the row clear of the fades, which the check after setFocus()
    // confirms. The key goes to whichever widget holds the focus, as a real key press would.
    const auto page = [&](QPushButton* row, int from, Qt::Key key) {
        f.bar()->setValue(from);
        row->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(shownWhole(*row));
        QTest::keyClick(QApplication::focusWidget(), key);
        return f.bar()->value();
    };
    // Paged away in the middle of the list: out of view, the page whole.
    QPushButton* near = f.rows[2];
    // A scroll value at or past the row's bottom edge means that the row has left the view at the
    // top.
    EXPECT_GE(page(near, 0, Qt::Key_PageDown), f.topOf(near) + near->height());
    EXPECT_TRUE(f.clearOrGone(near));
    // The end comes before the row is out: the page stops where the row still stands clear.
    QPushButton* last = f.underAFade(end);
    ASSERT_NE(last, nullptr);
    // Starting 60 above the row puts it 10 below the 50 high top fade. A full page from there
    // would run into the end, where this row is under that fade, so the value must stay short of
    // the end.
    EXPECT_LT(page(last, f.topOf(last) - 60, Qt::Key_PageDown), end);
    EXPECT_TRUE(shownWhole(*last));
    // And the same at the top with Page Up.
    QPushButton* first = f.underAFade(0);
    ASSERT_NE(first, nullptr);
    // The bottom fade starts view() - 84 below the scroll value, so this start leaves the row's
    // bottom edge 10 above it. For a bottom edge at 210 in a 280 high view that is 210 - 196 + 10
    // = 24.
    EXPECT_GT(page(first, f.topOf(first) + first->height() - (f.view() - 84) + 10, Qt::Key_PageUp), 0);
    EXPECT_TRUE(shownWhole(*first));
}

} // namespace
} // namespace panefit::ui
