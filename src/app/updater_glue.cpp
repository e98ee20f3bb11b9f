// The updater joined to the shell: the update engine made and started during the launch, its
// delegate's state published to the model and the menu, the model's update callbacks, the quiet
// read of the feed after the launch, and the checks on demand.

#include "app/app_delegate.h"
#include "app/settings_update_resume.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

namespace panefit {

namespace {

// The feed and the key a release build is made with; empty unless the build sets them.
#ifdef PANEFIT_UPDATE_FEED_URL
constexpr const char* configuredFeed = PANEFIT_UPDATE_FEED_URL;
#else
constexpr const char* configuredFeed = "";
#endif
#ifdef PANEFIT_UPDATE_PUBLIC_KEY
constexpr const char* configuredKey = PANEFIT_UPDATE_PUBLIC_KEY;
#else
constexpr const char* configuredKey = "";
#endif

bool endsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

void AppDelegate::startUpdater()
{
    std::weak_ptr<int> alive = m_lifetime;
    const bool testFeed = UpdaterDelegate::testFeedURL().has_value();
    // A development build updates only from a test feed.
    if (!endsWith(m_env.identifier, ".dev") || testFeed) {
        UpdateEngineConfig config;
        if (m_updaterConfig) {
            config = *m_updaterConfig;
        } else {
            config.feedURL = configuredFeed;
            config.publicKey = m_updatePublicKey.empty() ? std::string(configuredKey) : m_updatePublicKey;
            config.install = InstallLocation::running();
            FlightRecorder& recorder = m_env.recorder;
            config.relaunch = [&recorder](const std::filesystem::path& executable, std::string* error) {
                // The new copy waits for this one to end before it takes the single-instance lock.
                recorder.waitUntilWritten();
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("PANEFIT_WAIT_FOR_PID"),
                                   QString::number(QCoreApplication::applicationPid()));
                // The harness pressed Install for this update; the new copy must not install again.
                environment.remove(QStringLiteral("PANEFIT_UPDATE_TEST_INSTALL"));
                QProcess process;
                process.setProgram(QString::fromStdString(executable.string()));
                process.setProcessEnvironment(environment);
                if (process.startDetached())
                    return true;
                *error = process.errorString().toStdString();
                return false;
            };
            config.terminate = [] { QCoreApplication::quit(); };
        }
        config.runningVersion = m_env.version;
        config.runningBuild = PANEFIT_BUILD_NUMBER;
        m_updater = std::make_unique<UpdateEngine>(std::move(config), *m_updaterDelegate, *m_updateDriver,
                                                   m_updaterSettings, m_env.clock, m_env.scheduler);
        if (const auto error = m_updater->startUpdater()) {
            record("update-check-failed", "the updater did not start: " + std::to_string(error->code));
            m_updater.reset();
        }
    }

    m_updateDriver->retry = [this, alive] {
        if (alive.lock())
            checkForUpdatesForPerson();
    };
    m_updaterDelegate->seedLastChecked(m_updater ? m_updater->lastUpdateCheckDate() : std::nullopt);
    m_updaterDelegate->onChange = [this, alive] {
        if (alive.lock())
            updatesChanged();
    };
    m_updaterDelegate->onWillRelaunch = [this, alive] {
        if (alive.lock())
            rememberSettingsPane();
    };
    m_model->onCheckForUpdatesNow = [this, alive] {
        if (alive.lock())
            checkForUpdatesQuietly();
    };
    m_model->onInstallUpdate = [this, alive] {
        if (alive.lock())
            checkForUpdatesForPerson();
    };
    m_model->setAutomaticUpdateChecks(m_updater ? std::optional(m_updater->automaticallyChecksForUpdates())
                                                : std::nullopt);
    m_model->onAutomaticUpdateChecksChanged = [this, alive](bool on) {
        if (alive.lock() && m_updater)
            m_updater->setAutomaticallyChecksForUpdates(on);
    };
    if (m_updater)
        m_updater->setAutomaticallyDownloadsUpdates(false);
}

std::filesystem::path AppDelegate::settingsResumeFile() const
{
    return m_env.dataFolder / settingsUpdateResume::fileName;
}

void AppDelegate::rememberSettingsPane()
{
    const bool visible = m_settingsWindow && m_settingsWindow->isVisible();
    if (const auto error = settingsUpdateResume::remember(settingsResumeFile(), visible, m_settingsPaneOnShow,
                                                          m_env.clock.now()))
        std::fprintf(stderr, "panefit: Could not remember Settings for update: %s\n", error->c_str());
}

void AppDelegate::resumeSettingsPane()
{
    const auto receipt = settingsUpdateResume::consume(settingsResumeFile(), m_env.clock.now());
    if (!receipt)
        return;
    std::weak_ptr<int> alive = m_lifetime;
    m_settingsResume = m_env.scheduler.schedule(settingsResumeDelay, [this, alive, pane = receipt->pane] {
        if (!alive.lock())
            return;
        // A name that matches no pane still opens the window, on the pane it would show anyway.
        record("settings-resumed", pane);
        const auto known = settingsPane::named(pane);
        m_model->setPendingPane(known ? std::optional(std::string(settingsPane::rawValue(*known))) : std::nullopt);
        openSettings();
    });
}

bool AppDelegate::canUpdate() const
{
    if (!m_updater)
        return false;
    if (UpdaterDelegate::testFeedURL())
        return true;
    // A copy the package manager or a build folder owns does not update itself.
    return m_updater->hasFeed() && m_updater->installLocation().selfManaged();
}

void AppDelegate::updatesChanged()
{
    UpdateStatus status;
    status.availability = m_updaterDelegate->availability();
    status.checking = m_updaterDelegate->checking();
    status.failed = m_updaterDelegate->failed();
    status.lastChecked = m_updaterDelegate->lastChecked();
    status.canUpdate = canUpdate();
    m_model->setUpdateStatus(status);

    std::optional<std::string> wanted;
    if (const auto row = updateMenuRow())
        wanted = row->title;
    if (wanted == m_menuUpdateRow)
        return;
    m_menuUpdateRow = wanted;
    rebuildMenu();
}

void AppDelegate::checkForUpdatesForPerson()
{
    if (m_updater && m_updater->canCheckForUpdates())
        m_updater->checkForUpdates();
}

void AppDelegate::checkForUpdatesQuietly()
{
    if (canUpdate() && m_updater) {
        m_updaterDelegate->setChecking(true);
        m_updater->checkForUpdateInformation();
    }
}

void AppDelegate::readFeedQuietly()
{
    updatesChanged();
    if (hasArgument("--preview-update-available"))
        return;
    if (!canUpdate() || !m_updater || !m_updater->automaticallyChecksForUpdates())
        return;
    std::weak_ptr<int> alive = m_lifetime;
    m_quietRead = m_env.scheduler.schedule(quietFeedReadDelay, [this, alive] {
        if (alive.lock())
            checkForUpdatesQuietly();
    });
}

} // namespace panefit
