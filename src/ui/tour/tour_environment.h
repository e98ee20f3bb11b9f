#pragma once

// What the welcome tour works on, handed over by the shell. The owner keeps every referenced
// object alive for as long as the tour's controller.

#include "model/app_model.h"
#include "platform/time/scheduler.h"
#include "ui/desktop_services.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace panefit {

struct TourEnvironment {
    AppModel& model;
    // The tour's once-a-second refresh of the permission and the other window managers.
    Scheduler& scheduler;
    // Panefit's own links in the pages' text ("Settings → Shortcuts").
    std::shared_ptr<ui::DesktopServices> desktop;
    // Asks for the permission to control other windows and opens the place that grants it;
    // nothing leaves the button without an action.
    std::function<void()> openPermissionSettings;
    // The name of that place for the permission page's hint; empty where the desktop has none.
    std::string permissionPlace;
    // Called with every new tour window before it is first shown (taskbar presence).
    std::function<void(QWidget&)> prepareWindow;
};

} // namespace panefit
