/*
 * Computes a moving number from the elapsed time whenever it is read. The timer only requests
 * repaints and emits `stepped`, so a late tick costs smoothness and never shifts the value. The
 * switch and the clock are one state shared by all tweens.
 */
#include "ui/kit/animation.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace panefit::ui {

namespace {

struct AnimationState {
    bool enabled = true;
    animations::Clock clock;
};

AnimationState& state()
{
    static AnimationState s;
    return s;
}

} // namespace

bool animations::enabled() { return state().enabled; }
void animations::setEnabled(bool on) { state().enabled = on; }
void animations::setClock(Clock clock) { state().clock = std::move(clock); }

std::chrono::nanoseconds animations::now()
{
    if (state().clock)
        return state().clock();
    return std::chrono::steady_clock::now().time_since_epoch();
}

Tween::Tween(QWidget* host, double value)
    : QObject(host), m_host(host), m_from(value), m_to(value), m_timer(new QTimer(this))
{
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, &Tween::tick);
}

void Tween::animateTo(double target, std::chrono::milliseconds duration, bool animate)
{
    if (!animate || !animations::enabled() || duration.count() <= 0) {
        jumpTo(target);
        return;
    }
    // Must be read before the fields below change: a run that is interrupted then continues from
    // where it stands instead of jumping.
    m_from = value();
    m_to = target;
    m_start = animations::now();
    m_duration = duration;
    m_timer->start();
    m_host->update();
}

void Tween::jumpTo(double target)
{
    m_from = m_to = target;
    m_duration = std::chrono::milliseconds(0);
    m_timer->stop();
    m_host->update();
    emit stepped();
}

double Tween::value() const
{
    // A zero duration marks a tween that never ran or has jumped, and returning here also avoids
    // dividing by it.
    if (m_duration.count() <= 0 || !animations::enabled())
        return m_to;
    const double t = std::clamp(std::chrono::duration<double>(animations::now() - m_start).count() /
                                    std::chrono::duration<double>(m_duration).count(),
                                0.0, 1.0);
    // Halfway, t = 0.5 gives 1 - 0.125 = 0.875, so a run from 0 to 100 already stands at 87.5.
    const double eased = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t); // ease-out
    return m_from + (m_to - m_from) * eased;
}

bool Tween::running() const
{
    return m_duration.count() > 0 && animations::enabled() && animations::now() - m_start < m_duration;
}

void Tween::tick()
{
    m_host->update();
    // The tick that finds the run over still repaints and emits, so hosts get the end value.
    if (!running())
        m_timer->stop();
    emit stepped();
}

} // namespace panefit::ui
