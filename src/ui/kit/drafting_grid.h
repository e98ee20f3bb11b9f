#pragma once

// The faint square grid laid under whole windows: 1-px lines of the palette's `grid` every `step`
// pixels from the top-left corner, crossings no darker than the lines. It ignores the pointer.

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QWidget>

#include <vector>

namespace panefit::ui {

// The most lines drawn in each direction; a tiny step over a big window stops there.
inline constexpr std::size_t gridLineCap = 2048;

// The grid's lines over w x h: verticals at x = 0, step, 2 step ... while x <= w, then horizontals
// likewise. Nothing unless the step is finite and positive (a step of 0 would never advance).
std::vector<QLineF> gridLines(double width, double height, double step);

class DraftingGrid : public QWidget {
    Q_OBJECT
public:
    explicit DraftingGrid(double step, QWidget* parent = nullptr);

    double step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_step;
    QImage m_cache;
    QColor m_cacheColour;
    double m_cacheStep = 0;
};

} // namespace panefit::ui
