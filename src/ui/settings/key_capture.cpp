#include "ui/settings/key_capture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace panefit {

KeyCapture::KeyCapture(QWidget& view, Scheduler& scheduler) : QObject(&view), m_view(view), m_scheduler(scheduler)
{
    // The recorder leaving the screen (its pane replaced, its window closed) ends a recording.
    m_view.installEventFilter(this);
}

KeyCapture::~KeyCapture() { teardown(); }

QWindow* KeyCapture::viewWindow() const
{
    QWidget* top = m_view.window();
    return top ? top->windowHandle() : nullptr;
}

void KeyCapture::setActive(bool active)
{
    if (active == m_active)
        return;
    if (!active) {
        removeMonitors();
        return;
    }
    m_active = true;
    qApp->installEventFilter(this);
    m_focusWatch = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus != viewWindow())
            cancelSoon();
    });
    m_stateWatch = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            cancelSoon();
    });
    if (QWindow* window = viewWindow()) {
        m_grabWindow = window;
        m_grabbed = window->setKeyboardGrabEnabled(true);
    }
}

void KeyCapture::removeMonitors()
{
    if (!m_active)
        return;
    m_active = false;
    qApp->removeEventFilter(this);
    disconnect(m_focusWatch);
    disconnect(m_stateWatch);
    if (m_grabbed && m_grabWindow)
        m_grabWindow->setKeyboardGrabEnabled(false);
    m_grabbed = false;
    m_grabWindow.clear();
}

void KeyCapture::cancelSoon()
{
    if (!m_active)
        return;
    std::function<void()> cancel = onCancel;
    removeMonitors();
    if (cancel)
        m_scheduler.schedule(Duration::zero(), std::move(cancel));
}

void KeyCapture::teardown() { cancelSoon(); }

bool KeyCapture::isInside(QObject* target, const QMouseEvent& event) const
{
    QWindow* window = nullptr;
    if (target->isWidgetType()) {
        QWidget* top = static_cast<QWidget*>(target)->window();
        window = top ? top->windowHandle() : nullptr;
    } else if (target->isWindowType()) {
        window = static_cast<QWindow*>(target);
    }
    if (!window || window != viewWindow())
        return false;
    return m_view.rect().contains(m_view.mapFromGlobal(event.globalPosition()).toPoint());
}

bool KeyCapture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_view && event->type() == QEvent::Hide) {
        cancelSoon();
        return false;
    }
    if (!m_active)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, the key is not a shortcut: it comes as a key press, which is swallowed below.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        event->accept();
        if (onKey) {
            std::function<void(const QKeyEvent&)> handler = onKey; // may deactivate the capture
            handler(static_cast<const QKeyEvent&>(*event));
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!isInside(watched, static_cast<const QMouseEvent&>(*event)))
            cancelSoon();
        return false;
    default:
        return false;
    }
}

} // namespace panefit
