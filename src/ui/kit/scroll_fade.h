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

// The gradient stops of the top fade (solid at the edge, clearing towards the content) and the
// bottom fade (clearing from the content towards a solid edge).
QGradientStops fadeTopStops(const QColor& color);
QGradientStops fadeBottomStops(const QColor& color);

// Laid over a scroll area: `surface` is the palette colour the content fades into, `cue` the
// colour of the "More below" cue; both are looked up in the area's scheme at paint time.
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

    static constexpr double scrollBarStrip = 15;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();

    QScrollArea* m_area;
    double m_height;
    ScrollEdges m_edges;
    QWidget* m_top;
    QWidget* m_bottom;
    Tween* m_topFade;
    Tween* m_bottomFade;
};

} // namespace panefit::ui
