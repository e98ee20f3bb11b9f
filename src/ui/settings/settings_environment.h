#pragma once

// What the settings window and its panes work on, handed over together by the shell. The owner
// keeps every referenced object alive for as long as the window.

#include "core/flight_recorder.h"
#include "model/app_model.h"
#include "model/settings_pane.h"
#include "platform/time/scheduler.h"
#include "ui/settings/pane_services.h"
#include "ui/desktop_services.h"

#include <functional>
#include <memory>
#include <string>

namespace panefit {

class KeyboardMap;

struct SettingsEnvironment {
    AppModel& model;
    // Every wait of the window (the saved stamp, a recorder's deferred cancel).
    Scheduler& scheduler;
    FlightRecorder& recorder;
    // Web pages, files and Panefit's own links, for notices and panes.
    std::shared_ptr<ui::DesktopServices> desktop;
    // Names the keys a recorder hears (nothing: Qt's key alone).
    KeyboardMap* keyboardMap = nullptr;
    // The version people read in the rail ("0.1.0"); "0" when unknown.
    std::string version = "0";
    // Told the pane on show when the window appears and at every change of pane, so the pane can
    // be reopened after an update relaunch.
    std::function<void(SettingsPane)> paneShown;
    // What the General, Redoza Red and About panes read of the desktop.
    PaneServices panes = {};
};

} // namespace panefit
