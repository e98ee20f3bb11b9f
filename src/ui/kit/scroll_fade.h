#pragma once

// Long scrolled content does not end at a hard edge: while content lies above the visible part,
// the top edge fades into the surface colour (0.6 of the height); while content lies below, the
// bottom edge fades and a "More below" cue sits over it. Reaching an end fades that edge out over
// 0.15 s. The fades leave the 15-px scroll-bar strip uncovered, never take the pointer and are
// silent to accessibility.

#include "ui/kit/tokens.h"

#include <QGradientStops>
#include <QObject>

#include <array>

class QScrollArea;
class QWidget;

namespace panefit::ui {

class Tween;

struct ScrollEdges {
    bool above = false;
    bool below = false;
    friend bool operator==(const ScrollEdges&, const ScrollEdges&) = default;
};

// Which edges hide content, from the visible rectangle's top and bottom and the content's height.
// Within 1 px of an end counts as at the end.
ScrollEdges scrollEdges(double visibleTop, double visibleBottom, double contentHeight);

// A scroll area's vertical room as the fades see it: the scroll bar's range, the view's height
// and the heights of the two fades while they show (a fade shows while content lies beyond its
// edge, as scrollEdges() says). Content rows are counted from the content's top, which the view
// shows at `minimum`.
struct FadeRoom {
    int minimum = 0;
    int maximum = 0;
    int view = 0;
    int topFade = 0;
    int bottomFade = 0;
};

// Whether the content rows [top, bottom) stand whole in view at scroll `value`, clear of the
// fades that show there.
bool standsClear(const FadeRoom& room, int value, int top, int bottom);
// The scroll value nearest `from` at which [top, bottom) stands clear; `from` when none does (a
// control taller than the room between the fades).
int clearScrollValue(const FadeRoom& room, int from, int top, int bottom);
// Where a scroll by a step or a page, from `from` to `to`, comes to rest while a focused control
// spans [top, bottom): at `to` when the control stands clear there or lies wholly out of view;
// else on in the same direction to the first value where one of those holds; where the range
// ends first, at the value nearest `to` where it stands clear (`to` when none does).
int scrollPastFades(const FadeRoom& room, int from, int to, int top, int bottom);

// The gradient stops of the top fade (solid at the edge, clearing towards the content) and the
// bottom fade (clearing from the content towards a solid edge).
QGradientStops fadeTopStops(const QColor& color);
QGradientStops fadeBottomStops(const QColor& color);

// Laid over a scroll area: `surface` is the palette colour the content fades into, `cue` the
// colour of the "More below" cue; both are looked up in the area's scheme at paint time. A step
// or a page of the scroll bar (the keys that scroll the area: arrows, Page Up and Page Down)
// never leaves the focused control under a fade: the scroll goes on until the control stands
// clear or out of view (ui/kit/scroll_into_view.h brings a control that takes the focus clear).
class ScrollFade final : public QObject {
    Q_OBJECT
public:
    ScrollFade(QScrollArea* area, QColor Board::Palette::*surface, double height = 84,
               QColor Board::Palette::*cue = &Board::Palette::muted);

    ScrollEdges edges() const { return m_edges; }
    // The fades' opacities (0...1) as shown now.
    double topOpacity() const;
    double bottomOpacity() const;
    QWidget* topFade() const { return m_top; }
    QWidget* bottomFade() const { return m_bottom; }
    FadeRoom room() const;

    // The fade laid over `area`, if any.
    static ScrollFade* of(const QScrollArea& area);

    static constexpr double scrollBarStrip = 15;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();
    void keepFocusClear(int action);

    QScrollArea* m_area;
    double m_height;
    ScrollEdges m_edges;
    QWidget* m_top;
    QWidget* m_bottom;
    Tween* m_topFade;
    Tween* m_bottomFade;
};

} // namespace panefit::ui
