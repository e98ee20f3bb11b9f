#pragma once

// The Layouts page of the settings window: the list of saved layouts with its add and remove
// buttons beside the editor of the selected layout, or, with nothing selected, a short
// explanation with buttons to capture or create a layout. Every change of the list goes through
// the model; the pane keeps only its selection (LayoutsPaneState).
//
//   +-- 226 ---------+-+---------------------------------------+
//   | rows           | | LayoutEditor, or the empty state        |
//   |                | |                                         |
//   |----------------| |                                         |
//   | [+] | [-]      | |                                         |
//   +----------------+-+---------------------------------------+
//
// Refreshed in place: a model notice updates the rows that exist and creates or removes only the
// rows whose layout came or went (deleteLater, so no row goes inside its own signal).

#include "model/layouts_pane_state.h"
#include "model/model_field.h"
#include "ui/layouts/layouts_environment.h"

#include <QWidget>

#include <map>

class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace panefit::ui {

class BoardButton;
class LayoutEditor;
class LayoutListRow;
class ModelBridge;
class SymbolButton;

class LayoutsPane final : public QWidget {
    Q_OBJECT
public:
    // Takes the model's pending layout request, else selects the first layout.
    explicit LayoutsPane(const LayoutsEnvironment& env, QWidget* parent = nullptr);
    ~LayoutsPane() override;

    const LayoutsPaneState& state() const { return m_state; }

    // For tests and the gallery.
    LayoutEditor* editor() const { return m_editor; }
    QWidget* emptyState() const { return m_empty; }
    LayoutListRow* row(const Uuid& id) const;
    std::vector<LayoutListRow*> rows() const;
    SymbolButton* addButton() const { return m_add; }
    SymbolButton* removeButton() const { return m_remove; }
    QMenu* addMenu() const { return m_addMenu; }
    BoardButton* emptyCaptureButton() const { return m_emptyCapture; }
    BoardButton* emptyNewButton() const { return m_emptyNew; }

    // Brings the list and the detail area up to the model and the selection.
    void refresh();

private:
    QWidget* buildList();
    QWidget* buildEmptyState();
    void changed(ModelField field);
    void refreshRows();
    void refreshDetail();
    // Runs a list action, then shows its outcome at once.
    template <typename F>
    void act(F&& action);

    LayoutsEnvironment m_env;
    ModelBridge* m_bridge;
    LayoutsPaneState m_state;

    QScrollArea* m_list = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::map<Uuid, LayoutListRow*> m_rows;
    SymbolButton* m_add = nullptr;
    QMenu* m_addMenu = nullptr;
    SymbolButton* m_remove = nullptr;
    QVBoxLayout* m_detail = nullptr;
    QWidget* m_empty = nullptr;
    BoardButton* m_emptyCapture = nullptr;
    BoardButton* m_emptyNew = nullptr;
    LayoutEditor* m_editor = nullptr;
};

} // namespace panefit::ui
