/*
 * Paints a named symbol, tinted and centred in a fixed frame. The colour function runs again at
 * each paint, so it must not be empty.
 */
#include "ui/tour/tour_symbol.h"

#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"

#include <QPainter>

#include <cmath>

namespace panefit {

TourSymbol::TourSymbol(std::string_view name, double size, Colour colour, QSize frame, QWidget* parent)
    : QWidget(parent), m_name(name), m_size(size), m_colour(std::move(colour))
{
    const int side = static_cast<int>(std::ceil(size));
    // A default QSize is invalid and selects a square frame, rounded up so that a fractional size
    // still fits.
    m_frame = frame.isValid() ? frame : QSize(side, side);
    setFixedSize(m_frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor TourSymbol::colour() const { return m_colour(ui::paletteOf(this)); }

void TourSymbol::paintEvent(QPaintEvent*)
{
    // +---------------+
    // |   [ symbol ]  |   the symbol, `size` square, centred in the frame
    // +---------------+
    QPainter painter(this);
    const QPixmap pixmap = ui::tintedSymbol(m_name, m_size, colour(), devicePixelRatioF());
    // A size of 15 in a frame 22 wide starts at 3.5.
    const QPointF at((width() - m_size) / 2, (height() - m_size) / 2);
    painter.drawPixmap(at, pixmap);
}

} // namespace panefit
