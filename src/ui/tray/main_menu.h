#pragma once

// The application's main menu, shown as the settings window's menu bar while Panefit shows in the
// taskbar: Panefit (About, Settings…, Hide, Quit), Edit, Placements (the groups, then Snap Back and
// Original Orientation), Layouts (each saved layout, then Capture Current Windows), Window and
// Help. Plain Qt items with the style's own drawing; Ctrl stands where other systems use Command.
// A build reads the layouts and displays of that moment; the shell builds it again whenever the
// tray menu is rebuilt.
//
// Main thread only.

#include "engine/placement.h"
#include "engine/screens.h"
#include "model/app_model.h"
#include "ui/tray/menu_command.h"

#include <QIcon>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace panefit::mainMenu {

struct Parts {
    std::function<void(MenuCommand, QAction*)> onCommand;
    std::function<QIcon(Placement)> placementIcon;
    std::function<QIcon(PlacementGroup)> groupIcon;
    // An icon of Panefit's symbol set by name ("display", "camera.viewfinder").
    std::function<QIcon(const QString&)> symbolIcon;
};

// Empties `bar` and fills it with the six menus.
void build(QMenuBar& bar, const AppModel& model, const std::vector<DisplayKey>& signature, const Parts& parts);

// One placement's item: its title and icon, the placement's raw value as data, no shortcut (the
// hot keys answer those everywhere).
QAction* placementRow(QMenu& menu, Placement placement, const Parts& parts);

} // namespace panefit::mainMenu
