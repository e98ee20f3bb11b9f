/*
 * Starts the shell, connects its parts and takes them down again. The launch sequence loads the
 * model first, builds the window manager from the loaded settings, installs callbacks and sinks,
 * and then brings up hot keys, the status item and the watches. Links and reopen requests that
 * arrive earlier are parked and replayed once m_launched is true. Callbacks here that reach back
 * into the delegate also hold a weak reference to m_lifetime, and do nothing after the destructor
 * has reset it.
 */
#include "app/app_delegate.h"

#include "ui/tour/onboarding_controller.h"

#include "core/settings_store.h"

#include <QMenu>
#include <QMenuBar>
#include "app/tray_icon.h"
#include <QWidget>

#include <algorithm>

namespace panefit {

// The initialisers read m_env, never env, which has been moved from by then. This works because
// m_env is the first member declared, and members are initialised in declaration order. For the
// same reason m_updateDesktop must stay declared before m_updateDriver, which takes a reference to
// it. The model and the window manager stay null until the launch.
AppDelegate::AppDelegate(AppEnvironment env, QObject* parent)
    : QObject(parent),
      m_env(std::move(env)),
      m_watcher(std::make_unique<WindowWatcher>(m_env.platform.trust, m_env.platform.windows,
                                                m_env.platform.workspace, m_env.scheduler)),
      m_accessibility(m_env.platform.trust, m_env.platform.windows, m_env.platform.tools, m_env.identifier),
      m_activityLog(m_env.dataFolder, m_env.clock),
      m_updaterSettings(m_env.preferences),
      m_updateDesktop(std::make_unique<ui::QtDesktopServices>([](const QString&) {})),
      m_updateDriver(std::make_unique<ui::UpdateDriver>(m_env.recorder, m_env.scheduler, *m_updateDesktop)),
      m_updaterDelegate(std::make_unique<UpdaterDelegate>(m_env.clock, m_env.scheduler, m_env.recorder,
                                                          std::string(PANEFIT_BUILD_NUMBER),
                                                          UpdaterDelegate::systemVersion()))
{
}

AppDelegate::~AppDelegate()
{
    // A placement still watched is reported with the frame its window has now, while the
    // activity log and the recorder are there to take it.
    if (m_manager)
        m_manager->endWatches();
    // Model callbacks and engine sinks point back here; nothing may call them from now on.
    m_lifetime.reset();
    // Delayed calls and subscriptions end here, in the body, while the members they might use
    // still exist; members are destroyed only after the body has run.
    m_quietRead.cancel();
    m_settingsResume.cancel();
    m_updater.reset();
    m_screenChangeTask.cancel();
    m_observers.clear();
    m_runningObservation.clear();
    for (HotKey& key : m_hotKeys)
        key.unregister();
    // The QPointer reads null if Qt has already destroyed the window, so it is not deleted twice.
    // Deleting it here means the model is still alive while the window goes.
    if (m_settingsWindow)
        delete m_settingsWindow.data();
}

void AppDelegate::record(const std::string& kind, const std::string& detail) { m_env.recorder.record(kind, detail); }

bool AppDelegate::hasArgument(const std::string& argument) const
{
    // Only a whole argument matches: "--show-tour=1" does not count as "--show-tour".
    return std::find(m_env.arguments.begin(), m_env.arguments.end(), argument) != m_env.arguments.end();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // m_launched turns true only near the end, so the model is tested too: a second call made
    // while the sequence is still running returns here instead of building everything again.
    if (m_launched || m_model)
        return;

    // The model and the window manager: the stores load here, copying damaged files aside.
    m_model = std::make_unique<AppModel>(
        SettingsStore(m_env.dataFolder, m_env.clock, m_env.timeZone),
        LayoutStore(m_env.dataFolder, m_env.clock, m_env.timeZone), m_activityLog,
        ModelEnvironment{m_env.platform, m_env.clock, m_env.scheduler, m_env.recorder, m_env.locale});
    const Settings& settings = m_model->settings();
    // Gap, cycling and size step come from the loaded settings, so the model has to exist first.
    // The manager in turn must exist before the engine sinks are installed, as they call it.
    m_manager = std::make_unique<WindowManager>(
        WindowManager::Options{settings.gap, settings.cycling, settings.sizeStep}, m_env.platform, *m_watcher,
        m_env.clock, m_env.scheduler);
    m_accessibility.setMessagingTimeout(1.0f);
    m_env.recorder.prune(logRetentionDays);

    installModelCallbacks();
    installEngineSinks();
    m_watcher->start();
    startUpdater();

    registerHotKeys();
    buildStatusItem();
    applyDockVisibility(m_model->settings().showInDock);
    m_model->refreshCompetitors();
    // The starting arrangement of the displays, taken before observeDisplayChanges() runs further
    // down.
    m_lastSignature = screens::signature(m_env.platform.displays);
    record("launch", launchDetail());
    writeSnapshot();
    m_env.notifier.requestPermission();
    watchTrust();
    watchCompetitors();
    readFeedQuietly();
    resumeSettingsPane();
    applyCommandLineOptions();

    if (hasArgument("--open-settings") || m_model->pendingPane())
        openSettings();
    // With a test feed set, the tour, the trust request and the competitor notice are not offered
    // from here.
    if (!m_env.testFeedURL)
        chooseStartPrompt();

    // Requests that came while the sequence ran are handled now, in the order they came.
    m_launched = true;
    // The exchange empties the queue before the links are handled. m_launched is already true, so
    // a link arriving meanwhile goes straight to openLinks() and is not added to the list being
    // worked through.
    if (!m_pendingLinks.empty())
        openLinks(std::exchange(m_pendingLinks, {}));

    std::weak_ptr<int> alive = m_lifetime;
    m_pruneTimer.start(m_env.scheduler, m_env.housekeepingInterval, [this, alive] {
        if (alive.lock())
            housekeeping();
    });
    observeDisplayChanges();

    if (std::exchange(m_reopenPending, false))
        openSettings();
    emit launchFinished();
}

bool AppDelegate::applicationShouldHandleReopen()
{
    // Only a flag is kept, so several requests during the launch open the settings window once,
    // after the waiting links have been handled.
    if (!m_launched)
        m_reopenPending = true;
    else
        openSettings();
    return false;
}

void AppDelegate::handleLink(const std::string& text)
{
    if (!m_launched) {
        m_pendingLinks.push_back(text);
        return;
    }
    openLinks({text});
}

void AppDelegate::installModelCallbacks()
{
    std::weak_ptr<int> alive = m_lifetime;
    AppModel& model = *m_model;
    model.onShortcutsChanged = [this, alive] {
        if (alive.lock())
            registerHotKeys();
    };
    model.onRecordingChanged = [this, alive](bool recording) {
        if (alive.lock())
            setHotKeysSuspended(recording);
    };
    model.onLaunchAtLoginChanged = [this, alive](bool on) {
        if (alive.lock())
            setLaunchAtLogin(on);
    };
    carryLoginItemOver();
    model.onMenuChanged = [this, alive] {
        if (alive.lock())
            rebuildMenu();
    };
    model.onDockVisibilityChanged = [this, alive](bool show) {
        if (alive.lock())
            applyDockVisibility(show);
    };
    model.onReplayTour = [this, alive] {
        if (alive.lock())
            showTour();
    };
    installAppearance();
}

// Has two parts: the existing entry is brought up to date at each launch, while the step guarded
// by the preference flag runs until it has succeeded once.
void AppDelegate::carryLoginItemOver()
{
    // An entry written by a copy installed elsewhere (or by an older build, which named no path)
    // would start nothing at the next login.
    if (const std::optional<std::string> error = m_env.loginItem.followProgram())
        record("login-item", "could not bring the startup entry up to date: " + *error);
    static const std::string flag = "loginItemCarriedOver";
    if (m_env.preferences.flag(flag))
        return;
    // The flag is set only once the item is where the settings want it: a registration that
    // failed is tried again at the next start.
    bool carried = true;
    // If the settings want the item and its status is notRegistered or disabled, it is switched
    // on, and a note left in the model counts as failure. If the settings do not want it, or it is
    // already enabled, carried stays true and the flag is set without touching the entry.
    if (m_model->settings().launchAtLogin && m_env.loginItem.status() != LoginItemStatus::enabled) {
        setLaunchAtLogin(true);
        carried = !m_model->loginItemNote().has_value();
    }
    if (carried)
        m_env.preferences.setFlag(flag, true);
}

void AppDelegate::installEngineSinks()
{
    std::weak_ptr<int> alive = m_lifetime;
    LayoutEngine& engine = m_model->layoutEngine();
    // Hands the manager the frame the window had before the placement. m_manager is used
    // unchecked, so it must exist before the engine places anything.
    engine.onPlaced = [this, alive](const AXWindow& window, const Rect& previous) {
        if (alive.lock())
            m_manager->remember(window, previous);
    };
    engine.onMoving = [this, alive](const AXWindow& window) {
        if (alive.lock())
            m_manager->endWatch(window);
    };
    // The diagnostic sinks capture the recorder and not the delegate, so they need no lifetime
    // check; the environment's owner keeps the recorder alive as long as the delegate.
    FlightRecorder& recorder = m_env.recorder;
    engine.onDiagnostic = [&recorder](const std::string& text) { recorder.record("layout", text); };
    m_accessibility.onDiagnostic = [&recorder](const std::string& text) { recorder.record("accessibility", text); };
    m_watcher->onDiagnostic = [&recorder](const std::string& text) { recorder.record("watch", text); };
}

// For version 0.1.0, trusted, with competitors named A and B, the result is: v0.1.0 trusted=true
// competitors=["A", "B"]. Without competitors the list is [].
std::string AppDelegate::launchDetail()
{
    std::string names = "[";
    bool first = true;
    for (const auto& [competitor, app] : m_model->competitors()) {
        names += first ? "\"" : ", \"";
        names += std::string(competitor.name) + "\"";
        first = false;
    }
    names += "]";
    return "v" + m_env.version + " trusted=" + (m_accessibility.isTrusted() ? "true" : "false") +
           " competitors=" + names;
}

void AppDelegate::chooseStartPrompt()
{
    // At most one prompt is chosen. An unfinished tour comes before missing trust, and missing
    // trust before running competitors, so a first start without trust shows just the tour.
    if (hasArgument("--show-tour") || !m_model->settings().onboardingCompleted) {
        showTour();
    } else if (!m_accessibility.isTrusted()) {
        m_accessibility.requestTrust(false);
        openSettings();
    } else if (!m_model->competitors().empty()) {
        postLaunchCompetitorNotice();
    }
}

void AppDelegate::postLaunchCompetitorNotice()
{
    // Expects at least one competitor, which chooseStartPrompt() has checked. One gives "A is also
    // running", two "A and B are also running", and three are joined as "A and B and C".
    const auto& running = m_model->competitors();
    std::string title;
    for (std::size_t i = 0; i < running.size(); ++i) {
        if (i > 0)
            title += " and ";
        title += std::string(running[i].first.name);
    }
    const bool one = running.size() == 1;
    title += one ? " is also running" : " are also running";
    notify(title, std::string("Two window managers answering the same keys will fight over one window. Quit ") +
                      (one ? "it" : "them") + " from Panefit's menu.");
}

void AppDelegate::housekeeping()
{
    // Drops stale entries from the manager's history, which lives in memory, unlike the logs
    // pruned below.
    m_manager->pruneHistory();
    // Both prunes are handed to their workers; this turn of the loop ends at once.
    m_activityLog.prune(logRetentionDays);
    m_env.recorder.prune(logRetentionDays);
    writeSnapshot();
}

void AppDelegate::notify(const std::string& title, const std::string& body) { m_env.notifier.post(title, body); }

} // namespace panefit
