/*
 * Lays out and paints the settings card and the rule between its rows. The card's outer column has
 * no margins of its own: head and body each bring theirs, and addWidget() appends to the body
 * alone. Colours are looked up at each paint, so a change of scheme needs a repaint and no new
 * widgets.
 */
#include "ui/kit/sheet.h"

#include "ui/kit/kit_label.h"
#include "ui/kit/scheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace panefit::ui {

Sheet::Sheet(const QString& kicker, std::optional<QString> note, std::optional<QString> dimension, double spacing,
             QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* head = new QVBoxLayout;
    head->setContentsMargins(16, 13, 16, 11);
    head->setSpacing(3);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_kicker = new KickerText(kicker, TypeStep::kicker, tracking::kicker, Ink::accentType, this);
    row->addWidget(m_kicker, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (dimension) {
        m_dimension = new KitLabel(*dimension, TypeStep::monoSmall, Ink::faint, this);
        row->addWidget(m_dimension, 0, Qt::AlignVCenter);
    }
    head->addLayout(row);
    if (note) {
        // Created only when given, so note(), like dimension(), returns null on a card without
        // one.
        m_note = new KitLabel(*note, TypeStep::caption, Ink::muted, this);
        m_note->setWordWrap(true);
        head->addWidget(m_note);
    }
    outer->addLayout(head);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(16, 0, 16, 14);
    // Layout spacing is whole pixels, and the cast drops the fraction: 12.5 becomes 12.
    m_body->setSpacing(static_cast<int>(spacing));
    outer->addLayout(m_body);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void Sheet::addWidget(QWidget* widget) { m_body->addWidget(widget); }

void Sheet::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    fillShape(painter, rect(), 0, p.sheet);
    // Drawn after the face, because the line lies inside the same rectangle and the fill would
    // cover it.
    strokeInside(painter, rect(), 0, p.edge);
}

SheetRule::SheetRule(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SheetRule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    fillShape(painter, QRectF(0, 2, width(), 1), 0, paletteOf(this).hairline);
}

} // namespace panefit::ui
