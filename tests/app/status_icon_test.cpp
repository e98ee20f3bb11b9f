// The tray glyph, its attention dot and the pictures of it written for the option.

#include "shell_fixture.h"
#include "ui/tray/status_icon.h"

#include <gmock/gmock.h>

#include <QImage>

namespace panefit::testing {
namespace {

bool isOrange(QColor c) { return c.red() > 240 && c.green() > 130 && c.green() < 170 && c.blue() < 30; }

TEST(StatusIcon, TheDotSitsTopRightWithAClearRing)
{
    const qreal scale = 4;
    const QImage plain = statusIcon::glyph(scale, Qt::black);
    const QImage dotted = statusIcon::badged(plain, scale, Qt::black);
    ASSERT_EQ(dotted.size(), plain.size());
    // 18 units wide: the dot is 0.36 × 18 = 6.48 units across, in the top right corner.
    const qreal d = 0.36 * 18 * scale;
    EXPECT_TRUE(isOrange(dotted.pixelColor(static_cast<int>(plain.width() - d / 2), static_cast<int>(d / 2))));
    // The ring left of it is cleared where the glyph's top edge had ink.
    const int ringX = static_cast<int>(plain.width() - d - 0.6 * scale);
    const int edgeY = static_cast<int>(3.25 * scale);
    EXPECT_GT(plain.pixelColor(ringX, edgeY).alpha(), 200);
    EXPECT_LT(dotted.pixelColor(ringX, edgeY).alpha(), 30);
    // Elsewhere the glyph is unchanged: its left edge of the screen outline is ink.
    EXPECT_GT(dotted.pixelColor(static_cast<int>(2 * scale), static_cast<int>(9 * scale)).alpha(), 200);
    EXPECT_FALSE(isOrange(plain.pixelColor(static_cast<int>(plain.width() - d / 2), static_cast<int>(d / 2))));
}

TEST(StatusIcon, TheDotNeverShrinksBelowItsLeastSize)
{
    // A 10-unit glyph gets the least dot, 5.5 units, not 3.6.
    QImage small(10 * 8, 10 * 8, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::black);
    const QImage dotted = statusIcon::badged(small, 8, Qt::black);
    int orangeColumns = 0;
    for (int x = 0; x < dotted.width(); ++x)
        orangeColumns += isOrange(dotted.pixelColor(x, static_cast<int>(5.5 * 8 / 2)));
    EXPECT_NEAR(orangeColumns, 5.5 * 8, 3);
}

class RenderStatusIconTest : public ShellFixture {};

TEST_F(RenderStatusIconTest, TheOptionWritesBothLooksAtFourTimesTheGlyph)
{
    const std::filesystem::path out = dataFolder.parent_path() / "icons";
    std::filesystem::create_directories(out);
    standardDesk();
    writeSettings(finishedOnboarding());
    arguments = {"--render-status-icon", out.string()};
    launch();
    for (const auto& [name, panel] : {std::pair{"light", 237}, std::pair{"dark", 41}}) {
        const QImage image(QString::fromStdString((out / ("status-icon-" + std::string(name) + ".png")).string()));
        ASSERT_FALSE(image.isNull()) << name;
        // An 18 × 18 glyph: (18 + 10) × 4 by (22 + 5) × 4.
        EXPECT_EQ(image.size(), QSize(112, 108)) << name;
        EXPECT_EQ(image.pixelColor(0, 0), QColor(panel, panel, panel)) << name;
        // The glyph starts 20 px in and is centred: the dot's middle is at x 20 + 72 - 13, y 18 + 13.
        EXPECT_TRUE(isOrange(image.pixelColor(20 + 72 - 13, 18 + 13))) << name;
    }
    // The glyph takes each look's text colour: dark ink on light, light ink on dark.
    const QImage light(QString::fromStdString((out / "status-icon-light.png").string()));
    const QImage dark(QString::fromStdString((out / "status-icon-dark.png").string()));
    EXPECT_LT(light.pixelColor(20 + 8, 54).lightness(), 100);
    EXPECT_GT(dark.pixelColor(20 + 8, 54).lightness(), 150);
}

TEST_F(RenderStatusIconTest, AMissingFolderGetsNothingAndPanefitRunsOn)
{
    const std::filesystem::path out = dataFolder.parent_path() / "no" / "such";
    standardDesk();
    writeSettings(finishedOnboarding());
    arguments = {"--render-status-icon", out.string()};
    launch();
    EXPECT_TRUE(delegate->hasFinishedLaunching());
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(statusIcon::render(QString::fromStdString(out.string())), 0);
}

} // namespace
} // namespace panefit::testing
