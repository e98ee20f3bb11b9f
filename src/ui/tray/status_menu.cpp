/*
 * Builds the tray menu from the model and a few facts about the moment, anew on each fill. fill()
 * drives it: it empties the menu, hands it the shared MenuRows, adds the rows from top to bottom
 * and lays them out last. Each row is a QAction registered with MenuRows for its looks; a choice
 * reaches the caller through Parts::onCommand together with that action, whose data tells apart
 * rows that share a command. Shortcuts are set on the actions as well as shown as caps, because
 * RowMenu looks for a pressed combination among the actions.
 */
#include "ui/tray/status_menu.h"

#include "ui/kit/key_caps.h"
#include "ui/kit/placement_icon.h"
#include "ui/kit/scheme.h"
#include "ui/tray/menu_keys.h"

#include <QAction>
#include <QVariant>
#include <QWidgetAction>

namespace panefit::statusMenu {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Makes the action but leaves it out of the menu, so the caller decides when it is added. The
// handler is copied into the connection, so `parts` may go away after the fill; without a handler
// the action triggers nothing.
QAction* command(RowMenu& menu, MenuCommand cmd, const Parts& parts)
{
    auto* action = new QAction(&menu);
    if (parts.onCommand)
        QObject::connect(action, &QAction::triggered, action,
                         [onCommand = parts.onCommand, cmd, action] { onCommand(cmd, action); });
    return action;
}

// Registers the looks with `rows` before the action enters the menu, since RowMenu treats an
// action as a row only if `rows` knows it.
QAction* row(RowMenu& menu, MenuRows& rows, MenuCommand cmd, MenuRow r, const Parts& parts)
{
    QAction* action = command(menu, cmd, parts);
    rows.add(action, std::move(r));
    menu.addAction(action);
    return action;
}

MenuRow symbolRow(QString title, QString symbol, MenuTrailing trailing = {})
{
    MenuRow r;
    r.title = std::move(title);
    r.symbol = std::move(symbol);
    r.trailing = std::move(trailing);
    return r;
}

// An item without a command of its own that opens a submenu.
RowMenu* submenuRow(RowMenu& menu, MenuRows& rows, MenuRow r)
{
    // The parent is the menu that shows the item, so clearing that menu deletes the item too.
    auto* item = new QAction(&menu);
    rows.add(item, std::move(r));
    menu.addAction(item);
    return menu.addRowSubmenu(item);
}

// Like row(), but the action is not added to the menu: flagItems() collects these and fill() adds
// them.
QAction* flag(RowMenu& menu, MenuRows& rows, const QString& title, const QString& symbol, MenuCommand cmd,
              const Parts& parts)
{
    MenuRow r = symbolRow(title, symbol);
    // Orange type that reads on the menu's ground in either scheme.
    r.tint = ui::paletteOf(&menu).attentionType;
    auto* action = command(menu, cmd, parts);
    rows.add(action, std::move(r));
    return action;
}

// Removes every item and the submenus an earlier fill hung under them.
void empty(RowMenu& menu)
{
    // The submenus go first, as clear() deletes the actions that lead to them. They are children
    // of the menu, not of their actions, so otherwise they would pile up with every fill. A
    // submenu with another parent is left to its owner, and deleteLater() spares one that is still
    // handling an event.
    for (QAction* action : menu.actions())
        if (QMenu* sub = action->menu(); sub && sub->parent() == &menu)
            sub->deleteLater();
    menu.clear();
}

MenuTrailing capsOf(const std::optional<KeyCombo>& combo)
{
    if (!combo)
        return MenuTrailing::none();
    const QStringList parts = ui::displayParts(*combo);
    return MenuTrailing::caps({parts.begin(), parts.end()});
}

} // namespace

// The rows are children of `menu` but not yet in it; the caller adds them in the order returned. A
// condition added here belongs in needsAttention() too, or the two answers drift apart.
std::vector<QAction*> flagItems(RowMenu& menu, MenuRows& rows, const AppModel& model, const Facts& facts,
                                const Parts& parts)
{
    std::vector<QAction*> items;
    if (!facts.trusted)
        items.push_back(flag(menu, rows, QStringLiteral("Control of Other Windows Is Off: Open Settings"),
                             QStringLiteral("hand.raised"), MenuCommand::grantAccess, parts));
    // The count picks the wording: 1 gives "1 Shortcut Is Not Working…", 3 gives "3 Shortcuts Are
    // Not Working…", and 0 gives no row.
    if (const std::size_t n = model.unregistered().size(); n >= 1) {
        const QString title = QString::number(n) + (n == 1 ? QStringLiteral(" Shortcut Is Not Working…")
                                                           : QStringLiteral(" Shortcuts Are Not Working…"));
        items.push_back(flag(menu, rows, title, QStringLiteral("keyboard"), MenuCommand::openShortcuts, parts));
    }
    for (const auto& [competitor, app] : model.competitors()) {
        QAction* item = flag(menu, rows, qs(competitor.name) + QStringLiteral(" Is Also Running: Quit It"),
                             QStringLiteral("exclamationmark.triangle"), MenuCommand::quitCompetitor, parts);
        // The payload of quitCompetitor is a list in fixed order: the process id, then the bundle
        // ID, which is an empty string when the app has none.
        item->setData(QVariantList{QVariant::fromValue<qint64>(app.pid), qs(app.bundleID.value_or(""))});
        items.push_back(item);
    }
    return items;
}

bool needsAttention(const AppModel& model, const Facts& facts)
{
    // The same three conditions as flagItems().
    return !facts.trusted || !model.unregistered().empty() || !model.competitors().empty();
}

// Adds the row at the end of `menu`, which may be the top menu or a submenu. A placement missing
// from the settings' shortcuts gets neither caps nor a shortcut.
QAction* placementItem(RowMenu& menu, MenuRows& rows, Placement placement, const AppModel& model, const Parts& parts)
{
    std::optional<KeyCombo> shortcut;
    if (auto it = model.settings().shortcuts.find(placement); it != model.settings().shortcuts.end())
        shortcut = it->second;
    MenuRow r;
    r.title = qs(placement::title(placement));
    if (parts.placementImage)
        r.image = parts.placementImage(placement);
    r.trailing = capsOf(shortcut);
    QAction* action = command(menu, MenuCommand::place, parts);
    rows.add(action, std::move(r));
    // All placements share one command, so the raw value is what tells the receiver which was
    // chosen.
    action->setData(qs(placement::rawValue(placement)));
    // The caps are only drawn; this is what lets the combination work while the menu is open.
    if (shortcut)
        action->setShortcut(menuKeys::sequence(*shortcut));
    menu.addAction(action);
    return action;
}

// Works depth first and passes 0 down, so the header's width widens the top menu alone while
// submenus fall back to the rows' own minimum. Submenus that are not RowMenus are skipped.
int layoutRows(RowMenu& menu, MenuRows& rows, int minimumWidth)
{
    for (QAction* action : menu.actions())
        if (auto* sub = qobject_cast<RowMenu*>(action->menu())) {
            // Handed down before the submenu is laid out, so that each level takes on the colours
            // of the top menu.
            sub->setPalette(menu.palette());
            layoutRows(*sub, rows, 0);
        }
    return rows.layout(&menu, std::max(minimumWidth, rows.minimumMenuWidth()));
}

// `rowsPointer` must not be null. The order of the calls below is the order on screen.
bool fill(RowMenu& menu, std::shared_ptr<MenuRows> rowsPointer, const AppModel& model, const Facts& facts,
          const Parts& parts)
{
    empty(menu);
    // This must precede the first submenu: addRowSubmenu() copies the pointer when it makes one,
    // so rows set later would not reach it.
    menu.setRows(rowsPointer);
    MenuRows& rows = *rowsPointer;

    // What needs the user comes first.
    const std::vector<QAction*> flags = flagItems(menu, rows, model, facts, parts);
    for (QAction* item : flags)
        menu.addAction(item);
    if (!flags.empty())
        menu.addSeparator();

    // Stays 0 without a header, which leaves the width to the rows' own minimum.
    int headerWidth = 0;
    if (parts.makeHeader) {
        auto* header = new QWidgetAction(&menu);
        QWidget* view = parts.makeHeader();
        // Read here because layoutRows() needs it at the end; makeHeader must therefore return a
        // widget, not null.
        headerWidth = view->sizeHint().width();
        header->setDefaultWidget(view);
        // Disabled, so the banner cannot be chosen like a row.
        header->setEnabled(false);
        header->setObjectName(QStringLiteral("statusMenu.header"));
        menu.addAction(header);
        menu.addSeparator();
    }

    // Without an offered update the row and its separator are both left out.
    if (facts.updateRow) {
        MenuRow r = symbolRow(QString::fromStdString(facts.updateRow->title), QStringLiteral("arrow.down.circle.fill"));
        r.subtitle = QString::fromStdString(facts.updateRow->subtitle);
        r.symbolColors = {Qt::white, MenuRows::accent()};
        r.bold = true;
        row(menu, rows, MenuCommand::openUpdates, std::move(r), parts);
        menu.addSeparator();
    }

    row(menu, rows, MenuCommand::openAbout,
        symbolRow(QStringLiteral("About Panefit"), QStringLiteral("info.circle"),
                  MenuTrailing::label(QStringLiteral("v") + facts.version)),
        parts);
    menu.addSeparator();

    // One combination feeds both the caps and the shortcut, so what is drawn and what is matched
    // cannot differ.
    const KeyCombo settingsKeys(43, KeyCombo::control); // Ctrl+,
    QAction* settings = row(menu, rows, MenuCommand::openSettings,
                            symbolRow(QStringLiteral("Settings…"), QStringLiteral("gearshape"), capsOf(settingsKeys)),
                            parts);
    settings->setShortcut(menuKeys::sequence(settingsKeys));

    // The same row has two possible homes: the top menu while there are no layouts, otherwise the
    // end of the Layouts submenu.
    const auto capture = [&](RowMenu& into) {
        row(into, rows, MenuCommand::captureLayout,
            symbolRow(QStringLiteral("Capture Current Windows"), QStringLiteral("camera.viewfinder")), parts);
    };
    if (model.layouts().empty()) {
        capture(menu);
    } else {
        RowMenu* sub = submenuRow(menu, rows, symbolRow(QStringLiteral("Layouts"), QStringLiteral("rectangle.split.3x1")));
        for (const WindowLayout& layout : model.layouts()) {
            // Only the symbol depends on whether the layout fits the connected displays; the row
            // can be chosen either way.
            const bool here = layout.matches(facts.signature);
            QAction* a = row(*sub, rows, MenuCommand::applyLayout,
                             symbolRow(QString::fromStdString(layout.name),
                                       here ? QStringLiteral("display")
                                            : QStringLiteral("display.trianglebadge.exclamationmark"),
                                       capsOf(layout.shortcut)),
                             parts);
            // The receiver finds the layout by its id; the name is only the title.
            a->setData(QString::fromStdString(layout.id.text()));
            if (layout.shortcut)
                a->setShortcut(menuKeys::sequence(*layout.shortcut));
        }
        sub->addSeparator();
        capture(*sub);
    }

    for (PlacementGroup group : {PlacementGroup::halves, PlacementGroup::quarters, PlacementGroup::thirds,
                                 PlacementGroup::sixths, PlacementGroup::screen, PlacementGroup::displays}) {
        MenuRow r;
        r.title = qs(placementGroup::rawValue(group));
        r.symbol = qs(ui::groupSymbolName(group));
        RowMenu* sub = submenuRow(menu, rows, std::move(r));
        for (Placement p : placement::inGroup(group))
            placementItem(*sub, rows, p, model, parts);
        // The size group is not in the list above and has no submenu of its own: its placements
        // follow those of the screen group, below a separator.
        if (group == PlacementGroup::screen) {
            sub->addSeparator();
            for (Placement p : placement::inGroup(PlacementGroup::size))
                placementItem(*sub, rows, p, model, parts);
        }
    }
    placementItem(menu, rows, Placement::snapBack, model, parts);
    placementItem(menu, rows, Placement::original, model, parts);
    menu.addSeparator();

    row(menu, rows, MenuCommand::showTour, symbolRow(QStringLiteral("Panefit Tour"), QStringLiteral("sparkles")), parts);
    row(menu, rows, MenuCommand::openTremorLog,
        symbolRow(QStringLiteral("Redoza Red"), QStringLiteral("waveform.path.ecg")), parts);
    row(menu, rows, MenuCommand::openWebsite, symbolRow(QStringLiteral("Panefit Website"), QStringLiteral("globe")),
        parts);
    menu.addSeparator();

    const KeyCombo quitKeys(12, KeyCombo::control); // Ctrl+Q
    QAction* quit = row(menu, rows, MenuCommand::quit,
                        symbolRow(QStringLiteral("Quit Panefit"), QStringLiteral("power"), capsOf(quitKeys)), parts);
    quit->setShortcut(menuKeys::sequence(quitKeys));

    // Last, because it reaches only the submenus already hung in the menu. The header's width is
    // the least the top menu may take.
    layoutRows(menu, rows, headerWidth);
    return !flags.empty();
}

} // namespace panefit::statusMenu
