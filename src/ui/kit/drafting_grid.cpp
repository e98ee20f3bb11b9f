#include "ui/kit/drafting_grid.h"

#include "ui/kit/scheme.h"

#include <QPainter>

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
    // The lines are translucent, and where two cross the pixel must not be darker than the rest.
    // Stroking them as one path gives that but costs tens of milliseconds on a window; drawing them
    // opaque into an image and laying the image down at the colour's opacity gives the same pixels
    // for the price of plain lines. The image is kept until the size, step or colour changes.
    const QColor colour = paletteOf(this).grid;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_cache.size() != pixels || m_cacheColour != colour || m_cacheStep != m_step) {
        m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::transparent);
        QColor opaque = colour;
        opaque.setAlphaF(1.0);
        QPainter lines(&m_cache);
        // Lines on whole pixels, half a pixel in, so each is one crisp pixel wide.
        lines.translate(0.5, 0.5);
        lines.setPen(QPen(opaque, 1));
        const std::vector<QLineF> all = gridLines(width(), height(), m_step);
        lines.drawLines(all.data(), static_cast<int>(all.size()));
        m_cacheColour = colour;
        m_cacheStep = m_step;
    }
    QPainter painter(this);
    painter.setOpacity(colour.alphaF());
    painter.drawImage(0, 0, m_cache);
}

} // namespace panefit::ui
