#pragma once

// The keyboard side of a shortcut recorder while it records. Active, it sees every key press the
// application receives before any widget or shortcut does and swallows it (Ctrl+Q records instead
// of quitting), holds a keyboard grab on the recorder's window (so keys another program grabbed
// still arrive), and ends the recording when the user goes elsewhere: a mouse press outside the
// recorder in any of the application's windows, the recorder's window losing focus or closing,
// the application going inactive, or the recorder leaving the screen.
//
// Such an end removes everything at once and tells the caller on the next turn of the scheduler,
// so the press that caused it is handled first and a second trigger does nothing. The caller's
// cancel runs even when the recorder is gone by then: it must hold what it needs (the model), not
// the recorder. The grab is released on every way out and in the destructor.

#include "platform/time/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>

class QKeyEvent;
class QMouseEvent;

namespace panefit {

class KeyCapture final : public QObject {
public:
    // `view` is the recorder; it owns the capture.
    KeyCapture(QWidget& view, Scheduler& scheduler);
    ~KeyCapture() override;
    KeyCapture(const KeyCapture&) = delete;
    KeyCapture& operator=(const KeyCapture&) = delete;

    // Every key press while active (Escape included).
    std::function<void(const QKeyEvent&)> onKey;
    // The recording was abandoned by going elsewhere; called once, on a later turn.
    std::function<void()> onCancel;

    // Installs the filter and the watchers and takes the grab when it becomes active; removes all
    // of them when it becomes inactive. Repeating a state does nothing.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Whether the keyboard grab is held now (the platform may refuse it: offscreen, or another
    // program holds the keyboard).
    bool holdsKeyboardGrab() const { return m_grabbed; }

    // The recorder is leaving the screen: like going elsewhere, when active.
    void teardown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancelSoon();
    void removeMonitors();
    bool isInside(QObject* target, const QMouseEvent& event) const;
    QWindow* viewWindow() const;

    QWidget& m_view;
    Scheduler& m_scheduler;
    bool m_active = false;
    bool m_grabbed = false;
    QPointer<QWindow> m_grabWindow;
    QMetaObject::Connection m_focusWatch;
    QMetaObject::Connection m_stateWatch;
};

} // namespace panefit
