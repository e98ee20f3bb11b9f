#include "app/qt_taskbar_presence.h"

#include <QApplication>
#include <QWidget>

namespace panefit {

QtTaskbarPresence::QtTaskbarPresence(bool shown, QObject* parent) : QObject(parent), m_shown(shown) {}

void QtTaskbarPresence::setShown(bool shown)
{
    m_shown = shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::Window || window->windowType() == Qt::Tool)
            applyTo(window);
    }
}

void QtTaskbarPresence::applyTo(QWidget* window) const
{
    const bool isTool = window->windowType() == Qt::Tool;
    if (isTool == !m_shown)
        return;
    const bool visible = window->isVisible();
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | (m_shown ? Qt::Window : Qt::Tool));
    if (visible)
        window->show();
}

} // namespace panefit
