/*
 * Fills the application's menu bar from the model: the app, Edit, Placements, Layouts, Window and
 * Help menus. Nearly everything passes through item, which ties an action to a command and reports
 * it to the one handler in Parts, together with the action. Where a command needs a target, the
 * action's data carries it. A build replaces the bar's former menus, and layout names and icons
 * stay as they were at that moment until the next build.
 */
#include "ui/tray/main_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace panefit::mainMenu {

namespace {

// Passes the length along, as a string_view need not end in a zero.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Qt takes a single & in a menu title as the mark of an access key. A layout called "Mail & Web"
// becomes "Mail && Web" and is shown with one &.
QString escaped(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QAction* item(QMenu& menu, const QString& title, MenuCommand command, const Parts& parts,
              const QKeySequence& keys = {})
{
    QAction* action = menu.addAction(escaped(title));
    action->setShortcut(keys);
    // The handler is copied into the connection, so Parts need not outlive the build. Without a
    // handler the item is still added but does nothing when chosen.
    if (parts.onCommand)
        QObject::connect(action, &QAction::triggered, action,
                         [onCommand = parts.onCommand, command, action] { onCommand(command, action); });
    return action;
}

// Control plus any further modifiers: Key_Z with Shift gives Ctrl+Shift+Z, the key of Redo.
QKeySequence ctrl(Qt::Key key, Qt::KeyboardModifiers more = {})
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | more, key));
}

} // namespace

QAction* placementRow(QMenu& menu, Placement placement, const Parts& parts)
{
    QAction* action = item(menu, qs(placement::title(placement)), MenuCommand::place, parts);
    // Every placement shares the command `place`, so the raw value in the data is what tells the
    // handler which one was chosen.
    action->setData(qs(placement::rawValue(placement)));
    if (parts.placementIcon)
        action->setIcon(parts.placementIcon(placement));
    return action;
}

void build(QMenuBar& bar, const AppModel& model, const std::vector<DisplayKey>& signature, const Parts& parts)
{
    // The old menus are children of the bar; they go on the next turn, as one may be delivering
    // the action that asked for this build.
    for (QAction* action : bar.actions())
        if (QMenu* menu = action->menu(); menu && menu->parent() == &bar)
            menu->deleteLater();
    // Has to follow the loop, which finds the old menus through the bar's actions; clearing takes
    // those actions off the bar.
    bar.clear();

    QMenu* app = bar.addMenu(QStringLiteral("Panefit"));
    app->setObjectName(QStringLiteral("mainMenu.app"));
    item(*app, QStringLiteral("About Panefit"), MenuCommand::openAbout, parts);
    app->addSeparator();
    item(*app, QStringLiteral("Settings…"), MenuCommand::openSettings, parts, ctrl(Qt::Key_Comma));
    app->addSeparator();
    item(*app, QStringLiteral("Quit Panefit"), MenuCommand::quit, parts, ctrl(Qt::Key_Q));

    QMenu* edit = bar.addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("mainMenu.edit"));
    item(*edit, QStringLiteral("Undo"), MenuCommand::undo, parts, ctrl(Qt::Key_Z));
    item(*edit, QStringLiteral("Redo"), MenuCommand::redo, parts, ctrl(Qt::Key_Z, Qt::ShiftModifier));
    edit->addSeparator();
    item(*edit, QStringLiteral("Cut"), MenuCommand::cut, parts, ctrl(Qt::Key_X));
    item(*edit, QStringLiteral("Copy"), MenuCommand::copy, parts, ctrl(Qt::Key_C));
    item(*edit, QStringLiteral("Paste"), MenuCommand::paste, parts, ctrl(Qt::Key_V));
    item(*edit, QStringLiteral("Delete"), MenuCommand::deleteSelection, parts);
    item(*edit, QStringLiteral("Select All"), MenuCommand::selectAll, parts, ctrl(Qt::Key_A));

    QMenu* placements = bar.addMenu(QStringLiteral("Placements"));
    placements->setObjectName(QStringLiteral("mainMenu.placements"));
    for (PlacementGroup group : {PlacementGroup::halves, PlacementGroup::quarters, PlacementGroup::thirds,
                                 PlacementGroup::sixths, PlacementGroup::screen, PlacementGroup::displays}) {
        QMenu* sub = placements->addMenu(qs(placementGroup::rawValue(group)));
        if (parts.groupIcon)
            sub->menuAction()->setIcon(parts.groupIcon(group));
        for (Placement p : placement::inGroup(group))
            placementRow(*sub, p, parts);
        // The size placements have no submenu of their own; they follow the screen group below a
        // separator.
        if (group == PlacementGroup::screen) {
            sub->addSeparator();
            for (Placement p : placement::inGroup(PlacementGroup::size))
                placementRow(*sub, p, parts);
        }
    }
    placements->addSeparator();
    placementRow(*placements, Placement::snapBack, parts);
    placementRow(*placements, Placement::original, parts);

    QMenu* layouts = bar.addMenu(QStringLiteral("Layouts"));
    layouts->setObjectName(QStringLiteral("mainMenu.layouts"));
    for (const WindowLayout& layout : model.layouts()) {
        QAction* a = item(*layouts, QString::fromStdString(layout.name), MenuCommand::applyLayout, parts);
        // The id identifies the layout for the handler, as two layouts may have the same name.
        a->setData(QString::fromStdString(layout.id.text()));
        // The icon tells whether the layout fits the displays in `signature`. One that does not
        // fit can still be chosen. The comparison is made here only, so a change of displays needs
        // another build.
        if (parts.symbolIcon)
            a->setIcon(parts.symbolIcon(layout.matches(signature)
                                            ? QStringLiteral("display")
                                            : QStringLiteral("display.trianglebadge.exclamationmark")));
    }
    // Without layouts there is nothing to set apart, and the menu starts with the capture item.
    if (!model.layouts().empty())
        layouts->addSeparator();
    QAction* capture = item(*layouts, QStringLiteral("Capture Current Windows"), MenuCommand::captureLayout, parts);
    if (parts.symbolIcon)
        capture->setIcon(parts.symbolIcon(QStringLiteral("camera.viewfinder")));

    QMenu* window = bar.addMenu(QStringLiteral("Window"));
    window->setObjectName(QStringLiteral("mainMenu.window"));
    // The words of a window's own menu on Linux desktops; the second item says what it will do to
    // the window the bar belongs to.
    item(*window, QStringLiteral("Minimize"), MenuCommand::minimize, parts);
    QAction* maximize = item(*window, QStringLiteral("Maximize"), MenuCommand::maximize, parts);
    // The title is worked out each time the menu opens, because the window can be maximized or
    // restored between builds. The command stays the same under both titles, so the handler has to
    // look at the window's state itself.
    QObject::connect(window, &QMenu::aboutToShow, maximize, [maximize, &bar] {
        const QWidget* owner = bar.window();
        maximize->setText(owner && owner->isMaximized() ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
    });
    window->addSeparator();
    item(*window, QStringLiteral("Close Window"), MenuCommand::closeWindow, parts, ctrl(Qt::Key_W));

    QMenu* help = bar.addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mainMenu.help"));
    item(*help, QStringLiteral("Panefit Tour"), MenuCommand::showTour, parts);
    item(*help, QStringLiteral("Panefit Help"), MenuCommand::openHelp, parts, ctrl(Qt::Key_Question));
}

} // namespace panefit::mainMenu
