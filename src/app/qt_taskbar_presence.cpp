#include "app/qt_taskbar_presence.h"

#include "platform/x11/own_window_states.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

namespace panefit {

namespace {

bool isTopLevel(const QWidget* window)
{
    return window->isWindow() && (window->windowType() == Qt::Window || window->windowType() == Qt::Tool);
}

} // namespace

QtTaskbarPresence::QtTaskbarPresence(bool shown, QObject* parent) : QObject(parent), m_shown(shown)
{
    // Every time a window is shown: a window manager forgets a window's states when it is hidden.
    if (qApp)
        qApp->installEventFilter(this);
}

void QtTaskbarPresence::setShown(bool shown)
{
    m_shown = shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (isTopLevel(window))
            applyTo(window);
    }
}

bool QtTaskbarPresence::eventFilter(QObject* watched, QEvent* event)
{
    // Twice for each showing: when it is shown (before Qt maps the window), so the states go with
    // the mapping; and at its first exposure, when the window manager has taken the window and
    // answers requests for it. A window shown again right after a hide may reach a window manager
    // still busy forgetting it, which drops what came with the mapping.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (isTopLevel(window)) {
            applyStates(window);
            m_awaitingExposure.insert(window->winId());
        }
    } else if (event->type() == QEvent::Expose && watched->isWindowType()) {
        auto* surface = static_cast<QWindow*>(watched);
        if (surface->isExposed() && m_awaitingExposure.remove(surface->winId())) {
            if (QWidget* window = QWidget::find(surface->winId()); window && isTopLevel(window))
                applyStates(window);
        }
    }
    return false;
}

void QtTaskbarPresence::applyTo(QWidget* window) const
{
    const bool isTool = window->windowType() == Qt::Tool;
    if (isTool != !m_shown) {
        const bool visible = window->isVisible();
        const bool active = QApplication::activeWindow() == window;
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | (m_shown ? Qt::Window : Qt::Tool));
        if (visible)
            window->show(); // its states follow from the Show event
        // Mapped again, the window is a new window to the window manager, and not every manager
        // gives it the focus back by itself: ask for it, once the window is mapped.
        if (active && visible)
            window->activateWindow();
        // Changing the type makes the widgets forget that their window is the active one (no
        // focused control, so Tab moves nothing and no ring shows), while its surface keeps the
        // desktop's focus. Qt brings the widgets back only when the focus goes to another
        // surface, which never happens here: the window manager gives the same surface back.
        // Tell them again; should the desktop take the focus away after all, Qt hears of it.
        if (active && visible && QGuiApplication::focusWindow() == window->windowHandle() &&
            QApplication::activeWindow() != window)
            QApplication::setActiveWindow(window);
        return;
    }
    if (window->isVisible())
        applyStates(window);
}

void QtTaskbarPresence::applyStates(QWidget* window) const
{
    // Taskbars read these states, not the window type: a tool window alone stays in some of them.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    x11::setSkipTaskbarAndPager(x11->connection(), static_cast<std::uint32_t>(window->winId()), !m_shown);
}

} // namespace panefit
