/*
 * Condenses the model's state into one sentence and draws it beside a coloured dot. statusInputs
 * takes a snapshot of the model, from which statusLine derives the text and isReady the dot's
 * colour. The view keeps only these two results, so it does not follow the model: setStatus has to
 * be called again after a change.
 */
#include "ui/kit/app_status.h"

#include "model/app_model.h"

namespace panefit::ui {

StatusInputs statusInputs(const AppModel& model)
{
    StatusInputs inputs;
    inputs.trusted = model.accessibilityTrusted();
    for (const auto& running : model.competitors())
        inputs.competitorNames.emplace_back(running.first.name);
    inputs.unregistered = model.unregistered().size();
    inputs.notices = model.notices().size();
    return inputs;
}

// The first condition that holds wins: without trust, two refused shortcuts go unmentioned until
// trust is given.
std::string statusLine(const StatusInputs& inputs)
{
    if (!inputs.trusted)
        return "Waiting on control of other windows";
    if (!inputs.competitorNames.empty())
        return inputs.competitorNames.front() + " is also running";
    // The tray menu counts the refused shortcuts; the line agrees with it.
    if (inputs.unregistered == 1)
        return "A shortcut is not working";
    if (inputs.unregistered > 1)
        return std::to_string(inputs.unregistered) + " shortcuts are not working";
    return "Ready";
}

// Notices count here although statusLine has no words for them, so the dot depends on more than
// the sentence.
bool isReady(const StatusInputs& inputs)
{
    return inputs.trusted && inputs.competitorNames.empty() && inputs.notices == 0 && inputs.unregistered == 0;
}

} // namespace panefit::ui

#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace panefit::ui {

namespace {
constexpr double dot = 7;
constexpr double gap = 8;
} // namespace

StatusLineView::StatusLineView(bool onInk, QWidget* parent) : QWidget(parent), m_onInk(onInk)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Gives the line and the dot a value before the first real status arrives.
    setStatus(StatusInputs{});
}

void StatusLineView::setStatus(const StatusInputs& inputs)
{
    m_line = QString::fromStdString(statusLine(inputs));
    m_ready = isReady(inputs);
    setAccessibleName(m_line);
    // The size hint depends on the text, so the layout must ask for it again; update() alone would
    // repaint at the old width.
    updateGeometry();
    update();
}

QSize StatusLineView::sizeHint() const
{
    // Must be the font that paintEvent uses. Rounding up keeps a fraction of a pixel from eliding
    // the text at its preferred width.
    const QFontMetricsF fm(Board::monoSmall());
    return QSize(static_cast<int>(std::ceil(dot + gap + fm.horizontalAdvance(m_line))),
                 static_cast<int>(std::ceil(std::max(dot, fm.ascent() + fm.descent()))));
}

void StatusLineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_ready ? Board::green() : Board::orange());
    painter.drawEllipse(QRectF(0, (height() - dot) / 2, dot, dot));
    const QFont f = Board::monoSmall();
    const QFontMetricsF fm(f);
    painter.setFont(f);
    painter.setPen(m_onInk ? Board::chalk2() : paletteOf(this).muted);
    // Below 15 pixels (dot plus gap) the room for text would turn negative, so it is held at 0.
    const QString shown = fm.elidedText(m_line, Qt::ElideRight, std::max(0.0, width() - dot - gap));
    // drawText takes the baseline: with height 20, ascent 11 and descent 3 it lies at (20 - 14) /
    // 2 + 11 = 14.
    painter.drawText(QPointF(dot + gap, (height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent()), shown);
}

} // namespace panefit::ui
