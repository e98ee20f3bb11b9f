/*
 * Checks the kit's colours, schemes and fonts, from parsing a hex text up to the pixels that text
 * and icons leave in an image. Font checks ask QFontInfo or QRawFont, which tell the face really
 * found, where QFont only repeats what was requested. A scheme comes from the nearest widget that
 * carries one, else from the application. installBoardStyle changes that application-wide state
 * and it outlasts the test, so a test that depends on it installs the scheme it needs first.
 */
#include "ui/kit/tokens.h"

#include "ui/kit/key_caps.h"
#include "ui/kit/scheme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>
#include <QRawFont>
#include <QWidget>

#include "support/contrast.h"
#include "support/font_warnings.h"

#include <gtest/gtest.h>

namespace panefit::ui {
namespace {

// One case of the parser: a name for the failure message, the text and the opaque colour it must
// give.
struct HexRow {
    const char* name;
    const char* text;
    QRgb expected;
};

// Bad input never fails; it gives a colour. Hashes are dropped, then digits are read up to the
// first character that is none. In #FD5Azz that leaves FD5A, which as a 24-bit number is 00FD5A:
// red 0, green FD, blue 5A. With more than six digits the upper ones fall away, so #12FD5A1E is
// FD5A1E. Without any digit the result is black.
TEST(ColorFromHexTest, ReadsTheLeadingHexNumberAndKeepsItsLow24Bits)
{
    const HexRow rows[] = {
        {"with hash", "#FD5A1E", qRgb(253, 90, 30)},
        {"without hash", "FD5A1E", qRgb(253, 90, 30)},
        {"lower case", "#fd5a1e", qRgb(253, 90, 30)},
        {"every hash removed", "#FD#5A1E#", qRgb(253, 90, 30)},
        {"0x prefix", "0xFD5A1E", qRgb(253, 90, 30)},
        {"leading blank", "  #FD5A1E", qRgb(253, 90, 30)},
        {"stops at a non-digit", "#FD5Azz", qRgb(0, 0xFD, 0x5A)},
        {"empty", "", qRgb(0, 0, 0)},
        {"hash alone", "#", qRgb(0, 0, 0)},
        {"no digit first", "#G12345", qRgb(0, 0, 0)},
        {"longer keeps last six digits", "#12FD5A1E", qRgb(253, 90, 30)},
        {"too large for 64 bits is white", "#FFFFFFFFFFFFFFFFFF00", qRgb(255, 255, 255)},
    };
    for (const HexRow& row : rows) {
        const QColor c = colorFromHex(row.text);
        EXPECT_EQ(c.rgb(), row.expected) << row.name;
        // Even empty input gives an opaque colour, never a transparent one.
        EXPECT_EQ(c.alpha(), 255) << row.name;
    }
}

// Opacity scales what the colour already has: 0.85 times 0.28 gives 0.238, where replacing it
// would give 0.28.
TEST(WithOpacityTest, MultipliesInsteadOfReplacingTheAlpha)
{
    const QColor control = Board::Palette::light().control; // 0.85
    // The tolerance is a little wider than one step of an 8-bit alpha, 1/255 or about 0.004.
    EXPECT_NEAR(withOpacity(control, 0.28).alphaF(), 0.85 * 0.28, 0.005);
    EXPECT_NEAR(withOpacity(QColor(Qt::red), 0.4).alphaF(), 0.4, 0.005);
    // Factors outside 0 to 1 are held to the nearest end.
    EXPECT_EQ(withOpacity(QColor(Qt::red), 2.0).alpha(), 255);
    EXPECT_EQ(withOpacity(QColor(Qt::red), -1.0).alpha(), 0);
}

TEST(PaletteTest, BothPalettesSetEveryToken)
{
    for (const Board::Palette* p : {&Board::Palette::light(), &Board::Palette::dark()}) {
        // A new token has to be added here by hand to be covered. An unset QColor is invalid,
        // which is what the loop catches.
        const QColor tokens[] = {p->ground,  p->sheet,    p->raised,   p->fore,     p->muted,
                                 p->faint,   p->accent,   p->accentType, p->onAccent, p->hairline,
                                 p->grid,    p->control,  p->edge,     p->error, p->attentionType};
        for (const QColor& c : tokens) {
            EXPECT_TRUE(c.isValid());
            EXPECT_GT(c.alpha(), 0);
        }
    }
    EXPECT_EQ(Board::Palette::light().ground.rgb(), qRgb(0xF4, 0xEB, 0xD7));
    EXPECT_EQ(Board::Palette::dark().accentType.rgb(), qRgb(0xFD, 0x73, 0x3C));
    EXPECT_NEAR(Board::Palette::light().hairline.alphaF(), 0.42, 0.005);
    EXPECT_NEAR(Board::Palette::dark().grid.alphaF(), 0.05, 0.005);
    // Comparing addresses shows that of() hands out the one shared palette and not a copy.
    EXPECT_EQ(&Board::Palette::of(Scheme::dark), &Board::Palette::dark());
    EXPECT_EQ(&Board::Palette::of(Scheme::light), &Board::Palette::light());
}

// Every tinted type of the kit against every ground it is set on, in both schemes: WCAG AA asks
// 4.5:1 of text. Menus paint their rows on a face lighter than `raised` (white in light).
TEST(PaletteTest, EveryTypeColourReadsOnItsGroundsInBothSchemes)
{
    using Token = QColor Board::Palette::*;
    // Pointers to members let one table serve both palettes. inMenus marks the inks that are also
    // held against the lighter menu face.
    const struct {
        const char* type;
        Token ink;
        bool inMenus;
    } types[] = {{"fore", &Board::Palette::fore, true},           {"muted", &Board::Palette::muted, false},
                 {"faint", &Board::Palette::faint, true},         {"accentType", &Board::Palette::accentType, false},
                 {"error", &Board::Palette::error, false},        {"attentionType", &Board::Palette::attentionType, true}};
    for (Scheme scheme : {Scheme::light, Scheme::dark}) {
        const Board::Palette& p = Board::Palette::of(scheme);
        const char* name = scheme == Scheme::dark ? " (dark)" : " (light)";
        // The menu face is derived from the Qt palette's base, made 8 percent brighter.
        const QColor menu = qtPalette(scheme).color(QPalette::Base).lighter(108);
        for (const auto& type : types) {
            for (const auto& [ground, colour] :
                 {std::pair{"ground", p.ground}, std::pair{"sheet", p.sheet}, std::pair{"raised", p.raised}})
                EXPECT_GE(panefit::testing::contrastRatio(p.*type.ink, colour), 4.5) << type.type << " on " << ground << name;
            if (type.inMenus) {
                EXPECT_GE(panefit::testing::contrastRatio(p.*type.ink, menu), 4.5) << type.type << " in a menu" << name;
                if (scheme == Scheme::light) {
                    EXPECT_GE(panefit::testing::contrastRatio(p.*type.ink, Qt::white), 4.5) << type.type << " on white";
                }
            }
        }
        // This pair is checked apart because its ground is the accent, not one of the three faces
        // above.
        EXPECT_GE(panefit::testing::contrastRatio(p.onAccent, p.accent), 4.5) << "onAccent" << name;
    }
    for (const QColor& chalk : {Board::chalk(), Board::chalk2()})
        EXPECT_GE(panefit::testing::contrastRatio(chalk, Board::ink()), 4.5) << "chalk on ink";
}

// Emoji in names (a layout called "🏠 Home") draw in colour, not as empty boxes: the colour emoji
// font is one of the faces every kit font asks for.
TEST(FontTest, EmojiInNamesDrawInColour)
{
    // Without the font the remaining checks mean nothing, so the test stops here.
    ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(familyEmoji))) << "scripts/deps.sh installs it";
    for (TypeStep step : {TypeStep::body, TypeStep::mono, TypeStep::title})
        EXPECT_TRUE(Board::font(step).families().contains(QString::fromLatin1(familyEmoji)));
    QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        painter.setFont(Board::body());
        painter.setPen(Board::Palette::light().fore);
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("\U0001F3E0\U0001F4BC"));
    }
    // Counts strongly saturated pixels. White and grey have a saturation near 0 on the scale to
    // 255, so neither the background nor grey smoothing counts.
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            coloured += QColor(image.pixel(x, y)).hsvSaturation() > 120 ? 1 : 0;
    EXPECT_GT(coloured, 40) << "the house and the briefcase are drawn in colour";
}

TEST(SchemeTest, AWidgetTakesTheSchemeOfItsNearestCarrier)
{
    QWidget window;
    // Declared after its parent, so it is destroyed first; the other way round the window would
    // delete an object on the stack.
    QWidget child(&window);
    // Neither widget carries a scheme yet, so the application's answers.
    EXPECT_EQ(schemeOf(&child), Scheme::light);
    applyScheme(&window, Scheme::dark);
    EXPECT_EQ(schemeOf(&child), Scheme::dark);
    // The palette reaches the child as well, although only the window was given the scheme.
    EXPECT_EQ(child.palette().color(QPalette::Window), Board::Palette::dark().ground);
    applyScheme(&child, Scheme::light);
    EXPECT_EQ(schemeOf(&child), Scheme::light);
    // A scheme set on a child does not travel up to its parent.
    EXPECT_EQ(schemeOf(&window), Scheme::dark);
}

// The application's own font and palette are checked, then a bare widget, which must pick them up
// without a scheme of its own.
TEST(SchemeTest, InstallingTheStyleSetsFusionTheBodyFontAndThePalette)
{
    installBoardStyle(Scheme::dark);
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(QFontInfo(QApplication::font()).family().toStdString(), familyProportional);
    QWidget widget;
    widget.ensurePolished(); // as every shown window is
    EXPECT_EQ(QFontInfo(widget.font()).family().toStdString(), familyProportional);
    EXPECT_EQ(widget.font().pixelSize(), 13) << "widgets take the body step in whole pixels";
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Board::Palette::dark().ground);
    EXPECT_EQ(QApplication::palette().color(QPalette::ToolTipBase), Board::Palette::dark().sheet);
    QWidget loose;
    EXPECT_EQ(schemeOf(&loose), Scheme::dark) << "a window without its own scheme takes the application's";
}


// A drawing outside any widget starts from the application's font; text in an SVG icon that
// inherits its size is scaled from that font's point size, which a font set in pixels lacks.
TEST(SchemeTest, TextInAnSvgIconDrawsAtItsOwnSize)
{
    // Sets the application back to light, which the test before leaves dark.
    installBoardStyle(Scheme::light);
    // A font set in pixels reports a point size of -1, and scaling from that would fail.
    EXPECT_GT(QApplication::font().pointSizeF(), 0);
    // The size stands on the tspan alone; the text element around it has none and inherits from
    // the font the drawing starts with.
    QSvgRenderer icon(QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
                                        R"(<text x="8" y="52"><tspan style="font-size:59.79px">X</tspan></text></svg>)"));
    ASSERT_TRUE(icon.isValid());
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Made before the drawing so that warnings raised during it are recorded.
    const panefit::testing::FontWarnings warnings;
    {
        QPainter painter(&image);
        icon.render(&painter);
    }
    // The message after the check is evaluated only on failure, so front() is never called on an
    // empty list.
    EXPECT_TRUE(warnings.recorded().empty()) << warnings.recorded().front();
    // The image starts transparent, so any pixel with some alpha belongs to the letter. The
    // 64-unit icon fills 128 pixels and is drawn at double size; a letter that shrank to a few
    // pixels stays below the limit.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(inked, 200) << "the letter is drawn at its size";
}
// A missing font file would make Qt substitute another family without an error; comparing the
// resolved family and size with the table shows it.
TEST(FontsTest, EveryTypeStepResolvesToItsOwnFamilyAtAWholePixelSize)
{
    const struct {
        TypeStep step;
        const char* family;
        int pixels;
    } rows[] = {
        {TypeStep::kicker, familyMonospaced, 11}, {TypeStep::numeral, familyMonospaced, 11},
        {TypeStep::body, familyProportional, 13}, {TypeStep::bodyMedium, familyProportional, 13},
        {TypeStep::caption, familyProportional, 12}, {TypeStep::mono, familyMonospaced, 12},
        {TypeStep::monoSmall, familyMonospaced, 11}, {TypeStep::title, familyCondensed, 27},
        {TypeStep::banner, familyCondensed, 16},
    };
    for (const auto& row : rows) {
        const QFontInfo info(Board::font(row.step));
        EXPECT_EQ(info.family().toStdString(), row.family) << static_cast<int>(row.step);
        EXPECT_EQ(info.pixelSize(), row.pixels) << static_cast<int>(row.step);
    }
    // Bold where asked, and not synthesised from a lighter face.
    EXPECT_EQ(QFontInfo(Board::font(TypeStep::title)).styleName(), QStringLiteral("Bold"));
    EXPECT_EQ(QFontInfo(Board::kicker()).styleName(), QStringLiteral("Bold"));
}

// Qt would quietly borrow a missing glyph from another font. The raw font stands for a single
// face, so it tells whether the chosen one has the character itself.
TEST(FontsTest, EveryKeyCapGlyphIsInTheFaceItIsDrawnIn)
{
    for (const QString& glyph : keyGlyphs()) {
        const QFont font = keyCapFont(glyph, 12);
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid()) << glyph.toStdString();
        // Asks for the first full code point, not a UTF-16 half; an empty glyph would give 0.
        EXPECT_TRUE(raw.supportsCharacter(glyph.toUcs4().value(0))) << glyph.toStdString() << " in "
                                                                     << raw.familyName().toStdString();
        EXPECT_EQ(QFontInfo(font).family(), raw.familyName());
    }
    // A symbol and a key named in letters take different faces: the first comes from the symbol
    // font, F12 from the monospaced one.
    EXPECT_EQ(QFontInfo(keyCapFont(QStringLiteral("\u2324"), 12)).family().toStdString(), familySymbols);
    EXPECT_EQ(QFontInfo(keyCapFont(QStringLiteral("F12"), 12)).family().toStdString(), familyMonospaced);
}

} // namespace
} // namespace panefit::ui
