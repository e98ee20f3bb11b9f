/*
 * Draws a one-pixel line by pinning the widget's thickness and letting its length expand;
 * paintEvent fills the whole rectangle and looks the colour up at each paint, so nothing is
 * cached.
 */
#include "ui/layouts/hairline_rule.h"

#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"

#include <QPainter>

namespace panefit::ui {

HairlineRule::HairlineRule(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void HairlineRule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    fillShape(painter, rect(), 0, paletteOf(this).hairline);
}

} // namespace panefit::ui
