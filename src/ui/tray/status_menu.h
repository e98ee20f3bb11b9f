#pragma once

// The contents of the tray menu: what needs attention (in orange, at the top), the header, an
// offered update, About, Settings…, the layouts (or Capture Current Windows), the placement groups
// with their key caps, Snap Back and Original Orientation, the tour, the activity log, the website
// and Quit. Every row is a RowMenu action with its command and payload; what the commands do is
// the shell's.
//
// Main thread only.

#include "core/update_status.h"
#include "engine/placement.h"
#include "engine/screens.h"
#include "model/app_model.h"
#include "ui/tray/menu_command.h"
#include "ui/tray/row_menu.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace panefit::statusMenu {

// What the menu shows besides the model.
struct Facts {
    bool trusted = true;
    // The displays connected now, for the layouts' symbols.
    std::vector<DisplayKey> signature;
    // The update row, when this copy can update and a newer version is offered.
    std::optional<UpdateAvailability::MenuRow> updateRow;
    // The version beside "About Panefit".
    QString version;
};

struct Parts {
    // Receives every choice with the action that made it.
    std::function<void(MenuCommand, QAction*)> onCommand;
    // The banner at the head of the menu; the menu takes ownership. Nothing: no header row.
    std::function<QWidget*()> makeHeader;
    // A placement's icon, 16 units wide.
    std::function<QImage(Placement)> placementImage;
};

// The attention rows, in order: control of windows is off, shortcuts are not working (with their
// count), one per other window manager that runs.
std::vector<QAction*> flagItems(RowMenu& menu, MenuRows& rows, const AppModel& model, const Facts& facts,
                                const Parts& parts);

// Whether the menu would hold an attention row, without making the rows.
bool needsAttention(const AppModel& model, const Facts& facts);

// Empties `menu` and fills it anew, with a fresh MenuRows of the application style, and lays out
// its rows (submenus first). Returns whether it holds an attention row.
bool fill(RowMenu& menu, std::shared_ptr<MenuRows> rows, const AppModel& model, const Facts& facts,
          const Parts& parts);

// The placements' row: title, icon, its shortcut's caps and the shortcut itself.
QAction* placementItem(RowMenu& menu, MenuRows& rows, Placement placement, const AppModel& model, const Parts& parts);

// Lays out every submenu and then `menu` itself, each at least MenuRows::minimumMenuWidth() wide;
// returns the width `menu` takes.
int layoutRows(RowMenu& menu, MenuRows& rows, int minimumWidth);

} // namespace panefit::statusMenu
