/*
 * Wraps a frameless line edit in a plate that this widget paints itself. Focus and typing belong
 * to the inner entry, while the outline, the focus ring and the entry's colours are handled here,
 * so the two are tied together by a focus proxy, an event filter and forwarded signals. A palette
 * change on the field is translated into a new palette for the entry.
 */
#include "ui/kit/board_field.h"

#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace panefit::ui {

BoardField::BoardField(const QString& prompt, TypeStep font, Qt::Alignment alignment, std::optional<int> width,
                       QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_width(width)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(7, 4, 7, 4);
    layout->addWidget(m_edit);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(prompt);
    m_edit->setFont(Board::font(font));
    m_edit->setAlignment(alignment);
    // The plate draws its own focus ring, so the native macOS one around the entry is turned off.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus lands on the entry and not on this widget, so its focus events are watched to know
    // when the plate needs repainting.
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);
    if (m_width)
        setFixedWidth(*m_width);
    setSizePolicy(m_width ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    // QLineEdit emits textEdited for the user's edits but not for its own setText, which keeps
    // programmatic changes from coming back as edits.
    connect(m_edit, &QLineEdit::textEdited, this, &BoardField::textEdited);
    connect(m_edit, &QLineEdit::returnPressed, this, &BoardField::submitted);
    refreshEntryPalette();
}

QString BoardField::text() const { return m_edit->text(); }

void BoardField::setText(const QString& text)
{
    if (m_edit->text() != text)
        m_edit->setText(text);
}

QSize BoardField::sizeHint() const
{
    const QSize entry = m_edit->sizeHint();
    // The 14 and 8 are the layout's margins, 7 + 7 and 4 + 4; change them together. A fixed width
    // replaces the entry's own width, margins included.
    return QSize(m_width.value_or(entry.width() + 14), entry.height() + 8);
}

void BoardField::paintEvent(QPaintEvent*)
{
    const Board::Palette& p = paletteOf(this);
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : metrics::disabledOpacity);
    const QRectF plate = rect();
    fillShape(painter, plate, metrics::controlRadius, p.raised);
    if (m_edit->hasFocus())
        drawFocusRing(painter, plate, metrics::controlRadius, p, p.raised, metrics::focusLine);
    else
        strokeInside(painter, plate, metrics::controlRadius, p.control, metrics::line);
}

void BoardField::mousePressEvent(QMouseEvent* event)
{
    // Presses on the margins around the entry arrive here, and are turned into focus for the
    // entry.
    m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void BoardField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshEntryPalette();
}

bool BoardField::eventFilter(QObject* watched, QEvent* event)
{
    // The update is only scheduled, so by the time the plate is painted hasFocus() gives the new
    // state. The event itself is passed on, and the entry still handles it.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void BoardField::refreshEntryPalette()
{
    // The plate is the field's own; the entry shows the tokens' text and selection colours.
    const Board::Palette& p = paletteOf(this);
    QPalette q = m_edit->palette();
    const QColor wanted[] = {Qt::transparent, p.fore, p.faint, p.accent, p.onAccent};
    const QColor disabled[] = {Qt::transparent, p.faint, p.faint, p.control, p.onAccent};
    const QPalette::ColorRole roles[] = {QPalette::Base, QPalette::Text, QPalette::PlaceholderText,
                                         QPalette::Highlight, QPalette::HighlightedText};
    // Compares before writing, so that an unchanged set of colours does not put the entry through
    // another palette change. Inactive is not compared because it is written with the same colours
    // as Active.
    bool same = true;
    for (int i = 0; i < 5; ++i)
        same = same && q.color(QPalette::Active, roles[i]) == wanted[i] &&
               q.color(QPalette::Disabled, roles[i]) == disabled[i];
    if (same)
        return;
    for (int i = 0; i < 5; ++i) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            q.setColor(group, roles[i], wanted[i]);
        q.setColor(QPalette::Disabled, roles[i], disabled[i]);
    }
    m_edit->setPalette(q);
}

} // namespace panefit::ui
