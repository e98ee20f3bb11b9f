// The status item: Panefit's glyph in the system tray and the menu it opens. The menu is Panefit's
// own RowMenu, popped at the pointer on a click or a context click; it is never handed to the tray
// as a context menu, since the StatusNotifier export would flatten the rows. Where no tray exists
// Panefit runs on, and starting it again opens the settings window.

#include "app/app_delegate.h"
#include "app/tray_icon.h"

#include "ui/kit/menu_header.h"
#include "ui/kit/placement_icon.h"
#include "ui/kit/symbols.h"
#include "ui/tray/main_menu.h"
#include "ui/tray/status_icon.h"
#include "ui/tray/status_menu.h"

#include <QApplication>
#include <QCursor>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>

namespace panefit {

namespace {

QColor glyphColour() { return statusIcon::trayColour; }

} // namespace

void AppDelegate::buildStatusItem()
{
    if (m_statusItem || !m_model)
        return;
    m_rowMenuStyle = std::make_unique<RowMenuStyle>();
    m_statusMenu = std::make_unique<RowMenu>(*m_rowMenuStyle);
    m_statusMenu->setObjectName(QStringLiteral("statusMenu"));
    m_statusMenu->setKeyboardMap(m_env.keyboardMap);
    connect(m_statusMenu.get(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(); });

    m_statusItem = new TrayIcon(statusIcon::trayIcon(glyphColour(), false), QStringLiteral("Panefit"),
                                [this](const std::string& line) { record("tray", line); }, this);
    // What the icon shows now, so the first refresh does not draw the same glyph again.
    m_statusAttention = false;
    m_statusGlyphColour = glyphColour();
    connect(m_statusItem, &TrayIcon::activated, this, [this] { m_statusMenu->popup(QCursor::pos()); });
    fillStatusMenu();
}

void AppDelegate::rebuildMenu()
{
    // Often called from one of the menu's own actions, which must not lose their menu mid-call:
    // the rows are replaced on the next turn of the loop.
    if (!m_statusMenu || m_menuRebuildQueued)
        return;
    m_menuRebuildQueued = true;
    std::weak_ptr<int> alive = m_lifetime;
    m_env.scheduler.schedule(Duration::zero(), [this, alive] {
        // A fill in between (the menu opening) has done the work already.
        if (alive.lock() && m_menuRebuildQueued)
            fillStatusMenu();
    });
}

void AppDelegate::menuNeedsUpdate()
{
    const bool wasTrusted = m_model->accessibilityTrusted();
    m_model->refreshTrust();
    m_model->refreshCompetitors();
    if (wasTrusted && !m_model->accessibilityTrusted())
        watchTrust();
    fillStatusMenu(true);
}

statusMenu::Facts AppDelegate::statusMenuFacts()
{
    statusMenu::Facts facts;
    facts.trusted = m_accessibility.isTrusted();
    facts.signature = screens::signature(m_env.platform.displays);
    facts.updateRow = updateMenuRow();
    facts.version = QString::fromStdString(m_env.version);
    return facts;
}

std::optional<UpdateAvailability::MenuRow> AppDelegate::updateMenuRow() const
{
    const UpdateStatus& update = m_model->updateStatus();
    // A previewed offer shows on any copy: the row leads to the About pane, which says where the
    // version is when this copy cannot install it.
    if (!update.canUpdate && !m_updaterDelegate->previewing())
        return std::nullopt;
    return update.availability.menuRow();
}

QMenu* AppDelegate::statusMenu()
{
    if (m_statusMenu && m_statusRowsStale)
        fillStatusMenu(true);
    return m_statusMenu.get();
}

const MenuRows* AppDelegate::menuRows()
{
    statusMenu();
    return m_menuRows.get();
}

void AppDelegate::fillStatusMenu(bool withRows)
{
    m_menuRebuildQueued = false;
    if (!m_statusMenu)
        return;
    const statusMenu::Facts facts = statusMenuFacts();
    m_menuUpdateRow = facts.updateRow ? std::optional(facts.updateRow->title) : std::nullopt;
    // The rows cost the font database, their icons and a layout, several MiB that a tray program
    // idling in the background should not hold: they are made when the menu is about to show (or
    // is looked at) and kept current only while it is open. The icon's attention dot does not
    // wait for them.
    m_statusRowsStale = true;
    if (withRows || m_statusMenu->isVisible())
        fillStatusRows(facts);
    refreshStatusIcon(statusMenu::needsAttention(*m_model, facts));
    if (m_statusItem)
        m_statusItem->setVisible(m_model->settings().showMenuBarIcon);
    if (m_appMainMenu)
        buildMainMenu(*m_appMainMenu, facts.signature);
}

void AppDelegate::fillStatusRows(const statusMenu::Facts& facts)
{
    m_statusRowsStale = false;
    statusMenu::Parts parts;
    parts.onCommand = [this, alive = std::weak_ptr<int>(m_lifetime)](MenuCommand command, QAction* action) {
        if (alive.lock())
            menuCommand(command, action);
    };
    parts.makeHeader = [] { return new ui::MenuHeader; };
    parts.placementImage = [](Placement p) { return ui::placementIcon(p, 16, qApp->devicePixelRatio()); };
    m_menuRows = std::make_shared<MenuRows>(MenuRows::applicationStyle(), m_menuSymbols);
    m_statusMenu->setPalette(QApplication::palette());
    statusMenu::fill(*m_statusMenu, m_menuRows, *m_model, facts, parts);
}

void AppDelegate::refreshStatusIcon(bool attention)
{
    if (!m_statusItem)
        return;
    // The same look twice in a row leaves the icon alone.
    const QColor colour = glyphColour();
    if (m_statusAttention == attention && m_statusGlyphColour == colour)
        return;
    m_statusAttention = attention;
    m_statusGlyphColour = colour;
    m_statusItem->setIcon(statusIcon::trayIcon(colour, attention));
    m_statusItem->setToolTip(attention ? QStringLiteral("Panefit, needs attention") : QStringLiteral("Panefit"));
}

void AppDelegate::buildMainMenu(QMenuBar& bar, const std::vector<DisplayKey>& signature)
{
    mainMenu::Parts parts;
    parts.onCommand = [this, alive = std::weak_ptr<int>(m_lifetime)](MenuCommand command, QAction* action) {
        if (alive.lock())
            menuCommand(command, action);
    };
    // Icons for the menu's own surface: Qt does not tint them by text colour.
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    const qreal dpr = qApp->devicePixelRatio();
    parts.placementIcon = [ink, dpr](Placement p) {
        return QIcon(QPixmap::fromImage(ui::tinted(ui::placementIcon(p, 16, dpr), ink)));
    };
    parts.groupIcon = [ink, dpr](PlacementGroup g) {
        return QIcon(QPixmap::fromImage(ui::tinted(ui::groupIcon(g, dpr), ink)));
    };
    parts.symbolIcon = [ink, dpr](const QString& name) {
        return QIcon(ui::tintedSymbol(name.toStdString(), 16, ink, dpr));
    };
    mainMenu::build(bar, *m_model, signature, parts);
}

void AppDelegate::attachMainMenu()
{
    QWidget* window = m_settingsWindow.data();
    const bool wanted = m_env.taskbar.isShown();
    if (!wanted || !window) {
        // The main menu exists only while Panefit shows in the taskbar. Hidden first: the window's
        // layout gives its room back to the page for a hidden bar, never for a deleted one.
        if (m_appMainMenu) {
            m_appMainMenu->hide();
            m_appMainMenu->deleteLater();
        }
        m_appMainMenu = nullptr;
        return;
    }
    if (m_appMainMenu && m_appMainMenu->window() == window)
        return;
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("mainMenu"));
    buildMainMenu(*bar, screens::signature(m_env.platform.displays));
    if (auto* main = qobject_cast<QMainWindow*>(window))
        main->setMenuBar(bar);
    else if (QLayout* layout = window->layout())
        layout->setMenuBar(bar);
    m_appMainMenu = bar;
}

} // namespace panefit
