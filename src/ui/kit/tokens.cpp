/*
 * Turns hexadecimal text into the palettes and fixed colours, and type steps into fonts. Colours
 * pass through colorFromHex() and, for translucent tokens, withOpacity(). Board::font() picks
 * family and weight, takes the size from pixelSize() and leaves the fallback families to
 * kitFont(). The missing-font functions check the text families by the same names the fonts are
 * built from.
 */
#include "ui/kit/tokens.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace panefit::ui {

QColor colorFromHex(std::string_view text)
{
    // Stripping '#' comes first, so blanks or a "0x" that follow one are still recognised.
    std::string rest;
    rest.reserve(text.size());
    for (char c : text)
        if (c != '#')
            rest.push_back(c);

    std::size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\n' || rest[i] == '\r' ||
                               rest[i] == '\v' || rest[i] == '\f'))
        ++i;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    // "0x" counts as a prefix only when a digit follows it.
    if (i + 2 < rest.size() && rest[i] == '0' && (rest[i + 1] == 'x' || rest[i + 1] == 'X') && digit(rest[i + 2]) >= 0)
        i += 2;

    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < rest.size(); ++i) {
        const int d = digit(rest[i]);
        if (d < 0)
            break;
        // Tested before the shift, while the top four bits that would be lost can still be seen.
        // Sixteen F digits fit and a seventeenth sets the flag; leading zeros never do.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            overflow = true;
        value = (value << 4) | static_cast<std::uint64_t>(d);
    }
    // All ones leaves the low 24 bits set, so an overflowing number gives white.
    if (overflow)
        value = std::numeric_limits<std::uint64_t>::max();
    // "#FD5A1E" gives 253, 90, 30. Short forms are not expanded: "#ABC" is read as 0x000ABC and
    // gives 0, 10, 188. Of eight digits the last six count.
    return QColor(static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>(value & 0xFF));
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve, since the weights below apply to linear light. They add up to 1,
        // so white has luminance 1 and black 0.
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger over the smaller makes the order of the arguments irrelevant. The 0.05
    // keeps the divisor above zero: white with black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

QColor hex(std::string_view text, double opacity = 1.0) { return withOpacity(colorFromHex(text), opacity); }

} // namespace

const Board::Palette& Board::Palette::light()
{
    // The values fill Palette's fields by position, in the order of their declaration. All are
    // QColor, so a field moved or inserted in the struct shifts colours without a compile error;
    // change the struct, this list and the one in dark() together. Built on the first call, and
    // the reference stays valid afterwards.
    static const Palette palette{
        hex("#F4EBD7"), hex("#FBF7EE"), hex("#FFFDF8"), hex("#27251F"), hex("#57524A"),
        hex("#6E675B"), hex("#FD5A1E"), hex("#B93F0F"), hex("#27251F"), hex("#8C6A43", 0.42),
        hex("#8C6A43", 0.11), hex("#8C6A43", 0.85), hex("#8C6A43", 0.7), hex("#B3261E"),
        hex("#A65400"), // the system orange darkened until it reads on white
    };
    return palette;
}

const Board::Palette& Board::Palette::dark()
{
    static const Palette palette{
        hex("#221F1B"), hex("#2B2823"), hex("#36322B"), hex("#F4ECDD"), hex("#CFC3AC"),
        hex("#ADA088"), hex("#FD5A1E"), hex("#FD733C"), hex("#1B1915"), hex("#F4ECDD", 0.14),
        hex("#F4ECDD", 0.05), hex("#F4ECDD", 0.45), hex("#F4ECDD", 0.3), hex("#FFB3A6"),
        hex("#FF9500"),
    };
    return palette;
}

const Board::Palette& Board::Palette::of(Scheme scheme) { return scheme == Scheme::dark ? dark() : light(); }

QColor Board::ink() { return hex("#181613"); }
QColor Board::chalk() { return hex("#F4ECDD"); }
QColor Board::chalk2() { return hex("#CFC3AC"); }
// The same value stands seventh in both palettes, so all three must change together.
QColor Board::accent() { return hex("#FD5A1E"); }
QColor Board::accentHi() { return hex("#FF7A45"); }
QColor Board::markTile() { return hex("#27251F"); }
QColor Board::orange() { return hex("#FF9500"); }
QColor Board::green() { return hex("#34C759"); }

int pixelSize(TypeStep step)
{
    // Without a default label, compilers can warn about a step that is missing here; the return
    // after the switch covers a value outside the enum.
    switch (step) {
    case TypeStep::kicker: return 11; // 10.5 in the design
    case TypeStep::numeral: return 11;
    case TypeStep::body: return 13;
    case TypeStep::bodyMedium: return 13;
    case TypeStep::caption: return 12; // 11.5 in the design
    case TypeStep::mono: return 12;
    case TypeStep::monoSmall: return 11;
    case TypeStep::title: return 27;
    case TypeStep::banner: return 16;
    }
    return 13;
}

QFont kitFont(const char* family, int pixelSize, QFont::Weight weight)
{
    QFont f;
    // Qt tries these in order for each character, so a glyph the first family lacks comes from a
    // later one.
    f.setFamilies({QString::fromLatin1(family), QString::fromLatin1(familySymbols), QString::fromLatin1(familyEmoji)});
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    // Wrapped in a string_view to compare the text; two plain char pointers would compare
    // addresses.
    f.setStyleHint(std::string_view(family) == familyMonospaced ? QFont::Monospace : QFont::SansSerif);
    return f;
}

// The font database needs a QGuiApplication, so call this after the application object exists.
QStringList missingKitFamilies()
{
    QStringList missing;
    for (const char* family : {familyProportional, familyCondensed, familyMonospaced, familySymbols})
        if (!QFontDatabase::hasFamily(QString::fromLatin1(family)))
            missing << QString::fromLatin1(family);
    return missing;
}

std::optional<std::string> missingFontsNote()
{
    const QStringList missing = missingKitFamilies();
    if (missing.isEmpty())
        return std::nullopt;
    const QString standIn = missing.contains(QString::fromLatin1(familySymbols))
                                ? QStringLiteral("the desktop's sans face")
                                : QString::fromLatin1(familySymbols);
    return (missing.join(QStringLiteral(", ")) + QStringLiteral(" not installed: drawn in ") + standIn).toStdString();
}

QFont Board::font(TypeStep step)
{
    // Steps that only break keep these defaults: body and caption share family and weight, and
    // differ by the 13 and 12 px that pixelSize() returns. A new step needs a case in both
    // switches.
    QFont::Weight weight = QFont::Normal;
    const char* family = familyProportional;
    switch (step) {
    case TypeStep::kicker: family = familyMonospaced; weight = QFont::Bold; break;
    case TypeStep::numeral: family = familyMonospaced; weight = QFont::DemiBold; break;
    case TypeStep::body: break;
    case TypeStep::bodyMedium: weight = QFont::Medium; break;
    case TypeStep::caption: break;
    case TypeStep::mono: family = familyMonospaced; break;
    case TypeStep::monoSmall: family = familyMonospaced; break;
    // The heaviest condensed face Debian has; asking for more would be synthesised.
    case TypeStep::title: family = familyCondensed; weight = QFont::Bold; break;
    case TypeStep::banner: family = familyCondensed; weight = QFont::Bold; break;
    }
    QFont f = kitFont(family, pixelSize(step), weight);
    f.setKerning(true);
    return f;
}

} // namespace panefit::ui
