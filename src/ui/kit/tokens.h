#pragma once

// Panefit's design tokens: the two paper palettes, the fixed colours that stay the same in light
// and dark, the type steps and the few lengths and durations every kit control shares. Controls
// record which token they use and look the colour up at paint time in the palette of their
// widget's scheme (scheme.h), so switching the appearance rebuilds nothing.

#include <QColor>
#include <QFont>

#include <QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace panefit::ui {

enum class Scheme { light, dark };

// Builds an opaque colour from text such as "#FD5A1E". Every '#' is removed; the rest is read as
// a hexadecimal number from its start (leading blanks skipped, an optional "0x"), stopping at the
// first other character; a number too large for 64 bits reads as all ones. The low 24 bits are
// red, green and blue. Never fails: no digits gives black.
QColor colorFromHex(std::string_view text);

// `color` with its alpha multiplied by `opacity` (clamped to 0...1). QColor::setAlphaF replaces
// the alpha, which would turn a translucent token "at 0.28" into 0.28 instead of 0.238.
QColor withOpacity(QColor color, double opacity);

// The contrast ratio of two colours as WCAG 2 defines it: from 1 (the same luminance) to 21 (black
// on white). Translucent colours are taken as opaque.
double contrastRatio(const QColor& a, const QColor& b);

// The type steps. Sizes are whole pixels: Qt renders 10.5 px with the metrics of 11 px, so the
// design's half sizes are rounded here, on purpose, and nowhere else.
enum class TypeStep {
    kicker,     // 11 px JetBrains Mono Bold: kickers, buttons, chips, segments (capitals, tracked)
    numeral,    // 11 px JetBrains Mono SemiBold
    body,       // 13 px Inter
    bodyMedium, // 13 px Inter Medium: row labels
    caption,    // 12 px Inter: notes, hints, notice text, links
    mono,       // 12 px JetBrains Mono
    monoSmall,  // 11 px JetBrains Mono: dimensions, the "More below" cue
    title,      // 27 px Roboto Condensed Bold: page titles (capitals)
    banner,     // 16 px Roboto Condensed Bold: the product word of the menu header
};

struct Board {
    // The colours that follow the window's scheme; every field is set in both palettes. Every type
    // colour reaches a contrast of 4.5:1 (WCAG AA) on every ground it is set on.
    struct Palette {
        QColor ground;     // the ground of a window's page
        QColor sheet;      // the face of a card and of a notice strip
        QColor raised;     // the face of controls and fields
        QColor fore;       // labels and titles
        QColor muted;      // notes and hints
        QColor faint;      // a card's dimension
        QColor accent;     // the fill of primary and selected controls
        QColor accentType; // accent-coloured type and outlines, focus lines
        QColor onAccent;   // type on an accent fill
        QColor hairline;   // the thin rule between rows
        QColor grid;       // the drafting grid
        QColor control;    // outlines and tracks of controls
        QColor edge;       // the outline of cards
        QColor error;      // error text
        QColor attentionType; // attention-coloured type: the tray menu's rows that need the user

        static const Palette& light();
        static const Palette& dark();
        static const Palette& of(Scheme scheme);
    };

    // Fixed colours, the same in both schemes.
    static QColor ink();      // the ground of surfaces that stay dark (rail, menu header, tour)
    static QColor chalk();    // type on ink
    static QColor chalk2();   // dimmer type on ink
    static QColor accent();   // equals the palettes' accent
    static QColor accentHi(); // a primary button while held down
    static QColor markTile(); // the tile of the logo mark
    static QColor orange();   // attention (the tray dot, warning symbols; type uses attentionType)
    static QColor green();    // all clear

    // The font of a type step, at its whole pixel size.
    static QFont font(TypeStep step);
    static QFont kicker() { return font(TypeStep::kicker); }
    static QFont numeral() { return font(TypeStep::numeral); }
    static QFont body() { return font(TypeStep::body); }
    static QFont bodyMedium() { return font(TypeStep::bodyMedium); }
    static QFont caption() { return font(TypeStep::caption); }
    static QFont mono() { return font(TypeStep::mono); }
    static QFont monoSmall() { return font(TypeStep::monoSmall); }
};

// Families of the type steps; tests check that each resolves to itself and not to a fallback.
inline constexpr const char* familyProportional = "Inter";
inline constexpr const char* familyCondensed = "Roboto Condensed";
inline constexpr const char* familyMonospaced = "JetBrains Mono";
// Carries the key glyphs Inter lacks (⌤), and stands in for a missing kit face: a sans face, never
// whatever serif face the system would pick.
inline constexpr const char* familySymbols = "DejaVu Sans";
// Emoji in names (layouts, windows, applications), in colour.
inline constexpr const char* familyEmoji = "Noto Color Emoji";

// A kit face at a whole pixel size with its fallbacks: `family`, then DejaVu Sans, then the colour
// emoji font, styled as sans (monospace for the monospaced family). Every kit font comes from here.
QFont kitFont(const char* family, int pixelSize, QFont::Weight weight = QFont::Normal);

// The kit's text faces that are not installed, in the order above (the emoji font is a
// recommendation, not one of them); none on a complete installation.
QStringList missingKitFamilies();
// The diagnostics line for the missing faces ("Inter, Roboto Condensed not installed: drawn in
// DejaVu Sans"); nothing when none is missing.
std::optional<std::string> missingFontsNote();

// The pixel size a type step is set at.
int pixelSize(TypeStep step);

// Extra space after every character, in pixels.
namespace tracking {
inline constexpr double kicker = 1.5;   // sheet kickers
inline constexpr double control = 1.2;  // buttons, chips, segments, "SETTINGS", the banner word
inline constexpr double stamp = 1.6;    // "SAVED"
inline constexpr double title = 0.7;    // page titles
} // namespace tracking

// Lengths every control shares.
namespace metrics {
inline constexpr double controlRadius = 5;   // buttons, chips, fields, key caps
inline constexpr double disabledOpacity = 0.4;
inline constexpr double line = 1;            // outlines, inside the shape
inline constexpr double focusLine = 1.5;     // a field's focus outline
inline constexpr double focusRing = 2;       // the focus ring of buttons, switches, chips and links:
                                             // whole pixels, so a curve keeps a solid core
inline constexpr double focusContrast = 3;   // the least contrast of a focus ring with its face
} // namespace metrics

// Durations of the kit's animations (ease-out).
namespace durations {
inline constexpr std::chrono::milliseconds switchSlide{140};
inline constexpr std::chrono::milliseconds stampFade{160};
inline constexpr std::chrono::milliseconds edgeFade{150};
} // namespace durations

} // namespace panefit::ui
