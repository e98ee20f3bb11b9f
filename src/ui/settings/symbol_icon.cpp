/*
 * Draws a named symbol centred in its box, with the colour chosen when painting. A set palette
 * member (`m_ink`) wins; when it is null, `m_fixed` is used.
 */
#include "ui/settings/symbol_icon.h"

#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"

#include <QPainter>

#include <cmath>

namespace panefit {

SymbolIcon::SymbolIcon(std::string name, double size, int box, QColor ui::Board::Palette::*ink, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_size(size), m_box(box), m_ink(ink)
{
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

SymbolIcon::SymbolIcon(std::string name, double size, int box, QColor fixed, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_size(size), m_box(box), m_fixed(fixed)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolIcon::setSymbol(std::string name, QColor ui::Board::Palette::*ink)
{
    m_name = std::move(name);
    m_ink = ink;
    update();
}

void SymbolIcon::setSymbol(std::string name, QColor fixed)
{
    m_name = std::move(name);
    // Without this reset an earlier palette ink would still win over the fixed colour.
    m_ink = nullptr;
    m_fixed = fixed;
    update();
}

QSize SymbolIcon::sizeHint() const
{
    // Rounded up so that a fractional size is not clipped: size 12.5 in a box of 14 gives 14×13.
    const int side = static_cast<int>(std::ceil(m_size));
    return QSize(std::max(m_box, side), side);
}

void SymbolIcon::paintEvent(QPaintEvent*)
{
    //   | (box - size) / 2 | symbol | (box - size) / 2 |   centred vertically as well
    const QColor color = m_ink ? ui::paletteOf(this).*m_ink : m_fixed;
    const QPixmap symbol = ui::tintedSymbol(m_name, m_size, color, devicePixelRatioF());
    if (symbol.isNull())
        return;
    QPainter painter(this);
    // The pixmap counts device pixels: 24 at ratio 2 is 12 wide, so a box of 14 leaves 1 on either
    // side.
    const QSizeF drawn = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    painter.drawPixmap(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), symbol);
}

} // namespace panefit
