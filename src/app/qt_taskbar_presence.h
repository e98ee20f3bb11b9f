#pragma once

// Taskbar presence for Qt windows: while off, Panefit's top-level windows are tool windows and, on
// X11, carry the skip-taskbar and skip-pager states, which taskbars, pagers and window switchers
// read. setShown() applies to the windows that exist; the states are set again on every showing
// of a window, and whoever makes a window calls setShown() again (with isShown()) before showing
// it. A window that is active when its type changes stays active, with the control that had the
// focus.

#include "app/taskbar_presence.h"

#include <QObject>
#include <QSet>
#include <QWindow>

class QWidget;

namespace panefit {

class QtTaskbarPresence final : public QObject, public TaskbarPresence {
public:
    explicit QtTaskbarPresence(bool shown, QObject* parent = nullptr);

    bool isShown() const override { return m_shown; }
    void setShown(bool shown) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTo(QWidget* window) const;
    void applyStates(QWidget* window) const;

    bool m_shown;
    // Windows shown and not yet exposed since.
    QSet<WId> m_awaitingExposure;
};

} // namespace panefit
