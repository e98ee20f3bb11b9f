#include "ui/kit/scroll_fade.h"

#include "ui/kit/kit_label.h"

#include "pixels.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace panefit::ui {
namespace {

using testing::near;

TEST(ScrollEdgesTest, WithinOnePixelOfAnEndCountsAsTheEnd)
{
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
    const double topAt[] = {0, 0.14, 0.55, 1.0};
    const double topAlpha[] = {1, 1, 0.6, 0};
    const double bottomAt[] = {0, 0.45, 0.86, 1.0};
    const double bottomAlpha[] = {0, 0.6, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(top[i].first, topAt[i]);
        EXPECT_NEAR(top[i].second.alphaF(), topAlpha[i], 0.005);
        EXPECT_DOUBLE_EQ(bottom[i].first, bottomAt[i]);
        EXPECT_NEAR(bottom[i].second.alphaF(), bottomAlpha[i], 0.005);
        EXPECT_EQ(top[i].second.rgb(), c.rgb());
    }
}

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
    f.area->setWidgetResizable(true);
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
    f.area->verticalScrollBar()->setValue(1);
    EXPECT_EQ(f.fade->edges(), (ScrollEdges{false, true}));
    f.area->verticalScrollBar()->setValue(2);
    EXPECT_EQ(f.fade->edges(), (ScrollEdges{true, true}));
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
    EXPECT_LE(f.fade->bottomFade()->geometry().right(), f.area->width() - 15);
    const QScrollBar* bar = f.area->verticalScrollBar();
    EXPECT_FALSE(f.fade->bottomFade()->geometry().intersects(QRect(bar->mapTo(f.area, QPoint(0, 0)), bar->size())));
}

TEST(ScrollFadeTest, TheBottomEdgeIsTheSurfaceColourOverSolidContent)
{
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        FadedArea f = fadedArea(scheme, 40);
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

} // namespace
} // namespace panefit::ui
