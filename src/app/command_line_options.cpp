/*
 * Turns the developer options into calls on the model and on the shell's actions. apply() takes
 * them in the order written: some leave a pending value in the model, some act at once, and some
 * go through later() to the scheduler. Options that rest on an action the shell may have left
 * empty pass can() first. The order matters where options meet: "--preview-layout-edit" works on
 * the pending layout, so "--layout" is handled before it.
 */
#include "app/command_line_options.h"

#include "engine/text.h"
#include "model/settings_pane.h"

namespace panefit {

CommandLineOptions::CommandLineOptions(AppModel& model, Scheduler& scheduler, Actions actions, UuidSource newID)
    : m_model(model), m_scheduler(scheduler), m_actions(std::move(actions)), m_newID(std::move(newID))
{
}

void CommandLineOptions::apply(const CommandLine& commandLine)
{
    if (auto pane = commandLine.value("--pane"))
        m_model.setPendingPane(std::move(*pane));

    // Only the exact text "dark" gives dark; every other value, a misspelt one included, gives
    // light.
    if (auto look = commandLine.value("--appearance"))
        m_model.setForcedAppearance(*look == "dark" ? Appearance::dark : Appearance::light);
    m_model.applyAppearance();

    if (commandLine.has("--capture") && can(m_actions.captureLayout, "--capture"))
        m_actions.captureLayout();

    if (auto name = commandLine.value("--layout"))
        m_model.setPendingLayout(layoutNamed(*name));

    if (commandLine.has("--preview-layout-edit") && m_model.pendingLayout()) {
        // The new column is added to `layout` here and reaches the model through update(), under
        // the name given there.
        if (auto layout = m_model.layout(*m_model.pendingLayout())) {
            layout->addGridBand(0, true, 0.05, m_newID);
            m_model.update(*layout, "Add Column");
        }
    }

    if (auto name = commandLine.value("--apply-layout")) {
        if (auto id = layoutNamed(*name))
            m_model.startApply(*id, false);
    }

    // Text that is no integer, such as "2x", hands the model an empty optional instead of skipping
    // the call.
    if (auto index = commandLine.value("--select-pane"))
        m_model.setPendingPaneIndex(CommandLine::integer(*index));

    if (commandLine.has("--open-app-picker"))
        m_model.setPendingAppPicker(true);

    if (commandLine.has("--preview-steal")) {
        const auto& shortcuts = m_model.settings().shortcuts;
        // The prompt needs a combination that is really taken, so it uses the one the left half
        // holds now. When the left half has none, neither the pane nor the steal is set. Coming
        // after "--pane", this replaces the pane chosen there.
        if (auto held = shortcuts.find(Placement::leftHalf); held != shortcuts.end()) {
            m_model.setPendingPane(std::string(settingsPane::rawValue(SettingsPane::shortcuts)));
            m_model.setPendingSteal(ShortcutSteal{m_newID(), held->second, ShortcutOwner::placement(Placement::rightHalf),
                                                  ShortcutOwner::placement(Placement::leftHalf)});
        }
    }

    if (auto raw = commandLine.value("--place")) {
        const auto placement = placement::fromRawValue(*raw);
        // The placement is captured by value, since the local is gone when the delay ends.
        if (placement && can(m_actions.perform, "--place"))
            later(placeDelay, [this, p = *placement] { m_actions.perform(p); });
    }

    if (auto version = commandLine.value("--preview-update-available");
        version && can(m_actions.previewUpdateAvailable, "--preview-update-available")) {
        m_actions.previewUpdateAvailable(*version);
        if (m_actions.rebuildMenu)
            m_actions.rebuildMenu();
    }

    if (auto stage = commandLine.value("--preview-update-window");
        stage && can(m_actions.previewUpdateWindow, "--preview-update-window")) {
        // The notes option is read now and kept in the closure, which holds no reference to
        // `commandLine`.
        later(previewDelay, [this, stage = *stage, notes = commandLine.value("--preview-notes")] {
            m_actions.previewUpdateWindow(stage, notes);
        });
    }

    if (auto folder = commandLine.value("--render-status-icon");
        folder && can(m_actions.renderStatusIcon, "--render-status-icon"))
        m_actions.renderStatusIcon(*folder);

    if (auto page = commandLine.value("--tour-page"); page && can(m_actions.setTourStartPage, "--tour-page"))
        m_actions.setTourStartPage(CommandLine::integer(*page).value_or(0));

    if (commandLine.has("--quit-competitors")) {
        // Each quit refreshes the list a second later; work through the list as it is now.
        const auto competitors = m_model.competitors();
        for (const auto& [competitor, app] : competitors)
            m_model.quit(app);
    }

    if (commandLine.has("--pop-menu") && can(m_actions.popMenu, "--pop-menu"))
        later(previewDelay, m_actions.popMenu);

    // A configured test feed asks for the check by itself; only the flag's absence goes unreported.
    if (commandLine.has("--check-for-updates") ? can(m_actions.checkForUpdates, "--check-for-updates")
                                               : m_actions.testFeed && m_actions.checkForUpdates)
        later(previewDelay, m_actions.checkForUpdates);
}

// The scheduled closure holds only a weak pointer to m_lifetime, and this object is its lasting
// owner. Once the object is destroyed lock() fails, so an action that captured `this` is not run
// on a dead object.
void CommandLineOptions::later(Duration delay, std::function<void()> action)
{
    m_scheduler.schedule(delay, [alive = std::weak_ptr<int>(m_lifetime), action = std::move(action)] {
        if (alive.lock())
            action();
    });
}

// When several layouts match the name, the first in the model's order wins.
std::optional<Uuid> CommandLineOptions::layoutNamed(const std::string& name) const
{
    for (const WindowLayout& layout : m_model.layouts()) {
        if (text::canonicallyEqual(layout.name, name))
            return layout.id;
    }
    return std::nullopt;
}

} // namespace panefit
