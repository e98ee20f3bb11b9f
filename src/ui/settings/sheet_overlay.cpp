#include "ui/settings/sheet_overlay.h"

#include "ui/kit/paint.h"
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

void SheetOverlay::present()
{
    place();
    show();
    raise();
    if (m_card)
        m_card->setFocus();
    else
        setFocus();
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
