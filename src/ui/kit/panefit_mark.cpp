/*
 * Draws the logo mark from one polygon on a 64-unit grid, scaled to the requested square and
 * clipped to a rounded tile. The widget passes its own scheme and rounded size to the painting
 * function, which others can call directly.
 */
#include "ui/kit/panefit_mark.h"

#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace panefit::ui {

QPolygonF panefitMarkOutline()
{
    return QPolygonF({{0, 0}, {64, 0}, {64, 30}, {56, 39}, {47, 27}, {38, 41}, {29, 27}, {20, 41}, {11, 28}, {4, 37}, {0, 31}});
}

void paintPanefitMark(QPainter& painter, const QRectF& square, bool field, Scheme scheme)
{
    const double w = square.width();
    // Pixels per grid unit: a 32 px square gives 0.5, so the corner radius 14 becomes 7.
    const double u = w / 64;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, w, w), 14 * u, 14 * u);
    if (field)
        painter.fillPath(tile, Board::markTile());
    // The outline has square top corners; the clip rounds them, with or without a painted tile.
    painter.setClipPath(tile);
    QPolygonF outline;
    for (const QPointF& point : panefitMarkOutline())
        outline << point * u;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Board::accent());
    painter.drawPolygon(outline);
    painter.setClipping(false);
    if (field && scheme == Scheme::dark) {
        painter.setPen(QPen(withOpacity(Board::chalk(), 0.3), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel in, so the 1 px line stays within the square.
        painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, w - 1), 14 * u - 0.5, 14 * u - 0.5);
    }
    painter.restore();
}

PanefitMark::PanefitMark(double size, bool field, QWidget* parent) : QWidget(parent), m_size(size), m_field(field)
{
    setFixedSize(sizeHint());
}

QSize PanefitMark::sizeHint() const
{
    // Negative or non-finite sizes become 0, and 30.5 rounds to 31.
    const int side = static_cast<int>(std::round(std::isfinite(m_size) ? std::max(m_size, 0.0) : 0.0));
    return QSize(side, side);
}

void PanefitMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPanefitMark(painter, QRectF(QPointF(0, 0), QSizeF(sizeHint())), m_field, schemeOf(this));
}

} // namespace panefit::ui
