#include "ui/kit/drafting_grid.h"

#include "ui/kit/scheme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace panefit::ui {

std::vector<QLineF> gridLines(double width, double height, double step)
{
    std::vector<QLineF> lines;
    if (!std::isfinite(step) || step <= 0 || !std::isfinite(width) || !std::isfinite(height))
        return lines;
    if (width >= 0)
        for (double x = 0; x <= width && lines.size() < gridLineCap; x += step)
            lines.emplace_back(x, 0, x, height);
    const std::size_t verticals = lines.size();
    if (height >= 0)
        for (double y = 0; y <= height && lines.size() - verticals < gridLineCap; y += step)
            lines.emplace_back(0, y, width, y);
    return lines;
}

DraftingGrid::DraftingGrid(double step, QWidget* parent) : QWidget(parent), m_step(step)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DraftingGrid::paintEvent(QPaintEvent*)
{
    QPainterPath path;
    for (const QLineF& line : gridLines(width(), height(), m_step)) {
        path.moveTo(line.p1());
        path.lineTo(line.p2());
    }
    QPainter painter(this);
    // Lines on whole pixels, half a pixel in, so each is one crisp pixel wide.
    painter.translate(0.5, 0.5);
    painter.setPen(QPen(paletteOf(this).grid, 1));
    painter.drawPath(path);
}

} // namespace panefit::ui
