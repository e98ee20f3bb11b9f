/*
 * Lays two fading bands over a scroll area's top and bottom edges and keeps keyboard scrolling
 * from leaving the focused control half under one. Scroll bar signals and resize events lead to
 * refresh, which works out the edges with content beyond them and animates the bands. Scroll bar
 * steps also pass through keepFocusClear, which may change the target position before the bar
 * takes it. Both paths share scrollEdges, and placing and clearing share room(), so the scroll
 * arithmetic agrees with the bands as they settle.
 */
#include "ui/kit/scroll_fade.h"

#include "ui/kit/animation.h"
#include "ui/kit/paint.h"
#include "ui/kit/scheme.h"
#include "ui/kit/symbols.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <optional>

namespace panefit::ui {

// One pixel of slack at each end counts as being at the end. With content 1000 high, a visible
// bottom of 999 shows no lower fade and 998 does.
ScrollEdges scrollEdges(double visibleTop, double visibleBottom, double contentHeight)
{
    return ScrollEdges{visibleTop > 1.0, visibleBottom < contentHeight - 1.0};
}

// `top` and `bottom` are in content coordinates, `bottom` one past the control. A fade takes room
// only while there is content beyond its edge, so the first control is clear at the minimum even
// though the band would cover it elsewhere. With a range of 0 to 600, a view of 400 and a lower
// fade of 28, a control at 420 to 450 is hidden in part at value 60 (clear down to 432) and clear
// at 78.
bool standsClear(const FadeRoom& room, int value, int top, int bottom)
{
    const int visibleTop = value - room.minimum;
    const ScrollEdges edges =
        scrollEdges(visibleTop, visibleTop + room.view, room.maximum - room.minimum + room.view);
    return top >= visibleTop + (edges.above ? room.topFade : 0) &&
           bottom <= visibleTop + room.view - (edges.below ? room.bottomFade : 0);
}

namespace {

bool outOfView(const FadeRoom& room, int value, int top, int bottom)
{
    const int visibleTop = value - room.minimum;
    return bottom <= visibleTop || top >= visibleTop + room.view;
}

// The scroll value nearest `from` at which [top, bottom) stands clear, if any does. The range is a
// few thousand pixels at most: the nearest values are simply tried in turn.
std::optional<int> nearestClear(const FadeRoom& room, int from, int top, int bottom)
{
    // No two values in the range lie farther apart than its length, so a start inside the range
    // reaches all of them.
    for (int distance = 0; distance <= room.maximum - room.minimum; ++distance) {
        // On a tie the smaller value wins, as it is tried first.
        for (const int value : {from - distance, from + distance}) {
            if (value >= room.minimum && value <= room.maximum && standsClear(room, value, top, bottom))
                return value;
        }
    }
    return std::nullopt;
}

} // namespace

int clearScrollValue(const FadeRoom& room, int from, int top, int bottom)
{
    return nearestClear(room, from, top, bottom).value_or(from);
}

// Moves a scroll target on until the control is either clear of the fades or wholly gone, in the
// direction of travel, so repeated steps cannot get stuck on the control. With the numbers at
// standsClear, going down from 40 to 60 ends at 78, while going up from 100 to 60 ends at 20,
// where the control has just left the view.
int scrollPastFades(const FadeRoom& room, int from, int to, int top, int bottom)
{
    if (to == from || standsClear(room, to, top, bottom) || outOfView(room, to, top, bottom))
        return to;
    // Wherever a control taller than the room between the fades shows, one covers part of it:
    // the scroll goes where it was sent.
    const std::optional<int> back = nearestClear(room, to, top, bottom);
    if (!back)
        return to;
    const int step = to > from ? 1 : -1;
    for (int value = to + step; value >= room.minimum && value <= room.maximum; value += step) {
        if (standsClear(room, value, top, bottom) || outOfView(room, value, top, bottom))
            return value;
    }
    // The range ended before either state was reached, so this is the one case that may turn back
    // against the direction of travel.
    return *back;
}

QGradientStops fadeTopStops(const QColor& c)
{
    return {{0.0, withOpacity(c, 1.0)}, {0.14, withOpacity(c, 1.0)}, {0.55, withOpacity(c, 0.6)}, {1.0, withOpacity(c, 0.0)}};
}

// The top stops mirrored: 0.14 becomes 0.86 and 0.55 becomes 0.45, so both bands are solid at the
// outer edge and clear towards the content.
QGradientStops fadeBottomStops(const QColor& c)
{
    return {{0.0, withOpacity(c, 0.0)}, {0.45, withOpacity(c, 0.6)}, {0.86, withOpacity(c, 1.0)}, {1.0, withOpacity(c, 1.0)}};
}

namespace {

// One band, painted at its tween's current value. The colours are kept as pointers to palette
// members and resolved at each paint, so they follow a change of scheme. The constructor hands the
// tween back through `fade`, which lets ScrollFade drive and read the same value the band paints
// with.
class FadeBand final : public QWidget {
public:
    FadeBand(QWidget* parent, bool top, QColor Board::Palette::*surface, QColor Board::Palette::*cue, Tween*& fade)
        : QWidget(parent), m_top(top), m_surface(surface), m_cue(cue)
    {
        // Clicks and wheel turns go through to the content underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        fade = new Tween(this, 0);
        m_fade = fade;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double o = m_fade->value();
        if (o <= 0)
            return;
        const Board::Palette& p = paletteOf(this);
        QPainter painter(this);
        painter.setOpacity(o);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setStops(m_top ? fadeTopStops(p.*m_surface) : fadeBottomStops(p.*m_surface));
        painter.fillRect(rect(), gradient);
        if (m_top)
            return;
        // The cue: "More below" and a down chevron, 9 px above the bottom, 15 px from the right.
        const QFont f = Board::monoSmall();
        const QFontMetricsF fm(f);
        const QString text = QStringLiteral("More below");
        const double chevron = 10;
        const double textWidth = fm.horizontalAdvance(text);
        const double right = width() - 15;
        const double rowHeight = std::max(fm.ascent() + fm.descent(), chevron);
        const double top = height() - 9 - rowHeight;
        const QColor cue = p.*m_cue;
        painter.setFont(f);
        painter.setPen(cue);
        // drawText takes the baseline, hence the added ascent. In a band 28 high with ascent 9 and
        // descent 3, the row is 12 high and starts at 7, so the baseline is at 16.
        painter.drawText(QPointF(right - chevron - 5 - textWidth, top + (rowHeight - (fm.ascent() + fm.descent())) / 2 + fm.ascent()),
                         text);
        painter.drawImage(QPointF(right - chevron, top + (rowHeight - chevron) / 2),
                          tinted(symbolImage("chevron.down", chevron, devicePixelRatioF()), cue));
    }

private:
    bool m_top;
    QColor Board::Palette::*m_surface;
    QColor Board::Palette::*m_cue;
    Tween* m_fade = nullptr;
};

} // namespace

ScrollFade::ScrollFade(QScrollArea* area, QColor Board::Palette::*surface, double height, QColor Board::Palette::*cue)
    : QObject(area), m_area(area), m_height(height)
{
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The bands are children of the area, not of its content, so they stay put while the content
    // scrolls.
    m_top = new FadeBand(area, true, surface, cue, m_topFade);
    m_bottom = new FadeBand(area, false, surface, cue, m_bottomFade);
    area->installEventFilter(this);
    area->viewport()->installEventFilter(this);
    if (area->widget())
        area->widget()->installEventFilter(this);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &ScrollFade::refresh);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollFade::refresh);
    connect(area->verticalScrollBar(), &QScrollBar::actionTriggered, this, &ScrollFade::keepFocusClear);
    place();
    refresh();
}

// Works because the constructor parents the fade directly to its area; null when the area has
// none.
ScrollFade* ScrollFade::of(const QScrollArea& area)
{
    return area.findChild<ScrollFade*>(QString(), Qt::FindDirectChildrenOnly);
}

// The upper fade is 0.6 of the lower: a height of 28 gives 17 and 28.
FadeRoom ScrollFade::room() const
{
    const QScrollBar* bar = m_area->verticalScrollBar();
    return {bar->minimum(), bar->maximum(), m_area->viewport()->height(), static_cast<int>(std::round(m_height * 0.6)),
            static_cast<int>(std::round(m_height))};
}

void ScrollFade::keepFocusClear(int action)
{
    // Steps and pages only: a drag of the thumb or a turn of the wheel goes where the pointer
    // takes it.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum: break;
    default: return;
    }
    const QWidget* focus = QApplication::focusWidget();
    const QWidget* content = m_area->widget();
    // mapTo below needs `content` to be an ancestor of the focused widget, which this check
    // ensures.
    if (!focus || !content || !content->isAncestorOf(focus))
        return;
    // The scroll bar holds the position it is about to take; it takes the one set here instead.
    QScrollBar* bar = m_area->verticalScrollBar();
    const int top = focus->mapTo(content, QPoint(0, 0)).y();
    // During this signal value() is still the old position and sliderPosition() the requested one,
    // which gives the direction of travel.
    bar->setSliderPosition(scrollPastFades(room(), bar->value(), bar->sliderPosition(), top, top + focus->height()));
}

double ScrollFade::topOpacity() const { return m_topFade->value(); }
double ScrollFade::bottomOpacity() const { return m_bottomFade->value(); }

bool ScrollFade::eventFilter(QObject* watched, QEvent* event)
{
    // A filter runs before the watched widget handles the event, so the area's own resize arrives
    // before its viewport is laid out. The viewport's resize then brings the final geometry, which
    // is why both are watched.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        place();
        refresh();
    }
    return QObject::eventFilter(watched, event);
}

void ScrollFade::place()
{
    const QRect view = m_area->viewport()->geometry();
    // The viewport already stops at the scroll bar; the strip is kept clear in any case.
    const int fadeWidth = std::max(0, std::min(view.width(), m_area->width() - view.left() - static_cast<int>(scrollBarStrip)));
    const FadeRoom fades = room();
    m_top->setGeometry(view.left(), view.top(), fadeWidth, fades.topFade);
    // QRect::bottom() is the last row inside, hence the + 1: a view of 400 from 0 with a fade of
    // 28 puts the band at 372 to 399.
    m_bottom->setGeometry(view.left(), view.bottom() + 1 - fades.bottomFade, fadeWidth, fades.bottomFade);
    m_top->raise();
    m_bottom->raise();
}

void ScrollFade::refresh()
{
    const QScrollBar* bar = m_area->verticalScrollBar();
    const double top = bar->value();
    const double visible = m_area->viewport()->height();
    // Rebuilds the content height from the scroll range: 600 of range plus 400 visible is 1000.
    // With no range it equals the view, and neither fade shows.
    const double content = bar->maximum() - bar->minimum() + visible;
    const ScrollEdges edges = scrollEdges(top - bar->minimum(), top - bar->minimum() + visible, content);
    // Scrolling on between the ends changes neither edge, so a running animation is not started
    // again at each pixel.
    if (edges == m_edges)
        return;
    m_edges = edges;
    m_topFade->animateTo(edges.above ? 1.0 : 0.0, durations::edgeFade);
    m_bottomFade->animateTo(edges.below ? 1.0 : 0.0, durations::edgeFade);
}

} // namespace panefit::ui
