#include "ui/tour/onboarding_controller.h"

#include "ui/tour/onboarding_view.h"
#include "ui/window_fit.h"

#include <QEvent>

namespace panefit {

OnboardingController::OnboardingController(TourEnvironment env, QObject* parent) : QObject(parent), m_env(std::move(env))
{
}

OnboardingController::~OnboardingController()
{
    m_finishing = true;
    delete m_window.data();
}

OnboardingView* OnboardingController::window() const { return m_window.data(); }

void OnboardingController::show()
{
    OnboardingView* window = m_window.data();
    if (window && !window->isVisible()) {
        // Hidden without closing: that ends this tour as a close would, then a new one starts.
        windowWillClose();
        window = nullptr;
    }
    if (!window) {
        AppModel& model = m_env.model;
        QPointer<OnboardingController> self(this);
        auto finishAction = [self](bool openSettings) {
            if (self)
                self->finish(openSettings);
        };
        window = new OnboardingView(m_env, startPage, finishAction);
        window->setWindowTitle(QString::fromLatin1(model.settings().onboardingCompleted ? replayTitle : firstTitle));
        // A close button only: the tour is neither resized nor minimized.
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        window->installEventFilter(this);
        if (m_env.prepareWindow)
            m_env.prepareWindow(*window);
        // Shorter than its own size on a screen with less room; its page scrolls then.
        ui::openFixed(*window, QSize(OnboardingView::width, OnboardingView::height));
        m_window = window;
    }
    // A minimized window counts as visible: bring it back before raising it.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

bool OnboardingController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == m_window.data())
        windowWillClose();
    return QObject::eventFilter(watched, event);
}

void OnboardingController::finish(bool openSettings)
{
    if (m_finishing)
        return;
    m_finishing = true;
    m_env.model.completeOnboarding();
    if (m_window) {
        m_window->close();
        letGo();
    }
    if (onFinished)
        onFinished(openSettings);
    m_finishing = false;
}

void OnboardingController::windowWillClose()
{
    if (m_finishing)
        return;
    m_finishing = true;
    m_env.model.completeOnboarding();
    letGo();
    if (onFinished)
        onFinished(false);
    m_finishing = false;
}

void OnboardingController::letGo()
{
    // The finish action may run inside a click on one of the window's own buttons.
    if (OnboardingView* window = m_window.data()) {
        window->removeEventFilter(this);
        window->hide();
        window->deleteLater();
    }
    m_window.clear();
}

} // namespace panefit
