/*
 * Measures and paints a push button from two strings: its text, shown in capitals, and an optional
 * tail, shown as given. The size hint and the painting use the same font, tracking and gap, so a
 * change to one must be made in the other or the label no longer fits its plate. Colours are
 * worked out at each paint from the palette, the kind and the pressed state, so a setter just asks
 * for a repaint, plus a new layout when the width changes.
 */
#include "ui/kit/board_button.h"

#include "ui/kit/paint.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace panefit::ui {

namespace {
constexpr double padX = 13;
constexpr double padY = 7;
constexpr double tailGap = 6;
} // namespace

BoardButton::BoardButton(const QString& title, Kind kind, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind)
{
    // The text is capitalised for display only; accessibility reads the title as given.
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    clickOnReturn(*this);
}

void BoardButton::setKind(Kind kind)
{
    // The size hint does not depend on the kind, so a repaint is enough.
    m_kind = kind;
    update();
}

void BoardButton::setVerbatimTail(const QString& tail)
{
    m_tail = tail;
    setAccessibleName(m_tail.isEmpty() ? text() : text() + QLatin1Char(' ') + m_tail);
    // The tail counts towards the size hint, so the layout has to ask for it again; a repaint
    // alone would draw the pair on a plate of the old width.
    updateGeometry();
    update();
}

QSize BoardButton::sizeHint() const
{
    const QFont f = Board::kicker();
    const QFontMetricsF fm(f);
    double w = trackedWidth(f, tracking::control, capitals(text())) + 2 * padX;
    if (!m_tail.isEmpty())
        w += tailGap + trackedWidth(f, tracking::control, m_tail);
    const double h = fm.ascent() + fm.descent() + 2 * padY;
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

void BoardButton::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : metrics::disabledOpacity);
    const QRectF plate = rect();
    const bool pressed = isDown();

    QPainterPath clip;
    clip.addRoundedRect(plate, metrics::controlRadius, metrics::controlRadius);
    // The fill below has square corners (radius 0); this clip is what rounds them.
    painter.setClipPath(clip);

    QColor fill;
    if (m_kind == Kind::primary)
        fill = pressed ? Board::accentHi() : p.accent;
    else
        fill = pressed ? withOpacity(p.control, 0.25) : withOpacity(p.raised, 0.6);
    fillShape(painter, plate, 0, fill);
    if (m_kind == Kind::secondary)
        strokeInside(painter, plate, metrics::controlRadius, p.control);

    const QColor ink = m_kind == Kind::primary ? p.onAccent : p.fore;
    if (m_tail.isEmpty()) {
        drawTrackedCentred(painter, plate, Board::kicker(), tracking::control, capitals(text()), ink);
    } else {
        //   | title (capitals) | 6 | tail (as given) |   the pair centred on the plate
        const QFont f = Board::kicker();
        const double head = trackedWidth(f, tracking::control, capitals(text()));
        const double tail = trackedWidth(f, tracking::control, m_tail);
        // With a 60-px title and a 30-px tail the size hint is 60 + 26 + 6 + 30 = 122 wide, so
        // left is (122 - 96) / 2 = 13, which equals padX.
        const double left = plate.left() + (plate.width() - head - tailGap - tail) / 2;
        drawTrackedCentred(painter, QRectF(left, plate.top(), head, plate.height()), f, tracking::control,
                           capitals(text()), ink);
        drawTrackedCentred(painter, QRectF(left + head + tailGap, plate.top(), tail, plate.height()), f,
                           tracking::control, m_tail, ink);
    }
    if (hasFocus()) {
        // The ring moves inside the secondary plate's outline, and the radius shrinks by the same
        // amount to keep the corners concentric.
        const double inset = m_kind == Kind::secondary ? metrics::line : 0;
        drawFocusRing(painter, plate.adjusted(inset, inset, -inset, -inset), metrics::controlRadius - inset, p, fill);
    }
}

} // namespace panefit::ui
