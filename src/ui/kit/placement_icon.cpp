/*
 * Chooses between two kinds of picture for a placement: a stock symbol, or a miniature screen
 * drawn here. placementIcon asks placementSymbolName first; nothing returned means the placement
 * has a unit rectangle, which placementRegion scales into the miniature's inner area. The results
 * are black on transparent, and PlacementGlyph tints them at paint time, so a new palette or pixel
 * ratio is picked up on the next repaint.
 */
#include "ui/kit/placement_icon.h"

#include "ui/kit/symbols.h"

#include <QPainter>

#include <cmath>

namespace panefit::ui {

std::optional<std::string_view> placementSymbolName(Placement placement)
{
    // The unit rectangle decides before the switch does, so a placement that gains one turns into
    // a miniature even if it is still listed below.
    if (placement::unitRect(placement))
        return std::nullopt;
    switch (placement) {
    case Placement::center: return "rectangle.center.inset.filled";
    case Placement::larger: return "arrow.up.left.and.arrow.down.right";
    case Placement::smaller: return "arrow.down.right.and.arrow.up.left";
    case Placement::nextDisplay: return "arrow.right.to.line";
    case Placement::previousDisplay: return "arrow.left.to.line";
    case Placement::snapBack: return "arrow.uturn.backward";
    case Placement::original: return "clock.arrow.circlepath";
    default: return "rectangle";
    }
}

std::string_view groupSymbolName(PlacementGroup group)
{
    switch (group) {
    case PlacementGroup::halves: return "rectangle.lefthalf.filled";
    case PlacementGroup::quarters: return "square.grid.2x2";
    case PlacementGroup::thirds: return "rectangle.split.3x1";
    case PlacementGroup::sixths: return "square.grid.3x2";
    case PlacementGroup::screen: return "macwindow";
    case PlacementGroup::size: return "arrow.up.left.and.arrow.down.right";
    case PlacementGroup::displays: return "display.2";
    case PlacementGroup::history: return "arrow.uturn.backward";
    }
    return "rectangle";
}

namespace {

bool usableSize(double size) { return std::isfinite(size) && size >= placementIconMinimumSize && size <= 1024; }

// Mirrors the outline drawn in placementIcon, including the rounded height, so change both
// together. At size 24 the height is 18 and the inner area runs from 2 to 22 across and 2 to 16
// down, 20 x 14.
QRectF innerArea(double size)
{
    const double height = std::round(size * 0.75);
    const QRectF screen = QRectF(0, 0, size, height).adjusted(0.5, 0.5, -0.5, -0.5);
    return screen.adjusted(1.5, 1.5, -1.5, -1.5);
}

QImage withDescription(QImage image, std::string_view title)
{
    if (!image.isNull())
        image.setText(QStringLiteral("Description"), QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    return image;
}

} // namespace

std::optional<QRectF> placementRegion(Placement placement, double size)
{
    const auto unit = placement::unitRect(placement);
    if (!unit || !usableSize(size))
        return std::nullopt;
    // A unit rectangle of x 0, y 0, w 0.5, h 1 at size 24 gives 2 to 12 across, then 2.35 to 11.65
    // after the inset. Two neighbouring regions would thus stand 0.7 px apart.
    const QRectF inner = innerArea(size);
    return QRectF(inner.left() + unit->x * inner.width(), inner.top() + unit->y * inner.height(),
                  unit->w * inner.width(), unit->h * inner.height())
        .adjusted(0.35, 0.35, -0.35, -0.35);
}

QImage placementIcon(Placement placement, double size, qreal devicePixelRatio)
{
    // Symbols ignore `size`, so an unusable size still yields one; the checks further down apply
    // to miniatures alone.
    if (auto symbol = placementSymbolName(placement))
        return withDescription(symbolImage(*symbol, placementSymbolSize, devicePixelRatio), placement::title(placement));
    const auto region = placementRegion(placement, size);
    // With both limits the image is at most 1024 * 8 = 8192 pixels wide. A null image stands for
    // failure.
    if (!region || !std::isfinite(devicePixelRatio) || devicePixelRatio <= 0 || devicePixelRatio > 8)
        return {};
    const double height = std::round(size * 0.75);
    QImage image(static_cast<int>(std::round(size * devicePixelRatio)), static_cast<int>(std::round(height * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter opens, so all drawing below is in logical pixels: size 24 at ratio
    // 1.5 is a 36 x 27 image painted as 24 x 18.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(0, 0, size, height).adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(*region, 0.8, 0.8);
    painter.end();
    return image;
}

QImage groupIcon(PlacementGroup group, qreal devicePixelRatio)
{
    return withDescription(symbolImage(groupSymbolName(group), placementSymbolSize, devicePixelRatio),
                           placementGroup::rawValue(group));
}

PlacementGlyph::PlacementGlyph(Placement placement, double size, QWidget* parent)
    : QWidget(parent), m_placement(placement), m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString::fromUtf8(placement::title(placement).data(),
                                        static_cast<qsizetype>(placement::title(placement).size())));
}

QSize PlacementGlyph::sizeHint() const
{
    // Rounds up so a fractional size is not cut off, 24.5 asking for 25. A negative or non-finite
    // size asks for 0.
    const int side = static_cast<int>(std::ceil(std::isfinite(m_size) ? std::max(m_size, 0.0) : 0.0));
    return QSize(side, side);
}

void PlacementGlyph::paintEvent(QPaintEvent*)
{
    const QImage icon = tinted(placementIcon(m_placement, m_size, devicePixelRatioF()), palette().color(QPalette::WindowText));
    if (icon.isNull())
        return;
    // QImage::size() counts device pixels, so it is divided by the ratio before centring;
    // otherwise the icon would sit off centre on a scaled screen.
    const QSizeF logical = QSizeF(icon.size()) / icon.devicePixelRatio();
    QPainter painter(this);
    painter.drawImage(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2), icon);
}

} // namespace panefit::ui
