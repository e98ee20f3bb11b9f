#pragma once

// The pair of buttons in the layout editor's header that step the model's history of layout
// changes back and forward. Their help names the step a click would undo or redo ("Undo
// Duplicate Layout"), and Ctrl+Z and Ctrl+Shift+Z press them while they are enabled. The
// sequences are explicit: the platform's Redo sequence would also take Ctrl+Y.
//
// A focused text field keeps Ctrl+Z for its own typing; the buttons take it everywhere else in
// the window.

#include "ui/layouts/symbol_button.h"

#include <QWidget>

#include <optional>
#include <string>

class QShortcut;

namespace panefit::ui {

class UndoButtons final : public QWidget {
    Q_OBJECT
public:
    explicit UndoButtons(QWidget* parent = nullptr);

    // From the model's two titles; nothing disables the button.
    void setTitles(const std::optional<std::string>& undo, const std::optional<std::string>& redo);

    SymbolButton* undoButton() const { return m_undo; }
    SymbolButton* redoButton() const { return m_redo; }

signals:
    void undoRequested();
    void redoRequested();

private:
    SymbolButton* m_undo;
    SymbolButton* m_redo;
    QShortcut* m_undoKey;
    QShortcut* m_redoKey;
};

} // namespace panefit::ui
