#pragma once

// The one long-lived object of the shell. main() creates it before the event loop runs; when the
// loop has started, applicationDidFinishLaunching() builds everything else in a fixed order (the
// model, the window manager, hot keys, the status item, the watchers) and the delegate owns all
// of it for the life of the process. Requests from outside (links, a second start, timers) that
// arrive before that sequence has finished wait for it.
//
// Integration points, each one function in a file of its own, for the issues that build them:
//   hot keys      registerHotKeys(), setHotKeysSuspended()             hot_key_registration.cpp
//   placements    perform()                                           placement_road.cpp
//   links         openLinks() (the handler; handleLink() queues for it),
//                 applyCommandLineOptions()                           links_glue.cpp
//   settings      openSettings() builds ui/settings/SettingsWindow      settings_glue.cpp
//   status item   buildStatusItem(), rebuildMenu(), fillStatusMenu()  status_item.cpp
//   menu actions  menuCommand() and the actions it calls             menu_actions.cpp
//   tour          showTour()                                          tour_glue.cpp
//   updater       startUpdater(), readFeedQuietly(), updatesChanged()  updater_glue.cpp
//   URLs, files   openExternalUrl()                                   desktop_open.cpp
// Everything else here is the shell proper.
//
// Main thread only.

#include "app/app_environment.h"
#include "app/command_line_options.h"
#include "app/hot_key.h"
#include "app/link_handler.h"
#include "app/preference_updater_settings.h"
#include "app/repeating_timer.h"
#include "core/activity_log.h"
#include "engine/accessibility.h"
#include "engine/placement.h"
#include "engine/screens.h"
#include "engine/window_manager.h"
#include "engine/window_watcher.h"
#include "model/app_model.h"
#include "model/settings_pane.h"
#include "ui/appearance.h"
#include "ui/desktop_services.h"
#include "ui/settings/pane_services.h"
#include "ui/tray/menu_command.h"
#include "ui/tray/row_menu.h"
#include "ui/tray/status_menu.h"
#include "ui/update/update_driver.h"
#include "updater/update_engine.h"
#include "updater/updater_delegate.h"

#include <QColor>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QMenu;
class QMenuBar;

namespace panefit {

class OnboardingController;
class TrayIcon;

class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(AppEnvironment env, QObject* parent = nullptr);
    ~AppDelegate() override;

    // ===== Launch and reopening =====

    // The launch sequence; called once, from the event loop's first turn.
    void applicationDidFinishLaunching();
    bool hasFinishedLaunching() const { return m_launched; }
    // The user started Panefit again: the settings window comes up. Waits for the launch.
    // Answers false, as the desktop needs nothing else done.
    bool applicationShouldHandleReopen();

    // ===== Links =====

    // A link from the command line or a second start. Before the launch has finished it waits in
    // pendingLinks; afterwards it goes to the link handler at once.
    void handleLink(const std::string& text);
    const std::vector<std::string>& pendingLinks() const { return m_pendingLinks; }

    // ===== Operations =====

    // Placement road: performs the placement on the focused window; its outcome is reported
    // (activity, diagnostics, the trust prompt) once the window manager knows it, which for a
    // moved window is once the window keeps still.
    void perform(Placement placement);
    // Replaces every hot key with a fresh set built from the settings' and the layouts' shortcuts;
    // while a shortcut is being recorded, holds none.
    void registerHotKeys();
    // The recording action: releases every hot key while a shortcut is being recorded, and
    // registers them all again when the recording ends.
    void setHotKeysSuspended(bool recording);
    const std::vector<HotKey>& hotKeys() const { return m_hotKeys; }

    void screensChanged();
    void watchTrust();
    void watchCompetitors();
    void runningAppsChanged(const std::set<std::string>& now);
    void notify(const std::string& title, const std::string& body);

    void writeSnapshot();
    // What writeSnapshot() hands the recorder.
    nlohmann::json snapshotDictionary();

    void openSettings();
    void setLaunchAtLogin(bool on);
    void applyDockVisibility(bool show);
    void showTour();

    void buildStatusItem();
    void rebuildMenu();

    // ===== Menu actions (the tray menu's and the main menu's) =====

    // Every menu choice lands here, with the action that carries its payload.
    void menuCommand(MenuCommand command, QAction* action);
    // Performs the placement named by its raw value a moment later; nothing for any other text.
    void menuAction(const std::string& rawValue);
    // Captures the windows on screen as a new layout and opens it, ready to be named.
    void captureLayout();
    // Asks another window manager to quit, if that process still runs as that application.
    void quitCompetitor(std::int64_t pid, const std::string& bundleID);
    static constexpr Duration menuPlacementDelay = std::chrono::milliseconds(50);
    // ===== Updates =====

    // The update engine's configuration; before the launch, tests and the process start may
    // replace the compiled-in one (the build's feed and key, this copy's install location, a
    // relaunch through a new process and a quit).
    void setUpdaterConfig(UpdateEngineConfig config) { m_updaterConfig = std::move(config); }
    // Replaces the compiled-in key of the default configuration; before the launch.
    void setUpdatePublicKey(std::string key) { m_updatePublicKey = std::move(key); }
    UpdateEngine* updater() const { return m_updater.get(); }
    UpdaterDelegate& updaterDelegate() { return *m_updaterDelegate; }
    ui::UpdateDriver& updateDriver() { return *m_updateDriver; }
    // An updater runs, and a test feed is set or a feed is configured for a copy that updates
    // itself.
    bool canUpdate() const;
    // Publishes the update status to the model; rebuilds the menu when its update row changes.
    void updatesChanged();
    // The check the person sees, and the quiet one whose findings reach only the status.
    void checkForUpdatesForPerson();
    void checkForUpdatesQuietly();

    // One tick of the housekeeping timer.
    void housekeeping();

    // ===== State, for the views, the other shell parts and tests =====

    // Where "follow the desktop" asks for light or dark; without one (tests) the look is left to
    // whoever sets it. Set before the launch; it must outlive the delegate.
    void setDesktopColorScheme(ui::DesktopColorScheme* scheme) { m_desktopScheme = scheme; }

    AppModel* model() const { return m_model.get(); }
    WindowManager* manager() const { return m_manager.get(); }
    WindowWatcher& watcher() { return *m_watcher; }
    Accessibility& accessibility() { return m_accessibility; }
    const AppEnvironment& environment() const { return m_env; }
    QWidget* settingsWindow() const { return m_settingsWindow.data(); }
    // The raw value of the pane the settings window showed last ("general" until one shows), to
    // reopen it after an update relaunch; closing the window leaves it.
    const std::string& settingsPaneOnShow() const { return m_settingsPaneOnShow; }
    TrayIcon* statusItem() const { return m_statusItem; }
    // The tray menu with its rows up to date (they are made only when the menu opens or is looked
    // at).
    QMenu* statusMenu();
    // Whether the tray glyph carries the attention dot.
    bool statusAttention() const { return m_statusAttention; }
    // How the rows of the current tray menu are drawn.
    const MenuRows* menuRows();
    // The application's main menu: the settings window's menu bar while Panefit shows in the
    // taskbar and that window exists; nothing otherwise.
    QMenuBar* mainMenuBar() const { return m_appMainMenu.data(); }
    const std::vector<DisplayKey>& lastSignature() const { return m_lastSignature; }
    const std::set<std::string>& knownRunning() const { return m_knownRunning; }
    bool isTrustPollRunning() const { return m_trustTimer.isActive(); }
    bool isDisplayReactionPending() const { return !m_screenChangeTask.isCancelled() && m_screenChangePending; }
    int tourStartPage() const { return m_tourStartPage; }
    void setTourStartPage(int page) { m_tourStartPage = page; }
    // How often the tour was asked for, and its controller once it was first shown.
    int tourShowCount() const { return m_tourShowCount; }
    OnboardingController* onboarding() const { return m_onboarding.get(); }

    static constexpr Duration trustPollInterval = std::chrono::seconds(1);
    static constexpr Duration displaySettleDelay = std::chrono::seconds(2);
    static constexpr Duration quietFeedReadDelay = std::chrono::seconds(3);
    // From the launch to reopening the settings pane an update relaunch left open.
    static constexpr Duration settingsResumeDelay = std::chrono::seconds(1);
    // The receipt naming that pane, in the data folder.
    std::filesystem::path settingsResumeFile() const;
    static constexpr int logRetentionDays = 30;

signals:
    // The launch sequence has finished; requests that waited for it have been handled.
    void launchFinished();
    // Every placement's outcome, for the placement road's observers.
    void placementPerformed(Placement placement, MoveOutcome outcome);

private:
    // What the settings window's panes read of the desktop: login item, permission, build.
    PaneServices paneServices();
    bool hasArgument(const std::string& argument) const;
    void installModelCallbacks();
    void carryLoginItemOver();
    void installEngineSinks();
    std::string launchDetail();
    void chooseStartPrompt();
    void observeDisplayChanges();
    void trustTick();
    void startDisplayReaction(std::vector<DisplayKey> signature);
    void applyForDisplays(std::vector<DisplayKey> signature);
    std::string trustGrantedBody() const;
    void record(const std::string& kind, const std::string& detail);
    bool isRecordingShortcut() const;
    void reportPlacement(Placement placement, const MoveOutcome& outcome,
                         const std::optional<WindowManager::Refusal>& refusal);
    void recordRefusal(Placement placement, const std::string& message,
                       const std::optional<WindowManager::Refusal>& refusal);

    // Integration points (see the list at the top).
    // The status item's icon and the main menu bar, always; the tray menu's rows only when
    // `withRows` or while the menu is open, otherwise they are marked stale.
    void fillStatusMenu(bool withRows = false);
    void fillStatusRows(const statusMenu::Facts& facts);
    void menuNeedsUpdate();
    statusMenu::Facts statusMenuFacts();
    // The tray menu's update row for the model's update status; nothing when none shows.
    std::optional<UpdateAvailability::MenuRow> updateMenuRow() const;
    void refreshStatusIcon(bool attention);
    void buildMainMenu(QMenuBar& bar, const std::vector<DisplayKey>& signature);
    // Gives the settings window the main menu while Panefit shows in the taskbar; takes it away
    // otherwise.
    void attachMainMenu();
    void openPane(SettingsPane pane);
    // Light or dark for every window and menu, as the model asks.
    void installAppearance();
    void openLinks(const std::vector<std::string>& links);
    void applyCommandLineOptions();
    void startUpdater();
    void readFeedQuietly();
    // Before an update relaunch: notes the settings pane on show, when the window is visible.
    void rememberSettingsPane();
    // At launch: opens the pane noted before the relaunch, a second later.
    void resumeSettingsPane();
    void postLaunchCompetitorNotice();

    AppEnvironment m_env;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);

    // Field order follows what the launch sequence fills.
    ui::DesktopColorScheme* m_desktopScheme = nullptr;
    std::unique_ptr<ui::AppearanceService> m_appearance;
    TrayIcon* m_statusItem = nullptr;
    // Outlives the menus it draws.
    std::unique_ptr<RowMenuStyle> m_rowMenuStyle;
    std::unique_ptr<RowMenu> m_statusMenu;
    std::shared_ptr<MenuRows> m_menuRows;
    MenuRows::SymbolSource m_menuSymbols = MenuRows::kitSymbols();
    bool m_statusAttention = false;
    QColor m_statusGlyphColour;
    bool m_menuRebuildQueued = false;
    bool m_statusRowsStale = true;
    std::optional<std::string> m_menuUpdateRow;
    std::vector<HotKey> m_hotKeys;
    QPointer<QWidget> m_settingsWindow;
    std::string m_settingsPaneOnShow = "general";
    // Owned by the settings window it hangs in.
    QPointer<QMenuBar> m_appMainMenu;
    int m_tourShowCount = 0;
    std::unique_ptr<WindowWatcher> m_watcher;
    Accessibility m_accessibility;
    bool m_clearedStaleTrustEntry = false;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<WindowManager> m_manager;
    ActivityLog m_activityLog;
    RepeatingTimer m_pruneTimer;
    RepeatingTimer m_trustTimer;
    ScheduledCall m_screenChangeTask;
    bool m_screenChangePending = false;
    bool m_applyRunning = false;
    std::optional<std::vector<DisplayKey>> m_applyAfterRunning;
    std::vector<DisplayKey> m_lastSignature;
    std::vector<Subscription> m_observers;
    std::vector<Subscription> m_runningObservation;
    std::set<std::string> m_knownRunning;
    int m_tourStartPage = 0;
    PreferenceUpdaterSettings m_updaterSettings;
    std::unique_ptr<ui::DesktopServices> m_updateDesktop;
    std::unique_ptr<ui::UpdateDriver> m_updateDriver;
    std::unique_ptr<UpdaterDelegate> m_updaterDelegate;
    std::optional<UpdateEngineConfig> m_updaterConfig;
    std::string m_updatePublicKey;
    std::unique_ptr<UpdateEngine> m_updater;
    ScheduledCall m_quietRead;
    ScheduledCall m_settingsResume;
    std::vector<std::string> m_pendingLinks;
    // Built once the model exists; declared after it, so they go first.
    std::unique_ptr<LinkHandler> m_linkHandler;
    std::unique_ptr<CommandLineOptions> m_commandLineOptions;
    std::unique_ptr<OnboardingController> m_onboarding;
    bool m_reopenPending = false;
    bool m_launched = false;
};

} // namespace panefit
