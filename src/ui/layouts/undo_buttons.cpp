#include "ui/layouts/undo_buttons.h"

#include "model/layout_editor_state.h"
#include "ui/kit/object_names.h"

#include <QHBoxLayout>
#include <QShortcut>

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
    setTitles(std::nullopt, std::nullopt);
}

void UndoButtons::setTitles(const std::optional<std::string>& undo, const std::optional<std::string>& redo)
{
    const auto set = [](SymbolButton* button, QShortcut* key, const std::string& help, bool enabled) {
        const QString text = QString::fromStdString(help);
        if (button->toolTip() != text) {
            button->setToolTip(text);
            button->setAccessibleName(text);
        }
        button->setEnabled(enabled);
        key->setEnabled(enabled);
    };
    set(m_undo, m_undoKey, undoHelp(undo), undo.has_value());
    set(m_redo, m_redoKey, redoHelp(redo), redo.has_value());
}

} // namespace panefit::ui
