/*
 * Supplies two gallery pages that show the tray menu, one plain and one with the attention row.
 * Each page builds a desk with sample data, fills a real menu from its model, opens it briefly and
 * keeps a picture of it in a label. The picture is taken once, in the constructor, so it does not
 * follow later changes.
 */
#include "ui/tray/gallery/status_menu_gallery_pages.h"

#include "ui/kit/menu_header.h"
#include "ui/kit/placement_icon.h"
#include "ui/settings/gallery/settings_gallery_pages.h"
#include "ui/tray/status_menu.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace panefit {

namespace {

// The open menu, drawn into the page: a popup cannot sit in a layout, so the page shows what the
// popup paints once it is open, in the application's scheme (the page's).
class OpenMenuPicture final : public QWidget {
public:
    // `attention`: control of other windows is off, so the orange attention row leads the menu.
    explicit OpenMenuPicture(bool attention)
        : m_desk(new GalleryDesk(this)), m_menu(std::make_unique<RowMenu>(m_style)), m_attention(attention)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        m_picture = new QLabel(this);
        m_picture->setObjectName(QStringLiteral("gallery.tray-menu.picture"));
        layout->addWidget(m_picture, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
        m_desk->desktop.addApplication({.bundleID = "org.gnome.TextEditor", .name = "Text Editor"});
        for (const char* name : {"Writing", "Review with two screens"}) {
            // Hides the box layout of the same name inside the loop. The name is set before the
            // update, and the save then refers to the layout by its id.
            WindowLayout layout = m_desk->model->newLayout();
            layout.name = name;
            m_desk->model->update(layout, std::nullopt);
            m_desk->model->saveLayout(layout.id);
        }
        // Comes last, as the menu is filled from the layouts saved above and the picture needs its
        // label.
        open();
    }

private:
    void open()
    {
        statusMenu::Facts facts;
        facts.trusted = !m_attention;
        facts.version = QStringLiteral("0.1.0");
        statusMenu::Parts parts;
        // Does nothing, since the page shows only a picture of the menu.
        parts.onCommand = [](MenuCommand, QAction*) {};
        parts.makeHeader = [] { return new ui::MenuHeader; };
        parts.placementImage = [](Placement p) { return ui::placementIcon(p, 16, 1); };
        // The menu is created without a parent, so it is given the application's palette directly,
        // before it is filled and painted.
        m_menu->setPalette(QApplication::palette());
        statusMenu::fill(*m_menu, std::make_shared<MenuRows>(MenuRows::applicationStyle(), MenuRows::kitSymbols()),
                         *m_desk->model, facts, parts);
        m_menu->popup(QPoint(0, 0));
        // Lets the events of the opening popup run before the picture is taken; the menu is hidden
        // only afterwards.
        QApplication::processEvents();
        m_picture->setPixmap(m_menu->grab());
        m_menu->hide();
    }

    // Must stay declared before m_menu, which is constructed from it: members are initialised in
    // the order of declaration.
    RowMenuStyle m_style;
    GalleryDesk* m_desk;
    std::unique_ptr<RowMenu> m_menu;
    bool m_attention;
    QLabel* m_picture;
};

} // namespace

std::vector<ui::GalleryPage> statusMenuGalleryPages()
{
    std::vector<ui::GalleryPage> pages;
    for (bool attention : {false, true}) {
        ui::GalleryPage page;
        page.name = attention ? QStringLiteral("tray-menu-attention") : QStringLiteral("tray-menu");
        page.width = 560;
        // Captured by value, because the function is called after the loop variable is gone.
        page.build = [attention](ui::DesktopServices&) { return new OpenMenuPicture(attention); };
        pages.push_back(std::move(page));
    }
    return pages;
}

} // namespace panefit
