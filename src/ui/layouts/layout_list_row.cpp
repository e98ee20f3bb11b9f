/*
 * Paints a two-line list entry by hand and turns its context menu into signals carrying the
 * layout's id. setRow() replaces the stored row, which the painting, tooltip, menu and
 * accessibility code read. dotRect() alone positions the edited dot, for both painting and
 * tooltip. A click does not toggle the checked state; it is set from the row data.
 */
#include "ui/layouts/layout_list_row.h"

#include "ui/kit/paint.h"
#include "ui/kit/return_press.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace panefit::ui {

namespace {
constexpr double padX = 13;
constexpr double padY = 8;
constexpr double symbolSide = 12;
constexpr double iconGap = 9;
constexpr double dotSize = 6;
constexpr double dotGap = 6;
constexpr double lineGap = 1;
// Kept free on top of padX, so the text ends 17 pixels before the right edge.
constexpr double trailingSpace = 4;

// Rounded up to whole pixels and without the font's leading. sizeHint() and paintEvent() both use
// it, so the painted lines fill exactly the height asked for.
double lineHeight(const QFont& font)
{
    const QFontMetricsF fm(font);
    return std::ceil(fm.ascent() + fm.descent());
}
} // namespace

LayoutListRow::LayoutListRow(const LayoutRow& row, QWidget* parent) : QAbstractButton(parent), m_row(row)
{
    setCheckable(true);
    setChecked(row.selected);
    // Reached with Tab, while a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    clickOnReturn(*this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refreshAccessibility();
}

void LayoutListRow::setRow(const LayoutRow& row)
{
    if (row == m_row)
        return;
    m_row = row;
    setChecked(row.selected);
    refreshAccessibility();
    update();
}

void LayoutListRow::refreshAccessibility()
{
    const QString name = QString::fromStdString(m_row.name);
    // Compared first, because setting an accessible name notifies assistive tools even when it is
    // unchanged.
    if (accessibleName() != name)
        setAccessibleName(name);
    const QString summary = QString::fromStdString(m_row.displaySummary);
    if (accessibleDescription() != summary)
        setAccessibleDescription(summary);
}

QSize LayoutListRow::sizeHint() const
{
    // With line heights of 16 and 13, for example, this gives 8 + 16 + 1 + 13 + 8 = 46.
    const double h = padY + lineHeight(Board::bodyMedium()) + lineGap + lineHeight(Board::monoSmall()) + padY;
    return QSize(226, static_cast<int>(h));
}

QSize LayoutListRow::minimumSizeHint() const { return QSize(2 * static_cast<int>(padX) + 40, sizeHint().height()); }

QRectF LayoutListRow::dotRect() const
{
    if (!m_row.edited)
        return {};
    const QFont nameFont = Board::bodyMedium();
    const QFontMetricsF fm(nameFont);
    const double textLeft = padX + symbolSide + iconGap;
    // Must match nameRoom in paintEvent(), or the dot drifts from the end of the painted name. The
    // text starts at 13 + 12 + 9 = 34, so a row 226 wide leaves 226 - 13 - 4 - 34 - 6 - 6 = 163
    // for the name.
    const double maxName = width() - padX - trailingSpace - textLeft - dotGap - dotSize;
    const QString name = fm.elidedText(QString::fromStdString(m_row.name), Qt::ElideRight, std::max(0.0, maxName));
    const double nameHeight = lineHeight(nameFont);
    const double x = textLeft + fm.horizontalAdvance(name) + dotGap;
    return QRectF(x, padY + (nameHeight - dotSize) / 2, dotSize, dotSize);
}

void LayoutListRow::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = m_row.selected;
    if (selected)
        fillShape(painter, rect(), 0, p.accent);

    const QFont nameFont = Board::bodyMedium();
    const QFont summaryFont = Board::monoSmall();
    const double nameHeight = lineHeight(nameFont);
    const double summaryHeight = lineHeight(summaryFont);
    const double blockTop = padY;
    const double blockHeight = nameHeight + lineGap + summaryHeight;

    // Selection wins over the warning colour, since orange would sit on the accent; the symbol's
    // shape still tells a disconnected layout apart.
    const QColor iconColor = selected ? p.onAccent : m_row.connected ? p.muted : Board::orange();
    const char* symbol = m_row.connected ? "display" : "display.trianglebadge.exclamationmark";
    painter.drawPixmap(QPointF(padX, blockTop + (blockHeight - symbolSide) / 2),
                       tintedSymbol(symbol, symbolSide, iconColor, devicePixelRatioF()));

    const double textLeft = padX + symbolSide + iconGap;
    const double textRight = width() - padX - trailingSpace;
    const QFontMetricsF nameMetrics(nameFont);
    // The dot's 12 pixels are taken off only while edited: at a width of 226 the name gets 163,
    // otherwise 175. In a very narrow row this goes negative, hence the clamps to zero.
    const double nameRoom = textRight - textLeft - (m_row.edited ? dotGap + dotSize : 0);
    const QString name =
        nameMetrics.elidedText(QString::fromStdString(m_row.name), Qt::ElideRight, std::max(0.0, nameRoom));
    painter.setFont(nameFont);
    painter.setPen(selected ? p.onAccent : p.fore);
    painter.drawText(QRectF(textLeft, blockTop, std::max(0.0, nameRoom), nameHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (m_row.edited) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? p.onAccent : p.accentType);
        painter.drawEllipse(dotRect());
    }

    const QFontMetricsF summaryMetrics(summaryFont);
    const QString summary = summaryMetrics.elidedText(QString::fromStdString(m_row.displaySummary), Qt::ElideRight,
                                                      std::max(0.0, textRight - textLeft));
    painter.setFont(summaryFont);
    painter.setPen(selected ? p.onAccent : p.faint);
    painter.drawText(QRectF(textLeft, blockTop + nameHeight + lineGap, std::max(0.0, textRight - textLeft), summaryHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, summary);

    // Drawn last so that it lies over the fill and the text, and inset by 2 pixels to stay inside
    // the row.
    if (hasFocus())
        drawFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), metrics::controlRadius, p,
                      selected ? p.accent : p.ground);
}

bool LayoutListRow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // For an edited row the 6-pixel dot is widened by 3 on each side, giving the pointer a
        // target of 12 by 12.
        if (dotRect().adjusted(-3, -3, 3, 3).contains(help->pos()))
            QToolTip::showText(help->globalPos(), QStringLiteral("Edited, not saved"), this);
        else
            QToolTip::hideText();
        // Reported as handled, so the base class does not put up a tooltip of its own.
        return true;
    }
    return QAbstractButton::event(event);
}

void LayoutListRow::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("layoutsPane.rowMenu"));
    // Copied because popup() returns at once: setRow() may put another layout into this row while
    // the menu is still open, and the action must go to the one that was clicked.
    const Uuid id = m_row.id;
    menu->addAction(QStringLiteral("Apply"), this, [this, id] { emit applyRequested(id); });
    menu->addAction(QStringLiteral("Duplicate"), this, [this, id] { emit duplicateRequested(id); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, id] { emit deleteRequested(id); });
    menu->popup(event->globalPos());
}

} // namespace panefit::ui
