// The delegate's glue to the welcome tour: one controller for the life of the process, and what
// the shell does when a tour ends.

#include "app/app_delegate.h"

#include "ui/desktop_services.h"
#include "ui/tour/onboarding_controller.h"

namespace panefit {

void AppDelegate::showTour()
{
    ++m_tourShowCount;
    if (!m_model)
        return;
    if (!m_onboarding) {
        auto desktop = std::make_shared<ui::QtDesktopServices>(
            [this](const QString& link) { handleLink(link.toStdString()); });
        m_onboarding = std::make_unique<OnboardingController>(TourEnvironment{
            *m_model, m_env.scheduler, std::move(desktop), [this] { m_accessibility.openSettings(); },
            m_accessibility.paneName(), [this](QWidget&) { m_env.taskbar.setShown(m_env.taskbar.isShown()); }});
        std::weak_ptr<int> alive = m_lifetime;
        m_onboarding->onFinished = [this, alive](bool openSettingsNext) {
            if (alive.expired())
                return;
            if (openSettingsNext)
                openSettings();
            else if (!m_accessibility.isTrusted())
                m_accessibility.requestTrust(true);
            watchTrust();
        };
    }
    m_onboarding->startPage = m_tourStartPage;
    m_onboarding->show();
}

} // namespace panefit
