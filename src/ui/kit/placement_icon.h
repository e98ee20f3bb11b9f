#pragma once

// The small icon of every placement: a miniature screen with the placement's region filled for
// the 21 placements that name a region, a symbol for the others (center, larger, smaller, the
// display moves, snap back, original); and a symbol per placement group for the menus. Images
// are alpha only ("template"): callers tint them for their surface. Each image carries the
// placement's or group's title as its "Description" text.
//
//   size x round(size * 0.75): screen outline 1 px inside, inner area 1.5 px further in,
//   the region inset 0.35 px, corner radii 1.5 and 0.8.

#include "engine/placement.h"

#include <QImage>
#include <QWidget>

#include <optional>
#include <string_view>

namespace panefit::ui {

// Below this width the miniature has no inner area left: the image is empty, never a shape
// with negative size.
inline constexpr double placementIconMinimumSize = 8;
// The size symbol icons are drawn at (they keep their own size whatever is asked).
inline constexpr double placementSymbolSize = 16;

// The symbol a placement without a region uses, or nothing for placements with one.
std::optional<std::string_view> placementSymbolName(Placement placement);
std::string_view groupSymbolName(PlacementGroup group);

// The drawn region of a miniature `size` wide, in logical pixels (for tests and callers that
// draw it themselves); nothing without a region or below the minimum size.
std::optional<QRectF> placementRegion(Placement placement, double size);

QImage placementIcon(Placement placement, double size, qreal devicePixelRatio = 1);
QImage groupIcon(PlacementGroup group, qreal devicePixelRatio = 1);

// A placement's icon centred in a `size` x `size` square, tinted with the text colour of its
// surroundings (the palette's WindowText).
class PlacementGlyph : public QWidget {
    Q_OBJECT
public:
    PlacementGlyph(Placement placement, double size, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Placement m_placement;
    double m_size;
};

} // namespace panefit::ui
