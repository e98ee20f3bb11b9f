// The delegate's glue between the model's wishes and the desktop: the settings window, the login
// item and taskbar presence.

#include "app/app_delegate.h"

#include "ui/settings/settings_window.h"
#include "ui/window_fit.h"

#include <QMenuBar>
#include <QWidget>

namespace panefit {

void AppDelegate::openSettings()
{
    if (!m_model)
        return;
    QWidget* window = m_settingsWindow.data();
    if (window && !window->isVisible()) {
        // A closed window is replaced, so every opening starts from a fresh view.
        window->deleteLater();
        window = nullptr;
    }
    if (!window) {
        auto desktop = std::make_shared<ui::QtDesktopServices>(
            [this](const QString& link) { handleLink(link.toStdString()); });
        window = new SettingsWindow(SettingsEnvironment{*m_model, m_env.scheduler, m_env.recorder, std::move(desktop),
                                                        m_env.keyboardMap, m_env.version,
                                                        [this](SettingsPane pane) {
                                                            m_settingsPaneOnShow = settingsPane::rawValue(pane);
                                                        },
                                                        paneServices()});
        window->setWindowTitle(QStringLiteral("Panefit Settings"));
        // The panes scroll, so on a small or dense screen the window takes what room there is.
        ui::openFitted(*window, QSize(1000, 720), QSize(940, 620));
        m_settingsWindow = window;
        m_env.taskbar.setShown(m_env.taskbar.isShown());
        attachMainMenu();
    }

    m_model->refreshTrust();
    m_model->setActivity(m_model->activityLog().recent(300));
    m_model->refreshCompetitors();
    // A minimized window counts as visible: bring it back before raising it.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

PaneServices AppDelegate::paneServices()
{
    PaneServices services;
    services.calendar = LocalCalendar{"", m_env.timeZone};
    services.clock = &m_env.clock;
    services.loginItemState = [this] {
        switch (m_env.loginItem.status()) {
        case LoginItemStatus::enabled: return LoginItemState::enabled;
        case LoginItemStatus::notRegistered:
        case LoginItemStatus::disabled: return LoginItemState::notRegistered;
        }
        return LoginItemState::notFound;
    };
    services.openPermissionSettings = [this] { m_accessibility.openSettings(); };
    services.permissionPlace = m_accessibility.paneName();
    services.build = std::string(PANEFIT_BUILD_NUMBER);
    // Why updates are unavailable here: the copy's kind, or a build that does not look for them.
    const InstallLocation location = m_updater ? m_updater->installLocation() : InstallLocation::running();
    services.installKind = location.selfManaged()
                               ? "This build is not set up to look for updates, so it cannot update itself."
                               : location.explanation();
    return services;
}

void AppDelegate::setLaunchAtLogin(bool on)
{
    const std::optional<std::string> error = on ? m_env.loginItem.registerItem() : m_env.loginItem.unregisterItem();
    if (!error) {
        m_model->setLoginItemNote(std::nullopt);
        return;
    }
    record("loginitem", "failed: " + *error);
    m_model->setLoginItemNote((on ? "Could not add Panefit to startup applications: "
                                  : "Could not remove Panefit from startup applications: ") +
                              *error);
}

void AppDelegate::applyDockVisibility(bool show)
{
    QWidget* active = m_settingsWindow && m_settingsWindow->isActiveWindow() ? m_settingsWindow.data() : nullptr;
    if (m_env.taskbar.isShown() != show)
        m_env.taskbar.setShown(show);
    attachMainMenu();
    if (active) {
        active->raise();
        active->activateWindow();
    }
    record("dock", show ? "regular (taskbar and window switcher)" : "accessory (neither)");
}

} // namespace panefit

namespace panefit {

void AppDelegate::installAppearance()
{
    if (m_appearance || !m_desktopScheme)
        return;
    m_appearance = std::make_unique<ui::AppearanceService>(*m_desktopScheme);
    ui::AppearanceService* service = m_appearance.get();
    m_model->appearanceTarget = [service](Appearance appearance) { service->setAppearance(appearance); };
    // The tray menu takes its colours when it is filled.
    connect(service, &ui::AppearanceService::changed, this, [this] { rebuildMenu(); });
}

} // namespace panefit
