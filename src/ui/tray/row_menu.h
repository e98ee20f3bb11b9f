#pragma once

// A menu whose actions are drawn as MenuRows rows. Each action keeps its payload, its shortcut
// and its trigger, so there is one action per row and nothing hidden beside it. While the menu is
// open it holds the keyboard: a combination that one of its rows (or a row of one of its
// submenus) carries closes the menu and performs that row, instead of being taken for menu
// navigation (Ctrl+Alt+Left would otherwise only close a submenu). A modifier pressed on its own,
// on the way to such a combination, leaves the menu open. A press is matched by the physical key
// as the hot keys match it, not by the symbol the held Shift made of it: Ctrl+Alt+Shift+1 arrives
// as "!" and is the row of Ctrl+Alt+Shift+1.
//
// Main thread only.

#include "ui/tray/menu_rows.h"

#include <QMenu>
#include <QProxyStyle>

#include <memory>

namespace panefit {

class KeyboardMap;

// Sizes and paints the rows of a RowMenu and the arrows of their submenus, and makes every RowMenu
// scroll when it is taller than its screen; everything else (frame, separators, plain actions) is
// the application style's. One instance serves every RowMenu and must outlive them.
class RowMenuStyle final : public QProxyStyle {
public:
    RowMenuStyle();

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

class RowMenu : public QMenu {
    Q_OBJECT

public:
    // `style` must outlive the menu.
    RowMenu(QStyle& style, QWidget* parent = nullptr);

    // The rows this menu and its submenus draw; replaced on every fill.
    void setRows(std::shared_ptr<MenuRows> rows) { m_rows = std::move(rows); }
    const MenuRows* rows() const { return m_rows.get(); }

    // Names the pressed keys for this menu and its submenus (nothing: Qt's key alone, read as on
    // a US keyboard). Must outlive the menu.
    void setKeyboardMap(KeyboardMap* map) { m_keyboardMap = map; }

    // A new submenu drawn by the same rows, owned by this menu, hung under `action`.
    RowMenu* addRowSubmenu(QAction* action);

    // The enabled action of this menu or of its submenus whose shortcut is `keys`; nothing when
    // none has it.
    QAction* actionForShortcut(const QKeySequence& keys) const;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    RowMenu* root();
    QAction* rowShortcut(const QKeyEvent* event);

    QStyle& m_style;
    std::shared_ptr<MenuRows> m_rows;
    RowMenu* m_parentMenu = nullptr;
    KeyboardMap* m_keyboardMap = nullptr;
};

} // namespace panefit
