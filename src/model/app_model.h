#pragma once

// The one application model: everything the user sees and changes (settings, notices, layouts
// with their undo history and saved versions, shortcut owners, the last layout apply, the update
// status) and every operation on it. It writes each change of the settings or of the layouts
// through to its file at once and turns a failed write into a notice. It never touches menus,
// hot keys, the dock, the login item or the updater: for those it calls the shell back through
// the `on...` callbacks, synchronously, in a fixed order.
//
// Observation. Every field below has a getter, and views and the shell change it only through its
// setter or the operations. A write of an equal value is stored silently; any other change is
// announced through observe() with the field that changed, once the operation that made it has
// finished, so an observer always finds the model consistent (an undo has replaced the layouts
// and both undo titles before anyone is told).
//
// Main thread only.

#include "core/activity_log.h"
#include "core/flight_recorder.h"
#include "core/layout_store.h"
#include "core/settings_store.h"
#include "core/update_status.h"
#include "engine/competitor.h"
#include "engine/layout_engine.h"
#include "engine/window_layout.h"
#include "model/change_notifier.h"
#include "model/notice.h"
#include "model/shortcut_owner.h"
#include "platform/platform_services.h"
#include "platform/time/scheduler.h"
#include "platform/time/task.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace panefit {

// What the model works on besides its stores. The owner keeps every referenced object alive for
// as long as the model.
struct ModelEnvironment {
    PlatformServices platform;
    Clock& clock;
    Scheduler& scheduler;
    FlightRecorder& recorder;
    // The user's locale (an ICU id), for matching window titles when layouts are applied.
    std::string locale = "en_US";
    // Where identifiers of new layouts, panes and steal requests come from.
    UuidSource newID = Uuid::random;
};

// The outcome of the most recent layout apply, for the editor's report.
struct LastApply {
    Uuid layout;
    std::vector<PaneResult> results; // one per pane, in the layout's pane order
    WallTime date;                   // when the apply finished

    friend bool operator==(const LastApply&, const LastApply&) = default;
};

using RunningCompetitor = std::pair<Competitor, RunningApp>;

class AppModel {
public:
    // Loads the settings and the layouts (copying damaged files aside), posting one notice per
    // damaged file. No callback is installed yet, so nothing fires and nothing is written.
    AppModel(SettingsStore store, LayoutStore layoutStore, ActivityLog activityLog, ModelEnvironment env);
    ~AppModel();
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // ===== Observation =====

    // Calls `observer` with each field that changed, until the subscription is dropped.
    Subscription observe(std::function<void(ModelField)> observer) { return m_notifier.observe(std::move(observer)); }
    Subscription observe(ModelField field, std::function<void()> observer)
    {
        return m_notifier.observe(field, std::move(observer));
    }

    // ===== Callbacks to the shell (installed after construction; unset ones are skipped) =====

    std::function<void()> onShortcutsChanged;              // re-register every hot key
    std::function<void(bool)> onLaunchAtLoginChanged;      // the new launchAtLogin
    std::function<void()> onMenuChanged;                   // rebuild the status menu
    std::function<void(bool)> onDockVisibilityChanged;     // the new showInDock
    std::function<void(bool)> onRecordingChanged;          // whether a shortcut is being recorded
    std::function<void(bool)> onAutomaticUpdateChecksChanged; // the new value, for the updater
    std::function<void()> onCheckForUpdatesNow;            // called by the About pane only
    std::function<void()> onInstallUpdate;                 // called by the About pane only
    std::function<void()> onReplayTour;                    // show the welcome tour
    // Where applyAppearance() sends the look; matchMac means "follow the desktop". The interface
    // installs it, since only it can restyle the application.
    std::function<void(Appearance)> appearanceTarget;

    // ===== Settings, notices, appearance =====

    const Settings& settings() const { return m_settings; }
    // Saves, then calls onShortcutsChanged, onLaunchAtLoginChanged, onMenuChanged,
    // onDockVisibilityChanged and applies the appearance, each only for what changed.
    void setSettings(Settings settings);
    // Sets settings.onboardingCompleted (which saves when it was not set).
    void completeOnboarding();

    const std::vector<Notice>& notices() const { return m_notices; }
    // Shows the notice at the end, replacing any with its id.
    void post(Notice notice);
    // Removes every notice with this id; onMenuChanged follows even when there was none.
    void dismissNotice(const std::string& id);

    const std::optional<std::string>& loginItemNote() const { return m_loginItemNote; }
    void setLoginItemNote(std::optional<std::string> note);

    const std::optional<Appearance>& forcedAppearance() const { return m_forcedAppearance; }
    void setForcedAppearance(std::optional<Appearance> appearance);
    // Sends the forced appearance, else the settings' one, to appearanceTarget.
    void applyAppearance();

    // The moment of the last save that reached a file; only ever moves on.
    const std::optional<WallTime>& savedFlash() const { return m_savedFlash; }

    // ===== Trust, other window managers, activity =====

    bool accessibilityTrusted() const { return m_accessibilityTrusted; }
    void setAccessibilityTrusted(bool trusted);
    void refreshTrust();

    const std::vector<RunningCompetitor>& competitors() const { return m_competitors; }
    void setCompetitors(std::vector<RunningCompetitor> competitors);
    void refreshCompetitors();
    // Asks the application to quit (politely) and refreshes the list a second later, calling
    // onMenuChanged then.
    void quit(const RunningApp& competitor);

    // The newest entries of the activity log, newest first.
    const std::vector<ActivityEntry>& activity() const { return m_activity; }
    void setActivity(std::vector<ActivityEntry> activity);
    void refreshActivity();

    void replayTour();

    // ===== Layouts, undo and saved versions =====

    // As edited: hot keys, menus and applies use this list; the file gets the saved view of it.
    const std::vector<WindowLayout>& layouts() const { return m_layouts; }
    // Any change writes the file and calls onShortcutsChanged (when the layouts' shortcuts
    // changed) and onMenuChanged.
    void setLayouts(std::vector<WindowLayout> layouts);

    std::optional<WindowLayout> layout(const Uuid& id) const;
    // Replaces the layout with the same id (nothing when there is none), first recording an undo
    // step when `undoTitle` is given. The layout's last saved version is held until it is saved.
    void update(const WindowLayout& layout, std::optional<std::string> undoTitle);
    bool isEdited(const Uuid& id) const;
    // Writes the layout's current version to the file.
    void saveLayout(const Uuid& id);
    // Puts the held saved version back, as the undo step "Revert".
    void revertLayout(const Uuid& id);
    // Records an undo step holding the whole current list.
    void checkpoint(const std::string& title);
    void undo();
    void redo();
    WindowLayout newLayout();
    WindowLayout captureLayout();
    void deleteLayout(const Uuid& id);
    void duplicate(const Uuid& id);

    const std::map<Uuid, WindowLayout>& savedVersions() const { return m_savedVersions; }
    const std::optional<std::string>& undoTitle() const { return m_undoTitle; }
    // Where the editing operations take the ids of the panes they make.
    const UuidSource& uuidSource() const { return m_env.newID; }
    // The desktop the model works on, for the application catalog of the layouts editor.
    PlatformServices& platform() { return m_env.platform; }
    const std::string& locale() const { return m_env.locale; }
    const std::optional<std::string>& redoTitle() const { return m_redoTitle; }

    // The most undo steps kept.
    static constexpr std::size_t undoLimit = 60;

    // ===== Applying layouts =====

    // Applies the layout as it is now (unsaved edits included), then records an activity entry
    // per placed pane and the diagnostics lines, and sets lastApply. Nothing for an unknown id,
    // and nothing for a layout that is still being applied: on Linux an application counts as
    // running only once it shows a window, so a second apply would launch it a second time.
    // `unattended` marks the apply after a display change; it changes nothing here.
    Task<void> apply(Uuid layoutID, bool unattended);
    // Starts apply() on the scheduler and returns at once; `done` runs when it has finished.
    void startApply(const Uuid& layoutID, bool unattended, std::function<void()> done = {});
    // The keys of the displays connected now, read afresh at each call (the display signature).
    std::vector<DisplayKey> connectedDisplays() const;
    // The first layout that applies itself on connect and matches the connected displays.
    std::optional<WindowLayout> layoutForCurrentDisplays();

    const std::optional<LastApply>& lastApply() const { return m_lastApply; }
    // The layouts whose apply has started and not finished yet.
    const std::set<Uuid>& applying() const { return m_applying; }
    bool isApplying(const Uuid& id) const { return m_applying.contains(id); }

    // The diagnostics detail of a pane that was not placed: layout name + ": " + application (or
    // "empty") + " " + the status's case name, a refusal followed by its message quoted,
    // `refused("could not set size")`, a pane that gave its window back when its display went
    // followed by the frame the window has in whole points, `displayMissing, its window back at
    // 100,80 800×600` (only "at" when that is not where the window was before the apply).
    static std::string unplacedDetail(const std::string& layoutName, const PaneResult& result);

    // The engine that captures and applies layouts; the shell installs its callbacks.
    LayoutEngine& layoutEngine() { return m_layoutEngine; }

    // The launch wait and retry period of every apply.
    static constexpr Duration applyLaunchWait = std::chrono::seconds(8);
    static constexpr Duration applyRetryPeriod = std::chrono::seconds(20);

    // ===== Shortcut ownership =====

    // Placements are asked first, then layouts in list order.
    std::optional<ShortcutOwner> owner(const KeyCombo& combo) const;
    // A placement's title, or "the “name” layout" ("untitled" for an unknown id).
    std::string title(const ShortcutOwner& owner) const;
    // Gives the combination (or nothing: clears) to the owner, or, when another owner holds it,
    // asks the user first through pendingSteal.
    void assign(std::optional<KeyCombo> combo, const ShortcutOwner& owner);
    // Moves the combination of pendingSteal, when its old owner still holds it and its new owner
    // still exists.
    void confirmSteal();
    void cancelSteal();

    std::optional<ShortcutPreset> matchedPreset() const;
    // Installs the preset's map, keeping the user's own map aside when the current one is theirs.
    void applyPreset(ShortcutPreset preset);
    // Puts the user's own map back with preset "Custom"; nothing when none is kept.
    void restoreCustomShortcuts();

    const std::optional<ShortcutSteal>& pendingSteal() const { return m_pendingSteal; }
    void setPendingSteal(std::optional<ShortcutSteal> steal);

    const std::unordered_set<ShortcutOwner>& unregistered() const { return m_unregistered; }
    void setUnregistered(std::unordered_set<ShortcutOwner> owners);

    // Recording is on while either is set; onRecordingChanged hears only the turns.
    const std::optional<Placement>& recording() const { return m_recording; }
    void setRecording(std::optional<Placement> placement);
    const std::optional<Uuid>& recordingLayout() const { return m_recordingLayout; }
    void setRecordingLayout(std::optional<Uuid> id);
    void endRecording();

    // ===== Updates =====

    const std::optional<bool>& automaticUpdateChecks() const { return m_automaticUpdateChecks; }
    // A change between two known values tells the updater, flashes and records it; seeding from
    // nothing does not.
    void setAutomaticUpdateChecks(std::optional<bool> value);

    const UpdateStatus& updateStatus() const { return m_updateStatus; }
    void setUpdateStatus(UpdateStatus status);

    // ===== One-shot requests from the shell to the views (the view that serves one clears it) =====

    const std::optional<std::string>& pendingPane() const { return m_pendingPane; }
    void setPendingPane(std::optional<std::string> pane);
    const std::optional<Uuid>& pendingLayout() const { return m_pendingLayout; }
    void setPendingLayout(std::optional<Uuid> id);
    const std::optional<Uuid>& pendingRename() const { return m_pendingRename; }
    void setPendingRename(std::optional<Uuid> id);
    const std::optional<int>& pendingPaneIndex() const { return m_pendingPaneIndex; }
    void setPendingPaneIndex(std::optional<int> index);
    bool pendingAppPicker() const { return m_pendingAppPicker; }
    void setPendingAppPicker(bool open);

    // ===== Stores =====

    SettingsStore& store() { return m_store; }
    LayoutStore& layoutStore() { return m_layoutStore; }
    ActivityLog& activityLog() { return m_activityLog; }

private:
    enum class Document { settings, layouts };
    struct Snapshot {
        std::vector<WindowLayout> layouts;
        std::string name;
    };
    using Batch = ChangeNotifier::Batch;

    template <typename T>
    bool setField(T& slot, T value, ModelField field)
    {
        if (slot == value)
            return false;
        slot = std::move(value);
        m_notifier.changed(field);
        return true;
    }

    void record(const std::string& kind, const std::string& detail);
    void flashSaved();
    bool persist(Document document, const std::function<std::optional<FileError>()>& save);
    bool persistLayouts();

    void replaceLayouts(std::vector<WindowLayout> layouts);
    void layoutsChanged(const std::vector<WindowLayout>& old);
    std::vector<WindowLayout> savedView(const std::vector<WindowLayout>& list) const;
    void holdSaved(const Uuid& id);
    void holdChanged(const std::vector<WindowLayout>& list);
    void setUndoTitles(std::optional<std::string> undo, std::optional<std::string> redo);
    std::string uniqueName(const std::string& base) const;
    void appendLayout(WindowLayout layout);

    bool holds(const ShortcutOwner& owner, const KeyCombo& combo) const;
    bool exists(const ShortcutOwner& owner) const;
    // Whether the owner's stored files hold the combination now: a placement's settings entry, or
    // a layout's saved version (the layout itself when it has no unsaved edits).
    bool holdsInFile(const ShortcutOwner& owner, const KeyCombo& combo) const;
    // Writes the combination into the owner without any check. With `moved` (a combination going
    // from one file to another), a layout's saved version follows at once, so a restart finds the
    // combination exactly once: it takes the new combination, or, when clearing, lets go of its
    // shortcut only when that is the moved combination (a saved shortcut that never moved stays).
    void setShortcut(std::optional<KeyCombo> combo, const ShortcutOwner& owner, std::optional<KeyCombo> moved);
    void recordingChanged(bool wasRecording);

    void finishApply(const WindowLayout& layout, std::vector<PaneResult> results);
    // Takes the layout out of `applying` (when it is there) and tells the observers.
    void endApplying(const Uuid& id);
    struct ApplyingMark;

    ModelEnvironment m_env;
    ChangeNotifier m_notifier;

    SettingsStore m_store;
    LayoutStore m_layoutStore;
    ActivityLog m_activityLog;
    LayoutEngine m_layoutEngine;

    Settings m_settings;
    std::vector<Notice> m_notices;
    std::optional<std::string> m_loginItemNote;
    std::optional<Appearance> m_forcedAppearance;
    std::unordered_set<ShortcutOwner> m_unregistered;
    std::vector<WindowLayout> m_layouts;
    bool m_accessibilityTrusted = false;
    std::vector<ActivityEntry> m_activity;
    std::vector<RunningCompetitor> m_competitors;
    std::optional<WallTime> m_savedFlash;
    std::optional<Placement> m_recording;
    std::optional<Uuid> m_recordingLayout;
    std::optional<std::string> m_pendingPane;
    std::optional<Uuid> m_pendingLayout;
    std::optional<Uuid> m_pendingRename;
    std::optional<int> m_pendingPaneIndex;
    bool m_pendingAppPicker = false;
    std::optional<LastApply> m_lastApply;
    std::set<Uuid> m_applying;
    std::optional<bool> m_automaticUpdateChecks;
    UpdateStatus m_updateStatus;
    std::optional<ShortcutSteal> m_pendingSteal;
    std::map<Uuid, WindowLayout> m_savedVersions;
    // What the layouts file holds: the saved view as last written (or read at start).
    std::vector<WindowLayout> m_writtenLayouts;
    std::optional<std::string> m_undoTitle;
    std::optional<std::string> m_redoTitle;
    std::vector<Snapshot> m_undoStack; // oldest first
    std::vector<Snapshot> m_redoStack; // oldest first

    // The documents whose last write failed; the "save-failed" notice stays while any is left.
    std::set<Document> m_unsaved;
    // Expires with the model, so a refresh still waiting after a quit does nothing then.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    // The applies under way. They use the model, its layout engine and the callbacks installed on
    // it, so they end with the model: one waiting for a window when the model goes never resumes.
    SpawnGroup m_applies{m_env.scheduler};
};

} // namespace panefit
