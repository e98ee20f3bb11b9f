/*
 * Paints a two-state button whose thumb position, from 0 to 1, also drives the track's colour and
 * outline. Each change of the checked state arrives at one toggled handler, which sends the tween
 * to the new end. Whether that move is animated is passed in a one-shot flag that setOn and
 * nextCheckState raise just before the change and lower afterwards.
 */
#include "ui/kit/board_switch.h"

#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace panefit::ui {

BoardSwitch::BoardSwitch(const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_slide(new Tween(this))
{
    setCheckable(true);
    setAccessibleName(label);
    setText(label);
    setFixedSize(44, 24);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // toggled is emitted inside setChecked, so the flag raised by the caller is still set when
        // it is read here.
        m_slide->animateTo(on ? 1.0 : 0.0, durations::switchSlide, m_animateNext);
        m_animateNext = false;
    });
}

void BoardSwitch::setOn(bool on, bool animate)
{
    m_animateNext = animate;
    setChecked(on);
    // setChecked emits nothing when the state is already right, and the handler then never clears
    // the flag; without this line it would leak into a later change.
    m_animateNext = false;
}

void BoardSwitch::nextCheckState()
{
    // A user's click passes through here, so it is animated, whatever an earlier setOn asked for.
    m_animateNext = true;
    QAbstractButton::nextCheckState();
    m_animateNext = false;
}

bool BoardSwitch::hitButton(const QPoint& pos) const
{
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // Tests the pixel's centre against the capsule, so presses on the cut-off corners miss: (0.5,
    // 0.5) lies about 16 px from the left arc's centre at (12, 12), beyond its radius of 12.
    return capsule.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

namespace {

// Blends each channel in a straight line, alpha included: t = 0 gives a, t = 1 gives b.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

void BoardSwitch::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    const double t = std::clamp(position(), 0.0, 1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : metrics::disabledOpacity);

    const QRectF track(0, 0, 44, 24);
    const double r = track.height() / 2;
    const QColor face = mix(withOpacity(p.control, 0.28), p.accent, t);
    fillShape(painter, track, r, face);
    // The outline fades out as the accent fills the track, and is gone when the switch is fully
    // on.
    strokeInside(painter, track, r, withOpacity(p.control, 1.0 - t));

    // The thumb travels 20 px, from x = 2 to x = 22, where its right edge at 42 leaves the same
    // 2-px gap.
    const QRectF thumb(2 + 20 * t, 2, 20, 20);
    // A soft shadow, black at 0.18, half a pixel down.
    painter.setPen(Qt::NoPen);
    // Two stacked ellipses make the edge soft: the wider one is fainter, and the shadow darkens
    // where the narrower one overlaps it.
    painter.setBrush(QColor(0, 0, 0, 18));
    painter.drawEllipse(thumb.translated(0, 0.5).adjusted(-1, -1, 1, 1));
    painter.setBrush(QColor(0, 0, 0, 28));
    painter.drawEllipse(thumb.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(thumb);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12f), 0.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half of the 0.5-px pen, so the line's outer side meets the thumb's edge.
    painter.drawEllipse(thumb.adjusted(0.25, 0.25, -0.25, -0.25));

    // Inside the track's outline, and over the thumb's edge, so it runs all the way round.
    if (hasFocus())
        drawFocusRing(painter, track.adjusted(metrics::line, metrics::line, -metrics::line, -metrics::line),
                      r - metrics::line, p, face);
}

} // namespace panefit::ui
