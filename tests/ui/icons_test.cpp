/*
 * Checks the two kinds of icon, named symbols and small drawn miniatures of window placements. The
 * symbol tests go through the whole set, then through the names that placements and groups ask
 * for, so a name without a drawing shows up here. The miniature tests check the geometry in
 * numbers first and then read the alpha of chosen pixels, at 1x and 2x. Sizes that make no sense
 * have to give a null image or an empty optional.
 */
#include "ui/kit/placement_icon.h"
#include "ui/kit/symbols.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace panefit::ui {
namespace {

// Counts every pixel that is not fully transparent, so faint antialiased edges count as much as
// solid ones.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

TEST(SymbolsTest, EveryNameRendersAShapeAndAnUnknownNameNothing)
{
    const QStringList names = symbolNames();
    // Keeps the loop below from passing on an empty or badly shrunken set.
    ASSERT_GE(names.size(), 16);
    for (const QString& name : names) {
        const QImage image = symbolImage(name.toStdString(), 24);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        const int covered = opaquePixels(image);
        EXPECT_GT(covered, 12) << name.toStdString();
        EXPECT_LT(covered, 24 * 24) << name.toStdString(); // a shape, not a filled square
    }
    EXPECT_TRUE(symbolImage("no.such.symbol", 24).isNull());
    EXPECT_TRUE(symbolImage("", 24).isNull());
    EXPECT_TRUE(symbolImage("gearshape", 0).isNull());
    // NaN compares false with everything, so a check for size <= 0 alone would let it through.
    EXPECT_TRUE(symbolImage("gearshape", std::numeric_limits<double>::quiet_NaN()).isNull());
    // Every name the kit's own pieces ask for is in the set.
    for (Placement p : placement::allCases()) {
        // The name is optional: a placement such as leftHalf can be drawn as a miniature instead,
        // and one without a name is passed over here.
        if (auto name = placementSymbolName(p)) {
            EXPECT_TRUE(hasSymbol(*name)) << *name;
        }
    }
    for (PlacementGroup g : placementGroup::allCases())
        EXPECT_TRUE(hasSymbol(groupSymbolName(g))) << groupSymbolName(g);
    for (const char* name : {"exclamationmark.triangle.fill", "chevron.down"})
        EXPECT_TRUE(hasSymbol(name)) << name;
}

TEST(SymbolsTest, TintingKeepsTheShapeAndTakesTheColour)
{
    // Size 24 at scale 2 gives 48 by 48 pixels, and the ratio of 2 makes Qt draw them at 24 by 24.
    // The points below are in those pixels.
    const QImage alpha = symbolImage("checkmark.circle.fill", 24, 2);
    EXPECT_EQ(alpha.size(), QSize(48, 48));
    EXPECT_EQ(alpha.devicePixelRatio(), 2);
    const QImage red = tinted(alpha, QColor(200, 10, 10));
    for (const QPoint p : {QPoint(24, 4), QPoint(4, 24)}) {
        EXPECT_EQ(qAlpha(red.pixel(p)), qAlpha(alpha.pixel(p)));
        // The colour is compared at full alpha only, because partly transparent pixels can lose
        // precision when colour is stored multiplied by alpha.
        if (qAlpha(alpha.pixel(p)) == 255) {
            EXPECT_EQ(QColor(red.pixel(p)).rgb(), qRgb(200, 10, 10));
        }
    }
}

TEST(PlacementIconTest, SizesAndRegions)
{
    const struct {
        double size;
        QSize image;
    } sizes[] = {{16, {16, 12}}, {18, {18, 14}}, {10, {10, 8}}, {24, {24, 18}}};
    // The height is three quarters of the width, rounded to a whole pixel: 18 gives 13.5 and so
    // 14, and 10 gives 7.5 and so 8.
    for (const auto& row : sizes)
        EXPECT_EQ(placementIcon(Placement::leftHalf, row.size).size(), row.image) << row.size;

    // Below its smallest meaningful size a miniature is empty, never a negative shape.
    for (double tiny : {7.9, 4.0, 0.0, -16.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(placementIcon(Placement::leftHalf, tiny).isNull()) << tiny;
        EXPECT_FALSE(placementRegion(Placement::leftHalf, tiny).has_value()) << tiny;
    }

    const QRectF left = *placementRegion(Placement::leftHalf, 16);
    // At size 16 the inner area runs from 2 to 14 across and from 2 to 10 down. Its left half ends
    // at 8, and 0.35 comes off every side: 2 + 0.35 = 2.35 and 8 - 0.35 = 7.65.
    EXPECT_NEAR(left.left(), 2.35, 1e-9);
    EXPECT_NEAR(left.top(), 2.35, 1e-9);
    EXPECT_NEAR(left.right(), 7.65, 1e-9);
    EXPECT_NEAR(left.bottom(), 9.65, 1e-9);
    // Regions that share an edge each stop 0.35 short of it.
    const QRectF right = *placementRegion(Placement::rightHalf, 16);
    EXPECT_NEAR(right.left() - left.right(), 0.7, 1e-9);
    const QRectF max = *placementRegion(Placement::maximize, 16);
    EXPECT_NEAR(max.width(), 12 - 0.7, 1e-9);
    // Compares left edges, as the almost maximized region has to be inset enough to be told from
    // the full one.
    const QRectF almost = *placementRegion(Placement::almostMaximize, 16);
    EXPECT_GT(almost.left() - max.left(), 0.5);
}

TEST(PlacementIconTest, AlphaAtChosenPoints)
{
    const QImage icon = placementIcon(Placement::leftHalf, 16);
    EXPECT_EQ(qAlpha(icon.pixel(4, 6)), 255);   // inside the left region
    EXPECT_EQ(qAlpha(icon.pixel(10, 6)), 0);    // the empty right half of the inner area
    EXPECT_EQ(qAlpha(icon.pixel(0, 6)), 255);   // the screen's outline, inside the image
    EXPECT_EQ(qAlpha(icon.pixel(8, 0)), 255);
    EXPECT_EQ(qAlpha(icon.pixel(1, 6)), 0);     // between outline and inner area
    const QImage twice = placementIcon(Placement::leftHalf, 16, 2);
    EXPECT_EQ(twice.size(), QSize(32, 24));
    // The same spot as (4, 6) at 1x, inside the left region.
    EXPECT_EQ(qAlpha(twice.pixel(8, 12)), 255);
}

TEST(PlacementIconTest, SymbolPlacementsShareSymbolsWithTheirGroupsAndCarryTitles)
{
    for (Placement p : {Placement::center, Placement::larger, Placement::smaller, Placement::nextDisplay,
                        Placement::previousDisplay, Placement::snapBack, Placement::original}) {
        // Asks for 64 and still expects 16 by 16, so the requested size does not scale a symbol as
        // it does a miniature.
        const QImage icon = placementIcon(p, 64);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(16, 16)) << "symbols keep their own size";
        EXPECT_EQ(icon.text(QStringLiteral("Description")).toStdString(), placement::title(p));
    }
    EXPECT_EQ(*placementSymbolName(Placement::larger), groupSymbolName(PlacementGroup::size));
    EXPECT_EQ(*placementSymbolName(Placement::snapBack), groupSymbolName(PlacementGroup::history));
    EXPECT_EQ(groupIcon(PlacementGroup::halves).text(QStringLiteral("Description")), QStringLiteral("Halves"));
}

} // namespace
} // namespace panefit::ui
