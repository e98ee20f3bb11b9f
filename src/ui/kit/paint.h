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

// Draws the keyboard-focus outline around `rect`.
void drawFocusRing(QPainter& painter, const QRectF& rect, double radius, const Board::Palette& palette);

} // namespace panefit::ui
