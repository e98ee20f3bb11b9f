/*
 * A one-line label that cuts its text with an ellipsis to fit its current width. The hints tell
 * the layout how much room it would like and can do with; painting elides afresh.
 */
#include "ui/settings/elided_text.h"

#include "ui/kit/scheme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace panefit {

ElidedText::ElidedText(const QString& text, ui::TypeStep step, ui::Ink ink, int widest, QWidget* parent)
    : QWidget(parent), m_text(text), m_ink(ink), m_widest(widest)
{
    setFont(ui::Board::font(step));
    // The full text, so assistive tools read what the ellipsis hides.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString ElidedText::shownText() const
{
    // Line breaks and tabs in a title would otherwise start new lines or gaps.
    QString line = m_text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideRight, width());
}

QSize ElidedText::sizeHint() const
{
    const QFontMetrics m = fontMetrics();
    int w = m.horizontalAdvance(m_text) + 1;
    // Zero or less means no cap; with a cap of 120, a text 300 px wide asks for 120.
    if (m_widest > 0)
        w = std::min(w, m_widest);
    return QSize(w, m.height());
}

QSize ElidedText::minimumSizeHint() const
{
    const QFontMetrics m = fontMetrics();
    // Lets the layout squeeze a long text down to about one letter and the ellipsis, while a
    // shorter text never demands more than its own hint.
    return QSize(std::min(sizeHint().width(), m.horizontalAdvance(QStringLiteral("W…"))), m.height());
}

void ElidedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(ui::inkColor(ui::paletteOf(this), m_ink));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

} // namespace panefit
