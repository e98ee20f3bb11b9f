// What the choices of the tray menu and of the main menu do. Every action reads its payload from
// the action that was chosen (or whose shortcut was pressed while the menu was open); each one is
// a call or two on the placement road, the model, the settings window, the tour or the desktop.

#include "app/app_delegate.h"

#include "app/desktop_open.h"
#include "engine/uuid.h"
#include "model/settings_pane.h"
#include "ui/layouts/layout_editor.h"
#include "ui/layouts/layouts_pane.h"
#include "ui/settings/settings_window.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <type_traits>

namespace panefit {

namespace {

constexpr const char* kWebsite = "https://panefit.marrowkit.com/";
constexpr const char* kSupport = "https://panefit.marrowkit.com/support";

template <typename Edit>
bool edit(Edit* field, MenuCommand command)
{
    switch (command) {
    case MenuCommand::undo: field->undo(); return true;
    case MenuCommand::redo: field->redo(); return true;
    case MenuCommand::cut: field->cut(); return true;
    case MenuCommand::copy: field->copy(); return true;
    case MenuCommand::paste: field->paste(); return true;
    case MenuCommand::selectAll: field->selectAll(); return true;
    case MenuCommand::deleteSelection:
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            field->del();
        else
            field->textCursor().removeSelectedText();
        return true;
    default: return false;
    }
}

// The editing command on the focused text field, if one has the focus.
bool editField(MenuCommand command)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return edit(line, command);
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return edit(text, command);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return edit(plain, command);
    return false;
}

// One step back or forward in the layout history. The layout editor on show holds a step back
// while an edge is being dragged, so that the drag stays one step of its own: the menu goes
// through it, as the editor's buttons do, and to the model directly only when no editor is on show.
void stepLayouts(AppModel& model, QWidget* settings, MenuCommand command)
{
    auto* window = qobject_cast<SettingsWindow*>(settings);
    auto* pane = window ? qobject_cast<ui::LayoutsPane*>(window->detail()) : nullptr;
    if (ui::LayoutEditor* editor = pane ? pane->editor() : nullptr) {
        command == MenuCommand::undo ? editor->state().undo() : editor->state().redo();
        return;
    }
    command == MenuCommand::undo ? model.undo() : model.redo();
}

} // namespace

void AppDelegate::menuCommand(MenuCommand command, QAction* action)
{
    if (!m_model)
        return;
    switch (command) {
    case MenuCommand::place:
        menuAction(action->data().toString().toStdString());
        return;
    case MenuCommand::applyLayout:
        if (const std::optional<Uuid> id = Uuid::parse(action->data().toString().toStdString()))
            m_model->startApply(*id, false);
        return;
    case MenuCommand::captureLayout:
        captureLayout();
        return;
    case MenuCommand::quitCompetitor: {
        const QVariantList payload = action->data().toList();
        if (payload.size() == 2)
            quitCompetitor(payload[0].toLongLong(), payload[1].toString().toStdString());
        return;
    }
    case MenuCommand::grantAccess:
        m_accessibility.openSettings();
        return;
    case MenuCommand::openShortcuts:
        openPane(SettingsPane::shortcuts);
        return;
    case MenuCommand::openUpdates:
    case MenuCommand::openAbout:
        openPane(SettingsPane::about);
        return;
    case MenuCommand::openTremorLog:
        openPane(SettingsPane::tremorLog);
        return;
    case MenuCommand::openSettings:
        openSettings();
        return;
    case MenuCommand::showTour:
        showTour();
        return;
    case MenuCommand::openWebsite:
        openExternalUrl(kWebsite);
        return;
    case MenuCommand::openHelp:
        openExternalUrl(kSupport);
        return;
    case MenuCommand::quit:
        QCoreApplication::quit();
        return;
    case MenuCommand::undo:
    case MenuCommand::redo:
        if (!editField(command))
            stepLayouts(*m_model, m_settingsWindow.data(), command);
        return;
    case MenuCommand::cut:
    case MenuCommand::copy:
    case MenuCommand::paste:
    case MenuCommand::deleteSelection:
    case MenuCommand::selectAll:
        editField(command);
        return;
    case MenuCommand::closeWindow:
        if (QWidget* window = QApplication::activeWindow())
            window->close();
        return;
    case MenuCommand::minimize:
        if (QWidget* window = QApplication::activeWindow())
            window->showMinimized();
        return;
    case MenuCommand::maximize:
        if (QWidget* window = QApplication::activeWindow())
            window->isMaximized() ? window->showNormal() : window->showMaximized();
        return;
    }
}

void AppDelegate::menuAction(const std::string& rawValue)
{
    const std::optional<Placement> placement = placement::fromRawValue(rawValue);
    if (!placement)
        return;
    // A moment later, so the menu has gone and the window the user worked in has the focus again.
    const Placement p = *placement;
    m_env.scheduler.schedule(menuPlacementDelay, [this, alive = std::weak_ptr<int>(m_lifetime), p] {
        if (alive.lock())
            perform(p);
    });
}

void AppDelegate::captureLayout()
{
    if (!m_model)
        return;
    const WindowLayout layout = m_model->captureLayout();
    m_model->setPendingLayout(layout.id);
    m_model->setPendingRename(layout.id);
    m_model->setPendingPane(std::string(settingsPane::rawValue(SettingsPane::layouts)));
    openSettings();
}

void AppDelegate::quitCompetitor(std::int64_t pid, const std::string& bundleID)
{
    // The row was made when the menu was filled; by the click the process may have gone and its
    // number been given to another program. Only a process still running as that application
    // is asked to quit.
    const std::vector<RunningApp> running = m_env.platform.workspace.runningApplications(bundleID);
    const auto it = std::find_if(running.begin(), running.end(), [pid](const RunningApp& app) { return app.pid == pid; });
    if (bundleID.empty() || it == running.end()) {
        m_model->refreshCompetitors();
        rebuildMenu();
        return;
    }
    m_model->quit(*it);
}

void AppDelegate::openPane(SettingsPane pane)
{
    m_model->setPendingPane(std::string(settingsPane::rawValue(pane)));
    openSettings();
}

} // namespace panefit
