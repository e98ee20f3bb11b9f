/*
 * Offers undo and redo as two buttons and two window shortcuts that raise the same signals; the
 * work itself is left to whoever listens. setTitles() enables a side when it has a title, and
 * claimKeys() gives up the shortcuts when an action in the window already uses one. A shortcut is
 * live only when both agree. Showing the widget, or a change among the window's children, repeats
 * that check.
 */
#include "ui/layouts/undo_buttons.h"

#include "model/layout_editor_state.h"
#include "ui/kit/object_names.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QShortcut>
#include <QTimer>

namespace panefit::ui {

UndoButtons::UndoButtons(QWidget* parent)
    : QWidget(parent),
      m_undo(new SymbolButton("arrow.uturn.backward", QString(), this)),
      m_redo(new SymbolButton("arrow.uturn.forward", QString(), this)),
      m_undoKey(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this)),
      m_redoKey(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    row->addWidget(m_redo, 0, Qt::AlignVCenter);
    m_undo->setObjectName(ui::objectName("layoutEditor", "undo"));
    m_redo->setObjectName(ui::objectName("layoutEditor", "redo"));
    connect(m_undo, &QAbstractButton::clicked, this, &UndoButtons::undoRequested);
    connect(m_redo, &QAbstractButton::clicked, this, &UndoButtons::redoRequested);
    // A key press acts at once and only while its button could be clicked.
    connect(m_undoKey, &QShortcut::activated, this, [this] {
        if (m_undo->isEnabled())
            emit undoRequested();
    });
    connect(m_redoKey, &QShortcut::activated, this, [this] {
        if (m_redo->isEnabled())
            emit redoRequested();
    });
    // Starts with nothing to undo or redo, so both buttons and both keys are off until the first
    // real titles arrive.
    setTitles(std::nullopt, std::nullopt);
}

// No title means there is no such step, which disables that side. The help text is set even then,
// so a disabled button still has a tip.
void UndoButtons::setTitles(const std::optional<std::string>& undo, const std::optional<std::string>& redo)
{
    const auto set = [this](SymbolButton* button, QShortcut* key, const std::string& help, bool enabled) {
        const QString text = QString::fromStdString(help);
        if (button->toolTip() != text) {
            button->setToolTip(text);
            button->setAccessibleName(text);
        }
        button->setEnabled(enabled);
        // Combines both conditions, as claimKeys() does; testing the step alone would switch on a
        // key that a menu action holds.
        key->setEnabled(enabled && !m_keysTaken);
    };
    set(m_undo, m_undoKey, undoHelp(undo), undo.has_value());
    set(m_redo, m_redoKey, redoHelp(redo), redo.has_value());
}

bool UndoButtons::ownsKeys() const { return !m_keysTaken; }

// Qt treats one sequence with two live owners in a window as ambiguous and triggers neither in the
// normal way, so the keys here step back. One match gives up both: an action on Ctrl+Z also turns
// off Ctrl+Shift+Z here.
void UndoButtons::claimKeys()
{
    // Any other enabled action of the window with either sequence: the menu bar's are children
    // of its menus, which are children of the window.
    bool taken = false;
    // While this widget is its own window it has no surroundings to search, and the keys count as
    // free.
    if (QWidget* top = window(); top && top != this) {
        for (const QAction* action : top->findChildren<QAction*>()) {
            if (!action->isEnabled())
                continue;
            const QKeySequence keys = action->shortcut();
            if (keys == m_undoKey->key() || keys == m_redoKey->key()) {
                taken = true;
                break;
            }
        }
    }
    m_keysTaken = taken;
    m_undoKey->setEnabled(m_undo->isEnabled() && !taken);
    m_redoKey->setEnabled(m_redo->isEnabled() && !taken);
}

// Moves the event filter when the widget has landed in another window, taking it off the old one
// first so that just one window is watched.
void UndoButtons::watchWindow()
{
    QWidget* top = window();
    if (top == m_watched || top == this)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = top;
    top->installEventFilter(this);
}

// The enclosing window can differ from one show to the next, so it is looked up here and not in
// the constructor. The filter goes on before the check, so later changes are noticed.
void UndoButtons::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
    claimKeys();
}

bool UndoButtons::eventFilter(QObject* watched, QEvent* event)
{
    // A menu bar comes and goes with the taskbar setting, and is filled after it is added: look
    // again once the window's children have settled.
    if (watched == m_watched && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved))
        QTimer::singleShot(0, this, [this] { claimKeys(); });
    // The base class returns false, so the window still receives the events observed here.
    return QWidget::eventFilter(watched, event);
}

} // namespace panefit::ui
