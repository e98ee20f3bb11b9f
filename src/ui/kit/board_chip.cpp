/*
 * Shows a capitalised tag whose role is settled at construction: given an action it takes focus,
 * clicks and Return, and without one it is inert. A click runs the action and leaves the selected
 * state alone, so the owner has to call setSelected for the look to change. Painting and the size
 * hint both read the stored text, which is already in capitals.
 */
#include "ui/kit/board_chip.h"

#include "ui/kit/paint.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace panefit::ui {

BoardChip::BoardChip(const QString& title, bool selected, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_selected(selected), m_action(std::move(action))
{
    // The text itself is capitalised, so assistive technology reads the capitals too.
    setText(capitals(title));
    setAccessibleName(capitals(title));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // No setter replaces the action, so focus, cursor and click handling are set up once here and
    // hold for the chip's whole life.
    if (m_action) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        clickOnReturn(*this);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_action)
                m_action();
        });
    } else {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

void BoardChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize BoardChip::sizeHint() const
{
    const QFont f = Board::kicker();
    const QFontMetricsF fm(f);
    // The 22 and 12 are the paddings of both sides together, 11 + 11 across and 6 + 6 down: a
    // 40-px title makes a chip 62 px wide.
    return QSize(static_cast<int>(std::ceil(trackedWidth(f, tracking::control, text()) + 22)),
                 static_cast<int>(std::ceil(fm.ascent() + fm.descent() + 12)));
}

void BoardChip::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = rect();
    QPainterPath clip;
    clip.addRoundedRect(plate, metrics::controlRadius, metrics::controlRadius);
    painter.setClipPath(clip);
    if (m_selected)
        fillShape(painter, plate, 0, p.accent);
    else
        strokeInside(painter, plate, metrics::controlRadius, p.control);
    drawTrackedCentred(painter, plate, Board::kicker(), tracking::control, text(), m_selected ? p.onAccent : p.muted);
    if (hasFocus()) {
        // An unselected chip has an outline, so its focus ring starts just inside it; a selected
        // one has none and takes the ring at the plate's edge.
        const double inset = m_selected ? 0 : metrics::line;
        drawFocusRing(painter, plate.adjusted(inset, inset, -inset, -inset), metrics::controlRadius - inset, p,
                      m_selected ? p.accent : p.ground);
    }
}

} // namespace panefit::ui
