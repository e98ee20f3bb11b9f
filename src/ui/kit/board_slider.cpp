/*
 * Turns pointer positions and arrow keys into stepped values, and values back into a thumb
 * position. The free functions hold the arithmetic and need no widget; user input goes through one
 * of them and then write(), which stores, repaints and emits. Values set from outside take the
 * silent route through setValue, so a listener can hand a value back without starting a loop.
 */
#include "ui/kit/board_slider.h"

#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace panefit::ui {

double sliderFraction(double value, double lo, double hi)
{
    // Written as !(hi > lo) so that an empty range is caught as well as a reversed one, before the
    // division by hi - lo.
    if (!std::isfinite(value) || !std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo))
        return 0.0;
    return std::clamp((value - lo) / (hi - lo), 0.0, 1.0);
}

double sliderSnap(double raw, double lo, double hi, double step)
{
    double v = raw;
    if (std::isfinite(step) && step > 0)
        v = step * std::round(raw / step);
    if (!std::isfinite(v) || v <= lo)
        v = lo;
    // Bounding comes after rounding, so an end that is not a multiple of the step can still be
    // reached: with 0 to 10 and step 4, a raw 10 rounds to 12 and is held to 10, while 9 gives 8.
    if (v > hi)
        v = hi;
    return v;
}

double sliderValueAt(double x, double width, double lo, double hi, double step)
{
    if (!(hi > lo))
        return lo;
    const double u = std::max(width - BoardSlider::thumb, 1.0);
    // Shifting by half a thumb puts the thumb's centre under the pointer. At width 218 the travel
    // is 200, so x = 109 gives px 100, the middle of the range; positions beyond the ends are held
    // to them.
    const double px = std::clamp(std::isfinite(x) ? x - BoardSlider::thumb / 2 : 0.0, 0.0, u);
    return sliderSnap(lo + (px / u) * (hi - lo), lo, hi, step);
}

double sliderStepped(double value, int direction, double lo, double hi, double step)
{
    if (!(hi > lo))
        return lo;
    if (!(std::isfinite(step) && step > 0))
        return sliderSnap(value, lo, hi, step);
    // Snapping after the step brings an off-grid value onto the grid: from 7 with step 5, right
    // goes to 12 and then 10, left to 2 and then 0.
    return sliderSnap(value + direction * step, lo, hi, step);
}

BoardSlider::BoardSlider(double lo, double hi, double step, const QString& label, QWidget* parent)
    : QWidget(parent), m_value(lo), m_lo(lo), m_hi(hi), m_step(step)
{
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BoardSlider::setValue(double value)
{
    if (value == m_value)
        return;
    // Kept as given, even outside the range; sliderFraction bounds it for painting.
    m_value = value;
    update();
}

void BoardSlider::write(double value)
{
    // Stored before the signal, so a listener that reads value() sees the new one, and one that
    // calls setValue with it returns at once.
    m_value = value;
    update();
    emit valueEdited(value);
}

void BoardSlider::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : metrics::disabledOpacity);
    const double w = width();
    const double u = std::max(w - thumb, 1.0);
    const double f = sliderFraction(m_value, m_lo, m_hi);
    const double mid = height() / 2.0;

    fillShape(painter, QRectF(thumb / 2, mid - 2, std::max(0.0, w - thumb), 4), 2, p.control);
    // Ends under the thumb's centre: at width 218 and half way, the fill is 9 + 100 = 109 px long
    // and the thumb spans 100 to 118.
    fillShape(painter, QRectF(0, mid - 2, thumb / 2 + u * f, 4), 2, p.accent);

    const QRectF knob(u * f, mid - thumb / 2, thumb, thumb);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 20));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.75, -0.75, 0.75, 0.75));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    if (hasFocus()) {
        drawFocusRing(painter, knob, thumb / 2, p, Qt::white, 2.0);
    } else {
        painter.setPen(QPen(p.control, 1.0));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the outline stays within the thumb.
        painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void BoardSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    write(sliderValueAt(event->position().x(), width(), m_lo, m_hi, m_step));
}

void BoardSlider::mouseMoveEvent(QMouseEvent* event)
{
    // A move event carries no button of its own, so the held buttons are tested instead.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    write(sliderValueAt(event->position().x(), width(), m_lo, m_hi, m_step));
}

void BoardSlider::keyPressEvent(QKeyEvent* event)
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        const int direction = (event->key() == Qt::Key_Right) != rtl ? 1 : -1;
        write(sliderStepped(m_value, direction, m_lo, m_hi, m_step));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BoardSlider::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void BoardSlider::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace panefit::ui
