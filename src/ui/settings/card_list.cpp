#include "ui/settings/card_list.h"

#include "ui/kit/object_names.h"
#include "ui/kit/scroll_fade.h"

namespace panefit {

CardList::CardList(std::string_view view, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(ui::objectName(view, "list"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The column only holds the cards: Tab goes to their controls, and the list follows the
    // focused one into view.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(26, 0, 26, 24);
    m_layout->setSpacing(16);
    m_layout->addStretch(1);
    setWidget(m_column);
    new ui::ScrollFade(this, &ui::Board::Palette::ground, 84, &ui::Board::Palette::muted);
}

void CardList::addCard(QWidget* card)
{
    card->setParent(m_column);
    m_layout->insertWidget(m_layout->count() - 1, card);
}

} // namespace panefit
