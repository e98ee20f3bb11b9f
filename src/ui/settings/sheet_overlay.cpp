#include "ui/settings/sheet_overlay.h"

#include "ui/kit/paint.h"
#include "ui/kit/reading_order.h"
#include "ui/kit/scheme.h"
#include "ui/kit/tokens.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace panefit {

SheetOverlay::SheetOverlay(QWidget* window) : QWidget(window)
{
    setFocusPolicy(Qt::StrongFocus);
    hide();
    window->installEventFilter(this);
    place();
}

void SheetOverlay::setCard(QWidget* card)
{
    if (m_card)
        m_card->deleteLater();
    m_card = card;
    if (card) {
        card->setParent(this);
        card->show();
    }
    place();
}

void SheetOverlay::present(QWidget* focus)
{
    // A sheet shown again over itself (a new card) keeps the control from before the first.
    if (QWidget* before = window()->focusWidget(); before != this && !isAncestorOf(before))
        m_before = before;
    place();
    show();
    raise();
    if (focus)
        focus->setFocus(Qt::TabFocusReason);
    else if (!m_card || !ui::focusFirstInReadingOrder(*m_card))
        (m_card ? m_card : this)->setFocus();
}

void SheetOverlay::place()
{
    if (QWidget* window = parentWidget())
        setGeometry(window->rect());
    if (!m_card)
        return;
    const QSize hint = m_card->sizeHint();
    int height = m_card->hasHeightForWidth() ? m_card->heightForWidth(hint.width()) : hint.height();
    height = std::max(height, hint.height());
    const QSize size(std::min(hint.width(), width()), std::min(height, this->height()));
    m_card->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height > this->height() ? 0 : (this->height() - size.height()) / 3)), size));
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return false;
}

bool SheetOverlay::event(QEvent* event)
{
    // A key that a window shortcut (the menu bar's, the page's undo) would take is offered to
    // the sheet first: accepted here, it reaches the focused control as a key press, and what
    // the card's controls leave ends in keyPressEvent below.
    if (event->type() == QEvent::ShortcutOverride && isVisible()) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool SheetOverlay::focusNextPrevChild(bool next)
{
    // Hidden: Qt is moving the focus off the sheet that went. It goes back where it was before
    // the sheet came, when that control can still take it; else on along the window's chain.
    if (!isVisible()) {
        QWidget* before = m_before.data();
        m_before.clear();
        if (before && before->isVisible() && before->isEnabled() && before->focusPolicy() != Qt::NoFocus) {
            before->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return QWidget::focusNextPrevChild(next);
    }
    // While shown, Tab and Shift+Tab go round the card's own controls, in reading order.
    if (!ui::focusNextInReadingOrder(*this, next))
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SheetOverlay::paintEvent(QPaintEvent*)
{
    //   scrim over the window; the card's 1-px edge just outside it
    QPainter p(this);
    p.fillRect(rect(), ui::withOpacity(ui::Board::ink(), 0.38));
    if (m_card)
        ui::strokeInside(p, QRectF(m_card->geometry().adjusted(-1, -1, 1, 1)), 0, ui::paletteOf(this).edge);
}

void SheetOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (onEscape)
            onEscape();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onReturn) {
        onReturn();
        return;
    }
    // Other keys stay with the sheet: the page beneath is out of reach while it is shown.
    event->accept();
}

void SheetOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }

} // namespace panefit
