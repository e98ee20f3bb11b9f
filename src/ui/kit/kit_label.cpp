#include "ui/kit/kit_label.h"

#include "ui/kit/scheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace panefit::ui {

KitLabel::KitLabel(const QString& text, TypeStep step, Ink ink, QWidget* parent)
    : QLabel(parent), m_ink(ink)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(Board::font(step));
    refreshColour();
    followDirection();
}

void KitLabel::followDirection()
{
    // QLabel aligns plain text by the text's own direction, so Latin words would keep to the left
    // of a right-to-left window. A label left at its leading edge (the default) follows the
    // window instead; one its caller centred or placed keeps that.
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    const bool leading = m_mirroredLeading ? h == (Qt::AlignRight | Qt::AlignAbsolute) : h == Qt::AlignLeft;
    if (!leading) {
        m_mirroredLeading = false;
        return;
    }
    m_mirroredLeading = isRightToLeft();
    const Qt::Alignment v = alignment() & Qt::AlignVertical_Mask;
    setAlignment(v | (m_mirroredLeading ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft));
}

void KitLabel::setInk(Ink ink)
{
    m_ink = ink;
    refreshColour();
}

void KitLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        refreshColour();
    if (event->type() == QEvent::LayoutDirectionChange)
        followDirection();
}

void KitLabel::showEvent(QShowEvent* event)
{
    refreshColour();
    QLabel::showEvent(event);
}

bool applyInk(QWidget* widget, Ink ink)
{
    const QColor wanted = inkColor(paletteOf(widget), ink);
    if (widget->palette().color(QPalette::WindowText) == wanted && widget->palette().color(QPalette::Text) == wanted)
        return false;
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, wanted);
    p.setColor(QPalette::Text, wanted);
    widget->setPalette(p);
    return true;
}

void KitLabel::refreshColour() { applyInk(this, m_ink); }

KickerText::KickerText(const QString& text, TypeStep step, double tracking, Ink ink, QWidget* parent)
    : QWidget(parent), m_text(capitals(text)), m_step(step), m_tracking(tracking), m_ink(ink)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void KickerText::setText(const QString& text)
{
    m_text = capitals(text);
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void KickerText::setInk(Ink ink)
{
    m_ink = ink;
    update();
}

QSize KickerText::sizeHint() const
{
    const QFont f = Board::font(m_step);
    const QFontMetricsF fm(trackedFont(f, m_tracking));
    return QSize(static_cast<int>(std::ceil(trackedWidth(f, m_tracking, m_text))),
                 static_cast<int>(std::ceil(fm.ascent() + fm.descent())));
}

int KickerText::baseline() const
{
    return static_cast<int>(std::round(QFontMetricsF(Board::font(m_step)).ascent()));
}

void KickerText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = trackedFont(Board::font(m_step), m_tracking);
    painter.setFont(f);
    painter.setPen(inkColor(paletteOf(this), m_ink));
    // The words keep their own order whatever way the interface runs ("SET." ends with its full
    // stop); the line stands at the leading edge.
    painter.setLayoutDirection(Qt::LayoutDirectionAuto);
    const int x = isRightToLeft() ? std::max(0, width() - sizeHint().width()) : 0;
    painter.drawText(QPointF(x, QFontMetricsF(f).ascent()), m_text);
}

} // namespace panefit::ui
