/*
 * Holds the state the interface shows and turns each change into field notifications, a file
 * write, shell callbacks and a log line. Layouts exist in two forms: m_layouts is the list as
 * edited, while m_savedVersions keeps the last saved form of layouts under edit, and savedView()
 * merges the two into what the file gets. Layout changes go through replaceLayouts(), after
 * checkpoint() and holdSaved() have read the old list where undo or an unsaved edit needs it.
 * Applies run as coroutines owned by m_applies, work on a copy of their layout and report through
 * finishApply().
 */
#include "model/app_model.h"

#include "engine/geometry.h"
#include "engine/placement.h"
#include "engine/screens.h"
#include "model/apply_report_text.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace panefit {

namespace {

// An unset callback is skipped, so the shell may leave out the ones it does not need.
template <typename F, typename... Args>
void call(const F& callback, Args&&... args)
{
    if (callback)
        callback(std::forward<Args>(args)...);
}

// The folder as people read it, with their home folder written "~".
std::string abbreviatingHome(const std::filesystem::path& path)
{
    const std::string text = path.string();
    const char* homeEnv = std::getenv("HOME");
    if (!homeEnv || !*homeEnv)
        return text;
    std::string home = homeEnv;
    // With HOME set to "/home/me/", the slash is cut, so "/home/me/x" becomes "~/x". The slash
    // added back in the prefix test below keeps "/home/melon" from matching. The loop stops at a
    // lone "/", which must not shorten every absolute path.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (text == home)
        return "~";
    if (home != "/" && text.starts_with(home + "/"))
        return "~" + text.substr(home.size());
    return text;
}

std::string fileName(const std::filesystem::path& path) { return path.filename().string(); }

std::string comboText(const KeyCombo& combo)
{
    return "KeyCombo(keyCode: " + std::to_string(combo.keyCode) + ", modifiers: " + std::to_string(combo.modifiers)
        + ")";
}

// Straight double quotation marks around the text, with quotation marks and backslashes inside
// escaped, so a refusal message reads back unambiguously.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A window given back agrees with the frame it had before the apply within this many points.
constexpr double backTolerance = 2;

// The result keeps the order of the layouts and a slot for those without a shortcut, so comparing
// two results also notices a layout with a shortcut that was added, removed or moved.
std::vector<std::optional<KeyCombo>> shortcutsOf(const std::vector<WindowLayout>& layouts)
{
    std::vector<std::optional<KeyCombo>> out;
    out.reserve(layouts.size());
    for (const WindowLayout& l : layouts)
        out.push_back(l.shortcut);
    return out;
}

// Gives fresh ids to layouts that repeat an earlier layout's id, so that editing one can never
// overwrite another in the file.
std::vector<WindowLayout> withUniqueIDs(std::vector<WindowLayout> layouts, const UuidSource& newID)
{
    std::unordered_set<Uuid> seen;
    for (WindowLayout& l : layouts) {
        // A fresh id goes through the same test, so it cannot repeat one already seen. The first
        // layout with an id keeps it.
        while (!seen.insert(l.id).second)
            l.id = newID();
    }
    return layouts;
}

} // namespace

// ===== Construction =====

AppModel::AppModel(SettingsStore store, LayoutStore layoutStore, ActivityLog activityLog, ModelEnvironment env)
    : m_env(std::move(env)),
      m_store(std::move(store)),
      m_layoutStore(std::move(layoutStore)),
      m_activityLog(std::move(activityLog)),
      m_layoutEngine(m_env.platform, m_env.clock, m_env.scheduler, m_env.locale, 0)
{
    m_accessibilityTrusted = m_env.platform.trust.isTrusted();

    SettingsLoad settings = m_store.loadKeepingUnreadable();
    LayoutsLoad layouts = m_layoutStore.loadKeepingUnreadable();
    // Straight into the fields: nothing is written back and no observer runs.
    m_settings = std::move(settings.settings);
    m_layouts = withUniqueIDs(std::move(layouts.layouts), m_env.newID);
    // The list with its repaired ids counts as written. Repairs alone therefore do not make the
    // saved view look changed; they reach the file with its next write.
    m_writtenLayouts = m_layouts;

    const std::string folder = abbreviatingHome(m_store.directory());
    for (const auto& problem : {settings.problem, layouts.problem}) {
        if (!problem)
            continue;
        const std::string kept = problem->kept ? fileName(*problem->kept) : std::string();
        record("settings-unreadable", problem->kept
                   ? problem->file + " kept as " + kept
                   : problem->file + " left where it is, without a copy: " + problem->notKeptBecause);
        const std::string subject = problem->file == "layouts.json" ? "some of your layouts" : "some of your settings";
        std::string text = "Panefit could not read " + subject + " in " + problem->file
            + ", so it used defaults for them.";
        if (problem->kept)
            text += " The old file is kept in " + folder + " as " + kept + ".";
        // The id carries the file name, so troubles with both files stand as two notices. They are
        // added directly instead of through post(), which would call back into a shell while the
        // model is still being built.
        m_notices.push_back(Notice{"unreadable-" + problem->file, text,
                                   problem->kept ? *problem->kept : m_store.directory()});
    }
}

AppModel::~AppModel()
{
    // The applies still waiting go first, while everything they hold exists; the expired lifetime
    // keeps them from announcing their end to observers that may be gone already.
    m_lifetime.reset();
    m_applies.cancelAll();
}

void AppModel::record(const std::string& kind, const std::string& detail) { m_env.recorder.record(kind, detail); }

void AppModel::flashSaved()
{
    setField(m_savedFlash, std::optional<WallTime>(m_env.clock.now()), ModelField::savedFlash);
}

// ===== Settings, saving, notices =====

void AppModel::setSettings(Settings settings)
{
    Batch batch(m_notifier);
    if (settings == m_settings)
        return;
    // The old value is kept for the comparisons below, and the new one is in place before any
    // callback runs, so a callback that reads the settings sees the new ones.
    const Settings old = std::exchange(m_settings, std::move(settings));
    m_notifier.changed(ModelField::settings);

    // A failed save does not roll the settings back. They hold in memory, the callbacks still run,
    // and only the saved flash is withheld.
    const bool saved = persist(Document::settings, [this] { return m_store.save(m_settings); });
    if (old.shortcuts != m_settings.shortcuts)
        call(onShortcutsChanged);
    if (old.launchAtLogin != m_settings.launchAtLogin)
        call(onLaunchAtLoginChanged, m_settings.launchAtLogin);
    if (old.showMenuBarIcon != m_settings.showMenuBarIcon)
        call(onMenuChanged);
    if (old.showInDock != m_settings.showInDock)
        call(onDockVisibilityChanged, m_settings.showInDock);
    if (old.appearance != m_settings.appearance)
        applyAppearance();
    if (saved)
        flashSaved();
    record("settings", saved ? "changed" : "changed, not saved");
}

void AppModel::completeOnboarding()
{
    // The change goes through setSettings() as a whole copy, so it is saved, announced and logged
    // like any other.
    Settings copy = m_settings;
    copy.onboardingCompleted = true;
    setSettings(std::move(copy));
}

bool AppModel::persist(Document document, const std::function<std::optional<FileError>()>& save)
{
    const std::string file = document == Document::settings ? "settings.json" : "layouts.json";
    const std::optional<FileError> error = save();
    if (!error) {
        // The notice goes only once neither document is left unsaved: a good write of one file
        // says nothing about the other.
        m_unsaved.erase(document);
        const bool shown = std::any_of(m_notices.begin(), m_notices.end(),
                                       [](const Notice& n) { return n.id == "save-failed"; });
        if (m_unsaved.empty() && shown)
            dismissNotice("save-failed");
        return true;
    }
    // Both documents share one notice id, and post() replaces by id, so repeated failures leave a
    // single notice with the latest error. If settings fail and then layouts save well, the notice
    // stays until settings are written too.
    m_unsaved.insert(document);
    record("save-failed", file + ": " + error->description);
    post(Notice{"save-failed",
                "Panefit could not save to " + abbreviatingHome(m_store.directory()) + ": " + error->description
                    + " Changes work until Panefit quits.",
                m_store.directory()});
    return false;
}

void AppModel::post(Notice notice)
{
    Batch batch(m_notifier);
    std::vector<Notice> notices = m_notices;
    // A notice posted again loses its old place and moves to the end of the list.
    std::erase_if(notices, [&](const Notice& n) { return n.id == notice.id; });
    // The text is copied out for the log before the notice is moved into the list.
    const std::string text = notice.text;
    notices.push_back(std::move(notice));
    setField(m_notices, std::move(notices), ModelField::notices);
    record("notice", text);
    call(onMenuChanged);
}

void AppModel::dismissNotice(const std::string& id)
{
    Batch batch(m_notifier);
    std::vector<Notice> notices = m_notices;
    std::erase_if(notices, [&](const Notice& n) { return n.id == id; });
    setField(m_notices, std::move(notices), ModelField::notices);
    call(onMenuChanged);
}

void AppModel::setLoginItemNote(std::optional<std::string> note)
{
    setField(m_loginItemNote, std::move(note), ModelField::loginItemNote);
}

void AppModel::setForcedAppearance(std::optional<Appearance> appearance)
{
    setField(m_forcedAppearance, appearance, ModelField::forcedAppearance);
}

// A forced appearance wins over the one in the settings for as long as it is set. The setter above
// only stores it; it reaches the target when this runs.
void AppModel::applyAppearance() { call(appearanceTarget, m_forcedAppearance.value_or(m_settings.appearance)); }

// ===== Trust, other window managers, activity =====

void AppModel::setAccessibilityTrusted(bool trusted)
{
    setField(m_accessibilityTrusted, trusted, ModelField::accessibilityTrusted);
}

void AppModel::refreshTrust() { setAccessibilityTrusted(m_env.platform.trust.isTrusted()); }

void AppModel::setCompetitors(std::vector<RunningCompetitor> competitors)
{
    setField(m_competitors, std::move(competitors), ModelField::competitors);
}

void AppModel::refreshCompetitors() { setCompetitors(Competitor::running(m_env.platform.workspace)); }

void AppModel::quit(const RunningApp& competitor)
{
    record("competitor", "asked " + competitor.name.value_or("?") + " to quit");
    m_env.platform.workspace.terminate(competitor.pid);
    // Whether or not it has gone by then, the list shows the truth a second later.
    m_env.scheduler.schedule(std::chrono::seconds(1), [this, alive = std::weak_ptr<int>(m_lifetime)] {
        // The model may be destroyed within that second. Its destructor drops m_lifetime, so this
        // test has to come before anything that uses the captured pointer.
        if (alive.expired())
            return;
        Batch batch(m_notifier);
        refreshCompetitors();
        call(onMenuChanged);
    });
}

void AppModel::setActivity(std::vector<ActivityEntry> activity)
{
    setField(m_activity, std::move(activity), ModelField::activity);
}

void AppModel::refreshActivity() { setActivity(m_activityLog.recent(300)); }

void AppModel::replayTour() { call(onReplayTour); }

// ===== Layouts =====

std::vector<WindowLayout> AppModel::savedView(const std::vector<WindowLayout>& list) const
{
    std::vector<WindowLayout> out = list;
    for (WindowLayout& l : out) {
        // A layout without a held version is saved as it stands, which covers new and appended
        // ones. Only layouts in the given list are looked up, so a held version whose layout is
        // gone does not bring it back into the file.
        if (auto it = m_savedVersions.find(l.id); it != m_savedVersions.end())
            l = it->second;
    }
    return out;
}

bool AppModel::persistLayouts()
{
    std::vector<WindowLayout> view = savedView(m_layouts);
    if (!persist(Document::layouts, [&] { return m_layoutStore.save(view); }))
        return false;
    // This is updated only after a good write. After a failed one the saved view still differs
    // from it, so the next change to the layouts counts as moved and tries again.
    m_writtenLayouts = std::move(view);
    return true;
}

void AppModel::setLayouts(std::vector<WindowLayout> layouts)
{
    // No version is held back here, unlike in update(). Layouts that are not already under edit go
    // to the file with their new content at once.
    Batch batch(m_notifier);
    replaceLayouts(std::move(layouts));
}

void AppModel::replaceLayouts(std::vector<WindowLayout> layouts)
{
    if (layouts == m_layouts)
        return;
    // The new list is in place before layoutsChanged() runs, because that works out the saved view
    // and the shortcuts from m_layouts and needs the old list only to compare.
    const std::vector<WindowLayout> old = std::exchange(m_layouts, std::move(layouts));
    m_notifier.changed(ModelField::layouts);
    layoutsChanged(old);
}

void AppModel::layoutsChanged(const std::vector<WindowLayout>& old)
{
    // The file holds the saved view: an unsaved edit (a keystroke in a name, each step of an edge
    // drag) leaves it as it is, so it is written, flashed and logged only when that view moved,
    // or to retry a write that failed.
    const bool moved = savedView(m_layouts) != m_writtenLayouts;
    // When one letter is typed in a name, update() has held the old version, the saved view equals
    // what was written, and nothing is saved. Adding or removing a layout changes the view itself
    // and is written at once.
    const bool saved = (moved || m_unsaved.contains(Document::layouts)) && persistLayouts();
    if (saved && moved)
        flashSaved();
    // The comparison uses the edited lists, not the saved view, so the shell hears of a new
    // shortcut while it is still an unsaved edit.
    if (shortcutsOf(m_layouts) != shortcutsOf(old))
        call(onShortcutsChanged);
    call(onMenuChanged);
    // A refused or failed write has its own "save-failed" line; this one says the change stands
    // only until Panefit quits.
    if (moved)
        record("layouts", "changed (" + std::to_string(m_layouts.size()) + ")" + (saved ? "" : ", not saved"));
}

std::optional<WindowLayout> AppModel::layout(const Uuid& id) const
{
    auto it = std::find_if(m_layouts.begin(), m_layouts.end(), [&](const WindowLayout& l) { return l.id == id; });
    if (it == m_layouts.end())
        return std::nullopt;
    return *it;
}

void AppModel::holdSaved(const Uuid& id)
{
    // Only the first edit since the last save stores a version. Later edits must not replace it,
    // or Revert would return to a half-made change. For the same reason this has to run before the
    // edited layout goes into m_layouts.
    if (m_savedVersions.contains(id))
        return;
    if (auto current = layout(id)) {
        m_savedVersions.emplace(id, std::move(*current));
        m_notifier.changed(ModelField::savedVersions);
    }
}

void AppModel::holdChanged(const std::vector<WindowLayout>& list)
{
    for (const WindowLayout& l : list) {
        // A layout in the incoming list that is not in the current one has nothing to hold; it is
        // being brought back and is written as it comes.
        auto current = layout(l.id);
        if (current && *current != l)
            holdSaved(l.id);
    }
}

void AppModel::update(const WindowLayout& edited, std::optional<std::string> undoTitle)
{
    auto it = std::find_if(m_layouts.begin(), m_layouts.end(),
                           [&](const WindowLayout& l) { return l.id == edited.id; });
    // An unknown id ends the call before checkpoint(), so no undo step is made that would change
    // nothing.
    if (it == m_layouts.end())
        return;
    const auto index = static_cast<std::size_t>(it - m_layouts.begin());
    Batch batch(m_notifier);
    // Both the checkpoint and the held version are taken from m_layouts, so they come before the
    // list is replaced. Without a title the edit joins the undo step before it, as the later steps
    // of one drag can.
    if (undoTitle)
        checkpoint(*undoTitle);
    holdSaved(edited.id);
    std::vector<WindowLayout> list = m_layouts;
    list[index] = edited;
    replaceLayouts(std::move(list));
}

bool AppModel::isEdited(const Uuid& id) const
{
    auto held = m_savedVersions.find(id);
    if (held == m_savedVersions.end())
        return false;
    // Holding a version does not by itself mean an edit: after a revert the held version remains
    // but equals the current one.
    auto current = layout(id);
    return !current || *current != held->second;
}

void AppModel::saveLayout(const Uuid& id)
{
    auto held = m_savedVersions.find(id);
    if (held == m_savedVersions.end())
        return;
    Batch batch(m_notifier);
    // The held version has to be out of the map before the write, since savedView() would
    // otherwise put the old content in the file again. It is kept aside here so that a failed
    // write can restore it.
    WindowLayout version = std::move(held->second);
    m_savedVersions.erase(held);
    if (!persistLayouts()) {
        // Still edited: the file keeps the version it had.
        m_savedVersions.emplace(id, std::move(version));
        return;
    }
    m_notifier.changed(ModelField::savedVersions);
    flashSaved();
    auto current = layout(id);
    record("layouts", "saved " + (current ? current->name : std::string("?")));
}

void AppModel::revertLayout(const Uuid& id)
{
    auto held = m_savedVersions.find(id);
    if (held == m_savedVersions.end() || !layout(id))
        return;
    Batch batch(m_notifier);
    // The held version is copied and stays in the map. Undoing the revert then brings the edits
    // back as unsaved ones instead of writing them to the file.
    const WindowLayout version = held->second;
    checkpoint("Revert");
    std::vector<WindowLayout> list = m_layouts;
    for (WindowLayout& l : list) {
        if (l.id == id) {
            l = version;
            break;
        }
    }
    replaceLayouts(std::move(list));
    record("layouts", "reverted " + version.name);
}

void AppModel::setUndoTitles(std::optional<std::string> undo, std::optional<std::string> redo)
{
    setField(m_undoTitle, std::move(undo), ModelField::undoTitle);
    setField(m_redoTitle, std::move(redo), ModelField::redoTitle);
}

void AppModel::checkpoint(const std::string& title)
{
    Batch batch(m_notifier);
    // The list is stored as it is now, so callers must come here before they change it. A step
    // holds every layout, not just the one being edited.
    m_undoStack.push_back(Snapshot{m_layouts, title});
    if (m_undoStack.size() > undoLimit)
        m_undoStack.erase(m_undoStack.begin());
    // Redo steps continue from the state that was just undone. Once a new edit starts from there,
    // they no longer follow on.
    m_redoStack.clear();
    setUndoTitles(title, std::nullopt);
}

void AppModel::undo()
{
    if (m_undoStack.empty())
        return;
    Batch batch(m_notifier);
    Snapshot step = std::move(m_undoStack.back());
    m_undoStack.pop_back();
    // The step keeps its name as it crosses to the other stack, while the stored list becomes the
    // one being left. Undoing "New Layout" thus offers a redo of "New Layout".
    m_redoStack.push_back(Snapshot{m_layouts, step.name});
    // Versions are held before the swap, so content changed by the undo counts as an unsaved edit
    // and the file keeps the saved one. A layout that the undo adds or removes still changes the
    // file at once.
    holdChanged(step.layouts);
    replaceLayouts(std::move(step.layouts));
    setUndoTitles(m_undoStack.empty() ? std::nullopt : std::optional(m_undoStack.back().name), step.name);
    record("layouts", "undo: " + step.name);
}

void AppModel::redo()
{
    if (m_redoStack.empty())
        return;
    Batch batch(m_notifier);
    Snapshot step = std::move(m_redoStack.back());
    m_redoStack.pop_back();
    // Redo steps only ever come from undo, so the two stacks together stay within the limit.
    m_undoStack.push_back(Snapshot{m_layouts, step.name});
    holdChanged(step.layouts);
    replaceLayouts(std::move(step.layouts));
    setUndoTitles(step.name, m_redoStack.empty() ? std::nullopt : std::optional(m_redoStack.back().name));
    record("layouts", "redo: " + step.name);
}

std::string AppModel::uniqueName(const std::string& base) const
{
    auto taken = [&](const std::string& name) {
        return std::any_of(m_layouts.begin(), m_layouts.end(), [&](const WindowLayout& l) { return l.name == name; });
    };
    if (!taken(base))
        return base;
    // With "Layout" and "Layout 2" taken, the result is "Layout 3". The base is not taken apart,
    // so a copy of "Layout 2" is named "Layout 2 2". The loop ends because the list is finite.
    for (std::size_t n = 2;; ++n) {
        std::string candidate = base + " " + std::to_string(n);
        if (!taken(candidate))
            return candidate;
    }
}

void AppModel::appendLayout(WindowLayout layout)
{
    std::vector<WindowLayout> list = m_layouts;
    list.push_back(std::move(layout));
    replaceLayouts(std::move(list));
}

WindowLayout AppModel::newLayout()
{
    Batch batch(m_notifier);
    WindowLayout layout;
    layout.id = m_env.newID();
    layout.name = uniqueName("Layout");
    layout.displays = screens::signature(m_env.platform.displays);
    layout.applyOnConnect = false;
    layout.created = m_env.clock.now();
    // Each connected display gets one pane that fills it. The pane refers to its display by
    // position in the layout's own list, so the two must be built in the same order. With no
    // display the layout has no panes.
    for (std::size_t i = 0; i < layout.displays.size(); ++i) {
        Pane pane;
        pane.id = m_env.newID();
        pane.display = static_cast<int>(i);
        pane.rect = UnitRect{0, 0, 1, 1};
        pane.launch = true;
        layout.panes.push_back(std::move(pane));
    }
    checkpoint("New Layout");
    appendLayout(layout);
    return layout;
}

WindowLayout AppModel::captureLayout()
{
    Batch batch(m_notifier);
    // Capturing and naming are finished before the checkpoint, so the undo step holds the list
    // without the new layout.
    WindowLayout layout = m_layoutEngine.capture(uniqueName("Captured"), m_env.newID);
    checkpoint("Capture Windows");
    appendLayout(layout);
    record("layouts", "captured " + std::to_string(layout.panes.size()) + " windows on "
                          + std::to_string(layout.displays.size()) + " displays");
    return layout;
}

void AppModel::deleteLayout(const Uuid& id)
{
    auto existing = layout(id);
    if (!existing)
        return;
    Batch batch(m_notifier);
    checkpoint("Delete \u201C" + existing->name + "\u201D");
    // The held version goes with the layout. If the delete is undone, the layout returns with its
    // latest edits, and with nothing held for it those edits are what the file gets.
    if (m_savedVersions.erase(id) > 0)
        m_notifier.changed(ModelField::savedVersions);
    std::vector<WindowLayout> list = m_layouts;
    std::erase_if(list, [&](const WindowLayout& l) { return l.id == id; });
    replaceLayouts(std::move(list));
}

void AppModel::duplicate(const Uuid& id)
{
    auto source = layout(id);
    if (!source)
        return;
    Batch batch(m_notifier);
    // The copy starts from the layout as edited, unsaved changes included, and is written to the
    // file at once.
    WindowLayout copy = *source;
    copy.id = m_env.newID();
    copy.name = uniqueName(source->name);
    // A combination can have one owner, and owner() returns the first it finds, so the copy gives
    // up the shortcut. It also stays out of the automatic choice for the connected displays, where
    // the first match wins.
    copy.shortcut.reset();
    copy.applyOnConnect = false;
    copy.created = m_env.clock.now();
    for (Pane& pane : copy.panes)
        pane.id = m_env.newID();
    checkpoint("Duplicate Layout");
    appendLayout(std::move(copy));
}

// ===== Applying layouts =====

// Keeps a layout in `applying` for as long as its apply runs, also when the apply never ends
// because the scheduler drops it; after the model is gone it touches nothing.
struct AppModel::ApplyingMark {
    AppModel* model;
    std::weak_ptr<int> alive;
    Uuid id;

    ApplyingMark(AppModel& m, const Uuid& layoutID) : model(&m), alive(m.m_lifetime), id(layoutID)
    {
        // Only the mark that adds the id reports the change, so observers are not told of an apply
        // they already know.
        if (model->m_applying.insert(id).second)
            model->m_notifier.changed(ModelField::applying);
    }
    ~ApplyingMark()
    {
        // The mark can be destroyed with its coroutine while the model is being torn down. The
        // destructor expires the lifetime before it cancels the applies, so the model is not
        // touched then.
        if (!alive.expired())
            model->endApplying(id);
    }
    // A copied mark would end the apply's entry as soon as either of the two was destroyed.
    ApplyingMark(const ApplyingMark&) = delete;
    ApplyingMark& operator=(const ApplyingMark&) = delete;
};

void AppModel::endApplying(const Uuid& id)
{
    // finishApply() ends the entry first and the mark tries again when the coroutine is done. The
    // second call finds nothing to erase and stays silent.
    if (m_applying.erase(id) > 0)
        m_notifier.changed(ModelField::applying);
}

// The id is taken by value because the coroutine can outlive the caller's variable.
Task<void> AppModel::apply(Uuid layoutID, bool unattended)
{
    (void)unattended; // the same apply either way; the shell tells the two roads apart
    std::optional<WindowLayout> found = layout(layoutID);
    // A second request for a layout whose apply still runs is dropped, not queued. Applies of
    // different layouts are not held back here.
    if (!found || isApplying(layoutID))
        co_return;
    const ApplyingMark mark(*this, layoutID);
    // The apply works on its own copy: edits or a delete while it waits do not reach it.
    const WindowLayout target = std::move(*found);
    // The engine is built with a gap of 0, so the user's setting has to be copied in before an
    // apply begins.
    m_layoutEngine.gap = m_settings.gap;
    // Named rather than built inside the co_await: g++ 12 destroys some temporaries of an await
    // expression twice, and the layout copied into the engine's parameter is one.
    Task<std::vector<PaneResult>> applying = m_layoutEngine.apply(target, applyLaunchWait, applyRetryPeriod);
    std::vector<PaneResult> results = co_await applying;
    finishApply(target, std::move(results));
}

void AppModel::startApply(const Uuid& layoutID, bool unattended, std::function<void()> done)
{
    // The task is handed to m_applies so that the destructor can cancel it while it waits.
    m_applies.spawn(apply(layoutID, unattended), [done = std::move(done)] { call(done); });
}

void AppModel::finishApply(const WindowLayout& layout, std::vector<PaneResult> results)
{
    Batch batch(m_notifier);
    std::size_t placed = 0;
    for (const PaneResult& result : results) {
        const std::string app = result.appName();
        if (result.status.kind == PaneStatus::Kind::placed) {
            ++placed;
            const int index = result.pane.display;
            // The index comes from the layout and may point at no display. The sign is tested
            // before the cast, since -1 would become a huge unsigned number; an index out of range
            // gives an empty display name.
            const std::string display = index >= 0 && static_cast<std::size_t>(index) < layout.displays.size()
                ? layout.displays[static_cast<std::size_t>(index)].name
                : std::string();
            m_activityLog.append(ActivityEntry::placedPane(layout.name, app, result.status.windowTitle, display,
                                                           result.status.previous, result.status.frame,
                                                           m_env.clock.now()));
        } else if (result.status.kind != PaneStatus::Kind::empty) {
            record("layout", unplacedDetail(layout.name, result));
        }
    }
    // The total counts empty panes, though they get no line of their own. One placed, one refused
    // and one empty pane log "1 placed of 3 panes" plus one detail line for the refused pane.
    record("layout", "applied " + layout.name + ": " + std::to_string(placed) + " placed of "
                         + std::to_string(results.size()) + " panes");
    // The layout leaves the applying set before the result is stored, so whoever reacts to the
    // result finds the apply over and can start it again.
    endApplying(layout.id);
    setField(m_lastApply, std::optional(LastApply{layout.id, std::move(results), m_env.clock.now()}),
             ModelField::lastApply);
    // The entries for the placed panes were appended above, so reading the log last lets the shown
    // list include them.
    refreshActivity();
}

std::string AppModel::unplacedDetail(const std::string& layoutName, const PaneResult& result)
{
    const PaneStatus& status = result.status;
    std::string detail = layoutName + ": " + result.appName() + " " + std::string(statusName(status.kind));
    if (status.kind == PaneStatus::Kind::refused)
        detail += "(" + quoted(status.message) + ")";
    // Where the window it gave back is, as read at the end; "back" only where that is where it was.
    if (status.kind == PaneStatus::Kind::displayMissing && status.windowGivenBack) {
        // A window read 1 point from its former place is reported as "back at" that frame; one 10
        // points away is reported as "at" the frame where it really is.
        const bool back = geometry::approximatelyEqual(status.frame, status.previous, backTolerance);
        detail += std::string(", its window ") + (back ? "back at " : "at ") + reportFrame(status.frame);
    }
    return detail;
}

std::vector<DisplayKey> AppModel::connectedDisplays() const { return screens::signature(m_env.platform.displays); }

std::optional<WindowLayout> AppModel::layoutForCurrentDisplays()
{
    const std::vector<DisplayKey> signature = connectedDisplays();
    // When several layouts fit the displays, the first in the list wins. The edited list is
    // searched, so switching the option on works before the layout is saved.
    for (const WindowLayout& l : m_layouts) {
        if (l.applyOnConnect && l.matches(signature))
            return l;
    }
    return std::nullopt;
}

// ===== Shortcut ownership =====

std::optional<ShortcutOwner> AppModel::owner(const KeyCombo& combo) const
{
    // Placements are searched before layouts, so a combination found in both belongs to the
    // placement. For layouts the current edits count, including shortcuts not saved yet.
    for (const auto& [placement, held] : m_settings.shortcuts) {
        if (held == combo)
            return ShortcutOwner::placement(placement);
    }
    for (const WindowLayout& l : m_layouts) {
        if (l.shortcut == combo)
            return ShortcutOwner::layout(l.id);
    }
    return std::nullopt;
}

std::string AppModel::title(const ShortcutOwner& owner) const
{
    if (owner.isPlacement())
        return std::string(placement::title(owner.placementValue()));
    auto l = layout(owner.layoutID());
    // A layout can be gone by the time its title is asked for, as when a prompt was left open, so
    // there is a name to fall back on.
    return "the \u201C" + (l ? l->name : std::string("untitled")) + "\u201D layout";
}

void AppModel::assign(std::optional<KeyCombo> combo, const ShortcutOwner& owner)
{
    if (combo) {
        // A combination held by someone else is not taken yet: the request is parked for
        // confirmSteal(), replacing an earlier one. Giving an owner the combination it already
        // has, or clearing a shortcut, raises no question.
        if (auto holder = this->owner(*combo); holder && *holder != owner) {
            setPendingSteal(ShortcutSteal{m_env.newID(), *combo, owner, *holder});
            return;
        }
    }
    // Without a moved combination a layout's shortcut is an ordinary edit, which stays out of the
    // file until the layout is saved.
    setShortcut(combo, owner, std::nullopt);
}

bool AppModel::holds(const ShortcutOwner& owner, const KeyCombo& combo) const
{
    if (owner.isPlacement()) {
        auto it = m_settings.shortcuts.find(owner.placementValue());
        return it != m_settings.shortcuts.end() && it->second == combo;
    }
    auto l = layout(owner.layoutID());
    return l && l->shortcut == combo;
}

bool AppModel::holdsInFile(const ShortcutOwner& owner, const KeyCombo& combo) const
{
    if (owner.isPlacement())
        return holds(owner, combo);
    auto held = m_savedVersions.find(owner.layoutID());
    // While a version is held, that version is what the file has. If a layout was saved with one
    // shortcut and edited to another, only the saved one counts here.
    if (held != m_savedVersions.end())
        return held->second.shortcut == combo;
    return holds(owner, combo);
}

bool AppModel::exists(const ShortcutOwner& owner) const
{
    return owner.isPlacement() || layout(owner.layoutID()).has_value();
}

void AppModel::setShortcut(std::optional<KeyCombo> combo, const ShortcutOwner& owner, std::optional<KeyCombo> moved)
{
    Batch batch(m_notifier);
    if (owner.isPlacement()) {
        Settings copy = m_settings;
        if (combo)
            copy.shortcuts[owner.placementValue()] = *combo;
        else
            copy.shortcuts.erase(owner.placementValue());
        // Settings are written as soon as they change, so a placement needs no special step for a
        // moved combination.
        setSettings(std::move(copy));
        return;
    }
    auto l = layout(owner.layoutID());
    if (!l)
        return;
    if (moved) {
        // The combination leaves or joins a file at once, so the layouts file must learn of it at
        // once too: otherwise a restart would find it in both files or in none. Only the moved
        // combination goes: a layout edited to a new shortcut keeps its saved one when the new
        // one is taken away, so Revert still finds it.
        holdSaved(l->id);
        // The lookup cannot fail: the layout was found above, and holdSaved() either stored its
        // version or found one already there.
        WindowLayout& saved = m_savedVersions.at(l->id);
        // Suppose a layout saved with A was edited to B and B is now taken away. The saved A
        // differs from the moved B and stays. A layout that receives a combination gets it in its
        // saved version as well.
        const bool changes = combo ? saved.shortcut != combo : saved.shortcut == moved;
        if (changes) {
            saved.shortcut = combo;
            m_notifier.changed(ModelField::savedVersions);
        }
    }
    l->shortcut = combo;
    // By now the saved version may have changed, so the saved view differs from what was written
    // and this update writes the file. Without that change it stays an unsaved edit.
    update(*l, std::string("Change Shortcut"));
}

void AppModel::confirmSteal()
{
    if (!m_pendingSteal)
        return;
    Batch batch(m_notifier);
    // The request is copied because the next line empties the field it comes from.
    const ShortcutSteal steal = *m_pendingSteal;
    setPendingSteal(std::nullopt);
    // The prompt may have waited while the shortcuts or layouts changed under it.
    if (!holds(steal.from, steal.combo) || !exists(steal.to)) {
        record("shortcut", "not moved " + comboText(steal.combo) + ": " + title(steal.from)
                               + " no longer holds it or " + title(steal.to) + " is gone");
        return;
    }
    record("shortcut", "moved " + comboText(steal.combo) + " from " + title(steal.from) + " to " + title(steal.to));
    // A combination that only an unsaved edit held was in no file, so no file changes for it.
    const bool inFile = holdsInFile(steal.from, steal.combo);
    // The old holder lets go first. Callbacks that run between the two steps then find the
    // combination with nobody, not with two owners at once.
    setShortcut(std::nullopt, steal.from, steal.combo);
    setShortcut(steal.combo, steal.to, inFile ? std::optional(steal.combo) : std::nullopt);
}

void AppModel::cancelSteal() { setPendingSteal(std::nullopt); }

void AppModel::setPendingSteal(std::optional<ShortcutSteal> steal)
{
    setField(m_pendingSteal, std::move(steal), ModelField::pendingSteal);
}

std::optional<ShortcutPreset> AppModel::matchedPreset() const { return shortcutPreset::matching(m_settings.shortcuts); }

void AppModel::applyPreset(ShortcutPreset preset)
{
    Settings copy = m_settings;
    // The user's own shortcuts are set aside only when the current ones match no preset. Going
    // from one preset to another therefore leaves the stored custom set as it was.
    if (!shortcutPreset::matching(copy.shortcuts))
        copy.customShortcuts = copy.shortcuts;
    copy.shortcuts = shortcutPreset::map(preset);
    copy.preset = std::string(shortcutPreset::rawValue(preset));
    setSettings(std::move(copy));
}

void AppModel::restoreCustomShortcuts()
{
    if (!m_settings.customShortcuts)
        return;
    Settings copy = m_settings;
    // The stored set is copied and not cleared, so it can be restored again after another preset.
    copy.shortcuts = *copy.customShortcuts;
    copy.preset = "Custom";
    setSettings(std::move(copy));
}

void AppModel::setUnregistered(std::unordered_set<ShortcutOwner> owners)
{
    setField(m_unregistered, std::move(owners), ModelField::unregistered);
}

void AppModel::setRecording(std::optional<Placement> placement)
{
    Batch batch(m_notifier);
    // The earlier state has to be read before the field changes. The shell hears only of the step
    // between no recording and some recording, whether a placement or a layout is being recorded.
    const bool wasRecording = m_recording.has_value() || m_recordingLayout.has_value();
    setField(m_recording, placement, ModelField::recording);
    recordingChanged(wasRecording);
}

void AppModel::setRecordingLayout(std::optional<Uuid> id)
{
    Batch batch(m_notifier);
    const bool wasRecording = m_recording.has_value() || m_recordingLayout.has_value();
    setField(m_recordingLayout, id, ModelField::recordingLayout);
    recordingChanged(wasRecording);
}

void AppModel::recordingChanged(bool wasRecording)
{
    const bool recording = m_recording.has_value() || m_recordingLayout.has_value();
    if (recording != wasRecording)
        call(onRecordingChanged, recording);
}

void AppModel::endRecording()
{
    Batch batch(m_notifier);
    // If both fields are set, clearing the first leaves a recording in progress and is silent;
    // clearing the second reports the end, so the shell hears it once.
    if (m_recording)
        setRecording(std::nullopt);
    if (m_recordingLayout)
        setRecordingLayout(std::nullopt);
}

// ===== Updates =====

void AppModel::setAutomaticUpdateChecks(std::optional<bool> value)
{
    Batch batch(m_notifier);
    const std::optional<bool> old = m_automaticUpdateChecks;
    // An unchanged value stops here, so a callback that sets the same value again cannot start a
    // loop. Going from true to false passes both tests and is handed to the updater.
    if (!setField(m_automaticUpdateChecks, value, ModelField::automaticUpdateChecks))
        return;
    if (!old || !value)
        return; // seeding from the updater, or the updater gone: nothing to echo back
    call(onAutomaticUpdateChecksChanged, *value);
    flashSaved();
    record("settings", *value ? "automatic update checks on" : "automatic update checks off");
}

void AppModel::setUpdateStatus(UpdateStatus status)
{
    setField(m_updateStatus, std::move(status), ModelField::updateStatus);
}

// ===== One-shot requests =====

void AppModel::setPendingPane(std::optional<std::string> pane)
{
    // Passing nothing withdraws the request. Like the setters after it, this only changes a field
    // for observers and writes neither a file nor a log line.
    setField(m_pendingPane, std::move(pane), ModelField::pendingPane);
}

void AppModel::setPendingLayout(std::optional<Uuid> id) { setField(m_pendingLayout, id, ModelField::pendingLayout); }

void AppModel::setPendingRename(std::optional<Uuid> id) { setField(m_pendingRename, id, ModelField::pendingRename); }

void AppModel::setPendingPaneIndex(std::optional<int> index)
{
    setField(m_pendingPaneIndex, index, ModelField::pendingPaneIndex);
}

void AppModel::setPendingAppPicker(bool open) { setField(m_pendingAppPicker, open, ModelField::pendingAppPicker); }

} // namespace panefit
