/*
 * Draws a dimension line around a frameless QLineEdit and turns what is typed there into a
 * fraction. Values come in through setValue, which remembers them in m_value and writes the
 * percent text; they go out through `commit` when Return is pressed. The box paints just its text:
 * plate, rules, ticks and focus outline come from paintEvent, which finds the plate through
 * boxPlate as resizeEvent does.
 */
#include "ui/layouts/dimension_field.h"

#include "model/percent_text.h"
#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace panefit::ui {

namespace {
constexpr int boxWidth = 30 + 2 * 5; // the number and its side padding
constexpr int tickHeight = 9;
} // namespace

DimensionField::DimensionField(QWidget* parent) : QWidget(parent), m_box(new QLineEdit(this))
{
    m_box->setFrame(false);
    m_box->setFont(Board::font(TypeStep::monoSmall));
    m_box->setAlignment(Qt::AlignCenter);
    m_box->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_box->setToolTip(QStringLiteral("Type a percent and press Return; the next column along absorbs the difference."));
    // Focus goes to the inner box, not to this widget, so its focus changes have to be watched
    // from outside.
    m_box->installEventFilter(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_box, &QLineEdit::returnPressed, this, [this] {
        // Text handed back by submitPercent replaces what was typed; without any, the box is left
        // as it is.
        if (const auto held = submitPercent(m_box->text().toStdString(), false, commit, m_value))
            m_box->setText(QString::fromStdString(*held));
    });
    refreshBoxColours();
}

void DimensionField::setValue(double fraction)
{
    // Skipping an unchanged value keeps a half-typed number alive through a refresh. NaN does not
    // equal itself, so it needs its own test or it would rewrite the box every time.
    if (m_value && (*m_value == fraction || (std::isnan(*m_value) && std::isnan(fraction))))
        return;
    m_value = fraction;
    m_box->setText(QString::fromStdString(percentText(fraction)));
}

QSize DimensionField::sizeHint() const { return QSize(boxWidth, m_box->sizeHint().height() + 4); }
QSize DimensionField::minimumSizeHint() const { return sizeHint(); }

QRect DimensionField::boxPlate() const
{
    const int h = m_box->sizeHint().height() + 4;
    return QRect((width() - boxWidth) / 2, (height() - h) / 2, boxWidth, h);
}

void DimensionField::resizeEvent(QResizeEvent*)
{
    // Takes off the padding boxPlate added, 5 at either side and 2 above and below, leaving 30 for
    // the number.
    m_box->setGeometry(boxPlate().adjusted(5, 2, -5, -2));
}

void DimensionField::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    const QRect plate = boxPlate();
    const double middle = height() / 2.0;
    // Ticks at both ends, rules from them to the box.
    fillShape(painter, QRectF(0, middle - tickHeight / 2.0, 1, tickHeight), 0, p.faint);
    fillShape(painter, QRectF(width() - 1, middle - tickHeight / 2.0, 1, tickHeight), 0, p.faint);
    painter.setOpacity(0.55);
    // QRect::right() is left + width - 1. At width 100 the plate covers 30 to 69, so this rule
    // runs from 1 for 29 pixels and the other from 70 for 29, up to the tick at 99.
    fillShape(painter, QRectF(1, std::floor(middle), std::max(0, plate.left() - 1), 1), 0, p.faint);
    fillShape(painter, QRectF(plate.right() + 1, std::floor(middle), std::max(0, width() - 1 - plate.right() - 1), 1), 0,
              p.faint);
    painter.setOpacity(1);
    fillShape(painter, plate, 3, p.sheet);
    if (m_box->hasFocus())
        strokeInside(painter, plate, 3, p.accentType);
}

void DimensionField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshBoxColours();
}

bool DimensionField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        refreshBoxColours();
        update();
    }
    // The event is passed on, so the box still handles its focus change.
    return QWidget::eventFilter(watched, event);
}

void DimensionField::refreshBoxColours()
{
    const Board::Palette& p = paletteOf(this);
    QPalette q = m_box->palette();
    const QColor text = m_box->hasFocus() ? p.fore : p.faint;
    if (q.color(QPalette::Text) == text && q.color(QPalette::Base) == Qt::transparent)
        return;
    // All three groups are set, so the text keeps its colour when the window goes inactive. The
    // transparent base lets the painted plate show through.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        q.setColor(group, QPalette::Text, text);
        q.setColor(group, QPalette::Base, Qt::transparent);
    }
    m_box->setPalette(q);
}

} // namespace panefit::ui
