#pragma once

// What the General, Redoza Red and About panes ask of the desktop beyond the model: the calendar
// dates are shown in, the login item's state, the place where control of other windows is
// granted, and what this copy is. The shell fills it in; every field has a harmless default, so a
// window built without it still works.

#include "core/update_status.h"
#include "platform/time/clock.h"

#include <functional>
#include <string>

namespace panefit {

// The login item as the desktop has it now.
enum class LoginItemState {
    notRegistered,    // no entry, or one the desktop keeps switched off
    enabled,          // Panefit starts at login
    requiresApproval, // the desktop waits for the user to allow it
    notFound,         // the state cannot be read
};

struct PaneServices {
    // The locale and time zone of dates people read (empty ids: the system's own).
    LocalCalendar calendar;
    // "Today" for the last-check line; nothing: the system clock.
    Clock* clock = nullptr;
    // Read when the General pane appears and every second while it is shown; nothing: not found.
    std::function<LoginItemState()> loginItemState;
    // Opens where control of other windows is granted (there may be no such place).
    std::function<void()> openPermissionSettings;
    // The name of that place, for the permission card.
    std::string permissionPlace;
    // The build number beside the version ("118"); "0" when unknown.
    std::string build = "0";
    // Why this copy cannot update itself, shown while updates are unavailable; empty: a general line.
    std::string installKind;
    // The data folder the About pane shows and reveals, and the home folder it is written from
    // ("~/..."); empty: the model's own folder and $HOME. Pictures set both, so they never show a
    // temporary folder.
    std::string dataFolder;
    std::string homeFolder;
};

} // namespace panefit
