#include "ui/tray/row_menu.h"

#include "ui/settings/recorder_keys.h"
#include "ui/tray/menu_keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include <cstdint>

namespace panefit {

namespace {

// The action a RowMenu marked in its style option, with the menu that owns the rows.
const QAction* rowAction(const QStyleOption* option, const QWidget* widget, const MenuRows** rows)
{
    const auto* menu = qobject_cast<const RowMenu*>(widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!menu || !item || !menu->rows() || item->menuItemType == QStyleOptionMenuItem::Separator)
        return nullptr;
    const auto* action = qobject_cast<const QAction*>(option->styleObject);
    if (!action || !menu->rows()->row(action))
        return nullptr;
    *rows = menu->rows();
    return action;
}

} // namespace

RowMenuStyle::RowMenuStyle() : QProxyStyle() {}

QSize RowMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const
{
    const MenuRows* rows = nullptr;
    if (type == CT_MenuItem)
        if (const QAction* action = rowAction(option, widget, &rows))
            return rows->sizeOf(action, static_cast<const QMenu*>(widget));
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int RowMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    // A menu taller than its screen (many layouts, a large scale) scrolls instead of running off
    // the screen's bottom edge.
    if (hint == SH_Menu_Scrollable)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void RowMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const MenuRows* rows = nullptr;
    const QAction* action = element == CE_MenuItem ? rowAction(option, widget, &rows) : nullptr;
    if (!action) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto* item = static_cast<const QStyleOptionMenuItem*>(option);
    const bool enabled = option->state & State_Enabled;
    const bool selected = option->state & State_Selected;
    rows->paint(*painter, option->rect, action, option->palette, enabled, selected, option->direction);
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // At the row's trailing edge, pointing the way the submenu opens.
        const int side = 8;
        const int inset = 8;
        const bool mirrored = option->direction == Qt::RightToLeft;
        QStyleOption arrow = *option;
        const int x = mirrored ? option->rect.left() + inset : option->rect.right() - side - inset;
        arrow.rect = QRect(x, option->rect.center().y() - side / 2, side, side);
        if (selected && enabled)
            arrow.palette.setColor(QPalette::ButtonText, option->palette.color(QPalette::HighlightedText));
        drawPrimitive(mirrored ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight, &arrow, painter, widget);
    }
}

RowMenu::RowMenu(QStyle& style, QWidget* parent) : QMenu(parent), m_style(style)
{
    setStyle(&m_style);
}

RowMenu* RowMenu::addRowSubmenu(QAction* action)
{
    auto* sub = new RowMenu(m_style, this);
    sub->m_rows = m_rows;
    sub->m_parentMenu = this;
    action->setMenu(sub);
    return sub;
}

void RowMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // The style finds the row through the action; QMenu gives it only the option.
    if (m_rows && m_rows->row(action))
        option->styleObject = const_cast<QAction*>(action);
}

QAction* RowMenu::actionForShortcut(const QKeySequence& keys) const
{
    if (keys.isEmpty())
        return nullptr;
    for (QAction* action : actions()) {
        if (action->isSeparator() || !action->isEnabled())
            continue;
        if (auto* sub = qobject_cast<RowMenu*>(action->menu())) {
            if (QAction* found = sub->actionForShortcut(keys))
                return found;
            continue;
        }
        if (action->shortcut() == keys)
            return action;
    }
    return nullptr;
}

RowMenu* RowMenu::root()
{
    RowMenu* menu = this;
    while (menu->m_parentMenu)
        menu = menu->m_parentMenu;
    return menu;
}

QAction* RowMenu::rowShortcut(const QKeyEvent* event)
{
    // No row carries a combination without Ctrl, Alt or Super: those keys are the menu's.
    const std::uint64_t held = recorderKeys::heldModifiers(event->modifiers());
    if ((held & ~KeyCombo::shift) == 0)
        return nullptr;
    // Named as the recorder stored the rows' keys: the physical key, whatever Shift made of it.
    RowMenu* top = root();
    const auto key = recorderKeys::pressedKey(event->key(), event->modifiers(), event->nativeScanCode(),
                                              top->m_keyboardMap);
    if (!key || recorderKeys::isModifierKey(event->key(), key))
        return nullptr;
    return top->actionForShortcut(menuKeys::sequence(KeyCombo(*key, held)));
}

bool RowMenu::event(QEvent* event)
{
    // Without this the menu would take arrows with modifiers for its own navigation.
    if (event->type() == QEvent::ShortcutOverride && rowShortcut(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QMenu::event(event);
}

void RowMenu::keyPressEvent(QKeyEvent* event)
{
    // A modifier goes down on its own before the key it modifies. QMenu closes on a bare Alt (the
    // style's Alt navigation), which would end the menu halfway through a row's Ctrl+Alt+…: the
    // keys after it would then race the released grab and could reach no one. Modifiers alone do
    // nothing here; Escape closes the menu.
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        event->accept();
        return;
    default:
        break;
    }
    if (QAction* action = rowShortcut(event)) {
        event->accept();
        // Close every open level first, as a click on the row would, then perform it.
        for (RowMenu* menu = this; menu; menu = menu->m_parentMenu)
            menu->hide();
        action->trigger();
        return;
    }
    QMenu::keyPressEvent(event);
}

} // namespace panefit
