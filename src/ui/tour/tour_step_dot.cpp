/*
 * Sets up and paints one dot of the tour's footer. The button is checkable, but a click does not
 * change its state because nextCheckState does nothing; whoever owns the dot has to check it when
 * its page is shown.
 */
#include "ui/tour/tour_step_dot.h"

#include "ui/kit/paint.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"

#include <QPainter>

namespace panefit {

TourStepDot::TourStepDot(const QString& stepName, QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setAccessibleName(stepName);
    setToolTip(stepName);
    setFocusPolicy(Qt::TabFocus);
    ui::clickOnReturn(*this);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void TourStepDot::paintEvent(QPaintEvent*)
{
    // +----------------------+
    // |          o           |   a 7-px circle centred in 22 x 28
    // +----------------------+
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::Board::Palette& palette = ui::paletteOf(this);
    // In the 22 x 28 area the circle's corner is at 7.5, 10.5.
    const QRectF circle(width() / 2.0 - 3.5, height() / 2.0 - 3.5, 7, 7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? palette.accentType : ui::withOpacity(palette.muted, 0.3));
    painter.drawEllipse(circle);
    // Grown by 3 on each side, the circle measures 13 px, so a radius of 6.5 makes the ring round.
    if (hasFocus())
        ui::drawFocusRing(painter, circle.adjusted(-3, -3, 3, 3), 6.5, palette);
}

} // namespace panefit
