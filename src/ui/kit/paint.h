#pragma once

// The drawing helpers every kit control shares: square or rounded shapes with a crisp outline
// inside the shape, tracked capitals, and the colour of a text token.

#include "ui/kit/tokens.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace panefit::ui {

// The colour a text is set in, looked up at paint time.
enum class Ink { fore, muted, faint, accentType, onAccent, error, chalk, chalk2 };
QColor inkColor(const Board::Palette& palette, Ink ink);

// Fills `rect` (radius 0: square corners).
void fillShape(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
// Strokes a line of `width` lying wholly inside `rect`'s edge.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width = 1);

// `font` with extra space after every character.
QFont trackedFont(QFont font, double tracking);
// The width a tracked single line takes on screen: Qt's advance also counts the tracking after the
// last character, which would push centred text off centre.
double trackedWidth(const QFont& font, double tracking, const QString& text);
// Draws one tracked line centred in `rect`.
void drawTrackedCentred(QPainter& painter, const QRectF& rect, const QFont& font, double tracking, const QString& text,
                        const QColor& color);

// The text in capitals, for kickers and control labels (never for data).
QString capitals(const QString& text);

// Draws the keyboard-focus ring: a line of `accentType`, `width` wide, inside `rect`'s edge. `face`
// is the colour the ring lies on (a translucent one is taken over the page's ground). Where the
// line would stand less than 3:1 apart from it (an accent fill; a white thumb in dark), a band of
// `onAccent` as wide runs just inside the line, so focus shows on every face in both schemes. A
// control with an outline of its own passes the rectangle inside that outline: the ring would not
// stand apart from an outline of nearly its colour.
void drawFocusRing(QPainter& painter, const QRectF& rect, double radius, const Board::Palette& palette,
                   const QColor& face, double width = metrics::focusRing);
// The same, on the page's ground.
void drawFocusRing(QPainter& painter, const QRectF& rect, double radius, const Board::Palette& palette);

} // namespace panefit::ui
