/*
 * Paints a rounded plate and a pencil around the line edit that the base class supplies, and
 * leaves the editing of the text to that class. The constructor reserves room for the pencil in
 * the layout margins, and both size hints and paintEvent() work from the same constants, so these
 * places must change together.
 */
#include "ui/layouts/layout_name_box.h"

#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"

#include <QLayout>
#include <QLineEdit>
#include <QPainter>

namespace panefit::ui {

namespace {
constexpr int padX = 11;
constexpr int padY = 6;
constexpr int pencilGap = 8;
constexpr double pencilSize = 13;
constexpr int namePixels = 20;
constexpr double focusedLine = 2;
} // namespace

LayoutNameBox::LayoutNameBox(QWidget* parent) : BoardField(QStringLiteral("Name"), TypeStep::title, Qt::AlignLeft, std::nullopt, parent)
{
    // The page titles' condensed bold face, at the name's size.
    QFont font = Board::font(TypeStep::title);
    font.setPixelSize(namePixels);
    entry()->setFont(font);
    // The pencil is painted, not laid out, so the right margin keeps the text clear of it: 11 + 8
    // + 13 = 32 px.
    layout()->setContentsMargins(padX, padY, padX + pencilGap + static_cast<int>(pencilSize), padY);
    setToolTip(QStringLiteral("Rename this layout"));
}

QSize LayoutNameBox::sizeHint() const
{
    const QSize text = entry()->sizeHint();
    return QSize(text.width() + 2 * padX + pencilGap + static_cast<int>(pencilSize), text.height() + 2 * padY);
}

// 70 px at the narrowest; less margins of 11 and 32, that leaves 27 for the text.
QSize LayoutNameBox::minimumSizeHint() const { return QSize(2 * padX + pencilGap + 40, sizeHint().height()); }

void LayoutNameBox::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = rect();
    fillShape(painter, plate, metrics::controlRadius, p.raised);
    const bool focused = entry()->hasFocus();
    strokeInside(painter, plate, metrics::controlRadius, focused ? p.accentType : p.control,
                 focused ? focusedLine : metrics::line);
    const QPointF at(width() - padX - pencilSize, (height() - pencilSize) / 2);
    painter.drawPixmap(at, tintedSymbol("pencil", pencilSize, focused ? p.accentType : p.muted, devicePixelRatioF()));
}

} // namespace panefit::ui
