#pragma once

// Which palette a widget paints with. A window (or the application, for every window) carries a
// scheme; a kit widget asks schemeOf(this) at every paint, so a change of appearance recolours
// everything on the next repaint and two windows (the gallery's light and dark pictures) can show
// different schemes side by side.

#include "ui/kit/tokens.h"

#include <QPalette>

class QWidget;

namespace panefit::ui {

// The scheme of the nearest ancestor (the widget itself included) that carries one, else the
// application's, else light.
Scheme schemeOf(const QWidget* widget);
const Board::Palette& paletteOf(const QWidget* widget);

// The Fusion palette built from the tokens, so scroll bars, tool tips, selection and hosted Qt
// editors never show the desktop style's colours.
QPalette qtPalette(Scheme scheme);

// Gives `root` and everything under it the scheme and its Qt palette, and repaints it.
void applyScheme(QWidget* root, Scheme scheme);

// Gives the whole application the scheme: every window without a scheme of its own, tool tips and
// menus; then repaints every widget.
void applyApplicationScheme(Scheme scheme);

// Gives every widget the body type step, at its whole pixel size. The process's own default font
// is the same face sized in points: drawings made outside any widget start from it, and some
// read its point size (text in an SVG icon is sized from it), which a font set in pixels lacks.
void installBoardFont();

// Sets up the application once at start: the Fusion style (no desktop style leaks into scroll
// bars, tool tips or selection), the body type step as the widgets' font, and the scheme.
void installBoardStyle(Scheme scheme);

} // namespace panefit::ui
