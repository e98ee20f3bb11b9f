/*
 * Turns colour tokens into colours and draws the fills, outlines, tracked text and focus rings of
 * the kit. Outlines are kept inside the given rectangle, so a control needs no extra margin for
 * them. The focus ring is built from strokeInside(), once or twice depending on contrast. The
 * functions that change painter state save and restore it, so calls can follow one another in any
 * order that suits the layering.
 */
#include "ui/kit/paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace panefit::ui {

// The two chalk inks come from Board itself and ignore the palette passed in. A value outside the
// enum falls through to `fore`.
QColor inkColor(const Board::Palette& palette, Ink ink)
{
    switch (ink) {
    case Ink::fore: return palette.fore;
    case Ink::muted: return palette.muted;
    case Ink::faint: return palette.faint;
    case Ink::accentType: return palette.accentType;
    case Ink::onAccent: return palette.onAccent;
    case Ink::error: return palette.error;
    case Ink::chalk: return Board::chalk();
    case Ink::chalk2: return Board::chalk2();
    }
    return palette.fore;
}

void fillShape(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    if (color.alpha() == 0)
        return;
    painter.save();
    // Smoothing is for curves; a square fill keeps hard edges.
    painter.setRenderHint(QPainter::Antialiasing, radius > 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (radius > 0)
        painter.drawRoundedRect(rect, radius, radius);
    else
        painter.drawRect(rect);
    painter.restore();
}

void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double width)
{
    if (color.alpha() == 0 || width <= 0)
        return;
    // Half the shorter side is the limit, so opposite bands meet but don't cross: a 10 by 3
    // rectangle with width 2 gets bands of 1.5, and the side bands shrink to nothing.
    if (radius <= 0) {
        // Square shapes: four bands that never overlap, so corners are no darker or lighter.
        const double w = std::min(width, std::min(rect.width(), rect.height()) / 2);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRect(QRectF(rect.left(), rect.top(), rect.width(), w));
        painter.drawRect(QRectF(rect.left(), rect.bottom() - w, rect.width(), w));
        painter.drawRect(QRectF(rect.left(), rect.top() + w, w, rect.height() - 2 * w));
        painter.drawRect(QRectF(rect.right() - w, rect.top() + w, w, rect.height() - 2 * w));
        painter.restore();
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the width. With width 2 and
    // radius 8 it runs 1 px inside at radius 7, and the stroke's outer edge lands on the rectangle
    // at radius 8.
    const double h = width / 2;
    const QRectF inner = rect.adjusted(h, h, -h, -h);
    painter.drawRoundedRect(inner, std::max(0.0, radius - h), std::max(0.0, radius - h));
    painter.restore();
}

QFont trackedFont(QFont font, double tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

double trackedWidth(const QFont& font, double tracking, const QString& text)
{
    // Without this, an empty text would come out as minus the tracking.
    if (text.isEmpty())
        return 0;
    return QFontMetricsF(trackedFont(font, tracking)).horizontalAdvance(text) - tracking;
}

void drawTrackedCentred(QPainter& painter, const QRectF& rect, const QFont& font, double tracking, const QString& text,
                        const QColor& color)
{
    const QFont f = trackedFont(font, tracking);
    const QFontMetricsF fm(f);
    const double width = trackedWidth(font, tracking, text);
    // Centres the visible glyphs; the space after the last character hangs over to the right,
    // uncounted.
    const double x = rect.left() + (rect.width() - width) / 2;
    // Centres ascent plus descent: in a height of 20 with ascent 10 and descent 4, the baseline is
    // 3 + 10 = 13 below the top.
    const double baseline = rect.top() + (rect.height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    painter.save();
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(QPointF(x, baseline), text);
    painter.restore();
}

QString capitals(const QString& text) { return text.toUpper(); }

void drawFocusRing(QPainter& painter, const QRectF& rect, double radius, const Board::Palette& palette,
                   const QColor& face, double width)
{
    strokeInside(painter, rect, radius, palette.accentType, width);
    // Contrast needs an opaque colour, so the face is blended over the ground by its alpha: 1
    // leaves the face, 0 gives the ground, 0.5 the midpoint.
    const double a = face.alphaF();
    const QColor ground = palette.ground;
    const QColor opaque = QColor::fromRgbF(static_cast<float>(face.redF() * a + ground.redF() * (1 - a)),
                                           static_cast<float>(face.greenF() * a + ground.greenF() * (1 - a)),
                                           static_cast<float>(face.blueF() * a + ground.blueF() * (1 - a)));
    if (contrastRatio(palette.accentType, opaque) >= metrics::focusContrast)
        return;
    // The second band begins where the first ends: width 2 and radius 8 put it 2 px further in at
    // radius 6.
    strokeInside(painter, rect.adjusted(width, width, -width, -width), std::max(0.0, radius - width),
                 palette.onAccent, width);
}

void drawFocusRing(QPainter& painter, const QRectF& rect, double radius, const Board::Palette& palette)
{
    drawFocusRing(painter, rect, radius, palette, palette.ground);
}

} // namespace panefit::ui
