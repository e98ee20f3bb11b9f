#pragma once

// Animation in the kit is a progress value that paint reads. The one switch below turns every
// animation into its end state at once (tests and the gallery render final frames); progress is
// read from an injectable monotonic clock, so tests can step time instead of sleeping.

#include <QObject>

#include <chrono>
#include <functional>

class QTimer;
class QWidget;

namespace panefit::ui {

namespace animations {
// Off: every Tween jumps to its target. On by default.
bool enabled();
void setEnabled(bool on);
// The monotonic time progress is measured in; by default std::chrono::steady_clock.
using Clock = std::function<std::chrono::nanoseconds()>;
void setClock(Clock clock);
std::chrono::nanoseconds now();
} // namespace animations

// A number easing out from where it stands to a target while its host repaints. Hosts that do more
// than paint it (a height that resizes a window) follow `stepped`.
class Tween final : public QObject {
    Q_OBJECT
public:
    explicit Tween(QWidget* host, double value = 0);

    // Starts moving towards `target`; without animation (or with animations switched off) the
    // value is the target at once.
    void animateTo(double target, std::chrono::milliseconds duration, bool animate = true);
    void jumpTo(double target);

    double value() const;
    double target() const { return m_to; }
    bool running() const;

signals:
    // At every frame of a run and when the value jumps; read value() for where it stands.
    void stepped();

private:
    void tick();

    QWidget* m_host;
    double m_from;
    double m_to;
    std::chrono::nanoseconds m_start{};
    std::chrono::milliseconds m_duration{0};
    QTimer* m_timer;
};

} // namespace panefit::ui
