// The kit on a machine whose only fonts are DejaVu (this suite's own fontconfig): every face falls
// back to a sans face, and the missing faces are named in one diagnostics line.

#include "ui/kit/key_caps.h"
#include "ui/kit/tokens.h"
#include "ui/settings/rail_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace panefit::ui {
namespace {

TEST(FontFallbackTest, WithOnlyDejaVuEveryKitFaceIsSansAndTheMissingOnesAreNamed)
{
    ASSERT_FALSE(QFontDatabase::hasFamily(QStringLiteral("Inter"))) << "this suite's fontconfig holds only DejaVu";
    ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("DejaVu Serif")));

    EXPECT_EQ(missingKitFamilies(), (QStringList{"Inter", "Roboto Condensed", "JetBrains Mono"}));
    EXPECT_EQ(missingFontsNote(), "Inter, Roboto Condensed, JetBrains Mono not installed: drawn in DejaVu Sans");

    const std::pair<const char*, QFont> fonts[] = {
        {"kicker", Board::font(TypeStep::kicker)},
        {"body", Board::font(TypeStep::body)},
        {"mono", Board::font(TypeStep::mono)},
        {"title", Board::font(TypeStep::title)},
        {"banner", Board::font(TypeStep::banner)},
        {"the rail's product word", railFonts::condensedHeavy(21)},
        {"the rail's rows", railFonts::proportional(14)},
        {"a key name", keyCapFont(QStringLiteral("Ctrl"), 11)},
        {"a key glyph", keyCapFont(QStringLiteral("\u2190"), 11)},
    };
    for (const auto& [name, font] : fonts)
        EXPECT_EQ(QFontInfo(font).family().toStdString(), "DejaVu Sans") << name;
}

} // namespace
} // namespace panefit::ui
