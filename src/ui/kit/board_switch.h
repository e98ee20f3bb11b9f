#pragma once

// The kit's on/off switch: a 44 x 24 capsule track with a white thumb that slides to the trailing
// end when on. The label is not drawn; it names the switch for assistive technology. Only the
// capsule takes clicks. A click animates the slide (0.14 s, ease-out); setOn() without animate
// jumps to the end state.
//
//   ( 2 [thumb 20] .......... 2 )   track: accent when on, control at 0.28 when off

#include "ui/kit/animation.h"

#include <QAbstractButton>

namespace panefit::ui {

class BoardSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit BoardSwitch(const QString& label, QWidget* parent = nullptr);

    // Sets the value without emitting clicked(); toggled() follows as for setChecked.
    void setOn(bool on, bool animate = false);
    bool isOn() const { return isChecked(); }

    // Where the thumb stands: 0 at the leading end, 1 at the trailing end.
    double position() const { return m_slide->value(); }

    // In a row aligned on text baselines, the switch's baseline lies 16.5 px from its top.
    static constexpr double baselineFromTop = 16.5;

    QSize sizeHint() const override { return QSize(44, 24); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;

private:
    Tween* m_slide;
    bool m_animateNext = false;
};

} // namespace panefit::ui
