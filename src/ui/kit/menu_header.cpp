/*
 * Lays out the mark and the word at the leading edge and paints the band beneath them in
 * scheme-independent Board colours.
 */
#include "ui/kit/menu_header.h"

#include "ui/kit/kit_label.h"
#include "ui/kit/paint.h"
#include "ui/kit/panefit_mark.h"

#include <QHBoxLayout>
#include <QPainter>

namespace panefit::ui {

MenuHeader::MenuHeader(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(13, 11, 13, 11);
    row->setSpacing(11);
    row->addWidget(new PanefitMark(30, true, this), 0, Qt::AlignVCenter);
    row->addWidget(new KickerText(QStringLiteral("PANEFIT"), TypeStep::banner, tracking::control, Ink::chalk, this), 0,
                   Qt::AlignVCenter);
    // The stretch takes up spare width; the fixed 12 px after it remains when there is none.
    row->addStretch(1);
    row->addSpacing(12);
    setMinimumWidth(minimumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Panefit"));
}

void MenuHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    fillShape(painter, rect(), 0, Board::ink());
    // Painted after the band, which would otherwise cover it: at height 52 it fills y 50 to 52.
    fillShape(painter, QRectF(0, height() - 2, width(), 2), 0, Board::accent());
}

} // namespace panefit::ui
