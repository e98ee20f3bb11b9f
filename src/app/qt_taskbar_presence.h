#pragma once

// Taskbar presence for Qt windows: while off, Panefit's top-level windows are tool windows, which
// window managers keep out of the taskbar and the window switcher. setShown() applies to the
// windows that exist; whoever makes a window calls it again (with isShown()) before showing it.

#include "app/taskbar_presence.h"

#include <QObject>

class QWidget;

namespace panefit {

class QtTaskbarPresence final : public QObject, public TaskbarPresence {
public:
    explicit QtTaskbarPresence(bool shown, QObject* parent = nullptr);

    bool isShown() const override { return m_shown; }
    void setShown(bool shown) override;

private:
    void applyTo(QWidget* window) const;

    bool m_shown;
};

} // namespace panefit
