#pragma once

// The kit's slider for a number in a closed range with a fixed step: a 4-px `control` track
// inset by half a thumb, an accent fill from the leading edge to the thumb's centre, and an
// 18-px white thumb outlined in `control` (2 px of `accentType` with focus). A press anywhere
// starts a drag; every movement writes a stepped, bounded value through valueEdited. The left
// and right arrow keys step once and are always consumed.
//
//   |<- 9 ->|====== track ======|<- 9 ->|     22 px high, thumb travel u = max(W - 18, 1)

#include <QWidget>

namespace panefit::ui {

// The fraction of the travel a value stands at. An empty or reversed range (hi <= lo), or a
// value that is not finite, stands at the low end; values outside the range are held to it.
double sliderFraction(double value, double lo, double hi);
// The value a press at `x` (from the leading edge) sets on a slider `width` wide.
double sliderValueAt(double x, double width, double lo, double hi, double step);
// The value after one arrow key from `value` (direction -1 or +1).
double sliderStepped(double value, int direction, double lo, double hi, double step);
// Rounds to a whole multiple of `step` counted from 0 (halves away from zero), then bounds to
// lo...hi; a step that is not positive and finite leaves the value unstepped.
double sliderSnap(double raw, double lo, double hi, double step);

class BoardSlider : public QWidget {
    Q_OBJECT
public:
    BoardSlider(double lo, double hi, double step, const QString& label, QWidget* parent = nullptr);

    double value() const { return m_value; }
    // Shows a value written elsewhere; emits nothing.
    void setValue(double value);
    double lo() const { return m_lo; }
    double hi() const { return m_hi; }
    double step() const { return m_step; }

    static constexpr double thumb = 18;

    QSize sizeHint() const override { return QSize(200, 22); }
    QSize minimumSizeHint() const override { return QSize(19, 22); }

signals:
    void valueEdited(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void write(double value);

    double m_value;
    double m_lo;
    double m_hi;
    double m_step;
};

} // namespace panefit::ui
