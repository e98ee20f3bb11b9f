/*
 * Paints a tinted symbol, with a plate behind it while hovered or held and a ring around it while
 * focused. The look is worked out afresh in paintEvent() from the button's state, so the hover
 * handlers just record the pointer and ask for a repaint.
 */
#include "ui/layouts/symbol_button.h"

#include "ui/kit/paint.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"

#include <QPainter>

namespace panefit::ui {

namespace {
constexpr double symbolSize = 14;
}

SymbolButton::SymbolButton(std::string symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol))
{
    setToolTip(help);
    setAccessibleName(help);
    setFixedSize(sizeHint());
    // Reached by Tab alone: a mouse click leaves the focus where it was, for example in a text
    // field.
    setFocusPolicy(Qt::TabFocus);
    clickOnReturn(*this);
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : metrics::disabledOpacity);
    // Held wins over hovered: 0.3 against 0.15 opacity. A disabled button gets no plate.
    if (isEnabled() && (isDown() || m_hovered))
        fillShape(painter, rect(), metrics::controlRadius, withOpacity(p.control, isDown() ? 0.3 : 0.15));
    const qreal ratio = devicePixelRatioF();
    const QPixmap glyph = tintedSymbol(m_symbol, symbolSize, p.fore, ratio);
    // In the 28 x 24 frame this gives (7, 5).
    const QPointF at((width() - symbolSize) / 2, (height() - symbolSize) / 2);
    painter.drawPixmap(at, glyph);
    if (hasFocus())
        drawFocusRing(painter, rect(), metrics::controlRadius, p);
}

void SymbolButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SymbolButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace panefit::ui
