#pragma once

// Panefit's logo mark: a square tile with rounded corners (14/64 of its side) in `markTile`, the
// accent outline over its upper part ending in a zig-zag edge, and in the dark scheme a 1-px chalk
// outline at 30 %. Without the field only the accent shape is drawn, still trimmed to the tile.

#include "ui/kit/tokens.h"

#include <QPolygonF>
#include <QWidget>

class QPainter;

namespace panefit::ui {

// The accent outline's 11 vertices on the 64-unit grid.
QPolygonF panefitMarkOutline();

void paintPanefitMark(QPainter& painter, const QRectF& square, bool field, Scheme scheme);

class PanefitMark : public QWidget {
    Q_OBJECT
public:
    explicit PanefitMark(double size, bool field = true, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    bool m_field;
};

} // namespace panefit::ui
