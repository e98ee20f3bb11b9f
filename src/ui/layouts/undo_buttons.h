#pragma once

// The pair of buttons in the layout editor's header that step the model's history of layout
// changes back and forward. Their help names the step a click would undo or redo ("Undo
// Duplicate Layout"), and Ctrl+Z and Ctrl+Shift+Z press them while they are enabled. The
// sequences are explicit: the platform's Redo sequence would also take Ctrl+Y.
//
// A focused text field keeps Ctrl+Z for its own typing; the buttons take it everywhere else in
// the window. One action owns a key in a window, or Qt finds it ambiguous and fires none: while
// another action of the window (the menu bar's Undo and Redo) holds the keys, the buttons leave
// them to it, and that action reaches the same history through the same editor.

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

    // Whether the buttons' own keys are live: false while another action of the window has them.
    bool ownsKeys() const;

signals:
    void undoRequested();
    void redoRequested();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void claimKeys();
    void watchWindow();
    SymbolButton* m_undo;
    SymbolButton* m_redo;
    QShortcut* m_undoKey;
    QShortcut* m_redoKey;
    QWidget* m_watched = nullptr;
    bool m_keysTaken = false;
};

} // namespace panefit::ui
