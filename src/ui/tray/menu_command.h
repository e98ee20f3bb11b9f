#pragma once

// What a choice in one of Panefit's menus asks the shell to do. The action that carries a command
// also carries its payload as its data: a placement's raw value, a layout's id as text, or, for
// another window manager, its process id and application id.

namespace panefit {

enum class MenuCommand {
    place,           // data: the placement's raw value
    applyLayout,     // data: the layout id's text
    captureLayout,
    quitCompetitor,  // data: [pid, application id]
    grantAccess,
    openShortcuts,
    openUpdates,
    openAbout,
    openSettings,
    openTremorLog,
    showTour,
    openWebsite,
    openHelp,
    quit,
    // The main menu's window and editing commands, for the settings window.
    undo,
    redo,
    cut,
    copy,
    paste,
    deleteSelection,
    selectAll,
    closeWindow,
    minimize,
    maximize, // or restore, when the window is maximized
};

} // namespace panefit
